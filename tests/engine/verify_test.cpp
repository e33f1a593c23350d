// The first stage: the method and convention table, the dates, use
// percentages, retirements, listed-property lives, flags and remaining life.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/tables.h"
#include "exec_fixture.h"

namespace {

using exectest::Date;
using exectest::SetAsset;
using exectest::StageTest;

struct MethodCase {
  const char* method;
  const char* convention;
  const char* switchIn;
  double status;
  double methodClass;
  double family;
  double rate;
  const char* switchOut;
  const char* conventionOut;
};

class VerifyMethodTest : public StageTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(VerifyMethodTest, MethodAndConventionTable) {
  const MethodCase& c = GetParam();
  SetAsset(c.method, c.convention, Date(3, 1, 1995), 1995, 10000, 60);
  AssetText[AT::SwitchCode] = c.switchIn;
  exectest::RunStages();
  EXPECT_EQ(WorkValue[WV::VerifyStatus], c.status);
  if (c.status != 0) {
    // Nothing is computed for a rejected asset.
    EXPECT_EQ(AssetValue[AV::YearDepr], 0);
    EXPECT_EQ(CalcFlag[CF::MethodClass], 0);
    return;
  }
  EXPECT_EQ(CalcFlag[CF::MethodClass], c.methodClass);
  EXPECT_EQ(CalcFlag[CF::MethodFamily], c.family);
  EXPECT_DOUBLE_EQ(WorkValue[WV::DbRate], c.rate);
  EXPECT_EQ(AssetText[AT::SwitchCode], c.switchOut);
  EXPECT_EQ(AssetText[AT::ConventionCode], c.conventionOut);
  EXPECT_EQ(WorkValue[WV::SalvageUsed], 0);  // no salvage entered
}

INSTANTIATE_TEST_SUITE_P(
    Codes, VerifyMethodTest,
    ::testing::Values(
        // MACRS: 150 % for the 15- and 20-year classes, straight line for real property.
        MethodCase{"MCR", "E", "", 0, 1, 4, 1.5, "1", "E"},
        MethodCase{"MCR", "B", "", 0, 1, 4, 2.0, "1", "B"},
        MethodCase{"MCR", "G", "", 0, 1, 1, 0, "", "G"},
        MethodCase{"MDB", "C", "", 0, 1, 4, 1.5, "1", "C"},
        MethodCase{"MDB", "G", "", -1, 0, 0, 0, "", ""},
        MethodCase{"SLM", "A", "", -1, 0, 0, 0, "", ""},
        MethodCase{"SLM", "1", "Y", 0, 3, 1, 0, "1", "1"},
        MethodCase{"SLS", "A", "", 0, 1, 7, 0, "1", "A"},
        MethodCase{"SLS", "2", "Y", 0, 3, 7, 0, "1", "2"},
        // "SYS" on a MACRS real-property class belongs to no method class.
        MethodCase{"SYS", "H", "", 0, 0, 8, 0, "", "H"},
        MethodCase{"AMT", "Q", "", 0, 3, 1, 0, "", "1"},
        MethodCase{"UP1", "", "", 0, 3, 6, 0, "", "1"},
        MethodCase{"150", "2", "", 0, 3, 4, 1.5, "", "2"},
        MethodCase{"125", "1", "", 0, 3, 4, 1.25, "", "1"},
        MethodCase{"200", "5", "", 0, 4, 4, 2.0, "", "5"},
        MethodCase{"SYD", "3", "", 0, 3, 2, 0, "", "3"},
        MethodCase{"ACR", "F", "", 0, 2, 5, 0, "", "F"},
        MethodCase{"ACR", "G", "", -1, 0, 0, 0, "", ""},
        MethodCase{"XYZ", "1", "", -1, 0, 0, 0, "", ""},
        MethodCase{"mcr", "B", "", -1, 0, 0, 0, "", ""}));

TEST_F(StageTest, SalvageIsLeftOutOfDecliningBalanceOnly) {
  SetAsset("200", "1", Date(1, 1, 1995), 1995, 10000, 60);
  AssetValue[AV::Salvage] = 1000;
  CalcDepr1();
  EXPECT_EQ(WorkValue[WV::SalvageUsed], 0);
  SetAsset("SLM", "1", Date(1, 1, 1995), 1995, 10000, 60);
  CalcDepr1();
  EXPECT_EQ(WorkValue[WV::SalvageUsed], 1000);
}

struct UseCase {
  double stored;
  double fraction;
};
class UsePercentTest : public StageTest, public ::testing::WithParamInterface<UseCase> {};

TEST_P(UsePercentTest, PercentBecomesFraction) {
  SetAsset("MCR", "B", Date(3, 1, 1995), 1995, 10000, 60);
  AssetValue[AV::InvestmentUsePct] = GetParam().stored;
  AssetValue[AV::BusinessUsePct] = GetParam().stored;
  AssetValue[AV::QualifiedUsePct] = GetParam().stored;
  CalcDepr1();
  EXPECT_DOUBLE_EQ(AssetValue[AV::InvestmentUsePct], GetParam().fraction);
  EXPECT_DOUBLE_EQ(AssetValue[AV::BusinessUsePct], GetParam().fraction);
  EXPECT_DOUBLE_EQ(AssetValue[AV::QualifiedUsePct], GetParam().fraction);
}

INSTANTIATE_TEST_SUITE_P(Uses, UsePercentTest,
                         ::testing::Values(UseCase{-5, 1}, UseCase{0, 1}, UseCase{50, 0.5},
                                           UseCase{100, 1}, UseCase{12.5, 0.125}));

struct RetireCase {
  const char* name;
  const char* method;
  const char* convention;
  double inService;
  double retireDate;
  double retiredCost;
  const char* kind;
  double transferGain;
  double retireFlag;
  double retireYearFlag;
  double retiredEarlier;
  bool kept;  // the retirement belongs to the year
};
class RetirementFlagTest : public StageTest, public ::testing::WithParamInterface<RetireCase> {};

TEST_P(RetirementFlagTest, Flags) {
  const RetireCase& c = GetParam();
  SetAsset(c.method, c.convention, c.inService, 1995, 10000, 60);
  AssetValue[AV::RetireDate] = c.retireDate;
  AssetValue[AV::RetiredCost] = c.retiredCost;
  AssetValue[AV::SaleProceeds] = 4000;
  AssetValue[AV::SaleExpense] = 100;
  AssetText[AT::RetireKind] = c.kind;
  AssetValue[AV::TransferGain] = c.transferGain;
  CalcDepr1();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
  EXPECT_EQ(CalcFlag[CF::RetireFlag], c.retireFlag);
  EXPECT_EQ(CalcFlag[CF::RetireYearFlag], c.retireYearFlag);
  EXPECT_EQ(CalcFlag[CF::RetiredEarlier], c.retiredEarlier);
  if (c.kept) {
    EXPECT_EQ(AssetValue[AV::RetireDate], c.retireDate);
    // A transfer does not split the year: no share of it is retired.
    EXPECT_DOUBLE_EQ(WorkValue[WV::RetiredFraction], std::string(c.kind) == "T" ? 0 : c.retiredCost / 10000);
  } else {
    // A retirement after the year is left out of it entirely.
    EXPECT_EQ(AssetValue[AV::RetireDate], 0);
    EXPECT_EQ(AssetValue[AV::RetiredCost], 0);
    EXPECT_EQ(AssetValue[AV::SaleProceeds], 0);
    EXPECT_EQ(AssetValue[AV::SaleExpense], 0);
    EXPECT_EQ(RetireParts.Julian, 0);
    EXPECT_EQ(WorkValue[WV::RetiredFraction], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Retirements, RetirementFlagTest,
    ::testing::Values(
        RetireCase{"AfterTheYear", "MCR", "B", Date(3, 1, 1993), Date(3, 15, 1996), 10000, "", 0, 0, 0, 0, false},
        RetireCase{"NotAValidDate", "MCR", "B", Date(3, 1, 1993), Date(13, 15, 1995), 10000, "", 0, 0, 0, 0, false},
        RetireCase{"PartInTheYear", "MCR", "B", Date(3, 1, 1993), Date(6, 15, 1995), 2500, "", 0, 2, 1, 0, true},
        RetireCase{"WholeInTheYear", "MCR", "B", Date(3, 1, 1993), Date(6, 15, 1995), 10000, "", 0, 1, 1, 0, true},
        RetireCase{"WholeBeforeTheYear", "MCR", "B", Date(3, 1, 1993), Date(6, 15, 1994), 10000, "", 0, 0, 0, 1, true},
        RetireCase{"TransferGainZero", "MCR", "B", Date(3, 1, 1993), Date(6, 15, 1995), 10000, "T", 0, 0, 0, 0, true},
        RetireCase{"TransferWithLoss", "MCR", "B", Date(3, 1, 1993), Date(6, 15, 1995), 10000, "T", -500, 0, 1, 0, true},
        // Placed in service and retired in the same year: the continuing
        // portion gets nothing where the convention gives the year of
        // disposition no months.
        RetireCase{"MacrsSameYear", "MCR", "B", Date(3, 1, 1995), Date(9, 15, 1995), 10000, "", 0, 1, 1, 1, true},
        RetireCase{"MacrsSameYearPart", "MCR", "B", Date(3, 1, 1995), Date(9, 15, 1995), 5000, "", 0, 2, 1, 2, true},
        RetireCase{"FullMonthSameMonth", "SLM", "1", Date(3, 1, 1995), Date(3, 20, 1995), 10000, "", 0, 1, 1, 1, true},
        RetireCase{"FullMonthLaterMonth", "SLM", "1", Date(3, 1, 1995), Date(9, 20, 1995), 10000, "", 0, 1, 1, 0, true},
        RetireCase{"AcrsPersonal", "ACR", "B", Date(3, 1, 1984), Date(9, 20, 1995), 10000, "", 0, 1, 1, 1, true}),
    exectest::CaseName<RetireCase>);

// Retirement within the year of an asset placed in service in the same year:
// whether the convention leaves the retired asset any months this year.
TEST_F(StageTest, RetirementCheckByConvention) {
  struct Case {
    const char* method;
    const char* convention;
    const char* midQuarter;
    double inService, retireDate;
    double retiredEarlier;
  } cases[] = {
      {"MCR", "B", "Y", Date(3, 1, 1995), Date(9, 15, 1995), 0},  // mid-quarter counts the quarters held
      {"MCR", "H", "N", Date(3, 1, 1995), Date(9, 15, 1995), 0},  // mid-month real property
      {"MCR", "H", "N", Date(3, 1, 1995), Date(3, 25, 1995), 1},  // ... retired in its first month
      {"SLM", "3", "N", Date(3, 1, 1995), Date(9, 15, 1995), 1},  // modified half year
      {"SLM", "2", "N", Date(3, 1, 1995), Date(9, 15, 1995), 0},
      {"MCR", "B", "N", Date(3, 1, 1993), Date(9, 15, 1995), 0},  // placed in service earlier
  };
  for (const Case& c : cases) {
    SetAsset(c.method, c.convention, c.inService, 1995, 10000, 60);
    AssetText[AT::MidQuarterFlag] = c.midQuarter;
    AssetValue[AV::RetireDate] = c.retireDate;
    AssetValue[AV::RetiredCost] = 10000;
    CalcDepr1();
    EXPECT_EQ(CalcFlag[CF::RetireFlag], 1) << c.method << c.convention;
    EXPECT_EQ(CalcFlag[CF::RetiredEarlier], c.retiredEarlier) << c.method << c.convention << c.midQuarter;
  }
}

TEST_F(StageTest, InServiceTaxYearOfAnEarlierAsset) {
  struct Case {
    double inService;
    double firstDay, lastDay;
  } cases[] = {
      {Date(9, 15, 1993), Date(7, 1, 1993), Date(6, 30, 1994)},  // after the year's last month
      {Date(3, 10, 1994), Date(7, 1, 1993), Date(6, 30, 1994)},  // up to the year's last month
      {Date(6, 30, 1995), Date(7, 1, 1994), Date(6, 30, 1995)},
  };
  for (const Case& c : cases) {
    SetAsset("MCR", "B", c.inService, 1995, 10000, 60);
    AssetValue[AV::TaxYearBeginDate] = AssetValue[AV::PeriodBeginDate] = Date(7, 1, 1995);
    AssetValue[AV::TaxYearEndDate] = AssetValue[AV::PeriodEndDate] = Date(6, 30, 1996);
    CalcDepr1();
    EXPECT_EQ(InServiceYearBeginJulian, CMToJulian(c.firstDay)) << c.inService;
    EXPECT_EQ(InServiceYearEndJulian, CMToJulian(c.lastDay)) << c.inService;
  }
  // A calendar year: the in-service year itself; in the year placed in
  // service, the tax year.
  SetAsset("MCR", "B", Date(5, 5, 1990), 1995, 10000, 60);
  CalcDepr1();
  EXPECT_EQ(InServiceYearBeginJulian, CMToJulian(Date(1, 1, 1990)));
  EXPECT_EQ(InServiceYearEndJulian, CMToJulian(Date(12, 31, 1990)));
  SetAsset("MCR", "B", Date(5, 5, 1995), 1995, 10000, 60);
  CalcDepr1();
  EXPECT_EQ(InServiceYearBeginJulian, TaxYearBeginParts.Julian);
  EXPECT_EQ(InServiceYearEndJulian, TaxYearEndParts.Julian);
}

struct ListedCase {
  const char* method;
  const char* convention;
  const char* type;
  double listedLife;
  double life;
  double listedLifeOut;
  const char* altMethod;
};
class ListedLifeTest : public StageTest, public ::testing::WithParamInterface<ListedCase> {};

TEST_P(ListedLifeTest, AlternativeLife) {
  const ListedCase& c = GetParam();
  // Recovery years of the ACRS classes "A" to "F".
  const int16_t years[6] = {3, 5, 10, 15, 15, 19};
  for (int i = 0; i < 6; ++i) CALCTABLES.tbl179[i] = years[i];
  SetAsset(c.method, c.convention, Date(3, 1, 1995), 1995, 10000, c.life);
  AssetText[AT::PropertyType] = c.type;
  AssetValue[AV::ListedLifeMonths] = c.listedLife;
  CalcDepr1();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
  EXPECT_EQ(AssetValue[AV::ListedLifeMonths], c.listedLifeOut);
  EXPECT_EQ(AssetText[AT::ListedAltMethod], c.altMethod);
  // An automobile may always run a tax year past its life.
  EXPECT_EQ(AssetValue[AV::ExtendLifeFlag], std::string(c.type) == "AUTO" ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Lives, ListedLifeTest,
                         ::testing::Values(ListedCase{"MCR", "B", "AUTO", 0, 60, 60, "ADS"},
                                           ListedCase{"MCR", "B", "LIST", 0, 84, 144, "ADS"},
                                           ListedCase{"MCR", "B", "AUTO", 0, 72, 72, "ADS"},
                                           ListedCase{"MCR", "B", "AUTO", 48, 60, 48, "ADS"},
                                           ListedCase{"MCR", "H", "LIST", 0, 468, 468, ""},
                                           ListedCase{"SLS", "B", "AUTO", 0, 36, 60, "ADS"},
                                           ListedCase{"ACR", "B", "AUTO", 0, 36, 60, "SLA"},
                                           ListedCase{"ACR", "A", "LIST", 0, 36, 36, "SLA"},
                                           ListedCase{"SLM", "1", "LIST", 0, 84, 0, ""}));

struct ExtendCase {
  double extendFlag;
  double remainingOut;
  double monthsBasis;
  double monthsDepreciated;
};
class ExtendLifeTest : public StageTest, public ::testing::WithParamInterface<ExtendCase> {};

TEST_P(ExtendLifeTest, LastMonthsOfLife) {
  // Four months of life left at the start of a twelve-month year.
  SetAsset("SLM", "1", Date(1, 1, 1990), 1995, 10000, 60);
  AssetValue[AV::RemainingLifeMonths] = 4;
  AssetValue[AV::YearInLife] = 6;
  AssetValue[AV::FirstYearMonths] = 12;
  AssetValue[AV::ExtendLifeFlag] = GetParam().extendFlag;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], GetParam().remainingOut);
  EXPECT_EQ(MonthsBasis, GetParam().monthsBasis);
  EXPECT_EQ(AssetValue[AV::MonthsDepreciated], GetParam().monthsDepreciated);
}

INSTANTIATE_TEST_SUITE_P(Flags, ExtendLifeTest,
                         ::testing::Values(ExtendCase{1, 12, 12, 12}, ExtendCase{2, 4, 4, 4}));

TEST_F(StageTest, RemainingLifeFromTheYearsElapsed) {
  // Stored remaining life 0: derived from the year in life and the months
  // of the first year (6 under the half-year convention).
  SetAsset("MCR", "B", Date(3, 1, 1993), 1995, 10000, 60);
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::FirstYearMonths] = 6;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 60 - 2 * 12 + 6);
  EXPECT_EQ(AssetValue[AV::MonthsDepreciated], 12);

