// Retirements: the retired portion of the year's calculation on both tracks,
// the gain or loss on the disposal, the ordinary-income recapture of both
// kinds and the recognized built-in gain of the S-corporation kinds.
//
// Sign convention: a positive GainLoss is a loss, a negative one a gain; a
// recapture is negative (the sign of a gain) or 0.
#include "engine/retire.h"

#include <string>

#include "database/runtime/trace.h"
#include "engine/bonus.h"
#include "engine/context.h"
#include "engine/exec_slots.h"
#include "engine/formulas.h"
#include "engine/sec179.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

bool Manual() { return AssetText[AT::ManualDeprFlag] == "X"; }

bool CorporateKind() {
  const std::string& kind = AssetText[AT::EntityKind];
  return kind == "C0" || kind == "C1" || kind == "C4";
}

// The retired portion's depreciation of the year for the months up to the
// retirement, by the asset's family, with the method switch when the switch
// code asks for one. The alternatives are computed on the same arguments as
// the method itself (the continuing portion does the same for the whole
// year). Shared by both tracks.
double RetiredPortionDepr(double basis, double accumulated, double decbalAccum) {
  const std::string& method = AssetText[AT::MethodCode];
  const double life = AssetValue[AV::LifeMonths];
  const double months = AssetValue[AV::RetireMonths];
  const double monthsInYear = AssetValue[AV::MonthsInTaxYear];
  const double year = AssetValue[AV::YearInLife];
  const double rate = WorkValue[WV::DbRate];
  double depr = 0;
  if (method == "UP2")
    depr = CMPerCalc(MaxDbl(0, basis - accumulated), UnitsFraction);
  else
    depr = CMCalcDep(CalcFlag[CF::MethodFamily], life, basis, months, UnitsFraction, months,
                     monthsInYear, year, method, rate, decbalAccum, MonthsBasis);
  // Methods already on the remaining basis have nothing to switch to.
  if (method == "SYS" || method == "SLS") return depr;

  const std::string& sw = AssetText[AT::SwitchCode];
  double sl = 0, syd = 0;
  if (sw == "1" || sw == "3")
    sl = CMCalcDep(7, life, basis, months, UnitsFraction, months, monthsInYear, year, method, rate,
                   decbalAccum, MonthsBasis);
  if (sw == "2" || sw == "3")
    syd = CMCalcDep(8, life, basis, months, UnitsFraction, months, monthsInYear, year, method,
                    rate, decbalAccum, MonthsBasis);
  if (sw == "1" || sw == "2" || sw == "3") {
    // The last switch of the year's steps decides the method state.
    const int decision = CMSwitch(depr, sl, syd);
    WorkValue[WV::SwitchDecision] = decision;
    if (decision == 1) depr = sl;
    else if (decision == 2) depr = syd;
  }
  return depr;
}

// The retired portion's business basis not yet recovered. The cost limit
// above runs on the retired cost, the whole of it, while the portion's
// accumulated amount is of its business use only: at a use below full it
// leaves more than the portion has left. A car is where that shows, as its
// caps carry it past its recovery period and the retired portion's months
// are then computed afresh; the continuing portion has the same floor.
double RetiredBasisLeft() {
  return MaxDbl(0, AssetValue[AV::RetiredDeprBasis] - WorkValue[WV::RetiredAccumExcl179]);
}

// ACRS real property is section 1245 recovery property, all of whose
// depreciation is recaptured, unless it is residential rental property
// (property type "RES", or low-income housing, class "E") or the
// straight-line alternative was
// elected: then it is section 1250 property, whose recapture is only the
// depreciation beyond the straight line (IRC sec. 1245(a)(5)).
bool AcrsSection1245Property() {
  return AcrsReal == 1 && AssetText[AT::PropertyType] != "RES" && AssetText[AT::ConventionCode] != "E" &&
         AssetText[AT::MethodCode] != "SLA";
}

