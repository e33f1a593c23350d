// Depreciation formulas and the method dispatcher.
#include "engine/formulas.h"

#include "engine_fixture.h"

using enginetest::EngineTest;

namespace {

class FormulasTest : public EngineTest {};

TEST_F(FormulasTest, StraightLineAndDecliningBalance) {
  EXPECT_EQ(CMSlCalc(12000, 60, 6), 1200);
  EXPECT_EQ(CMSlCalc(-12000, 60, 6), 0);  // a negative basis gives 0
  EXPECT_EQ(CMSlCalc(12000, 0, 6), 0);    // zero life
  EXPECT_EQ(CMSlCalc(12000, -60, 6), 0);  // negative life: floored at 0
  EXPECT_EQ(CMDBCalc(2.0, 10000, 4000, 60, 12), 2400);
  EXPECT_EQ(CMDBCalc(2.0, 10000, 12000, 60, 12), 0);  // accumulated beyond the basis
  EXPECT_EQ(CMDBCalc(2.0, 10000, 0, 0, 12), 0);
  EXPECT_EQ(CMPerCalc(1000, 0.4), 400);
}

TEST_F(FormulasTest, SumOfTheYearsDigits) {
  struct Case {
    const char* what;
    double yearInLife, firstYearMonths, monthsInTaxYear;
    double basis, remaining, months, life;
    double result, digitSum;
  };
  const Case cases[] = {
      {"60 months, year 1", 1, 12, 12, 15000, 60, 12, 60, 5000, 15},
      {"60 months, year 3", 3, 12, 12, 15000, 36, 12, 60, 3000, 15},
      {"60 months, half-year start, year 2", 2, 6, 12, 15000, 54, 12, 60,
       // a = 5 x 6 / 180 x 15000 = 2500, b = 4 x 6 / 180 x 15000 = 2000
       4500, 15},
      {"last partial year", 6, 6, 12, 15000, 6, 12, 60,
       // a = 6 x 12 / 144 = 0.5; 1 / 15 x 15000 x 0.5
       500, 15},
      {"30-month life", 1, 12, 12, 9000, 30, 12, 30,
       // L = 2.5, S = 4.5, k = 2: 2 x 12 / 54 x 9000
       4000, 4.5},
      {"zero life", 1, 12, 12, 9000, 30, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetValue[AV::YearInLife] = c.yearInLife;
    AssetValue[AV::FirstYearMonths] = c.firstYearMonths;
    AssetValue[AV::MonthsInTaxYear] = c.monthsInTaxYear;
    EXPECT_NEAR(CMSydCalc(c.basis, c.remaining, c.months, c.life), c.result, 1e-9);
    EXPECT_EQ(ScratchValue[SV::SydDigitSum], c.digitSum);
  }
}

TEST_F(FormulasTest, SwitchByCode) {
  struct Case {
    const char* code;
    double db, sl, syd;
    int result;
  };
  const Case cases[] = {
      {"1", 100, 100, 0, 1},             // equal: the alternative is taken
      {"1", 100, 100 - 5e-11, 0, 1},     // equal within the tolerance
      {"1", 100, 99, 0, 0},
      {"2", 100, 0, 120, 2},
      {"2", 100, 0, 80, 0},
      {"3", 100, 100, 120, 2},           // sl below syd: sum of the years' digits
      {"3", 100, 120, 110, 1},
      {"3", 100, 90, 80, 0},
      {"3", 100, 80, 90, 0},
      {"Y", 100, 200, 200, 0},           // other codes never switch
      {"", 100, 200, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.db << " " << c.sl << " " << c.syd);
    AssetText[AT::SwitchCode] = c.code;
    EXPECT_EQ(CMSwitch(c.db, c.sl, c.syd), c.result);
  }
}

TEST_F(FormulasTest, AdjustedBasisScalesTheOtherReductionForDecliningBalance) {
  AssetValue[AV::BusinessUsePct] = 0.5;
  CalcFlag[CF::MethodFamily] = 1;
  EXPECT_EQ(CMAdjBasis(10000, 1000, 400, 100, 500, 50), 8050);
  CalcFlag[CF::MethodFamily] = 4;
  EXPECT_EQ(CMAdjBasis(10000, 1000, 400, 100, 500, 50), 8250);
  EXPECT_EQ(CMAdjBasis(1000, 2000, 0, 0, 0, 0), 0);  // never below 0
}

TEST_F(FormulasTest, EnteredAmountSharedWithTheRetiredPortion) {
  EXPECT_EQ(CMOvrRetDep(1200, 0.5, 6, 12), 400);
  EXPECT_EQ(CMOvrRetDep(1200, 1, 12, 12), 1200);  // wholly retired at the year end
  EXPECT_EQ(CMOvrRetDep(1200, 1, 0, 12), 0);      // wholly retired, no months: nothing to share
  EXPECT_EQ(CMOvrRetDep(1200, 0.5, 6, 0), 0);     // a year of no months
  EXPECT_EQ(CMOvrRetDep(1200, 0, 6, 12), 0);      // nothing retired
}

TEST_F(FormulasTest, DispatcherFamilies) {
  AssetValue[AV::YearInLife] = 1;
  AssetValue[AV::FirstYearMonths] = 12;
  AssetValue[AV::MonthsInTaxYear] = 12;
  struct Case {
    double family;
    double result;
  };
  // life 60, basis 10000, mSL 12, units 0.25, mSYD 12, rate 2, accumulated
  // 4000, remaining 48.
  const Case cases[] = {
      {1, 2000},
      {2, 10000 * 4 * 12 / 180.0},
      {4, 2400},
      {6, 2500},
      {7, 1500},                     // (10000 - 4000) x 12 / 48
      {8, 6000 * 4 * 12 / 120.0},    // life 48: S = 10, k = 4
      {3, 0},
      {0, 0},
      {9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_NEAR(CMCalcDep(c.family, 60, 10000, 12, 0.25, 12, 12, 1, "SLM", 2, 4000, 48), c.result,
                1e-9);
  }
}

TEST_F(FormulasTest, DecliningBalanceRecomputedOnTheBusinessUseBasis) {
  // 5-year 200 % property, half-year: 2000 + 3200 + 1920 accumulated before
  // year 4 on a basis of 10000 at full use.
  AssetText[AT::SwitchCode] = "1";
  AssetText[AT::ConventionCode] = "B";
  AssetValue[AV::FirstYearMonths] = 6;
  AssetValue[AV::YearInLife] = 4;
  CalcFlag[CF::MethodFamily] = 4;
  WorkValue[WV::DbRate] = 2.0;
  EXPECT_NEAR(CMDecbal(10000, 1, 0, 60, 4, 0), 7120, 1e-9);
  EXPECT_NEAR(CMDecbal(10000, 0.5, 0, 60, 4, 0), 3560, 1e-9);  // half business use
  EXPECT_EQ(CMDecbal(10000, 1, 0, 60, 1, 0), 0);                // nothing before year 1
  EXPECT_EQ(CMDecbal(10000, 1, 0, 60, -3, 0), 0);
  // Section 179 comes off the basis.
  EXPECT_NEAR(CMDecbal(11000, 1, 1000, 60, 2, 0), 2000, 1e-9);
  // The switch to straight line in year 4 (1152 either way), then 1152 in
  // year 5; conventions "5" and "6" spread the straight line over six more
  // months, so the switch waits for year 5 (864).
  EXPECT_NEAR(CMDecbal(10000, 1, 0, 60, 6, 0), 7120 + 1152 + 1152, 1e-9);
  for (const char* convention : {"5", "6"}) {
    AssetText[AT::ConventionCode] = convention;
    EXPECT_NEAR(CMDecbal(10000, 1, 0, 60, 6, 0), 7120 + 1152 + 864, 1e-9) << convention;
  }
}

TEST_F(FormulasTest, DecliningBalanceRateOfASwitchedAsset) {
  struct Case {
    const char* prior;
    const char* convention;
    double firstYear;  // year-1 amount on 10000, 60 months, 12 months
  };
  const Case cases[] = {
      {"MCR", "B", 4000}, {"MCR", "E", 3000}, {"150", "B", 3000}, {"MDB", "B", 3000},
      {"200", "E", 4000}, {"125", "B", 2500}, {"", "C", 4000},    {"", "F", 3000},
      {"", "1", 4000},
  };
  AssetValue[AV::FirstYearMonths] = 12;
  AssetText[AT::SwitchCode] = "";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prior << " " << c.convention);
    CalcFlag[CF::MethodFamily] = 7;
    AssetText[AT::PriorMethodCode] = c.prior;
    AssetText[AT::ConventionCode] = c.convention;
    EXPECT_NEAR(CMDecbal(10000, 1, 0, 60, 2, 0), c.firstYear, 1e-9);
  }
}

TEST_F(FormulasTest, DecliningBalanceRecomputationCapsAnAutomobile) {
  AssetText[AT::PropertyType] = "AUTO";
  AssetText[AT::SwitchCode] = "1";
  AssetText[AT::ConventionCode] = "B";
  AssetValue[AV::FirstYearMonths] = 6;
  CalcFlag[CF::MethodFamily] = 4;
  WorkValue[WV::DbRate] = 2.0;
  WorkValue[WV::AutoCapYear1] = 2660;
  WorkValue[WV::AutoCapYear2] = 4200;
  WorkValue[WV::AutoCapYear3] = 2550;
  WorkValue[WV::AutoCapYear4] = 1475;
  InServiceParts.Julian = CMToJulian(7011990);
  // 30000 at 80 % use: year 1 DB 4800 capped at 2128, year 2 DB 8749 capped
  // at 3360, year 3 capped at 2040.
  EXPECT_NEAR(CMDecbal(30000, 0.8, 0, 60, 4, 0), 2128 + 3360 + 2040, 1e-9);
  // Placed in service before 1987: the year-2 cap for every later year.
  InServiceParts.Julian = CMToJulian(7011986);
  EXPECT_NEAR(CMDecbal(30000, 0.8, 0, 60, 4, 0), 2128 + 3360 + 3360, 1e-9);
}

}  // namespace
