// Listed property and section 179 recapture: the alternative track of listed
// property on the business-use and the full basis, the would-be depreciation
// of the section 179 amount, and the recapture when business use falls.
//
// As on the regular path, each track computes the whole asset first, then
// the portion retired during the year, then the portion that continues:
// every continuing value is the whole-asset value less the retired one
// (floored at 0), and the retired portion takes its share of the
// luxury-auto cap before the continuing portion takes the rest.
#include "engine/listed.h"

#include <string>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/conventions.h"
#include "engine/exec.h"
#include "engine/exec_slots.h"
#include "engine/formulas.h"
#include "engine/itc.h"
#include "engine/retire.h"
#include "engine/sec179.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

bool Manual() { return AssetText[AT::ManualDeprFlag] == "X"; }
bool IsAuto() { return AssetText[AT::PropertyType] == "AUTO"; }

// Recovery years of a nonsense year in life never exceed the range of the
// record's year-in-life field; the bound only keeps such a value from
// looping on.
constexpr double MaxEarlierYears = 32767;

// The alternative method's depreciation of one portion: straight line or
// the ACRS straight-line table on the alternative life, with no units
// fraction, no declining-balance rate and no switch.
double AltDepr(double basis, double months, double secondMonths, double accumulated) {
  return CMCalcDep(WorkValue[WV::AltFamily], AssetValue[AV::ListedLifeMonths], basis, months, 0,
                   secondMonths, AssetValue[AV::MonthsInTaxYear], AssetValue[AV::YearInLife],
                   AssetText[AT::ListedAltMethod], 0, accumulated,
                   AssetValue[AV::ListedRemainingMonths]);
}

double RetiredFraction() { return WorkValue[WV::RetiredFraction]; }

// The continuing share of a whole-asset value: what the retired portion
// leaves, never below 0.
double Continuing(double whole, double retired) { return MaxDbl(0, whole - retired); }

void SetAltFamily() { WorkValue[WV::AltFamily] = Is(CalcFlag[CF::MethodClass], 1) ? 1 : 5; }

// The recapture base entered for the decline step, when it applies.
bool RecaptureBaseEntered() {
  return AssetText[AT::RecaptureBaseOverrideFlag] == "X" ||
         Above(AssetValue[AV::RecaptureBaseOverride], 0);
}

// Spreads the alternative year over a projection period shorter than the
// tax year, as the regular path does.
void AllocateAltPeriod() {
  double& cont = WorkValue[WV::AltContinuingDepr];
  double& ret = AssetValue[AV::AltRetiredDepr];
  const double retiredShare = AssetValue[AV::AltPriorAccum] * RetiredFraction();
  // The continuing prior amount is not floored here.
  WorkValue[WV::ContPriorAccum] = AssetValue[AV::AltPriorAccum] - retiredShare;
  WorkValue[WV::RetPriorAccum] = retiredShare;
  CMMonthly(cont, ret, AssetValue[AV::ListedRemainingMonths], MonthsBasis);
  cont = WorkValue[WV::ContPeriodDepr];
  ret = WorkValue[WV::RetPeriodDepr];
  AssetValue[AV::AltRetiredAccumBegin] = WorkValue[WV::RetAccumBefore];
  AssetValue[AV::AltAccumBegin] = WorkValue[WV::RetAccumBefore] + WorkValue[WV::ContAccumBefore];
  AssetValue[AV::AltRetiredAccumEnd] = WorkValue[WV::RetAccumEnd];
  AssetValue[AV::AltAccumEnd] = WorkValue[WV::RetAccumEnd] + WorkValue[WV::ContAccumEnd];
  AssetValue[AV::AltYearDepr] = cont + ret;
}

}  // namespace

// ---------------------------------------------------------------------------
// The alternative track of listed property.