  // Mid-quarter property gets back the half month that the stored whole
  // number lost; real property likewise.
  SetAsset("MCR", "B", Date(3, 1, 1993), 1995, 10000, 60);
  AssetText[AT::MidQuarterFlag] = "Y";
  AssetValue[AV::RemainingLifeMonths] = 38;
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::FirstYearMonths] = 11;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 38.5);
  SetAsset("MCR", "I", Date(3, 1, 1993), 1995, 100000, 468);
  AssetValue[AV::RemainingLifeMonths] = 434;
  AssetValue[AV::YearInLife] = 3;
  AssetValue[AV::FirstYearMonths] = 10;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 434.5);
  // ACRS real property with the mid-month convention too; class "E" not.
  SetAsset("ACR", "F", Date(3, 1, 1986), 1995, 100000, 228);
  AssetValue[AV::RemainingLifeMonths] = 120;
  AssetValue[AV::YearInLife] = 10;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 120.5);
  SetAsset("ACR", "E", Date(3, 1, 1986), 1995, 100000, 180);
  AssetValue[AV::RemainingLifeMonths] = 70;
  AssetValue[AV::YearInLife] = 10;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 70);
}

struct FlagCase {
  const char* name;
  const char* type;
  double elected;
  double businessUse;
  double qualifiedUse;
  double yearInLife;
  double sec179Flag;
  double listedFlag;
  double execPath;
};
class ExecPathTest : public StageTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ExecPathTest, ListedAndSection179Paths) {
  const FlagCase& c = GetParam();
  SetAsset("MCR", "B", Date(3, 1, 1993), 1995, 10000, 60);
  AssetText[AT::PropertyType] = c.type;
  AssetValue[AV::Sec179Elected] = c.elected;
  AssetValue[AV::BusinessUsePct] = c.businessUse;
  AssetValue[AV::QualifiedUsePct] = c.qualifiedUse;
  AssetValue[AV::YearInLife] = c.yearInLife;
  CalcDepr1();
  EXPECT_EQ(CalcFlag[CF::Sec179Flag], c.sec179Flag);
  EXPECT_EQ(CalcFlag[CF::ListedFlag], c.listedFlag);
  EXPECT_EQ(CalcFlag[CF::ExecPath], c.execPath);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecPathTest,
    ::testing::Values(FlagCase{"Ordinary", "1245", 0, 100, 100, 3, 0, 0, 1},
                      FlagCase{"Automobile", "AUTO", 0, 100, 100, 3, 0, 1, 2},
                      FlagCase{"AutomobileLowQualifiedUse", "AUTO", 0, 100, 40, 3, 0, 0, 1},
                      // Section 179 property inside its recapture period (5 years + 1).
                      FlagCase{"Sec179InPeriod", "1245", 5000, 100, 100, 6, 1, 2, 3},
                      FlagCase{"Sec179AfterPeriod", "1245", 5000, 100, 100, 7, 1, 0, 1},
                      FlagCase{"Sec179LowUse", "1245", 5000, 40, 60, 3, 0, 2, 3}),
    exectest::CaseName<FlagCase>);

