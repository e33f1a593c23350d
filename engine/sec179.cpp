// Section 179 expense and the luxury-auto limits.
//
// Limit179 measures one asset's requested expense against three limits (the
// annual limit with the enterprise-zone increase, the limit for property
// outside an enterprise zone from 1993, and the pre-1987 limit) with the
// amounts already allowed kept in the book-level running totals. A book of
// kind "ST" keeps its own set of totals. CMSetAuto gives an automobile its
// caps by the date it was placed in service; the year's cap is shared
// between the section 179 expense and the depreciation.
#include "engine/sec179.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "database/runtime/trace.h"
#include "engine/bonus.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec_slots.h"
#include "engine/formulas.h"
#include "engine/tables.h"
#include "ui/message.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }


// The row of a date-keyed limit table whose range holds the date, of the
// given kind (column `kindColumn`, 0 = no kind column). Rows whose first
// date is 0 are unused. Before the first row: 0. After the last row of the
// kind: that last row, with `beyond` set. memo: the table's dates as Julian
// day numbers, [row][1 or 2].
template <typename Cell>
int DateRow(Cell cell, int rows, double julian, int kindColumn, double kind, bool& beyond, JulianMemo (*memo)[3]) {
  beyond = false;
  int last = 0;
  bool before = true;
  for (int r = 1; r <= rows; ++r) {
    if (Is(cell(r, 1), 0)) continue;
    if (kindColumn > 0 && !Is(cell(r, kindColumn), kind)) continue;
    const bool fromStart = !Below(julian, MemoJulian(memo[r][1], cell(r, 1)));
    if (fromStart) before = false;
    if (fromStart && !Above(julian, MemoJulian(memo[r][2], cell(r, 2)))) return r;
    last = r;
  }
  if (before || last == 0) return 0;
  beyond = !Below(julian, MemoJulian(memo[last][1], cell(last, 1)));
  return beyond ? last : 0;
}

// Column numbers of the two tables.
constexpr int AutoLimKind = 3, AutoLimCredit = 4, AutoLimYear1 = 5;
constexpr int Lim179Dollar = 3, Lim179ZoneExtra = 4, Lim179Threshold = 5;

// Any date before the first row: no effective cap (the caps of years 3 on
// stay 0, as the later-year rule of such a car reads the year-2 cap).
constexpr double NoCap = 100000;

// Which set of running totals a book uses.
struct Sec179Totals {
  int usedPre1987, usedPost1986, regularUsed, usedTotal;
};
constexpr Sec179Totals RegularBookTotals = {EV::Sec179UsedPre1987, EV::Sec179UsedPost1986,
                                            EV::Sec179RegularUsed, EV::Sec179UsedTotal};
constexpr Sec179Totals StBookTotals = {EV::StSec179UsedPre1987, EV::StSec179UsedPost1986,
                                       EV::StSec179RegularUsed, EV::StSec179UsedTotal};

// The year's cap shared between the expense and the depreciation.
void ApplyAutoCapTo179() {
  double& expense = AssetValue[AV::Sec179Expense];
  expense = MinDbl(expense, WorkValue[WV::AutoCap]);
  WorkValue[WV::AutoCap] = MaxDbl(0, WorkValue[WV::AutoCap] - expense);
  WorkValue[WV::AutoCapFull] = MaxDbl(0, WorkValue[WV::AutoCapFull] - expense);
}

}  // namespace

double TableDateJulian(double yyyymmdd) {
  const double y = std::floor(yyyymmdd / 10000);
  const double md = yyyymmdd - y * 10000;
  const double m = std::floor(md / 100);
  const double d = md - m * 100;
  return CMToJulian(m * 1000000 + d * 10000 + y);
}

double MemoJulian(JulianMemo& memo, double yyyymmdd) {
  if (memo.Date != yyyymmdd) {
    memo.Julian = TableDateJulian(yyyymmdd);
    memo.Date = yyyymmdd;
  }
  return memo.Julian;
}

int AutoLimRow(double inServiceJulian, bool* beyond) { return AutoLimRowFor(inServiceJulian, 1, beyond); }

int AutoLimRowFor(double inServiceJulian, int kind, bool* beyond) {
  // A kind without a row for the date falls back: a truck or van with the
  // allowance to a car with it (the caps were one before 2003), and either
  // kind to the passenger automobile without the allowance.
  static const int kChains[5][3] = {{1, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 3, 1}};
  const int k = kind >= 1 && kind <= 4 ? kind : 1;
  bool past = false;
  int row = 0;
  for (int c : kChains[k]) {
    if (c == 0) break;
    static JulianMemo memo[kAutoLimRows + 1][3];
    row = DateRow(autolim, kAutoLimRows, inServiceJulian, AutoLimKind, c, past, memo);
    if (row != 0) break;
  }
  if (beyond) *beyond = past;
  return row;
}

