// An ADR asset projected over its whole life the way the report projects
// it: an entity file with one asset under the half-year convention "4",
// the year-end roll-forward of its vintage account, both engine stages and
// the results back into the array form, year after year until the
// depreciation ends.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "engine_fixture.h"
#include "platform/screen/screen.h"
#include "projection/project.h"

namespace {

std::string R(const std::string& text, std::size_t width = 13) {
  return std::string(width - text.size(), ' ') + text;
}

struct LifeCase {
  std::string name;
  std::string salvage;
  std::vector<double> expected;  // projected years 2021 onward
  double finalReserve;
};

// Straight line over 60 months of a cost of 10,000 placed in service on
// 1 July 2020: half a year (1,000) in 2020, then 2,000 a year. The account
// never depreciates below its salvage: with 1,000 of salvage the reserve
// stops at 9,000 after 2024; without salvage the last half year, 1,000,
// falls into 2025 (remaining life 60 - 60 + 6 = 6 months).
const LifeCase kCases[] = {
    {"WithSalvage", "1000.00", {2000, 2000, 2000, 2000, 0, 0}, 9000},
    {"WithoutSalvage", "0.00", {2000, 2000, 2000, 2000, 1000, 0}, 10000},
};

class AdrProjectionTest : public enginetest::EngineTest, public ::testing::WithParamInterface<LifeCase> {
 protected:
  std::string Root;
  const std::string Path = "C:\\FAADRPRJ.BTV";

  void SetUp() override {
    enginetest::EngineTest::SetUp();
    char tmpl[] = "/tmp/fwdadrXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    setenv("FWD_DRIVES", ("C=" + Root).c_str(), 1);
    unsetenv("BIO");
    ScreenTestReset();
    ResetBtrieveState();
    ResetFARecords();
    ResetEntityState();
    ResetProjection();
  }
  void TearDown() override {
    OpenCloseFAFile(1, FAFile, Path, 0);
    ResetBtrieveState();
    unsetenv("FWD_DRIVES");
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }

  // The current fiscal year is 2021; the asset's 2021 figures are stored
  // as the calculation stores them: 2,000 for the year, 1,000 before it,
  // and the vintage account of the whole cost.
  void BuildEntity(const std::string& salvage) {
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
    ASSERT_EQ(PutEntityMaster(FAFile.Slot, master, "V1"), 0);

    BuildAssetBook ab;
    auto& m = ab.Meth;
    m.MethodCode = "SLM";
    m.ConventionCode = "4";
    m.PropertyType = "1245";
    m.MidQuarterFlag = "N";
    m.InServiceDate = 7012020;
    m.LifeMonths = R("60", 6);
    m.RemainingLifeMonths = R("54", 6);
    m.Cost = R("10000.00");
    m.Salvage = R(salvage);
    m.BusinessCost = R("10000.00");
    m.DepreciableBasis = R("10000.00");
    m.PriorAccumDepr = R("1000.00");
    m.PriorAccumFull = R("1000.00");
    m.AccumDeprBegin = R("1000.00");
    m.YearDepr = R("2000.00");
    m.ContinuingDepr = R("2000.00");
    m.FullBasisYearDepr = R("2000.00");
    m.FullBasisDepr = R("2000.00");
    m.AccumDeprEnd = R("3000.00");
    m.BusinessUsePct = R("100.0", 5);
    m.InvestmentUsePct = R("100.0", 5);
    m.QualifiedUsePct = R("100.0", 5);
    m.FirstYearMonths = R("6", 4);
    m.MonthsDepreciated = R("12", 4);
    m.MonthsInTaxYear = 12;
    m.YearInLife = 2;
    FAADRAssetRec adr;
    adr.SalvageOption = "1";
    adr.AccountBasis = R("10000.00");
    adr.AccountSalvage = R(salvage);
    adr.AccountReserve = R("1000.00");
    ab.Adr = adr;
    ASSERT_EQ(PutAssetBook(FAFile.Slot, "V1", "FD", ab), 0);
    FAHeader = header;
  }
};

TEST_P(AdrProjectionTest, WholeLife) {
  const LifeCase& c = GetParam();
  BuildEntity(c.salvage);
  FAMasterAsset.AssetNumber = "V1" + std::string(10, ' ');
  std::string book = "FD";
  int32_t fyEnd = 12312021;
  ASSERT_EQ(DepCalc(book, fyEnd), 0);

  double total = 1000;  // 2020, before the projection
  for (std::size_t y = 0; y < c.expected.size(); ++y) {
    EXPECT_NEAR(Projection.ProjDepr(static_cast<int>(y) + 1), c.expected[y], 0.005) << "year " << 2021 + y;
    total += Projection.ProjDepr(static_cast<int>(y) + 1);
  }
  // Nothing is projected after the year the depreciation ended.
  for (int y = static_cast<int>(c.expected.size()) + 1; y <= ProjYears; ++y)
    EXPECT_EQ(Projection.ProjDepr(y), 0) << "year " << 2020 + y;
  EXPECT_NEAR(total, c.finalReserve, 0.005);
  // The account as the last computed year left it: the whole cost, the
  // reserve at cost less salvage.
  EXPECT_NEAR(FAADRArr.AccountBasis, 10000, 0.005);
  EXPECT_NEAR(FAMethArr.AccumDeprEnd, c.finalReserve, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdrProjectionTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

}  // namespace
