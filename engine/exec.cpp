// The execution stage: the year's amounts of one asset.
//
// The regular path computes the year twice: on the business-use basis (the
// actual track: PREAct, the retired portion, NONAct) and on the full basis
// (Pre100, the retired portion, NON100). Each time the whole asset comes
// first, then the portion retired during the year, then the portion that
// continues: every continuing value is the whole-asset value less the retired
// one, and the retired portion takes its share of the luxury-auto cap before
// the continuing portion takes the rest.
#include "engine/exec.h"

#include <cmath>
#include <string>
#include <string_view>

#include "database/runtime/trace.h"
#include "engine/bonus.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec_slots.h"
#include "engine/formulas.h"
#include "engine/sec179.h"
#include "util/util.h"

#if __has_include("engine/retire.h")
#include "engine/retire.h"
#endif
#if __has_include("engine/itc.h")
#include "engine/itc.h"
#endif
#if __has_include("engine/listed.h")
#include "engine/listed.h"
#endif
#if __has_include("engine/adr.h")
#include "engine/adr.h"
#endif

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

bool Manual() { return SameText(AssetText[AT::ManualDeprFlag], "X"); }
bool RemainingBasisMethod() {
  const std::string& method = AssetText[AT::MethodCode];
  return SameText(method, "SLS") || SameText(method, "SYS");
}
bool SwitchRequested() {
  const std::string& sw = AssetText[AT::SwitchCode];
  return SameText(sw, "1") || SameText(sw, "2") || SameText(sw, "3");
}

// The year's depreciation of one portion by the asset's family, with the
// method switch when the switch code asks for one. Shared by both tracks.
double PortionDepr(double basis, double accumulated, double decbalAccum) {
  const std::string& method = AssetText[AT::MethodCode];
  const double life = AssetValue[AV::LifeMonths];
  const double months = AssetValue[AV::MonthsDepreciated];
  const double monthsInYear = AssetValue[AV::MonthsInTaxYear];
  const double year = AssetValue[AV::YearInLife];
  const double rate = WorkValue[WV::DbRate];
  const double remaining = AssetValue[AV::RemainingLifeMonths];
  // Units of production on the basis not yet depreciated; every other method
  // through its family. Either may then switch.
  double depr = SameText(method, "UP2")
                    ? CMPerCalc(MaxDbl(0, basis - accumulated), UnitsFraction)
                    : CMCalcDep(CalcFlag[CF::MethodFamily], life, basis, months, UnitsFraction, months,
                                monthsInYear, year, method, rate, decbalAccum, remaining);
  if (RemainingBasisMethod()) return depr;

  // The alternatives of a switch: straight line and/or sum of the years'
  // digits on the remaining basis.
  const std::string& sw = AssetText[AT::SwitchCode];
  double sl = 0, syd = 0;
  if (SameText(sw, "1") || SameText(sw, "3"))
    sl = CMCalcDep(7, life, basis, months, UnitsFraction, months, monthsInYear, year, method, rate,
                   decbalAccum, remaining);
  if (SameText(sw, "2") || SameText(sw, "3"))
    syd = CMCalcDep(8, life, basis, months, UnitsFraction, months, monthsInYear, year, method, rate,
                    decbalAccum, remaining);
  if (SwitchRequested()) {
    const int decision = CMSwitch(depr, sl, syd);
    WorkValue[WV::SwitchDecision] = decision;
    if (decision == 1) depr = sl;
    else if (decision == 2) depr = syd;
  }
  return depr;
}

bool IsAuto() { return SameText(AssetText[AT::PropertyType], "AUTO"); }
bool DecliningBalanceFamily() {
  const double family = CalcFlag[CF::MethodFamily];
  return Is(family, 4) || Is(family, 7) || Is(family, 8);
}
// A declining-balance automobile after its first year: its schedule is
// recomputed without the caps (see AutoScheduleDepr).
bool AutoScheduleRecomputed() {
  return IsAuto() && DecliningBalanceFamily() && Above(AssetValue[AV::YearInLife], 1);
}