int LastTableYear(double (*cell)(int, int), int rows) {
  double last = 0;
  for (int r = 1; r <= rows; ++r) last = MaxDbl(last, cell(r, 2));
  return static_cast<int>(last / 10000);
}
double HeavySuvLimit(double inServiceJulian) {
  bool past = false;
  static JulianMemo memo[kLimSuvRows + 1][3];
  const int row = DateRow(limsuv, kLimSuvRows, inServiceJulian, 0, 0, past, memo);
  return row == 0 ? 0 : limsuv(row, 3);
}

int AutoLimLastYear() { return LastTableYear(autolim, kAutoLimRows); }
int Lim179LastYear() { return LastTableYear(lim179, kLim179Rows); }

int Lim179Row(double taxYearBeginJulian, bool* beyond) {
  bool past = false;
  static JulianMemo memo[kLim179Rows + 1][3];
  const int row = DateRow(lim179, kLim179Rows, taxYearBeginJulian, 0, 0, past, memo);
  if (beyond) *beyond = past;
  return row;
}

bool CountsAsSec179Property(const std::string& method, const std::string& convention, const std::string& type,
                            double businessUse) {
  const std::string m = QPTRIM(method), c = QPTRIM(convention), t = QPTRIM(type);
  if (!(t.empty() || SameText(t, "1245") || SameText(t, "AUTO") || SameText(t, "LIST"))) return false;
  if (!Above(businessUse, 0.5)) return false;
  const bool macrs = SameText(m, "MCR") || SameText(m, "MSL") || SameText(m, "ADS") || SameText(m, "SLS") ||
                     SameText(m, "MDB");
  const bool acrs = SameText(m, "ACR") || SameText(m, "SLA");
  if (macrs && c.size() == 1 && c[0] >= 'G' && c[0] <= 'J') return false;  // MACRS real property
  if (acrs && (SameText(c, "E") || SameText(c, "F"))) return false;  // ACRS real property
  return true;
}

double Sec179Requested(double elected, const std::string& marker, double cost, double use, int places) {
  const std::string m = QPTRIM(marker);
  double requested = elected;
  if (SameText(m, "B")) requested = BRound(elected * use, places);
  else if (SameText(m, "X")) requested = BRound(cost * use, places);
  return BRound(MinDbl(requested, cost * use), places);
}

namespace {
// The rows of the limit table found for the tax years asked for: every asset
// and book asks for each year of its projection. A row depends on nothing
// but the date, the table and the comparison tolerance; the rows are
// forgotten when the tables changed (their generation) or the tolerance is
// not what they were found in. Per process (each worker has its own).
struct YearRowMemo {
  double Tolerance = -1;
  uint64_t Generation = ~uint64_t{0};
  struct Slot {
    double Julian = std::numeric_limits<double>::quiet_NaN();  // NaN: empty
    int Row = 0;
  } Slots[256];
};
YearRowMemo RowMemo;

// Forgets the rows when the table or the tolerance changed since.
void CheckRowMemo() {
  YearRowMemo& m = RowMemo;
  if (m.Tolerance != UTILSTATE.CompareTolerance || m.Generation != CalcTablesGeneration()) {
    m.Tolerance = UTILSTATE.CompareTolerance;
    m.Generation = CalcTablesGeneration();
    for (auto& slot : m.Slots) slot = {};
  }
}

// Lim179Row of the date; CheckRowMemo first.
int Lim179RowMemo(double julian) {
  YearRowMemo& m = RowMemo;
  auto& slot = m.Slots[(std::bit_cast<uint64_t>(julian) * 0x9E3779B97F4A7C15ULL) >> 56];
  if (slot.Julian != julian) slot = {julian, Lim179Row(julian, nullptr)};
  return slot.Row;
}
}  // namespace

