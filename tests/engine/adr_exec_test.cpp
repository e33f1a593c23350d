// ADR class-life depreciation of one asset and one year: the months of the
// conventions "4", "5" and "6", the remaining life, and the execution over
// the vintage account (both ADR kinds in one year with the switch decided on
// their sum; a year with a reserve adjustment).
#include <gtest/gtest.h>

#include <string>

#include "engine/adr.h"
#include "engine/context.h"
#include "engine/exec_slots.h"
#include "exec_fixture.h"

namespace {

using exectest::Date;
using enginetest::SetParts;

// ---------------------------------------------------------------------------
// Months of the year.
struct ServCase {
  std::string name;
  std::string convention;
  bool firstYear;
  double retireFlag;       // as the first stage set it from the ordinary retirement
  double retiredCost;      // ordinary retirement
  double retireMonth;
  double cost1, cost2;     // ADR kinds retired
  double date1, date2;     // ADR dates (convention "4" reads them)
  // expected
  double firstYearMonths, monthsDepreciated, retireMonths, adrMonths1, adrMonths2;
};

const ServCase kServCases[] = {
    {"Half4FirstYear", "4", true, 0, 0, 0, 0, 0, 0, 0, 6, 6, 0, 0, 0},
    {"Half4LaterYear", "4", false, 0, 0, 0, 0, 0, 0, 0, 6, 12, 0, 0, 0},
    {"Half4WholeRetirement", "4", false, 1, 10000, 3, 0, 0, 0, 0, 6, 6, 6, 0, 0},
    // Under "4" a retirement counts half a year in either half of the year.
    {"Half4March", "4", false, 2, 2000, 3, 0, 0, 0, 0, 6, 12, 6, 0, 0},
    {"Half4September", "4", false, 2, 2000, 9, 0, 0, 0, 0, 6, 12, 6, 0, 0},
    {"Half4AdrDates", "4", false, 0, 0, 0, 1000, 1000, Date(3, 31, 2023), Date(9, 30, 2023), 6, 12, 0, 6, 6},
    {"Half4AdrDateOutsideYear", "4", false, 0, 0, 0, 1000, 0, Date(3, 31, 2024), 0, 6, 12, 0, 0, 0},
    {"Five5FirstYear", "5", true, 0, 0, 0, 0, 0, 0, 0, 12, 12, 0, 0, 0},
    {"Six6FirstYear", "6", true, 0, 0, 0, 0, 0, 0, 0, 12, 12, 0, 0, 0},
    {"Five5March", "5", false, 2, 2000, 3, 0, 0, 0, 0, 12, 12, 0, 0, 0},
    {"Five5September", "5", false, 2, 2000, 9, 0, 0, 0, 0, 12, 12, 6, 0, 0},
    {"Six6March", "6", false, 2, 2000, 3, 0, 0, 0, 0, 12, 12, 6, 0, 0},
    {"Six6September", "6", false, 2, 2000, 9, 0, 0, 0, 0, 12, 12, 12, 0, 0},
    {"Five5Kinds", "5", false, 0, 0, 0, 1000, 1000, 0, 0, 12, 12, 0, 0, 6},
    {"Six6Kinds", "6", false, 0, 0, 0, 1000, 1000, 0, 0, 12, 12, 0, 6, 12},
    // Wholly retired in its first year: the months of the year follow the
    // ordinary retirement, the first year the last kind present.
    {"Six6RetiredInFirstYear", "6", true, 1, 10000, 9, 1000, 0, 0, 0, 6, 12, 12, 6, 0},
    {"Five5RetiredInFirstYearMarch", "5", true, 1, 10000, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

class AdrServTest : public exectest::StageTest, public ::testing::WithParamInterface<ServCase> {};

TEST_P(AdrServTest, MonthsOfTheYear) {
  const ServCase& c = GetParam();
  AssetText[AT::ConventionCode] = c.convention;
  AssetText[AT::MethodCode] = "SLM";
  AssetValue[AV::MonthsInTaxYear] = 12;
  // Convention "4" from a stored first year of 6; the others count from 0.
  AssetValue[AV::FirstYearMonths] = c.convention == "4" && !c.firstYear ? 6 : 0;
  CalcFlag[CF::FirstYearFlag] = c.firstYear ? 1 : 0;
  CalcFlag[CF::RetireFlag] = c.retireFlag;
  AssetValue[AV::RetiredCost] = c.retiredCost;
  AssetValue[AV::AdrRetiredCost1] = c.cost1;
  AssetValue[AV::AdrRetiredCost2] = c.cost2;
  SetParts(TaxYearBeginParts, Date(1, 1, 2023));
  SetParts(TaxYearEndParts, Date(12, 31, 2023));
  if (c.retireMonth > 0) SetParts(RetireParts, Date(static_cast<int>(c.retireMonth), 15, 2023));
  WorkValue[WV::AdrDate1Julian] = c.date1 > 0 ? CMToJulian(c.date1) : 0;
  WorkValue[WV::AdrDate2Julian] = c.date2 > 0 ? CMToJulian(c.date2) : 0;

  EXPECT_EQ(CMAdrServ(), 0);
  EXPECT_EQ(AssetValue[AV::FirstYearMonths], c.firstYearMonths);
  EXPECT_EQ(AssetValue[AV::MonthsDepreciated], c.monthsDepreciated);
  EXPECT_EQ(AssetValue[AV::RetireMonths], c.retireMonths);
  EXPECT_EQ(WorkValue[WV::AdrRetireMonths1], c.adrMonths1);
  EXPECT_EQ(WorkValue[WV::AdrRetireMonths2], c.adrMonths2);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdrServTest, ::testing::ValuesIn(kServCases),
                         exectest::CaseName<ServCase>);

// ---------------------------------------------------------------------------
// Remaining life.
struct LifeCase {
  std::string name;
  std::string method, convention;
  double yearInLife, firstYearMonths, firstYearFlag;
  double expected;
};

const LifeCase kLifeCases[] = {
    {"SlmYear3", "SLM", "5", 3, 6, 0, 102},         // 120 - 24 + 6
    {"SlsYear3Convention5", "SLS", "5", 3, 6, 0, 108},  // and six months more
    {"SlsYear3Convention4", "SLS", "4", 3, 6, 0, 102},
    {"SysYear3Convention6", "SYS", "6", 3, 6, 0, 108},
    {"FirstYearFlag", "SLM", "4", 3, 6, 1, 120},
    {"YearInLife1", "SLM", "4", 1, 6, 0, 120},
    {"PastTheEnd", "SLM", "4", 12, 6, 0, 0},       // never below 0
    {"NeverAboveLife", "SLS", "5", 2, 0, 0, 120},  // 120 - 12 + 12 + 6 is cut to 120
};

class AdrLifeTest : public exectest::StageTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(AdrLifeTest, RemainingLife) {
  const LifeCase& c = GetParam();
  AssetText[AT::MethodCode] = c.method;
  AssetText[AT::ConventionCode] = c.convention;
  AssetValue[AV::YearInLife] = c.yearInLife;
  AssetValue[AV::FirstYearMonths] = c.firstYearMonths;
  CalcFlag[CF::FirstYearFlag] = c.firstYearFlag;
  EXPECT_EQ(CMRLife(120), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdrLifeTest, ::testing::ValuesIn(kLifeCases),
                         exectest::CaseName<LifeCase>);

// ---------------------------------------------------------------------------
// The execution, through both stages.
using AdrExecTest = exectest::StageTest;

// Double declining balance with a switch to straight line, year 5 of a
// 60-month life under convention "6", 5,000 taken before; kind 1 (cost
// 1,000) retired in March, kind 2 (cost 2,000) in September. Remaining life
// 60 - 48 + 6 = 18 months, the alternatives over 18 + 6 = 24.
//   continuing: basis 7,000, accumulated 3,500: DB 1,400, SL 3,500 x 12/24 = 1,750
//   kind 1 (6 months): basis 1,000, accumulated 500: DB 100, SL 500 x 6/24 = 125
//   kind 2 (12 months): basis 2,000, accumulated 1,000: DB 400, SL 1,000 x 12/24 = 500
// The sums, 1,900 against 2,375, decide: all three portions go straight line.
TEST_F(AdrExecTest, BothKindsInOneYearSwitchOnTheirSum) {
  exectest::SetAsset("200", "6", Date(7, 1, 2020), 2024, 10000, 60);
  AssetText[AT::SwitchCode] = "1";
  AssetValue[AV::YearInLife] = 5;
  AssetValue[AV::FirstYearMonths] = 6;
  AssetValue[AV::PriorAccumDepr] = 5000;
  AssetValue[AV::PriorAccumFull] = 5000;
  AssetValue[AV::AdrRetiredCost1] = 1000;
  AssetValue[AV::AdrRetireDate1] = Date(3, 31, 2024);
  AssetValue[AV::AdrRetiredCost2] = 2000;
  AssetValue[AV::AdrRetireDate2] = Date(9, 30, 2024);
  exectest::RunStages();

  EXPECT_EQ(CalcFlag[CF::RetireFlag], 3);
  EXPECT_EQ(WorkValue[WV::SwitchDecision], 1);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 1750, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AdrRetiredDepr1], 125, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AdrRetiredDepr2], 500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::RetiredDepr], 625, 1e-9);
  EXPECT_NEAR(AssetValue[AV::YearDepr], 2375, 1e-9);
  EXPECT_NEAR(AssetValue[AV::FullBasisYearDepr], 2375, 1e-9);
  EXPECT_NEAR(AssetValue[AV::YearRatePct], 2375.0 / 7000 * 100, 1e-9);
  // From now on straight line on the remaining basis.
  EXPECT_EQ(AssetValue[AV::MethodState], 3);
  EXPECT_EQ(AssetValue[AV::AdrSwitchBase], 5000);
  EXPECT_EQ(AssetValue[AV::AdrRemainingMonths], 24);
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 24);
  EXPECT_EQ(AssetValue[AV::AdrLifeAdjusted], 1);
  // The account after the year: both kinds leave with their share of the
  // reserve and their depreciation of the year; their losses are
  // 1,000 - 625 and 2,000 - 1,500.
  EXPECT_NEAR(AssetValue[AV::AccountBasis], 7000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AdrRetiredAccum1], 625, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AdrRetiredAccum2], 1500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AdrGainLoss1], 375, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AdrGainLoss2], 500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccountReserve], 2875, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], 2375 + 2875, 1e-9);
  EXPECT_EQ(AssetValue[AV::AdrRecapture1], 0);  // losses recapture nothing
}

