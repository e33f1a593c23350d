// File channels, deletion, renaming and the directory search.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "tests/platform/dos_fixture.h"

namespace {

using DosFiles = DosFixture;

TEST_F(DosFiles, FreeFileNumbersAndChannelErrors) {
  EXPECT_EQ(DosFreeFile(), 1);
  ASSERT_EQ(DosOpen(1, "C:\\A.TXT", DOS_OUTPUT), 0);
  EXPECT_EQ(DosFreeFile(), 2);
  EXPECT_EQ(DosOpen(1, "C:\\B.TXT", DOS_OUTPUT), DOSERR_FILE_ALREADY_OPEN);
  EXPECT_EQ(DosOpen(0, "C:\\B.TXT", DOS_OUTPUT), DOSERR_BAD_FILE_NUMBER);
  EXPECT_EQ(DosOpen(256, "C:\\B.TXT", DOS_OUTPUT), DOSERR_BAD_FILE_NUMBER);
  EXPECT_EQ(DosOpen(2, "C:\\B.TXT", 3), DOSERR_BAD_FILE_MODE);
  EXPECT_EQ(DosFileMode(1), DOS_OUTPUT);
  EXPECT_EQ(DosClose(1), 0);
  EXPECT_EQ(DosClose(1), DOSERR_BAD_FILE_NUMBER);
  EXPECT_EQ(DosFreeFile(), 1);
  for (int i = 1; i <= DOS_MAX_FILES; ++i) ASSERT_EQ(DosOpen(i, "C:\\A.TXT", DOS_INPUT), 0) << i;
  EXPECT_EQ(DosFreeFile(), 0);
  DosCloseAll();
  EXPECT_EQ(DosFreeFile(), 1);
}

TEST_F(DosFiles, OpenErrorsAreRunTimeErrorNumbers) {
  std::filesystem::create_directories(c / "DIR");
  WriteFile(c / "RO.DAT", "r");
  chmod((c / "RO.DAT").c_str(), 0444);
  const bool root = geteuid() == 0;  // root may write anything
  EXPECT_EQ(DosOpen(1, "C:\\NONE.TXT", DOS_INPUT), DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(DosOpen(1, "C:\\NONE.BIN", DOS_BINARY, DOS_ACCESS_READ), DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(DosOpen(1, "C:\\NODIR\\X.TXT", DOS_OUTPUT), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(DosOpen(1, "C:\\DIR", DOS_INPUT), DOSERR_PATH_FILE_ACCESS);
  EXPECT_EQ(DosOpen(1, "C:\\R.DAT", DOS_RANDOM, DOS_ACCESS_DEFAULT, 40000), DOSERR_BAD_RECORD_LENGTH);
  if (!root) {
    EXPECT_EQ(DosOpen(1, "C:\\RO.DAT", DOS_OUTPUT), DOSERR_PERMISSION_DENIED);
    // Default access falls back to reading a file that may not be written.
    ASSERT_EQ(DosOpen(1, "C:\\RO.DAT", DOS_BINARY), 0);
    EXPECT_EQ(DosPut(1, 1, "x"), DOSERR_PATH_FILE_ACCESS);
    std::string data;
    EXPECT_EQ(DosGet(1, 1, data, 1), 0);
    EXPECT_EQ(data, "r");
  }
  EXPECT_FALSE(DosIsOpen(2));
}

// A pipe where a data file is expected is refused at once, in every mode,
// instead of waiting for a reader or writer that never comes.
TEST_F(DosFiles, APipeIsNoDataFile) {
  ASSERT_EQ(mkfifo((c / "PIPE.TMP").c_str(), 0666), 0);
  for (int mode : {DOS_INPUT, DOS_OUTPUT, DOS_APPEND, DOS_BINARY, DOS_RANDOM})
    EXPECT_EQ(DosOpen(1, "C:\\PIPE.TMP", mode), DOSERR_PATH_FILE_ACCESS) << mode;
  EXPECT_FALSE(DosIsOpen(1));
}

TEST_F(DosFiles, TextOutputAppendAndLineInput) {
  ASSERT_EQ(DosOpen(1, "C:\\REPORT.DAT", DOS_OUTPUT), 0);
  EXPECT_EQ(DosPrint(1, "\fFAS-96"), 0);
  EXPECT_EQ(DosPrint(1, "A", false), 0);
  EXPECT_EQ(DosPrint(1, "B"), 0);
  std::string data;
  EXPECT_EQ(DosGet(1, 1, data, 1), DOSERR_BAD_FILE_MODE);
  ASSERT_EQ(DosClose(1), 0);
  EXPECT_EQ(ReadFile(c / "REPORT.DAT"), "\fFAS-96\r\nAB\r\n");

  ASSERT_EQ(DosOpen(2, "c:\\report.dat", DOS_APPEND), 0);
  EXPECT_EQ(DosPrint(2, "C"), 0);
  ASSERT_EQ(DosClose(2), 0);
  ASSERT_EQ(DosOpen(2, "C:\\NEW.TMP", DOS_APPEND), 0);  // append creates
  ASSERT_EQ(DosClose(2), 0);
  EXPECT_TRUE(DosFileExists("C:\\NEW.TMP"));

  WriteFile(c / "REPORT.DAT", ReadFile(c / "REPORT.DAT") + "unix\nold mac\rlast");
  ASSERT_EQ(DosOpen(3, "C:\\REPORT.DAT", DOS_INPUT), 0);
  std::string line;
  const char* expected[] = {"\fFAS-96", "AB", "C", "unix", "old mac", "last"};
  for (const char* e : expected) {
    ASSERT_EQ(DosLineInput(3, line), 0);
    EXPECT_EQ(line, e);
  }
  EXPECT_TRUE(DosEOF(3));
  EXPECT_EQ(DosLineInput(3, line), DOSERR_INPUT_PAST_END);
  EXPECT_EQ(DosPrint(3, "x"), DOSERR_BAD_FILE_MODE);
}

TEST_F(DosFiles, OutputEmptiesAnExistingFileWhateverItsCase) {
  WriteFile(c / "OLD.DAT", "old contents");
  ASSERT_EQ(DosOpen(1, "C:\\old.dat", DOS_OUTPUT), 0);
  ASSERT_EQ(DosClose(1), 0);
  EXPECT_EQ(ReadFile(c / "OLD.DAT"), "");
  EXPECT_FALSE(std::filesystem::exists(c / "old.dat"));
}

TEST_F(DosFiles, BinaryPositionedReadsAndWrites) {
  ASSERT_EQ(DosOpen(1, "C:\\SYS.BIN", DOS_BINARY), 0);  // created when missing
  EXPECT_EQ(DosLOF(1), 0);
  EXPECT_EQ(DosPut(1, 1, "0123456789"), 0);
  EXPECT_EQ(DosPut(1, 4, "abc"), 0);
  EXPECT_EQ(DosPut(1, 0, "Z"), 0);  // current position: after "abc"
  EXPECT_EQ(DosLOF(1), 10);
  EXPECT_EQ(DosSeek(1), 8);
  std::string data;
  EXPECT_EQ(DosGet(1, 1, data, 10), 0);
  EXPECT_EQ(data, "012abcZ789");
  // Reading past the end gives what there is.
  EXPECT_EQ(DosGet(1, 8, data, 3000), 0);
  EXPECT_EQ(data, "789");
  EXPECT_TRUE(DosEOF(1));
  EXPECT_EQ(DosGet(1, 50, data, 5), 0);
  EXPECT_EQ(data, "");
  EXPECT_EQ(DosGet(1, -1, data, 5), DOSERR_BAD_RECORD_NUMBER);
  EXPECT_EQ(DosSeekTo(1, 3), 0);
  EXPECT_EQ(DosGet(1, 0, data, 2), 0);
  EXPECT_EQ(data, "2a");
  EXPECT_EQ(DosSeekTo(1, 0), DOSERR_BAD_RECORD_NUMBER);
  EXPECT_EQ(DosPrint(1, "x"), DOSERR_BAD_FILE_MODE);
}

TEST_F(DosFiles, RandomRecords) {
  ASSERT_EQ(DosOpen(1, "C:\\REC.DAT", DOS_RANDOM, DOS_ACCESS_READWRITE, 4), 0);
  EXPECT_EQ(DosRecordLength(1), 4);
  EXPECT_EQ(DosPut(1, 2, "BB"), 0);  // short record: NUL filled
  EXPECT_EQ(DosPut(1, 1, "AAAA"), 0);
  EXPECT_EQ(DosPut(1, 3, "CCCCC"), DOSERR_BAD_RECORD_LENGTH);
  EXPECT_EQ(DosSeek(1), 2);
  std::string data;
  EXPECT_EQ(DosGet(1, 0, data), 0);
  EXPECT_EQ(data, std::string("BB\0\0", 4));
  EXPECT_EQ(DosGet(1, 9, data), 0);
  EXPECT_EQ(data, std::string(4, '\0'));
  ASSERT_EQ(DosClose(1), 0);
  EXPECT_EQ(ReadFile(c / "REC.DAT"), std::string("AAAABB\0\0", 8));
  ASSERT_EQ(DosOpen(1, "C:\\REC2.DAT", DOS_RANDOM), 0);
  EXPECT_EQ(DosRecordLength(1), DOS_DEFAULT_RECLEN);
}

TEST_F(DosFiles, KillRenameAndDirectories) {
  WriteFile(c / "A.DAT", "a");
  EXPECT_EQ(DosRename("C:\\a.dat", "C:\\B.DAT"), 0);
  EXPECT_FALSE(DosFileExists("C:\\A.DAT"));
  EXPECT_TRUE(DosFileExists("C:\\b.dat"));
  WriteFile(c / "C.DAT", "c");
  EXPECT_EQ(DosRename("C:\\B.DAT", "C:\\c.dat"), DOSERR_FILE_EXISTS);
  EXPECT_EQ(DosRename("C:\\NONE.DAT", "C:\\D.DAT"), DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(DosKill("C:\\B.DAT"), 0);
  EXPECT_EQ(DosKill("C:\\B.DAT"), DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(DosKill("C:\\..\\work"), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(DosMkDir("C:\\FAS"), 0);
  EXPECT_TRUE(DosDirExists("c:\\fas"));
  EXPECT_FALSE(DosFileExists("C:\\FAS"));
  EXPECT_EQ(DosMkDir("C:\\fas"), DOSERR_PATH_FILE_ACCESS);
  EXPECT_EQ(DosKill("C:\\FAS"), DOSERR_PATH_FILE_ACCESS);
}

TEST_F(DosFiles, DirectorySearchMatchesDosPatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"??fdsc", "abfdsc", true},   {"??fdsc", "ABFDSC", true},   {"??fdsc", "abfdsc.txt", false},
      {"??fdsc", "afdsc", false},   {"??fdsc", "abcfdsc", false}, {"??fdsc01", "XYFDSC01", true},
      {"*.*", "README", true},      {"*.DAT", "fwds01.dat", true}, {"*", "A.B", false},
      {"AB??", "AB", true},         {"AB??.T?T", "ABC.TXT", true}, {"FA*.BTV", "FAABC.BTV", true},
      {"FA*.BTV", "FBABC.BTV", false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(DosNameMatches(k.pattern, k.name), k.matches) << k.pattern << " / " << k.name;
  }
}

TEST_F(DosFiles, DirectorySearchListsFilesInOrder) {
  WriteFile(work / "zzfdsc", "");
  WriteFile(work / "AAFDSC", "");
  WriteFile(work / "bbfdsc.bak", "");
  std::filesystem::create_directories(work / "ccfdsc");  // directories are not listed
  WriteFile(c / "FAS" / "FA001.BTV", "");
  WriteFile(c / "FAS" / "FA002.BTV", "");
  EXPECT_EQ(DosDir("??fdsc"), "AAFDSC");
  EXPECT_EQ(DosDirList("??FDSC"), (std::vector<std::string>{"AAFDSC", "zzfdsc"}));
  EXPECT_EQ(DosDir("C:\\fas\\FA*.BTV"), "FA001.BTV");
  EXPECT_EQ(DosDir("C:FAS\\FA002.*"), "FA002.BTV");
  EXPECT_EQ(DosDir("??nothing"), "");
  EXPECT_EQ(DosDir("C:\\NODIR\\*.*"), "");
  EXPECT_EQ(DosDir("C:\\..\\*.*"), "");
  EXPECT_EQ(DosDir(""), "");
}

}  // namespace

namespace {

// Every file of the directory, by name.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A whole-file write meets a full disk, short writes or a rename that
// fails: the old file stays byte for byte, and nothing is left beside it.
// Short writes alone still give the whole new file.
TEST_F(DosFiles, AWholeFileWriteLeavesTheOldFileOrTheNewOne) {
  const std::string old = "OLD CONTENTS\r\n";
  const std::string fresh(200000, 'n');
  const struct {
    const char* what;
    DosWriteFaultsType faults;
    int status;
  } cases[] = {
      {"no fault", {}, 0},
      {"disk full at the start", {0, false, false}, DOSERR_DISK_FULL},
      {"disk full in the middle", {65536, false, false}, DOSERR_DISK_FULL},
      {"short writes", {-1, true, false}, 0},
      {"short writes, then full", {100000, true, false}, DOSERR_DISK_FULL},
      {"rename fails", {-1, false, true}, DOSERR_PATH_FILE_ACCESS},
  };
  for (const auto& k : cases) {
    WriteFile(c / "TABLES.DAT", old);
    DosWriteFaults = k.faults;
    EXPECT_EQ(DosWriteWhole("C:\\TABLES.DAT", fresh), k.status) << k.what;
    DosWriteFaults = DosWriteFaultsType{};
    EXPECT_TRUE(ReadFile(c / "TABLES.DAT") == (k.status == 0 ? fresh : old)) << k.what;
    EXPECT_EQ(Listing(c), std::vector<std::string>{"TABLES.DAT"}) << k.what;
  }
  // A new file is made the same way.
  EXPECT_EQ(DosWriteWhole("C:\\NEW.DAT", "x"), 0);
  EXPECT_EQ(ReadFile(c / "NEW.DAT"), "x");
}
