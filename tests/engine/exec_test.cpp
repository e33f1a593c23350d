// The second stage: the regular path, the method switch and the method state,
// the basis ceiling, the minimum-book rule, the period allocation, and bad
// input computed silently to zero.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "exec_fixture.h"

namespace {

using exectest::Date;
using exectest::SetAsset;
using exectest::StageTest;

// A straight-line asset of 10,000 over 60 months placed in service on
// 1 January 1991, in its fifth calendar year 1995.
void FifthYearStraightLine(double priorAccum, double priorAccumFull) {
  SetAsset("SLM", "1", Date(1, 1, 1991), 1995, 10000, 60);
  AssetValue[AV::YearInLife] = 5;
  AssetValue[AV::FirstYearMonths] = 12;
  AssetValue[AV::RemainingLifeMonths] = 12;
  AssetValue[AV::PriorAccumDepr] = priorAccum;
  AssetValue[AV::PriorAccumFull] = priorAccumFull;
}

struct NoContinuingCase {
  const char* name;
  const char* convention;
  double inService;
  double firstYearMonths;
  double remaining;
  double retireDate;
};
class NoContinuingTest : public StageTest, public ::testing::WithParamInterface<NoContinuingCase> {};

TEST_P(NoContinuingTest, OnlyTheWholeAssetStepsRun) {
  const NoContinuingCase& c = GetParam();
  SetAsset("SLM", c.convention, c.inService, 1995, 10000, 60);
  AssetValue[AV::FirstYearMonths] = c.firstYearMonths;
  AssetValue[AV::RemainingLifeMonths] = c.remaining;
  AssetValue[AV::PriorAccumDepr] = AssetValue[AV::PriorAccumFull] = 4000;
  AssetValue[AV::RetireDate] = c.retireDate;
  AssetValue[AV::RetiredCost] = c.retireDate != 0 ? 10000 : 0;
  exectest::RunStages();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
  EXPECT_EQ(AssetValue[AV::ContinuingDepr], 0);
  EXPECT_EQ(AssetValue[AV::FullBasisDepr], 0);
  // The whole-asset steps of both tracks still ran.
  EXPECT_EQ(AssetValue[AV::BusinessCost], 10000);
  EXPECT_EQ(AssetValue[AV::DepreciableBasis], 10000);
  EXPECT_EQ(WorkValue[WV::FullDeprBasis], 10000);
  EXPECT_EQ(WorkValue[WV::FullAccumAmount], 4000);
  EXPECT_TRUE(exectest::AllFinite());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoContinuingTest,
    ::testing::Values(
        // Life used up: no months left in the year.
        NoContinuingCase{"FullyDepreciated", "1", Date(1, 1, 1990), 12, 0, 0},
        // Modified half year: placed in service in the second half.
        NoContinuingCase{"SecondHalfOfTheYear", "3", Date(9, 1, 1995), 0, 0, 0},
        // Wholly retired within the year: only the retired portion counts.
        NoContinuingCase{"WholeRetirement", "1", Date(1, 1, 1993), 12, 36, Date(6, 15, 1995)}),
    exectest::CaseName<NoContinuingCase>);

struct SwitchCase {
  const char* method;
  const char* switchCode;
  double continuing;
  double decision;
  double methodState;
};
class SwitchTest : public StageTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, SwitchAndMethodState) {
  // Third year of a 60-month asset of 10,000 with 6,400 accumulated and 36
  // months left: declining balance at 200 % gives 3,600 x 0.4 = 1,440, at
  // 150 % 1,080; straight line on the remaining basis 3,600 x 12 / 36 =
  // 1,200; sum of the years' digits on it 3,600 x 3 / 6 = 1,800.
  const SwitchCase& c = GetParam();
  SetAsset(c.method, "1", Date(1, 1, 1993), 1995, 10000, 60);
  AssetText[AT::SwitchCode] = c.switchCode;
  AssetValue[AV::FirstYearMonths] = 12;
  AssetValue[AV::RemainingLifeMonths] = 36;
  AssetValue[AV::PriorAccumDepr] = AssetValue[AV::PriorAccumFull] = 6400;
  exectest::RunStages();
  ASSERT_EQ(AssetValue[AV::YearInLife], 3);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], c.continuing, 1e-9);
  EXPECT_NEAR(AssetValue[AV::FullBasisDepr], c.continuing, 1e-9);
  EXPECT_EQ(WorkValue[WV::SwitchDecision], c.decision);
  EXPECT_EQ(AssetValue[AV::MethodState], c.methodState);
  EXPECT_NEAR(AssetValue[AV::YearDepr], c.continuing, 1e-9);
  EXPECT_NEAR(AssetValue[AV::YearRatePct], c.continuing / 100, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], 6400 + c.continuing, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Codes, SwitchTest,
                         ::testing::Values(SwitchCase{"200", "3", 1800, 2, 7},
                                           SwitchCase{"150", "3", 1800, 2, 6},
                                           SwitchCase{"150", "1", 1200, 1, 2},
                                           SwitchCase{"150", "2", 1800, 2, 6},
                                           SwitchCase{"125", "1", 1200, 1, 1},
                                           SwitchCase{"200", "1", 1440, 0, 0},
                                           SwitchCase{"200", "", 1440, 0, 0},
                                           SwitchCase{"SYD", "1", 2000, 0, 0},
                                           // On the remaining basis already: no alternative.
                                           SwitchCase{"SLS", "1", 1200, 0, 0}));