// A passenger automobile's year before its cap: the amount of the schedule
// as if there were no cap (the caller's depr, computed on the accumulated
// amount of that schedule, `uncapped`), and once that schedule has run out
// the basis not yet recovered; never more than the basis left (`basis` less
// the depreciation taken, `accum`). The cap of the year then applies, so
// that after the recovery period the rest is taken at no more than the last
// year's cap a year until it is gone.
double AutoScheduleDepr(double depr, double basis, double accum, double uncapped) {
  const double left = MaxDbl(0, basis - accum);
  if (AutoScheduleRecomputed() && !Below(uncapped, basis)) depr = left;
  return MinDbl(depr, left);
}

// A declining balance at a business use below full, after its first year:
// the accumulated amount its schedule runs on is recomputed on the
// business-use basis of the earlier years (PREAct), not the amounts taken.
bool DecbalScheduleRecomputed() {
  if (MacrsReal == 1 || SameText(AssetText[AT::AdsElectFlag], "1") || AutoScheduleRecomputed()) return false;
  return DecliningBalanceFamily() &&
         (Below(AssetValue[AV::BusinessUsePct], 1) || Below(AssetValue[AV::QualifiedUsePct], 1)) &&
         Above(AssetValue[AV::YearInLife], 1);
}

// The business-use track's year takes no more than the business basis not
// yet recovered by the amounts actually taken (`basis` less `accum`), so
// that the last year takes what is left; the remaining basis the
// minimum-book rule sees is that one too. The cost limit runs on the whole
// cost and binds only at full use; below it the amounts, each rounded to the
// cent when stored, could pass the business basis by cents: the straight
// line after the switch of a declining balance takes the remainder of the
// schedule recomputed unrounded, a straight line on the basis rounds every
// year.
double BusinessBasisLimit(double depr, double basis, double accum) {
  // An elected section 179 expense no longer taken (business use fallen to
  // one half or less: recaptured) stays in the accumulated amount while the
  // years after it depreciate as if there had been no expense; the amounts
  // taken do not measure what is left then, and the computation stands.
  if (!Is(AssetValue[AV::Sec179Elected], 0) && !Is(CalcFlag[CF::Sec179Flag], 1)) return depr;
  const double left = MaxDbl(0, basis - accum);
  WorkValue[WV::RemainingBasis] = MinDbl(WorkValue[WV::RemainingBasis], left);
  return MinDbl(depr, left);
}

// The continuing portion is computed when part of the asset stays and it has
// months of depreciation left this year.
bool ContinuingPortion() {
  return !Is(CalcFlag[CF::RetireFlag], 1) && !Is(AssetValue[AV::MonthsDepreciated], 0);
}

// Method state after a switch: which method the asset continues with.
void SetMethodState() {
  if (Manual() || RemainingBasisMethod() || !SwitchRequested()) return;
  const std::string& method = AssetText[AT::MethodCode];
  // Position of the code in "125150200": 1, 4, 7 (0 when absent).
  const std::size_t found = std::string_view("125150200").find(method);
  const double p = method.empty() || found == std::string::npos ? 0 : static_cast<double>(found + 1);
  const double decision = WorkValue[WV::SwitchDecision];
  double& state = AssetValue[AV::MethodState];
  if (Is(decision, 1)) {
    if (SameText(method, "MCR")) state = 3;
    else if (SameText(method, "MDB")) state = 2;
    else if (SameText(method, "SYD")) state = 4;
    else state = std::floor(p - 1) / 3 + 1;
  } else if (Is(decision, 2)) {
    state = std::floor(p - 1) / 3 + 5;
  }
}