void SetSec179YearLimits(double taxYearBeginJulian, double investment) {
  TRACEPROC("FADEPR2/SetSec179YearLimits");
  CheckRowMemo();
  const int row = Lim179RowMemo(taxYearBeginJulian);
  const double dollar = row == 0 ? 0 : lim179(row, Lim179Dollar);
  const double zone = row == 0 ? 0 : lim179(row, Lim179ZoneExtra);
  const double threshold = row == 0 ? 0 : lim179(row, Lim179Threshold);
  // The investment phase-out: each dollar placed in service above the
  // threshold takes a dollar off the limit.
  const double cut = Above(threshold, 0) ? MaxDbl(0, investment - threshold) : 0;
  const double regular = MaxDbl(0, dollar - cut);
  EntityValue[EV::Sec179RegularLimit] = regular;
  EntityValue[EV::Sec179Limit] = MaxDbl(0, dollar + zone - cut);
  // Property placed in service before 1987 keeps the limit of the law it
  // was placed in service under (the year's own before 1987).
  const bool yearBefore1987 = Below(taxYearBeginJulian, StatDate19870101);
  const int row1986 = Lim179RowMemo(StatDate19870101 - 1);
  EntityValue[EV::Sec179LimitPre1987] =
      yearBefore1987 ? regular : (row1986 == 0 ? 0 : lim179(row1986, Lim179Dollar));
}

double CMSetAuto(double inServiceJulian) {
  TRACEPROC("FADEPR2/CMSetAuto#");
  // The credit limit and the caps of year 3 and later start at 0; the caps
  // of years 1 and 2 are always set by the row found.
  WorkValue[WV::AutoCapTable] = 0;
  WorkValue[WV::AutoCapYear3] = 0;
  WorkValue[WV::AutoCapYear4] = 0;
  // The vehicle's kind of row: trucks and vans apart from cars, and a first
  // year with the special allowance apart from one without.
  const bool truck = QPTRIM(AssetText[AT::VehicleKind]) == "T";
  const bool allowance = Above(SpecialAllowanceRate(), 0);
  const int kind = (truck ? 2 : 1) + (allowance ? 2 : 0);
  const int row = AutoLimRowFor(inServiceJulian, kind);
  if (row == 0) {
    WorkValue[WV::AutoCapTable] = NoCap;
    WorkValue[WV::AutoCapYear1] = NoCap;
    WorkValue[WV::AutoCapYear2] = NoCap;
  } else {
    WorkValue[WV::AutoCapTable] = autolim(row, AutoLimCredit);
    for (int k = 0; k < 4; ++k) WorkValue[WV::AutoCapYear1 + k] = autolim(row, AutoLimYear1 + k);
  }

  const double use = AssetValue[AV::BusinessUsePct];
  const double f = (EntityValue[EV::AutoCapExtra] + 1) * use * AssetValue[AV::MonthsInTaxYear] / 12;
  const double year = AssetValue[AV::YearInLife];
  double& cap = WorkValue[WV::AutoCap];
  if (SameText(AssetText[AT::MethodCode], "MCR") || !Below(inServiceJulian, StatDate19870101)) {
    // Recovery-year caps: years 1 to 3 have their own, year 4 on share one.
    if (!Below(year, 1)) {
      if (Is(year, 1)) cap = WorkValue[WV::AutoCapYear1] * f;
      else if (Is(year, 2)) cap = WorkValue[WV::AutoCapYear2] * f;
      else if (Is(year, 3)) cap = WorkValue[WV::AutoCapYear3] * f;
      else cap = WorkValue[WV::AutoCapYear4] * f;
    }
  } else {
    // Before 1987 (other than MACRS): the first-year cap, then the
    // second-year cap in every later year.
    cap = (Above(year, 1) ? WorkValue[WV::AutoCapYear2] : WorkValue[WV::AutoCapYear1]) * f;
  }
  // The cap at full use; a use of 0 (never left by verification) gives 0
  // rather than a division by zero.
  WorkValue[WV::AutoCapFull] = Is(use, 0) ? 0 : cap / use;
  WorkValue[WV::AutoCapStart] = cap;
  WorkValue[WV::AutoCapFullStart] = WorkValue[WV::AutoCapFull];
  return 0;
}

double CMAutoLim(double amount, double cap) {
  TRACEPROC("FADEPR2/CMAutoLim#");
  return MinDbl(amount, cap);
}

double CMCostLim(double a1, double a2, double a3, double a4, double a5, double a6,
                 double depreciation) {
  TRACEPROC("FADEPR2/CMCostLim#");
  WorkValue[WV::RemainingBasis] = CMAdjBasis(a1, a2, a3, a4, a5, a6);
  return MinDbl(WorkValue[WV::RemainingBasis], depreciation);
}

