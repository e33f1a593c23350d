// The special depreciation allowance. See engine/bonus.h.
#include "engine/bonus.h"

#include <cctype>
#include <string>

#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec_slots.h"
#include "engine/sec179.h"
#include "engine/tables.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

// A one-letter flag of the record: blank, or bytes never written, read as none.
char Flag(const std::string& text) {
  for (char c : text)
    if (c != ' ' && c != '\0') return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ' ';
}

// The table's dates as Julian day numbers, [row][column 1 to 4, 7, 8].
JulianMemo BonusDates[kBonusRows + 1][9];
bool Within(double julian, int row, int fromColumn, int toColumn) {
  return !Below(julian, MemoJulian(BonusDates[row][fromColumn], bonus(row, fromColumn))) &&
         !Above(julian, MemoJulian(BonusDates[row][toColumn], bonus(row, toColumn)));
}

// Column numbers of the table `bonus`.
constexpr int AcquiredFrom = 1, AcquiredTo = 2, PlacedFrom = 3, PlacedTo = 4, Percent = 5,
              ElectivePercent = 6, ElectionYearFrom = 7, ElectionYearTo = 8;

// Qualified property: MACRS (not the alternative system) with a recovery
// period of 20 years or less, or qualified improvement property; listed
// property only while its business use is above one half.
bool QualifiedProperty() {
  const std::string& method = AssetText[AT::MethodCode];
  if (method != "MCR" && method != "MSL" && method != "MDB") return false;
  if (AssetText[AT::AdsElectFlag] == "1") return false;
  const std::string type = QPTRIM(AssetText[AT::PropertyType]);
  if (type != "QIP" && Above(AssetValue[AV::LifeMonths], 240)) return false;
  if (type == "AUTO" || type == "LIST")
    return Above(AssetValue[AV::BusinessUsePct], 0.5) && Above(AssetValue[AV::QualifiedUsePct], 0.5);
  return true;
}

// The accounting book follows no tax rule.
bool TaxBook() { return QPTRIM(FAMethAsset.BookCode) != "BK"; }

double AcquiredJulian() {
  const double entered = AssetValue[AV::AcquiredDate];
  if (!Above(entered, 0) || Is(CMDateComp(entered), -1)) return InServiceParts.Julian;
  // Property cannot be placed in service before it is acquired: a later
  // acquisition date is read as the in-service date.
  return MinDbl(CMToJulian(entered), InServiceParts.Julian);
}

}  // namespace

int BonusRow(double acquiredJulian, double inServiceJulian) {
  for (int r = 1; r <= kBonusRows; ++r) {
    if (Is(bonus(r, AcquiredFrom), 0)) continue;
    if (Within(acquiredJulian, r, AcquiredFrom, AcquiredTo) && Within(inServiceJulian, r, PlacedFrom, PlacedTo))
      return r;
  }
  return 0;
}

double SpecialAllowanceRate() {
  if (!TaxBook() || Flag(AssetText[AT::BonusElectOut]) == 'Y' || !QualifiedProperty()) return 0;
  const double placed = InServiceParts.Julian;
  const int row = BonusRow(AcquiredJulian(), placed);
  if (row == 0) return 0;
  double pct = bonus(row, Percent);
  // A lower rate the law lets the taxpayer elect, for the tax years it names.
  const double elected = AssetValue[AV::BonusRateElected];
  const double elective = bonus(row, ElectivePercent);
  if (Above(elected, 0) && Above(elective, 0) && Is(elected, elective)) {
    const double from = bonus(row, ElectionYearFrom);
    if (Is(from, 0) || Within(TaxYearEndParts.Julian, row, ElectionYearFrom, ElectionYearTo)) pct = elective;
  }
  return pct / 100;
}

// Property that takes the allowance has no AMT adjustment of its
// depreciation (IRC sec. 168(k)(2)(G)): the AMT book's 150 % declining
// balance of a 200 % class runs at the regular 200 %. After the switch to
// straight line the rate comes from PriorMethodRate, by the same rule.
void NoAmtAdjustment() {
  if (NoAmtAdjustmentApplies() && AssetText[AT::MethodCode] == "MDB") WorkValue[WV::DbRate] = 2.0;
}

void SpecialAllowance() {
  TRACEPROC("FADEPR2/SpecialAllowance");
  // A later year: the allowance of the year placed in service stands; the
  // retired portion takes its share of it.
  if (!Is(AssetValue[AV::YearInLife], 1)) {
    AssetValue[AV::RetiredBonus] = AssetValue[AV::BonusAmount] * WorkValue[WV::RetiredFraction];
    NoAmtAdjustment();
    return;
  }
  // The year placed in service: property that leaves in that year takes no
  // allowance, so only the continuing portion's share is taken.
  const double rate = SpecialAllowanceRate();
  const double s179 = AssetValue[AV::Sec179Expense];
  const double cost = AssetValue[AV::Cost];
  const double staying = MaxDbl(0, 1 - WorkValue[WV::RetiredFraction]);
  AssetValue[AV::BonusRatePct] = rate * 100;
  AssetValue[AV::BonusAmount] =
      BRound(rate * MaxDbl(0, cost * AssetValue[AV::BusinessUsePct] - s179) * staying, RoundPlaces);
  AssetValue[AV::BonusFull] = BRound(rate * MaxDbl(0, cost - s179) * staying, RoundPlaces);
  AssetValue[AV::RetiredBonus] = 0;
  NoAmtAdjustment();
}

bool NoAmtAdjustmentApplies() {
  if (!Above(AssetValue[AV::BonusRatePct], 0) || QPTRIM(FAMethAsset.BookCode) != "AM") return false;
  const std::string& conv = AssetText[AT::ConventionCode];
  return conv == "A" || conv == "B" || conv == "C" || conv == "D";
}

double FirstYearAllowance() { return AssetValue[AV::Sec179Expense] + AssetValue[AV::BonusAmount]; }
double FullFirstYearAllowance() { return AssetValue[AV::Sec179Expense] + AssetValue[AV::BonusFull]; }
double RetiredFirstYearAllowance() { return AssetValue[AV::RetiredSec179] + AssetValue[AV::RetiredBonus]; }
double RetiredFullFirstYearAllowance() {
  const double rf = Is(AssetValue[AV::YearInLife], 1) ? 0 : WorkValue[WV::RetiredFraction];
  return AssetValue[AV::RetiredSec179] + AssetValue[AV::BonusFull] * rf;
}

double YearOneAllowance(double amount) { return Is(AssetValue[AV::YearInLife], 1) ? amount : 0; }