TEST_F(StageTest, AdrDatesAndRetiredShares) {
  // ADR retirements: kept when inside the tax year, dropped after it.
  SetAsset("SLM", "5", Date(3, 1, 1990), 1995, 10000, 120);
  AssetValue[AV::AdrRetireDate1] = Date(4, 30, 1995);
  AssetValue[AV::AdrRetireDate2] = Date(2, 1, 1996);
  AssetValue[AV::AdrRetiredCost1] = 1000;
  AssetValue[AV::AdrRetiredCost2] = 2500;
  CalcDepr1();
  ASSERT_EQ(WorkValue[WV::VerifyStatus], 0);
  EXPECT_EQ(AssetValue[AV::AdrRetireDate1], Date(4, 30, 1995));
  EXPECT_EQ(WorkValue[WV::AdrDate1Julian], CMToJulian(Date(4, 30, 1995)));
  EXPECT_EQ(AssetValue[AV::AdrRetireDate2], 0);
  EXPECT_EQ(WorkValue[WV::AdrDate2Julian], 0);
  EXPECT_DOUBLE_EQ(WorkValue[WV::AdrRetiredFraction1], 0.1);
  EXPECT_DOUBLE_EQ(WorkValue[WV::AdrRetiredFraction2], 0.25);
}

struct CreditDateCase {
  const char* name;
  double entered;
  const char* enteredFlag;  // AssetText slot 23
  double creditEntered;
  double eventDate;  // ItcEventDate afterwards
  double enteredAfter;
};
class CreditEventTest : public StageTest, public ::testing::WithParamInterface<CreditDateCase> {};

