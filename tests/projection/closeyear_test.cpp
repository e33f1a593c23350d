// Year-end roll-forward of an asset's array form.
#include <gtest/gtest.h>

#include "database/entity.h"
#include "database/records.h"
#include "projection/closeyear.h"
#include "projection/project.h"

namespace {
// A non-ADR asset of 10,000 in service since 1 March 1994, closing the
// fiscal year ending 31 December 1995 (the year before ended 31 December
// 1994).
void SetUpAsset(int32_t inService = 3011994) {
  ResetProjection();
  ResetEntityState();
  ResetFARecords();
  auto& P = Projection;
  SplitDateParts(inService, P.InServiceParts);
  SplitDateParts(12311994, P.PrevFyEndParts);
  SplitDateParts(12311995, P.CurFyEndParts);
  auto& M = FAMethArr;
  M.MethodCode = "MF5";
  M.ConventionCode = "1";
  M.Cost = 10000;
  M.Salvage = 1000;
  M.PriorAccumDepr = 2000;
  M.PriorAccumFull = 2000;
  M.YearDepr = 3200;
  M.ContinuingDepr = 3200;
  M.FullBasisYearDepr = 3200;
  M.FullBasisDepr = 3200;
  M.RemainingLifeMonths = 54;
  M.MonthsDepreciated = 12;
  M.YearInLife = 2;
  M.BusinessUsePct = 100;
  M.QualifiedUsePct = 100;
  M.InvestmentUsePct = 100;
}

void Retire(int32_t date, double retiredCost, const char* kind = "S") {
  FARetArr.RetireDate = date;
  FARetArr.RetiredCost = retiredCost;
  FARetArr.RetireKind = kind;
  FARetArr.SaleProceeds = 500;
  SplitDateParts(date, Projection.RetireParts);
}
}  // namespace

TEST(CloseYear, RegularYearMovesDepreciationIntoPriorAndShrinksLife) {
  SetUpAsset();
  CloseYear();
  const auto& M = FAMethArr;
  EXPECT_DOUBLE_EQ(M.PriorAccumDepr, 5200);  // continuing depreciation + prior
  EXPECT_DOUBLE_EQ(M.PriorAccumFull, 5200);
  EXPECT_DOUBLE_EQ(M.YearDepr, 0);
  EXPECT_DOUBLE_EQ(M.Amount233, 3200);       // the closed year's depreciation kept
  EXPECT_DOUBLE_EQ(M.RemainingLifeMonths, 42);
  EXPECT_DOUBLE_EQ(M.MonthsDepreciated, 0);
  EXPECT_EQ(M.Number317, "B");               // 12 months
  EXPECT_DOUBLE_EQ(M.YearInLife, 3);
  EXPECT_DOUBLE_EQ(M.Cost, 10000);
  EXPECT_DOUBLE_EQ(M.Number138, 1);
}

TEST(CloseYear, AssetNotYetInServiceIsLeftUntouched) {
  SetUpAsset(3011996);
  CloseYear();
  EXPECT_DOUBLE_EQ(FAMethArr.PriorAccumDepr, 2000);
  EXPECT_DOUBLE_EQ(FAMethArr.YearDepr, 3200);
  EXPECT_DOUBLE_EQ(FAMethArr.YearInLife, 2);
}

TEST(CloseYear, PartialRetirementKeepsTheRemainingShareAndIsCleared) {
  SetUpAsset();
  FAMethArr.Sec179Expense = 400;
  FAMethArr.Sec179Elected = 400;
  Retire(6301995, 2500);
  CloseYear();
  const auto& M = FAMethArr;
  EXPECT_DOUBLE_EQ(Projection.RetiredFraction, 0.25);
  EXPECT_DOUBLE_EQ(Projection.RetProceeds, 500);
  EXPECT_DOUBLE_EQ(M.Cost, 7500);
  EXPECT_DOUBLE_EQ(M.Salvage, 750);
  EXPECT_DOUBLE_EQ(M.Sec179Expense, 300);
  EXPECT_DOUBLE_EQ(M.Sec179Elected, 300);
  EXPECT_DOUBLE_EQ(M.PriorAccumDepr, 3200 + 1500);  // continuing + 75 % of the prior
  EXPECT_DOUBLE_EQ(M.PriorAccumFull, 3200 + 1500);
  // A partial retirement is over with the year.
  EXPECT_DOUBLE_EQ(FARetArr.RetireDate, 0);
  EXPECT_DOUBLE_EQ(FARetArr.RetiredCost, 0);
  EXPECT_DOUBLE_EQ(FARetArr.SaleProceeds, 0);
  EXPECT_EQ(FARetArr.RetireKind, "");
  EXPECT_DOUBLE_EQ(M.ContinuingDepr, 0);
}

