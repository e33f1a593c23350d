// Listed property through the projection of an asset over the years: an
// entity file with one car, projected in one book the way the report
// projects it (the year-end roll-forward, the engine's two stages with the
// alternative track and the decline step, the results back into the array
// form).
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "itc_fixture.h"
#include "platform/screen/screen.h"
#include "projection/project.h"
#include "projection_drive.h"

namespace {

using enginetest::ProjectionDrive;

std::string R(const std::string& text, std::size_t width = 13) {
  return std::string(width - text.size(), ' ') + text;
}

class ListedProjectionTest : public itctest::CreditTest {
 protected:
  ProjectionDrive Drive;
  const std::string Path = "C:\\FALISTED.BTV";

  void SetUp() override {
    itctest::CreditTest::SetUp();
    Drive.Open("fwdlisted");
  }
  void TearDown() override {
    Drive.Close(Path);
    itctest::CreditTest::TearDown();
  }

  // An entity whose current fiscal year is 2021 with one car of 20,000
  // under MACRS (5-year class) placed in service on 1 July 2020, at the
  // business use given (qualified use 80 %) and with the zone flag given. Stored for 2021: the capped
  // depreciation of the first two years (2,860 + 4,600 at full use) and
  // the alternative straight line (2,000 + 4,000).
  void BuildEntity(const std::string& businessUse, const std::string& zoneFlag = "") {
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
    ASSERT_EQ(PutEntityMaster(FAFile.Slot, master, "C1"), 0);

    BuildAssetBook ab;
    auto& m = ab.Meth;
    m.MethodCode = "MCR";
    m.ConventionCode = "B";
    m.PropertyType = "AUTO";
    m.MidQuarterFlag = "N";
    m.EnterpriseZoneFlag = zoneFlag;
    m.InServiceDate = 7012020;
    m.LifeMonths = R("60", 6);
    m.RemainingLifeMonths = R("54", 6);
    m.Cost = R("20000.00");
    m.PriorAccumDepr = R("2860.00");
    m.PriorAccumFull = R("2860.00");
    m.YearDepr = R("4600.00");
    m.ContinuingDepr = R("4600.00");
    m.AccumDeprEnd = R("7460.00");
    m.BusinessUsePct = R(businessUse, 5);
    m.InvestmentUsePct = R(businessUse, 5);
    m.QualifiedUsePct = R("80.0", 5);
    m.FirstYearMonths = R("6", 4);
    m.MonthsDepreciated = R("12", 4);
    m.MonthsInTaxYear = 12;
    m.YearInLife = 2;
    FA280FAssetRec f;
    f.ListedAltMethod = "ADS";
    f.ListedLifeMonths = R("60", 6);
    f.ListedRemainingMonths = R("54", 6);
    f.AltYearDepr = R("4000.00");
    ab.F280 = f;
    FALaserAssetRec l;
    l.AltPriorAccum = R("2000.00");
    ab.Laser = l;
    ASSERT_EQ(PutAssetBook(FAFile.Slot, "C1", "FD", ab), 0);
    FAHeader = header;
  }

  std::vector<double> Project(int years) {
    FAMasterAsset.AssetNumber = "C1" + std::string(10, ' ');
    std::string book = "FD";
    int32_t fyEnd = 12312021;
    EXPECT_EQ(DepCalc(book, fyEnd), 0);
    std::vector<double> out;
    for (int y = 1; y <= years; ++y) out.push_back(Projection.ProjDepr(y));
    return out;
  }
};

// At full use the car stays within the caps of its recovery years: a car of
// 2020 has the caps of Rev. Proc. 2020-37 (16,100, 9,700, then 5,760), above
// its table amounts (19.2 % and 11.52 % of 20,000: 3,840, 2,304, 2,304); the
// alternative track runs beside it and rolls into the accumulated
// alternative depreciation.
TEST_F(ListedProjectionTest, CarAtFullUseKeepsItsCaps) {
  BuildEntity("100.0");
  const std::vector<double> years = Project(4);
  const std::vector<double> expected = {4600, 3840, 2304, 2304};
  for (std::size_t y = 0; y < expected.size(); ++y)
    EXPECT_NEAR(years[y], expected[y], 0.005) << "year " << y + 1;
  EXPECT_EQ(FALaserArr.ExcessRecapture, 0);
}

// Recapture requested on the car in 2022 (the flag goes with that year's
// results): the decline step sets the method state and the recapture, the
// depreciation taken before 2022 less the alternative amount (7,460 -
// 6,000); the year-end close of 2022 moves the car to its alternative
// method, which carries on within the caps (straight line over five years:
// 4,000 a year, below the 2020 caps of 9,700 and 5,760).
TEST_F(ListedProjectionTest, RequestedRecaptureMovesTheCarToItsAlternativeMethod) {
  BuildEntity("100.0", "R");
  const std::vector<double> years = Project(4);
  const std::vector<double> expected = {4600, 4000, 4000, 4000};
  for (std::size_t y = 0; y < expected.size(); ++y)
    EXPECT_NEAR(years[y], expected[y], 0.005) << "year " << y + 1;
  EXPECT_EQ(FAMethArr.MethodCode, "ADS");
  EXPECT_NEAR(FALaserArr.Amount190, 1460, 0.005);
}

// A car stored at 40 % business use with a qualified use of 80 %: the
// year-end close brings the qualified use down to the business use before
// every computed year, so without a request the decline step never finds
// the use fallen in a projected year; the car is not moved to its
// alternative method.
TEST_F(ListedProjectionTest, UseBelowOneHalfInTheStoredYearRecapturesNothingLater) {
  BuildEntity("40.0");
  Project(3);
  EXPECT_NE(FAMethArr.MethodCode, "ADS");
  EXPECT_NEAR(FAMethArr.QualifiedUsePct, 40, 1e-9);
  EXPECT_EQ(FALaserArr.ExcessRecapture, 0);
}

}  // namespace
