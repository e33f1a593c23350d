// The record-manager access layer: the slot table, open modes, lock
// retries, file creation and its specification, the DOS file table.
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "tests/database/dbfixture.h"

namespace {

class BtrieveTest : public DbTest {
 protected:
  const std::string Path = "C:\\FAXYZ.BTV";
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_EQ(CreateEntityFile(Path, 1), 0);
    ResetBtrieveState();
  }
  int Open(int16_t& slot, const std::string& path, int mode) {
    int16_t len = 0;
    std::string key = path + " ";
    return BtrieveFar(BOPEN, slot, nullptr, len, key, mode);
  }
};

TEST_F(BtrieveTest, TheSamePathOpenedTwiceSharesOneSlotAndOneOpen) {
  int16_t a = 0, b = 0;
  ASSERT_EQ(Open(a, Path, 0), 0);
  ASSERT_EQ(Open(b, Path, 0), 0);
  EXPECT_EQ(a, 20);  // the highest free entry
  EXPECT_EQ(b, a);
  EXPECT_EQ(RMSTATE.Opens, 1);
  EXPECT_EQ(BTVFILENAME[20], Path + " ");
  EXPECT_EQ(BTVPOSBLOCK[20].size(), 128u);
  // One close closes it for both holders.
  int16_t len = 0;
  std::string key;
  EXPECT_EQ(BtrieveFar(BCLOSE, a, nullptr, len, key, 0), 0);
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(BTVPOSBLOCK[20].empty());
  EXPECT_EQ(RMOpenFileCount(), 0);
}

TEST_F(BtrieveTest, AGetOnSlotZeroReachesTheStoreWithABlankPositionBlock) {
  int16_t slot = 0;
  char data[512];
  int16_t len = 512;
  std::string key = "H01";
  EXPECT_EQ(BtrieveFar(BGETEQUAL, slot, data, len, key, 1), BSTAT_FILE_NOT_OPEN);
  EXPECT_EQ(RMSTATE.LastPosBlockIn, std::string(128, ' '));
  EXPECT_TRUE(BTVPOSBLOCK[0].empty());
  EXPECT_TRUE(BTVFILENAME[0].empty());
  EXPECT_EQ(LastBtrieveError.Status, BSTAT_FILE_NOT_OPEN);
  EXPECT_EQ(LastBtrieveError.FileName, "H01");
}

TEST_F(BtrieveTest, OpenModeFollowsTheDriveAndBio) {
  SetEntityItems("FAS", "\\DATA", "XYZ");  // program directory C:\FAS\PROG
  struct Case {
    const char* bio;     // nullptr: unset
    const char* remote;  // FWD_REMOTE_DRIVES
    std::string path;
    int asked;
    int expected;
  } cases[] = {
      {nullptr, nullptr, Path, 0, -1},  // local drive: accelerated
      {nullptr, "C", Path, 0, 0},       // network drive: normal
      {"V", nullptr, Path, 0, -3},
      {"V", "C", Path, 0, -3},
      {"A", "C", Path, 0, -1},
      {"R", nullptr, Path, 0, 0},       // BIO R counts as remote
      {"RR", nullptr, Path, -1, 0},
      {"RR", nullptr, Path, 0, 0},
      {nullptr, nullptr, Path, -10, 0},
      {nullptr, nullptr, Path, -1, -1},
      {nullptr, nullptr, Path, -4, -4},
      {"V", nullptr, "C:\\FAS\\PROG\\FAXYZ.BTV", 0, 0},  // inside the program directory
  };
  std::filesystem::create_directories(Host("FAS/PROG"));
  for (const Case& c : cases) {
    if (c.bio) setenv("BIO", c.bio, 1); else unsetenv("BIO");
    if (c.remote) setenv("FWD_REMOTE_DRIVES", c.remote, 1); else unsetenv("FWD_REMOTE_DRIVES");
    int16_t slot = 0;
    Open(slot, c.path, c.asked);
    EXPECT_EQ(RMSTATE.LastOpenMode, c.expected)
        << "BIO " << (c.bio ? c.bio : "-") << " remote " << (c.remote ? c.remote : "-") << " " << c.path
        << " asked " << c.asked;
    ResetBtrieveState();
  }
}

