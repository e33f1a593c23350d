// Whole runs on bad input: the entity file missing, locked or not an entity
// file, a data directory that is missing, a disk that fills while the report
// is written, a header with an invalid fiscal year end. Never a crash, never
// a report handed on as if it were complete.
#include "e2e_report_support.h"

#include "database/btrieve.h"
#include "database/entity.h"

using namespace reportfix;

namespace {
EntitySpec LongEntity() {
  // 64 years in every book: the report runs to eight blocks on pages 1 and 2.
  EntitySpec e;
  BookSpec b;
  b.Method = "SLM";
  b.Convention = "1";
  b.InService = 1011990;
  b.LifeMonths = 1200;
  b.Cost = 120000;
  b.PriorAccum = 6000;
  b.YearDepr = 1200;
  b.Months = 12;
  b.FirstYearMonths = 12;
  b.YearInLife = 6;
  b.RemainingLife = 1140;
  AssetSpec a{"L1", "BUILDING", {}};
  for (const char* book : {"FD", "BK", "AM"}) {
    b.Book = book;
    a.Books.push_back(b);
  }
  // The AMT book over twice the life: a preference in every year, so that
  // page 3 runs to eight blocks as well.
  a.Books[2].LifeMonths = 2400;
  a.Books[2].PriorAccum = 3000;
  a.Books[2].YearDepr = 600;
  a.Books[2].RemainingLife = 2340;
  e.Assets.push_back(a);
  return e;
}

void ExpectReturnWithoutReport(const RunResult& r, const Installation& inst) {
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
  EXPECT_LT(r.exitCode, 128) << "the run crashed";
  EXPECT_FALSE(std::filesystem::exists(inst.ReportPath()));
}
}  // namespace

TEST(ReportBadInput, EntityFileMissing) {
  Installation inst("noentity");
  inst.request.OutputDevice = "1";
  ExpectReturnWithoutReport(inst.Run(), inst);
}

TEST(ReportBadInput, EntityFileNotARecordManagerFile) {
  Installation inst("garbage");
  inst.request.OutputDevice = "1";
  if (inst.OnServer()) {
    // On the server: a table of that name that is not ours.
    ASSERT_TRUE(inst.server->Exec("CREATE TABLE \"FATST.BTV\"(x text); INSERT INTO \"FATST.BTV\" VALUES('x')"));
    const RunResult r = inst.Run();
    ExpectReturnWithoutReport(r, inst);
    EXPECT_NE((r.screenLog + r.stderrText).find("not a record-manager file"), std::string::npos) << r.screenLog;
    std::string rows;
    ASSERT_TRUE(inst.server->Exec("SELECT string_agg(x, ',') FROM \"FATST.BTV\"", &rows));
    EXPECT_EQ(rows, "x");  // never written to
    return;
  }
  WriteFile(inst.EntityPath(), std::string(4096, 'x'));
  ExpectReturnWithoutReport(inst.Run(), inst);
  EXPECT_EQ(ReadFile(inst.EntityPath()), std::string(4096, 'x'));  // never written to
}

TEST(ReportBadInput, EntityFileLockedByAnotherProcess) {
  Installation inst("locked");
  ASSERT_EQ(inst.BuildEntity(LongEntity()), 0);
  // Held exclusively by this process while the report runs.
  ASSERT_EQ(OpenCloseFAFile(0, FAFile, "C:\\FAS\\ENTITY\\FATST.BTV", -4), 0);
  inst.request.OutputDevice = "1";
  const RunResult r = inst.Run();
  OpenCloseFAFile(1, FAFile, "C:\\FAS\\ENTITY\\FATST.BTV", 0);
  ExpectReturnWithoutReport(r, inst);
}

TEST(ReportBadInput, DataDirectoryMissingOrNotADirectory) {
  for (const bool asFile : {false, true}) {
    Installation inst(asFile ? "datafile" : "nodata");
    ASSERT_EQ(inst.BuildEntity(LongEntity()), 0);
    std::filesystem::remove_all(inst.root / "FAS/DATA");
    if (asFile) WriteFile(inst.root / "FAS/DATA", "not a directory");
    inst.request.OutputDevice = "3";
    const RunResult r = inst.Run();
    EXPECT_EQ(r.chainLog, "OUTBATCH\n") << asFile;
    EXPECT_LT(r.exitCode, 128);
    EXPECT_EQ(std::filesystem::is_regular_file(inst.root / "FAS/DATA"), asFile);
    EXPECT_FALSE(std::filesystem::exists(inst.root / "FAS/DATA/FWDSA.DAT"));
  }
}

