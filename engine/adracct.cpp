// The ADR vintage account: the year's retirements of the three kinds, their
// gains or losses and salvage shares, and the reserve adjustment.
#include "engine/adracct.h"

#include <cmath>
#include <string>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

// The reserve exceeds the basis less salvage.
bool ReserveTest() {
  return Above(AssetValue[AV::AccountReserve],
               AssetValue[AV::AccountBasis] - AssetValue[AV::AccountSalvage]);
}

// An entered gain or loss of either ADR kind applies to both kinds.
bool AdrGainEntered() {
  return Above(AssetValue[AV::AdrGainOverride1], 0) || Above(AssetValue[AV::AdrGainOverride2], 0) ||
         AssetText[AT::AdrGainOverrideFlag1] == "X" || AssetText[AT::AdrGainOverrideFlag2] == "X";
}

// The gain or loss of ADR kind k (1 or 2), unless the reserve test holds and
// the kind retired something (the reserve adjustment then decides it).
void AdrKindGainLoss(bool reserveTest, int cost, int accum, int proceeds, int override, int result) {
  if (reserveTest && Above(AssetValue[cost], 0)) return;
  AssetValue[result] = AdrGainEntered()
                           ? AssetValue[override]
                           : AssetValue[cost] - AssetValue[accum] - AssetValue[proceeds];
}

// The salvage attributed to a retired cost: the entered share when not 0,
// else the cost's share of the salvage.
double SalvageShare(double overrideShare, double retiredCost) {
  if (!Is(overrideShare, 0)) return overrideShare;
  const double cost = AssetValue[AV::Cost];
  if (!Is(retiredCost, 0) && !Is(cost, 0)) return retiredCost * AssetValue[AV::Salvage] / cost;
  return 0;
}

// Where the part of an excess that the salvage cannot absorb goes: to the
// ordinary retirement, or split between the two ADR kinds.
enum class GainTarget { Ordinary, AdrKinds };

void AddGain(GainTarget target, double n) {
  if (target == GainTarget::Ordinary) {
    if (!Is(AssetValue[AV::RetiredCost], 0)) AssetValue[AV::GainLoss] += n;
    return;
  }
  // With both kinds present each takes half; with one kind, it takes all.
  const double half = n / 2;
  if (!Is(AssetValue[AV::AdrRetiredCost1], 0)) AssetValue[AV::AdrGainLoss1] += half;
  else AssetValue[AV::AdrGainLoss2] += half;
  if (!Is(AssetValue[AV::AdrRetiredCost2], 0)) AssetValue[AV::AdrGainLoss2] += half;
  else AssetValue[AV::AdrGainLoss1] += half;
}

// The excess of the reserve over the basis less salvage lowers the salvage;
// what the salvage cannot take is gain, and the reserve is cut back.
void AdjustReserve(GainTarget target) {
  double& basis = AssetValue[AV::AccountBasis];
  double& salvage = AssetValue[AV::AccountSalvage];
  double& reserve = AssetValue[AV::AccountReserve];
  const double excess = reserve - (basis - salvage);
  salvage -= excess;
  if (Below(salvage, 0)) {
    const double n = salvage;  // negative: the sign of a gain
    salvage = 0;
    AddGain(target, n);
    reserve += n;
  }
  reserve = basis - salvage;
}

}  // namespace

void CLADR() {
  TRACEPROC("FAADR/CLADR");
  if (Is(AssetValue[AV::SalvageOption], 0)) AssetValue[AV::SalvageOption] = 1;
  for (int slot : {AV::SalvageShare0, AV::SalvageShare1, AV::SalvageShare2, AV::GainLoss,
                   AV::AdrGainLoss1, AV::AdrGainLoss2, AV::RetiredAccumDepr, AV::AdrRetiredAccum1,
                   AV::AdrRetiredAccum2})
    AssetValue[slot] = 0;
  AssetValue[AV::AccountBasis] = AssetValue[AV::Cost];
  AssetValue[AV::AccountSalvage] = AssetValue[AV::Salvage];
  AssetValue[AV::AccountReserve] = AssetValue[AV::PriorAccumDepr];
  AssetValue[AV::ProceedsToDate] = AssetValue[AV::PriorProceeds];
  AssetValue[AV::RetiredToDate] = AssetValue[AV::PriorRetired];
}