// Spreads the year over a projection period shorter than the tax year.
void AllocatePeriod() {
  double& cont = AssetValue[AV::ContinuingDepr];
  double& ret = AssetValue[AV::RetiredDepr];
  WorkValue[WV::ContPriorAccum] = MaxDbl(0, AssetValue[AV::PriorAccumDepr] - AssetValue[AV::RetiredPriorAccum]);
  WorkValue[WV::RetPriorAccum] = AssetValue[AV::RetiredPriorAccum];
  const std::string& method = AssetText[AT::MethodCode];
  const double lifeCap = SameText(method, "UP1") || SameText(method, "UP2") ? 12 : AssetValue[AV::RemainingLifeMonths];
  CMMonthly(cont, ret, lifeCap, MonthsBasis);
  cont = WorkValue[WV::ContPeriodDepr];
  ret = WorkValue[WV::RetPeriodDepr];
  // The retired accumulated amount at the start of the period takes the
  // place of the retired prior accumulated depreciation.
  AssetValue[AV::RetiredPriorAccum] = WorkValue[WV::RetAccumBefore];
  AssetValue[AV::AccumDeprBegin] = WorkValue[WV::RetAccumBefore] + WorkValue[WV::ContAccumBefore];
  AssetValue[AV::RetiredAccumDepr] = WorkValue[WV::RetAccumEnd];
  AssetValue[AV::AccumDeprEnd] = WorkValue[WV::RetAccumEnd] + WorkValue[WV::ContAccumEnd];
  AssetValue[AV::YearDepr] = cont + ret;
}

// Months of the tax year before month m, less the month itself unless it
// counts whole (straight line with the full-month convention from the 16th).
double MonthsBefore(double month, double day) {
  const double first = TaxYearBeginParts.Month;
  double n = CMMnthCnt(first, month);
  const bool wholeMonth =
      SameText(AssetText[AT::MethodCode], "SLM") && SameText(AssetText[AT::ConventionCode], "1") && !Below(day, 16);
  if (!wholeMonth) n = MaxDbl(0, n - 1);
  return n;
}

}  // namespace

void PREAct() {
  TRACEPROC("FADEPR2/PREAct");
  const double cost = AssetValue[AV::Cost];
  const double use = AssetValue[AV::BusinessUsePct];
  const double s179 = AssetValue[AV::Sec179Expense];

  // 1, 2. The whole asset on its business use.
  WorkValue[WV::AutoCapLeft] = 0;
  WorkValue[WV::RetiredAutoCap] = 0;
  AssetValue[AV::BusinessCost] = cost * use;

  // 3. The credit and the basis reduction it causes.
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    const std::string& code = AssetText[AT::ItcCode];
    if (SameText(code, "U") || SameText(code, "UC")) EntityValue[EV::UsedPropertyCost] += cost;
    const double entered = AssetValue[AV::ItcBaseEntered];
    const double base = !Is(entered, 0) || SameText(AssetText[AT::ItcBaseFlag], "X")
                            ? entered
                            : MaxDbl(0, AssetValue[AV::BusinessCost] - s179);
    AssetValue[AV::ItcBasisReduction] =
        CMITCDed(base, AssetValue[AV::ItcCreditEntered], use, AssetValue[AV::ItcRatePctEntered],
                 InServiceYearBeginJulian, InServiceYearEndJulian);
    AssetValue[AV::ItcCredit] = ResultValue[RV::ItcCreditResult];
    AssetValue[AV::ItcQualifiedInvestment] = ResultValue[RV::ItcQualifiedResult];
  }

  // 4. Credit recapture and the basis it adds back.
  if (Is(CalcFlag[CF::ItcRecaptureFlag], 1)) {
    AssetValue[AV::ItcRecapture] =
        CMITCRecap(AssetValue[AV::ItcYearsHeldEntered], AssetValue[AV::ItcRecapturePctEntered],
                   AssetValue[AV::ItcCredit], AssetValue[AV::ItcRecaptureEntered], use);
    AssetValue[AV::ItcYearsHeld] = ResultValue[RV::ItcYearsHeldResult];
    AssetValue[AV::ItcRecapturePct] = ResultValue[RV::ItcRecapturePctResult];
    if (!Above(use, 0.5)) WorkValue[WV::ItcAddBack] = ResultValue[RV::ItcAddBackResult];
    if (Above(AssetValue[AV::RetireDate], 0))
      AssetValue[AV::ItcRecaptureAddBack] = ResultValue[RV::ItcAddBackResult];
  }

  // 5 to 7. Salvage, accumulated depreciation and the depreciable basis,
  // after the section 179 expense and the special allowance.
  const double allowance = FirstYearAllowance();
  AssetValue[AV::BusinessSalvage] = WorkValue[WV::SalvageUsed] * use;
  WorkValue[WV::PriorAccumExcl179] = MaxDbl(0, AssetValue[AV::PriorAccumDepr] - allowance);
  WorkValue[WV::DecbalAccum] = WorkValue[WV::PriorAccumExcl179];
  AssetValue[AV::DepreciableBasis] =
      CMAdjBasis(AssetValue[AV::BusinessCost], allowance, 0, AssetValue[AV::ItcBasisReduction],
                 AssetValue[AV::BusinessSalvage], WorkValue[WV::ItcAddBack]);

  // 8. Declining balance on a reduced business use: the accumulated amount
  // is recomputed on the business-use basis of the earlier years.
  if (MacrsReal == 1 || SameText(AssetText[AT::AdsElectFlag], "1")) return;
  // An automobile's schedule is measured without its caps, at any use: the
  // caps limit each year's amount, not the basis the schedule runs on.
  if (AutoScheduleRecomputed()) {
    WorkValue[WV::DecbalAccum] = CMDecbalUncapped(cost, use, allowance, AssetValue[AV::LifeMonths],
                                                  AssetValue[AV::YearInLife], CalcFlag[CF::ItcFlag]);
    AssetValue[AV::DepreciableBasis] =
        CMAdjBasis(AssetValue[AV::BusinessCost], allowance, 0, ScratchValue[SV::DecbalCreditReduction],
                   AssetValue[AV::BusinessSalvage], 0);
    return;
  }
  if (DecbalScheduleRecomputed()) {
    WorkValue[WV::DecbalAccum] = CMDecbal(cost, use, allowance, AssetValue[AV::LifeMonths],
                                          AssetValue[AV::YearInLife], CalcFlag[CF::ItcFlag]);
    AssetValue[AV::DepreciableBasis] =
        CMAdjBasis(AssetValue[AV::BusinessCost], allowance, 0, ScratchValue[SV::DecbalCreditReduction],
                   AssetValue[AV::BusinessSalvage], 0);
  }
}

