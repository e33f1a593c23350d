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
#include "projection_drive.h"

namespace {

using enginetest::ProjectionDrive;

std::string R(const std::string& text, std::size_t width = 13) {
  return std::string(width - text.size(), ' ') + text;
}

struct LifeCase {
  std::string name;
  std::string method, switchCode;
  std::string salvage;
  double taken2020, stored2021;  // depreciation before and in the current year
  std::vector<double> expected;  // projected years 2021 onward
  double finalReserve;
};

// Straight line over 60 months of a cost of 10,000 placed in service on
// 1 July 2020: half a year (1,000) in 2020, then 2,000 a year. The account
// never depreciates below its salvage: with 1,000 of salvage the reserve
// stops at 9,000 after 2024; without salvage the last half year, 1,000,
// falls into 2025 (remaining life 60 - 60 + 6 = 6 months).
//
// Double declining balance with a switch to straight line on the same asset:
// 2,000 in 2020 and 3,200 in 2021 stored. 2022: 4,800 x 40 % = 1,920
// against the straight line of the 42 months left, 4,800 x 12/42 = 1,371.43.
// 2023: 2,880 x 40 % = 1,152 equals 2,880 x 12/30, and the alternative is
// taken; the asset goes on as straight line on the remaining basis 2,880
// over 30 months: 1,152 in 2024 and the last 6 months, 576, in 2025.
const LifeCase kCases[] = {
    {"WithSalvage", "SLM", " ", "1000.00", 1000, 2000, {2000, 2000, 2000, 2000, 0, 0}, 9000},
    {"WithoutSalvage", "SLM", " ", "0.00", 1000, 2000, {2000, 2000, 2000, 2000, 1000, 0}, 10000},
    {"DecliningBalanceSwitch", "200", "1", "0.00", 2000, 3200, {3200, 1920, 1152, 1152, 576, 0}, 10000},
};

class AdrProjectionTest : public enginetest::EngineTest, public ::testing::WithParamInterface<LifeCase> {
 protected:
  ProjectionDrive Drive;
  const std::string Path = "C:\\FAADRPRJ.BTV";
  double KindCost = 0;   // an ADR retirement of kind 1 ...
  int32_t KindDate = 0;  // ... and its date
  // The stored 2021 figures when the kind retired in 2021 itself: the year's
  // depreciation with the kind's half year, and the account without it.
  double Stored2021Year = 0, StoredContinuing = 0, StoredBasis = 10000, StoredReserve = -1;
  std::string Option = "1";

  void SetUp() override {
    enginetest::EngineTest::SetUp();
    Drive.Open("fwdadr");
  }
  void TearDown() override {
    Drive.Close(Path);
  }

