// Investment tax credit: the rate index of every credit code and class, the
// qualified investment under the code limits and the elections, the credit
// with its automobile limit and the reduction of credits after 30 June 1987,
// the basis reduction by code and date, and the recapture by years held and
// recapture class. Figures are those of the shipped calculation tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "itc_fixture.h"

namespace {

using itctest::ClearAsset;
using itctest::CreditTest;
using itctest::Date;
using itctest::SetCreditAsset;

// ---------------------------------------------------------------------------
// Rate index and rate.

struct RateCase {
  const char* name;
  const char* code;
  const char* convention;
  double lifeMonths;
  double inService;
  double enteredPct;
  int index;
  double rate;
};

TEST_F(CreditTest, RateIndexByCodeClassLifeAndDate) {
  const RateCase cases[] = {
      // Recovery classes: the last matching rule wins.
      {"new 5-year", "N", "B", 60, Date(6, 1, 1985), 0, 2, 0.10},
      {"new 5-year, entered 6", "N", "B", 60, Date(6, 1, 1985), 6, 2, 0.06},
      {"new 3-year", "N", "A", 36, Date(6, 1, 1985), 0, 1, 0.10},
      {"reforestation", "T", "B", 60, Date(6, 1, 1985), 0, 2, 0.10},
      {"used 3-year", "U", "A", 36, Date(6, 1, 1985), 0, 1, 0.10},
      {"new regular code on real MACRS class", "N", "G", 330, Date(6, 1, 1988), 0, 0, 0},
      {"used regular code", "UC", "H", 330, Date(6, 1, 1988), 0, 2, 0.10},
      {"rehabilitation 20", "20", "J", 330, Date(6, 1, 1985), 0, 2, 0.10},
      {"rehabilitation 30", "30", "F", 180, Date(6, 1, 1985), 0, 3, 0.15},
      {"rehabilitation 40", "40", "F", 180, Date(6, 1, 1985), 0, 4, 0.20},
      {"historic", "H", "F", 180, Date(6, 1, 1985), 0, 5, 0.25},
      {"code I", "I", "F", 180, Date(6, 1, 1987), 0, 24, 0.10},
      {"code J", "J", "F", 180, Date(6, 1, 1987), 0, 25, 0.20},
      {"code K", "K", "B", 60, Date(6, 1, 1986), 0, 26, 0.10},
      {"code L", "L", "F", 180, Date(6, 1, 1987), 0, 27, 0.15},
      {"code M", "M", "F", 180, Date(6, 1, 1987), 0, 28, 0.20},
      {"biomass 1985", "A", "B", 60, Date(3, 1, 1985), 0, 7, 0.10},
      {"biomass 1985, 3-year", "A", "A", 36, Date(3, 1, 1985), 0, 6, 0.10},
      {"biomass 1 March 1986", "A", "B", 60, Date(3, 1, 1986), 0, 11, 0.15},
      {"biomass 1 March 1986, 3-year", "A", "A", 36, Date(3, 1, 1986), 0, 10, 0.15},
      {"biomass 1987", "A", "B", 60, Date(3, 1, 1987), 0, 7, 0.10},
      {"other energy, 3-year", "B", "A", 36, Date(3, 1, 1985), 0, 6, 0.10},
      {"other energy", "B", "C", 120, Date(3, 1, 1985), 0, 7, 0.10},
      {"hydroelectric, 3-year", "HE", "A", 36, Date(3, 1, 1985), 0, 8, 0.11},
      {"hydroelectric", "HE", "D", 120, Date(3, 1, 1985), 0, 9, 0.11},
      {"solar 1986", "C", "B", 60, Date(3, 1, 1986), 0, 11, 0.15},
      {"solar 1986, 3-year", "C", "A", 36, Date(3, 1, 1986), 0, 29, 0.12},
      {"solar 1987", "C", "B", 60, Date(3, 1, 1987), 0, 30, 0.12},
      {"solar 1987, 3-year", "C", "A", 36, Date(3, 1, 1987), 0, 29, 0.12},
      {"solar 1988", "C", "B", 60, Date(3, 1, 1988), 0, 7, 0.10},
      {"solar 1988, 3-year", "C", "A", 36, Date(3, 1, 1988), 0, 6, 0.10},
      {"wind 1987", "D", "B", 60, Date(3, 1, 1987), 0, 11, 0.15},
      {"ocean thermal, 3-year", "E", "A", 36, Date(3, 1, 1987), 0, 10, 0.15},
      {"geothermal 1986", "F", "B", 60, Date(3, 1, 1986), 0, 11, 0.15},
      {"geothermal 1987", "F", "B", 60, Date(3, 1, 1987), 0, 7, 0.10},
      {"geothermal 1985, 3-year", "F", "A", 36, Date(3, 1, 1985), 0, 10, 0.15},
      {"geothermal 1986, 3-year", "F", "A", 36, Date(3, 1, 1986), 0, 6, 0.10},
      // Methods with a useful life: by the life, then the code's step.
      {"life 3 years", "N", "1", 36, Date(6, 1, 1978), 0, 12, 0.10},
      {"life 4 years", "N", "1", 48, Date(6, 1, 1978), 0, 12, 0.10},
      {"life 5 years", "N", "2", 60, Date(6, 1, 1978), 0, 13, 0.10},
      {"life 7 years", "N", "3", 84, Date(6, 1, 1978), 0, 14, 0.10},
      // 3 to under 5 years, 5 to under 7 (IRC sec. 46(c)(2)): a 4.5-year
      // life is one third, a 6.5-year life two thirds.
      {"life 4.5 years", "N", "2", 54, Date(6, 1, 1978), 0, 12, 0.10},
      {"life 4.5 years, entered 8", "N", "2", 54, Date(6, 1, 1978), 8, 12, 0.08},
      {"life 6.5 years", "N", "2", 78, Date(6, 1, 1978), 0, 13, 0.10},
      {"life 2.5 years", "N", "2", 30, Date(6, 1, 1978), 0, 0, 0},
      {"hydroelectric life 5", "HE", "2", 60, Date(6, 1, 1978), 0, 19, 0.11},
      {"hydroelectric life 3", "HE", "5", 36, Date(6, 1, 1978), 0, 18, 0.11},
      {"solar life 10", "C", "4", 120, Date(6, 1, 1978), 0, 23, 0.15},
      {"biomass life 2: the step from 0", "A", "1", 24, Date(6, 1, 1978), 0, 3, 0.15},
      // Codes that match no rule.
      {"unknown code", "Z", "B", 60, Date(6, 1, 1985), 0, 0, 0},
      {"no code", "", "B", 60, Date(6, 1, 1985), 0, 0, 0},
      {"unknown code, entered 7", "QQ", "B", 60, Date(6, 1, 1985), 7, 0, 0.07},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetCreditAsset(c.code, c.convention, c.lifeMonths, c.inService, 1);
    EXPECT_NEAR(CMITCRate(c.enteredPct), c.rate, 1e-12);
    EXPECT_EQ(ResultValue[RV::ItcRateIndex], c.index);
  }
}

// ---------------------------------------------------------------------------
// Qualified investment.

struct BaseCase {
  const char* name;
  const char* code;
  const char* convention;
  double lifeMonths;
  double inService;
  double election;
  double enteredPct;
  double base;
  double use;
  double usedCost;  // running total of used-property cost
  double baseAfterLimits;
  double qualified;
};

TEST_F(CreditTest, QualifiedInvestmentUnderTheCodeLimitsAndElections) {
  const BaseCase cases[] = {
      {"reforestation base capped", "T", "B", 60, Date(6, 1, 1985), 1, 0, 25000, 1, 0, 10000, 10000},
      {"new 3-year, full credit", "N", "A", 36, Date(6, 1, 1985), 1, 0, 10000, 1, 0, 10000, 6000},
      {"new 3-year, reduced credit", "N", "A", 36, Date(6, 1, 1985), 2, 0, 10000, 1, 0, 10000, 4000},
      {"new 5-year, reduced credit", "N", "B", 60, Date(6, 1, 1985), 2, 0, 10000, 1, 0, 10000, 8000},
      {"new, reduced credit beyond index 2", "N", "2", 60, Date(6, 1, 1978), 2, 0, 10000, 1, 0, 10000, 0},
      {"new, life 5, full credit", "N", "2", 60, Date(6, 1, 1978), 1, 0, 9000, 1, 0, 9000, 6000},
      {"regular code, reduced credit", "NC", "B", 60, Date(6, 1, 1985), 2, 0, 10000, 1, 0, 10000, 10000},
      {"entered rate, no class", "ZZ", "B", 60, Date(6, 1, 1985), 1, 9, 10000, 1, 0, 10000, 10000},
      {"used within the limit", "U", "B", 60, Date(6, 1, 1988), 1, 0, 80000, 1, 150000, 80000, 80000},
      {"used beyond the 1988 limit", "U", "B", 60, Date(6, 1, 1988), 1, 0, 80000, 1, 180000, 50000,
       50000},
      {"used beyond the 1985 limit, half use", "U", "B", 60, Date(6, 1, 1985), 1, 0, 40000, 0.5,
       180000, 12500, 12500},
      {"used regular code, all of it beyond", "UC", "B", 60, Date(6, 1, 1988), 1, 0, 20000, 1,
       400000, 0, 0},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetCreditAsset(c.code, c.convention, c.lifeMonths, c.inService, c.election);
    EntityValue[EV::UsedPropertyCost] = c.usedCost;
    CMITCRate(c.enteredPct);
    EXPECT_NEAR(CMITCBas(c.base, c.use), c.qualified, 1e-9);
    EXPECT_NEAR(ResultValue[RV::ItcBaseResult], c.baseAfterLimits, 1e-9);
  }
}

TEST_F(CreditTest, UsedPropertyLimitByTaxYearAndEntity) {
  struct Case {
    const char* name;
    double yearBegin;
    const char* type;
    double value8;
    const char* flag4;
    double limit;
  } cases[] = {
      {"before 1975", Date(12, 31, 1974), "", 0, "", 50000},
      {"1975", Date(1, 1, 1975), "", 0, "", 100000},
      {"1981", Date(1, 1, 1981), "", 0, "", 125000},
      {"1986", Date(12, 31, 1986), "", 0, "", 125000},
      {"1987", Date(1, 1, 1987), "", 0, "", 150000},
      {"1987, half limit", Date(1, 1, 1987), "PT", 3, "Y", 75000},
      {"1980, half limit", Date(1, 1, 1980), "PT", 3, "Y", 50000},
      {"1987, other entity value", Date(1, 1, 1987), "PT", 2, "Y", 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityText[ET::EntityTypeText] = c.type;
    EntityValue[EV::HeaderValue8] = c.value8;
    EntityText[ET::EntityFlag4] = c.flag4;
    EXPECT_EQ(CMSetITC(CMToJulian(c.yearBegin)), c.limit);
    EXPECT_EQ(EntityValue[EV::UsedPropertyLimit], c.limit);
  }
}

// ---------------------------------------------------------------------------
// Credit and basis reduction.

struct CreditCase {
  const char* name;
  const char* code;
  const char* convention;
  double inService;
  double election;
  double yearBegin;  // tax year in which the asset was placed in service
  double yearEnd;
  double creditEntered;
  double credit;
  double reduction;
};

TEST_F(CreditTest, CreditAndBasisReductionByElectionCodeAndDate) {
  const CreditCase cases[] = {
      // The year that straddles 1 July 1987 loses 35 % for July to March:
      // 9/12 x 35 % = 26.25 %.
      {"fiscal 1987/88", "N", "B", Date(6, 1, 1987), 1, Date(4, 1, 1987), Date(3, 31, 1988), 0, 737.5,
       737.5},
      {"fiscal year from July 1987", "U", "B", Date(8, 1, 1987), 1, Date(7, 1, 1987), Date(6, 30, 1988),
       0, 650, 650},
      {"regular code, 1988", "NC", "B", Date(6, 1, 1988), 1, Date(1, 1, 1988), Date(12, 31, 1988), 0,
       650, 650},
      {"rehabilitation not reduced", "20", "J", Date(6, 1, 1988), 1, Date(1, 1, 1988),
       Date(12, 31, 1988), 0, 1000, 1000},
      // The reduction covers the reduced-credit election and transition
      // property too: 800 less 35 %; 1,000 less 35 %, all of it off the basis.
      {"reduced credit cut too", "N", "B", Date(6, 1, 1988), 2, Date(1, 1, 1988), Date(12, 31, 1988), 0,
       520, 0},
      {"transition property 1988", "K", "B", Date(6, 1, 1988), 1, Date(1, 1, 1988), Date(12, 31, 1988), 0,
       650, 650},
      {"new 1985: half", "N", "B", Date(6, 1, 1985), 1, Date(1, 1, 1985), Date(12, 31, 1985), 0, 1000,
       500},
      {"new 1986: whole", "N", "B", Date(6, 1, 1986), 1, Date(1, 1, 1986), Date(12, 31, 1986), 0, 1000,
       1000},
      {"rehabilitation 1985: whole", "20", "J", Date(6, 1, 1985), 1, Date(1, 1, 1985),
       Date(12, 31, 1985), 0, 1000, 1000},
      {"historic 1985: whole", "40", "J", Date(6, 1, 1985), 1, Date(1, 1, 1985), Date(12, 31, 1985), 0,
       2000, 2000},
      {"energy 1985: half", "B", "C", Date(6, 1, 1985), 1, Date(1, 1, 1985), Date(12, 31, 1985), 0,
       1000, 500},
      {"before 1983: no reduction", "N", "B", Date(6, 1, 1982), 1, Date(1, 1, 1982),
       Date(12, 31, 1982), 0, 1000, 0},
      {"reduced credit", "N", "B", Date(6, 1, 1985), 2, Date(1, 1, 1985), Date(12, 31, 1985), 0, 800, 0},
      {"entered credit", "N", "B", Date(6, 1, 1985), 1, Date(1, 1, 1985), Date(12, 31, 1985), 1234,
       1234, 617},
      {"no election", "N", "B", Date(6, 1, 1985), 0, Date(1, 1, 1985), Date(12, 31, 1985), 0, 0, 0},
      {"no rate", "Z", "B", Date(6, 1, 1985), 1, Date(1, 1, 1985), Date(12, 31, 1985), 0, 0, 0},
  };
  for (const CreditCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetCreditAsset(c.code, c.convention, 60, c.inService, c.election);
    enginetest::SetParts(TaxYearEndParts, c.yearEnd);
    AssetValue[AV::ItcRate] = 0.07;  // an entered credit leaves the rate alone
    const double reduction =
        CMITCDed(10000, c.creditEntered, 1, 0, CMToJulian(c.yearBegin), CMToJulian(c.yearEnd));
    EXPECT_NEAR(ResultValue[RV::ItcCreditResult], c.credit, 1e-9);
    EXPECT_NEAR(reduction, c.reduction, 1e-9);
    if (c.creditEntered != 0) {
      EXPECT_EQ(AssetValue[AV::ItcRate], 0.07);
      EXPECT_EQ(ResultValue[RV::ItcQualifiedResult], 0);
    }
  }
}

TEST_F(CreditTest, JulyMonthsOfTheStraddlingYearAreKept) {
  SetCreditAsset("N", "B", 60, Date(6, 1, 1987), 1);
  enginetest::SetParts(TaxYearEndParts, Date(3, 31, 1988));
  CMITCDed(10000, 0, 1, 0, CMToJulian(Date(4, 1, 1987)), CMToJulian(Date(3, 31, 1988)));
  EXPECT_EQ(ScratchValue[SV::ItcMonthsReduced], 9);
  EXPECT_NEAR(AssetValue[AV::ItcRate], 0.10, 1e-12);
  EXPECT_EQ(ResultValue[RV::ItcQualifiedResult], 10000);
}

TEST_F(CreditTest, AutomobileCreditLimit) {
  struct Case {
    const char* name;
    double inService;
    double election;
    double use;
    double credit;
  } cases[] = {
      {"full credit", Date(6, 1, 1986), 1, 1, 675},
      {"full credit at 80 % use", Date(6, 1, 1986), 1, 0.8, 540},
      {"reduced credit: two thirds", Date(6, 1, 1986), 2, 1, 450},
      {"before 19 June 1984: no limit", Date(6, 18, 1984), 1, 1, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCreditAsset("N", "C", 60, c.inService, c.election);
    AssetText[AT::PropertyType] = "AUTO";
    WorkValue[WV::AutoCapTable] = 675;
    CMITCDed(20000 * c.use, 0, c.use, 0, InServiceYearBeginJulian, InServiceYearEndJulian);
    EXPECT_NEAR(ResultValue[RV::ItcCreditResult], c.credit, 1e-9);
  }
}

TEST_F(CreditTest, AutomobileCreditLimitIsScaledAgainAtEveryCall) {
  SetCreditAsset("N", "C", 60, Date(6, 1, 1986), 1);
  AssetText[AT::PropertyType] = "AUTO";
  WorkValue[WV::AutoCapTable] = 675;
  EntityValue[EV::AutoCapExtra] = 1;
  CMITCDed(20000, 0, 1, 0, InServiceYearBeginJulian, InServiceYearEndJulian);
  EXPECT_EQ(WorkValue[WV::AutoCapTable], 1350);
  EXPECT_EQ(ResultValue[RV::ItcCreditResult], 1350);
  CMITCDed(20000, 0, 1, 0, InServiceYearBeginJulian, InServiceYearEndJulian);
  EXPECT_EQ(WorkValue[WV::AutoCapTable], 2700);
  EXPECT_EQ(ResultValue[RV::ItcCreditResult], 2000);
}

// ---------------------------------------------------------------------------
// Recapture.

struct RecapCase {
  const char* name;
  const char* code;
  const char* convention;
  double lifeMonths;
  double inService;
  double event;      // credit event date (0: none)
  int taxYear;       // tax year computed
  double election;
  double yearsEntered;
  double pctEntered;
  double recapEntered;
  double use;
  double years;
  double pct;
  double recapture;
  double addBack;
};

TEST_F(CreditTest, RecaptureByYearsHeldAndClass) {
  const RecapCase cases[] = {
      {"event a day short of 2 years", "N", "B", 60, Date(5, 10, 1985), Date(5, 9, 1987), 1987, 1, 0, 0,
       0, 1, 1, 80, 800, 400},
      {"event on the second anniversary", "N", "B", 60, Date(5, 10, 1985), Date(5, 10, 1987), 1987, 1,
       0, 0, 0, 1, 2, 60, 600, 300},
      {"3-year class", "N", "A", 36, Date(5, 10, 1985), Date(6, 1, 1986), 1986, 1, 0, 0, 0, 1, 1, 66,
       660, 330},
      {"held 7 years: nothing", "N", "B", 60, Date(5, 10, 1985), Date(5, 10, 1992), 1992, 1, 0, 0, 0, 1,
       7, 0, 0, 0},
      {"event before placed in service", "N", "B", 60, Date(5, 10, 1985), Date(5, 9, 1985), 1985, 1, 0,
       0, 0, 1, -1, 0, 0, 0},
      {"use fallen, no event date", "N", "B", 60, Date(7, 1, 1985), 0, 1988, 1, 0, 0, 0, 0.4, 2, 60,
       600, 300},
      {"use fallen on the anniversary", "N", "B", 60, Date(1, 1, 1985), 0, 1988, 1, 0, 0, 0, 0.4, 3, 40,
       400, 200},
      {"no event date, use above one half", "N", "B", 60, Date(7, 1, 1985), 0, 1988, 1, 0, 0, 0, 0.8, 0,
       100, 1000, 500},
      {"entered years", "N", "B", 60, Date(7, 1, 1985), 0, 1988, 1, 4, 0, 0, 0.4, 4, 20, 200, 100},
      {"entered percentage", "N", "B", 60, Date(7, 1, 1985), Date(8, 1, 1986), 1986, 1, 0, 25, 0, 1, 1,
       25, 250, 125},
      {"entered percentage out of range", "N", "B", 60, Date(7, 1, 1985), Date(8, 1, 1986), 1986, 1, 0,
       150, 0, 1, 1, 150, 1500, 750},
      {"entered recapture", "N", "B", 60, Date(7, 1, 1985), Date(8, 1, 1986), 1986, 1, 3, 40, 555, 1, 3,
       40, 555, 277.5},
      {"reduced credit: no add-back", "N", "B", 60, Date(5, 10, 1985), Date(5, 9, 1987), 1987, 2, 0, 0,
       0, 1, 1, 80, 800, 0},
      {"rehabilitation: whole add-back", "20", "J", 330, Date(5, 10, 1985), Date(5, 9, 1987), 1987, 1,
       0, 0, 0, 1, 1, 80, 800, 800},
      // Useful-life classes: 3-4 years, 5-6 years, 7 years and more (the
      // add-back follows the code and the election, whatever the date).
      {"life 4, held 2", "N", "1", 48, Date(6, 1, 1978), Date(7, 1, 1980), 1980, 1, 0, 0, 0, 1, 2, 100,
       1000, 500},
      {"life 4, held 3", "N", "1", 48, Date(6, 1, 1978), Date(7, 1, 1981), 1981, 1, 0, 0, 0, 1, 3, 0, 0,
       0},
      {"life 5, held 3", "N", "2", 60, Date(6, 1, 1978), Date(7, 1, 1981), 1981, 1, 0, 0, 0, 1, 3, 50,
       500, 250},
      {"life 8, held 5", "N", "3", 96, Date(6, 1, 1978), Date(7, 1, 1983), 1983, 1, 0, 0, 0, 1, 5,
       100.0 / 3, 1000.0 / 3, 500.0 / 3},
      {"life 2: no class", "N", "1", 24, Date(6, 1, 1978), Date(7, 1, 1979), 1979, 1, 0, 0, 0, 1, 1, 0,
       0, 0},
  };
  for (const RecapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetCreditAsset(c.code, c.convention, c.lifeMonths, c.inService, c.election, c.taxYear);
    if (c.event != 0) enginetest::SetParts(ItcEventParts, c.event);
    const double recapture = CMITCRecap(c.yearsEntered, c.pctEntered, 1000, c.recapEntered, c.use);
    EXPECT_NEAR(recapture, c.recapture, 1e-9);
    EXPECT_EQ(ResultValue[RV::ItcYearsHeldResult], c.years);
    EXPECT_NEAR(ResultValue[RV::ItcRecapturePctResult], c.pct, 1e-9);
    EXPECT_NEAR(ResultValue[RV::ItcAddBackResult], c.addBack, 1e-9);
  }
}

TEST_F(CreditTest, RecaptureClassIsKept) {
  struct Case {
    const char* convention;
    double lifeMonths;
    double recaptureClass;
  } cases[] = {{"A", 36, 4}, {"B", 60, 5}, {"J", 480, 5}, {"1", 36, 1}, {"2", 54, 1}, {"2", 60, 2},
               {"2", 72, 2}, {"3", 84, 3}, {"1", 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.convention) + " " + std::to_string(c.lifeMonths));
    SetCreditAsset("N", c.convention, c.lifeMonths, Date(6, 1, 1978), 1, 1980);
    enginetest::SetParts(ItcEventParts, Date(7, 1, 1980));
    CMITCRecap(0, 0, 1000, 0, 1);
    EXPECT_EQ(ScratchValue[SV::ItcRecaptureClass], c.recaptureClass);
  }
}

// ---------------------------------------------------------------------------
// Whole runs of both stages.

class CreditRunTest : public CreditTest {};

// A used asset of 1988 under MACRS, full credit elected.
void SetUsedAsset(double cost) {
  itctest::SetRunAsset("MCR", "B", Date(3, 15, 1988), 1988, cost, 60);
  AssetText[AT::ItcCode] = "U";
  AssetValue[AV::ItcElection] = 1;
}

TEST_F(CreditRunTest, SecondUsedAssetSeesBothCosts) {
  SetUsedAsset(100000);
  itctest::RunStages();
  EXPECT_EQ(EntityValue[EV::UsedPropertyCost], 100000);
  EXPECT_EQ(AssetValue[AV::ItcQualifiedInvestment], 100000);
  // 10 % less the 35 % of a year after June 1987; the whole credit
  // reduces the basis.
  EXPECT_NEAR(AssetValue[AV::ItcCredit], 6500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::ItcBasisReduction], 6500, 1e-9);
  EXPECT_NEAR(AssetValue[AV::DepreciableBasis], 93500, 1e-9);

  SetUsedAsset(80000);
  itctest::RunStages();
  EXPECT_EQ(EntityValue[EV::UsedPropertyCost], 180000);
  // 30,000 of the running total is beyond the limit of 150,000.
  EXPECT_EQ(AssetValue[AV::ItcQualifiedInvestment], 50000);
  EXPECT_NEAR(AssetValue[AV::ItcCredit], 3250, 1e-9);
  EXPECT_NEAR(AssetValue[AV::ItcBasisReduction], 3250, 1e-9);
}

TEST_F(CreditRunTest, RetirementRecapturesTheCredit) {
  // A 5-year ACRS asset of 1985 sold on 9 May 1987: one whole year held.
  itctest::SetRunAsset("ACR", "B", Date(5, 10, 1985), 1987, 10000, 60);
  AssetText[AT::ItcCode] = "N";
  AssetValue[AV::ItcElection] = 1;
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::PriorAccumDepr] = 5000;
  AssetValue[AV::PriorAccumFull] = 5000;
  AssetValue[AV::RetireDate] = Date(5, 9, 1987);
  AssetValue[AV::RetiredCost] = 10000;
  AssetValue[AV::ItcEventDateEntered] = Date(5, 9, 1987);
  itctest::RunStages();
  ASSERT_EQ(CalcFlag[CF::ItcRecaptureFlag], 1);
  EXPECT_NEAR(AssetValue[AV::ItcCredit], 1000, 1e-9);
  EXPECT_EQ(AssetValue[AV::ItcYearsHeld], 1);
  EXPECT_EQ(AssetValue[AV::ItcRecapturePct], 80);
  EXPECT_NEAR(AssetValue[AV::ItcRecapture], 800, 1e-9);
  // Half of the recaptured credit goes back into the basis of the sale.
  EXPECT_NEAR(AssetValue[AV::ItcRecaptureAddBack], 400, 1e-9);
}