TEST(ReportBadInput, DiskFillsWhileTheReportIsWritten) {
  Installation inst("diskfull");
  ASSERT_EQ(inst.BuildEntity(LongEntity()), 0);
  inst.request.OutputDevice = "1";
  // A complete run first, to know the sizes of the report and of the common
  // block handed on.
  const RunResult full = inst.Run();
  ASSERT_EQ(full.chainLog, "SPOOLOUT\n");
  const std::size_t commonSize = CommonSerialize(full.handedOn).size();
  const long limit = static_cast<long>(commonSize) + 1024;
  if (full.report.size() < static_cast<std::size_t>(limit) + 1024)
    GTEST_SKIP() << "report of " << full.report.size() << " bytes too small to fill the disk before the common block of "
                 << commonSize;
  const RunResult r = inst.Run(limit);
  EXPECT_LT(r.exitCode, 128);
  EXPECT_EQ(r.chainLog, "OUTBATCH\n") << "an incomplete report must not go to the print utility";
  EXPECT_EQ(r.sys106.substr(0, 2), "-1");
}

TEST(ReportBadInput, InvalidFiscalYearEnd) {
  Installation inst("badyearend");
  EntitySpec e = LongEntity();
  e.Current = 13451995;  // month 13
  ASSERT_EQ(inst.BuildEntity(e), 0);
  const RunResult r = inst.Run();
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
  EXPECT_LT(r.exitCode, 128);
  const auto lines = ReportLines(r.report);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "\f");
}

TEST(ReportBadInput, CalculationTablesMissing) {
  Installation inst("notables");
  ASSERT_EQ(inst.BuildEntity(LongEntity()), 0);
  std::filesystem::remove(inst.root / "FAS/PROG/CALCTB96");
  inst.request.OutputDevice = "1";
  const RunResult r = inst.Run();
  // Nothing is calculated: back to the report selection; the report file
  // already made stays, without pages.
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
  EXPECT_LT(r.exitCode, 128);
  EXPECT_EQ(r.report.find("PAGE:"), std::string::npos);
}

// Records of class "M" whose key the projection cannot use (another
// sub-type, a book code) sort after every master of the layout. The walk
// never returns to a key it has passed: each one is named, left out, and
// the run does not end as a whole report; the usable masters are projected.
TEST(ReportBadInput, MasterKeysOfAnotherSubTypeOrWithABook) {
  const struct {
    const char* SubType;
    const char* Book;
    const char* Number;
  } cases[] = {{"02", "  ", "A1"}, {"01", "FD", "A0"}, {"02", "FD", "ZZ"}};
  for (const auto& c : cases) {
    Installation inst(std::string("oddmaster") + c.SubType + (c.Book[0] == ' ' ? "" : c.Book));
    EntitySpec e = LongEntity();
    e.Assets.push_back(e.Assets[0]);
    e.Assets[0].Number = "A1";
    e.Assets[1].Number = "A2";
    ASSERT_EQ(inst.BuildEntity(e), 0);
    inst.request.OutputDevice = "1";
    const RunResult clean = inst.Run();
    ASSERT_EQ(clean.chainLog, "SPOOLOUT\n");
    ASSERT_EQ(OpenCloseFAFile(0, FAFile, "C:\\FAS\\ENTITY\\FATST.BTV", 0), 0);
    FAMasterAssetRec odd;
    odd.Description = CommonFixed("ODD KEY", 36);
    odd.RecordClass = "M";
    odd.SubType = c.SubType;
    odd.BookCode = c.Book;
    odd.AssetNumber = CommonFixed(c.Number, 12);
    EXPECT_EQ(PutFAMasterAsset(FAFile.Slot, odd, BINSERT, 1), 0);
    OpenCloseFAFile(1, FAFile, "C:\\FAS\\ENTITY\\FATST.BTV", 0);
    const RunResult r = inst.Run(0, 60);
    EXPECT_LT(r.exitCode, 128) << "the run crashed or looped";
    EXPECT_EQ(r.chainLog, "OUTBATCH\n") << c.SubType << c.Book;
    EXPECT_EQ(r.sys106.substr(0, 2), "-1");
    // The two usable masters, each once: the same pages as without the record.
    EXPECT_EQ(r.report, clean.report);
  }
}

