// Loading an asset's records into the engine context and unloading the
// results back into the record buffers.
#include "engine/load.h"

#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine_fixture.h"
#include "util/numtext.h"
#include "util/util.h"

using enginetest::EngineTest;
using enginetest::SetParts;

namespace {

// Right-justified text of a field's width.
std::string R(const std::string& text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

class LoadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetFARecords();
    MODERROR = 0;
    ZZLASTERR = 0;
  }
  // Every text slot of the context holding text, every number value.
  static void ResetContextTo(const std::string& text, double value) {
    for (std::string& t : AssetText) t = text;
    for (double& v : AssetValue) v = value;
  }
  // A 5-year MACRS asset with every method-record input filled.
  void FillMethodRecord() {
    FAHeader.EntityKind = "C1";
    FAMethAsset.MethodCode = "MCR";
    FAMethAsset.ConventionCode = "B";
    FAMethAsset.PropertyType = "1245";
    FAMethAsset.MidQuarterFlag = "Y";
    FAMethAsset.Flag34 = "N";
    FAMethAsset.ManualDeprFlag = " ";
    FAMethAsset.Code88 = "200";
    FAMethAsset.InServiceDate = 3151991;
    FAMethAsset.LifeMonths = R("60", 6);
    FAMethAsset.RemainingLifeMonths = R("42", 6);
    FAMethAsset.Cost = R("10000.00", 13);
    FAMethAsset.Salvage = R("500.00", 13);
    FAMethAsset.PriorAccumDepr = R("5200.00", 13);
    FAMethAsset.EnteredDepr = R("-12.50", 13);
    FAMethAsset.Sec179Elected = R("100.00", 8);
    FAMethAsset.Sec179Expense = R("75.25", 8);
    FAMethAsset.Sec179Carryover = R("3.00", 8);
    FAMethAsset.PriorAccumFull = R("5300.00", 13);
    FAMethAsset.BusinessUsePct = R("80.0", 5);
    FAMethAsset.InvestmentUsePct = R("90.0", 5);
    FAMethAsset.QualifiedUsePct = R("85.5", 5);
    FAMethAsset.FirstYearMonths = R("5", 4);
    FAMethAsset.Number296 = 12;
    FAMethAsset.YearInLife = 3;
    FAMethAsset.Months304 = R("17", 6);
    FAMethAsset.Amount307 = R("2500.50", 13);
    FAMethAsset.MethodState = 12;
    FAMethAsset.Number324 = 1;
  }
};

