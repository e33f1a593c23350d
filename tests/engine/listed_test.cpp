// Listed property and section 179 recapture: the alternative track of cars
// and other listed property within the luxury-auto caps, with a retirement
// and a short projection period, the credit of the alternative track, the
// would-be depreciation of a section 179 amount, and the recapture when the
// business use falls, with the allowable depreciation of the earlier years.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "itc_fixture.h"

namespace {

using itctest::CreditTest;
using itctest::Date;
using itctest::RunStages;
using itctest::SetRunAsset;

using ListedTest = CreditTest;

// A MACRS car (5-year class) placed in service on 15 March 1994; the tax
// year computed and the year in life; business and qualified use in
// percent. Later years carry the months and lives of the earlier ones.
void SetCar(double cost, int taxYear, double yearInLife, double businessUse, double qualifiedUse) {
  SetRunAsset("MCR", "B", Date(3, 15, 1994), taxYear, cost, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::BusinessUsePct] = businessUse;
  AssetValue[AV::QualifiedUsePct] = qualifiedUse;
  AssetValue[AV::YearInLife] = yearInLife;
  if (yearInLife > 1) {
    const double left = 60 - 6 - 12 * (yearInLife - 2);
    AssetValue[AV::FirstYearMonths] = 6;
    AssetValue[AV::RemainingLifeMonths] = left;
    AssetValue[AV::ListedLifeMonths] = 60;
    AssetValue[AV::ListedRemainingMonths] = left;
  }
}

// Listed property other than a car: MACRS 7-year class, placed in service on
// 1 July 1992, computed in 1994 (year 3): the alternative life is 12 years.
void SetListed3rdYear(double cost, double altPrior, double altPriorFull) {
  SetRunAsset("MCR", "C", Date(7, 1, 1992), 1994, cost, 84);
  AssetText[AT::PropertyType] = "LIST";
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::FirstYearMonths] = 6;
  AssetValue[AV::RemainingLifeMonths] = 84 - 18;
  AssetValue[AV::ListedLifeMonths] = 144;
  AssetValue[AV::ListedRemainingMonths] = 144 - 18;
  AssetValue[AV::AltPriorAccum] = altPrior;
  AssetValue[AV::AltPriorAccumFull] = altPriorFull;
}

// ---------------------------------------------------------------------------
// The alternative track.

TEST_F(ListedTest, CarFirstYearWithinTheCaps) {
  struct Case {
    const char* name;
    double cost;
    double use;
    double altBasis;
    double altYear;
    double altYearFull;
  } cases[] = {
      // ADS over 5 years, half a year: cost x 6 / 60.
      {"below the cap", 20000, 100, 20000, 2000, 2000},
      // 3,200 on the business share against 2,960 x 80 % (the caps of
      // 1994); 4,000 on the full basis against 2,960.
      {"cap on both tracks", 40000, 80, 32000, 2368, 2960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCar(c.cost, 1994, 0, c.use, c.use);
    RunStages();
    ASSERT_EQ(CalcFlag[CF::ExecPath], 2);
    EXPECT_EQ(AssetText[AT::ListedAltMethod], "ADS");
    EXPECT_EQ(AssetValue[AV::ListedLifeMonths], 60);
    EXPECT_NEAR(AssetValue[AV::AltBasis], c.altBasis, 1e-9);
    EXPECT_NEAR(AssetValue[AV::AltYearDepr], c.altYear, 1e-9);
    EXPECT_NEAR(AssetValue[AV::AltYearFull], c.altYearFull, 1e-9);
    EXPECT_NEAR(AssetValue[AV::AltRemainingBasis], c.cost, 1e-9);
    EXPECT_NEAR(AssetValue[AV::AltAccumEnd], c.altYear, 1e-9);
  }
}

TEST_F(ListedTest, PartialRetirementSplitsTheAlternativeYear) {
  // Half of the asset sold on 30 June 1994: the retired half gets half a
  // year (14,400 / 2 x 6 / 144 = 300), the continuing half a whole year
  // (600).
  SetListed3rdYear(14400, 1800, 1800);
  AssetValue[AV::RetireDate] = Date(6, 30, 1994);
  AssetValue[AV::RetiredCost] = 7200;
  AssetValue[AV::SaleProceeds] = 5000;
  RunStages();
  ASSERT_EQ(CalcFlag[CF::RetireFlag], 2);
  EXPECT_NEAR(AssetValue[AV::AltRetiredBasis], 7200, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltRetiredAccumBegin], 900, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltRetiredDepr], 300, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AltContinuingDepr], 600, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltYearDepr], 900, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltRetiredFull], 300, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltYearFull], 900, 1e-9);
  // Both halves' full bases left: 7,200 - 900 each.
  EXPECT_NEAR(AssetValue[AV::AltRemainingBasis], 12600, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltAccumEnd], 2700, 1e-9);
}