void PRE280A() {
  TRACEPROC("FA280F/PRE280A");
  WorkValue[WV::AutoCapLeft] = 0;
  WorkValue[WV::RetiredAutoCap] = 0;
  const double cost = AssetValue[AV::Cost];
  const double use = AssetValue[AV::BusinessUsePct];
  AssetValue[AV::AltBusinessCost] = cost * use;

  // The credit of the alternative track, on the investment use.
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    AssetValue[AV::AltItcReduction] =
        CMITCDed(cost * AssetValue[AV::InvestmentUsePct], AssetValue[AV::AltItcCreditEntered], 1,
                 AssetValue[AV::ItcRatePctEntered], InServiceYearBeginJulian, InServiceYearEndJulian);
    AssetValue[AV::AltItcCredit] = ResultValue[RV::ItcCreditResult];
    AssetValue[AV::AltItcQualifiedInvestment] = ResultValue[RV::ItcQualifiedResult];
  }
  // Its recapture, with the years held and percentage the regular path
  // found this year; no entered recapture amount.
  if (Is(CalcFlag[CF::ItcRecaptureFlag], 1)) {
    AssetValue[AV::AltItcRecapture] = CMITCRecap(AssetValue[AV::ItcYearsHeld], AssetValue[AV::ItcRecapturePct],
                                                 AssetValue[AV::AltItcCredit], 0, use);
    if (!Above(use, 0.5)) WorkValue[WV::AltItcAddBack] = ResultValue[RV::ItcAddBackResult];
    if (Above(AssetValue[AV::RetireDate], 0))
      AssetValue[AV::AltItcRetireAddBack] = ResultValue[RV::ItcAddBackResult];
  }
  // No section 179 and no salvage on the alternative track.
  AssetValue[AV::AltBasis] = CMAdjBasis(AssetValue[AV::AltBusinessCost], 0, 0,
                                        AssetValue[AV::AltItcReduction], 0, WorkValue[WV::AltItcAddBack]);
  SetAltFamily();
}

void RET280A() {
  TRACEPROC("FA280F/RET280A");
  const double rf = RetiredFraction();
  AssetValue[AV::AltRetiredBusinessCost] = AssetValue[AV::RetiredCost] * AssetValue[AV::BusinessUsePct];
  AssetValue[AV::AltRetiredItcCredit] = AssetValue[AV::AltItcCredit] * rf;
  AssetValue[AV::AltRetiredItcReduction] = AssetValue[AV::AltItcReduction] * rf;
  WorkValue[WV::AltRetiredItcAddBack] = WorkValue[WV::AltItcAddBack] * rf;
  AssetValue[AV::AltRetiredBasis] = AssetValue[AV::AltBasis] * rf;
  AssetValue[AV::AltRetiredAccumBegin] = AssetValue[AV::AltPriorAccum] * rf;
  AssetValue[AV::AltItcRetireAddBack] *= rf;
  if (Above(AssetValue[AV::BusinessUsePct], 0.5)) AssetValue[AV::AltItcRecapture] *= rf;
  WorkValue[WV::RetiredAutoCap] = WorkValue[WV::AutoCapStart] * rf;

  double& depr = AssetValue[AV::AltRetiredDepr];
  if (Manual()) {
    depr = CMOvrRetDep(AssetValue[AV::EnteredDepr], rf, AssetValue[AV::RetireMonths],
                       AssetValue[AV::MonthsInTaxYear]);
    return;
  }
  if (!Is(CalcFlag[CF::RetiredEarlier], 0) || Is(WorkValue[WV::ListedRetireMonths], 0)) return;
  const double accum = AssetValue[AV::AltRetiredAccumBegin];
  depr = AltDepr(AssetValue[AV::AltRetiredBasis], WorkValue[WV::ListedRetireMonths],
                 AssetValue[AV::RetireMonths], accum);
  depr = CMCostLim(AssetValue[AV::RetiredCost], 0, accum, AssetValue[AV::AltRetiredItcReduction], 0,
                   WorkValue[WV::AltRetiredItcAddBack], depr);
  if (IsAuto()) depr = CMAutoLim(depr, WorkValue[WV::RetiredAutoCap]);
}