TEST_F(LoadTest, MethodRecordLoadsIntoItsSlots) {
  FillMethodRecord();
  FALOAD();
  struct Case {
    int slot;
    double value;
  };
  const Case cases[] = {
      {AV::InServiceDate, 3151991}, {AV::Cost, 10000},          {AV::Salvage, 500},
      {AV::PriorAccumDepr, 5200},   {AV::EnteredDepr, -12.5},   {AV::LifeMonths, 60},
      {AV::RemainingLifeMonths, 42}, {AV::AdrRemainingMonths, 17}, {AV::FirstYearMonths, 5},
      {AV::MonthsInTaxYear, 12},    {AV::InvestmentUsePct, 90}, {AV::BusinessUsePct, 80},
      {AV::QualifiedUsePct, 85.5},  {AV::Sec179Elected, 100},   {AV::Sec179Expense, 75.25},
      {AV::Sec179Carryover, 3},     {AV::AdrSwitchBase, 2500.5}, {AV::MethodState, 12},
      {AV::YearInLife, 3},          {AV::ExtendLifeFlag, 2},    {AV::PriorAccumFull, 5300},
      {AV::AcrsFlag, 1},            {AV::YearDepr, 0},          {AV::TotalUnits, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AssetValue[c.slot], c.value) << "slot " << c.slot;
  EXPECT_EQ(AssetText[AT::EntityKind], "C1");
  EXPECT_EQ(AssetText[AT::MethodCode], "MCR");
  EXPECT_EQ(AssetText[AT::ConventionCode], "B");
  EXPECT_EQ(AssetText[AT::PropertyType], "1245");
  EXPECT_EQ(AssetText[AT::PriorMethodCode], "200");
  EXPECT_EQ(AssetText[AT::AdsElectFlag], "");
  EXPECT_EQ(AssetText[AT::PartialRetireFlag], "N");
  EXPECT_EQ(RoundPlaces, 2);
}

TEST_F(LoadTest, CallerValuesAndTheMonthsOfTheYear) {
  TaxYearBeginDate = 1011993;
  TaxYearEndDate = 12311993;
  PeriodBeginDate = 1011993;
  PeriodEndDate = 12311993;
  PeriodMonths = 12;
  DefaultTaxYearMonths = 9;
  FALOAD();
  EXPECT_EQ(AssetValue[AV::TaxYearBeginDate], 1011993);
  EXPECT_EQ(AssetValue[AV::TaxYearEndDate], 12311993);
  EXPECT_EQ(AssetValue[AV::PeriodBeginDate], 1011993);
  EXPECT_EQ(AssetValue[AV::PeriodEndDate], 12311993);
  EXPECT_EQ(AssetValue[AV::PeriodMonths], 12);
  EXPECT_EQ(AssetValue[AV::MonthsInTaxYear], 9);  // the record holds none
  FAMethAsset.Number296 = 6;
  FALOAD();
  EXPECT_EQ(AssetValue[AV::MonthsInTaxYear], 6);
}

TEST_F(LoadTest, MidQuarterFlagByMethodConventionAndYear) {
  CurrentYearBeginJulian = CMToJulian(1011993);
  CurrentYearEndJulian = CMToJulian(12311993);
  EntityText[ET::BookMidQuarterFlag] = "Y";
  struct Case {
    const char* method;
    const char* convention;
    int32_t pis;
    const char* stored;
    const char* flag;
  };
  const Case cases[] = {
      {"MCR", "C", 6151993, "N", "Y"},   // in the current year: the book's determination
      {"MCR", "C", 6151992, "N", "N"},   // a year earlier: the stored flag
      {"MCR", "C", 6151992, "Y", "Y"},
      {"SLS", "F", 12311993, "N", "Y"},
      {"MCR", "1", 6151993, "Y", "N"},   // not a recovery class
      {"SLM", "C", 6151993, "Y", "N"},   // not a MACRS method
      {"MCR", "G", 6151993, "Y", "N"},
      {"MCR", "C", 13151993, "Y", "Y"},  // an invalid date is not in the current year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.convention << " " << c.pis);
    FAMethAsset.MethodCode = c.method;
    FAMethAsset.ConventionCode = c.convention;
    FAMethAsset.InServiceDate = c.pis;
    FAMethAsset.MidQuarterFlag = c.stored;
    FALOAD();
    EXPECT_EQ(AssetText[AT::MidQuarterFlag], c.flag);
  }
}

TEST_F(LoadTest, SwitchCodeDefaultsFromTheEntity) {
  FAHeader.DefaultSwitchCode = "3";
  struct Case {
    const char* method;
    const char* stored;
    const char* code;
  };
  const Case cases[] = {
      {"200", " ", "3"}, {"200", "1", "1"}, {"SYD", "", "3"}, {"SLS", "2", "2"},
      {"MCR", " ", ""},  {"MCR", "1", ""},  {"SLM", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " '" << c.stored << "'");
    FAMethAsset.MethodCode = c.method;
    FAMethAsset.SwitchCode = c.stored;
    FALOAD();
    EXPECT_EQ(AssetText[AT::SwitchCode], c.code);
  }
}

TEST_F(LoadTest, BufferPreparation) {
  // An empty use percentage means 100 %, and the buffer keeps "100.0".
  FAMethAsset.BusinessUsePct = R("0", 5);
  FALOAD();
  EXPECT_EQ(AssetValue[AV::BusinessUsePct], 100);
  EXPECT_EQ(AssetValue[AV::InvestmentUsePct], 100);
  EXPECT_EQ(FAMethAsset.BusinessUsePct, "100.0");
  // Units of production: total units missing.
  FAUPAsset.TotalUnits = R("0", 13);
  FAUPAsset.Amount137 = R("600.00", 13);
  FAUPAsset.PeriodUnits = R("400.00", 13);
  FALOAD();
  EXPECT_EQ(AssetValue[AV::TotalUnits], 1000);
  EXPECT_EQ(FAUPAsset.TotalUnits, R("1000", 13));
  EXPECT_DOUBLE_EQ(UnitsFraction, 0.4);
  // Method states below 10 do not survive.
  for (int16_t state : {1, 9, -3}) {
    FAMethAsset.MethodState = state;
    FALOAD();
    EXPECT_EQ(AssetValue[AV::MethodState], 0);
    EXPECT_EQ(FAMethAsset.MethodState, 0);
  }
  FAMethAsset.MethodState = 10;
  FALOAD();
  EXPECT_EQ(AssetValue[AV::MethodState], 10);
  // The listed-property life from the method record when the 280F record
  // has none.
  FAMethAsset.Months319 = R("60", 6);
  FALOAD();
  EXPECT_EQ(AssetValue[AV::ListedLifeMonths], 60);
  // Section 179 saved comes back when business use fell to one half.
  FAMethAsset.BusinessUsePct = R("50.0", 5);
  FAMethAsset.QualifiedUsePct = R("80.0", 5);
  FAMethAsset.Sec179Saved = R("750.00", 8);
  FALOAD();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 750);
}

