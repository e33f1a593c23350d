// Section 179 expense against the book's limits and running totals, the
// luxury-auto caps by date placed in service, and the cap shared between
// the expense and the depreciation.
#include <gtest/gtest.h>

#include <string>

#include "engine/sec179.h"
#include "exec_fixture.h"
#include "platform/screen/screen.h"

namespace {

using exectest::Date;
using exectest::SetAsset;

class Sec179Test : public exectest::StageTest {
 protected:
  void SetUp() override {
    exectest::StageTest::SetUp();
    ScreenTestReset(25);
    // The limits the projection sets before every asset and book.
    EntityValue[EV::Sec179LimitPre1987] = 5000;
    EntityValue[EV::Sec179Limit] = 37500;
    EntityValue[EV::Sec179RegularLimit] = 17500;
  }
  static std::string MessageLine() { return ScreenTestRow(SCREENLINES - 1); }
  static bool LimitMessageShown() { return MessageLine().find("TOTAL SECTION 179 EXP > ") != std::string::npos; }
};

struct CarCase {
  const char* name;
  const char* method;
  const char* convention;
  double inService;
  int taxYear;
  double yearInLife;
  double use;
  double extra;
  double table[5];  // credit limit, caps of years 1, 2, 3, 4 on
  double autoCap;
  double autoCapFull;
};
class AutoCapTest : public Sec179Test, public ::testing::WithParamInterface<CarCase> {};

TEST_P(AutoCapTest, CapsByDatePlacedInService) {
  const CarCase& c = GetParam();
  SetAsset(c.method, c.convention, c.inService, c.taxYear, 30000, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::YearInLife] = c.yearInLife;
  AssetValue[AV::BusinessUsePct] = c.use;
  EntityValue[EV::AutoCapExtra] = c.extra;
  CalcDepr1();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(WorkValue[WV::AutoCapTable + k], c.table[k]) << "entry " << k + 1;
  EXPECT_NEAR(WorkValue[WV::AutoCap], c.autoCap, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AutoCapFull], c.autoCapFull, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AutoCapStart], c.autoCap, 1e-9);
  EXPECT_NEAR(WorkValue[WV::AutoCapFullStart], c.autoCapFull, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cars, AutoCapTest,
    ::testing::Values(
        // Placed in service 15 March 1994: the row of 1994 (the published
        // caps of 1994; tests/engine/reference/luxury_auto_limits_1984_1999.csv).
        CarCase{"Y1994Full", "MCR", "B", Date(3, 15, 1994), 1994, 1, 100, 0, {675, 2960, 4700, 2850, 1675}, 2960, 2960},
        CarCase{"Y1994Use60", "MCR", "B", Date(3, 15, 1994), 1994, 1, 60, 0, {675, 2960, 4700, 2850, 1675}, 1776, 2960},
        CarCase{"Y1994Second", "MCR", "B", Date(3, 15, 1994), 1995, 2, 100, 0, {675, 2960, 4700, 2850, 1675}, 4700, 4700},
        CarCase{"Y1994Third", "MCR", "B", Date(3, 15, 1994), 1996, 3, 100, 0, {675, 2960, 4700, 2850, 1675}, 2850, 2850},
        CarCase{"Y1994Fifth", "MCR", "B", Date(3, 15, 1994), 1998, 5, 100, 0, {675, 2960, 4700, 2850, 1675}, 1675, 1675},
        CarCase{"ExtraDoubles", "MCR", "B", Date(3, 15, 1994), 1994, 1, 100, 1, {675, 2960, 4700, 2850, 1675}, 5920, 5920},
        CarCase{"Y1993", "MCR", "B", Date(3, 15, 1993), 1993, 1, 100, 0, {675, 2860, 4600, 2750, 1675}, 2860, 2860},
        CarCase{"Y1995", "MCR", "B", Date(6, 1, 1995), 1995, 1, 100, 0, {675, 3060, 4900, 2950, 1775}, 3060, 3060},
        CarCase{"Y1996Fourth", "MCR", "B", Date(12, 31, 1996), 1999, 4, 100, 0, {675, 3060, 4900, 2950, 1775}, 1775, 1775},
        CarCase{"Y1997", "MCR", "B", Date(1, 1, 1997), 1997, 1, 100, 0, {675, 3160, 5000, 3050, 1775}, 3160, 3160},
        CarCase{"Y1998Third", "MCR", "B", Date(7, 1, 1998), 2000, 3, 100, 0, {675, 3160, 5000, 2950, 1775}, 2950, 2950},
        CarCase{"Y1999", "MCR", "B", Date(7, 1, 1999), 1999, 1, 100, 0, {675, 3060, 5000, 2950, 1775}, 3060, 3060},
        CarCase{"Y2000Second", "MCR", "B", Date(7, 1, 2000), 2001, 2, 100, 0, {675, 3060, 4900, 2950, 1775}, 4900, 4900},
        // After the last row: the last row's caps (the import warns).
        CarCase{"After2000", "MCR", "B", Date(3, 1, 2003), 2003, 1, 100, 0, {675, 3060, 4900, 2950, 1775}, 3060, 3060},
        CarCase{"Y1992", "MCR", "B", Date(7, 1, 1992), 1992, 1, 100, 0, {675, 2760, 4400, 2650, 1575}, 2760, 2760},
        CarCase{"Y1991", "MCR", "B", Date(12, 31, 1991), 1991, 1, 100, 0, {675, 2660, 4300, 2550, 1575}, 2660, 2660},
        CarCase{"Y1990", "MCR", "B", Date(1, 1, 1990), 1990, 1, 100, 0, {675, 2660, 4200, 2550, 1475}, 2660, 2660},
        CarCase{"Y1987", "MCR", "B", Date(1, 1, 1987), 1987, 1, 100, 0, {675, 2560, 4100, 2450, 1475}, 2560, 2560},
        // 2 April 1985 and 3 April 1985 fall into different rows; before
        // 1987 an ACRS car takes the second-year cap in every later year.
        CarCase{"April2nd1985", "ACR", "B", Date(4, 2, 1985), 1985, 1, 100, 0, {675, 4100, 6200, 6200, 6200}, 4100, 4100},
        CarCase{"April2nd1985Third", "ACR", "B", Date(4, 2, 1985), 1987, 3, 100, 0, {675, 4100, 6200, 6200, 6200}, 6200, 6200},
        CarCase{"April3rd1985", "ACR", "B", Date(4, 3, 1985), 1985, 1, 100, 0, {675, 3200, 4800, 4800, 4800}, 3200, 3200},
        CarCase{"Y1984", "ACR", "B", Date(6, 19, 1984), 1984, 1, 100, 0, {1000, 4000, 6000, 6000, 6000}, 4000, 4000},
        CarCase{"BeforeTheCaps", "ACR", "B", Date(6, 18, 1984), 1984, 1, 100, 0, {100000, 100000, 100000, 0, 0}, 100000, 100000}),
    exectest::CaseName<CarCase>);

