// The ADR vintage account: the year's retirements of the three kinds, the
// gains or losses they realize, the salvage shares by salvage option, and
// the reserve adjustment when the reserve exceeds the basis less salvage.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/adracct.h"
#include "engine/context.h"
#include "engine_fixture.h"

namespace {

using Slots = std::vector<std::pair<int, double>>;

struct AccountCase {
  std::string name;
  Slots given;             // AssetValue slots as loaded
  double continuingDepr;   // second CMAdrAdj argument
  Slots expected;          // AssetValue slots after CMAdrAdj
  double reserveExceeded;
};

// Every case starts from an account of cost 10,000 and salvage 1,000.
const AccountCase kCases[] = {
    // Reserve 8,500 + proceeds 1,000 = 9,500 above 10,000 - 1,000: the
    // excess 500 comes off the salvage, no gain.
    {"ExcessTakenBySalvage",
     {{AV::PriorAccumDepr, 8500}, {AV::RetiredCost, 2000}, {AV::SaleProceeds, 1000}},
     0,
     {{AV::AccountSalvage, 500}, {AV::AccountReserve, 9500}, {AV::GainLoss, 0},
      {AV::NetProceeds, 1000}, {AV::AccountBasis, 10000}},
     1},
    // Reserve 10,400: the salvage absorbs 1,000 of the excess 1,400, the
    // rest is a gain of 400 and the reserve is cut to the basis.
    {"ExcessBeyondSalvageIsGain",
     {{AV::PriorAccumDepr, 9400}, {AV::RetiredCost, 2000}, {AV::SaleProceeds, 1000}},
     0,
     {{AV::AccountSalvage, 0}, {AV::AccountReserve, 10000}, {AV::GainLoss, -400}},
     1},
    // A partial ordinary retirement: its proceeds go into the reserve, no
    // gain or loss, no salvage share under option 1.
    {"PartialOrdinaryRetirement",
     {{AV::PriorAccumDepr, 3000}, {AV::RetiredCost, 4000}, {AV::SaleProceeds, 2500}},
     0,
     {{AV::GainLoss, 0}, {AV::AccountReserve, 5500}, {AV::RetiredToDate, 4000},
      {AV::ProceedsToDate, 2500}, {AV::SalvageShare0, 0}, {AV::AccountSalvage, 1000},
      {AV::NetProceeds, 2500}},
     0},
    // The final ordinary retirement (6,000 retired before): the reserve and
    // the year's 700 are the retired accumulated depreciation, and the loss
    // is 10,000 - 5,700 - 1,000.
    {"FinalOrdinaryRetirement",
     {{AV::PriorAccumDepr, 5000}, {AV::PriorRetired, 6000}, {AV::RetiredCost, 4000},
      {AV::SaleProceeds, 1000}},
     700,
     {{AV::RetiredAccumDepr, 5700}, {AV::GainLoss, 3300}, {AV::RetiredToDate, 10000},
      {AV::SalvageShare0, 400}},
     0},
    // Both ADR kinds retire 2,000 with accumulated depreciation of 500
    // each: reserve 7,000 against basis 6,000 and salvage 1,000. The
    // salvage takes 1,000 of the excess 2,000; the gain of 1,000 is split.
    {"ExcessSplitBetweenBothKinds",
     {{AV::PriorAccumDepr, 8000}, {AV::AdrRetiredCost1, 2000}, {AV::AdrRetiredCost2, 2000},
      {AV::AdrAccumOverride1, 500}, {AV::AdrAccumOverride2, 500}},
     0,
     {{AV::AccountBasis, 6000}, {AV::AccountSalvage, 0}, {AV::AccountReserve, 6000},
      {AV::AdrGainLoss1, -500}, {AV::AdrGainLoss2, -500}, {AV::SalvageShare1, 200},
      {AV::SalvageShare2, 200}},
     1},
    // Only kind 1 present: it takes the whole gain.
    {"ExcessWithOneKind",
     {{AV::PriorAccumDepr, 8000}, {AV::AdrRetiredCost1, 4000}, {AV::AdrAccumOverride1, 1000}},
     0,
     {{AV::AccountBasis, 6000}, {AV::AccountReserve, 6000}, {AV::AdrGainLoss1, -1000},
      {AV::AdrGainLoss2, 0}},
     1},
    // Without an excess each kind realizes cost - accumulated - proceeds;
    // the accumulated amount is the cost's share of the reserve plus the
    // kind's depreciation of the year (none here).
    {"KindGainsWithoutExcess",
     {{AV::PriorAccumDepr, 2000}, {AV::AdrRetiredCost1, 1000}, {AV::AdrProceeds1, 900},
      {AV::AdrRetiredCost2, 3000}, {AV::AdrProceeds2, 2000}},
     0,
     {{AV::AdrRetiredAccum1, 200}, {AV::AdrRetiredAccum2, 600}, {AV::AdrGainLoss1, -100},
      {AV::AdrGainLoss2, 400}, {AV::AccountBasis, 6000}, {AV::AccountReserve, 1200}},
     0},
    // Option 4 with a kind-0 share of 300 and a kind-1 share of 100: the
    // salvage falls by both; the reserve and the proceeds to date rise by 300.
    {"SalvageOption4",
     {{AV::SalvageOption, 4}, {AV::PriorAccumDepr, 2000}, {AV::RetiredCost, 3000},
      {AV::SaleProceeds, 500}, {AV::AdrRetiredCost1, 1000}},
     0,
     {{AV::SalvageShare0, 300}, {AV::SalvageShare1, 100}, {AV::AccountSalvage, 600},
      {AV::AccountReserve, 2600}, {AV::ProceedsToDate, 800}, {AV::AdrGainLoss1, 800}},
     0},
    // Option 3: only the ADR kinds take salvage out of the account.
    {"SalvageOption3",
     {{AV::SalvageOption, 3}, {AV::PriorAccumDepr, 2000}, {AV::RetiredCost, 3000},
      {AV::AdrRetiredCost1, 1000}},
     0,
     {{AV::SalvageShare0, 300}, {AV::SalvageShare1, 100}, {AV::AccountSalvage, 900}},
     0},
    // An entered share replaces the computed one.
    {"EnteredSalvageShare",
     {{AV::SalvageOption, 2}, {AV::AdrRetiredCost1, 1000}, {AV::SalvageShareOverride1, 250}},
     0,
     {{AV::SalvageShare1, 250}, {AV::AccountSalvage, 750}},
     0},
    // An entered gain of the ordinary retirement stands: the account is
    // left unadjusted, but the year still counts as adjusted.
    {"EnteredGainWithExcess",
     {{AV::PriorAccumDepr, 9400}, {AV::RetiredCost, 2000}, {AV::SaleProceeds, 1000},
      {AV::GainOverride, 50}},
     0,
     {{AV::GainLoss, 50}, {AV::AccountSalvage, 1000}, {AV::AccountReserve, 10400}},
     1},
    // Bad input: an option outside 0 to 4 moves no salvage; retired costs
    // above the account leave a basis of 0.
    {"OptionOutOfRange",
     {{AV::SalvageOption, 7}, {AV::AdrRetiredCost2, 1000}},
     0,
     {{AV::AccountSalvage, 1000}, {AV::SalvageShare2, 100}},
     0},
    {"RetiredAboveBasis",
     {{AV::PriorAccumDepr, 3000}, {AV::AdrRetiredCost1, 9000}, {AV::AdrRetiredCost2, 6000}},
     0,
     {{AV::AccountBasis, 0}, {AV::AccountReserve, 0}},
     1},
};

class AdrAccountTest : public enginetest::EngineTest,
                       public ::testing::WithParamInterface<AccountCase> {};

TEST_P(AdrAccountTest, AccountAfterTheYear) {
  const AccountCase& c = GetParam();
  AssetValue[AV::Cost] = 10000;
  AssetValue[AV::Salvage] = 1000;
  for (const auto& [slot, value] : c.given) AssetValue[slot] = value;
  const double priorFull = AssetValue[AV::PriorAccumFull];
  EXPECT_EQ(CMAdrAdj(AssetValue[AV::Cost], c.continuingDepr, 0, 0), 0);
  for (const auto& [slot, value] : c.expected)
    EXPECT_NEAR(AssetValue[slot], value, 1e-9) << "AssetValue slot " << slot;
  EXPECT_EQ(WorkValue[WV::ReserveExceeded], c.reserveExceeded);
  // The full-basis amount takes the proceeds, never beyond the cost.
  EXPECT_NEAR(AssetValue[AV::PriorAccumFull],
              std::fmin(priorFull + AssetValue[AV::SaleProceeds], 10000), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdrAccountTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

using AdrAccountRules = enginetest::EngineTest;

// Each call starts again from the loaded values: a second call sees none
// of the first call's changes, and the adjustment flag stays set.
TEST_F(AdrAccountRules, SecondCallStartsFromTheLoadedAccount) {
  AssetValue[AV::Cost] = 10000;
  AssetValue[AV::Salvage] = 1000;
  AssetValue[AV::PriorAccumDepr] = 9400;
  AssetValue[AV::RetiredCost] = 2000;
  AssetValue[AV::SaleProceeds] = 1000;
  CMAdrAdj(10000, 0, 0, 0);
  ASSERT_EQ(WorkValue[WV::ReserveExceeded], 1);
  AssetValue[AV::RetiredCost] = 0;  // nothing more to adjust the second time
  AssetValue[AV::SaleProceeds] = 0;
  CMAdrAdj(10000, 0, 0, 0);
  EXPECT_EQ(AssetValue[AV::AccountSalvage], 1000);
  EXPECT_EQ(AssetValue[AV::AccountReserve], 9400);
  EXPECT_EQ(AssetValue[AV::GainLoss], 0);
  EXPECT_EQ(WorkValue[WV::ReserveExceeded], 1);
  EXPECT_EQ(AssetValue[AV::SalvageOption], 1);  // option 0 counts as 1
}

// A basis of 0 guards the retired-accumulated divisions; a cost of 0 the
// salvage shares. Nothing becomes infinite or NaN.
TEST_F(AdrAccountRules, ZeroBasisAndCostAreGuarded) {
  AssetValue[AV::PriorAccumDepr] = 500;
  AssetValue[AV::AdrRetiredCost1] = 100;
  AssetValue[AV::AdrRetiredCost2] = 100;
  AssetValue[AV::RetiredCost] = 100;
  AssetValue[AV::SalvageOption] = 2;
  CMAdrAdj(0, 10, 10, 10);
  EXPECT_EQ(AssetValue[AV::AdrRetiredAccum1], 0);
  EXPECT_EQ(AssetValue[AV::AdrRetiredAccum2], 0);
  EXPECT_EQ(AssetValue[AV::RetiredAccumDepr], 0);
  for (int slot : {AV::SalvageShare0, AV::SalvageShare1, AV::SalvageShare2})
    EXPECT_EQ(AssetValue[slot], 0);
  for (double v : AssetValue) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(AssetValue[AV::AccountBasis], 0);
  EXPECT_EQ(AssetValue[AV::AccountReserve], 0);
}

}  // namespace
