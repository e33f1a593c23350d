// ADR class-life depreciation of one asset for one tax year: the months of
// the ADR conventions, the remaining life, and the execution over the
// vintage account with its three portions on both tracks.
#include "engine/adr.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec.h"
#include "engine/exec_slots.h"
#include "engine/formulas.h"
#include "engine/conventions.h"
#include "engine/retire.h"
#include "engine/sec179.h"
#include "util/util.h"

#include "engine/itc.h"

AdrStepState AdrSteps;

void ResetAdrSteps() { AdrSteps = AdrStepState{}; }

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

bool Manual() { return AssetText[AT::ManualDeprFlag] == "X"; }
bool MethodIs(const char* code) { return AssetText[AT::MethodCode] == code; }
bool RemainingBasisMethod() { return MethodIs("SLS") || MethodIs("SYS"); }
bool ConventionFour() { return AssetText[AT::ConventionCode] == "4"; }
bool SwitchRequested() {
  const std::string& sw = AssetText[AT::SwitchCode];
  return sw == "1" || sw == "2" || sw == "3";
}
bool RetireFlagHasKind1() {
  const double f = CalcFlag[CF::RetireFlag];
  return Is(f, 1) || Is(f, 3);
}
bool RetireFlagHasKind2() {
  const double f = CalcFlag[CF::RetireFlag];
  return Is(f, 2) || Is(f, 3);
}
bool InTaxYear(double julian) {
  return !Is(julian, 0) && !Below(julian, TaxYearBeginParts.Julian) &&
         !Above(julian, TaxYearEndParts.Julian);
}

double& AV_(int slot) { return AssetValue[slot]; }
double& WV_(int slot) { return WorkValue[slot]; }

// The portion's depreciation for `months` months on the basis and
// accumulated amount given, by the asset's family; the switch alternatives
// are computed beside it and only stored (the switch is decided once, on
// the three portions together).
double PortionDepr(AdrPortion& p, double basis, double accumulated, double months) {
  const std::string& method = AssetText[AT::MethodCode];
  const double monthsInYear = AV_(AV::MonthsInTaxYear);
  const double year = AV_(AV::YearInLife);
  const double rate = WV_(WV::DbRate);
  double depr = 0;
  if (method == "SYS")
    depr = CMSydCalc(MaxDbl(0, basis - accumulated), AV_(AV::RemainingLifeMonths), months,
                     AV_(AV::AdrRemainingMonths));
  else
    depr = CMCalcDep(CalcFlag[CF::MethodFamily], WV_(WV::AdrLife), basis, months, UnitsFraction,
                     months, monthsInYear, year, method, rate, accumulated, WV_(WV::AdrMonthCount));
  if (RemainingBasisMethod()) return depr;

  const std::string& sw = AssetText[AT::SwitchCode];
  const double life = AV_(AV::LifeMonths);
  const double altMonths = WV_(WV::AdrAltMonthCount);
  if (sw == "1" || sw == "3")
    p.AltSL = CMCalcDep(7, life, basis, months, UnitsFraction, months, monthsInYear, year, method,
                        rate, accumulated, altMonths);
  if (sw == "2" || sw == "3")
    p.AltSYD = CMCalcDep(8, life, basis, months, UnitsFraction, months, monthsInYear, year, method,
                         rate, accumulated, altMonths);
  return depr;
}

// The retired share (fraction f) of the whole asset's values on one track.
void RetiredShare(const AdrPortion& whole, AdrPortion& kind, double f, double cap) {
  kind.CapShare = cap * f;
  kind.ItcReduction = whole.ItcReduction * f;
  kind.ItcAddBack = whole.ItcAddBack * f;
  kind.Sec179 = AV_(AV::Sec179Expense) * f;
  kind.Salvage = AV_(AV::Salvage) * f;
  kind.ReserveBase = whole.ReserveBase * f;
  kind.Accum = whole.Accum * f;
  kind.DecbalAccum = whole.DecbalAccum * f;
  kind.Basis = CMAdjBasis(kind.BusinessCost, kind.Sec179, 0, kind.ItcReduction, 0, kind.ItcAddBack);
}

// The continuing portion: the whole less both kinds, each floored at 0.
void ContinuingShare(AdrPortion (&track)[4]) {
  const AdrPortion& w = track[AdrWhole];
  const AdrPortion& k1 = track[AdrKind1];
  const AdrPortion& k2 = track[AdrKind2];
  AdrPortion& c = track[AdrContinuing];
  const auto less = [](double whole, double a, double b) { return MaxDbl(0, whole - a - b); };
  c.ItcReduction = less(w.ItcReduction, k1.ItcReduction, k2.ItcReduction);
  c.ItcAddBack = less(w.ItcAddBack, k1.ItcAddBack, k2.ItcAddBack);
  c.Sec179 = less(w.Sec179, k1.Sec179, k2.Sec179);
  c.ReserveBase = less(w.ReserveBase, k1.ReserveBase, k2.ReserveBase);
  c.Accum = less(w.Accum, k1.Accum, k2.Accum);
  c.DecbalAccum = less(w.DecbalAccum, k1.DecbalAccum, k2.DecbalAccum);
  c.Salvage = MaxDbl(0, AV_(AV::Salvage) - (k1.Salvage + k2.Salvage));
}