TEST_F(Sec179Test, ShortYearScalesTheCap) {
  SetAsset("MCR", "B", Date(3, 15, 1994), 1994, 30000, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::TaxYearEndDate] = AssetValue[AV::PeriodEndDate] = Date(6, 30, 1994);
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::MonthsInTaxYear], 6);
  EXPECT_NEAR(WorkValue[WV::AutoCap], 1480, 1e-9);
}

TEST_F(Sec179Test, CarExpenseTakesTheWholeFirstYearCap) {
  // A MACRS car with 10,000 elected against a first-year cap of 2,960: the
  // expense is 2,960 and no depreciation is left for the year.
  SetAsset("MCR", "B", Date(3, 15, 1994), 1994, 20000, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::Sec179Elected] = 10000;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 2960);
  EXPECT_EQ(WorkValue[WV::Sec179Claimed], 10000);
  EXPECT_EQ(WorkValue[WV::AutoCap], 0);
  EXPECT_EQ(WorkValue[WV::AutoCapFull], 0);
  EXPECT_EQ(AssetValue[AV::YearDepr], 0);
  EXPECT_EQ(AssetValue[AV::FullBasisDepr], 0);
  EXPECT_EQ(AssetValue[AV::FullBasisYearDepr], 2960);
  EXPECT_EQ(EntityValue[EV::Sec179UsedPost1986], 2960);
  // The caps as set before the expense took its share.
  EXPECT_EQ(WorkValue[WV::AutoCapStart], 2960);
}

TEST_F(Sec179Test, CarCapLeftAfterASmallExpense) {
  SetAsset("MCR", "B", Date(3, 15, 1994), 1994, 20000, 60);
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::Sec179Elected] = 1000;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 1000);
  EXPECT_EQ(WorkValue[WV::AutoCap], 1960);
  // 19,000 x 2 x 6 / 60 = 3,800, capped at the 1,960 left.
  EXPECT_NEAR(AssetValue[AV::YearDepr], 1960, 1e-9);
}