TEST_P(CreditEventTest, DateOfTheCreditEvent) {
  const CreditDateCase& c = GetParam();
  SetAsset("MCR", "B", Date(3, 1, 1993), 1995, 10000, 60);
  AssetValue[AV::RetireDate] = Date(6, 15, 1995);
  AssetValue[AV::RetiredCost] = 10000;
  AssetValue[AV::ItcEventDateEntered] = c.entered;
  AssetText[AT::ItcFlag27] = c.enteredFlag;
  AssetValue[AV::ItcCreditEntered] = c.creditEntered;
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::ItcEventDate], c.eventDate);
  EXPECT_EQ(AssetValue[AV::ItcEventDateEntered], c.enteredAfter);
  EXPECT_EQ(ItcEventParts.Julian, c.eventDate == 0 ? 0 : CMToJulian(c.eventDate));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, CreditEventTest,
    ::testing::Values(
        CreditDateCase{"Entered", Date(5, 1, 1995), "", 0, Date(5, 1, 1995), Date(5, 1, 1995)},
        CreditDateCase{"EnteredNotValid", Date(14, 1, 1995), "", 0, 0, 0},
        // An entered credit without an event date takes the retirement's.
        CreditDateCase{"FromTheRetirement", 0, "", 750, Date(6, 15, 1995), 0},
        CreditDateCase{"None", 0, "", 0, 0, 0}),
    exectest::CaseName<CreditDateCase>);