// A reserve of 8,500 + 1,000 of proceeds against 10,000 - 1,000: the year
// is adjusted, so the entered 1,500 is not taken; the full basis (4,000
// taken there) keeps its straight line of 2,000.
TEST_F(AdrExecTest, ReserveAdjustmentLeavesNoDepreciation) {
  exectest::SetAsset("SLM", "4", Date(7, 1, 2020), 2023, 10000, 60);
  AssetValue[AV::Salvage] = 1000;
  AssetValue[AV::PriorAccumDepr] = 8500;
  AssetValue[AV::PriorAccumFull] = 4000;
  AssetText[AT::RetireKind] = "S";
  AssetValue[AV::RetireDate] = Date(3, 31, 2023);
  AssetValue[AV::RetiredCost] = 2000;
  AssetValue[AV::SaleProceeds] = 1000;
  AssetText[AT::ManualDeprFlag] = "X";
  AssetValue[AV::EnteredDepr] = 1500;
  exectest::RunStages();

  EXPECT_EQ(WorkValue[WV::ReserveExceeded], 1);
  for (double v : {AssetValue[AV::YearDepr], AssetValue[AV::RetiredDepr], AssetValue[AV::ContinuingDepr],
                   WorkValue[WV::AdrRetiredDepr1], WorkValue[WV::AdrRetiredDepr2]})
    EXPECT_EQ(v, 0);
  EXPECT_NEAR(AssetValue[AV::FullBasisDepr], 2000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::FullBasisYearDepr], 2000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccountSalvage], 500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccountReserve], 9500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], 9500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::NetProceeds], 1000, 1e-9);
}