TEST_F(BtrieveTest, ALockedFileIsTriedAHundredTimesThenReported) {
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    int16_t s = 0;
    return Open(s, Path, -4) == 0;
  }));
  int16_t slot = 0;
  EXPECT_EQ(Open(slot, Path, 0), BSTAT_FILE_LOCKED);
  EXPECT_EQ(RMSTATE.Calls, 100);
  EXPECT_EQ(slot, 0);
  for (int i = 0; i <= BTV_SLOTS; ++i) EXPECT_TRUE(BTVPOSBLOCK[i].empty()) << i;
  EXPECT_EQ(LastBtrieveError.Status, BSTAT_FILE_LOCKED);
  EXPECT_EQ(LastBtrieveError.FileName, Path + " ");
  child.Finish();
  EXPECT_EQ(Open(slot, Path, 0), 0);
}

TEST_F(BtrieveTest, AFullFileTableRefusesTheOpenWithoutACall) {
  for (int i = 1; i <= BTV_SLOTS; ++i) {
    std::string p = "C:\\F" + std::to_string(i) + ".BTV";
    ASSERT_EQ(CreateEntityFile(p, 1), 0);
    int16_t s = 0;
    ASSERT_EQ(Open(s, p, 0), 0);
  }
  long calls = RMSTATE.Calls;
  int16_t slot = 0;
  EXPECT_EQ(Open(slot, Path, 0), BSTAT_TABLE_FULL);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(RMSTATE.Calls, calls);
  EXPECT_EQ(LastBtrieveError.Status, BSTAT_TABLE_FULL);
  // Reset releases everything and empties the table.
  int16_t zero = 0, len = 0;
  std::string key;
  EXPECT_EQ(BtrieveFar(BRESET, zero, nullptr, len, key, 0), 0);
  EXPECT_EQ(RMOpenFileCount(), 0);
  for (int i = 0; i <= BTV_SLOTS; ++i) EXPECT_TRUE(BTVPOSBLOCK[i].empty() && BTVFILENAME[i].empty()) << i;
}

// The reset empties the table before its call, so a reset issued through the
// variable of an open file reaches the store with an empty position block;
// it still releases every file.
TEST_F(BtrieveTest, AResetThroughAnOpenFileVariableReleasesEverything) {
  ASSERT_EQ(CreateEntityFile("C:\\OTHER.BTV", 1), 0);
  int16_t a = 0, b = 0;
  ASSERT_EQ(Open(a, Path, 0), 0);
  ASSERT_EQ(Open(b, "C:\\OTHER.BTV", 0), 0);
  int16_t len = 0;
  std::string key;
  EXPECT_EQ(BtrieveFar(BRESET, a, nullptr, len, key, 0), 0);
  EXPECT_EQ(RMOpenFileCount(), 0);
  for (int i = 0; i <= BTV_SLOTS; ++i) EXPECT_TRUE(BTVPOSBLOCK[i].empty() && BTVFILENAME[i].empty()) << i;
  int16_t again = 0;
  EXPECT_EQ(Open(again, Path, -4), 0);  // nothing of the old opens is left
}

TEST_F(BtrieveTest, CreateRefusesToOverwriteWhenAsked) {
  int16_t slot = 0;
  ASSERT_EQ(Open(slot, Path, 0), 0);
  FAHeaderRec h;
  ASSERT_EQ(PutEntityHeader(slot, h), 0);
  ResetBtrieveState();
  const std::string before = ReadHostFile(Host("FAXYZ.BTV"));
  EXPECT_EQ(CreateEntityFile(Path, 1), BSTAT_FILE_EXISTS);
  EXPECT_EQ(ReadHostFile(Host("FAXYZ.BTV")), before);
  // Without the flag the file is replaced by an empty one.
  EXPECT_EQ(CreateEntityFile(Path, 0), 0);
  slot = 0;
  ASSERT_EQ(Open(slot, Path, 0), 0);
  EXPECT_EQ(GetFAHeader(slot, h, "=", 0, 1), BSTAT_KEY_NOT_FOUND);
}