TEST_F(ListedTest, AlternativeYearNeverExceedsTheFullBasisLeft) {
  // The business-use track has 1,400 left, the full basis only 400.
  SetListed3rdYear(14400, 13000, 14000);
  RunStages();
  EXPECT_NEAR(AssetValue[AV::AltRemainingBasis], 400, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltYearDepr], 400, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AltContinuingDepr], 400, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltYearFull], 400, 1e-9);
}

TEST_F(ListedTest, ShortProjectionPeriodTakesItsMonths) {
  // January to June of a whole year of 1,200.
  SetListed3rdYear(14400, 1800, 1800);
  AssetValue[AV::PeriodEndDate] = Date(6, 30, 1994);
  AssetValue[AV::PeriodMonths] = 6;
  RunStages();
  EXPECT_NEAR(AssetValue[AV::AltYearDepr], 600, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltAccumBegin], 1800, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltAccumEnd], 2400, 1e-9);
}

TEST_F(ListedTest, CreditOfTheAlternativeTrackOnTheInvestmentUse) {
  // A 1985 ACRS car, 80 % investment and business use: 10 % of 8,000,
  // within the automobile credit limit of 675 (at the use of 1 that the
  // alternative track passes); half of it reduces the alternative basis.
  SetRunAsset("ACR", "B", Date(6, 1, 1985), 1985, 10000, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetText[AT::ItcCode] = "N";
  AssetValue[AV::ItcElection] = 1;
  AssetValue[AV::InvestmentUsePct] = 80;
  AssetValue[AV::BusinessUsePct] = 80;
  AssetValue[AV::QualifiedUsePct] = 80;
  RunStages();
  ASSERT_EQ(CalcFlag[CF::ItcFlag], 1);
  EXPECT_EQ(WorkValue[WV::AltFamily], 5);
  EXPECT_EQ(AssetText[AT::ListedAltMethod], "SLA");
  EXPECT_NEAR(AssetValue[AV::AltItcQualifiedInvestment], 8000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltItcCredit], 675, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltItcReduction], 337.5, 1e-9);
  EXPECT_NEAR(AssetValue[AV::AltBasis], 8000 - 337.5, 1e-9);
  // The full-basis track: 10 % of 10,000 within the same limit, half of it.
  EXPECT_NEAR(WorkValue[WV::AltFullItcReduction], 337.5, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AltFullBasis], 10000 - 337.5, 1e-9);
}

// ---------------------------------------------------------------------------
// Section 179 property.