// An asset placed in service in the year under the half-year convention
// "4": six months of straight line, and the account as loaded.
TEST_F(AdrExecTest, HalfYearConventionFirstYear) {
  exectest::SetAsset("SLM", "4", Date(3, 15, 2023), 2023, 12000, 60);
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::FirstYearMonths], 6);
  EXPECT_EQ(AssetValue[AV::MonthsDepreciated], 6);
  EXPECT_NEAR(AssetValue[AV::YearDepr], 1200, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccountBasis], 12000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], 1200, 1e-9);
}

// Sum of the years' digits on the remaining basis under "5", year 3 of a
// 60-month life, switched with 4,000 taken (5,000 now). The remaining life
// is 60 - 24 + 0 + 6 = 42 months and the life of its own, 36, is lengthened
// once to 42. The digits of 3.5 years sum to 4 x 4 / 2 = 8, three whole
// years are left: (10,000 - 4,000) x 3 / 8 = 2,250, within the cost left
// (10,000 - 5,000).
TEST_F(AdrExecTest, RemainingBasisDigitsRunOnTheirOwnLife) {
  exectest::SetAsset("SYS", "5", Date(1, 1, 2021), 2023, 10000, 60);
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::FirstYearMonths] = 12;
  AssetValue[AV::PriorAccumDepr] = 5000;
  AssetValue[AV::PriorAccumFull] = 5000;
  AssetValue[AV::AdrSwitchBase] = 4000;
  AssetValue[AV::AdrRemainingMonths] = 36;
  exectest::RunStages();

  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 42);
  EXPECT_EQ(AssetValue[AV::AdrRemainingMonths], 42);
  EXPECT_EQ(AssetValue[AV::AdrLifeAdjusted], 1);
  EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 2250, 1e-9);
  EXPECT_NEAR(AssetValue[AV::FullBasisDepr], 2250, 1e-9);
  EXPECT_NEAR(AssetValue[AV::YearDepr], 2250, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AccumDeprEnd], 7250, 1e-9);
}