  // The current fiscal year is 2021; the asset's 2021 figures are stored
  // as the calculation stores them, with the vintage account of the whole
  // cost.
  void BuildEntity(const LifeCase& c) {
    const std::string salvage = c.salvage;
    const auto amount = [](double v) { return R(std::to_string(static_cast<int>(v)) + ".00"); };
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
    m.MethodCode = c.method;
    m.SwitchCode = c.switchCode;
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
    m.PriorAccumDepr = amount(c.taken2020);
    m.PriorAccumFull = amount(c.taken2020);
    m.AccumDeprBegin = amount(c.taken2020);
    const double year = Stored2021Year > 0 ? Stored2021Year : c.stored2021;
    const double continuing = StoredContinuing > 0 ? StoredContinuing : c.stored2021;
    m.YearDepr = amount(year);
    m.ContinuingDepr = amount(continuing);
    m.FullBasisYearDepr = amount(year);
    m.FullBasisDepr = amount(continuing);
    m.AccumDeprEnd = amount(c.taken2020 + c.stored2021);
    m.BusinessUsePct = R("100.0", 5);
    m.InvestmentUsePct = R("100.0", 5);
    m.QualifiedUsePct = R("100.0", 5);
    m.FirstYearMonths = R("6", 4);
    m.MonthsDepreciated = R("12", 4);
    m.MonthsInTaxYear = 12;
    m.YearInLife = 2;
    FAADRAssetRec adr;
    adr.SalvageOption = Option;
    adr.AccountBasis = amount(StoredBasis);
    adr.AccountSalvage = R(salvage);
    adr.AccountReserve = amount(StoredReserve >= 0 ? StoredReserve : c.taken2020);
    adr.AdrRetiredCost1 = amount(KindCost);
    adr.AdrRetireDate1 = KindDate;
    ab.Adr = adr;
    ASSERT_EQ(PutAssetBook(FAFile.Slot, "V1", "FD", ab), 0);
    FAHeader = header;
  }
};

TEST_P(AdrProjectionTest, WholeLife) {
  const LifeCase& c = GetParam();
  BuildEntity(c);
  FAMasterAsset.AssetNumber = "V1" + std::string(10, ' ');
  std::string book = "FD";
  int32_t fyEnd = 12312021;
  ASSERT_EQ(DepCalc(book, fyEnd), 0);

  double total = c.taken2020;  // before the projection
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
  // A switch made in a year stays: the later years run straight line on
  // the remaining basis.
  if (c.switchCode == "1") {
    EXPECT_EQ(FAMethArr.MethodCode.substr(0, 3), "SLS");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdrProjectionTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

// Runs the projection of the asset built and checks its years from 2021
// until the depreciation ends, nothing after, and the account's end.
void ExpectLife(const std::vector<double>& expected, double basis, double reserve) {
  std::string book = "FD";
  int32_t fyEnd = 12312021;
  ASSERT_EQ(DepCalc(book, fyEnd), 0);
  for (std::size_t y = 0; y < expected.size(); ++y)
    EXPECT_NEAR(Projection.ProjDepr(static_cast<int>(y) + 1), expected[y], 0.005) << "year " << 2021 + y;
  for (int y = static_cast<int>(expected.size()) + 1; y <= ProjYears; ++y)
    EXPECT_EQ(Projection.ProjDepr(y), 0) << "year " << 2020 + y;
  EXPECT_NEAR(FAADRArr.AccountBasis, basis, 0.005);
  EXPECT_NEAR(FAMethArr.AccumDeprEnd, reserve, 0.005);
}

// The straight-line account of 10,000 retires 2,000 by kind 1 on 30 June
// 2022. 2022: the continuing 8,000 x 12/60 = 1,600 and the kind's half
// year, 2,000 x 6/60 = 200. The kind takes its share of the reserve it
// opened the year with, 3,000 x 2,000 / 10,000 = 600, so the account of
// 8,000 goes on from 2,400 + 1,600 = 4,000: 1,600 in 2023 and 2024
// (7,200), and the last 6 months of its life, 8,000 x 6/60 = 800, in 2025,
// which bring the reserve to the basis. The kind leaves the account once:
// its cost and date are cleared when its year closes.
TEST_F(AdrProjectionTest, KindRetiredInALaterYearLeavesTheAccountOnce) {
  KindCost = 2000;
  KindDate = 6302022;
  BuildEntity(kCases[1]);
  FAMasterAsset.AssetNumber = "V1" + std::string(10, ' ');
  ExpectLife({2000, 1800, 1600, 1600, 800, 0}, 8000, 8000);
  EXPECT_NEAR(FAMethArr.Cost, 8000, 0.005);
  EXPECT_EQ(FAADRArr.AdrRetiredCost1, 0);
  EXPECT_NEAR(FAADRArr.Amount292, 2000, 0.005);  // the kind's cost as the year it left kept it
}

// The same kind retired on 30 June 2021, the current year, as the
// calculation stored it: 1,600 + 200 = 1,800 for 2021, the account basis
// 8,000 and the reserve 1,000 less the kind's 1,000 x 2,000 / 10,000 + 200
// = 600. Closing 2021 takes the kind's share of the opening reserve, 200:
// 800 + 1,600 = 2,400 at the end of 2021; then 1,600 a year to 7,200 and
// the last 800 in 2025. The kind, whose date the record still holds the
// year after, is not taken a second time. An account with salvage option 2
// keeps it in every projected year.
TEST_F(AdrProjectionTest, KindRetiredInTheCurrentYearIsTakenOnce) {
  KindCost = 2000;
  KindDate = 6302021;
  Stored2021Year = 1800;
  StoredContinuing = 1600;
  StoredBasis = 8000;
  StoredReserve = 600;
  Option = "2";
  BuildEntity(kCases[1]);
  FAMasterAsset.AssetNumber = "V1" + std::string(10, ' ');
  ExpectLife({1800, 1600, 1600, 1600, 800, 0}, 8000, 8000);
  EXPECT_EQ(FAADRArr.SalvageOption, "2");
}

}  // namespace