void ADROVRDS() {
  TRACEPROC("FAADR/ADROVRDS");
  double& basis = AssetValue[AV::AccountBasis];
  double& salvage = AssetValue[AV::AccountSalvage];
  double& reserve = AssetValue[AV::AccountReserve];
  const double cost = AssetValue[AV::Cost];
  const double proceeds = AssetValue[AV::SaleProceeds];
  const double retiredCost = AssetValue[AV::RetiredCost];
  const double cost1 = AssetValue[AV::AdrRetiredCost1];
  const double cost2 = AssetValue[AV::AdrRetiredCost2];

  // 1. Ordinary proceeds go into the reserve (and the full-basis amount).
  reserve += proceeds;
  AssetValue[AV::PriorAccumFull] = MinDbl(AssetValue[AV::PriorAccumFull] + proceeds, cost);

  // 2. The ADR retirements leave the account with their accumulated depreciation.
  basis = MaxDbl(0, basis - cost1 - cost2);
  reserve = MaxDbl(0, reserve - AssetValue[AV::AdrRetiredAccum1] - AssetValue[AV::AdrRetiredAccum2]);

  // 3. To date.
  AssetValue[AV::ProceedsToDate] += proceeds;
  AssetValue[AV::RetiredToDate] += retiredCost;

  // 4. The reserve test, on the account as it stands now.
  const bool reserveTest = ReserveTest();

  // 5. Kind 0: an ordinary retirement realizes its gain or loss only when
  // the whole account has been retired; a partial one has put its proceeds
  // into the reserve instead.
  if (Above(AssetValue[AV::GainOverride], 0)) {
    AssetValue[AV::GainLoss] = AssetValue[AV::GainOverride];
  } else if (!(reserveTest && Above(retiredCost, 0)) &&
             !Below(AssetValue[AV::PriorRetired] + retiredCost, cost)) {
    AssetValue[AV::GainLoss] = basis - AssetValue[AV::RetiredAccumDepr] - proceeds;
  }

  // 6. Kinds 1 and 2.
  AdrKindGainLoss(reserveTest, AV::AdrRetiredCost1, AV::AdrRetiredAccum1, AV::AdrProceeds1,
                  AV::AdrGainOverride1, AV::AdrGainLoss1);
  AdrKindGainLoss(reserveTest, AV::AdrRetiredCost2, AV::AdrRetiredAccum2, AV::AdrProceeds2,
                  AV::AdrGainOverride2, AV::AdrGainLoss2);

  // 7. Salvage shares. Under option 1 a partial ordinary retirement takes
  // no salvage with it.
  const double option = AssetValue[AV::SalvageOption];
  if (!(Is(option, 1) && Below(AssetValue[AV::RetiredToDate], cost)))
    AssetValue[AV::SalvageShare0] = SalvageShare(AssetValue[AV::SalvageShareOverride0], retiredCost);
  AssetValue[AV::SalvageShare1] = SalvageShare(AssetValue[AV::SalvageShareOverride1], cost1);
  AssetValue[AV::SalvageShare2] = SalvageShare(AssetValue[AV::SalvageShareOverride2], cost2);

  // 8. The salvage leaving the account, by option.
  const double share0 = AssetValue[AV::SalvageShare0];
  const double share12 = AssetValue[AV::SalvageShare1] + AssetValue[AV::SalvageShare2];
  if (Is(option, 2) || Is(option, 4)) {
    salvage = MaxDbl(0, salvage - (share0 + share12));
    if (Is(option, 4)) {
      reserve += share0;
      AssetValue[AV::ProceedsToDate] += share0;
    }
  } else if (Is(option, 3)) {
    salvage = MaxDbl(0, salvage - share12);
  }
}

void ADJADRCL() {
  TRACEPROC("FAADR/ADJADRCL");
  // 1. Both tests on the account as the retirements left it.
  const bool reserveTest = ReserveTest();
  const bool testA = reserveTest && Above(AssetValue[AV::RetiredCost], 0);
  const bool testB =
      reserveTest && Above(AssetValue[AV::AdrRetiredCost1] + AssetValue[AV::AdrRetiredCost2], 0);
  const double proceeds = AssetValue[AV::SaleProceeds];
  const double gainOverride = AssetValue[AV::GainOverride];

  // 2, 3. The ordinary retirement.
  if (!testA) {
    AssetValue[AV::NetProceeds] = std::fabs(proceeds);
  } else if (Above(gainOverride, 0)) {
    WorkValue[WV::ReserveExceeded] = 1;  // the entered gain stands; the account is left as it is
  } else {
    AdjustReserve(GainTarget::Ordinary);
    AssetValue[AV::NetProceeds] = std::fabs(proceeds - std::fabs(gainOverride));
    WorkValue[WV::ReserveExceeded] = 1;
  }

  // 4. The ADR retirements.
  if (!testB) return;
  if (Above(AssetValue[AV::AdrGainOverride1] + AssetValue[AV::AdrGainOverride2], 0)) {
    WorkValue[WV::ReserveExceeded] = 1;
    return;
  }
  AdjustReserve(GainTarget::AdrKinds);
  WorkValue[WV::ReserveExceeded] = 1;
}

int CMAdrAdj(double basis, double continuingDepr, double retiredDepr1, double retiredDepr2) {
  TRACEPROC("FAADR/CMAdrAdj%");
  // 1. The account as loaded.
  CLADR();

  // 2. Accumulated depreciation of the ordinary retirement: entered, or the
  // whole reserve once the account is wholly retired.
  const double accumOverride = AssetValue[AV::AccumOverride];
  if (Above(accumOverride, 0)) {
    AssetValue[AV::RetiredAccumDepr] = accumOverride;
  } else if (Above(basis, 0) &&
             !Below(AssetValue[AV::PriorRetired] + AssetValue[AV::RetiredCost], basis)) {
    AssetValue[AV::RetiredAccumDepr] = AssetValue[AV::PriorAccumDepr] + continuingDepr;
  }

  // 3. Accumulated depreciation of the ADR kinds: entered, or their cost's
  // share of the reserve plus the year's depreciation.
  const auto kindAccum = [basis](double entered, const std::string& flag, double cost, double depr) {
    if (Above(entered, 0) || flag == "X") return entered;
    if (Above(basis, 0)) return cost * AssetValue[AV::PriorAccumDepr] / basis + depr;
    return 0.0;
  };
  AssetValue[AV::AdrRetiredAccum1] = kindAccum(AssetValue[AV::AdrAccumOverride1], AssetText[AT::AdrAccumOverrideFlag1],
                                               AssetValue[AV::AdrRetiredCost1], retiredDepr1);
  AssetValue[AV::AdrRetiredAccum2] = kindAccum(AssetValue[AV::AdrAccumOverride2], AssetText[AT::AdrAccumOverrideFlag2],
                                               AssetValue[AV::AdrRetiredCost2], retiredDepr2);

  // 4. The retirements, then the reserve adjustment.
  ADROVRDS();
  ADJADRCL();
  return 0;
}
