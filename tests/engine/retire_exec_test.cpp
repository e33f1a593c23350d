// Retirements through both calculation stages: disposals with their gain or
// loss and recapture, the wholly and partly retired asset, the retirement
// that leaves no depreciation, entered depreciation, the built-in gain of a
// book and bad retirement data.
#include <string>

#include "retire_fixture.h"
#include "util/util.h"

using retiretest::AllFinite;
using retiretest::Date;
using retiretest::RetireTest;
using retiretest::RunStages;
using retiretest::SetAsset;
using retiretest::SetSale;

namespace {

// Every asset is wholly retired on the last day of the calendar year 2022.
TEST_F(RetireTest, DisposalGainLossAndRecaptureByPropertyAndEntity) {
  struct Case {
    const char* what;
    const char* method;
    const char* convention;
    const char* type;
    const char* kind;
    double inService, cost, life, prior, proceeds, exclusion, accumOverride;
    double retiredDepr, gainLoss, recapture;
  };
  const double y2020 = Date(1, 1, 2020), y2019 = Date(1, 1, 2019);
  const Case cases[] = {
      // Equipment of 10,000 over 5 years, 4,000 accumulated before the year
      // and 2,000 in it: 6,000 at the retirement.
      {"equipment sold for 7,000", "SLM", "1", "1245", "", y2020, 10000, 60, 4000, 7000, 0, 0, 2000,
       -3000, -3000},
      {"equipment sold for 3,000", "SLM", "1", "1245", "", y2020, 10000, 60, 4000, 3000, 0, 0, 2000,
       1000, 0},
      {"all depreciation up to a larger gain", "SLM", "1", "1245", "", y2020, 10000, 60, 4000, 12000,
       0, 0, 2000, -8000, -6000},
      {"exclusion of 1,000", "SLM", "1", "1245", "", y2020, 10000, 60, 4000, 7000, 1000, 0, 2000,
       -3000, -2000},
      {"exclusion above the recapture", "SLM", "1", "1245", "", y2020, 10000, 60, 4000, 7000, 5000, 0,
       2000, -3000, 0},
      {"listed property", "SLM", "1", "LIST", "", y2020, 10000, 60, 4000, 7000, 0, 0, 2000, -3000,
       -3000},
      // Real property on the straight line has no additional depreciation;
      // a corporation still recaptures 20 % of the ordinary-income amount.
      {"real property of an individual", "SLM", "1", "1250", "", y2020, 10000, 60, 4000, 7000, 0, 0,
       2000, -3000, 0},
      {"real property of a corporation", "SLM", "1", "1250", "C0", y2020, 10000, 60, 4000, 7000, 0, 0,
       2000, -3000, -600},
      // 50,000 accumulated against a straight line of 40,000 (10,000 a
      // year for four years), gain 100,000.
      {"corporate real property, 50,000 against 40,000", "SLM", "1", "1250", "C0", y2019, 400000,
       480, 30000, 450000, 0, 50000, 10000, -100000, -18000},
      // Placed in service on 1 March 2022 (10 months), held 305 days.
      {"real property held less than a year", "SLM", "1", "1250", "", Date(3, 1, 2022), 12000, 120, 0,
       12500, 0, 0, 1000, -1500, -1000},
      // The same a year earlier: 1,000 + 1,200 equals the straight line.
      {"real property held 22 months", "SLM", "1", "1250", "", Date(3, 1, 2021), 12000, 120, 1000,
       12500, 0, 0, 1200, -2700, 0},
      // MACRS real property, mid-month: 11.5 months in the year of the
      // retirement, 11.5 in the first year, 12 in each of the two between.
      {"MACRS real property of an individual", "MCR", "H", "1250", "", y2019, 480000, 480, 0, 500000,
       0, 50000, 11500, -70000, 0},
      {"MACRS real property of a corporation", "MCR", "H", "1250", "C0", y2019, 480000, 480, 0,
       500000, 0, 50000, 11500, -70000, -12400},
      // ACRS real property recaptures all depreciation (the percentage
      // tables are not loaded here, so the year itself adds nothing).
      {"ACRS real property of an individual", "ACR", "F", "1250", "", y2019, 100000, 228, 0, 100000,
       0, 30000, 0, -30000, -30000},
      // ACRS residential rental property is section 1250 property: only the
      // depreciation beyond the straight line. Low-income housing over 15
      // years (180 months), full months: 12 months in 2019, 11 up to the
      // sale in 2022 and 24 between: 100,000 x 47 / 180 = 26,111.11 of
      // straight line against 30,000 taken: 3,888.89.
      {"ACRS low-income housing of an individual", "ACR", "E", "1250", "", y2019, 100000, 180, 0, 100000,
       0, 30000, 0, -30000, -(30000 - 100000.0 * 47 / 180)},
      // 19-year residential rental property marked "RES": the same rule.
      // Full months from January 2019: 12 + 11 + 24 = 47 of 228 months of
      // straight line, 20,614.04, against 30,000: 9,385.96.
      {"ACRS residential rental property", "ACR", "F", "RES", "", y2019, 100000, 228, 0, 100000, 0, 30000, 0,
       -30000, -(30000 - 100000.0 * 47 / 228)},
      // The straight-line alternative elected: no depreciation beyond the
      // straight line (20,000 taken against 20,614 of straight line), so no
      // recapture for an individual.
      {"ACRS real property on the straight-line alternative", "SLA", "F", "1250", "", y2019, 100000, 228, 0,
       100000, 0, 20000, 0, -20000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAsset(c.method, c.convention, c.inService, 2022, c.cost, c.life, c.prior);
    AssetText[AT::PropertyType] = c.type;
    AssetText[AT::EntityKind] = c.kind;
    SetSale(Date(12, 31, 2022), c.cost, c.proceeds);
    AssetValue[AV::RecaptureExclusion] = c.exclusion;
    AssetValue[AV::AccumOverride] = c.accumOverride;
    RunStages();
    ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
    EXPECT_EQ(CalcFlag[CF::RetireFlag], 1);
    EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], c.retiredDepr);
    EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 0);
    EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], c.retiredDepr);
    EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], c.gainLoss);
    EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], c.recapture);
    const double accum = c.accumOverride > 0 ? c.accumOverride : c.prior + c.retiredDepr;
    EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredAccumDepr], accum);
  }
}