void NON280A() {
  TRACEPROC("FA280F/NON280A");
  WorkValue[WV::AutoCapLeft] = MaxDbl(0, WorkValue[WV::AutoCapStart] - WorkValue[WV::RetiredAutoCap]);
  const double credit = Continuing(AssetValue[AV::AltItcReduction], AssetValue[AV::AltRetiredItcReduction]);
  const double addBack = Continuing(WorkValue[WV::AltItcAddBack], WorkValue[WV::AltRetiredItcAddBack]);
  const double basis = Continuing(AssetValue[AV::AltBasis], AssetValue[AV::AltRetiredBasis]);
  const double accum = Continuing(AssetValue[AV::AltPriorAccum], AssetValue[AV::AltRetiredAccumBegin]);

  double& depr = WorkValue[WV::AltContinuingDepr];
  if (Manual()) {
    depr = MaxDbl(0, AssetValue[AV::EnteredDepr] - AssetValue[AV::AltRetiredDepr]);
    return;
  }
  const double months = WorkValue[WV::ListedMonths];
  depr = AltDepr(basis, months, months, accum);
  depr = CMCostLim(AssetValue[AV::Cost] - SplitRetiredCost(), 0, accum, credit, 0, addBack, depr);
  depr = CMMinBook(WorkValue[WV::RemainingBasis], depr);
  if (IsAuto()) depr = CMAutoLim(depr, WorkValue[WV::AutoCapLeft]);
}

void PRE2801() {
  TRACEPROC("FA280F/PRE2801");
  WorkValue[WV::AutoCapLeft] = 0;
  WorkValue[WV::RetiredAutoCap] = 0;
  const double cost = AssetValue[AV::Cost];
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    WorkValue[WV::AltFullItcReduction] =
        CMITCDed(cost, 0, 1, AssetValue[AV::ItcRatePctEntered], InServiceYearBeginJulian,
                 InServiceYearEndJulian);
    WorkValue[WV::AltFullItcCredit] = ResultValue[RV::ItcCreditResult];
  }
  // The recapture and the basis it adds back are kept apart, as on the
  // regular full-basis track: only a fall of business use to one half or
  // less adds basis back.
  if (Is(CalcFlag[CF::ItcRecaptureFlag], 1)) {
    WorkValue[WV::AltFullItcRecapture] =
        CMITCRecap(AssetValue[AV::ItcYearsHeld], AssetValue[AV::ItcRecapturePct],
                   WorkValue[WV::AltFullItcCredit], 0, 1);
    if (!Above(AssetValue[AV::BusinessUsePct], 0.5))
      WorkValue[WV::AltFullItcAddBack] = ResultValue[RV::ItcAddBackResult];
  }
  WorkValue[WV::AltFullBasis] =
      CMAdjBasis(cost, 0, 0, WorkValue[WV::AltFullItcReduction], 0, WorkValue[WV::AltFullItcAddBack]);
  SetAltFamily();
}