TEST_F(ListedTest, WouldBeDepreciationOfTheSection179Amount) {
  struct Case {
    const char* name;
    double altPrior;
    double minBook;
    double altYear;
  } cases[] = {
      // Double declining balance of year 2: (10,000 - 2,000) x 2 x 12 / 60.
      {"declining balance", 2000, 0, 3200},
      {"nearly depreciated", 9000, 0, 400},
      // 600 would be left, not above the minimum-book threshold.
      {"small remainder written off", 9000, 700, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRunAsset("MCR", "B", Date(3, 15, 1994), 1995, 30000, 60);
    AssetValue[AV::YearInLife] = 2;
    AssetValue[AV::FirstYearMonths] = 6;
    AssetValue[AV::RemainingLifeMonths] = 54;
    AssetValue[AV::Sec179Elected] = 10000;
    AssetValue[AV::Sec179Expense] = 10000;
    AssetValue[AV::PriorAccumDepr] = 14000;
    AssetValue[AV::PriorAccumFull] = 14000;
    AssetValue[AV::AltPriorAccum] = c.altPrior;
    EntityValue[EV::MinBookThreshold] = c.minBook;
    RunStages();
    ASSERT_EQ(CalcFlag[CF::ExecPath], 3);
    EXPECT_NEAR(AssetValue[AV::AltBusinessCost], 10000, 1e-9);
    EXPECT_NEAR(AssetValue[AV::AltYearDepr], c.altYear, 1e-9);
    EXPECT_EQ(AssetValue[AV::ExcessRecapture], 0);
  }
}

// ---------------------------------------------------------------------------
// The recapture when business use falls.

TEST_F(ListedTest, CarWhoseUseFallsFrom80To40Percent) {
  struct Case {
    const char* name;
    double priorAccum;
    double altPrior;
    double excess;
  } cases[] = {
      {"more taken than allowed", 5000, 3000, 2000},
      {"less taken than allowed", 5000, 6000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCar(20000, 1996, 3, 40, 80);
    AssetValue[AV::PriorAccumDepr] = c.priorAccum;
    AssetValue[AV::PriorAccumFull] = c.priorAccum;
    AssetValue[AV::AltPriorAccum] = c.altPrior;
    RunStages();
    ASSERT_EQ(CalcFlag[CF::ListedFlag], 1);
    EXPECT_EQ(AssetValue[AV::MethodState], 9);
    EXPECT_NEAR(AssetValue[AV::ExcessRecapture], c.excess, 1e-9);
    // Straight line of the 18 months before the year, within the caps:
    // 20,000 / 60 x 18.
    EXPECT_NEAR(AssetValue[AV::AltPriorAccumFull], 6000, 1e-9);
    EXPECT_EQ(AssetValue[AV::Sec179Expense], 0);
  }
}

TEST_F(ListedTest, AcrsCarWhoseUseFallsGetsMethodState8) {
  SetRunAsset("ACR", "B", Date(6, 1, 1985), 1987, 10000, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::BusinessUsePct] = 40;
  AssetValue[AV::QualifiedUsePct] = 80;
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::PriorAccumDepr] = 5800;
  AssetValue[AV::AltPriorAccum] = 3000;
  RunStages();
  ASSERT_EQ(CalcFlag[CF::ListedFlag], 1);
  EXPECT_EQ(AssetValue[AV::MethodState], 8);
  EXPECT_NEAR(AssetValue[AV::ExcessRecapture], 2800, 1e-9);
  // The ACRS straight-line percentages of years 1 and 2 (10 % and 20 %)
  // within the caps of 1985 (3,200 and 4,800).
  EXPECT_NEAR(AssetValue[AV::AltPriorAccumFull], 3000, 1e-9);
}

TEST_F(ListedTest, RecaptureBaseEntered) {
  struct Case {
    const char* name;
    double override;
    const char* flag;
    double excess;
  } cases[] = {
      {"0 with its flag", 0, "X", 0},
      {"amount without the flag", 700, "", 700},
      {"0 without the flag: computed", 0, "", 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCar(20000, 1996, 3, 40, 80);
    AssetValue[AV::PriorAccumDepr] = 5000;
    AssetValue[AV::AltPriorAccum] = 3000;
    AssetValue[AV::RecaptureBaseOverride] = c.override;
    AssetText[AT::RecaptureBaseOverrideFlag] = c.flag;
    RunStages();
    EXPECT_NEAR(AssetValue[AV::ExcessRecapture], c.excess, 1e-9);
  }
}

TEST_F(ListedTest, FirstYearKeepsTheFullBasisAccumulated) {
  // A requested recapture in the year placed in service: nothing to
  // recompute from earlier years.
  SetCar(20000, 1994, 0, 100, 100);
  AssetText[AT::EnterpriseZoneFlag] = "R";
  AssetValue[AV::AltPriorAccumFull] = 1234;
  RunStages();
  EXPECT_EQ(AssetValue[AV::YearInLife], 1);
  EXPECT_EQ(AssetValue[AV::AltPriorAccumFull], 1234);
  EXPECT_EQ(AssetValue[AV::MethodState], 9);
}

TEST_F(ListedTest, UseAboveOneHalfRecapturesNothing) {
  SetCar(20000, 1996, 3, 60, 80);
  AssetValue[AV::PriorAccumDepr] = 5000;
  AssetValue[AV::AltPriorAccum] = 3000;
  AssetValue[AV::AltPriorAccumFull] = 4321;
  RunStages();
  EXPECT_EQ(AssetValue[AV::ExcessRecapture], 0);
  EXPECT_EQ(AssetValue[AV::AltPriorAccumFull], 4321);
  EXPECT_NE(AssetValue[AV::MethodState], 9);
}

TEST_F(ListedTest, Section179PropertyWhoseUseFallsTo40Percent) {
  // The decline step on its own: the expense of the year kept aside.
  itctest::ClearAsset();
  CalcFlag[CF::ListedFlag] = 2;
  CalcFlag[CF::MethodClass] = 1;
  AssetValue[AV::BusinessUsePct] = 0.4;
  AssetValue[AV::QualifiedUsePct] = 0.8;
  AssetValue[AV::YearInLife] = 2;
  AssetValue[AV::Sec179Elected] = 10000;
  AssetValue[AV::Sec179Expense] = 10000;
  AssetValue[AV::AltPriorAccum] = 2000;
  BusinessUseDecline();
  EXPECT_EQ(AssetValue[AV::Sec179Saved], 10000);
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 0);
  EXPECT_EQ(AssetValue[AV::ExcessRecapture], 8000);
  EXPECT_EQ(AssetValue[AV::MethodState], 0);

  // The same asset through both stages.
  SetRunAsset("MCR", "B", Date(3, 15, 1994), 1995, 30000, 60);
  AssetValue[AV::BusinessUsePct] = 40;
  AssetValue[AV::QualifiedUsePct] = 80;
  AssetValue[AV::YearInLife] = 2;
  AssetValue[AV::FirstYearMonths] = 6;
  AssetValue[AV::RemainingLifeMonths] = 54;
  AssetValue[AV::Sec179Elected] = 10000;
  AssetValue[AV::PriorAccumDepr] = 14000;
  AssetValue[AV::AltPriorAccum] = 2000;
  RunStages();
  ASSERT_EQ(CalcFlag[CF::ExecPath], 3);
  EXPECT_EQ(AssetValue[AV::ExcessRecapture], 8000);
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 0);
}