// A quarter of a 5-year MACRS asset (200 % declining balance, half-year
// convention) placed in service on 1 July 2020 is sold on 30 June 2022, in
// its third year.
TEST_F(RetireTest, QuarterOfAMacrsAssetRetiredInMidLife) {
  SetAsset("MCR", "B", Date(7, 1, 2020), 2022, 10000, 60, 5200);
  AssetValue[AV::FirstYearMonths] = 6;
  SetSale(Date(6, 30, 2022), 2500, 1800, 100);
  RunStages();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);

  // Hand computation.
  //   Before the year: 2020 20 % = 2,000, 2021 32 % = 3,200; 5,200 in all.
  //   Life left at the start of 2022: 60 - 6 - 12 = 42 months.
  //   Whole asset in 2022: (10,000 - 5,200) x 2 x 12 / 60 = 1,920 (19.2 %).
  //   Retired quarter: basis 2,500, accumulated 1,300; half a year in the
  //     year of disposition: (2,500 - 1,300) x 2 x 6 / 60 = 240; the
  //     straight-line alternative 1,200 x 6 / 42 = 171.43 is smaller.
  //   Continuing three quarters: basis 7,500, accumulated 3,900, the whole
  //     year: (7,500 - 3,900) x 2 x 12 / 60 = 1,440 (1,028.57 on the
  //     straight line).
  //   The year: 240 + 1,440 = 1,680 = 1,920 x (1/4 x 6/12 + 3/4).
  //   Accumulated on the quarter at the sale: 1,300 + 240 = 1,540; gain or
  //     loss 2,500 - 1,540 - 1,800 + 100 = -740, a gain of 740, all of it
  //     ordinary income.
  EXPECT_EQ(CalcFlag[CF::RetireFlag], 2);
  EXPECT_EQ(CalcFlag[CF::RetiredEarlier], 0);
  EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFraction], 0.25);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RemainingLifeMonths], 42);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetireMonths], 6);
  EXPECT_DOUBLE_EQ(AssetValue[AV::MonthsDepreciated], 12);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDeprBasis], 2500);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredPriorAccum], 1300);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredBusinessCost], 2500);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 240);
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 1440);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 1680);
  EXPECT_DOUBLE_EQ(AssetValue[AV::AccumDeprEnd], 5200 + 1680);
  EXPECT_EQ(WorkValue[WV::SwitchDecision], 0);
  // The full basis is the same at full use.
  EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFullDepr], 240);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisDepr], 1440);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisYearDepr], 1680);
  EXPECT_DOUBLE_EQ(WorkValue[WV::FullRemainingBasis], 1200 + 3600);
  // The disposal.
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredAccumDepr], 1540);
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], -740);
  EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], -740);
}