TEST_F(LoadTest, FlagsAndTheirFallbacks) {
  struct Case {
    const char* flag32;
    const char* header80;
    double extendLife;
  };
  for (const Case& c : {Case{" ", "Y", 1}, Case{" ", "N", 2}, Case{"Y", "N", 1}, Case{"N", "Y", 2}}) {
    FAMethAsset.Flag32 = c.flag32;
    FAHeader.Flag80 = c.header80;
    FALOAD();
    EXPECT_EQ(AssetValue[AV::ExtendLifeFlag], c.extendLife) << c.flag32 << c.header80;
  }
  FAHeader.DefaultZoneFlag = "Y";
  FALOAD();
  EXPECT_EQ(AssetText[AT::EnterpriseZoneFlag], "Y");
  FAMethAsset.EnterpriseZoneFlag = "R";
  FALOAD();
  EXPECT_EQ(AssetText[AT::EnterpriseZoneFlag], "R");
  FARetAsset.Number141 = 1;
  FAITCAsset.ItcCode = " U";
  FA280FAsset.ListedAltMethod = "SL ";
  FAITCAsset.Amount137 = R("0", 13);
  FAITCAsset.Amount193 = R("4000.00", 13);
  FALOAD();
  EXPECT_EQ(AssetText[AT::PartialRetireFlag], "Y");
  EXPECT_EQ(AssetText[AT::ItcCode], "U");
  EXPECT_EQ(AssetText[AT::ListedAltMethod], "SL");
  EXPECT_EQ(AssetValue[AV::ItcBaseEntered], 4000);
  FAITCAsset.ItcBaseFlag = "X";  // an entered base of 0 that counts
  FALOAD();
  EXPECT_EQ(AssetValue[AV::ItcBaseEntered], 0);
}