// Cost still in the account for the cost limit of the continuing portion.
double ContinuingCost() {
  return MaxDbl(0, AV_(AV::Cost) - AV_(AV::AdrRetiredCost1) - AV_(AV::AdrRetiredCost2));
}

// One retired kind on the actual track (kind 1 or 2).
void RetiredActual(int kind) {
  const bool first = kind == AdrKind1;
  const double f = WV_(first ? WV::AdrRetiredFraction1 : WV::AdrRetiredFraction2);
  const double cost = AV_(first ? AV::AdrRetiredCost1 : AV::AdrRetiredCost2);
  const double months = WV_(first ? WV::AdrRetireMonths1 : WV::AdrRetireMonths2);
  double& depr = WV_(first ? WV::AdrRetiredDepr1 : WV::AdrRetiredDepr2);
  const AdrPortion& whole = AdrSteps.Actual[AdrWhole];
  AdrPortion& p = AdrSteps.Actual[kind];

  p.BusinessCost = cost * AV_(AV::BusinessUsePct);
  RetiredShare(whole, p, f, WV_(WV::AutoCap));
  // Kind 1 carries the retired credit; both kinds add to the retired
  // salvage and prior accumulated depreciation.
  if (first) {
    AV_(AV::RetiredItcCredit) = AV_(AV::ItcCredit) * f;
    AV_(AV::RetiredSalvage) = p.Salvage;
    AV_(AV::RetiredPriorAccum) = AV_(AV::PriorAccumDepr) * f;
  } else {
    AV_(AV::RetiredSalvage) += p.Salvage;
    AV_(AV::RetiredPriorAccum) += AV_(AV::PriorAccumDepr) * f;
  }

  if (Manual())
    depr = CMOvrRetDep(AV_(AV::EnteredDepr), f, AV_(AV::RetireMonths), AV_(AV::MonthsInTaxYear));
  if (Is(CalcFlag[CF::RetiredEarlier], 0) && !Is(months, 0) && !Manual()) {
    depr = PortionDepr(p, p.Basis, p.DecbalAccum, months);
    depr = CMCostLim(cost, p.Sec179, p.ReserveBase, p.ItcReduction, p.Salvage, p.ItcAddBack, depr);
    if (AssetText[AT::PropertyType] == "AUTO") depr = CMAutoLim(depr, p.CapShare);
  }
}

// One retired kind on the full basis (kind 1 or 2).
void RetiredFull(int kind) {
  const bool first = kind == AdrKind1;
  const double f = WV_(first ? WV::AdrRetiredFraction1 : WV::AdrRetiredFraction2);
  const double cost = AV_(first ? AV::AdrRetiredCost1 : AV::AdrRetiredCost2);
  const double months = WV_(first ? WV::AdrRetireMonths1 : WV::AdrRetireMonths2);
  double& depr = WV_(first ? WV::AdrRetiredFull1 : WV::AdrRetiredFull2);
  const AdrPortion& whole = AdrSteps.Full[AdrWhole];
  AdrPortion& p = AdrSteps.Full[kind];

  p.BusinessCost = cost;
  RetiredShare(whole, p, f, WV_(WV::AutoCapFull));
  if (Is(CalcFlag[CF::RetiredEarlier], 0) && !Is(months, 0))
    depr = PortionDepr(p, p.Basis, p.Accum, months);
  // The cost limit runs even without a computed amount: it leaves the
  // kind's basis, part of the full basis left.
  depr = CMCostLim(cost, p.Sec179, p.ReserveBase, p.ItcReduction, p.Salvage, p.ItcAddBack, depr);
  if (first) WV_(WV::FullRemainingBasis) = WV_(WV::RemainingBasis);
  else WV_(WV::FullRemainingBasis) += WV_(WV::RemainingBasis);
  if (AssetText[AT::PropertyType] == "AUTO") depr = CMAutoLim(depr, p.CapShare);
}

// Straight line and sum of the years' digits of the three portions on one
// track, in the order continuing, kind 1, kind 2.
double SumAlt(const AdrPortion (&track)[4], bool sl) {
  double sum = 0;
  for (int k : {AdrContinuing, AdrKind1, AdrKind2}) sum += sl ? track[k].AltSL : track[k].AltSYD;
  return sum;
}