// Recapture of the year's gain by property type, entity kind and class.
// MACRS real property of a non-corporate entity gets none.
void RetirementRecapture() {
  const std::string& type = AssetText[AT::PropertyType];
  // Real property: "1250", or "RES", residential rental real property.
  const bool realProperty = type == "1250" || type == "RES";
  double& recapture = AssetValue[AV::Recapture];
  if (type == "1245" || type == "LIST" || type == "AUTO" ||
      (realProperty && (AcrsSection1245Property() || CorporateKind()))) {
    double gainLoss = AssetValue[AV::GainLoss];  // CMRecap45 negates its argument
    recapture = CMRecap45(AssetValue[AV::RetiredItcReduction], AssetValue[AV::RetiredAccumDepr],
                          AssetValue[AV::ItcRecaptureAddBack], gainLoss);
  }
  if (realProperty && !AcrsSection1245Property() &&
      (CorporateKind() || Above(CalcFlag[CF::MethodClass], 2) || MacrsPersonal == 1 ||
       AcrsPersonal == 1 || AcrsReal == 1)) {
    double recapture45 = recapture;
    recapture = CMRecap50(AssetValue[AV::RetiredDeprBasis], AssetValue[AV::GainLoss],
                          AssetValue[AV::RetiredAccumDepr], AssetValue[AV::LifeMonths], recapture45,
                          AssetValue[AV::RetireMonths]);
  }
}

}  // namespace

void RetAct() {
  TRACEPROC("FARETIRE/RetAct");
  const double rf = WorkValue[WV::RetiredFraction];
  const double use = AssetValue[AV::BusinessUsePct];

  // 1. The retired share of every amount of the whole asset, in this order
  // (the continuing portion is the whole less these).
  WorkValue[WV::RetiredAutoCap] = WorkValue[WV::AutoCap] * rf;
  AssetValue[AV::RetiredBusinessCost] = AssetValue[AV::RetiredCost] * use;
  AssetValue[AV::RetiredItcReduction] = AssetValue[AV::ItcBasisReduction] * rf;
  WorkValue[WV::RetiredItcAddBack] = WorkValue[WV::ItcAddBack] * rf;
  AssetValue[AV::ItcRecaptureAddBack] *= rf;
  AssetValue[AV::RetiredItcCredit] = AssetValue[AV::ItcCredit] * rf;
  if (Above(use, 0.5)) AssetValue[AV::ItcRecapture] *= rf;
  // An entered retired salvage marked "X" is kept as entered.
  if (AssetText[AT::RetSalvageFlag] != "X")
    AssetValue[AV::RetiredSalvage] = AssetValue[AV::BusinessSalvage] * rf;
  AssetValue[AV::RetiredSec179] = AssetValue[AV::Sec179Expense] * rf;
  AssetValue[AV::RetiredPriorAccum] = AssetValue[AV::PriorAccumDepr] * rf;
  WorkValue[WV::RetiredAccumExcl179] = WorkValue[WV::PriorAccumExcl179] * rf;
  WorkValue[WV::RetiredDecbalAccum] = WorkValue[WV::DecbalAccum] * rf;
  AssetValue[AV::RetiredDeprBasis] = AssetValue[AV::DepreciableBasis] * rf;

  // 2. An entered amount of the year: the retired portion's share of it.
  double& depr = AssetValue[AV::RetiredDepr];
  if (Manual())
    depr = CMOvrRetDep(AssetValue[AV::EnteredDepr], rf, AssetValue[AV::RetireMonths],
                       AssetValue[AV::MonthsInTaxYear]);

  // 3. The computed amount for the months up to the retirement, within the
  // cost of the retired portion and its share of the luxury-auto cap.
  if (Is(CalcFlag[CF::RetiredEarlier], 0) && !Is(AssetValue[AV::RetireMonths], 0) && !Manual()) {
    depr = RetiredPortionDepr(AssetValue[AV::RetiredDeprBasis], WorkValue[WV::RetiredAccumExcl179],
                              WorkValue[WV::RetiredDecbalAccum]);
    depr = CMCostLim(AssetValue[AV::RetiredCost], RetiredFirstYearAllowance(),
                     WorkValue[WV::RetiredAccumExcl179], AssetValue[AV::RetiredItcReduction],
                     AssetValue[AV::Salvage] * rf, WorkValue[WV::RetiredItcAddBack], depr);
    // Any property: the schedule a declining balance at a business use
    // below full runs on is recomputed unrounded, and its share for the
    // retired portion can pass what the amounts taken leave by a fraction of
    // a cent. An elected section 179 expense recaptured on a fall of use is
    // kept in the accumulated amount, which then does not measure what is
    // left.
    if (AssetText[AT::PropertyType] == "AUTO" || Is(AssetValue[AV::Sec179Elected], 0) ||
        Is(CalcFlag[CF::Sec179Flag], 1))
      depr = MinDbl(depr, RetiredBasisLeft());
    if (AssetText[AT::PropertyType] == "AUTO") depr = CMAutoLim(depr, WorkValue[WV::RetiredAutoCap]);
  }

  // 4. Gain or loss and recapture of a disposal.
  if (!Is(CalcFlag[CF::RetireYearFlag], 1)) return;
  const double yearDepr = Manual() ? AssetValue[AV::EnteredDepr] * rf : depr;
  AssetValue[AV::GainLoss] =
      CMGainLoss(yearDepr, RetiredFirstYearAllowance(), AssetValue[AV::AccumOverride],
                 AssetValue[AV::RetiredCost], AssetValue[AV::SaleProceeds],
                 AssetValue[AV::RetiredItcReduction], AssetValue[AV::ItcRecaptureAddBack],
                 AssetValue[AV::SaleExpense], AssetValue[AV::GainOverride],
                 AssetValue[AV::TransferGain], WorkValue[WV::RetiredAccumExcl179]);
  AssetValue[AV::RetiredAccumDepr] = ResultValue[RV::GainLossAccum];

  // An entered recapture replaces the computed one.
  if (!Is(AssetValue[AV::RecaptureOverride], 0) || AssetText[AT::RecaptureOverrideFlag] == "X") {
    AssetValue[AV::Recapture] = AssetValue[AV::RecaptureOverride];
    return;
  }
  if (Below(AssetValue[AV::GainLoss], 0)) RetirementRecapture();
}

