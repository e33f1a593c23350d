// A retirement from the asset's records to the records again: the records
// loaded into the engine, both stages, and the results unloaded into the
// method and retirement records.
#include <string>

#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/load.h"
#include "retire_fixture.h"

using retiretest::RunStages;

namespace {

// Right-justified text of a field's width.
std::string R(const std::string& text, std::size_t width = 13) {
  return std::string(width - text.size(), ' ') + text;
}

class RetireRecordsTest : public retiretest::RetireTest {
 protected:
  void SetUp() override {
    retiretest::RetireTest::SetUp();
    ResetFARecords();
    MODERROR = 0;
    // The calendar year 2022 is computed.
    TaxYearBeginDate = 1012022;
    TaxYearEndDate = 12312022;
    PeriodBeginDate = 1012022;
    PeriodEndDate = 12312022;
    PeriodMonths = 0;
  }
  // A 5-year MACRS asset of 10,000 placed in service on 1 July 2020, in its
  // third year, 5,200 accumulated before it; a quarter of it retired.
  void FillRecords(int32_t retireDate) {
    FAMethAsset.MethodCode = "MCR";
    FAMethAsset.ConventionCode = "B";
    FAMethAsset.PropertyType = "1245";
    FAMethAsset.MidQuarterFlag = "N";
    FAMethAsset.ManualDeprFlag = " ";
    FAMethAsset.InServiceDate = 7012020;
    FAMethAsset.LifeMonths = R("60", 6);
    FAMethAsset.RemainingLifeMonths = R("42", 6);
    FAMethAsset.Cost = R("10000.00");
    FAMethAsset.PriorAccumDepr = R("5200.00");
    FAMethAsset.PriorAccumFull = R("5200.00");
    FAMethAsset.FirstYearMonths = R("6", 4);
    FAMethAsset.Number296 = 12;
    FAMethAsset.YearInLife = 3;
    FARetAsset.RetireDate = retireDate;
    FARetAsset.Number141 = 1;
    FARetAsset.RetiredCost = R("2500.00");
    FARetAsset.SaleProceeds = R("1800.00");
    FARetAsset.SaleExpense = R("100.00");
  }
  void Compute() {
    FALOAD();
    RunStages();
    FAUNLOAD(1);
    FAUNLOAD(2);
  }
};

TEST_F(RetireRecordsTest, QuarterRetiredInTheYearIsWrittenBack) {
  FillRecords(6302022);
  Compute();
  // 240 for the quarter's half year, 1,440 for the three quarters' whole
  // year (see the hand computation of the stage test).
  EXPECT_EQ(FAMethAsset.YearDepr, R("1680"));
  EXPECT_EQ(FAMethAsset.ContinuingDepr, R("1440"));
  EXPECT_EQ(FAMethAsset.FullBasisYearDepr, R("1680"));
  EXPECT_EQ(FAMethAsset.FullBasisDepr, R("1440"));
  EXPECT_EQ(FAMethAsset.AccumDeprEnd, R("6880"));
  EXPECT_EQ(FARetAsset.RetiredDepr, R("240"));
  EXPECT_EQ(FARetAsset.RetiredPriorAccum, R("1300"));
  EXPECT_EQ(FARetAsset.RetiredDeprBasis, R("2500"));
  EXPECT_EQ(FARetAsset.RetiredBusinessCost, R("2500"));
  EXPECT_EQ(FARetAsset.RetiredAccumDepr, R("1540"));
  EXPECT_EQ(FARetAsset.GainLoss, R("-740"));
  EXPECT_EQ(FARetAsset.Recapture, R("-740"));
  EXPECT_EQ(FARetAsset.Number141, 1);  // a partial retirement
  // The entered values of the retirement stay as they were.
  EXPECT_EQ(FARetAsset.RetiredCost, R("2500.00"));
  EXPECT_EQ(FARetAsset.SaleProceeds, R("1800.00"));
  EXPECT_EQ(MODERROR, 0);
}

TEST_F(RetireRecordsTest, RetirementOfALaterYearLeavesTheRetirementResults) {
  FillRecords(3152023);
  // Results of an earlier calculation held in the retirement record.
  AmountField FARetAssetRec::* const results[] = {
      &FARetAssetRec::GainLoss,          &FARetAssetRec::RetiredAccumDepr,
      &FARetAssetRec::RecognizedBig,     &FARetAssetRec::BigGain,
      &FARetAssetRec::RetiredSalvageResult, &FARetAssetRec::RetiredBusinessCost,
      &FARetAssetRec::RetiredDeprBasis,  &FARetAssetRec::RetiredDepr,
      &FARetAssetRec::RetiredPriorAccum, &FARetAssetRec::RetiredSec179,
      &FARetAssetRec::Recapture,         &FARetAssetRec::AltRetiredAccumBegin,
      &FARetAssetRec::AltRetiredAccumEnd, &FARetAssetRec::AltRetiredFull,
  };
  int n = 0;
  for (auto field : results) FARetAsset.*field = R(std::to_string(++n) + ".25");
  const FARetAssetRec before = FARetAsset;
  Compute();
  // The year has no retirement: the whole asset's 19.2 %.
  EXPECT_EQ(CalcFlag[CF::RetireFlag], 0);
  EXPECT_EQ(FAMethAsset.YearDepr, R("1920"));
  EXPECT_EQ(FAMethAsset.ContinuingDepr, R("1920"));
  for (auto field : results) EXPECT_EQ(FARetAsset.*field, before.*field);
  EXPECT_EQ(FARetAsset.RetiredCost, before.RetiredCost);
  EXPECT_EQ(FARetAsset.Number141, 1);
}

}  // namespace