TEST(CloseYear, WholeRetirementKeepsAmountsAndRetirementData) {
  SetUpAsset();
  Retire(6301995, 10000);
  CloseYear();
  const auto& M = FAMethArr;
  EXPECT_DOUBLE_EQ(Projection.RetiredFraction, 0);
  EXPECT_DOUBLE_EQ(M.Cost, 10000);
  EXPECT_DOUBLE_EQ(M.Salvage, 1000);
  EXPECT_DOUBLE_EQ(M.PriorAccumDepr, 3200 + 2000);  // the year's depreciation + prior
  EXPECT_DOUBLE_EQ(FARetArr.RetireDate, 6301995);
  EXPECT_DOUBLE_EQ(FARetArr.RetiredCost, 10000);
}

TEST(CloseYear, TransferIsClearedEvenWhenWhole) {
  SetUpAsset();
  Retire(6301995, 10000, "T");
  CloseYear();
  EXPECT_DOUBLE_EQ(FARetArr.RetireDate, 0);
}

TEST(CloseYear, RetirementAfterTheClosingYearIsNotTaken) {
  SetUpAsset();
  Retire(3011996, 2500);
  CloseYear();
  EXPECT_DOUBLE_EQ(Projection.RetiredFraction, 0);
  EXPECT_DOUBLE_EQ(FAMethArr.Cost, 10000);
  EXPECT_DOUBLE_EQ(FARetArr.RetireDate, 3011996);
}

TEST(CloseYear, Sec179ExpenseOfTheFirstYearEntersPriorOnceReducedTwice) {
  SetUpAsset(3011995);  // placed in service in the closing year
  auto& M = FAMethArr;
  M.Sec179Expense = 1000;
  M.Sec179Elected = 0;
  M.PriorAccumDepr = 0;
  M.PriorAccumFull = 0;
  M.ContinuingDepr = 1800;
  M.FullBasisDepr = 1800;
  Retire(9301995, 2500);
  CloseYear();
  EXPECT_DOUBLE_EQ(M.Sec179Elected, 750);     // elected = expense, then reduced
  EXPECT_DOUBLE_EQ(M.Sec179Expense, 750);
  EXPECT_DOUBLE_EQ(M.PriorAccumDepr, 1800 + 562.5);
  EXPECT_DOUBLE_EQ(M.PriorAccumFull, 1800 + 562.5);
}

TEST(CloseYear, YearInLife) {
  struct Case { double before, after; } cases[] = {{0, 0}, {1, 2}, {98, 99}, {99, 99}};
  for (const auto& c : cases) {
    SetUpAsset();
    FAMethArr.YearInLife = c.before;
    CloseYear();
    EXPECT_DOUBLE_EQ(FAMethArr.YearInLife, c.after) << c.before;
  }
}

TEST(CloseYear, MethodSwitchBecomesPermanent) {
  struct Case { double state; const char* method; } cases[] = {{3, "SLS"}, {4, "SLS"}, {5, "SYS"}, {7, "SYS"}};
  for (const auto& c : cases) {
    SetUpAsset();
    FAMethArr.MethodState = c.state;
    FAMethArr.MethodCode = "DB2";
    CloseYear();
    EXPECT_EQ(FAMethArr.MethodCode, c.method) << c.state;
    EXPECT_EQ(FAMethAsset.Code88, "DB2");
    EXPECT_EQ(FAMethAsset.Flag91, "Y");
    EXPECT_DOUBLE_EQ(FAMethArr.MethodState, 0);
    EXPECT_DOUBLE_EQ(FAMethArr.Amount307, 2000);  // the prior depreciation at the switch
  }
  SetUpAsset();
  FAMethArr.MethodCode = "SLS";
  FAMethAsset.Flag91 = "Y";
  CloseYear();
  EXPECT_EQ(FAMethAsset.Flag91, " ");
}