TEST_F(ListedTest, Section179ExpenseKeptAsideIsTheExpenseOfTheYear) {
  // The decline step keeps what the year's execution left as the expense.
  // A use of one half or less allows no expense in the year (the regular
  // path sets it to 0 before the decline step runs), so nothing is kept; a
  // requested recapture at full use keeps the expense of the election.
  struct Case {
    const char* name;
    double businessUse;
    const char* request;
    double saved;
  } cases[] = {
      {"use fallen to 40 %", 40, "", 0},
      {"recapture requested at full use", 100, "R", 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRunAsset("MCR", "B", Date(3, 15, 1994), 1995, 30000, 60);
    AssetValue[AV::BusinessUsePct] = c.businessUse;
    AssetValue[AV::QualifiedUsePct] = 80;
    AssetText[AT::EnterpriseZoneFlag] = c.request;
    AssetValue[AV::YearInLife] = 2;
    AssetValue[AV::FirstYearMonths] = 6;
    AssetValue[AV::RemainingLifeMonths] = 54;
    AssetValue[AV::Sec179Elected] = 10000;
    AssetValue[AV::Sec179Expense] = 10000;
    AssetValue[AV::PriorAccumDepr] = 14000;
    AssetValue[AV::AltPriorAccum] = 2000;
    RunStages();
    ASSERT_EQ(CalcFlag[CF::ExecPath], 3);
    EXPECT_EQ(AssetValue[AV::Sec179Saved], c.saved);
    EXPECT_EQ(AssetValue[AV::Sec179Expense], 0);
    EXPECT_EQ(AssetValue[AV::ExcessRecapture], 8000);
  }
}

// ---------------------------------------------------------------------------
// Allowable depreciation of the earlier years.

TEST_F(ListedTest, EarlierYearsAllowableOfAMacrsCar) {
  struct Case {
    const char* name;
    const char* type;
    double cost;
    double allowable;
  } cases[] = {
      // 1,000 a month for 18 months; the caps of 1994 took 6,000 - 2,960 of
      // the first year and 12,000 - 4,700 of the second.
      {"car above the caps", "AUTO", 60000, 18000 - 3040 - 7300},
      {"car below the caps", "AUTO", 20000, 6000},
      {"listed property: no caps", "LIST", 60000, 18000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCar(c.cost, 1996, 3, 40, 80);
    AssetText[AT::PropertyType] = c.type;
    CalcDepr1();
    EXPECT_NEAR(CMMCRS280F(ScratchValue, AssetValue, WorkValue), c.allowable, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// Bad input.

TEST_F(ListedTest, BadListedInputComputesWithoutHarm) {
  struct Case {
    const char* name;
    double use;
    double listedLife;
    double listedRemaining;
    double yearInLife;
  } cases[] = {
      {"business use 0", 0, 60, 42, 3},
      {"remaining beyond the life", 40, 60, 400, 3},
      {"negative remaining", 40, 60, -12, 3},
      {"year in life far beyond the life", 40, 60, 0, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCar(20000, 1996, c.yearInLife, c.use, 80);
    AssetValue[AV::ListedLifeMonths] = c.listedLife;
    AssetValue[AV::ListedRemainingMonths] = c.listedRemaining;
    AssetValue[AV::PriorAccumDepr] = 5000;
    RunStages();
    for (double v : AssetValue) ASSERT_TRUE(std::isfinite(v));
    for (double v : WorkValue) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GE(AssetValue[AV::ExcessRecapture], 0);
  }
}

}  // namespace