struct TwoAssetCase {
  double limit, regularLimit;
  double second;
  bool message;
};
class TwoElectionsTest : public Sec179Test, public ::testing::WithParamInterface<TwoAssetCase> {};

TEST_P(TwoElectionsTest, SecondAssetGetsTheRoomLeft) {
  EntityValue[EV::Sec179Limit] = GetParam().limit;
  EntityValue[EV::Sec179RegularLimit] = GetParam().regularLimit;
  SetAsset("MCR", "B", Date(2, 1, 1994), 1994, 20000, 60);
  AssetValue[AV::Sec179Elected] = 12000;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 12000);
  EXPECT_FALSE(LimitMessageShown());

  exectest::NextAsset();
  SetAsset("MCR", "B", Date(5, 1, 1994), 1994, 20000, 60);
  AssetValue[AV::Sec179Elected] = 12000;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], GetParam().second);
  EXPECT_EQ(LimitMessageShown(), GetParam().message) << MessageLine();
  if (GetParam().message) {
    EXPECT_NE(MessageLine().find("TOTAL SECTION 179 EXP > 17500 "), std::string::npos);
  }
  EXPECT_EQ(EntityValue[EV::Sec179UsedPost1986], 12000 + GetParam().second);
  EXPECT_EQ(EntityValue[EV::Sec179RegularUsed], 12000 + GetParam().second);
  EXPECT_EQ(EntityValue[EV::Sec179UsedTotal], 12000);
  // The depreciation is on the basis left after the expense.
  EXPECT_NEAR(AssetValue[AV::DepreciableBasis], 20000 - GetParam().second, 1e-9);
}

// The regular limit of 17,500 binds either way; the message compares with
// the overall limit only.
INSTANTIATE_TEST_SUITE_P(Limits, TwoElectionsTest,
                         ::testing::Values(TwoAssetCase{17500, 17500, 5500, true},
                                           TwoAssetCase{37500, 17500, 5500, false}));

struct ElectionCase {
  const char* name;
  const char* kind;
  const char* marker;
  const char* zone;
  double inService;
  int taxYear;
  double elected;
  double loadedExpense;
  double use;
  double expense;
  // Running totals afterwards: used before 1987, from 1987, regular, in the
  // set of the book's kind.
  double usedPre, usedPost, regular;
};
class ElectionTest : public Sec179Test, public ::testing::WithParamInterface<ElectionCase> {};

TEST_P(ElectionTest, ExpenseAllowed) {
  const ElectionCase& c = GetParam();
  const char* method = c.inService < Date(1, 1, 1987) && c.taxYear < 1987 ? "ACR" : "MCR";
  SetAsset(method, "B", c.inService, c.taxYear, 20000, 60);
  AssetText[AT::EntityKind] = c.kind;
  AssetText[AT::EnterpriseZoneFlag] = c.zone;
  Sec179Marker[1] = c.marker;
  AssetValue[AV::Sec179Elected] = c.elected;
  AssetValue[AV::Sec179Expense] = c.loadedExpense;
  AssetValue[AV::BusinessUsePct] = c.use;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], c.expense);
  const bool st = std::string(c.kind) == "ST";
  EXPECT_EQ(EntityValue[st ? EV::StSec179UsedPre1987 : EV::Sec179UsedPre1987], c.usedPre);
  EXPECT_EQ(EntityValue[st ? EV::StSec179UsedPost1986 : EV::Sec179UsedPost1986], c.usedPost);
  EXPECT_EQ(EntityValue[st ? EV::StSec179RegularUsed : EV::Sec179RegularUsed], c.regular);
  // The other set is untouched.
  EXPECT_EQ(EntityValue[st ? EV::Sec179UsedPost1986 : EV::StSec179UsedPost1986], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Elections, ElectionTest,
    ::testing::Values(
        ElectionCase{"Plain", "C0", "", "", Date(2, 1, 1994), 1994, 8000, 0, 100, 8000, 0, 8000, 8000},
        // Scaled by business use, or the whole business cost.
        ElectionCase{"MarkerB", "C0", "B", "", Date(2, 1, 1994), 1994, 10000, 0, 60, 6000, 0, 6000, 6000},
        ElectionCase{"MarkerX", "C0", "X", "", Date(2, 1, 1994), 1994, 0, 0, 60, 12000, 0, 12000, 12000},
        // Never more than the business cost.
        ElectionCase{"AboveBusinessCost", "C0", "", "", Date(2, 1, 1994), 1994, 15000, 0, 60, 12000, 0, 12000, 12000},
        // Enterprise-zone property counts only against the enlarged limit.
        ElectionCase{"EnterpriseZone", "C0", "", "Y", Date(2, 1, 1994), 1994, 25000, 0, 100, 20000, 0, 20000, 0},
        // A book of kind "ST" keeps its own totals, under the overall limit.
        ElectionCase{"StateBook", "ST", "", "", Date(2, 1, 1994), 1994, 20000, 0, 100, 20000, 0, 20000, 20000},
        // Before 1987: the 5,000 limit of the time.
        ElectionCase{"Pre1987", "C0", "", "", Date(2, 1, 1986), 1986, 12000, 0, 100, 5000, 5000, 0, 5000},
        // An asset of an earlier year keeps its elected amount and uses no room.
        ElectionCase{"EarlierYear", "C0", "", "", Date(2, 1, 1993), 1994, 7000, 7000, 100, 7000, 0, 0, 0},
        // Accounting and AMT books keep the loaded expense.
        ElectionCase{"AccountingBook", "AC", "", "", Date(2, 1, 1994), 1994, 12000, 7000, 100, 7000, 0, 0, 0},
        ElectionCase{"AmtBook", "AM", "", "", Date(2, 1, 1994), 1994, 12000, 7000, 100, 7000, 0, 0, 0},
        // Business use of one half or less: no expense.
        ElectionCase{"HalfUse", "C0", "", "", Date(2, 1, 1994), 1994, 8000, 0, 50, 0, 0, 0, 0}),
    exectest::CaseName<ElectionCase>);