TEST_F(RetireTest, WholeMacrsAssetRetiredInALaterYear) {
  SetAsset("MCR", "B", Date(7, 1, 2020), 2022, 10000, 60, 5200);
  AssetValue[AV::FirstYearMonths] = 6;
  SetSale(Date(6, 30, 2022), 10000, 6000);
  RunStages();
  // Half of the year's 1,920; nothing continues.
  EXPECT_EQ(CalcFlag[CF::RetireFlag], 1);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 960);
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 960);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisYearDepr], 960);
  // 10,000 - (5,200 + 960) - 6,000 = -2,160.
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredAccumDepr], 6160);
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], -2160);
  EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], -2160);
}

// MACRS personal property disposed of in the year it was placed in service
// gets no depreciation: wholly retired, nothing at all; partly retired, the
// continuing portion alone.
TEST_F(RetireTest, RetirementInTheFirstYearLeavesNoDepreciation) {
  SetAsset("MCR", "B", Date(2, 1, 2022), 2022, 10000, 60, 0);
  SetSale(Date(10, 31, 2022), 10000, 9000);
  RunStages();
  EXPECT_EQ(CalcFlag[CF::RetiredEarlier], 1);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisYearDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredAccumDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], 1000);  // a loss
  EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], 0);

  SetAsset("MCR", "B", Date(2, 1, 2022), 2022, 10000, 60, 0);
  SetSale(Date(10, 31, 2022), 2500, 2000);
  RunStages();
  // The three quarters that continue: 7,500 x 2 x 6 / 60 = 1,500.
  EXPECT_EQ(CalcFlag[CF::RetireFlag], 2);
  EXPECT_EQ(CalcFlag[CF::RetiredEarlier], 2);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 1500);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 1500);
  EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFullDepr], 0);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisYearDepr], 1500);
  // The retired quarter's basis still counts in the full basis left.
  EXPECT_DOUBLE_EQ(WorkValue[WV::FullRemainingBasis], 2500 + 7500);
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], 500);
}

// Half of a straight-line asset is sold on 30 June with an entered
// depreciation of 1,200 for the year: the retired half, held 6 months,
// against the continuing half held 12, takes one third.
TEST_F(RetireTest, EnteredDepreciationIsShared) {
  SetAsset("SLM", "1", Date(1, 1, 2020), 2022, 10000, 60, 4000);
  AssetText[AT::ManualDeprFlag] = "X";
  AssetValue[AV::EnteredDepr] = 1200;
  SetSale(Date(6, 30, 2022), 5000, 3000);
  RunStages();
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetireMonths], 6);
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredDepr], 400);
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 800);
  EXPECT_DOUBLE_EQ(AssetValue[AV::YearDepr], 1200);
  EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFullDepr], 400);
  EXPECT_DOUBLE_EQ(AssetValue[AV::FullBasisDepr], 800);
  // The gain takes the retired fraction of the entered amount: 2,000 + 600.
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredAccumDepr], 2600);
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], -600);
  EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], -600);
}

TEST_F(RetireTest, EnteredRecaptureReplacesTheComputedOne) {
  struct Case {
    double entered;
    const char* flag;
    double recapture;
  };
  const Case cases[] = {{-1234, "", -1234}, {0, "X", 0}, {0, "", -3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    SetAsset("SLM", "1", Date(1, 1, 2020), 2022, 10000, 60, 4000);
    SetSale(Date(12, 31, 2022), 10000, 7000);
    AssetValue[AV::RecaptureOverride] = c.entered;
    AssetText[AT::RecaptureOverrideFlag] = c.flag;
    RunStages();
    EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], -3000);
    EXPECT_DOUBLE_EQ(AssetValue[AV::Recapture], c.recapture);
  }
}