// Kind 1 (a tenth of 100,000) sold on 30 June 2024 for 12,000 after four
// years, straight line over 120 months: accumulated depreciation 3,500 +
// 500 this year, a gain of 6,000.
// Real property: the accumulated 4,000 is exactly the straight line of its
// holding period (500 + 500 + 3 x 1,000), so the gain carries no additional
// depreciation to recapture. Counted from the ordinary retirement's empty
// date the kind would seem held under a year and all 4,000 would be
// recaptured. Personal property recaptures all its depreciation, 4,000,
// within the gain.
TEST_F(AdrExecTest, KindRecaptureByPropertyType) {
  const struct {
    const char* type;
    double recapture;
  } cases[] = {{"1250", 0}, {"1245", -4000}};
  for (const auto& c : cases) {
    exectest::NextAsset();
    exectest::SetAsset("SLM", "4", Date(7, 1, 2020), 2024, 100000, 120);
    AssetText[AT::PropertyType] = c.type;
    AssetValue[AV::YearInLife] = 5;
    AssetValue[AV::FirstYearMonths] = 6;
    AssetValue[AV::PriorAccumDepr] = 35000;
    AssetValue[AV::PriorAccumFull] = 35000;
    AssetValue[AV::AdrRetiredCost1] = 10000;
    AssetValue[AV::AdrProceeds1] = 12000;
    AssetValue[AV::AdrRetireDate1] = Date(6, 30, 2024);
    exectest::RunStages();

    EXPECT_NEAR(WorkValue[WV::AdrRetiredDepr1], 500, 1e-9) << c.type;
    EXPECT_NEAR(AssetValue[AV::AdrRetiredAccum1], 4000, 1e-9) << c.type;
    EXPECT_NEAR(AssetValue[AV::AdrGainLoss1], -6000, 1e-9) << c.type;
    EXPECT_EQ(AssetValue[AV::AdrRecapture1], c.recapture) << c.type;
    EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 9000, 1e-9) << c.type;  // 90,000 x 12/120
  }
}

// An ordinary retirement that completes the account: its gain on personal
// property is section 1245 gain, all depreciation recaptured up to the
// gain. 100,000 sold on 30 June 2024 for 70,000 with 35,000 taken before
// 2024: the proceeds go into the reserve (105,000), whose excess over the
// basis less salvage (100,000) is the gain of 5,000 (Treas. Reg.
// 1.167(a)-11(d)(3)), and the adjustment leaves no depreciation for the
// year; 35,000 was taken, so all 5,000 is recaptured. Real
// property ("1250") keeps no ordinary-income recapture here.
TEST_F(AdrExecTest, OrdinaryRetirementGainOfPersonalPropertyIsRecaptured) {
  const struct {
    const char* type;
    double recapture;
  } cases[] = {{"1245", -5000}, {"LIST", -5000}, {"1250", 0}};
  for (const auto& c : cases) {
    exectest::NextAsset();
    exectest::SetAsset("SLM", "4", Date(7, 1, 2020), 2024, 100000, 120);
    AssetText[AT::PropertyType] = c.type;
    AssetValue[AV::YearInLife] = 5;
    AssetValue[AV::FirstYearMonths] = 6;
    AssetValue[AV::PriorAccumDepr] = 35000;
    AssetValue[AV::PriorAccumFull] = 35000;
    AssetValue[AV::RetireDate] = Date(6, 30, 2024);
    AssetValue[AV::RetiredCost] = 100000;
    AssetValue[AV::SaleProceeds] = 70000;
    exectest::RunStages();
    EXPECT_NEAR(AssetValue[AV::RetiredAccumDepr], 35000, 1e-9) << c.type;
    EXPECT_NEAR(AssetValue[AV::GainLoss], -5000, 1e-9) << c.type;
    EXPECT_EQ(AssetValue[AV::Recapture], c.recapture) << c.type;
  }
}