TEST_F(StageTest, BookSettings) {
  // A six-month short year counts six months; an accounting book elects the
  // alternative system for "SLS".
  SetAsset("SLS", "B", Date(1, 15, 1995), 1995, 10000, 60);
  AssetValue[AV::TaxYearEndDate] = AssetValue[AV::PeriodEndDate] = Date(6, 30, 1995);
  AssetText[AT::EntityKind] = "AC";
  CalcDepr1();
  EXPECT_EQ(AssetValue[AV::MonthsInTaxYear], 6);
  EXPECT_EQ(AssetText[AT::AdsElectFlag], "1");
  EXPECT_EQ(CalcFlag[CF::FirstYearFlag], 1);
  EXPECT_EQ(AssetValue[AV::YearInLife], 1);
}

// The method class of a convention range ("A" to "J" for "SLS", "1" to "3",
// "4" to "6") follows the text order of the codes: a code longer than one
// character sorts after its first character alone, bytes compare unsigned.
// Drawn codes, against the order std::string compares in.
TEST_F(StageTest, MethodClassFollowsTheTextOrderOfTheConvention) {
  const std::string methods[] = {"SLS", "SLM", "SYD", "125", "OTH", "SYS", "MCR", "UP1", "ACR", "XYZ", ""};
  const std::string conventions[] = {"",  "A",  "J",  "JX", "AB", "I9", "K",   "0",   "1",    "3",
                                     "3X", "4",  "6",  "6A", "7",  " ",  "@",   "a",   "\xC1", "\x80",
                                     "2",  "5",  "59", "1 ", "0Z", "A ", "\x01", "\xFF", "4\xFF"};
  const auto between = [](const std::string& t, const char* first, const char* last) {
    return t.compare(first) >= 0 && t.compare(last) <= 0;
  };
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    const std::string& method = methods[rng() % std::size(methods)];
    const std::string& conv = conventions[rng() % std::size(conventions)];
    CLEARVAR();
    AssetText[AT::MethodCode] = method;
    AssetText[AT::ConventionCode] = conv;
    SETFLAGS();
    double expected = 0;
    if (method == "MCR" || (method == "SLS" && between(conv, "A", "J"))) expected = 1;
    else if (method == "ACR") expected = 2;
    else if (method == "UP1" || between(conv, "1", "3")) expected = 3;
    else if (between(conv, "4", "6")) expected = 4;
    ASSERT_EQ(CalcFlag[CF::MethodClass], expected) << method << " \"" << conv << "\"";
  }
}

}  // namespace
