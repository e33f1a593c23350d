// Bad input to the date, formula and convention functions: nonsense dates,
// months outside 1..12, negative amounts, zero or negative lives, years and
// month counts beyond every table. The results are the stated fallbacks (0,
// -1) and nothing reads outside a table; with the sanitizers on
// (FWD_SANITIZE) the sweep also shows that no step is undefined.
#include <cmath>
#include <limits>

#include "engine/conventions.h"
#include "engine/formulas.h"
#include "engine_fixture.h"

using enginetest::EngineTest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNasty[] = {kNaN, kInf, -kInf, -1e300, -13, -1, 0, 0.5, 1, 12.5, 13, 99, 1e300};

class CoreBadInputTest : public EngineTest {};

TEST_F(CoreBadInputTest, DatesGiveTheirFallbacks) {
  for (double d : {13011990.0, 1010000.0, -12311993.0, 0.0, 99999999.0})
    EXPECT_EQ(CMDateComp(d), -1) << d;
  for (double d : kNasty) {
    (void)CMDateComp(d);
    const double j = CMToJulian(d);
    EXPECT_FALSE(std::isnan(j)) << d;
    (void)CMLeapYr(d);
    for (double e : kNasty) {
      (void)CMMnthCnt(d, e);
      (void)CMLeapFlg(d, 1990, e, 1991);
      (void)CMDayNYr(d, 1, e, 1, CMMnthCnt(d, e), 1);
      EXPECT_GE(CMYrInLife("3", d, 1011990, e), 0) << d << " " << e;
    }
  }
}

TEST_F(CoreBadInputTest, FormulasNeverGoNegativeOrDivideByZero) {
  for (double life : {0.0, -60.0}) {
    EXPECT_EQ(CMSlCalc(1000, life, 12), 0);
    EXPECT_EQ(CMDBCalc(2, 1000, 0, life, 12), 0);
  }
  EXPECT_EQ(CMSlCalc(1000, 0, 12), 0);
  for (double v : kNasty) {
    for (double w : kNasty) {
      const double sl = CMSlCalc(v, 60, w);
      const double db = CMDBCalc(2, v, w, 60, 12);
      EXPECT_TRUE(std::isnan(sl) || sl >= 0) << v << " " << w;
      EXPECT_TRUE(std::isnan(db) || db >= 0) << v << " " << w;
      (void)CMSydCalc(v, w, 12, 60);
      (void)CMOvrRetDep(1200, v, w, 12);
      for (double family : {-1.0, 3.0, 99.0, kNaN})
        EXPECT_EQ(CMCalcDep(family, 60, v, w, 1, 12, 12, 1, "", 2, 0, 60), 0);
    }
    EXPECT_EQ(CMSydCalc(1000, 60, 12, 0), 0);
    (void)CMAdjBasis(v, 0, v, 0, 0, 0);
  }
  // A nonsense year in life stops the recomputation without looping on.
  CalcFlag[CF::MethodFamily] = 4;
  WorkValue[WV::DbRate] = 2;
  for (double year : {kNaN, kInf, 1e300, 40000.0}) (void)CMDecbal(10000, 1, 0, 60, year, 0);
}

TEST_F(CoreBadInputTest, ConventionsAndAcrsTablesStayInsideTheirTables) {
  for (double month : kNasty) {
    for (double day : {-5.0, 0.0, 31.0, 99.0, kNaN}) {
      TaxYearBeginParts = {0, month, 1, 1990};
      TaxYearEndParts = {0, 12, day, 1990};
      InServiceParts = {0, month, day, 1990};
      RetireParts = {0, 13 - month, day, 1990};
      AssetValue[AV::MonthsInTaxYear] = month;
      for (double retire : {0.0, 1.0, 2.0}) {
        CalcFlag[CF::RetireFlag] = retire;
        for (int cls = 0; cls < 2; ++cls) {
          MacrsPersonal = cls == 0;
          MacrsReal = cls == 1;
          AssetText[AT::MidQuarterFlag] = cls == 0 ? "Y" : "N";
          AssetValue[AV::FirstYearMonths] = 0;
          EXPECT_EQ(CMMCRServ(), 0);
          AcrsPersonal = cls == 0;
          AcrsReal = cls == 1;
          AssetValue[AV::FirstYearMonths] = 0;
          EXPECT_EQ(CMACRServ(0, StatDate19840623), 0);
        }
        for (const char* conv : {"1", "2", "3", "9"}) {
          AssetText[AT::ConventionCode] = conv;
          AssetValue[AV::FirstYearMonths] = 0;
          (void)CMOthServ();
        }
      }
    }
  }
  for (double day : kNasty) EXPECT_EQ(CMMidQtr1(day, "Z"), 0);
  // ACRS percentages for years, months and lives outside every table.
  for (const char* conv : {"A", "B", "C", "D", "E", "F"}) {
    AssetText[AT::ConventionCode] = conv;
    for (const char* foreign : {"N", "Y"}) {
      AssetText[AT::ForeignUseFlag] = foreign;
      for (double fym : kNasty) {
        AssetValue[AV::FirstYearMonths] = fym;
        for (double year : kNasty) {
          for (double life : {0.0, 180.0, 216.0, 228.0, 1e300, kNaN}) {
            AcrsPersonal = conv[0] <= 'D';
            AcrsReal = conv[0] > 'D';
            (void)CMACRSCalc(life, "ACR", 12, 1000, year);
            (void)CMACRSCalc(life, "SLA", 12, 1000, year);
            double pm = fym;
            (void)CMACRSL(life, pm, year);
          }
        }
      }
    }
  }
  AssetValue[AV::FirstYearMonths] = 6;
  for (double year : {0.0, -1.0}) EXPECT_EQ(CMACRSCalc(60, "ACR", 12, 1000, year), 0);
}

}  // namespace