void Ret2801() {
  TRACEPROC("FA280F/Ret2801");
  const double rf = RetiredFraction();
  WorkValue[WV::AltRetiredFullAccum] = AssetValue[AV::AltPriorAccumFull] * rf;
  WorkValue[WV::AltRetiredFullItcReduction] = WorkValue[WV::AltFullItcReduction] * rf;
  WorkValue[WV::AltRetiredFullItcAddBack] = WorkValue[WV::AltFullItcAddBack] * rf;
  WorkValue[WV::AltRetiredFullBasis] = WorkValue[WV::AltFullBasis] * rf;
  WorkValue[WV::RetiredAutoCap] = WorkValue[WV::AutoCapFullStart] * rf;

  double& depr = AssetValue[AV::AltRetiredFull];
  const double accum = WorkValue[WV::AltRetiredFullAccum];
  if (Is(CalcFlag[CF::RetiredEarlier], 0)) {
    const double months = WorkValue[WV::ListedRetireMonths];
    depr = AltDepr(WorkValue[WV::AltRetiredFullBasis], months, months, accum);
  }
  // The cost limit runs even without a computed amount: it leaves the
  // retired portion's basis, the first part of the full basis left.
  depr = CMCostLim(AssetValue[AV::RetiredCost], 0, accum, WorkValue[WV::AltRetiredFullItcReduction], 0,
                   WorkValue[WV::AltRetiredFullItcAddBack], depr);
  AssetValue[AV::AltRemainingBasis] = WorkValue[WV::RemainingBasis];
  if (IsAuto()) depr = CMAutoLim(depr, WorkValue[WV::RetiredAutoCap]);
}

void NON2801() {
  TRACEPROC("FA280F/NON2801");
  WorkValue[WV::AutoCapLeft] = MaxDbl(0, WorkValue[WV::AutoCapFullStart] - WorkValue[WV::RetiredAutoCap]);
  const double credit = Continuing(WorkValue[WV::AltFullItcReduction], WorkValue[WV::AltRetiredFullItcReduction]);
  const double addBack = Continuing(WorkValue[WV::AltFullItcAddBack], WorkValue[WV::AltRetiredFullItcAddBack]);
  const double basis = Continuing(WorkValue[WV::AltFullBasis], WorkValue[WV::AltRetiredFullBasis]);
  const double accum = Continuing(AssetValue[AV::AltPriorAccumFull], WorkValue[WV::AltRetiredFullAccum]);

  const double months = WorkValue[WV::ListedMonths];
  double& depr = WorkValue[WV::AltContinuingFull];
  depr = AltDepr(basis, months, months, accum);
  depr = CMCostLim(AssetValue[AV::Cost] - SplitRetiredCost(), 0, accum, credit, 0, addBack, depr);
  AssetValue[AV::AltRemainingBasis] += WorkValue[WV::RemainingBasis];
  depr = CMMinBook(WorkValue[WV::RemainingBasis], depr);
  if (IsAuto()) depr = CMAutoLim(depr, WorkValue[WV::AutoCapLeft]);
}

void EXEC280F() {
  TRACEPROC("FA280F/EXEC280F");
  const double retireFlag = CalcFlag[CF::RetireFlag];
  const bool retired = !Is(retireFlag, 0);
  const bool continuing = !Is(retireFlag, 1) && !Is(WorkValue[WV::ListedMonths], 0);
  // The full basis left is built up anew for every asset and year.
  AssetValue[AV::AltRemainingBasis] = 0;

  // 1. Whole asset, retired portion, continuing portion; business use,
  // then full basis.
  PRE280A();
  if (retired) RET280A();
  if (!Is(CalcFlag[CF::RetiredEarlier], 1)) {
    if (continuing) NON280A();
    PRE2801();
    if (retired) Ret2801();
    if (continuing) NON2801();
  }

  // 2. The year's alternative amounts.
  double& year = AssetValue[AV::AltYearDepr];
  double& cont = WorkValue[WV::AltContinuingDepr];
  double& ret = AssetValue[AV::AltRetiredDepr];
  year = cont + ret;
  AssetValue[AV::AltYearFull] = WorkValue[WV::AltContinuingFull] + AssetValue[AV::AltRetiredFull];

  // 3. Never more than the full basis left, split by the retired fraction.
  const double left = AssetValue[AV::AltRemainingBasis];
  if (!Manual() && Above(year, left)) {
    year = left;
    ret = left * RetiredFraction();
    cont = MaxDbl(0, year - ret);
  }

  // 4. A projection period shorter than the tax year.
  const double period = AssetValue[AV::PeriodMonths];
  if (!Is(period, 0) && Below(period, AssetValue[AV::MonthsInTaxYear]))
    AllocateAltPeriod();
  else
    AssetValue[AV::AltAccumEnd] = cont + ret + AssetValue[AV::AltPriorAccum];
}