// Drive items of the directories that are host paths, in the control file
// or in the common block's copy of it: the run makes no report, and nothing
// outside the installation's drives is read, written or deleted. The
// outside directories are made where the old rules would have led (the
// drive item followed by ":" and the directory).
TEST(ReportBadInput, DirectoryDriveItemsThatAreHostPaths) {
  const struct {
    int Item;
    bool ViaCommon;
    const char* Where;  // what lies outside, under the drive item + ":"
  } cases[] = {{61, false, "/DATA"}, {61, true, "/DATA"}, {55, false, "ENTITY"}, {52, false, "/FAS/PROG"},
               {89, false, "/COM/PGM"}, {89, true, "/COM/PGM"}};
  for (const auto& c : cases) {
    const std::string name = "hostitem" + std::to_string(c.Item) + (c.ViaCommon ? "c" : "");
    Installation inst(name);
    ASSERT_EQ(inst.BuildEntity(LongEntity()), 0);
    const fs::path outside = fs::temp_directory_path() / ("fwd_e2e_outside_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(outside);
    const fs::path there = fs::path(outside.string() + ":") / fs::path(c.Where).relative_path();
    fs::create_directories(there);
    if (inst.OnServer())
      WriteFile(there / "FATST.BTV", "an entity file outside");
    else
      fs::copy_file(inst.EntityPath(), there / "FATST.BTV");
    fs::copy_file(inst.root / "FAS/PROG/CALCTB96", there / "CALCTB96");
    WriteFile(there / "FWDSA.DAT", "keep");
    // A program of the suite outside: started, it would leave its mark.
    WriteFile(there / "outbatch", "#!/bin/sh\ntouch \"$0.ran\"\n");
    fs::permissions(there / "outbatch", fs::perms::owner_all);
    const std::string before = ReadFile(there / "FATST.BTV");
    std::string block = ReadFile(inst.root / "01fdsc");
    if (c.Item == 89) {
      block.replace(138 * 10, 10, CommonFixed("Y", 10));
      block.replace(86 * 10, 10, CommonFixed("COM\\", 10));
      block.replace(87 * 10, 10, CommonFixed("PGM", 10));
    }
    // The item holds 10 characters: the outside directory goes in through a
    // link of that length beside the installation.
    const fs::path link = fs::path("/tmp") / ("o" + std::to_string(::getpid() % 100000) + std::to_string(c.Item) +
                                                (c.ViaCommon ? "c" : "x"));
    const std::string item = link.string().substr(0, 10);
    fs::remove(item);
    fs::remove_all(item + ":");
    fs::create_directory_symlink(fs::path(outside.string() + ":"), item + ":");
    block.replace((c.Item - 1) * 10, 10, CommonFixed(item, 10));
    if (c.ViaCommon) {
      inst.editCommon = [&](CommonBlock& b) {
        b.SCARRAYBLK = block;
        b.SCFILEREAD = 1;
        b.SCFILENAME = "01fdsc";
      };
    } else {
      WriteFile(inst.root / "01fdsc", block);
    }
    inst.request.OutputDevice = "2";
    const RunResult r = inst.Run();
    EXPECT_LT(r.exitCode, 128) << name;
    // Without a program directory the chain finds the next program beside
    // the running one (the build's own), never outside.
    if (c.Item != 52) {
      EXPECT_EQ(r.chainLog, "OUTBATCH\n") << name;
    }
    EXPECT_EQ(r.report.find("PAGE:"), std::string::npos) << name;
    EXPECT_EQ(ReadFile(there / "FWDSA.DAT"), "keep") << name;
    EXPECT_EQ(ReadFile(there / "FATST.BTV"), before) << name;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(there)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"CALCTB96", "FATST.BTV", "FWDSA.DAT", "outbatch"})) << name;
    fs::remove(item + ":");
    fs::remove_all(outside.string() + ":");
  }
}