// Units of production switch like any other method that is not already on
// its remaining basis: the same asset with a tenth of its units produced
// this year gives 3,600 x 0.1 = 360, and straight line on the remaining
// basis, 1,200, replaces it on both tracks.
TEST_F(StageTest, UnitsOfProductionTakeTheSwitch) {
  SetAsset("UP2", "1", Date(1, 1, 1993), 1995, 10000, 60);
  AssetText[AT::SwitchCode] = "1";
  AssetValue[AV::RemainingLifeMonths] = 36;
  AssetValue[AV::PriorAccumDepr] = AssetValue[AV::PriorAccumFull] = 6400;
  UnitsFraction = 0.1;
  exectest::RunStages();
  EXPECT_EQ(WorkValue[WV::SwitchDecision], 1);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 1200, 1e-9);
  EXPECT_NEAR(AssetValue[AV::FullBasisDepr], 1200, 1e-9);

  UnitsFraction = 0.5;  // 1,800 by units: no switch
  exectest::NextAsset();
  SetAsset("UP2", "1", Date(1, 1, 1993), 1995, 10000, 60);
  AssetText[AT::SwitchCode] = "1";
  AssetValue[AV::RemainingLifeMonths] = 36;
  AssetValue[AV::PriorAccumDepr] = AssetValue[AV::PriorAccumFull] = 6400;
  exectest::RunStages();
  EXPECT_EQ(WorkValue[WV::SwitchDecision], 0);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 1800, 1e-9);
}

struct MinBookCase {
  double threshold, remaining, depreciation, result, remainingAfter;
};
class MinBookTest : public StageTest, public ::testing::WithParamInterface<MinBookCase> {};

TEST_P(MinBookTest, SmallRemainderWrittenOff) {
  const MinBookCase& c = GetParam();
  EntityValue[EV::MinBookThreshold] = c.threshold;
  double remaining = c.remaining;
  EXPECT_EQ(CMMinBook(remaining, c.depreciation), c.result);
  EXPECT_EQ(remaining, c.remainingAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, MinBookTest,
                         ::testing::Values(MinBookCase{100, 150, 80, 150, 70},
                                           MinBookCase{100, 250, 80, 80, 170},
                                           MinBookCase{100, 180, 80, 180, 100},
                                           MinBookCase{0, 150, 80, 80, 70},
                                           MinBookCase{100, 80, 80, 80, 0}));

struct LimitCase {
  const char* name;
  double priorAccum, priorAccumFull, threshold;
  const char* manual;
  double yearDepr;
};
class YearLimitTest : public StageTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(YearLimitTest, CeilingAndMinimumBook) {
  const LimitCase& c = GetParam();
  FifthYearStraightLine(c.priorAccum, c.priorAccumFull);
  EntityValue[EV::MinBookThreshold] = c.threshold;
  AssetText[AT::ManualDeprFlag] = c.manual;
  AssetValue[AV::EnteredDepr] = 2000;
  exectest::RunStages();
  EXPECT_NEAR(AssetValue[AV::YearDepr], c.yearDepr, 1e-9);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], c.yearDepr, 1e-9);
  EXPECT_EQ(AssetValue[AV::RetiredDepr], 0);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], c.priorAccum + c.yearDepr, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearLimitTest,
    ::testing::Values(
        LimitCase{"Ordinary", 8000, 8000, 0, "", 2000},
        // Full basis further depreciated than the actual track: the year is
        // cut to the 500 left on the full basis.
        LimitCase{"CutToFullBasisLeft", 5000, 9500, 0, "", 500},
        // An entered amount is taken as it is.
        LimitCase{"EnteredAmount", 5000, 9500, 0, "X", 2000},
        // 50 left after the year, within the threshold of 100: written off.
        LimitCase{"MinimumBook", 7950, 7950, 100, "", 2050},
        LimitCase{"AboveMinimumBook", 7800, 7800, 100, "", 2000}),
    exectest::CaseName<LimitCase>);