// ---------------------------------------------------------------------------
// Section 179 property: the depreciation its section 179 amount would have
// earned, by the asset's own method, while business use stays above one half.

void EXEC179() {
  TRACEPROC("FA280F/EXEC179");
  const double s179 = AssetValue[AV::Sec179Expense];
  const double use = AssetValue[AV::BusinessUsePct];
  AssetValue[AV::AltBusinessCost] = s179 * use;
  double accum = AssetValue[AV::AltPriorAccum];

  // Declining balance on a reduced use: the accumulated amount recomputed on
  // the business-use basis of the earlier years.
  const double family = CalcFlag[CF::MethodFamily];
  const bool db = Is(family, 4) || Is(family, 7) || Is(family, 8);
  const bool reducedUse = Below(use, 1) || Below(AssetValue[AV::QualifiedUsePct], 1);
  if (AssetText[AT::ConventionCode] < "G" && AssetText[AT::AdsElectFlag] != "1" && db && reducedUse &&
      Above(AssetValue[AV::YearInLife], 1))
    accum = CMDecbal(s179, use, 0, AssetValue[AV::LifeMonths], AssetValue[AV::YearInLife], 0);

  const std::string& method = AssetText[AT::MethodCode];
  const double life = AssetValue[AV::LifeMonths];
  const double months = AssetValue[AV::MonthsDepreciated];
  const double monthsInYear = AssetValue[AV::MonthsInTaxYear];
  const double yearInLife = AssetValue[AV::YearInLife];
  const double rate = WorkValue[WV::DbRate];
  const double remaining = AssetValue[AV::RemainingLifeMonths];
  const double basis = AssetValue[AV::AltBusinessCost];
  auto byFamily = [&](double f) {
    return CMCalcDep(f, life, basis, months, UnitsFraction, months, monthsInYear, yearInLife, method,
                     rate, accum, remaining);
  };
  double& depr = AssetValue[AV::AltYearDepr];
  depr = byFamily(family);

  // The switch the regular path decided this year is followed here.
  if (method != "SYS" && method != "SLS") {
    const std::string& sw = AssetText[AT::SwitchCode];
    double sl = 0, syd = 0;
    if (sw == "1" || sw == "3") sl = byFamily(7);
    if (sw == "2" || sw == "3") syd = byFamily(8);
    if (sw == "1" || sw == "2" || sw == "3") {
      const double decision = WorkValue[WV::SwitchDecision];
      if (Is(decision, 1)) depr = sl;
      else if (Is(decision, 2)) depr = syd;
    }
  }

  depr = CMCostLim(s179, 0, AssetValue[AV::AltPriorAccum], 0, 0, 0, depr);
  depr = CMMinBook(WorkValue[WV::RemainingBasis], depr);
}

// ---------------------------------------------------------------------------
// The recapture when business use falls.