TEST_F(CreditRunTest, AssetLeavingInItsFirstYearGivesTheWholeCreditBack) {
  // A 5-year ACRS asset placed in service on 10 May 1985 and sold on
  // 1 October 1985, no event date entered: held 0 whole years, 100 % of the
  // 1,000 credit is recaptured (IRC sec. 47(a)(5)), half of it back into
  // the basis. Before, only an entered event date or an entered credit made
  // the sale the credit's event, so nothing was recaptured.
  itctest::SetRunAsset("ACR", "B", Date(5, 10, 1985), 1985, 10000, 60);
  AssetText[AT::ItcCode] = "N";
  AssetValue[AV::ItcElection] = 1;
  AssetValue[AV::RetireDate] = Date(10, 1, 1985);
  AssetValue[AV::RetiredCost] = 10000;
  itctest::RunStages();
  ASSERT_EQ(CalcFlag[CF::ItcRecaptureFlag], 1);
  EXPECT_NEAR(AssetValue[AV::ItcCredit], 1000, 1e-9);
  EXPECT_EQ(AssetValue[AV::ItcYearsHeld], 0);
  EXPECT_EQ(AssetValue[AV::ItcRecapturePct], 100);
  EXPECT_NEAR(AssetValue[AV::ItcRecapture], 1000, 1e-9);
  EXPECT_NEAR(AssetValue[AV::ItcRecaptureAddBack], 500, 1e-9);
}