// Without an elected amount only property that may take the expense goes on
// to the limits (where the loaded expense is recomputed, here to 0); the rest
// leaves the loaded expense as it stands.
struct NoElectionCase {
  const char* name;
  const char* method;
  const char* convention;
  const char* type;
  double expense;
  const char* typeOut;
};
class NoElectionTest : public Sec179Test, public ::testing::WithParamInterface<NoElectionCase> {};

TEST_P(NoElectionTest, OnlyEligiblePropertyGoesOn) {
  const NoElectionCase& c = GetParam();
  SetAsset(c.method, c.convention, Date(2, 1, 1994), 1994, 20000, 60);
  AssetText[AT::PropertyType] = c.type;
  AssetValue[AV::Sec179Expense] = 500;
  CalcDepr1();
  ASSERT_EQ(CalcFlag[CF::Sec179Flag], 1);
  Limit179();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], c.expense);
  EXPECT_EQ(AssetText[AT::PropertyType], c.typeOut);
  EXPECT_EQ(EntityValue[EV::Sec179UsedPost1986], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoElectionTest,
    ::testing::Values(NoElectionCase{"Personal", "MCR", "B", "1245", 0, "1245"},
                      NoElectionCase{"NoTypeCountsAs1245", "MCR", "B", "", 0, "1245"},
                      NoElectionCase{"Automobile", "MCR", "B", "AUTO", 0, "AUTO"},
                      NoElectionCase{"RealPropertyType", "MCR", "B", "1250", 500, "1250"},
                      NoElectionCase{"MacrsRealClass", "MCR", "H", "1245", 500, "1245"},
                      NoElectionCase{"AcrsRealClass", "ACR", "E", "1245", 500, "1245"},
                      NoElectionCase{"Amt", "AMT", "1", "1245", 500, "1245"},
                      NoElectionCase{"UnitsOfProduction", "UP1", "1", "1245", 500, "1245"}),
    exectest::CaseName<NoElectionCase>);

TEST_F(Sec179Test, NothingLeftUnderTheLimit) {
  EntityValue[EV::Sec179UsedPost1986] = 37500;
  SetAsset("MCR", "B", Date(2, 1, 1994), 1994, 20000, 60);
  AssetValue[AV::Sec179Elected] = 5000;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 0);
  EXPECT_FALSE(LimitMessageShown());
  EXPECT_EQ(EntityValue[EV::Sec179UsedPost1986], 37500);
}

TEST_F(Sec179Test, AccountingBookCarIsStillCapped) {
  SetAsset("MCR", "B", Date(3, 15, 1994), 1994, 20000, 60);
  AssetText[AT::EntityKind] = "AC";
  AssetText[AT::PropertyType] = "AUTO";
  AssetValue[AV::Sec179Elected] = 5000;
  AssetValue[AV::Sec179Expense] = 5000;
  exectest::RunStages();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 2960);
  EXPECT_EQ(WorkValue[WV::AutoCap], 0);
  EXPECT_EQ(EntityValue[EV::Sec179UsedPost1986], 0);
}