// The switch, decided once on the sums of the actual track; the three
// actual and the three full-basis amounts take the chosen alternative.
void AdrSwitch() {
  if (Manual() || RemainingBasisMethod() || !SwitchRequested()) return;
  const AdrPortion(&act)[4] = AdrSteps.Actual;
  const AdrPortion(&full)[4] = AdrSteps.Full;
  const double computed = WV_(WV::AdrRetiredDepr1) + WV_(WV::AdrRetiredDepr2) + AV_(AV::ContinuingDepr);
  const int decision = CMSwitch(computed, SumAlt(act, true), SumAlt(act, false));
  WV_(WV::SwitchDecision) = decision;
  if (decision != 1 && decision != 2) return;
  const bool sl = decision == 1;
  const auto alt = [sl](const AdrPortion& p) { return sl ? p.AltSL : p.AltSYD; };
  AV_(AV::ContinuingDepr) = alt(act[AdrContinuing]);
  WV_(WV::AdrRetiredDepr1) = alt(act[AdrKind1]);
  WV_(WV::AdrRetiredDepr2) = alt(act[AdrKind2]);
  AV_(AV::FullBasisDepr) = alt(full[AdrContinuing]);
  WV_(WV::AdrRetiredFull1) = alt(full[AdrKind1]);
  WV_(WV::AdrRetiredFull2) = alt(full[AdrKind2]);

  // From now on the asset runs on its remaining basis and remaining life.
  AV_(AV::AdrSwitchBase) = AV_(AV::PriorAccumDepr);
  if (ConventionFour()) {
    AV_(AV::AdrRemainingMonths) = AV_(AV::RemainingLifeMonths);
  } else {
    AV_(AV::AdrRemainingMonths) = AV_(AV::RemainingLifeMonths) + 6;
    AV_(AV::RemainingLifeMonths) += 6;
  }
  AV_(AV::AdrLifeAdjusted) = 1;
  // Position of the code in "125150200": 1, 4, 7 (0 when absent).
  const std::string& method = AssetText[AT::MethodCode];
  const std::size_t found = std::string_view("125150200").find(method);
  const double p = method.empty() || found == std::string::npos ? 0 : static_cast<double>(found + 1);
  if (sl) AV_(AV::MethodState) = method == "SYD" ? 4 : std::floor(p - 1) / 3 + 1;
  else AV_(AV::MethodState) = std::floor(p - 1) / 3 + 5;
}

// The year's depreciation cut to the full basis left, split by the kinds'
// fractions.
void BasisCeiling() {
  if (Manual()) return;
  double& year = AV_(AV::YearDepr);
  const double left = WV_(WV::FullRemainingBasis);
  if (!Above(year, left)) return;
  year = left;
  WV_(WV::AdrRetiredDepr1) = year * WV_(WV::AdrRetiredFraction1);
  WV_(WV::AdrRetiredDepr2) = year * WV_(WV::AdrRetiredFraction2);
  AV_(AV::RetiredDepr) = WV_(WV::AdrRetiredDepr1) + WV_(WV::AdrRetiredDepr2);
  AV_(AV::ContinuingDepr) = MaxDbl(0, year - AV_(AV::RetiredDepr));
}

// Recapture of one ADR kind: the entered amount, or the ordinary-income
// recapture of a gain with the additional depreciation of real property.
void KindRecapture(int kind) {
  const bool first = kind == AdrKind1;
  double& recapture = AV_(first ? AV::AdrRecapture1 : AV::AdrRecapture2);
  const double entered = AV_(first ? AV::AdrRecaptureOverride1 : AV::AdrRecaptureOverride2);
  const std::string& flag = AssetText[first ? AT::AdrRecaptureOverrideFlag1 : AT::AdrRecaptureOverrideFlag2];
  if (!Is(entered, 0) || flag == "X") {
    recapture = entered;
    return;
  }
  const double gainLoss = AV_(first ? AV::AdrGainLoss1 : AV::AdrGainLoss2);
  const double accum = AV_(first ? AV::AdrRetiredAccum1 : AV::AdrRetiredAccum2);
  const AdrPortion& p = AdrSteps.Actual[kind];
  const std::string& type = AssetText[AT::PropertyType];
  const bool realProperty = type == "1250" || type == "RES";  // "RES": residential rental real property
  if (!(type == "1245" || realProperty || type == "LIST" || type == "AUTO") || !Below(gainLoss, 0))
    return;
  double gainCopy = gainLoss;  // CMRecap45 negates its argument
  recapture = CMRecap45(p.ItcReduction, accum, p.ItcAddBack, gainCopy);
  if (realProperty) {
    // The holding period and the months of the retirement year are the
    // kind's own: the ordinary retirement's date and months (often none)
    // would count a long-held kind as held under a year.
    const DateParts ordinary = RetireParts;
    RetireParts.Julian = WV_(first ? WV::AdrDate1Julian : WV::AdrDate2Julian);
    double recapture45 = recapture;
    recapture = CMRecap50(p.Basis, gainLoss, accum, AV_(AV::LifeMonths), recapture45,
                          WV_(first ? WV::AdrRetireMonths1 : WV::AdrRetireMonths2));
    RetireParts = ordinary;
  }
}

