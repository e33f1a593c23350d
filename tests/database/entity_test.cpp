// The entity file and the asset's array form.
#include "tests/database/dbfixture.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

class EntityTest : public DbTest {
 protected:
  // An entity with its header, in the entity directory C:\<first><second>\ named
  // by the system control items (or in the file named).
  void MakeEntity(const std::string& first, const std::string& second, const std::string& code,
                  const std::string& wholeUnits, const std::string& fileName = "") {
    std::filesystem::create_directories(Host("FAS/DATA"));
    SetEntityItems(first, second, code);
    const std::string path = fileName.empty() ? EntityFileName() : fileName;
    ASSERT_EQ(CreateEntityFile(path, 0), 0);
    FAFileType f;
    ASSERT_EQ(OpenCloseFAFile(0, f, path, -1), 0);
    FAHeaderRec h;
    h.WholeUnitsFlag = wholeUnits;
    h.EntityName = "Test Entity";
    h.Amount134 = "        12.50";
    ASSERT_EQ(PutEntityHeader(f.Slot, h), 0);
    ASSERT_EQ(OpenCloseFAFile(1, f, path, 0), 0);
    ResetBtrieveState();
    DecimalPlacesSetting.clear();
  }
};

TEST_F(EntityTest, OpenEntitySetsTheDecimalSettingFromTheHeader) {
  struct Case {
    const char* flag;
    const char* setting;
  } cases[] = {{"Y", "0"}, {" ", "2"}, {"N", "2"}};
  for (const Case& c : cases) {
    MakeEntity("FAS", "\\DATA", "XYZ", c.flag);
    EXPECT_EQ(EntityFileName(), "C:\\FAS\\DATA\\FAXYZ.BTV");
    ASSERT_EQ(OpenEntity(), 0) << c.flag;
    EXPECT_EQ(DecimalPlacesSetting, c.setting) << c.flag;
    EXPECT_EQ(FAHeader.EntityName.substr(0, 11), "Test Entity");
    // The header is read before the setting is known: its amounts arrive
    // as their stored digits.
    EXPECT_EQ(QPTRIM(FAHeader.Amount134), "1250");
    EXPECT_EQ(FAFile.Path, "C:\\FAS\\DATA\\FAXYZ.BTV" + std::string(9, ' '));
    EXPECT_NE(FAFile.Slot, 0);
    ResetBtrieveState();
  }
}

TEST_F(EntityTest, AMissingEntityIsReportedWithItsPath) {
  SetEntityItems("FAS", "\\DATA", "ABC");
  EXPECT_EQ(OpenEntity(), BSTAT_FILE_NOT_FOUND);
  EXPECT_EQ(FAFile.Slot, 0);
  EXPECT_NE(Shown().find("ERROR  19012 OPENING ENTITY C:\\FAS\\DATA\\FAABC.BTV"), std::string::npos) << Shown();
}

TEST_F(EntityTest, AnEntityHeldByAnotherWorkstationIsReportedInUse) {
  MakeEntity("FAS", "\\DATA", "XYZ", "N");
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    FAFileType f;
    return OpenCloseFAFile(0, f, EntityFileName(), -4) == 0;
  }));
  EXPECT_EQ(OpenEntity(), BSTAT_FILE_LOCKED);
  EXPECT_EQ(RMSTATE.Calls, 100);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("THE FA FILE C:\\FAS\\DATA\\FAXYZ.BTV"), std::string::npos) << shown;
  EXPECT_NE(shown.find("IN USE BY ANOTHER WORKSTATION."), std::string::npos) << shown;
  child.Finish();
  EXPECT_EQ(OpenEntity(), 0);
}