void Ret100() {
  TRACEPROC("FARETIRE/Ret100");
  const double rf = WorkValue[WV::RetiredFraction];

  // The retired share of the full-basis amounts of the whole asset.
  WorkValue[WV::RetiredAutoCap] = WorkValue[WV::AutoCapFull] * rf;
  WorkValue[WV::RetiredFullCost] = AssetValue[AV::RetiredCost];
  WorkValue[WV::RetiredFullItcReduction] = WorkValue[WV::FullItcReduction] * rf;
  WorkValue[WV::RetiredFullItcAddBack] = WorkValue[WV::FullItcAddBack] * rf;
  WorkValue[WV::RetiredFullSalvage] = WorkValue[WV::SalvageUsed] * rf;
  WorkValue[WV::RetiredFullPriorAccum] = AssetValue[AV::PriorAccumFull] * rf;
  WorkValue[WV::RetiredFullAccumAmount] = WorkValue[WV::FullAccumAmount] * rf;
  WorkValue[WV::RetiredFullDeprBasis] = WorkValue[WV::FullDeprBasis] * rf;

  double& depr = WorkValue[WV::RetiredFullDepr];
  // An entered amount is the full-basis amount only at full use.
  if (Manual() && Is(AssetValue[AV::BusinessUsePct], 1) && Is(AssetValue[AV::QualifiedUsePct], 1)) {
    depr = CMOvrRetDep(AssetValue[AV::EnteredDepr], rf, AssetValue[AV::RetireMonths],
                       AssetValue[AV::MonthsInTaxYear]);
    return;
  }
  if (Is(CalcFlag[CF::RetiredEarlier], 0))
    depr = RetiredPortionDepr(WorkValue[WV::RetiredFullDeprBasis],
                              WorkValue[WV::RetiredFullAccumAmount],
                              WorkValue[WV::RetiredFullAccumAmount]);
  // The cost limit runs even without a computed amount: it leaves the
  // retired portion's basis, the first part of the full basis left.
  depr = CMCostLim(AssetValue[AV::RetiredCost], RetiredFullFirstYearAllowance(),
                   WorkValue[WV::RetiredFullAccumAmount], WorkValue[WV::RetiredFullItcReduction],
                   AssetValue[AV::Salvage] * rf, WorkValue[WV::RetiredFullItcAddBack], depr);
  WorkValue[WV::FullRemainingBasis] = WorkValue[WV::RemainingBasis];
  if (AssetText[AT::PropertyType] == "AUTO") depr = CMAutoLim(depr, WorkValue[WV::RetiredAutoCap]);
}

