// The retired portion's share of the whole asset on both tracks, the
// luxury-auto cap shared between the retired and the continuing portion,
// and a units-of-production asset retired in part.
#include <iterator>
#include <string>

#include "engine/retire.h"
#include "retire_fixture.h"

using retiretest::Date;
using retiretest::RetireTest;
using retiretest::RunStages;
using retiretest::SetAsset;
using retiretest::SetSale;

namespace {

struct Share {
  const char* name;
  double* slot;
  double expected;
};

void ExpectShares(const Share* shares, int count) {
  for (int i = 0; i < count; ++i) EXPECT_DOUBLE_EQ(*shares[i].slot, shares[i].expected) << shares[i].name;
}

// Whole-asset values at 80 % business use; 40 % of the cost retired. The
// retired portion computes no depreciation (retired before the year) and
// no gain or loss, so only the shares are formed.
void SetWholeAsset(double use) {
  AssetValue[AV::Cost] = 10000;
  AssetValue[AV::RetiredCost] = 4000;
  WorkValue[WV::RetiredFraction] = 0.4;
  CalcFlag[CF::RetiredEarlier] = 1;
  AssetValue[AV::BusinessUsePct] = use;
  AssetValue[AV::QualifiedUsePct] = use;
  AssetValue[AV::ItcBasisReduction] = 500;
  AssetValue[AV::ItcRecaptureAddBack] = 250;
  AssetValue[AV::ItcCredit] = 1000;
  AssetValue[AV::ItcRecapture] = 300;
  AssetValue[AV::BusinessSalvage] = 800;
  AssetValue[AV::Sec179Expense] = 2000;
  AssetValue[AV::PriorAccumDepr] = 3000;
  AssetValue[AV::DepreciableBasis] = 5000;
  AssetValue[AV::RetiredSalvage] = 77;  // as entered in the retirement record
  WorkValue[WV::AutoCap] = 2000;
  WorkValue[WV::ItcAddBack] = 100;
  WorkValue[WV::PriorAccumExcl179] = 1000;
  WorkValue[WV::DecbalAccum] = 1200;
  // Full basis.
  AssetValue[AV::PriorAccumFull] = 3500;
  WorkValue[WV::AutoCapFull] = 2500;
  WorkValue[WV::FullItcReduction] = 600;
  WorkValue[WV::FullItcAddBack] = 150;
  WorkValue[WV::SalvageUsed] = 1000;
  WorkValue[WV::FullAccumAmount] = 1500;
  WorkValue[WV::FullDeprBasis] = 6000;
}

TEST_F(RetireTest, RetiredShareOfEveryAmountOfTheWholeAsset) {
  SetWholeAsset(0.8);
  RetAct();
  const Share actual[] = {
      {"RetiredAutoCap", &WorkValue[WV::RetiredAutoCap], 800},
      {"RetiredBusinessCost (retired cost x use)", &AssetValue[AV::RetiredBusinessCost], 3200},
      {"RetiredItcReduction", &AssetValue[AV::RetiredItcReduction], 200},
      {"RetiredItcAddBack", &WorkValue[WV::RetiredItcAddBack], 40},
      {"ItcRecaptureAddBack scaled", &AssetValue[AV::ItcRecaptureAddBack], 100},
      {"RetiredItcCredit", &AssetValue[AV::RetiredItcCredit], 400},
      {"ItcRecapture scaled above half use", &AssetValue[AV::ItcRecapture], 120},
      {"RetiredSalvage", &AssetValue[AV::RetiredSalvage], 320},
      {"RetiredSec179", &AssetValue[AV::RetiredSec179], 800},
      {"RetiredPriorAccum", &AssetValue[AV::RetiredPriorAccum], 1200},
      {"RetiredAccumExcl179", &WorkValue[WV::RetiredAccumExcl179], 400},
      {"RetiredDecbalAccum", &WorkValue[WV::RetiredDecbalAccum], 480},
      {"RetiredDeprBasis", &AssetValue[AV::RetiredDeprBasis], 2000},
      {"RetiredDepr", &AssetValue[AV::RetiredDepr], 0},
      {"GainLoss (no disposal this year)", &AssetValue[AV::GainLoss], 0},
  };
  ExpectShares(actual, std::size(actual));

  Ret100();
  // The cost limit still leaves the retired basis: 4,000 - 800 - 600 - 240
  // + 60 (no salvage entered).
  const Share full[] = {
      {"retired share of AutoCapFull", &WorkValue[WV::RetiredAutoCap], 1000},
      {"RetiredFullCost", &WorkValue[WV::RetiredFullCost], 4000},
      {"RetiredFullItcReduction", &WorkValue[WV::RetiredFullItcReduction], 240},
      {"RetiredFullItcAddBack", &WorkValue[WV::RetiredFullItcAddBack], 60},
      {"RetiredFullSalvage", &WorkValue[WV::RetiredFullSalvage], 400},
      {"RetiredFullPriorAccum", &WorkValue[WV::RetiredFullPriorAccum], 1400},
      {"RetiredFullAccumAmount", &WorkValue[WV::RetiredFullAccumAmount], 600},
      {"RetiredFullDeprBasis", &WorkValue[WV::RetiredFullDeprBasis], 2400},
      {"RetiredFullDepr", &WorkValue[WV::RetiredFullDepr], 0},
      {"FullRemainingBasis", &WorkValue[WV::FullRemainingBasis], 2420},
  };
  ExpectShares(full, std::size(full));
}

TEST_F(RetireTest, CreditRecaptureAndEnteredSalvageKeptAsTheyAre) {
  SetWholeAsset(0.5);
  AssetText[AT::RetSalvageFlag] = "X";
  RetAct();
  EXPECT_DOUBLE_EQ(AssetValue[AV::ItcRecapture], 300);  // use not above one half
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredSalvage], 77);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredBusinessCost], 2000);
}

// A 5-year MACRS automobile placed in service on 1 January 1993 with the
// caps of that year (2,860, 4,600, 2,750, ...): 7,460 taken in the first two
// years. Half of it is sold on 30 June 1995, its third year, whose cap is
// 2,750: the retired half takes half of the cap, the continuing half the
// rest; both are below their declining-balance amounts (2,254 and 4,508).
TEST_F(RetireTest, AutomobileCapIsSharedWithTheRetiredPortion) {
  SetAsset("MCR", "B", Date(1, 1, 1993), 1995, 30000, 60, 7460);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::FirstYearMonths] = 6;
  SetSale(Date(6, 30, 1995), 15000, 9000);
  RunStages();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
  EXPECT_DOUBLE_EQ(WorkValue[WV::AutoCap], 2750);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 1375);
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 1375);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 2750);
  EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFullDepr], 1375);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisDepr], 1375);
  // 15,000 - (3,730 + 1,375) - 9,000 = 895, a loss.
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], 895);
  EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], 0);
}

// Half of a units-of-production asset (cost 10,000, 4,000 taken) retired,
// a quarter of the total units produced this year: each half gets
// (5,000 - 2,000) x 0.25 = 750.
TEST_F(RetireTest, UnitsOfProductionAssetRetiredInPart) {
  SetAsset("UP2", "1", Date(1, 1, 2020), 2022, 10000, 60, 4000);
  UnitsFraction = 0.25;
  SetSale(Date(6, 30, 2022), 5000, 4000);
  RunStages();
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetireMonths], 12);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 750);
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 750);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 1500);
  EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFullDepr], 750);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisDepr], 750);
  // 5,000 - (2,000 + 750) - 4,000 = -1,750.
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], -1750);
}

}  // namespace