void Pre100() {
  TRACEPROC("FADEPR2/Pre100");
  const double cost = AssetValue[AV::Cost];
  const double s179 = AssetValue[AV::Sec179Expense];
  WorkValue[WV::AutoCapLeft] = 0;
  WorkValue[WV::RetiredAutoCap] = 0;
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    WorkValue[WV::FullItcReduction] =
        CMITCDed(MaxDbl(0, cost - s179), 0, 1, AssetValue[AV::ItcRatePctEntered],
                 InServiceYearBeginJulian, InServiceYearEndJulian);
    WorkValue[WV::FullItcCredit] = ResultValue[RV::ItcCreditResult];
  }
  if (Is(CalcFlag[CF::ItcRecaptureFlag], 1)) {
    WorkValue[WV::FullItcRecapture] = CMITCRecap(0, 0, WorkValue[WV::FullItcCredit], 0, 1);
    if (!Above(AssetValue[AV::BusinessUsePct], 0.5))
      WorkValue[WV::FullItcAddBack] = ResultValue[RV::ItcAddBackResult];
  }
  const double allowance = FullFirstYearAllowance();
  WorkValue[WV::FullAccumAmount] = MaxDbl(0, AssetValue[AV::PriorAccumFull] - allowance);
  WorkValue[WV::FullDeprBasis] = CMAdjBasis(cost, allowance, 0, WorkValue[WV::FullItcReduction],
                                            WorkValue[WV::SalvageUsed], WorkValue[WV::FullItcAddBack]);
  // An automobile's full-basis schedule without its caps.
  WorkValue[WV::FullDecbalAccum] = WorkValue[WV::FullAccumAmount];
  if (AutoScheduleRecomputed() && MacrsReal != 1 && !SameText(AssetText[AT::AdsElectFlag], "1")) {
    const double c = ScratchValue[SV::DecbalCreditReduction];
    WorkValue[WV::FullDecbalAccum] = CMDecbalUncapped(cost, 1, allowance, AssetValue[AV::LifeMonths],
                                                      AssetValue[AV::YearInLife], CalcFlag[CF::ItcFlag]);
    ScratchValue[SV::DecbalCreditReduction] = c;
  }
}