TEST_F(StageTest, PeriodAllocationOfTheYear) {
  // January to June of a calendar year: half of the year's 2,000.
  FifthYearStraightLine(8000, 8000);
  AssetValue[AV::RemainingLifeMonths] = 24;
  AssetValue[AV::PeriodMonths] = 6;
  AssetValue[AV::PeriodEndDate] = Date(6, 30, 1995);
  exectest::RunStages();
  EXPECT_NEAR(AssetValue[AV::YearDepr], 1000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 1000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprBegin], 8000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], 9000, 1e-9);
}

struct MonthlyCase {
  const char* name;
  double firstYear, inServiceMonth, inServiceDay;
  double retireFlag, retireMonth, retireDay;
  double periodFirst, periodLast, lifeCap, retiredCap;
  double a, contPeriod, contBefore, contEnd, retPeriod;
};
class MonthlyTest : public StageTest, public ::testing::WithParamInterface<MonthlyCase> {};

TEST_P(MonthlyTest, SpreadOverThePeriod) {
  const MonthlyCase& c = GetParam();
  AssetText[AT::MethodCode] = "SLM";
  AssetText[AT::ConventionCode] = "1";
  AssetValue[AV::MonthsInTaxYear] = 12;
  CalcFlag[CF::FirstYearFlag] = c.firstYear;
  CalcFlag[CF::RetireFlag] = c.retireFlag;
  TaxYearBeginParts.Month = 1;
  InServiceParts.Month = c.inServiceMonth;
  InServiceParts.Day = c.inServiceDay;
  RetireParts.Month = c.retireMonth;
  RetireParts.Day = c.retireDay;
  PeriodBeginParts.Month = c.periodFirst;
  PeriodEndParts.Month = c.periodLast;
  WorkValue[WV::ContPriorAccum] = 1000;
  WorkValue[WV::RetPriorAccum] = 0;
  EXPECT_EQ(CMMonthly(1200, 300, c.lifeCap, c.retiredCap), 0);
  EXPECT_EQ(WorkValue[WV::MonthsBeforeInService], c.a);
  EXPECT_NEAR(WorkValue[WV::ContPeriodDepr], c.contPeriod, 1e-9);
  EXPECT_NEAR(WorkValue[WV::ContAccumBefore], c.contBefore, 1e-9);
  EXPECT_NEAR(WorkValue[WV::ContAccumEnd], c.contEnd, 1e-9);
  EXPECT_NEAR(WorkValue[WV::RetPeriodDepr], c.retPeriod, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonthlyTest,
    ::testing::Values(
        // In service all year, life beyond the year: half the year in Jan-Jun.
        MonthlyCase{"JanuaryToJune", 0, 0, 0, 0, 0, 0, 1, 6, 120, 0, 0, 600, 1000, 1600, 0},
        MonthlyCase{"JulyToDecember", 0, 0, 0, 0, 0, 0, 7, 12, 120, 0, 0, 600, 1600, 2200, 0},
        // Life ends in March: the year's amount falls into three months.
        MonthlyCase{"LifeEndsInMarch", 0, 0, 0, 0, 0, 0, 1, 6, 3, 0, 0, 1200, 1000, 2200, 0},
        // Full-month straight line placed in service on the 20th: the month
        // itself does not count; on the 10th it does.
        MonthlyCase{"InServiceOnThe20th", 1, 3, 20, 0, 0, 0, 1, 12, 120, 0, 3, 1200, 1000, 2200, 0},
        MonthlyCase{"InServiceOnThe10th", 1, 3, 10, 0, 0, 0, 1, 6, 120, 0, 2, 1200 * 4 / 10.0, 1000,
                    1000 + 1200 * 4 / 10.0, 0},
        // Part retired on 10 April: three months before the retirement.
        MonthlyCase{"PartRetiredInApril", 0, 0, 0, 2, 4, 10, 1, 6, 120, 12, 0, 600, 1000, 1600, 300}),
    exectest::CaseName<MonthlyCase>);

TEST_F(StageTest, SectionExpenseWithoutItsFlagIsCleared) {
  // A business use of 40 %: no section 179 expense this year.
  SetAsset("MCR", "B", Date(3, 1, 1995), 1995, 10000, 60);
  AssetValue[AV::BusinessUsePct] = 40;
  AssetValue[AV::Sec179Expense] = 500;
  exectest::RunStages();
  EXPECT_EQ(CalcFlag[CF::Sec179Flag], 0);
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 0);
  EXPECT_NEAR(AssetValue[AV::YearDepr], 4000 * 2 * 6 / 60.0, 1e-9);
}