// An S corporation's book with 5,000 of net unrealized built-in gain: the
// first asset sold at a gain of 6,000 (built-in gain 8,000) uses it up and
// a second one recognizes nothing.
TEST_F(RetireTest, BuiltInGainIsConsumedInComputingOrder) {
  EntityValue[EV::NetUnrealizedBig] = 5000;
  const double expected[] = {5000, 0};
  for (double recognized : expected) {
    SetAsset("SLM", "1", Date(1, 1, 2020), 2022, 10000, 60, 4000);
    AssetText[AT::EntityKind] = "C2";
    SetSale(Date(12, 31, 2022), 10000, 10000);
    AssetValue[AV::BuiltInGain] = 8000;
    AssetValue[AV::BigEntered] = 1;
    RunStages();
    EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], -6000);
    EXPECT_DOUBLE_EQ(AssetValue[AV::BigGain], 6000);
    EXPECT_DOUBLE_EQ(AssetValue[AV::RecognizedBig], recognized);
    EXPECT_DOUBLE_EQ(EntityValue[EV::NetUnrealizedBig], 0);
  }
  // Other entity kinds neither recognize nor consume it.
  EntityValue[EV::NetUnrealizedBig] = 5000;
  SetAsset("SLM", "1", Date(1, 1, 2020), 2022, 10000, 60, 4000);
  AssetText[AT::EntityKind] = "C1";
  SetSale(Date(12, 31, 2022), 10000, 10000);
  AssetValue[AV::BuiltInGain] = 8000;
  AssetValue[AV::BigEntered] = 1;
  RunStages();
  EXPECT_DOUBLE_EQ(AssetValue[AV::RecognizedBig], 0);
  EXPECT_DOUBLE_EQ(EntityValue[EV::NetUnrealizedBig], 5000);
}

TEST_F(RetireTest, BadRetirementDataGivesFiniteResults) {
  struct Case {
    const char* what;
    double cost, inService, retireDate, retiredCost, proceeds, expense;
  };
  const double pis = Date(1, 1, 2020), sold = Date(6, 30, 2022);
  const Case cases[] = {
      {"retired cost above the cost", 10000, pis, sold, 12000, 3000, 0},
      {"negative retired cost", 10000, pis, sold, -2500, 3000, 0},
      {"negative proceeds", 10000, pis, sold, 10000, -500, 0},
      {"negative expense", 10000, pis, sold, 10000, 3000, -250},
      {"retired before placed in service", 10000, Date(7, 1, 2022), Date(3, 1, 2022), 10000, 3000, 0},
      {"cost 0, retired cost 0", 0, pis, sold, 0, 100, 0},
      {"cost 0, retired cost 500", 0, pis, sold, 500, 100, 0},
  };
  const char* methods[][2] = {{"SLM", "1"}, {"MCR", "B"}, {"200", "2"}, {"SYD", "3"}};
  for (const auto& m : methods)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m[0] << ": " << c.what);
      SetAsset(m[0], m[1], c.inService, 2022, c.cost, 60, c.cost * 0.4);
      SetSale(c.retireDate, c.retiredCost, c.proceeds, c.expense);
      RunStages();
      EXPECT_TRUE(AllFinite());
      EXPECT_GE(AssetValue[AV::YearDepr], 0);
      EXPECT_GE(AssetValue[AV::ContinuingDepr], 0);
      EXPECT_LE(AssetValue[AV::Recapture], 0);
      // A recapture never exceeds the gain.
      EXPECT_GE(AssetValue[AV::Recapture], MinDbl(AssetValue[AV::GainLoss], 0));
    }
  // With the retired cost above the cost nothing continues; the gain or
  // loss is that of the retired cost entered.
  SetAsset("SLM", "1", pis, 2022, 10000, 60, 4000);
  SetSale(sold, 12000, 3000);
  RunStages();
  EXPECT_DOUBLE_EQ(AssetValue[AV::ContinuingDepr], 0);
  // Retired 4,800 before the year and 12,000 x 6 / 60 = 1,200 in it:
  // 12,000 - 6,000 - 3,000.
  EXPECT_DOUBLE_EQ(AssetValue[AV::RetiredAccumDepr], 4800 + 1200);
  EXPECT_DOUBLE_EQ(AssetValue[AV::GainLoss], 3000);
}

}  // namespace