// Whatever the context held before (another asset's load, the engine's
// results), the load leaves the same context: no text or number of before
// stays behind, and a slot that held a text of the length of its new one,
// or the new one itself, holds the new one.
TEST_F(LoadTest, TheLoadIsTheSameWhateverTheContextHeld) {
  CurrentYearBeginJulian = CMToJulian(1011991);
  CurrentYearEndJulian = CMToJulian(12311991);
  EntityText[ET::BookMidQuarterFlag] = "Y";
  FillMethodRecord();
  FAITCAsset.ItcCode = " U";
  FA280FAsset.ListedAltMethod = "SL ";
  FARetAsset.RetireKind = "S";
  FAADRAsset.Flag23 = "Y";
  for (const char* method : {"MCR", "200", "SLM", "SLS", ""}) {
    SCOPED_TRACE(method);
    FAMethAsset.MethodCode = method;
    ResetContextTo("", 0);
    FALOAD();
    std::vector<std::string> texts(std::begin(AssetText), std::end(AssetText));
    std::vector<double> values(std::begin(AssetValue), std::end(AssetValue));
    const std::string sameLength[] = {"", "Q", "QQQQ", "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ"};
    for (const std::string& junk : sameLength) {
      ResetContextTo(junk, 7.5);
      FALOAD();
      for (int slot = 0; slot <= AssetTextBound; ++slot)
        EXPECT_EQ(AssetText[slot], texts[static_cast<size_t>(slot)]) << "text slot " << slot << " '" << junk << "'";
      for (int slot = 0; slot <= AssetValueBound; ++slot)
        EXPECT_EQ(std::bit_cast<uint64_t>(AssetValue[slot]), std::bit_cast<uint64_t>(values[static_cast<size_t>(slot)]))
            << "value slot " << slot;
    }
    // Every slot holding a text of its new text's length, and every slot
    // holding its new text already.
    for (int slot = 0; slot <= AssetTextBound; ++slot)
      AssetText[slot] = std::string(texts[static_cast<size_t>(slot)].size(), '#');
    FALOAD();
    for (int slot = 0; slot <= AssetTextBound; ++slot) EXPECT_EQ(AssetText[slot], texts[static_cast<size_t>(slot)]);
    FALOAD();
    for (int slot = 0; slot <= AssetTextBound; ++slot) EXPECT_EQ(AssetText[slot], texts[static_cast<size_t>(slot)]);
  }
}

TEST_F(LoadTest, MethodRecordRoundTrip) {
  FillMethodRecord();
  FALOAD();
  // Results of the year.
  AssetValue[AV::YearDepr] = 1920.004;
  AssetValue[AV::FullBasisYearDepr] = 2400.005;  // a half cent: away from zero
  AssetValue[AV::Sec179CarriedForward] = -0.005;
  AssetValue[AV::RemainingLifeMonths] = 29.75;
  AssetValue[AV::YearRatePct] = 19.25;
  AssetValue[AV::MonthsDepreciated] = 12;
  AssetValue[AV::RetireMonths] = 6;
  WorkValue[WV::AdrRetireMonths2] = 13.5;
  AssetValue[AV::BusinessCost] = 8000;
  AssetValue[AV::AccumDeprBegin] = 5200;
  FAUNLOAD(1);
  EXPECT_EQ(FAMethAsset.YearDepr, R("1920", 13));
  EXPECT_EQ(FAMethAsset.FullBasisYearDepr, R("2400.01", 13));
  EXPECT_EQ(FAMethAsset.Sec179CarriedForward, R("-.01", 8));
  EXPECT_EQ(FAMethAsset.RemainingLifeMonths, R("29", 6));  // made whole, not rounded
  EXPECT_EQ(FAMethAsset.YearRatePct, R("19.3", 5));
  EXPECT_EQ(FAMethAsset.MonthsDepreciated, R("14", 4));    // the largest month count
  EXPECT_EQ(FAMethAsset.BusinessCost, R("8000", 13));
  EXPECT_EQ(FAMethAsset.DepreciableBasis, R("0", 13));
  EXPECT_EQ(FAMethAsset.AccumDeprBegin, R("5200", 13));
  EXPECT_EQ(FAMethAsset.MidQuarterFlag, "Y");
  EXPECT_EQ(FAMethAsset.SwitchCode, " ");  // MACRS keeps no switch code
  EXPECT_EQ(FAMethAsset.Flag34, " ");
  EXPECT_EQ(FAMethAsset.MonthsInTaxYear, 12);
  EXPECT_EQ(FAMethAsset.YearInLife, 3);
  EXPECT_EQ(FAMethAsset.MethodState, 12);
  EXPECT_EQ(FAMethAsset.Number138, 0);
  // The fields that are loaded and stored back read the same again.
  FALOAD();
  EXPECT_EQ(AssetValue[AV::Sec179Expense], 75.25);
  EXPECT_EQ(AssetValue[AV::FirstYearMonths], 5);
  EXPECT_EQ(AssetValue[AV::AdrRemainingMonths], 17);
  EXPECT_EQ(AssetValue[AV::AdrSwitchBase], 2500.5);
  EXPECT_EQ(AssetValue[AV::YearInLife], 3);
  EXPECT_EQ(AssetValue[AV::MethodState], 12);
  EXPECT_EQ(AssetValue[AV::RemainingLifeMonths], 29);
  EXPECT_EQ(AssetValue[AV::Cost], 10000);  // inputs are never written
  EXPECT_EQ(FAMethAsset.Cost, R("10000.00", 13));
}