void NONAct() {
  TRACEPROC("FADEPR2/NONAct");
  // 1. The cap left after the retired portion (not floored).
  WorkValue[WV::AutoCapLeft] = WorkValue[WV::AutoCap] - WorkValue[WV::RetiredAutoCap];

  // 2. The continuing portion: the whole asset less the retired portion.
  const double s179 = MaxDbl(0, FirstYearAllowance() - RetiredFirstYearAllowance());
  const double credit = MaxDbl(0, AssetValue[AV::ItcBasisReduction] - AssetValue[AV::RetiredItcReduction]);
  const double addBack = MaxDbl(0, WorkValue[WV::ItcAddBack] - WorkValue[WV::RetiredItcAddBack]);
  const double accum = MaxDbl(0, WorkValue[WV::PriorAccumExcl179] - WorkValue[WV::RetiredAccumExcl179]);
  const double decbal = MaxDbl(0, WorkValue[WV::DecbalAccum] - WorkValue[WV::RetiredDecbalAccum]);
  const double basis = MaxDbl(0, AssetValue[AV::DepreciableBasis] - AssetValue[AV::RetiredDeprBasis]);

  double& depr = AssetValue[AV::ContinuingDepr];
  // 3. An entered amount replaces the computation.
  if (Manual()) {
    depr = MaxDbl(0, AssetValue[AV::EnteredDepr] - AssetValue[AV::RetiredDepr]);
    return;
  }
  // 4, 5. The year's depreciation, with the switch.
  depr = PortionDepr(basis, accum, decbal);
  // 6 to 8. Cost limit, minimum book, luxury-auto cap.
  const double rf = WorkValue[WV::RetiredFraction];
  depr = CMCostLim(AssetValue[AV::Cost] - SplitRetiredCost(), s179, accum, credit,
                   (1 - rf) * AssetValue[AV::Salvage], addBack, depr);
  if (IsAuto()) depr = AutoScheduleDepr(depr, basis, accum, decbal);
  depr = BusinessBasisLimit(depr, basis, accum);
  depr = CMMinBook(WorkValue[WV::RemainingBasis], depr);
  // The special allowance of the year placed in service comes on top of the
  // year's depreciation and shares the automobile's cap with it.
  depr += YearOneAllowance(AssetValue[AV::BonusAmount]);
  if (SameText(AssetText[AT::PropertyType], "AUTO")) depr = CMAutoLim(depr, WorkValue[WV::AutoCapLeft]);
}

void NON100() {
  TRACEPROC("FADEPR2/NON100");
  WorkValue[WV::AutoCapLeft] = MaxDbl(0, WorkValue[WV::AutoCapFull] - WorkValue[WV::RetiredAutoCap]);

  const double cost = MaxDbl(0, AssetValue[AV::Cost] - SplitRetiredCost());
  const double s179 = MaxDbl(0, FullFirstYearAllowance() - RetiredFullFirstYearAllowance());
  const double credit = MaxDbl(0, WorkValue[WV::FullItcReduction] - WorkValue[WV::RetiredFullItcReduction]);
  const double addBack = MaxDbl(0, WorkValue[WV::FullItcAddBack] - WorkValue[WV::RetiredFullItcAddBack]);
  const double accum = MaxDbl(0, WorkValue[WV::FullAccumAmount] - WorkValue[WV::RetiredFullAccumAmount]);
  const double basis = MaxDbl(0, WorkValue[WV::FullDeprBasis] - WorkValue[WV::RetiredFullDeprBasis]);

  double& depr = AssetValue[AV::FullBasisDepr];
  // An entered amount is the full-basis amount only at full use.
  if (Manual() && Is(AssetValue[AV::BusinessUsePct], 1) && Is(AssetValue[AV::QualifiedUsePct], 1)) {
    depr = MaxDbl(0, AssetValue[AV::EnteredDepr] - WorkValue[WV::RetiredFullDepr]);
    return;
  }
  const double rf = WorkValue[WV::RetiredFraction];
  const double decbal = IsAuto() ? MaxDbl(0, WorkValue[WV::FullDecbalAccum] * (1 - rf)) : accum;
  depr = PortionDepr(basis, accum, decbal);
  depr = CMCostLim(cost, s179, accum, credit, (1 - rf) * AssetValue[AV::Salvage], addBack, depr);
  if (IsAuto()) {
    depr = AutoScheduleDepr(depr, basis, accum, decbal);
    WorkValue[WV::RemainingBasis] = MinDbl(WorkValue[WV::RemainingBasis], MaxDbl(0, basis - accum));
  }
  const double bonus = YearOneAllowance(AssetValue[AV::BonusFull]);
  WorkValue[WV::FullRemainingBasis] += WorkValue[WV::RemainingBasis] + bonus;
  depr = CMMinBook(WorkValue[WV::RemainingBasis], depr) + bonus;
  if (SameText(AssetText[AT::PropertyType], "AUTO")) depr = CMAutoLim(depr, WorkValue[WV::AutoCapLeft]);
}

