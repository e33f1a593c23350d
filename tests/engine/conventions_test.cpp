// Recovery conventions (months of the year) and the ACRS percentages.
#include "engine/conventions.h"

#include "engine/formulas.h"
#include "engine_fixture.h"
#include "util/util.h"

using enginetest::EngineTest;
using enginetest::SetCell;
using enginetest::SetParts;

namespace {

class ConventionsTest : public EngineTest {
 protected:
  // A calendar tax year of the given year, the asset placed in service on
  // pis and, when retireDate is not 0, retired on it.
  void Year(double year, double pis, double retireDate = 0, double retireFlag = 0) {
    const double begin = 1010000 + year;
    const double end = 12310000 + year;
    SetParts(TaxYearBeginParts, begin);
    SetParts(TaxYearEndParts, end);
    SetParts(InServiceParts, pis);
    RetireParts = DateParts{};
    if (retireDate != 0) SetParts(RetireParts, retireDate);
    AssetValue[AV::MonthsInTaxYear] = 12;
    const double pisYear = pis - std::floor(pis / 10000) * 10000;
    CalcFlag[CF::FirstYearFlag] = pisYear == year ? 1 : 0;
    CalcFlag[CF::RetireFlag] = retireFlag;
    AssetValue[AV::YearInLife] = year - pisYear + 1;
    AssetValue[AV::MonthsDepreciated] = 0;
    AssetValue[AV::RetireMonths] = 0;
  }
  double Fym() const { return AssetValue[AV::FirstYearMonths]; }
  double Md() const { return AssetValue[AV::MonthsDepreciated]; }
  double Rm() const { return AssetValue[AV::RetireMonths]; }
};

TEST_F(ConventionsTest, QuarterOfADay) {
  struct Case {
    double day;
    const char* kind;
    double months;
  };
  const Case cases[] = {
      {1, "A", 10.5},  {90, "A", 10.5}, {91, "A", 7.5}, {181, "A", 7.5}, {182, "A", 4.5},
      {273, "A", 4.5}, {274, "A", 1.5}, {365, "A", 1.5}, {91, "D", 4.5}, {365, "D", 10.5},
      {0, "A", 0},     {366, "A", 0},   {-5, "D", 0},   {100, "X", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << c.kind);
    EXPECT_EQ(CMMidQtr1(c.day, c.kind), c.months);
  }
}

TEST_F(ConventionsTest, MacrsHalfYear) {
  MacrsPersonal = 1;
  AssetText[AT::MidQuarterFlag] = "N";
  Year(1990, 3151990);
  EXPECT_EQ(CMMCRServ(), 0);
  EXPECT_EQ(Fym(), 6);
  EXPECT_EQ(Md(), 6);
  // A later year: the whole year.
  Year(1992, 3151990);
  AssetValue[AV::FirstYearMonths] = 6;
  CMMCRServ();
  EXPECT_EQ(Md(), 12);
  // A later year of disposition: half the year for the retired portion.
  Year(1993, 3151990, 5011993, 1);
  AssetValue[AV::FirstYearMonths] = 6;
  CMMCRServ();
  EXPECT_EQ(Rm(), 6);
  EXPECT_EQ(Md(), 0);
  // A six-month first year.
  Year(1990, 3151990);
  AssetValue[AV::MonthsInTaxYear] = 6;
  CMMCRServ();
  EXPECT_EQ(Fym(), 3);
}

TEST_F(ConventionsTest, MacrsMidQuarterTakesTheHalfMonthOffAgain) {
  MacrsPersonal = 1;
  AssetText[AT::MidQuarterFlag] = "Y";
  // 15 August is day 227, in the third quarter.
  Year(1992, 8151992);
  CMMCRServ();
  EXPECT_EQ(Fym(), 4.5);
  EXPECT_EQ(Md(), 4.5);
  EXPECT_EQ(Rm(), 0);
  // Stored as a whole number (5), it loses the half month again next year.
  Year(1993, 8151992);
  AssetValue[AV::FirstYearMonths] = BRound(4.5, 0);
  CMMCRServ();
  EXPECT_EQ(Fym(), 4.5);
  EXPECT_EQ(OthHalfFlag, 1);
  EXPECT_EQ(Md(), 12);
  // Disposed of in the second quarter of a later year; on the last day of a
  // leap year, in the fourth.
  Year(1994, 8151992, 5101994, 1);
  AssetValue[AV::FirstYearMonths] = 5;
  CMMCRServ();
  EXPECT_EQ(Rm(), 4.5);
  Year(1996, 8151992, 12311996, 1);
  AssetValue[AV::FirstYearMonths] = 5;
  CMMCRServ();
  EXPECT_EQ(Rm(), 10.5);
  // First day of the year and last day of each quarter, in a common and in a
  // leap year (the quarters end on the same calendar days).
  for (auto [pis, months] : {std::pair{1011991.0, 10.5}, {3311991, 10.5}, {4011991, 7.5},
                             {9301991, 4.5}, {10011991, 1.5}, {12311991, 1.5},
                             {2291992, 10.5}, {3311992, 10.5}, {4011992, 7.5},
                             {9301992, 4.5}, {10011992, 1.5}, {12311992, 1.5}}) {
    SCOPED_TRACE(pis);
    const double year = pis - std::floor(pis / 10000) * 10000;
    Year(year, pis);
    AssetValue[AV::FirstYearMonths] = 0;
    CMMCRServ();
    EXPECT_EQ(Fym(), months);
  }
  // A March-to-February year: its last day, 29 February, is in the fourth
  // quarter.
  for (auto [pis, months] : {std::pair{2291992.0, 1.5}, {2281992, 1.5}}) {
    SCOPED_TRACE(pis);
    Year(1991, pis);
    SetParts(TaxYearBeginParts, 3011991);
    SetParts(TaxYearEndParts, 2291992);
    CalcFlag[CF::FirstYearFlag] = 1;
    AssetValue[AV::FirstYearMonths] = 0;
    CMMCRServ();
    EXPECT_EQ(Fym(), months);
  }
}

TEST_F(ConventionsTest, MacrsMidMonthRealProperty) {
  MacrsReal = 1;
  Year(1990, 3101990);
  CMMCRServ();
  EXPECT_EQ(Fym(), 9.5);
  EXPECT_EQ(Md(), 9.5);
  // Later year, stored as 10.
  Year(1991, 3101990);
  AssetValue[AV::FirstYearMonths] = 10;
  CMMCRServ();
  EXPECT_EQ(Fym(), 9.5);
  EXPECT_EQ(Md(), 12);
  // Disposed of in June of a later year: 5.5 months.
  Year(1995, 3101990, 6151995, 1);
  AssetValue[AV::FirstYearMonths] = 10;
  CMMCRServ();
  EXPECT_EQ(Rm(), 5.5);
}

TEST_F(ConventionsTest, OtherMethodsFullMonthConvention) {
  AssetText[AT::ConventionCode] = "1";
  struct Case {
    const char* what;
    double year, pis, yearInLife, storedFym;
    double fym, md;
  };
  const Case cases[] = {
      {"after the 15th of the last month", 1990, 12201990, 0, 0, 0, 0},
      {"the year after", 1991, 12201990, 1, 0, 12, 12},
      {"on the 15th of the last month", 1990, 12151990, 1, 0, 1, 1},
      {"after the 15th of March", 1990, 3161990, 1, 0, 9, 9},
      {"on the 15th of March", 1990, 3151990, 1, 0, 10, 10},
      {"on the 1st of January", 1990, 1011990, 1, 0, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Year(c.year, c.pis);
    AssetValue[AV::YearInLife] = c.yearInLife;
    AssetValue[AV::FirstYearMonths] = c.storedFym;
    EXPECT_EQ(CMOthServ(), 0);
    EXPECT_EQ(Fym(), c.fym);
    EXPECT_EQ(Md(), c.md);
  }
  // Retired on the 10th of June of a later year: the month is not counted.
  Year(1993, 3151990, 6101993, 1);
  AssetValue[AV::FirstYearMonths] = 10;
  CMOthServ();
  EXPECT_EQ(Rm(), 5);
  // On the 16th it is.
  Year(1993, 3151990, 6161993, 1);
  AssetValue[AV::FirstYearMonths] = 10;
  CMOthServ();
  EXPECT_EQ(Rm(), 6);
}

TEST_F(ConventionsTest, OtherMethodsHalfYearConventions) {
  AssetText[AT::ConventionCode] = "3";
  struct Case {
    double pis;
    double fym, md;
  };
  // Modified half year: the first half of the year gets the whole year,
  // the second half nothing.
  for (const Case& c : {Case{6301990, 12, 12}, Case{7011990, 0, 0}, Case{1011990, 12, 12},
                        Case{12311990, 0, 0}}) {
    SCOPED_TRACE(c.pis);
    Year(1990, c.pis);
    AssetValue[AV::FirstYearMonths] = 0;
    CMOthServ();
    EXPECT_EQ(Fym(), c.fym);
    EXPECT_EQ(Md(), c.md);
  }
  // A retirement in the second half of a later year counts the whole year.
  Year(1993, 3151990, 8011993, 2);
  AssetValue[AV::FirstYearMonths] = 12;
  CMOthServ();
  EXPECT_EQ(Rm(), 12);
  Year(1993, 3151990, 5011993, 2);
  AssetValue[AV::FirstYearMonths] = 12;
  CMOthServ();
  EXPECT_EQ(Rm(), 0);

  AssetText[AT::ConventionCode] = "2";
  Year(1990, 9151990);
  CMOthServ();
  EXPECT_EQ(Fym(), 6);
  EXPECT_EQ(Md(), 6);
  Year(1992, 9151990, 2011992, 2);
  AssetValue[AV::FirstYearMonths] = 6;
  CMOthServ();
  EXPECT_EQ(Rm(), 6);
  EXPECT_EQ(Md(), 12);
}

class AcrsTest : public ConventionsTest {
 protected:
  void SetUp() override {
    ConventionsTest::SetUp();
    const int16_t acr3[3] = {25, 38, 37};
    const int16_t acr5[5] = {15, 22, 21, 21, 21};
    for (int i = 0; i < 3; ++i) CALCTABLES.acr3[i] = acr3[i];
    for (int i = 0; i < 5; ++i) CALCTABLES.acr5[i] = acr5[i];
    // Marker values: each table answers with a value of its own.
    SetCell<int16_t>(CALCTABLES.acr18NMM, 12, 1, 5, 60);   // 6.0 %
    SetCell<int16_t>(CALCTABLES.acr18mm, 12, 1, 7, 45);    // 4.5 %
    SetCell<int16_t>(CALCTABLES.acr18mm, 12, 19, 7, 21);   // 2.1 %
    SetCell<int16_t>(CALCTABLES.acr18mm, 12, 18, 1, 33);
    SetCell<int16_t>(CALCTABLES.acrrp, 12, 16, 3, 1);
    SetCell<int16_t>(CALCTABLES.acrrp, 12, 15, 2, 2);
    SetCell<int16_t>(CALCTABLES.acrlow, 12, 15, 2, 4);
    SetCell<int16_t>(CALCTABLES.acrlow2, 12, 16, 2, 35);
    SetCell<int16_t>(CALCTABLES.acr19, 12, 20, 4, 17);
  }
  void Acrs(const char* convention, double pis, double year) {
    AcrsPersonal = 0;
    AcrsReal = 0;
    const std::string c = convention;
    (c >= "A" && c <= "D" ? AcrsPersonal : AcrsReal) = 1;
    AssetText[AT::ConventionCode] = convention;
    AssetText[AT::MethodCode] = "ACR";
    const double pisYear = pis - std::floor(pis / 10000) * 10000;
    Year(pisYear + year - 1, pis);
    AssetValue[AV::FirstYearMonths] = 0;
    CMACRServ(InServiceParts.Julian, StatDate19840623);
  }
};

TEST_F(AcrsTest, PersonalPropertyByClassAndYear) {
  struct Case {
    const char* convention;
    double year;
    double amount;
  };
  const Case cases[] = {
      {"A", 1, 2500}, {"A", 3, 3700}, {"A", 5, 3700},  // year 5 takes the year-3 percentage
      {"B", 2, 2200}, {"B", 7, 2100}, {"A", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.convention << " year " << c.year);
    Acrs(c.convention, 3151984, c.year);
    EXPECT_NEAR(CMACRSCalc(36, "ACR", Md(), 10000, c.year), c.amount, 1e-9);
  }
}

TEST_F(AcrsTest, PersonalPropertyInAShortYear) {
  Acrs("B", 3151984, 1);
  AssetValue[AV::MonthsInTaxYear] = 6;
  CMACRServ(InServiceParts.Julian, StatDate19840623);
  EXPECT_EQ(Fym(), 6);
  EXPECT_EQ(Md(), 6);
  EXPECT_NEAR(CMACRSCalc(60, "ACR", Md(), 10000, 1), 750, 1e-9);  // half of 15 %
  EXPECT_NEAR(ResultValue[RV::AcrsYearPct], 0.15, 1e-12);
}

TEST_F(AcrsTest, EighteenYearRealPropertyByInServiceDate) {
  struct Case {
    double pis;
    double fym, pct;
  };
  const Case cases[] = {
      {5011984, 8, 0.060},   // full months: acr18NMM, month 5
      {7011984, 5.5, 0.045}, // mid-month from 23 June 1984: acr18mm, month 7
      {1011984, 12, 0},      // before 16 March 1984: no table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pis);
    Acrs("F", c.pis, 1);
    EXPECT_EQ(Fym(), c.fym);
    EXPECT_NEAR(CMACRSCalc(216, "ACR", Md(), 100000, 1), c.pct * 100000, 1e-6);
    EXPECT_NEAR(ResultValue[RV::AcrsYearPct], c.pct, 1e-12);
  }
  // Beyond year 18: year 19 of the table for a month other than 1 and 2.
  Acrs("F", 7011984, 25);
  AssetValue[AV::FirstYearMonths] = 5.5;
  EXPECT_NEAR(CMACRSCalc(216, "ACR", 12, 100000, 25), 2100, 1e-6);
  // Placed in service in January: year 18 again.
  Acrs("F", 1101985, 25);
  AssetValue[AV::FirstYearMonths] = 11.5;
  EXPECT_NEAR(CMACRSCalc(216, "ACR", 12, 100000, 25), 3300, 1e-6);
}

TEST_F(AcrsTest, RealPropertyOtherLives) {
  // 15-year real property beyond year 15: year 16 of the table for month 3,
  // year 15 for month 2.
  Acrs("F", 3011983, 20);
  AssetValue[AV::FirstYearMonths] = 10;
  EXPECT_NEAR(CMACRSCalc(180, "ACR", 12, 10000, 20), 100, 1e-9);
  AssetValue[AV::FirstYearMonths] = 11;
  EXPECT_NEAR(CMACRSCalc(180, "ACR", 12, 10000, 20), 200, 1e-9);
  // Low-income housing: whole percents before 9 May 1985, tenths after.
  Acrs("E", 2011984, 20);
  AssetValue[AV::FirstYearMonths] = 11;
  EXPECT_NEAR(CMACRSCalc(180, "ACR", 12, 10000, 20), 400, 1e-9);
  Acrs("E", 2011986, 20);
  AssetValue[AV::FirstYearMonths] = 11;
  EXPECT_NEAR(CMACRSCalc(180, "ACR", 12, 10000, 20), 350, 1e-9);
  // 19-year property in its 25th year: year 20 of the table.
  Acrs("F", 9011985, 25);
  AssetValue[AV::FirstYearMonths] = 9;
  EXPECT_NEAR(CMACRSCalc(228, "ACR", 12, 10000, 25), 170, 1e-9);
  // A life no table knows.
  EXPECT_EQ(CMACRSCalc(300, "ACR", 12, 10000, 2), 0);
  // Real property in a short year or a year of disposition: by months.
  Acrs("F", 9011985, 25);
  AssetValue[AV::FirstYearMonths] = 9;
  AssetValue[AV::MonthsInTaxYear] = 6;
  EXPECT_NEAR(CMACRSCalc(228, "ACR", 6, 10000, 25), 85, 1e-9);
}

TEST_F(AcrsTest, ImpossibleInputsGiveZero) {
  Acrs("B", 3151984, 2);
  for (double fym : {0.0, -1.0, 13.0}) {
    AssetValue[AV::FirstYearMonths] = fym;
    EXPECT_EQ(CMACRSCalc(60, "ACR", 12, 10000, 2), 0);
    EXPECT_EQ(ResultValue[RV::AcrsYearPct], 0);
  }
  AssetValue[AV::FirstYearMonths] = 12;
  // Years beyond the class's table keep its last year's percentage.
  EXPECT_EQ(CMACRSCalc(60, "ACR", 12, 10000, 99), 2100);
  EXPECT_EQ(CMACRSCalc(60, "ACR", 12, 10000, 1e300), 2100);
  AssetText[AT::ConventionCode] = "G";
  EXPECT_EQ(CMACRSCalc(60, "ACR", 12, 10000, 2), 0);
  AcrsPersonal = 0;
  AcrsReal = 0;
  EXPECT_EQ(CMACRServ(0, StatDate19840623), -1);
}

TEST_F(AcrsTest, ForeignUseTables) {
  CALCTABLES.tblsl[2] = 12;  // period index 3: 12 years
  SetCell<int16_t>(CALCTABLES.acrfpers, 35, 3, 2, 15);
  SetCell<int16_t>(CALCTABLES.acrfreal, 12, 35, 1, 2);
  SetCell<int16_t>(CALCTABLES.acrfrel2, 12, 36, 4, 25);
  Acrs("B", 3151984, 2);
  AssetText[AT::ForeignUseFlag] = "Y";
  AssetValue[AV::FirstYearMonths] = 6;
  EXPECT_NEAR(CMACRSCalc(144, "ACR", 12, 10000, 2), 1500, 1e-9);
  EXPECT_EQ(CMACRSCalc(150, "ACR", 12, 10000, 2), 0);  // a period not in the list
  Acrs("F", 1011984, 40);
  AssetText[AT::ForeignUseFlag] = "Y";
  AssetValue[AV::FirstYearMonths] = 12;  // month 1: year 36 becomes 35
  EXPECT_NEAR(CMACRSCalc(420, "ACR", 12, 10000, 40), 200, 1e-9);
  Acrs("F", 4011986, 40);
  AssetText[AT::ForeignUseFlag] = "Y";
  AssetValue[AV::FirstYearMonths] = 9;
  EXPECT_NEAR(CMACRSCalc(420, "ACR", 12, 10000, 40), 250, 1e-9);
}

TEST_F(AcrsTest, StraightLineAlternativePersonal) {
  CALCTABLES.tblsl[2] = 5;   // period index 3: 5 years
  CALCTABLES.tblsl[19] = 25; // period index 20: 25 years
  SetCell<int16_t>(CALCTABLES.sla1, 3, 3, 1, 100);
  SetCell<int16_t>(CALCTABLES.sla1, 3, 3, 2, 200);
  SetCell<int16_t>(CALCTABLES.sla1, 3, 3, 3, 199);
  SetCell<int16_t>(CALCTABLES.sla1, 3, 20, 1, 20);
  SetCell<int16_t>(CALCTABLES.sla1, 3, 20, 2, 40);
  SetCell<int16_t>(CALCTABLES.sla1, 3, 20, 3, 39);
  AcrsPersonal = 1;
  struct Case {
    double life, year, pct;
  };
  const Case cases[] = {
      {60, 1, 0.100},  {60, 2, 0.200},  {60, 3, 0.200}, {60, 4, 0.199}, {60, 6, 0.199},
      {300, 1, 0.020}, {300, 10, 0.040}, {300, 12, 0.039}, {300, 14, 0.030}, {300, 26, 0.030},
      {61, 2, 0},  // a period not in the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.life << " year " << c.year);
    double pm = 5;
    EXPECT_NEAR(CMACRSL(c.life, pm, c.year), c.pct, 1e-12);
  }
  // Through CMACRSCalc with method "SLA".
  Acrs("B", 3151984, 2);
  AssetValue[AV::FirstYearMonths] = 6;
  EXPECT_NEAR(CMACRSCalc(60, "SLA", 12, 10000, 2), 2000, 1e-9);
}

TEST_F(AcrsTest, StraightLineAlternativeRealProperty) {
  CALCTABLES.tblsl[24] = 35;  // period index 25: 35 years
  CALCTABLES.tblsl[9] = 35;   // an earlier index of the same period: the last one counts
  SetCell<int16_t>(CALCTABLES.sla1, 3, 25, 2, 29);
  SetCell<int16_t>(CALCTABLES.sla1, 3, 25, 3, 27);
  SetCell<int16_t>(CALCTABLES.sla4, 12, 9, 3, 22);   // first year, row 9 (class "E"), month 3
  SetCell<int16_t>(CALCTABLES.sla4, 12, 10, 3, 7);   // last year
  SetCell<int16_t>(CALCTABLES.sla2, 12, 9, 3, 24);
  SetCell<int16_t>(CALCTABLES.sla3, 12, 11, 12, 3);  // row 11 (class "F"), month 12
  AcrsReal = 1;
  AssetText[AT::ConventionCode] = "E";
  SetParts(InServiceParts, 3011986);  // from 9 May 1985
  struct Case {
    double year, pm, pct;
  };
  const Case cases[] = {
      {1, 3, 0.022},  {2, 3, 0.029},  {20, 3, 0.029}, {21, 3, 0.028},
      {35, 3, 0.028}, {36, 3, 0.007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    double pm = c.pm;
    EXPECT_NEAR(CMACRSL(420, pm, c.year), c.pct, 1e-12);
  }
  // Before 23 June 1984 the first year reads "sla2".
  SetParts(InServiceParts, 3011984);
  double pm = 3;
  EXPECT_NEAR(CMACRSL(420, pm, 1), 0.024, 1e-12);
  // Middle years before 9 May 1985: column 3 from year 31.
  EXPECT_NEAR(CMACRSL(420, pm, 31), 0.027, 1e-12);
  // A month outside 1..12 becomes 12, for the caller too.
  AssetText[AT::ConventionCode] = "F";
  SetParts(InServiceParts, 7011984);
  pm = 0;
  EXPECT_NEAR(CMACRSL(420, pm, 1), 0.003, 1e-12);
  EXPECT_EQ(pm, 12);
  // Through CMACRSCalc: under half a month in the first year gives month 13,
  // which becomes 12 in the scratch slot that holds the month as well.
  AssetValue[AV::FirstYearMonths] = 0.4;
  (void)CMACRSCalc(420, "SLA", 12, 10000, 1);
  EXPECT_NEAR(ResultValue[RV::AcrsYearPct], 0.003, 1e-12);
  EXPECT_EQ(ScratchValue[SV::AcrsInServiceMonth], 12);
  // A real-property period index of 22 or less has no percentage.
  CALCTABLES.tblsl[24] = 0;
  pm = 3;
  EXPECT_EQ(CMACRSL(420, pm, 2), 0);
}

}  // namespace