// The results written by the unload survive the record's disk form: packed
// and unpacked again, they load back as the amounts that were stored.
TEST_F(LoadTest, UnloadedAmountsSurviveTheDiskForm) {
  struct Case {
    const char* setting;
    const char* wholeUnits;
    double value, stored;
  };
  const Case cases[] = {
      {"2", "N", 1920.004, 1920}, {"2", "N", 0.5, 0.5},   {"2", "N", -1234.565, -1234.57},
      {"2", "N", 0, 0},           {"0", "Y", 1234.5, 1235}, {"0", "Y", -0.4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setting << " " << c.value);
    ResetFARecords();
    DecimalPlacesSetting = c.setting;
    FAHeader.WholeUnitsFlag = c.wholeUnits;
    FillMethodRecord();
    FALOAD();
    AssetValue[AV::YearDepr] = c.value;
    AssetValue[AV::Sec179CarriedForward] = c.value / 10;
    AssetValue[AV::FirstYearMonths] = 4.5;
    FAUNLOAD(1);
    const std::string image = FAPackRecord(FAMethAsset);
    ASSERT_EQ(image.size(), 512u);
    FAMethAssetRec back;
    FAUnpackRecord(image.data(), back);
    FAMethAsset = back;
    FALOAD();
    EXPECT_EQ(NumValue(FAMethAsset.YearDepr), c.stored);
    EXPECT_EQ(NumValue(FAMethAsset.Sec179CarriedForward),
              BRound(c.value / 10, c.setting[0] == '0' ? 0 : 2));
    EXPECT_EQ(AssetValue[AV::FirstYearMonths], 5);
    EXPECT_EQ(AssetValue[AV::Sec179Expense], c.setting[0] == '0' ? 75 : 75.25);
  }
}

TEST_F(LoadTest, WholeUnitsEntityRoundsEveryAmount) {
  FAHeader.WholeUnitsFlag = "Y";
  FAMethAsset.MethodCode = "SLM";
  FAMethAsset.ConventionCode = "1";
  FALOAD();
  EXPECT_EQ(RoundPlaces, 0);
  AssetValue[AV::YearDepr] = 1234.5;
  AssetValue[AV::ContinuingDepr] = -2.5;
  AssetValue[AV::AccumDeprEnd] = 99.49;
  AssetValue[AV::FirstYearMonths] = 4.5;
  FAUNLOAD(1);
  EXPECT_EQ(FAMethAsset.YearDepr, R("1235", 13));
  EXPECT_EQ(FAMethAsset.ContinuingDepr, R("-3", 13));
  EXPECT_EQ(FAMethAsset.AccumDeprEnd, R("99", 13));
  EXPECT_EQ(FAMethAsset.FirstYearMonths, R("5", 4));
}

