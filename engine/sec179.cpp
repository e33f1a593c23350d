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

#include <string>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/exec_slots.h"
#include "engine/formulas.h"
#include "ui/message.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

// One row of the luxury-auto cap table: the range of in-service dates
// (statutory dates, both limits included; a null bound is open) and the
// credit limit and caps of recovery years 1, 2, 3 and 4 onward. Rows that
// leave years 3 and 4 at the cleared 0 have `later` false.
struct AutoCapRow {
  double EngineContextState::*from;
  double EngineContextState::*to;
  double credit, year1, year2, year3, year4;
  bool later;
};

constexpr AutoCapRow AutoCapRows[] = {
    {&EngineContextState::StatDate19930101, nullptr, 675, 2860, 4600, 2750, 1675, true},
    {&EngineContextState::StatDate19920101, &EngineContextState::StatDate19921231, 675, 2760, 4400,
     2650, 1575, true},
    {&EngineContextState::StatDate19910101, &EngineContextState::StatDate19911231, 675, 2660, 4300,
     2550, 1575, true},
    {&EngineContextState::StatDate19890101, &EngineContextState::StatDate19901231, 675, 2660, 4200,
     2550, 1475, true},
    {&EngineContextState::StatDate19870101, &EngineContextState::StatDate19881231, 675, 2560, 4100,
     2450, 1475, true},
    {&EngineContextState::StatDate19850403, &EngineContextState::StatDate19861231, 675, 3200, 4800,
     4800, 4800, true},
    {&EngineContextState::StatDate19850101, &EngineContextState::StatDate19850402, 675, 4100, 6200, 0,
     0, false},
    {&EngineContextState::StatDate19840619, &EngineContextState::StatDate19841231, 1000, 4000, 6000, 0,
     0, false},
};
// Any other date: no effective cap.
constexpr AutoCapRow AutoCapOther = {nullptr, nullptr, 100000, 100000, 100000, 0, 0, false};

bool InRow(const AutoCapRow& row, double julian) {
  if (row.from && Below(julian, EngineContext.*row.from)) return false;
  if (row.to && Above(julian, EngineContext.*row.to)) return false;
  return true;
}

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

double CMSetAuto(double inServiceJulian) {
  TRACEPROC("FADEPR2/CMSetAuto#");
  // The credit limit and the caps of year 3 and later start at 0; the caps
  // of years 1 and 2 are always set by the row found.
  WorkValue[WV::AutoCapTable] = 0;
  WorkValue[WV::AutoCapYear3] = 0;
  WorkValue[WV::AutoCapYear4] = 0;
  const AutoCapRow* row = &AutoCapOther;
  for (const AutoCapRow& r : AutoCapRows) {
    if (InRow(r, inServiceJulian)) {
      row = &r;
      break;
    }
  }
  WorkValue[WV::AutoCapTable] = row->credit;
  WorkValue[WV::AutoCapYear1] = row->year1;
  WorkValue[WV::AutoCapYear2] = row->year2;
  if (row->later) {
    WorkValue[WV::AutoCapYear3] = row->year3;
    WorkValue[WV::AutoCapYear4] = row->year4;
  }

  const double use = AssetValue[AV::BusinessUsePct];
  const double f = (EntityValue[EV::AutoCapExtra] + 1) * use * AssetValue[AV::MonthsInTaxYear] / 12;
  const double year = AssetValue[AV::YearInLife];
  double& cap = WorkValue[WV::AutoCap];
  if (AssetText[AT::MethodCode] == "MCR" || !Below(inServiceJulian, StatDate19870101)) {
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
    if (method == "AMT" || method == "UP1" || method == "UP2") return;
    std::string& type = AssetText[AT::PropertyType];
    if (QPTRIM(type).empty()) type = "1245";
    if (type != "1245" && type != "AUTO" && type != "LIST" && Sec179Marker[1].empty()) return;
    if (MacrsReal == 1 || AcrsReal == 1) return;
  }

  // 4. Accounting and AMT books keep the loaded expense (capped for a car).
  if (kind == "AC" || kind == "AM") {
    if (AssetText[AT::PropertyType] == "AUTO") ApplyAutoCapTo179();
    return;
  }

  // 5. The overall limit of the tax year.
  expense = 0;
  AssetValue[AV::Sec179CarriedForward] = 0;
  const bool yearFrom1987 = !Below(TaxYearEndParts.Julian, StatDate19870101);
  const double limit = yearFrom1987 ? EntityValue[EV::Sec179Limit] : EntityValue[EV::Sec179LimitPre1987];

  // 6. Room left under the limits.
  const bool stBook = kind == "ST";
  const Sec179Totals& totals = stBook ? StBookTotals : RegularBookTotals;
  const double usedPre = EntityValue[totals.usedPre1987];
  const double used = usedPre + EntityValue[totals.usedPost1986];
  EntityValue[totals.usedTotal] = used;
  const bool zone = AssetText[AT::EnterpriseZoneFlag] == "Y";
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
  const std::string marker = QPTRIM(Sec179Marker[1]);
  double requested = elected;
  if (marker == "B") requested = BRound(elected * use, RoundPlaces);
  else if (marker == "X") requested = BRound(cost * use, RoundPlaces);
  requested = BRound(MinDbl(requested, cost * use), RoundPlaces);
  expense = MinDbl(requested, room);
  if (Above(used + requested, limit)) DISPMESSAGE("Total Section 179 exp > " + NumTextTrim(limit));
  WorkValue[WV::Sec179Claimed] = expense;

  // 9. A car shares its cap between the expense and the depreciation.
  if (AssetText[AT::PropertyType] == "AUTO") ApplyAutoCapTo179();

  // 10. The expense allowed counts against the book's totals.
  if (Below(pis, StatDate19870101)) EntityValue[totals.usedPre1987] += expense;
  else EntityValue[totals.usedPost1986] += expense;
  if (!zone) EntityValue[totals.regularUsed] += expense;
}