// The gain of an ordinary retirement that completes the account of
// personal property ("1245", "LIST", "AUTO") is section 1245 gain: all
// depreciation taken (and the credit reduction) is recaptured, up to the
// gain (IRC sec. 1245(a)). An entered recapture replaces it.
void OrdinaryRecapture() {
  if (!Is(AV_(AV::RecaptureOverride), 0) || AssetText[AT::RecaptureOverrideFlag] == "X") {
    if (!Is(AV_(AV::RetiredCost), 0)) AV_(AV::Recapture) = AV_(AV::RecaptureOverride);
    return;
  }
  const std::string& type = AssetText[AT::PropertyType];
  const double gainLoss = AV_(AV::GainLoss);
  if (!(type == "1245" || type == "LIST" || type == "AUTO") || !Below(gainLoss, 0)) return;
  const AdrPortion& p = AdrSteps.Actual[AdrWhole];
  double gainCopy = gainLoss;  // CMRecap45 negates its argument
  AV_(AV::Recapture) = CMRecap45(p.ItcReduction, AV_(AV::RetiredAccumDepr), p.ItcAddBack, gainCopy);
}

// A projection period shorter than the tax year, as the regular path
// spreads it.
void AdrPeriod() {
  double& cont = AV_(AV::ContinuingDepr);
  double& ret = AV_(AV::RetiredDepr);
  const double period = AV_(AV::PeriodMonths);
  if (Is(period, 0) || !Below(period, AV_(AV::MonthsInTaxYear))) {
    AV_(AV::AccumDeprEnd) = cont + ret + AV_(AV::PriorAccumDepr);
    return;
  }
  WV_(WV::ContPriorAccum) = MaxDbl(0, AV_(AV::PriorAccumDepr) - AV_(AV::RetiredPriorAccum));
  WV_(WV::RetPriorAccum) = AV_(AV::RetiredPriorAccum);
  CMMonthly(cont, ret, AV_(AV::RemainingLifeMonths), MonthsBasis);
  cont = WV_(WV::ContPeriodDepr);
  ret = WV_(WV::RetPeriodDepr);
  AV_(AV::RetiredPriorAccum) = WV_(WV::RetAccumBefore);
  AV_(AV::AccumDeprBegin) = WV_(WV::RetAccumBefore) + WV_(WV::ContAccumBefore);
  AV_(AV::RetiredAccumDepr) = WV_(WV::RetAccumEnd);
  AV_(AV::AccumDeprEnd) = WV_(WV::RetAccumEnd) + WV_(WV::ContAccumEnd);
  AV_(AV::YearDepr) = cont + ret;
}

// The half-year convention "4".
void AdrHalfYear() {
  const double monthsInYear = AV_(AV::MonthsInTaxYear);
  const bool firstYear = Is(CalcFlag[CF::FirstYearFlag], 1);
  if (Is(AV_(AV::FirstYearMonths), 0)) AV_(AV::FirstYearMonths) = CMFirstHlf();
  if (!Is(CalcFlag[CF::RetireFlag], 0)) AV_(AV::RetireMonths) = monthsInYear / 2;
  if (InTaxYear(WV_(WV::AdrDate1Julian))) WV_(WV::AdrRetireMonths1) = monthsInYear / 2;
  if (InTaxYear(WV_(WV::AdrDate2Julian))) WV_(WV::AdrRetireMonths2) = monthsInYear / 2;
  if (firstYear) AV_(AV::MonthsDepreciated) = AV_(AV::FirstYearMonths);
  else if (Is(CalcFlag[CF::RetireFlag], 1)) AV_(AV::MonthsDepreciated) = AV_(AV::RetireMonths);
  else AV_(AV::MonthsDepreciated) = monthsInYear;
}