void BusinessUseDecline() {
  TRACEPROC("FA280F/BusinessUseDecline");
  const bool fallen =
      !Above(AssetValue[AV::BusinessUsePct], 0.5) && Above(AssetValue[AV::QualifiedUsePct], 0.5);
  if (!fallen && AssetText[AT::EnterpriseZoneFlag] != "R") return;

  // 1. The section 179 expense is kept aside and no longer taken.
  AssetValue[AV::Sec179Saved] = AssetValue[AV::Sec179Expense];
  AssetValue[AV::Sec179Expense] = 0;

  const double listed = CalcFlag[CF::ListedFlag];
  const bool macrs = Is(CalcFlag[CF::MethodClass], 1);
  double& excess = AssetValue[AV::ExcessRecapture];
  if (Is(listed, 1)) {
    // 2. Listed property: the depreciation taken beyond what the
    // alternative method allowed.
    if (!Is(AssetValue[AV::YearInLife], 1))
      AssetValue[AV::AltPriorAccumFull] = macrs ? CMMCRS280F(ScratchValue, AssetValue, WorkValue) : CMACRS280F();
    excess = RecaptureBaseEntered()
                 ? AssetValue[AV::RecaptureBaseOverride]
                 : MaxDbl(0, AssetValue[AV::PriorAccumDepr] - AssetValue[AV::AltPriorAccum]);
    AssetValue[AV::MethodState] = macrs ? 9 : 8;
  } else if (Is(listed, 2)) {
    // 3. Section 179 property: the expense beyond its would-be depreciation.
    excess = RecaptureBaseEntered()
                 ? AssetValue[AV::RecaptureBaseOverride]
                 : MaxDbl(0, AssetValue[AV::Sec179Elected] - AssetValue[AV::AltPriorAccum]);
  }
}

namespace {

// The basis of the earlier years' alternative depreciation: the cost less
// the credit reduction of the business-use track at full use, else of the
// full-basis track.
double EarlierYearsBasis(const double* values, const double* work) {
  if (Is(values[AV::BusinessUsePct], 1)) return values[AV::Cost] - values[AV::AltItcReduction];
  return values[AV::Cost] - work[WV::AltFullItcReduction];
}

// The luxury-auto cap (table value, not scaled) of recovery year k.
double YearCap(const double* work, double k) {
  if (Is(k, 1)) return work[WV::AutoCapYear1];
  if (Is(k, 2)) return work[WV::AutoCapYear2];
  if (Is(k, 3)) return work[WV::AutoCapYear3];
  return work[WV::AutoCapYear4];
}

}  // namespace

double CMMCRS280F(const double* scratch, const double* values, const double* work) {
  TRACEPROC("FA280F/CMMCRS280F#");
  (void)scratch;  // part of the calling convention; nothing is read from it
  double excess = 0;
  const double life = values[AV::ListedLifeMonths];
  const double monthly = CMSlCalc(EarlierYearsBasis(values, work), life, 1);
  const double elapsed = life - values[AV::ListedRemainingMonths];
  const double toDate = elapsed * monthly;
  if (Above(toDate, 0) && AssetText[AT::PropertyType] == "AUTO") {
    // What the caps of the earlier years took away from the straight line.
    const double firstYear = monthly * values[AV::FirstYearMonths];
    const double fullYear = monthly * 12;
    const double last = MinDbl(BRound(values[AV::YearInLife] - 1, 0), MaxEarlierYears);
    for (double k = 1; !Above(k, last); k += 1) {
      const double amount = Is(k, 1) ? firstYear : fullYear;
      excess += MaxDbl(amount - YearCap(work, k), 0);
    }
  }
  return toDate - excess;
}

double CMACRS280F() {
  TRACEPROC("FA280F/CMACRS280F#");
  double total = 0;
  const double basis = EarlierYearsBasis(AssetValue, WorkValue);
  const bool before1987 = Below(InServiceParts.Julian, StatDate19870101);
  const double last = MinDbl(AssetValue[AV::YearInLife] - 1, MaxEarlierYears);
  for (double k = 1; !Above(k, last); k += 1) {
    double amount = CMACRSCalc(AssetValue[AV::ListedLifeMonths], AssetText[AT::ListedAltMethod], 12, basis, k);
    if (IsAuto()) {
      // Placed in service before 1987: the first-year cap, then the
      // second-year cap for every later year; from 1987 the caps by year.
      if (before1987) amount = MinDbl(amount, Is(k, 1) ? WorkValue[WV::AutoCapYear1] : WorkValue[WV::AutoCapYear2]);
      else amount = MinDbl(amount, YearCap(WorkValue, k));
    }
    total += amount;
  }
  return total;
}