TEST_F(LoadTest, AmountTooLongForItsField) {
  FALOAD();
  AssetValue[AV::YearDepr] = 1234567890.12;      // 13 characters: fits
  AssetValue[AV::ContinuingDepr] = 12345678901.25;  // 14: one place less
  AssetValue[AV::AccumDeprEnd] = -123456789012.5;   // whole units only
  AssetValue[AV::Sec179CarriedForward] = -12345.67; // 9 in an 8-character field
  FAUNLOAD(1);
  EXPECT_EQ(FAMethAsset.YearDepr, "1234567890.12");
  EXPECT_EQ(FAMethAsset.ContinuingDepr, "12345678901.3");
  EXPECT_EQ(FAMethAsset.AccumDeprEnd, "-123456789013");
  EXPECT_EQ(FAMethAsset.Sec179CarriedForward, "-12345.7");
  EXPECT_EQ(ZZLASTERR, 0);
  // Whole units that do not fit: the largest amount the field can show, and
  // the overflow in the error trace.
  AssetValue[AV::YearDepr] = 1e15;
  AssetValue[AV::BusinessCost] = -1e15;
  FAUNLOAD(1);
  EXPECT_EQ(FAMethAsset.YearDepr, "9999999999999");
  EXPECT_EQ(FAMethAsset.BusinessCost, "-999999999999");
  EXPECT_EQ(ZZLASTERR, 6);
}

TEST_F(LoadTest, ListedRecordIndicatorsSetByTheUnload) {
  struct Case {
    const char* convention;
    const char* type;
    double sec179;
    int16_t indicator;
  };
  const Case cases[] = {
      {"B", "AUTO", 0, 2}, {"F", "LIST", 0, 2}, {"G", "AUTO", 0, 0},
      {"1", "1245", 100, 2}, {"B", "1245", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.convention << " " << c.type << " " << c.sec179);
    ResetFARecords();
    FAMethAsset.ConventionCode = c.convention;
    FAMethAsset.PropertyType = c.type;
    FAMethAsset.Sec179Expense = R(c.sec179 == 0 ? "0" : "100", 8);
    FALOAD();
    FAUNLOAD(1);
    EXPECT_EQ(FAMethAsset.Has280FRecord, c.indicator);
    EXPECT_EQ(FAMethAsset.HasLaserRecord, c.indicator);
    EXPECT_EQ(FALaserAsset.Number204, c.indicator == 2 ? 1 : 0);
  }
}

TEST_F(LoadTest, RetirementResultsOnlyWithinTheTaxYear) {
  FAMethAsset.Cost = R("10000.00", 13);
  FARetAsset.RetiredCost = R("4000.00", 13);
  FARetAsset.GainLoss = R("111.00", 13);
  FARetAsset.RetiredSec179 = R("5.00", 13);
  FALOAD();
  AssetValue[AV::GainLoss] = -250.5;
  AssetValue[AV::RetiredSec179] = 12;
  AssetValue[AV::RetiredSalvage] = 75;
  SetParts(TaxYearBeginParts, 1011993);
  SetParts(TaxYearEndParts, 12311993);
  SetParts(RetireParts, 3151994);  // a later year
  FAUNLOAD(2);
  EXPECT_EQ(FARetAsset.Number141, 1);  // partial
  EXPECT_EQ(FARetAsset.GainLoss, R("111.00", 13));
  SetParts(RetireParts, 12311993);
  FAUNLOAD(2);
  EXPECT_EQ(FARetAsset.GainLoss, R("-250.5", 13));
  EXPECT_EQ(FARetAsset.RetiredSec179, R("12", 13));
  EXPECT_EQ(FARetAsset.RetiredSalvageResult, R("75", 13));
  EXPECT_EQ(FARetAsset.RetiredSalvage, R("", 13));  // the entered salvage is not touched
  // Whole retirement, judged by the first retired cost that is not 0.
  FARetAsset.RetiredCost = R("0", 13);
  FAADRAsset.AdrRetiredCost1 = R("10000.00", 13);
  FAUNLOAD(2);
  EXPECT_EQ(FARetAsset.Number141, 2);
  FAADRAsset.AdrRetiredCost1 = R("0", 13);
  FAUNLOAD(2);
  EXPECT_EQ(FARetAsset.Number141, 0);
}