// The conventions "5" and "6": the ordinary retirement counts by the half of
// the year it falls in; the ADR kinds count by their convention alone.
void AdrRetirementConventions(bool five) {
  const double monthsInYear = AV_(AV::MonthsInTaxYear);
  OthHalfFlag = 0;
  OTHHALF();
  const bool cost0 = !Is(AV_(AV::RetiredCost), 0);
  const bool cost1 = !Is(AV_(AV::AdrRetiredCost1), 0);
  const bool cost2 = !Is(AV_(AV::AdrRetiredCost2), 0);
  if (cost0) {
    const double m = CMMnthCnt(TaxYearBeginParts.Month, RetireParts.Month);
    const double h = std::floor(monthsInYear / 2);
    const bool secondHalf = Above(m, h);
    if (five) AV_(AV::RetireMonths) = secondHalf ? monthsInYear / 2 : 0;
    else AV_(AV::RetireMonths) = secondHalf ? monthsInYear : monthsInYear / 2;
  }
  if (cost1) WV_(WV::AdrRetireMonths1) = five ? 0 : monthsInYear / 2;
  if (cost2) WV_(WV::AdrRetireMonths2) = five ? monthsInYear / 2 : monthsInYear;
  if (!Is(CalcFlag[CF::RetireFlag], 1)) return;
  AV_(AV::MonthsDepreciated) = AV_(AV::RetireMonths);
  // Retired in its first year: the first year lasts as long as the last
  // retirement present.
  if (!Is(CalcFlag[CF::FirstYearFlag], 1)) return;
  if (cost0) AV_(AV::FirstYearMonths) = AV_(AV::RetireMonths);
  if (cost1) AV_(AV::FirstYearMonths) = WV_(WV::AdrRetireMonths1);
  if (cost2) AV_(AV::FirstYearMonths) = WV_(WV::AdrRetireMonths2);
}

// An ADR retirement belongs to the tax year its date lies in. One dated
// before the year left the account in its own year: the cost carried into
// this year is the account basis without it (the year-end roll-forward
// clears the kind once its year is closed). One dated after the year has
// lost its date in verification. Taken out of the account, such a kind
// would remove its cost and its share of the reserve in a year not its own,
// so in any other year it counts as no retirement at all.
void DropKindOutsideYear(int kind) {
  const bool first = kind == AdrKind1;
  const double julian = WV_(first ? WV::AdrDate1Julian : WV::AdrDate2Julian);
  if (InTaxYear(julian)) return;
  static constexpr int kind1Slots[] = {AV::AdrRetiredCost1,    AV::AdrProceeds1,          AV::AdrAccumOverride1,
                                       AV::AdrGainOverride1,   AV::AdrRecaptureOverride1, AV::SalvageShareOverride1};
  static constexpr int kind2Slots[] = {AV::AdrRetiredCost2,    AV::AdrProceeds2,          AV::AdrAccumOverride2,
                                       AV::AdrGainOverride2,   AV::AdrRecaptureOverride2, AV::SalvageShareOverride2};
  for (int slot : first ? kind1Slots : kind2Slots)
    AV_(slot) = 0;
  WV_(first ? WV::AdrRetiredFraction1 : WV::AdrRetiredFraction2) = 0;
  WV_(first ? WV::AdrRetireMonths1 : WV::AdrRetireMonths2) = 0;
}

}  // namespace

int CMAdrServ() {
  TRACEPROC("FAADR/CMAdrServ%");
  const std::string& conv = AssetText[AT::ConventionCode];
  if (conv == "4") AdrHalfYear();
  else if (conv == "5") AdrRetirementConventions(true);
  else if (conv == "6") AdrRetirementConventions(false);
  return 0;
}

double CMRLife(double lifeMonths) {
  TRACEPROC("FAADR/CMRLife#");
  if (Is(CalcFlag[CF::FirstYearFlag], 1) || Is(AV_(AV::YearInLife), 1)) return lifeMonths;
  double r = lifeMonths - (AV_(AV::YearInLife) - 1) * 12 + (12 - AV_(AV::FirstYearMonths));
  if (RemainingBasisMethod() && !ConventionFour()) r += 6;
  return MinDbl(lifeMonths, MaxDbl(0, r));
}