void ExecDep() {
  TRACEPROC("FADEPR2/ExecDep");
  const bool retired = !Is(CalcFlag[CF::RetireFlag], 0);

  // 1. Section 179 expense of the year.
  if (Is(CalcFlag[CF::Sec179Flag], 1)) Limit179();
  else AssetValue[AV::Sec179Expense] = 0;
  // The special allowance, on the basis the expense leaves.
  SpecialAllowance();

  // 2 to 4. Whole asset, retired portion, continuing portion; actual track,
  // then full basis.
  PREAct();
  if (retired) RetAct();
  if (!Is(CalcFlag[CF::RetiredEarlier], 1)) {
    if (ContinuingPortion()) NONAct();
    Pre100();
    if (retired) Ret100();
    if (ContinuingPortion()) NON100();
  }

  // 5. The method in force after a switch.
  SetMethodState();

  // 6. The year's depreciation.
  double& year = AssetValue[AV::YearDepr];
  double& cont = AssetValue[AV::ContinuingDepr];
  double& ret = AssetValue[AV::RetiredDepr];
  year = cont + ret;

  // 7. The year's rate.
  if (Is(CalcFlag[CF::MethodFamily], 5) && !Manual())
    AssetValue[AV::YearRatePct] = ResultValue[RV::AcrsYearPct] * 100;
  else if (!Is(AssetValue[AV::DepreciableBasis], 0))
    AssetValue[AV::YearRatePct] = year / AssetValue[AV::DepreciableBasis] * 100;

  // 8. The full-basis year, with the section 179 expense in the first year.
  AssetValue[AV::FullBasisYearDepr] = AssetValue[AV::FullBasisDepr] + WorkValue[WV::RetiredFullDepr];
  if (Is(AssetValue[AV::YearInLife], 1)) AssetValue[AV::FullBasisYearDepr] += AssetValue[AV::Sec179Expense];

  // 9. Never more than the full basis left, split by the retired fraction.
  const double left = WorkValue[WV::FullRemainingBasis];
  if (!Manual() && Above(year, left)) {
    year = left;
    ret = left * WorkValue[WV::RetiredFraction];
    cont = MaxDbl(0, year - ret);
  }

  // 10. A projection period shorter than the tax year.
  const double period = AssetValue[AV::PeriodMonths];
  if (!Is(period, 0) && Below(period, AssetValue[AV::MonthsInTaxYear]))
    AllocatePeriod();
  else
    AssetValue[AV::AccumDeprEnd] = cont + ret + AssetValue[AV::PriorAccumDepr];

  // 11. Built-in gain of the S-corporation kinds.
  const std::string& kind = AssetText[AT::EntityKind];
  if ((SameText(kind, "C2") || SameText(kind, "C4")) &&
      (Below(AssetValue[AV::GainLoss], 0) || !Is(AssetValue[AV::BigGainOverride], 0)))
    ScorPBLT();
}

void CalcDepr2() {
  TRACEPROC("FADEPR2/CalcDepr2");
  if (!Is(WorkValue[WV::VerifyStatus], 0)) return;
  const double path = CalcFlag[CF::ExecPath];
  if (Is(CalcFlag[CF::MethodClass], 4)) {
    if (!Is(path, 0)) EXECADR();
    if (Is(path, 3)) EXEC179();
  } else {
    if (!Is(path, 0)) ExecDep();
    if (Is(path, 2)) EXEC280F();
    else if (Is(path, 3)) EXEC179();
  }
  // The recapture that follows a fall of business use (the step tests its
  // own conditions).
  BusinessUseDecline();
}