TEST(CloseYear, UsePercentages) {
  struct Case { double business, qualified, investment, qualifiedAfter, businessAfter, investmentAfter; } cases[] = {
      {60, 100, 100, 60, 60, 100},
      {60, 40, 100, 40, 60, 100},
      {0, 0, 0, 100, 100, 100},
  };
  for (const auto& c : cases) {
    SetUpAsset();
    FAMethArr.BusinessUsePct = c.business;
    FAMethArr.QualifiedUsePct = c.qualified;
    FAMethArr.InvestmentUsePct = c.investment;
    CloseYear();
    EXPECT_DOUBLE_EQ(FAMethArr.QualifiedUsePct, c.qualifiedAfter);
    EXPECT_DOUBLE_EQ(FAMethArr.BusinessUsePct, c.businessAfter);
    EXPECT_DOUBLE_EQ(FAMethArr.Percent285, c.businessAfter);
    EXPECT_DOUBLE_EQ(FAMethArr.InvestmentUsePct, c.investmentAfter);
  }
}

TEST(CloseYear, MonthsCodeAndRemainingLife) {
  struct Case { double months; const char* code; double remaining; } cases[] = {
      {12, "B", 42}, {11, "A", 43}, {10, "C", 44}, {6, " 6", 48}, {0, " 0", 54}, {60, "", 0}};
  for (const auto& c : cases) {
    SetUpAsset();
    FAMethArr.MonthsDepreciated = c.months;
    FAMethArr.Number317 = "";
    CloseYear();
    EXPECT_EQ(FAMethArr.Number317, c.code) << c.months;
    EXPECT_DOUBLE_EQ(FAMethArr.RemainingLifeMonths, c.remaining) << c.months;
  }
}

TEST(CloseYear, UnitsOfProduction) {
  SetUpAsset();
  FAMethArr.MethodCode = "UP1";
  FAUPArr.TotalUnits = 1000;
  FAUPArr.Amount137 = 900;
  FAUPArr.PeriodUnits = 300;
  CloseYear();
  EXPECT_DOUBLE_EQ(FAUPArr.Amount137, 1000);  // capped at the total
  EXPECT_DOUBLE_EQ(FAUPArr.Amount151, 300);
  EXPECT_DOUBLE_EQ(FAUPArr.PeriodUnits, 0);

  SetUpAsset();
  FAMethArr.MethodCode = "UP2";
  FAUPArr.TotalUnits = 1000;
  FAUPArr.Amount137 = 800;
  CloseYear();
  EXPECT_DOUBLE_EQ(FAUPArr.TotalUnits, 800);
  EXPECT_DOUBLE_EQ(FAUPArr.Amount137, 0);
}

TEST(CloseYear, InvestmentCreditOfTheYearBecomesPrior) {
  SetUpAsset();
  auto& I = FAITCArr;
  I.ItcCredit = 700;
  I.RetiredItcCredit = 100;
  I.ItcRate = 10;
  I.ItcRatePctEntered = 0;
  I.ItcRecaptureEntered = 50;
  CloseYear();
  EXPECT_DOUBLE_EQ(I.Amount179, 700);
  EXPECT_DOUBLE_EQ(I.ItcCreditEntered, 600);  // qualified use above half
  EXPECT_DOUBLE_EQ(I.ItcCredit, 0);
  EXPECT_DOUBLE_EQ(I.ItcRatePctEntered, 10);
  EXPECT_DOUBLE_EQ(I.ItcRate, 0);
  EXPECT_DOUBLE_EQ(I.Amount233, 50);
  EXPECT_DOUBLE_EQ(I.ItcRecaptureEntered, 0);
}

TEST(CloseYear, ListedPropertyOnItsAlternativeMethodKeepsIt) {
  SetUpAsset();
  auto& M = FAMethArr;
  M.MethodState = 8;
  M.PropertyType = "AUTO";
  FA280FArr.ListedAltMethod = "ADS";
  FA280FArr.ListedLifeMonths = 72;
  FA280FArr.ListedRemainingMonths = 40;
  FA280FArr.AltYearDepr = 900;
  FALaserArr.AltPriorAccum = 1000;
  CloseYear();
  EXPECT_EQ(M.MethodCode, "ADS");
  EXPECT_DOUBLE_EQ(M.LifeMonths, 72);
  EXPECT_DOUBLE_EQ(M.RemainingLifeMonths, 28);  // 40 less the 12 months of the year
  EXPECT_DOUBLE_EQ(M.PriorAccumDepr, 1900);      // alternative prior + the year's alternative depreciation
  EXPECT_DOUBLE_EQ(M.MethodState, 0);
}