void PREADR1() {
  TRACEPROC("FAADR/PREADR1");
  AdrPortion& w = AdrSteps.Actual[AdrWhole];
  const double use = AV_(AV::BusinessUsePct);
  const double s179 = AV_(AV::Sec179Expense);
  const double accountBasis = AV_(AV::AccountBasis);

  // The whole account on its business use; no cap taken by the kinds yet.
  AdrSteps.Actual[AdrKind1].CapShare = AdrSteps.Actual[AdrKind2].CapShare = 0;
  AV_(AV::BusinessCost) = accountBasis * use;
  w.BusinessCost = AV_(AV::BusinessCost);

  // The credit and the basis reduction it causes.
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    const std::string& code = AssetText[AT::ItcCode];
    if (code == "U" || code == "UC") EntityValue[EV::UsedPropertyCost] += AV_(AV::Cost);
    const double entered = AV_(AV::ItcBaseEntered);
    const double base = !Is(entered, 0) ? entered : MaxDbl(0, AV_(AV::BusinessCost) - s179);
    AV_(AV::ItcBasisReduction) = CMITCDed(base, AV_(AV::ItcCreditEntered), use, AV_(AV::ItcRatePctEntered),
                                          InServiceYearBeginJulian, InServiceYearEndJulian);
    AV_(AV::ItcCredit) = ResultValue[RV::ItcCreditResult];
    AV_(AV::ItcQualifiedInvestment) = ResultValue[RV::ItcQualifiedResult];
  }
  if (Is(CalcFlag[CF::ItcRecaptureFlag], 1)) {
    AV_(AV::ItcRecapture) = CMITCRecap(AV_(AV::ItcYearsHeldEntered), AV_(AV::ItcRecapturePctEntered),
                                       AV_(AV::ItcCredit), AV_(AV::ItcRecaptureEntered), use);
    AV_(AV::ItcYearsHeld) = ResultValue[RV::ItcYearsHeldResult];
    AV_(AV::ItcRecapturePct) = ResultValue[RV::ItcRecapturePctResult];
    if (!Above(use, 0.5)) WV_(WV::ItcAddBack) = ResultValue[RV::ItcAddBackResult];
    if (Above(AV_(AV::RetireDate), 0)) AV_(AV::ItcRecaptureAddBack) = ResultValue[RV::ItcAddBackResult];
  }
  w.ItcReduction = AV_(AV::ItcBasisReduction);
  w.ItcAddBack = WV_(WV::ItcAddBack);
  w.Sec179 = s179;

  // Salvage, the reserve-based amount and the accumulated amounts.
  AV_(AV::BusinessSalvage) = WV_(WV::SalvageUsed) * use;
  w.Salvage = AV_(AV::Salvage);
  WV_(WV::AdrReserveBase) = MaxDbl(0, AV_(AV::SaleProceeds) - s179 + AV_(AV::PriorAccumDepr));
  w.ReserveBase = WV_(WV::AdrReserveBase);
  WV_(WV::PriorAccumExcl179) =
      RemainingBasisMethod() ? MaxDbl(0, AV_(AV::AdrSwitchBase) - s179) : WV_(WV::AdrReserveBase);
  w.Accum = WV_(WV::PriorAccumExcl179);
  WV_(WV::AdrAltMonthCount) =
      ConventionFour() ? AV_(AV::RemainingLifeMonths) : AV_(AV::RemainingLifeMonths) + 6;

  // Declining balance on a reduced business use: the accumulated amount is
  // recomputed on the business-use basis of the earlier years.
  WV_(WV::DecbalAccum) = w.Accum;
  const double family = CalcFlag[CF::MethodFamily];
  const bool db = Is(family, 4) || Is(family, 7) || Is(family, 8);
  if (db && (Below(use, 1) || Below(AV_(AV::QualifiedUsePct), 1)) && Above(AV_(AV::YearInLife), 1))
    WV_(WV::DecbalAccum) = CMDecbal(accountBasis, use, s179, AV_(AV::LifeMonths), AV_(AV::YearInLife),
                                    CalcFlag[CF::ItcFlag]);
  w.DecbalAccum = WV_(WV::DecbalAccum);
}

void ADRRET1() {
  TRACEPROC("FAADR/ADRRET1");
  RetiredActual(AdrKind1);
}

void ADRRET2() {
  TRACEPROC("FAADR/ADRRET2");
  RetiredActual(AdrKind2);
}

void NONADR1() {
  TRACEPROC("FAADR/NONADR1");
  AdrPortion(&track)[4] = AdrSteps.Actual;
  AdrPortion& c = track[AdrContinuing];
  WV_(WV::AutoCapLeft) = MaxDbl(0, WV_(WV::AutoCap) - track[AdrKind1].CapShare - track[AdrKind2].CapShare);
  ContinuingShare(track);
  c.BusinessCost = AV_(AV::BusinessCost);
  c.Basis = CMAdjBasis(AV_(AV::BusinessCost), c.Sec179, 0, c.ItcReduction, 0, c.ItcAddBack);
  WV_(WV::AdrDeprBasis) = c.Basis;

  double& depr = AV_(AV::ContinuingDepr);
  if (Manual()) {
    depr = MaxDbl(0, AV_(AV::EnteredDepr) - WV_(WV::AdrRetiredDepr1) - WV_(WV::AdrRetiredDepr2));
    return;
  }
  depr = PortionDepr(c, c.Basis, c.DecbalAccum, AV_(AV::MonthsDepreciated));
  depr = CMCostLim(ContinuingCost(), c.Sec179, c.ReserveBase, c.ItcReduction, c.Salvage, c.ItcAddBack, depr);
  depr = CMMinBook(WV_(WV::RemainingBasis), depr);
  if (AssetText[AT::PropertyType] == "AUTO") depr = CMAutoLim(depr, WV_(WV::AutoCapLeft));
}