TEST_F(BtrieveTest, FileSpecificationAndPageSize) {
  const std::string spec = BuildFileSpec(512, 1, 0, 1, 0);
  const std::string expected = std::string("\x00\x02\x00\x04\x02\x00\0\0\0\0\x08\x00\0\0\0\0", 16) +
                               std::string("\x01\x00\x04\x00\x00\x01\0\0\0\0\x0f\0\0\0\0\0", 16);
  EXPECT_EQ(spec, expected);
  struct Case {
    int recLen, dups, variable, pageSize;
  } cases[] = {{512, 0, 0, 1024}, {506, 0, 0, 512}, {507, 0, 0, 1024}, {100, 2, 1, 512},
               {1018, 0, 0, 1024}, {1019, 0, 0, 1536}, {490, 2, 0, 512}, {490, 3, 0, 1024}};
  for (const Case& c : cases) {
    std::string s = BuildFileSpec(c.recLen, 1, c.dups, 0, c.variable);
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(static_cast<uint8_t>(s[2]) | (static_cast<uint8_t>(s[3]) << 8), c.pageSize) << c.recLen;
    EXPECT_EQ(s[10], c.variable ? 9 : 8);
  }
  EXPECT_EQ(BuildKeySpec(5, 17, 1, 1, 0, 1), std::string("\x05\x00\x11\x00\x13\x00\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST_F(BtrieveTest, TraceLineShowsEveryCallAtLevel19000) {
  int16_t slot = 0;
  ASSERT_EQ(Open(slot, Path, 0), 0);
  TESTFLAG = 19000;
  char data[512];
  int16_t len = 512;
  std::string key = "M01  X";
  int st = BtrieveFar(BGETEQUAL, slot, data, len, key, 1);
  TESTFLAG = 0;
  EXPECT_EQ(st, BSTAT_KEY_NOT_FOUND);
  EXPECT_NE(MessageLog().find("BTV(19004):5 1`M01  X' 20C:\\FAXYZ.BTV"), std::string::npos) << MessageLog();
}

TEST_F(BtrieveTest, DosFileTable) {
  int16_t no = 0, mode = DOS_BINARY, len = 0;
  std::string name;
  // Looking up a number that is not in the table.
  no = 7;
  name = "left over";
  EXPECT_EQ(OpenCloseDOSFile(4, no, name, mode, len, 0), -1);
  EXPECT_EQ(name, "");

  // Must exist: 53, remembered as the last DOS failure.
  name = "C:\\NOFILE.BIN";
  no = 0;
  EXPECT_EQ(OpenCloseDOSFile(0, no, name, mode, len, 1), 53);
  EXPECT_EQ(no, 0);
  EXPECT_EQ(LastDOSFileError.Status, 53);
  EXPECT_EQ(LastDOSFileError.FileName, "C:\\NOFILE.BIN");

  WriteHostFile(Host("DATA.BIN"), "0123456789");
  name = "C:\\DATA.BIN";
  no = 0;
  ASSERT_EQ(OpenCloseDOSFile(0, no, name, mode, len, 4), 0);
  EXPECT_GT(no, 0);
  EXPECT_EQ(DosSeek(no), 11);  // after the last byte
  // Opening the same name again finds it; option 2 rewinds.
  int16_t again = 0, mode2 = DOS_BINARY, len2 = 0;
  ASSERT_EQ(OpenCloseDOSFile(0, again, name, mode2, len2, 2), 0);
  EXPECT_EQ(again, no);
  EXPECT_EQ(DosSeek(no), 1);
  // Look-up by number.
  std::string found;
  int16_t m = 0, l = 0;
  ASSERT_EQ(OpenCloseDOSFile(4, no, found, m, l, 0), 0);
  EXPECT_EQ(found, name);
  EXPECT_EQ(m, DOS_BINARY);
  // Close and delete.
  ASSERT_EQ(OpenCloseDOSFile(2, no, name, mode, len, 0), 0);
  EXPECT_EQ(no, 0);
  EXPECT_FALSE(std::filesystem::exists(Host("DATA.BIN")));
  for (int i = 1; i <= DOS_TABLE_FILES; ++i) EXPECT_TRUE(DOSFILENAME[i].empty());

  // A text file's record length 0 becomes the default; close-all empties the table.
  name = "C:\\OUT.TXT";
  no = 0;
  int16_t out = DOS_OUTPUT, outLen = 0;
  ASSERT_EQ(OpenCloseDOSFile(0, no, name, out, outLen, 0), 0);
  EXPECT_EQ(outLen, -1);
  // Close-all closes every DOS file, also one opened outside the table.
  const int outside = DosFreeFile();
  ASSERT_EQ(DosOpen(outside, "C:\\OUTSIDE.TXT", DOS_OUTPUT, DOS_ACCESS_DEFAULT, -1), 0);
  ASSERT_EQ(OpenCloseDOSFile(3, no, name, out, outLen, 0), 0);
  EXPECT_FALSE(DosIsOpen(no));
  EXPECT_FALSE(DosIsOpen(outside));
  for (int i = 1; i <= DOS_TABLE_FILES; ++i) EXPECT_TRUE(DOSFILENAME[i].empty() && DOSFILEINFO[i].HNDL == 0);
}

}  // namespace