TEST_F(Sec179Test, CostLimitKeepsTheRemainingBasis) {
  CalcFlag[CF::MethodFamily] = 1;
  EXPECT_EQ(CMCostLim(10000, 1000, 6000, 500, 0, 0, 4000), 2500);
  EXPECT_EQ(WorkValue[WV::RemainingBasis], 2500);
  EXPECT_EQ(CMCostLim(10000, 0, 12000, 0, 0, 0, 400), 0);
  EXPECT_EQ(WorkValue[WV::RemainingBasis], 0);
  // Declining balance sees the accumulated amount on the business use.
  CalcFlag[CF::MethodFamily] = 4;
  AssetValue[AV::BusinessUsePct] = 0.5;
  EXPECT_EQ(CMCostLim(10000, 0, 6000, 0, 0, 0, 9000), 7000);
  EXPECT_EQ(CMAutoLim(3000, 2860), 2860);
  EXPECT_EQ(CMAutoLim(2000, 2860), 2000);
}

}  // namespace

namespace {

// The limits of a tax year from the table (tests/engine/reference/
// section179_limits_1982_2003.csv) and the investment phase-out.
TEST_F(Sec179Test, YearLimitsFromTheTableLessThePhaseOut) {
  struct Case {
    int year;
    double investment;
    double regular, overall, pre1987;
  } cases[] = {
      {1981, 0, 0, 0, 0},               // no section 179 before 1982
      {1982, 0, 5000, 5000, 5000},      // ERTA
      {1986, 900000, 5000, 5000, 5000}, // no phase-out before 1987
      {1987, 0, 10000, 10000, 5000},    // TRA 1986; property of 1986 keeps 5,000
      {1992, 205000, 5000, 5000, 5000}, // 10,000 less 5,000 above 200,000
      {1993, 0, 17500, 37500, 5000},    // OBRA 1993, with the enterprise-zone increase
      {1996, 210000, 7500, 27500, 5000},
      {1997, 0, 18000, 38000, 5000},    // SBJPA 1996
      {1999, 250000, 0, 0, 5000},       // 19,000 less 50,000: nothing
      {2000, 199999, 20000, 40000, 5000},
      {2003, 0, 20000, 40000, 5000},    // after the table: its last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    SetSec179YearLimits(CMToJulian(Date(7, 1, c.year)), c.investment);
    EXPECT_EQ(EntityValue[EV::Sec179RegularLimit], c.regular);
    EXPECT_EQ(EntityValue[EV::Sec179Limit], c.overall);
    EXPECT_EQ(EntityValue[EV::Sec179LimitPre1987], c.pre1987);
  }
  bool beyond = false;
  EXPECT_GT(Lim179Row(CMToJulian(Date(1, 1, 2001)), &beyond), 0);
  EXPECT_TRUE(beyond);
}

// The rows found for the tax years are remembered: a table changed in
// between (its dates moved, cleared, loaded again) is read afresh.
TEST_F(Sec179Test, YearLimitsFollowATableChangedBetweenCalls) {
  const double july1990 = CMToJulian(Date(7, 1, 1990));
  SetSec179YearLimits(july1990, 0);
  EXPECT_EQ(EntityValue[EV::Sec179RegularLimit], 10000);
  // The 1990 row (row 10) moved to 2090, and row 9 made the row of 1990
  // with another limit.
  enginetest::SetCell(CALCTABLES.lim179, kLim179Columns, 10, 1, 20900101.0);
  enginetest::SetCell(CALCTABLES.lim179, kLim179Columns, 10, 2, 20901231.0);
  enginetest::SetCell(CALCTABLES.lim179, kLim179Columns, 9, 1, 19900101.0);
  enginetest::SetCell(CALCTABLES.lim179, kLim179Columns, 9, 2, 19901231.0);
  enginetest::SetCell(CALCTABLES.lim179, kLim179Columns, 9, 3, 12345.0);
  SetSec179YearLimits(july1990, 0);
  EXPECT_EQ(EntityValue[EV::Sec179RegularLimit], 12345);
  ClearCalcTables();
  SetSec179YearLimits(july1990, 0);
  EXPECT_EQ(EntityValue[EV::Sec179RegularLimit], 0);
  enginetest::FillCalendarTables();
  enginetest::FillLimitTables();
  SetSec179YearLimits(july1990, 0);
  EXPECT_EQ(EntityValue[EV::Sec179RegularLimit], 10000);
}

}  // namespace