void PREADR2() {
  TRACEPROC("FAADR/PREADR2");
  AdrPortion& w = AdrSteps.Full[AdrWhole];
  const double s179 = AV_(AV::Sec179Expense);
  const double accountBasis = AV_(AV::AccountBasis);
  AdrSteps.Full[AdrKind1].CapShare = AdrSteps.Full[AdrKind2].CapShare = 0;
  WV_(WV::AutoCapLeft) = 0;
  WV_(WV::RetiredAutoCap) = 0;
  w.BusinessCost = accountBasis;
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    WV_(WV::FullItcReduction) = CMITCDed(MaxDbl(0, accountBasis - s179), 0, 1, AV_(AV::ItcRatePctEntered),
                                         InServiceYearBeginJulian, InServiceYearEndJulian);
    WV_(WV::FullItcCredit) = ResultValue[RV::ItcCreditResult];
  }
  if (Is(CalcFlag[CF::ItcRecaptureFlag], 1)) {
    WV_(WV::FullItcRecapture) = CMITCRecap(0, 0, WV_(WV::FullItcCredit), 0, 1);
    if (!Above(AV_(AV::BusinessUsePct), 0.5)) WV_(WV::FullItcAddBack) = ResultValue[RV::ItcAddBackResult];
  }
  w.ItcReduction = WV_(WV::FullItcReduction);
  w.ItcAddBack = WV_(WV::FullItcAddBack);
  w.Sec179 = s179;
  w.Salvage = AV_(AV::Salvage);
  w.ReserveBase = MaxDbl(0, AV_(AV::PriorAccumFull) - s179);
  w.Accum = RemainingBasisMethod() ? MaxDbl(0, AV_(AV::AdrSwitchBase) - s179) : w.ReserveBase;
  w.DecbalAccum = w.Accum;
  WV_(WV::FullAccumAmount) = w.Accum;
}

void ADRRET3() {
  TRACEPROC("FAADR/ADRRET3");
  RetiredFull(AdrKind1);
}

void ADRRET4() {
  TRACEPROC("FAADR/ADRRET4");
  RetiredFull(AdrKind2);
}

void NONADR2() {
  TRACEPROC("FAADR/NONADR2");
  AdrPortion(&track)[4] = AdrSteps.Full;
  AdrPortion& c = track[AdrContinuing];
  WV_(WV::AutoCapLeft) = MaxDbl(0, WV_(WV::AutoCapFull) - track[AdrKind1].CapShare - track[AdrKind2].CapShare);
  ContinuingShare(track);
  c.BusinessCost = AV_(AV::AccountBasis);
  c.Basis = CMAdjBasis(AV_(AV::AccountBasis), c.Sec179, 0, c.ItcReduction, 0, c.ItcAddBack);

  double& depr = AV_(AV::FullBasisDepr);
  depr = PortionDepr(c, c.Basis, c.Accum, AV_(AV::MonthsDepreciated));
  depr = CMCostLim(ContinuingCost(), c.Sec179, c.ReserveBase, c.ItcReduction, c.Salvage, c.ItcAddBack, depr);
  WV_(WV::FullRemainingBasis) += WV_(WV::RemainingBasis);
  depr = CMMinBook(WV_(WV::RemainingBasis), depr);
  if (AssetText[AT::PropertyType] == "AUTO") depr = CMAutoLim(depr, WV_(WV::AutoCapLeft));
}