struct BadCase {
  const char* name;
  std::function<void()> spoil;
  double status;
};
class BadInputTest : public StageTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, SilentlyNothingAndTheNextAssetIsNormal) {
  SetAsset("MCR", "B", Date(3, 1, 1995), 1995, 10000, 60);
  GetParam().spoil();
  exectest::RunStages();
  EXPECT_EQ(WorkValue[WV::VerifyStatus], GetParam().status);
  EXPECT_EQ(AssetValue[AV::YearDepr], 0);
  EXPECT_EQ(AssetValue[AV::ContinuingDepr], 0);
  EXPECT_EQ(AssetValue[AV::FullBasisDepr], 0);
  EXPECT_TRUE(exectest::AllFinite());

  // The next asset: 10,000 five-year property, half-year convention.
  exectest::NextAsset();
  SetAsset("MCR", "B", Date(3, 1, 1995), 1995, 10000, 60);
  exectest::RunStages();
  EXPECT_EQ(WorkValue[WV::VerifyStatus], 0);
  EXPECT_NEAR(AssetValue[AV::YearDepr], 2000, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadCase{"UnknownMethod", [] { AssetText[AT::MethodCode] = "ZZZ"; }, -1},
        BadCase{"ConventionNotAllowed", [] { AssetText[AT::ConventionCode] = "K"; }, -1},
        BadCase{"NoInServiceDate", [] { AssetValue[AV::InServiceDate] = 0; }, -1},
        BadCase{"NoTaxYearEnd", [] { AssetValue[AV::TaxYearEndDate] = 0; }, -1},
        BadCase{"NoPeriodBegin", [] { AssetValue[AV::PeriodBeginDate] = 0; }, -1},
        BadCase{"InServiceMonth13", [] { AssetValue[AV::InServiceDate] = Date(13, 1, 1995); }, -1},
        BadCase{"InServiceYear0", [] { AssetValue[AV::InServiceDate] = Date(3, 1, 0); }, -1},
        BadCase{"TaxYearMonth0", [] { AssetValue[AV::TaxYearBeginDate] = Date(0, 1, 1995); }, -1},
        BadCase{"PeriodEndMonth13", [] { AssetValue[AV::PeriodEndDate] = Date(13, 31, 1995); }, -1},
        BadCase{"NotYetInService", [] { AssetValue[AV::InServiceDate] = Date(3, 1, 1996); }, -1},
        BadCase{"Land", [] { AssetText[AT::PropertyType] = "LAND"; }, -1},
        BadCase{"CostZero", [] { AssetValue[AV::Cost] = 0; }, 0},
        BadCase{"CostNegative", [] { AssetValue[AV::Cost] = -5000; }, 0},
        BadCase{"LifeZero", [] { AssetValue[AV::LifeMonths] = 0; }, 0}),
    exectest::CaseName<BadCase>);

TEST_F(StageTest, LandKeepsItsBasisOnly) {
  SetAsset("SLM", "1", Date(3, 1, 1995), 1995, 50000, 0);
  AssetText[AT::PropertyType] = "LAND";
  AssetValue[AV::BusinessUsePct] = 80;
  exectest::RunStages();
  EXPECT_EQ(WorkValue[WV::VerifyStatus], -1);
  EXPECT_EQ(AssetValue[AV::DepreciableBasis], 40000);
  EXPECT_EQ(AssetValue[AV::YearDepr], 0);
}

}  // namespace