TEST_F(CreditRunTest, BadCreditInputComputesWithoutHarm) {
  struct Case {
    const char* name;
    const char* code;
    double ratePct;
    double recapturePct;
    double eventDate;
    double businessUse;
  } cases[] = {
      {"unknown code", "ZZ", 0, 0, 0, 100},
      {"rate above 100 %", "N", 250, 0, 0, 100},
      {"negative rate", "N", -5, 0, 0, 100},
      {"recapture percentage above 100", "N", 0, 400, Date(6, 1, 1986), 100},
      {"event before placed in service", "N", 0, 0, Date(1, 1, 1980), 100},
      {"business use 0", "N", 0, 0, 0, 0},
      {"negative business use", "U", 0, 0, 0, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itctest::SetRunAsset("ACR", "B", Date(5, 10, 1985), 1986, 10000, 60);
    AssetText[AT::ItcCode] = c.code;
    AssetValue[AV::ItcElection] = 1;
    AssetValue[AV::YearInLife] = 2;
    AssetValue[AV::ItcRatePctEntered] = c.ratePct;
    AssetValue[AV::ItcRecapturePctEntered] = c.recapturePct;
    AssetValue[AV::ItcEventDateEntered] = c.eventDate;
    AssetValue[AV::BusinessUsePct] = c.businessUse;
    if (c.eventDate != 0) {
      AssetValue[AV::RetireDate] = Date(6, 1, 1986);
      AssetValue[AV::RetiredCost] = 10000;
    }
    itctest::RunStages();
    for (double v : AssetValue) ASSERT_TRUE(std::isfinite(v));
    const double index = ResultValue[RV::ItcRateIndex];
    EXPECT_TRUE(index >= 0 && index <= 30);
  }
}

}  // namespace