void Limit179() {
  TRACEPROC("FADEPR2/Limit179");
  double& expense = AssetValue[AV::Sec179Expense];
  const double elected = AssetValue[AV::Sec179Elected];
  const double cost = AssetValue[AV::Cost];
  const double use = AssetValue[AV::BusinessUsePct];
  const std::string& method = AssetText[AT::MethodCode];
  const std::string& kind = AssetText[AT::EntityKind];
  const double pis = InServiceParts.Julian;

  // 1. Nothing for an asset without a method, not yet in service, or used
  // for business one half or less.
  if (QPTRIM(method).empty() || Is(AssetValue[AV::InServiceDate], 0) ||
      Above(pis, TaxYearEndParts.Julian) || !Above(use, 0.5) ||
      !Above(AssetValue[AV::QualifiedUsePct], 0.5))
    return;

  // 2. An asset of an earlier year keeps its elected expense.
  if (Below(pis, TaxYearBeginParts.Julian)) {
    expense = elected;
    return;
  }

  // 3. Without an elected amount only eligible property goes on.
  if (Is(elected, 0)) {
    if (SameText(method, "AMT") || SameText(method, "UP1") || SameText(method, "UP2")) return;
    std::string& type = AssetText[AT::PropertyType];
    if (QPTRIM(type).empty()) type = "1245";
    if (!SameText(type, "1245") && !SameText(type, "AUTO") && !SameText(type, "LIST") && Sec179Marker[1].empty())
      return;
    if (MacrsReal == 1 || AcrsReal == 1) return;
  }

  // 4. Accounting and AMT books keep the loaded expense (capped for a car).
  if (SameText(kind, "AC") || SameText(kind, "AM")) {
    if (SameText(AssetText[AT::PropertyType], "AUTO")) ApplyAutoCapTo179();
    return;
  }

  // 5. The overall limit of the tax year.
  expense = 0;
  AssetValue[AV::Sec179CarriedForward] = 0;
  const bool yearFrom1987 = !Below(TaxYearEndParts.Julian, StatDate19870101);
  const double limit = yearFrom1987 ? EntityValue[EV::Sec179Limit] : EntityValue[EV::Sec179LimitPre1987];

  // 6. Room left under the limits.
  const bool stBook = SameText(kind, "ST");
  const Sec179Totals& totals = stBook ? StBookTotals : RegularBookTotals;
  const double usedPre = EntityValue[totals.usedPre1987];
  const double used = usedPre + EntityValue[totals.usedPost1986];
  EntityValue[totals.usedTotal] = used;
  const bool zone = SameText(AssetText[AT::EnterpriseZoneFlag], "Y");
  double room;
  if (!stBook && !Below(TaxYearBeginParts.Julian, StatDate19930101) && !zone) {
    room = MaxDbl(0, MinDbl(EntityValue[EV::Sec179RegularLimit] - EntityValue[totals.regularUsed],
                            EntityValue[EV::Sec179Limit] - used));
  } else if (!Below(pis, StatDate19870101)) {
    room = MaxDbl(0, EntityValue[EV::Sec179Limit] - used);
  } else {
    room = MaxDbl(0, EntityValue[EV::Sec179LimitPre1987] - usedPre);
    if (Above(EntityValue[EV::Sec179Limit], 0))
      room = MinDbl(room, EntityValue[EV::Sec179Limit] - used);
  }

  // 7. The limit is used up already.
  if (!Below(used, limit)) return;

  // 8. The requested amount, within the business cost and the room left.
  double requested = Sec179Requested(elected, Sec179Marker[1], cost, use, RoundPlaces);
  // A heavy sport utility vehicle has a limit of its own.
  if (QPTRIM(AssetText[AT::VehicleKind]) == "S") {
    const double suv = HeavySuvLimit(pis);
    if (Above(suv, 0)) requested = MinDbl(requested, suv);
  }
  expense = MinDbl(requested, room);
  if (Above(used + requested, limit)) DISPMESSAGE("Total Section 179 exp > " + NumTextTrim(limit));
  WorkValue[WV::Sec179Claimed] = expense;

  // 9. A car shares its cap between the expense and the depreciation.
  if (SameText(AssetText[AT::PropertyType], "AUTO")) ApplyAutoCapTo179();

  // 10. The expense allowed counts against the book's totals.
  if (Below(pis, StatDate19870101)) EntityValue[totals.usedPre1987] += expense;
  else EntityValue[totals.usedPost1986] += expense;
  if (!zone) EntityValue[totals.regularUsed] += expense;
}
