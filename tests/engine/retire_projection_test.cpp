// Retirements through the projection of an asset over the years: an entity
// file with one asset whose retirement falls into the second projected
// year, projected in one book the way the report projects it (the year-end
// roll-forward, the engine's two stages, the results back into the array
// form).
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "platform/screen/screen.h"
#include "projection/project.h"
#include "projection_drive.h"
#include "retire_fixture.h"

namespace {

using enginetest::ProjectionDrive;

std::string R(const std::string& text, std::size_t width = 13) {
  return std::string(width - text.size(), ' ') + text;
}

class RetireProjectionTest : public retiretest::RetireTest {
 protected:
  ProjectionDrive Drive;
  const std::string Path = "C:\\FARETIRE.BTV";

  void SetUp() override {
    retiretest::RetireTest::SetUp();
    Drive.Open("fwdretire");
  }
  void TearDown() override {
    Drive.Close(Path);
  }

  // An entity whose current fiscal year is 2021 with one 5-year MACRS asset
  // of 10,000 placed in service on 1 July 2020: 2,000 taken in 2020, 3,200
  // stored for 2021. retiredCost of it is sold on 30 June 2022.
  void BuildEntity(const std::string& retiredCost) {
    ASSERT_EQ(CreateEntityFile(Path, 0), 0);
    ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, -1), 0);
    FAHeaderRec header;
    header.WholeUnitsFlag = "N";
    header.EntityKind = "C1";
    header.LastClosedYearEnd = 12312020;
    header.CurrentYearEnd = 12312021;
    ASSERT_EQ(PutEntityHeader(FAFile.Slot, header), 0);
    FABookRec book;
    ASSERT_EQ(PutEntityBook(FAFile.Slot, book, "FD"), 0);
    FAMasterAssetRec master;
    ASSERT_EQ(PutEntityMaster(FAFile.Slot, master, "A1"), 0);

    BuildAssetBook ab;
    auto& m = ab.Meth;
    m.MethodCode = "MCR";
    m.ConventionCode = "B";
    m.PropertyType = "1245";
    m.MidQuarterFlag = "N";
    m.InServiceDate = 7012020;
    m.LifeMonths = R("60", 6);
    m.RemainingLifeMonths = R("54", 6);
    m.Cost = R("10000.00");
    m.BusinessCost = R("10000.00");
    m.DepreciableBasis = R("10000.00");
    m.PriorAccumDepr = R("2000.00");
    m.PriorAccumFull = R("2000.00");
    m.AccumDeprBegin = R("2000.00");
    m.YearDepr = R("3200.00");
    m.ContinuingDepr = R("3200.00");
    m.FullBasisYearDepr = R("3200.00");
    m.FullBasisDepr = R("3200.00");
    m.AccumDeprEnd = R("5200.00");
    m.BusinessUsePct = R("100.0", 5);
    m.InvestmentUsePct = R("100.0", 5);
    m.QualifiedUsePct = R("100.0", 5);
    m.FirstYearMonths = R("6", 4);
    m.MonthsDepreciated = R("12", 4);
    m.MonthsInTaxYear = 12;
    m.YearInLife = 2;
    FARetAssetRec ret;
    ret.RetireKind = "S";
    ret.RetireDate = 6302022;
    ret.RetiredCost = R(retiredCost);
    ret.SaleProceeds = R("1800.00");
    ret.SaleExpense = R("100.00");
    ab.Ret = ret;
    ASSERT_EQ(PutAssetBook(FAFile.Slot, "A1", "FD", ab), 0);
    FAHeader = header;
  }

  std::vector<double> Project() {
    FAMasterAsset.AssetNumber = "A1" + std::string(10, ' ');
    std::string book = "FD";
    int32_t fyEnd = 12312021;
    EXPECT_EQ(DepCalc(book, fyEnd), 0);
    std::vector<double> years;
    for (int y = 1; y <= 8; ++y) years.push_back(Projection.ProjDepr(y));
    return years;
  }
};

// 2022: a quarter retired at mid-year (240) and three quarters for the
// whole year (1,440). From 2023 the three quarters continue alone, on a
// cost of 7,500 and 3,900 + 1,440 = 5,340 taken: the straight line of the
// 30 months left equals the declining balance, 864 (11.52 %) a year, then
// the last half year's 432.
TEST_F(RetireProjectionTest, QuarterRetiredInTheSecondYear) {
  BuildEntity("2500.00");
  const std::vector<double> expected = {3200, 1680, 864, 864, 432, 0, 0, 0};
  const std::vector<double> years = Project();
  for (std::size_t y = 0; y < expected.size(); ++y)
    EXPECT_NEAR(years[y], expected[y], 0.005) << "year " << y + 1;
  // The quarter's data went with the year-end close of 2022.
  EXPECT_EQ(FARetArr.RetireDate, 0);
  EXPECT_EQ(FARetArr.GainLoss, 0);
}

// The whole asset sold at mid-2022: half of the year's 1,920, nothing after.
// The sale's results stay on the retirement record through the later years.
TEST_F(RetireProjectionTest, WholeAssetRetiredInTheSecondYear) {
  BuildEntity("10000.00");
  const std::vector<double> expected = {3200, 960, 0, 0, 0, 0, 0, 0};
  const std::vector<double> years = Project();
  for (std::size_t y = 0; y < expected.size(); ++y)
    EXPECT_NEAR(years[y], expected[y], 0.005) << "year " << y + 1;
  // 10,000 - (5,200 + 960) - 1,800 + 100 = 2,140, a loss.
  EXPECT_NEAR(FARetArr.GainLoss, 2140, 0.005);
  EXPECT_NEAR(FARetArr.RetiredDepr, 960, 0.005);
  EXPECT_NEAR(FARetArr.RetiredAccumDepr, 6160, 0.005);
}

}  // namespace