double CMGainLoss(double yearDepr, double retired179, double accumOverride, double retiredCost,
                  double proceeds, double retiredItcReduction, double itcAddBack,
                  double saleExpense, double gainOverride, double transferGain,
                  double retiredAccumExcl179) {
  TRACEPROC("FARETIRE/CMGainLoss#");
  const bool transfer = AssetText[AT::RetireKind] == "T";
  // 1. Accumulated depreciation of the retired portion (none for a
  // transfer): an entered amount above 0, else the prior amount, the
  // section 179 expense and the year's depreciation.
  double accum = 0;
  if (!transfer)
    accum = Above(accumOverride, 0) ? accumOverride : retiredAccumExcl179 + retired179 + yearDepr;
  ResultValue[RV::GainLossAccum] = accum;

  // 2. An entered gain or loss.
  if (!Is(gainOverride, 0) || AssetText[AT::GainOverrideFlag] == "X") return gainOverride;
  // 3. A transfer carries only an entered loss.
  if (transfer) return Below(transferGain, 0) ? transferGain : 0;
  // 4. What the disposal leaves against the basis (positive: a loss).
  return retiredCost - retiredItcReduction - accum - proceeds + itcAddBack + saleExpense;
}

double CMRecap45(double itcReduction, double accumDepr, double itcAddBack, double& gainLoss) {
  TRACEPROC("FARETIRE/CMRecap45#");
  gainLoss = -gainLoss;
  const double gain = gainLoss;
  // All depreciation and credit reduction taken, up to the gain.
  double r = MinDbl(MaxDbl(0, itcReduction - itcAddBack + accumDepr), gain);
  r = MaxDbl(0, r - AssetValue[AV::RecaptureExclusion]);
  return 0.0 - r;  // 0 stays +0
}

double CMRecap50(double basis, double gainLoss, double accumDepr, double lifeMonths,
                 double& recapture45, double retireMonths) {
  TRACEPROC("FARETIRE/CMRecap50#");
  recapture45 = -recapture45;
  double additional = 0;
  const double daysHeld = RetireParts.Julian - InServiceParts.Julian;
  if (!Above(daysHeld, 365)) {
    // Held a year or less: all depreciation is additional depreciation.
    additional = accumDepr;
  } else {
    // The straight line of the holding period: the first year, the year of
    // the retirement and the whole years between.
    const double yearInLife = AssetValue[AV::YearInLife];
    double sl = CMSlCalc(basis, lifeMonths, AssetValue[AV::FirstYearMonths]) +
                CMSlCalc(basis, lifeMonths, retireMonths);
    if (Above(yearInLife, 2)) sl += (yearInLife - 2) * CMSlCalc(basis, lifeMonths, 12);
    additional = accumDepr - sl;
    // Corporations also recapture 20 % of what the ordinary-income rule
    // recaptures beyond the additional depreciation.
    if (CorporateKind()) additional = MaxDbl(0, recapture45 - additional) * 0.2 + additional;
  }
  if (Above(additional, 0) && Below(gainLoss, 0)) additional = MinDbl(additional, -gainLoss);
  additional = MaxDbl(0, additional - AssetValue[AV::RecaptureExclusion]);
  return 0.0 - additional;  // 0 stays +0
}

void ScorPBLT() {
  TRACEPROC("FARETIRE/ScorPBLT");
  double& recognized = AssetValue[AV::RecognizedBig];
  double& bigGain = AssetValue[AV::BigGain];
  recognized = 0;
  bigGain = 0;
  const double gainLoss = AssetValue[AV::GainLoss];
  const double gainOverride = AssetValue[AV::BigGainOverride];
  if (!Below(gainLoss, 0) && !Above(gainOverride, 0)) return;

  bigGain = Above(gainOverride, 0) || AssetText[AT::BigGainOverrideFlag] == "X" ? gainOverride
                                                                                : -gainLoss;
  const double entered = AssetValue[AV::BigEntered];
  if (!Above(entered, 0) || AssetText[AT::BigOverrideFlag] == "X") {
    recognized = entered;
    return;
  }
  // The book's net unrealized built-in gain is consumed asset by asset in
  // computing order; once it is used up nothing more is recognized.
  double& unrealized = EntityValue[EV::NetUnrealizedBig];
  if (!Above(unrealized, 0)) return;
  const double x = MinDbl(AssetValue[AV::BuiltInGain], bigGain);
  const double before = unrealized;
  unrealized = MaxDbl(unrealized - x, 0);
  recognized = Above(unrealized, 0) ? x : before;
}

double SplitRetiredCost() {
  return AssetText[AT::RetireKind] == "T" ? 0 : AssetValue[AV::RetiredCost];
}