TEST_F(LoadTest, OtherRecordKinds) {
  FALOAD();
  AssetValue[AV::ItcRate] = 0.1;
  AssetValue[AV::ItcEventDate] = 5091987;
  AssetValue[AV::ItcCredit] = 1000;
  AssetValue[AV::ItcRecapturePct] = 66;
  FAUNLOAD(3);
  EXPECT_EQ(FAITCAsset.ItcRate, 10);
  EXPECT_EQ(FAITCAsset.ItcEventDate, 5091987);
  EXPECT_EQ(FAITCAsset.ItcCredit, R("1000", 13));
  EXPECT_EQ(FAITCAsset.ItcRecapturePct, 66);

  AssetValue[AV::SalvageOption] = 2;
  AssetValue[AV::AdrNumber166] = 7;
  AssetValue[AV::AccountBasis] = 5000;
  FAUNLOAD(4);
  EXPECT_EQ(FAADRAsset.SalvageOption, "2");
  EXPECT_EQ(FAADRAsset.Number166, 7);
  EXPECT_EQ(FAADRAsset.AccountBasis, R("5000", 13));

  AssetText[AT::ListedAltMethod] = "SL";
  AssetValue[AV::AltBasis] = 300;
  AssetValue[AV::AltRetiredBasis] = 30;
  FAUNLOAD(5);
  EXPECT_EQ(FA280FAsset.ListedAltMethod, " SL");
  EXPECT_EQ(FA280FAsset.AltBasis, R("300", 13));
  EXPECT_EQ(FARetAsset.AltRetiredBasis, R("30", 13));

  AssetValue[AV::ExcessRecapture] = 42.42;
  FAUNLOAD(6);
  EXPECT_EQ(FALaserAsset.ExcessRecapture, R("42.42", 13));

  // Other kinds do nothing.
  const FAMethAssetRec before = FAMethAsset;
  FAUNLOAD(7);
  FAUNLOAD(0);
  FAUNLOAD(-1);
  EXPECT_EQ(FAMethAsset.YearDepr, before.YearDepr);
}

TEST_F(LoadTest, ContextCreation) {
  AssetValue[AV::Cost] = 5;
  EntityValue[EV::Sec179Limit] = 1;
  ResultValue[RV::SplitMonth] = 3;
  AssetText[AT::MethodCode] = "MCR";
  Sec179Marker[1] = "X";
  EXPECT_EQ(DEPRDIMS(), BuildTbl());
  EXPECT_EQ(AssetValue[AV::Cost], 0);
  EXPECT_EQ(EntityValue[EV::Sec179Limit], 0);
  EXPECT_EQ(ResultValue[RV::SplitMonth], 0);
  EXPECT_EQ(AssetText[AT::MethodCode], "");
  EXPECT_EQ(Sec179Marker[1], "");
}

class BookValuesTest : public EngineTest {};

TEST_F(BookValuesTest, ClearentClearsAndComputesTheStatutoryDates) {
  EntityValue[EV::UsedPropertyCost] = 5000;
  EntityText[ET::BookMidQuarterFlag] = "Y";
  CLEARENT();
  for (int i = 1; i <= EntityValueBound; ++i) EXPECT_EQ(EntityValue[i], 0) << i;
  EXPECT_EQ(EntityText[ET::BookMidQuarterFlag], "");
  EXPECT_EQ(StatDate19840623, CMToJulian(6231984));
  EXPECT_EQ(StatDate19870101 - StatDate19861231, 1);
  EXPECT_EQ(StatDate19910130, CMToJulian(1301991));
  EXPECT_EQ(StatDate19931231 - StatDate19930101, 364);
  EXPECT_EQ(StatDate19750101, CMToJulian(1011975));
  // Values loaded afterwards survive.
  EntityValue[EV::MinBookThreshold] = 250;
  EXPECT_EQ(EntityValue[EV::MinBookThreshold], 250);
}

}  // namespace