TEST(CloseYear, AdrAssetRollsItsVintageAccountForward) {
  struct Case { int32_t inService; double prior, full; } cases[] = {
      // placed in service in the closing year: the section 179 expense
      // (reduced) starts the reserve; otherwise the prior reserve goes on.
      {3011995, 1800 + 0 + 400, 1800 + 0 + 400},
      {3011994, 1800 + 0 + 2000, 1800 + 0 + 2000},
  };
  for (const auto& c : cases) {
    SetUpAsset(c.inService);
    Projection.AdrConventionFlag = 1;
    auto& M = FAMethArr;
    auto& A = FAADRArr;
    M.ConventionCode = "4";
    M.Sec179Expense = 400;
    M.ContinuingDepr = 1800;
    M.FullBasisDepr = 1800;
    A.AccountBasis = 9000;
    A.AccountSalvage = 900;
    A.PriorProceeds = 50;
    A.ProceedsToDate = 70;
    A.PriorRetired = 5;
    A.RetiredToDate = 7;
    CloseYear();
    EXPECT_DOUBLE_EQ(A.Amount145, 10000) << c.inService;  // the cost before the account took over
    EXPECT_DOUBLE_EQ(M.Cost, 9000);
    EXPECT_DOUBLE_EQ(M.Salvage, 900);
    EXPECT_DOUBLE_EQ(A.Amount411, 50);
    EXPECT_DOUBLE_EQ(A.PriorProceeds, 70);
    EXPECT_DOUBLE_EQ(A.Amount313, 5);
    EXPECT_DOUBLE_EQ(A.PriorRetired, 7);
    EXPECT_DOUBLE_EQ(A.RetiredToDate, 0);
    EXPECT_DOUBLE_EQ(M.PriorAccumDepr, c.prior);
    EXPECT_DOUBLE_EQ(A.AccountReserve, c.prior);
    EXPECT_DOUBLE_EQ(M.PriorAccumFull, c.full);
    EXPECT_DOUBLE_EQ(M.YearDepr, 0);
    EXPECT_DOUBLE_EQ(M.Amount233, 3200);
  }
}

// An ADR retirement of kind 1 takes the kind's share of the opening reserve
// (and its recapture out of the exclusion) in the year of its date only,
// with or without an ordinary retirement; once its year closes the kind's
// cost and date are cleared, so no later year takes it again.
TEST(CloseYear, AdrKindLeavesTheAccountInTheYearOfItsDate) {
  struct Case {
    const char* name;
    int32_t kindDate, retireDate;
    double fraction, prior, exclusion, costLeft;
  } cases[] = {
      // 1,800 of the year + 2,000 x (1 - 2,000 / 10,000); 1,000 - 300 recaptured.
      {"dated in the year", 6301995, 0, 0.2, 1800 + 1600, 700, 0},
      {"dated after the year", 6301996, 0, 0, 1800 + 2000, 1000, 2000},
      // A kind without a date never left the account; the ordinary partial
      // retirement puts its proceeds (500) into the reserve.
      {"no date, ordinary retirement", 0, 6301995, 0, 1800 + 500 + 2000, 1000, 2000},
  };
  for (const auto& c : cases) {
    SetUpAsset();
    Projection.AdrConventionFlag = 1;
    auto& M = FAMethArr;
    auto& A = FAADRArr;
    M.ConventionCode = "4";
    M.ContinuingDepr = 1800;
    M.FullBasisDepr = 1800;
    A.AccountBasis = 8000;
    A.AdrRetiredCost1 = 2000;
    A.AdrRetireDate1 = c.kindDate;
    A.AdrRecapture1 = 300;
    FARetArr.RecaptureExclusion = 1000;
    if (c.retireDate != 0) Retire(c.retireDate, 1000);
    CloseYear();
    EXPECT_DOUBLE_EQ(Projection.RetiredFraction, c.fraction) << c.name;
    EXPECT_DOUBLE_EQ(M.PriorAccumDepr, c.prior) << c.name;
    EXPECT_DOUBLE_EQ(M.PriorAccumFull, c.prior) << c.name;
    EXPECT_DOUBLE_EQ(FARetArr.RecaptureExclusion, c.exclusion) << c.name;
    EXPECT_DOUBLE_EQ(A.AdrRetiredCost1, c.costLeft) << c.name;
    EXPECT_EQ(A.AdrRetireDate1 == 0, c.costLeft == 0 || c.kindDate == 0) << c.name;
  }
}