// An entity file that is not one of ours, or a directory that no drive
// maps: the open is refused with a status that the warning shows, the
// failure is remembered for the exception screen and the file is left as
// it was.
TEST_F(EntityTest, AnEntityFileThatIsNotOursIsReportedAndLeftAlone) {
  std::filesystem::create_directories(Host("FAS/DATA"));
  const std::string host = Host("FAS/DATA/FAXYZ.BTV");
  struct Case {
    const char* what;
    std::string bytes;
    const char* drive;  // drive of the entity directory
    int status;
  } cases[] = {
      {"text", "not a database\r\n", "C", BSTAT_NOT_RM_FILE},
      {"empty", "", "C", BSTAT_NOT_RM_FILE},
      {"SQLite header, garbage after it", std::string("SQLite format 3\0", 16) + std::string(2032, '\x5a'), "C",
       BSTAT_NOT_RM_FILE},
      {"unmapped drive", "", "Q", BSTAT_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ResetBtrieveState();
    ScreenTestReset();
    SCREENSTATE.LogPath = Host("screen.log");
    ScreenTestSnapshots(true);
    std::filesystem::remove(Host("screen.log"));
    SetEntityItems("FAS", "\\DATA", "XYZ");
    SetSys(55, c.drive);
    WriteHostFile(host, c.bytes);
    EXPECT_EQ(OpenEntity(), c.status) << c.what;
    EXPECT_EQ(FAFile.Slot, 0) << c.what;
    EXPECT_EQ(LastBtrieveError.Status, c.status) << c.what;
    EXPECT_EQ(RMOpenFileCount(), 0) << c.what;
    EXPECT_NE(Shown().find("ERROR " + NumText(c.status) + " OPENING ENTITY " + EntityFileName()),
              std::string::npos)
        << c.what << Shown();
    EXPECT_EQ(ReadHostFile(host), c.bytes) << c.what;
  }
}

TEST_F(EntityTest, ALongEntityPathOpensTheFileItNames) {
  // 31 characters: cut to 30 it would name C:\FAS\DATA\LONGERDIR\FAXYZ.BT.
  std::filesystem::create_directories(Host("FAS/DATA/LONGERDIR"));
  const std::string dir = "C:\\FAS\\DATA\\LONGERDIR\\";
  MakeEntity("FAS\\DATA\\L", "ONGERDIR", "XYZ", "Y");
  MakeEntity("FAS\\DATA\\L", "ONGERDIR", "XYZ", "N", (dir + "FAXYZ.BTV").substr(0, 30));
  ASSERT_EQ(OpenEntity(), 0);
  EXPECT_EQ(DecimalPlacesSetting, "0");  // the header of the whole path's file
  EXPECT_EQ(FAFile.FullPath, dir + "FAXYZ.BTV");
  EXPECT_EQ(FAFile.Path.size(), 30u);
}

TEST_F(EntityTest, StoringAmountsRoundsByTheDecimalSetting) {
  struct Case {
    const char* setting;
    double value;
    AmountField FAMethAssetRec::*field;
    double MethArrayForm::*place;
    const char* stored;
  } cases[] = {
      {"2", 1234.565, &FAMethAssetRec::Cost, &MethArrayForm::Cost, "      1234.57"},
      {"0", 1234.565, &FAMethAssetRec::Cost, &MethArrayForm::Cost, "         1235"},
      {"2", -1234.5, &FAMethAssetRec::YearDepr, &MethArrayForm::YearDepr, "      -1234.5"},
      {"2", 0.25, &FAMethAssetRec::YearDepr, &MethArrayForm::YearDepr, "          .25"},
      {"2", 0, &FAMethAssetRec::YearDepr, &MethArrayForm::YearDepr, "            0"},
      {"0", -0.5, &FAMethAssetRec::YearDepr, &MethArrayForm::YearDepr, "           -1"},
      {"2", 33.333, &FAMethAssetRec::BusinessUsePct, &MethArrayForm::BusinessUsePct, " 33.3"},
      {"2", 100.5, &FAMethAssetRec::BusinessUsePct, &MethArrayForm::BusinessUsePct, "100.5"},
      {"2", 12345.67, &FAMethAssetRec::Sec179Elected, &MethArrayForm::Sec179Elected, "12345.67"},
      {"2", 9999999999.99, &FAMethAssetRec::Cost, &MethArrayForm::Cost, "9999999999.99"},
      {"2", 59.5, &FAMethAssetRec::LifeMonths, &MethArrayForm::LifeMonths, "    60"},
      {"2", 11.5, &FAMethAssetRec::MonthsDepreciated, &MethArrayForm::MonthsDepreciated, "  12"},
  };
  for (const Case& c : cases) {
    DecimalPlacesSetting = c.setting;
    FAMethArr.*c.place = c.value;
    ArraysToRecords("asset");
    EXPECT_EQ(FAMethAsset.*c.field, c.stored) << c.value << " setting " << c.setting;
  }
}

TEST_F(EntityTest, IntegerFieldsAndNumber317) {
  DecimalPlacesSetting = "2";
  FAMethArr.YearInLife = 3.9;
  FAMethArr.MonthsInTaxYear = -0.5;
  struct Case {
    const char* text;
    int16_t stored;
  } codes[] = {{"B", 12}, {"A", 11}, {"C", 10}, {" 7", 7}, {" 13", 13}, {" 0", 0}};
  for (const Case& c : codes) {
    FAMethArr.Number317 = c.text;
    ArraysToRecords("asset");
    EXPECT_EQ(FAMethAsset.Number317, c.stored) << c.text;
    FAMethArr.Number317 = "";
    RecordsToArrays("asset");
    EXPECT_EQ(FAMethArr.Number317, c.text) << c.stored;
  }
  EXPECT_EQ(FAMethAsset.YearInLife, 3);
  EXPECT_EQ(FAMethAsset.MonthsInTaxYear, -1);
  FAMethArr.YearInLife = 1e9;  // beyond the field: held at its largest value
  ArraysToRecords("asset");
  EXPECT_EQ(FAMethAsset.YearInLife, 32767);
}

TEST_F(EntityTest, FieldsOutsideTheArrayFormKeepTheirRecordValues) {
  DecimalPlacesSetting = "2";
  FAMethAsset.MethodState = 3;
  FAMethAsset.Code88 = "DB2";
  FAMethAsset.HasRetRecord = 1;
  FAMethAsset.InServiceDate = 7041996;
  RecordsToArrays("asset");
  EXPECT_EQ(FAMethArr.MethodState, 3);
  EXPECT_EQ(FAMethArr.InServiceMonth, 7);
  EXPECT_EQ(FAMethArr.InServiceDay, 4);
  EXPECT_EQ(FAMethArr.InServiceYear, 1996);
  FAMethArr.MethodState = 0;  // loaded but never stored
  FAMethAsset.Code88 = "SL ";
  ArraysToRecords("asset");
  EXPECT_EQ(FAMethAsset.MethodState, 3);
  EXPECT_EQ(FAMethAsset.Code88, "SL ");
  EXPECT_EQ(FAMethAsset.HasRetRecord, 1);
  EXPECT_EQ(FAMethAsset.InServiceDate, 7041996);

  FARetAsset.RetireDate = 6301997;
  RecordsToArrays("ret");
  FARetArr.RetireDate = 0;
  ArraysToRecords("ret");
  EXPECT_EQ(FARetAsset.RetireDate, 6301997);
}

TEST_F(EntityTest, RetiredSalvageAndTheAdrSalvageOverrideShareOnePlace) {
  DecimalPlacesSetting = "2";
  FARetAsset.RetiredSalvage = "       100.00";
  FAADRAsset.SalvageShareOverride0 = "       200.00";
  RecordsToArrays("ret");
  EXPECT_EQ(FARetArr.RetiredSalvage, 100);
  RecordsToArrays("adr");  // loaded later: sets the place
  EXPECT_EQ(FARetArr.RetiredSalvage, 200);
  FARetArr.RetiredSalvage = 0;  // clearing it clears both
  ArraysToRecords("ret");
  ArraysToRecords("adr");
  EXPECT_EQ(FARetAsset.RetiredSalvage, "            0");
  EXPECT_EQ(FAADRAsset.SalvageShareOverride0, "            0");
}

TEST_F(EntityTest, SplitDate) {
  struct Case {
    int32_t date;
    double parts[4];
  } cases[] = {{7041996, {19960704, 7, 4, 1996}},
               {12311999, {19991231, 12, 31, 1999}},
               {1012000, {20000101, 1, 1, 2000}},
               {0, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    double parts[5] = {-1, -1, -1, -1, -1};
    SplitDate(c.date, parts);
    EXPECT_EQ(parts[0], -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parts[i + 1], c.parts[i]) << c.date << " part " << i + 1;
  }
}

TEST_F(EntityTest, ReadAssetRecordsFollowsThePresenceFlags) {
  MakeEntity("FAS", "\\DATA", "XYZ", "N");
  ASSERT_EQ(OpenEntity(), 0);
  FAMasterAssetRec m;
  m.Description = "Delivery truck";
  ASSERT_EQ(PutEntityMaster(FAFile.Slot, m, "T1"), 0);
  BuildAssetBook ab;
  ab.Meth.Cost = "     20000.00";
  ab.Ret = FARetAssetRec{};
  ab.Ret->SaleProceeds = "      5000.00";
  ab.Itc = FAITCAssetRec{};
  ab.Itc->ItcCredit = "       700.00";
  ASSERT_EQ(PutAssetBook(FAFile.Slot, "T1", "FD", ab), 0);
  FAITCAsset = FAITCAssetRec{};
  FARetAsset = FARetAssetRec{};

  // The method record says: no retirement record, an ITC record, and a
  // laser record that is missing from the file.
  SetDetailRecordKeys();
  FAMethAsset.BookCode = "FD";
  FAMethAsset.AssetNumber = "T1          ";
  ASSERT_EQ(GetFAMethAsset(FAFile.Slot, "=", 0, 1), 0);
  FAMethAsset.HasRetRecord = 0;
  FAMethAsset.HasLaserRecord = 1;
  FALaserAsset.Amount126 = "marker";
  FARetArr.SaleProceeds = -1;
  long calls = RMSTATE.Calls;
  EXPECT_EQ(ReadAssetRecords("T1", "FD", 1), 0);
  EXPECT_EQ(RMSTATE.Calls - calls, 3);  // master, ITC, laser
  EXPECT_EQ(FAMasterArr.Description.substr(0, 14), "Delivery truck");
  EXPECT_EQ(FAITCArr.ItcCredit, 700);
  EXPECT_EQ(FARetArr.SaleProceeds, -1);
  EXPECT_EQ(QPTRIM(FARetAsset.SaleProceeds), "");
  EXPECT_EQ(FALaserAsset.Amount126, "marker");
  // Any other mode reads nothing.
  calls = RMSTATE.Calls;
  EXPECT_EQ(ReadAssetRecords("T1", "FD", 0), 0);
  EXPECT_EQ(RMSTATE.Calls, calls);
}

// An entity on a network drive opens as before, and the run says once that
// the database server is the safe place for a shared entity.
TEST_F(EntityTest, AnEntityOnANetworkDriveOpensAndTheRunWarnsOnce) {
  MakeEntity("FAS", "\\DATA", "XYZ", "N");
  setenv("FWD_REMOTE_DRIVES", "C", 1);
  ASSERT_EQ(OpenEntity(), 0);
  ResetBtrieveState();
  ASSERT_EQ(OpenEntity(), 0);
  const std::string log = MessageLog();
  const size_t first = log.find("is on a network drive.");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("is on a network drive.", first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("the safe set-up"), std::string::npos) << log;
}

// An entity directory mapped to a database server that cannot be reached:
// the warning names the server.
TEST_F(EntityTest, AnUnreachableServerIsNamedInTheWarning) {
  SetEntityItems("FAS", "\\DATA", "ABC");
  setenv("FWD_DRIVES", ("C=" + Root + ";C:\\FAS\\DATA=pg:host=" + Root + "/nosocket dbname=fas").c_str(), 1);
  EXPECT_EQ(OpenEntity(), 19002);
  EXPECT_EQ(FAFile.Slot, 0);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("ERROR  19002 OPENING ENTITY C:\\FAS\\DATA\\FAABC.BTV"), std::string::npos) << shown;
  EXPECT_NE(shown.find("DATABASE SERVER"), std::string::npos) << shown;
}

}  // namespace