double CMMonthly(double continuingDepr, double retiredDepr, double lifeCap, double retiredCap) {
  TRACEPROC("FADEPR2/CMMonthly#");
  // 1. Clear the results and the monthly amounts.
  for (int slot = WV::ContMonthly; slot <= WV::RetAccumEnd; ++slot) WorkValue[slot] = 0;
  const double retireFlag = CalcFlag[CF::RetireFlag];
  const double first = TaxYearBeginParts.Month;

  // 2 to 4. Months before the asset came into service, before it was
  // retired, before the period, and to the period's end.
  const double a = Is(CalcFlag[CF::FirstYearFlag], 1) ? MonthsBefore(InServiceParts.Month, InServiceParts.Day) : 0;
  const double r = !Is(retireFlag, 0) ? MonthsBefore(RetireParts.Month, RetireParts.Day) : 0;
  const double p = MaxDbl(0, CMMnthCnt(first, PeriodBeginParts.Month) - 1);
  const double e = CMMnthCnt(first, PeriodEndParts.Month);
  WorkValue[WV::MonthsBeforeInService] = a;
  WorkValue[WV::MonthsBeforeRetire] = r;
  WorkValue[WV::MonthsBeforePeriod] = p;
  WorkValue[WV::MonthsToPeriodEnd] = e;

  // 5. The continuing portion.
  if (!Is(retireFlag, 1)) {
    const double m = MaxDbl(0, MinDbl(e, lifeCap) - MaxDbl(p, a));
    const double b = MaxDbl(0, MinDbl(lifeCap, p) - a);
    const double monthsInYear = AssetValue[AV::MonthsInTaxYear];
    const double n = Above(monthsInYear, lifeCap) ? MaxDbl(0, lifeCap - a) : MaxDbl(0, monthsInYear - a);
    WorkValue[WV::ContPeriodMonths] = m;
    WorkValue[WV::ContMonthsBefore] = b;
    WorkValue[WV::ContDeprMonths] = n;
    if (!Is(n, 0)) {
      const double monthly = continuingDepr / n;
      WorkValue[WV::ContMonthly] = monthly;
      WorkValue[WV::ContPeriodDepr] = monthly * m;
      WorkValue[WV::ContAccumBefore] = monthly * b + WorkValue[WV::ContPriorAccum];
      WorkValue[WV::ContAccumEnd] = WorkValue[WV::ContAccumBefore] + WorkValue[WV::ContPeriodDepr];
    }
  }

  // 6. The retired portion.
  if (!Is(retireFlag, 0)) {
    const double m = MaxDbl(0, MinDbl(r, MinDbl(e, retiredCap)) - MaxDbl(a, p));
    const double b = MaxDbl(0, MinDbl(p, MinDbl(r, retiredCap)) - a);
    const double n = Above(r, retiredCap) ? MaxDbl(0, retiredCap - a) : MaxDbl(0, r - a);
    WorkValue[WV::RetPeriodMonths] = m;
    WorkValue[WV::RetMonthsBefore] = b;
    WorkValue[WV::RetDeprMonths] = n;
    if (!Is(n, 0)) {
      const double monthly = retiredDepr / n;
      WorkValue[WV::RetMonthly] = monthly;
      WorkValue[WV::RetPeriodDepr] = monthly * m;
      WorkValue[WV::RetAccumBefore] = monthly * b + WorkValue[WV::RetPriorAccum];
      WorkValue[WV::RetAccumEnd] = WorkValue[WV::RetAccumBefore] + WorkValue[WV::RetPeriodDepr];
    }
  }
  return 0;
}

double CMMinBook(double& remainingBasis, double depreciation) {
  TRACEPROC("FADEPR2/CMMinBook#");
  double result = depreciation;
  remainingBasis = MaxDbl(0, remainingBasis - depreciation);
  // A small remainder is written off this year.
  const double threshold = EntityValue[EV::MinBookThreshold];
  if (Above(threshold, 0) && Above(remainingBasis, 0) && !Below(threshold, remainingBasis))
    result = depreciation + remainingBasis;
  return result;
}
