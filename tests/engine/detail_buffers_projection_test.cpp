// The detail record buffers at the start of each asset's book, whatever the
// assets projected before left in them: a kind the asset has holds its
// record as the file holds it, a kind it does not have reads as a new blank
// record (its amounts' numbers those of their blank text), and a book
// without a method record leaves the buffers reset as before.
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "itc_fixture.h"
#include "projection/project.h"
#include "projection_drive.h"
#include "util/numtext.h"
#include "tests/support/recordview.h"

namespace {

using enginetest::ProjectionDrive;

std::string R(const std::string& text, std::size_t width = 13) {
  return std::string(width - text.size(), ' ') + text;
}

// Every field but the record class and sub-type.
template <class R>
std::vector<std::string> View(const R& rec) {
  return testsupport::RecordFieldView(rec, false);
}

struct Views {
  std::vector<std::string> F280, Ret, Itc, Laser, Up, Adr;
  bool operator==(const Views&) const = default;
};
Views BufferViews() {
  return {View(FA280FAsset), View(FARetAsset), View(FAITCAsset), View(FALaserAsset), View(FAUPAsset), View(FAADRAsset)};
}

// The kinds of asset i: every combination of the six kinds over 64 assets.
bool Has(int i, int kind) { return (i >> kind) & 1; }

class DetailBuffersTest : public itctest::CreditTest {
 protected:
  ProjectionDrive Drive;
  const std::string Path = "C:\\FADETAIL.BTV";
  static constexpr int Assets = 64;

  void SetUp() override {
    itctest::CreditTest::SetUp();
    Drive.Open("fwddetail");
  }
  void TearDown() override {
    Drive.Close(Path);
    itctest::CreditTest::TearDown();
  }

  static std::string Number(int i) {
    std::string n = "D" + std::to_string(i);
    return n + std::string(12 - n.size(), ' ');
  }

  // Assets of every combination of detail kinds in book FD, each kind
  // with amounts and flags of its own; a straight-line asset that the
  // projection carries over several years.
  void BuildEntity() {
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
    for (int i = 0; i < Assets; ++i) {
      FAMasterAssetRec master;
      ASSERT_EQ(PutEntityMaster(FAFile.Slot, master, Number(i)), 0);
      BuildAssetBook ab;
      auto& m = ab.Meth;
      m.MethodCode = "SL ";
      m.ConventionCode = "F";
      m.InServiceDate = 1012020;
      m.LifeMonths = R("60", 6);
      m.RemainingLifeMonths = R("48", 6);
      m.Cost = R(std::to_string(1000 + i) + ".00");
      m.PriorAccumDepr = R("200.00");
      m.YearDepr = R("200.00");
      m.AccumDeprEnd = R("400.00");
      m.BusinessUsePct = R("100.0", 5);
      m.MonthsInTaxYear = 12;
      m.YearInLife = 2;
      const std::string a = R(std::to_string(i) + ".25");
      if (Has(i, 0)) {
        FA280FAssetRec f;
        f.ListedAltMethod = "ADS";
        f.ListedLifeMonths = R("60", 6);
        f.AltPriorAccumFull = a;
        ab.F280 = f;
      }
      if (Has(i, 1)) {
        FARetAssetRec r;
        r.RetireKind = "S";
        r.GainOverride = a;
        r.SaleExpense = a;
        ab.Ret = r;
      }
      if (Has(i, 2)) {
        FAITCAssetRec t;
        t.ItcCode = "N ";
        t.ItcCreditEntered = a;
        ab.Itc = t;
      }
      if (Has(i, 3)) {
        FALaserAssetRec l;
        l.Flag22 = "Y";
        l.AltPriorAccum = a;
        l.Amount308 = a;
        ab.Laser = l;
      }
      if (Has(i, 4)) {
        FAUPAssetRec u;
        u.TotalUnits = R("1000.00");
        u.PeriodUnits = a;
        ab.Up = u;
      }
      if (Has(i, 5)) {
        FAADRAssetRec d;
        d.Flag23 = "Y";
        d.PriorRetired = a;
        d.AdrProceeds1 = a;
        ab.Adr = d;
      }
      ASSERT_EQ(PutAssetBook(FAFile.Slot, Number(i), "FD", ab), 0);
    }
    FAHeader = header;
  }
};

TEST_F(DetailBuffersTest, EachBookStartsFromItsOwnRecordsOrBlankOnes) {
  BuildEntity();
  const Views blank{View(FA280FAssetRec{}), View(FARetAssetRec{}), View(FAITCAssetRec{}),
                    View(FALaserAssetRec{}), View(FAUPAssetRec{}), View(FAADRAssetRec{})};
  // Every asset after assets of other kinds, projected over the years in
  // between so that the year loop has written into the buffers.
  for (int step = 0; step < 3 * Assets; ++step) {
    const int i = (step * 37 + step / Assets) % Assets;
    FAMasterAsset.AssetNumber = Number(i);
    bool retiredBefore = false;
    ASSERT_EQ(StartAssetBook("FD", 12312021, retiredBefore), 0) << i;
    const Views started = BufferViews();
    // The file's records, read again over what the start left.
    ASSERT_EQ(ReadAssetRecords(Number(i), "FD", 1, &FAMasterAsset), 0);
    const Views read = BufferViews();
    const std::vector<std::string>* kinds[][3] = {
        {&started.F280, &read.F280, &blank.F280}, {&started.Ret, &read.Ret, &blank.Ret},
        {&started.Itc, &read.Itc, &blank.Itc},    {&started.Laser, &read.Laser, &blank.Laser},
        {&started.Up, &read.Up, &blank.Up},       {&started.Adr, &read.Adr, &blank.Adr}};
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(*kinds[k][0], Has(i, k) ? *kinds[k][1] : *kinds[k][2]) << "asset " << i << " kind " << k;
    if (HasFailure()) break;
    std::string book = "FD";
    int32_t fyEnd = 12312021;
    ASSERT_EQ(DepCalc(book, fyEnd), 0);
  }
}

TEST_F(DetailBuffersTest, ABookWithoutItsMethodRecordLeavesTheBuffersReset) {
  BuildEntity();
  FAMasterAsset.AssetNumber = Number(0);  // no detail kind: every buffer blank
  std::string book = "FD";
  int32_t fyEnd = 12312021;
  ASSERT_EQ(DepCalc(book, fyEnd), 0);
  bool retiredBefore = false;
  EXPECT_NE(StartAssetBook("BK", 12312021, retiredBefore), 0);  // no such book
  const std::string zero = "0" + std::string(12, ' ');
  EXPECT_EQ(FA280FAsset.AltPriorAccumFull, zero);
  EXPECT_EQ(FA280FAsset.ListedLifeMonths, "0     ");
  EXPECT_EQ(FALaserAsset.AltPriorAccum, zero);
  EXPECT_EQ(FARetAsset.GainOverride, zero);
  EXPECT_EQ(FARetAsset.SaleProceeds, zero);
  EXPECT_EQ(FARetAsset.RetireKind, " ");
  EXPECT_EQ(FAITCAsset.ItcCreditEntered, zero);
  EXPECT_EQ(FAADRAsset.PriorRetired, zero);
  EXPECT_EQ(FAADRAsset.AdrProceeds1, zero);
  EXPECT_EQ(NumValue(FAADRAsset.AdrProceeds1), 0);
  // What the reset leaves alone stays blank.
  EXPECT_EQ(FARetAsset.SaleExpense, std::string(13, ' '));
  EXPECT_EQ(FALaserAsset.Amount308, std::string(13, ' '));
}

}  // namespace