void EXECADR() {
  TRACEPROC("FAADR/EXECADR");
  ResetAdrSteps();

  // Only the ADR retirements of this tax year belong to this year's account.
  DropKindOutsideYear(AdrKind1);
  DropKindOutsideYear(AdrKind2);

  // 1. Retired before the year (unless the retirement was a partial one).
  if (AssetText[AT::PartialRetireFlag] != "Y" && !Is(RetireParts.Julian, 0) &&
      Below(RetireParts.Julian, TaxYearBeginParts.Julian))
    CalcFlag[CF::RetiredEarlier] = 1;

  // 2. The ADR kinds retired within the year: 1, 2 or both (3).
  double& retireFlag = CalcFlag[CF::RetireFlag];
  retireFlag = 0;
  if (InTaxYear(WV_(WV::AdrDate1Julian))) retireFlag += 1;
  if (InTaxYear(WV_(WV::AdrDate2Julian))) retireFlag += 2;

  // 3. Remaining life; no portion is depreciated beyond it.
  double& remaining = AV_(AV::RemainingLifeMonths);
  const double monthsInYear = AV_(AV::MonthsInTaxYear);
  remaining = CMRLife(AV_(AV::LifeMonths));
  if ((Is(remaining, 0) || Below(remaining, monthsInYear)) && Is(AV_(AV::ExtendLifeFlag), 1))
    remaining = monthsInYear;
  for (double* months : {&AV_(AV::MonthsDepreciated), &AV_(AV::RetireMonths), &WV_(WV::AdrRetireMonths1),
                         &WV_(WV::AdrRetireMonths2)})
    *months = MinDbl(*months, remaining);

  // 4. The remaining-life methods lengthen their life by six months once.
  if (Is(AV_(AV::AdrLifeAdjusted), 0) && RemainingBasisMethod()) {
    if (!ConventionFour()) AV_(AV::AdrRemainingMonths) += 6;
    AV_(AV::AdrLifeAdjusted) = 1;
  }

  // 5. Life and month count of the computations.
  if (MethodIs("SLS")) {
    WV_(WV::AdrLife) = AV_(AV::AdrRemainingMonths);
    WV_(WV::AdrMonthCount) = AV_(AV::AdrRemainingMonths);
  } else {
    WV_(WV::AdrLife) = AV_(AV::LifeMonths);
    WV_(WV::AdrMonthCount) = remaining;
  }

  // 6. The account after the year's retirements.
  CMAdrAdj(AV_(AV::Cost) * AV_(AV::BusinessUsePct), 0, 0, 0);

  // 7. Section 179 expense of the year.
  if (Is(CalcFlag[CF::Sec179Flag], 1)) Limit179();
  else AV_(AV::Sec179Expense) = 0;

  // 8. Whole asset, retired kinds, continuing portion; actual track, then full basis.
  PREADR1();
  if (RetireFlagHasKind1()) ADRRET1();
  if (RetireFlagHasKind2()) ADRRET2();
  if (!Is(CalcFlag[CF::RetiredEarlier], 1)) {
    const bool continuing = !Is(AV_(AV::MonthsDepreciated), 0);
    if (continuing) NONADR1();
    PREADR2();
    if (RetireFlagHasKind1()) ADRRET3();
    if (RetireFlagHasKind2()) ADRRET4();
    if (continuing) NONADR2();
  }

  // 9. The switch, once for the three portions.
  AdrSwitch();

  // 10 to 12. The year's amounts and rate.
  double& year = AV_(AV::YearDepr);
  year = AV_(AV::ContinuingDepr) + WV_(WV::AdrRetiredDepr1) + WV_(WV::AdrRetiredDepr2);
  AV_(AV::RetiredDepr) = WV_(WV::AdrRetiredDepr1) + WV_(WV::AdrRetiredDepr2);
  if (!Is(WV_(WV::AdrDeprBasis), 0)) AV_(AV::YearRatePct) = year / WV_(WV::AdrDeprBasis) * 100;
  AV_(AV::FullBasisYearDepr) = AV_(AV::FullBasisDepr) + WV_(WV::AdrRetiredFull1) + WV_(WV::AdrRetiredFull2);

  // 13. Never more than the full basis left.
  BasisCeiling();

  // 14. The account after the year's depreciation; the reserve is the
  // accumulated amount the period steps start from.
  CMAdrAdj(AV_(AV::Cost), AV_(AV::ContinuingDepr), WV_(WV::AdrRetiredDepr1), WV_(WV::AdrRetiredDepr2));
  AV_(AV::PriorAccumDepr) = AV_(AV::AccountReserve);

  // 15. A reserve adjustment leaves no depreciation for the year.
  if (Is(WV_(WV::ReserveExceeded), 1)) {
    for (double* v : {&year, &AV_(AV::RetiredDepr), &AV_(AV::ContinuingDepr), &WV_(WV::AdrRetiredDepr1),
                      &WV_(WV::AdrRetiredDepr2)})
      *v = 0;
  }

  // 16. Recapture of the ADR kinds, and of the ordinary retirement's gain.
  if (RetireFlagHasKind1()) KindRecapture(AdrKind1);
  if (RetireFlagHasKind2()) KindRecapture(AdrKind2);
  OrdinaryRecapture();

  // 17. A projection period shorter than the tax year.
  AdrPeriod();

  // 18. Built-in gain of the S-corporation kinds.
  const std::string& kind = AssetText[AT::EntityKind];
  if ((kind == "C2" || kind == "C4") &&
      (Below(AV_(AV::GainLoss), 0) || !Is(AV_(AV::BigGainOverride), 0)))
    ScorPBLT();

  // 19. A wholly retired account keeps no basis.
  if (!Below(AV_(AV::RetiredToDate), AV_(AV::AccountBasis))) AV_(AV::AccountBasis) = 0;
}