// Kind 1 (2,000) left the account in its own year: the cost carried into
// 2023 is the 8,000 still in the account. In 2023 it retires nothing more,
// whether it still carries its date of 2022, has lost it (the projection
// keeps no ADR dates after its second year) or is dated after the year:
// the account keeps its 8,000 and its reserve of 3,000, the straight line
// runs on the whole 8,000 (1,600) and the kind shows no gain or loss.
// Taken out again, it would lower the account by 2,000 every year.
TEST_F(AdrExecTest, KindOfAnotherYearIsNoRetirementOfThisOne) {
  for (double date : {Date(6, 30, 2022), 0.0, Date(3, 31, 2024)}) {
    exectest::NextAsset();
    exectest::SetAsset("SLM", "6", Date(7, 1, 2020), 2023, 8000, 60);
    AssetValue[AV::YearInLife] = 4;
    AssetValue[AV::FirstYearMonths] = 6;
    AssetValue[AV::PriorAccumDepr] = 3000;
    AssetValue[AV::PriorAccumFull] = 3000;
    AssetValue[AV::AdrRetiredCost1] = 2000;
    AssetValue[AV::AdrProceeds1] = 500;
    AssetValue[AV::AdrRetireDate1] = date;
    exectest::RunStages();

    EXPECT_EQ(CalcFlag[CF::RetireFlag], 0) << "date " << date;
    EXPECT_NEAR(AssetValue[AV::AccountBasis], 8000, 1e-9) << "date " << date;
    EXPECT_NEAR(AssetValue[AV::AccountReserve], 3000, 1e-9) << "date " << date;
    EXPECT_NEAR(AssetValue[AV::ContinuingDepr], 1600, 1e-9) << "date " << date;
    EXPECT_NEAR(AssetValue[AV::YearDepr], 1600, 1e-9) << "date " << date;
    EXPECT_NEAR(AssetValue[AV::FullBasisDepr], 1600, 1e-9) << "date " << date;
    EXPECT_EQ(AssetValue[AV::AdrRetiredAccum1], 0) << "date " << date;
    EXPECT_EQ(AssetValue[AV::AdrGainLoss1], 0) << "date " << date;
    EXPECT_EQ(AssetValue[AV::SalvageShare1], 0) << "date " << date;
    EXPECT_EQ(WorkValue[WV::AdrRetireMonths1], 0) << "date " << date;
  }
}

// Bad input: kind retirements above the cost, a salvage option out of
// range, a cost of 0; the year computes without a crash and with finite
// values only.
TEST_F(AdrExecTest, BadAccountInputStaysFinite) {
  struct Bad {
    double cost, cost1, cost2, option;
  };
  for (const Bad& b : {Bad{10000, 9000, 6000, 9}, Bad{0, 100, 100, 4}, Bad{0, 0, 0, -1}}) {
    exectest::NextAsset();
    exectest::SetAsset("SYD", "6", Date(7, 1, 2020), 2023, b.cost, 60);
    AssetValue[AV::PriorAccumDepr] = 3000;
    AssetValue[AV::AdrRetiredCost1] = b.cost1;
    AssetValue[AV::AdrRetireDate1] = Date(3, 31, 2023);
    AssetValue[AV::AdrRetiredCost2] = b.cost2;
    AssetValue[AV::AdrRetireDate2] = Date(9, 30, 2023);
    AssetValue[AV::SalvageOption] = b.option;
    exectest::RunStages();
    EXPECT_TRUE(exectest::AllFinite()) << "cost " << b.cost;
    EXPECT_GE(AssetValue[AV::YearDepr], 0);
    EXPECT_GE(AssetValue[AV::AccountBasis], 0);
  }
}

}  // namespace
