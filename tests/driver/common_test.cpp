// The common block on disk: every group survives a write and a read, bytes
// exactly; a file that is missing gives the start state; a bad one is
// refused whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/chain/common.h"
#include "tests/support/installation.h"

namespace {

CommonBlock FilledBlock() {
  CommonBlock b;
  CommonStartState(b);
  for (int i = 0; i < 3000; ++i) b.SCARRAYBLK[static_cast<size_t>(i)] = static_cast<char>(i % 256);
  b.SCFILEREAD = 3;
  b.SCFILENAME = "WSfdsc07";
  b.SHELLCOMMAND = "COMMAND /C";
  b.CHAINRETURN = "NAVSHELL.EXE";
  b.PROGRAMCOMMON = std::string("A\0B\xB3\xFF", 5);
  b.DosFiles[4] = {"C:\\FAS\\DATA\\X.TMP", 7, 32, -1};
  b.BtvSlots[2] = {"C:\\FAS\\ENTITY\\FAABC.BTV ", std::string(128, '\x01')};
  b.ReportRequest.ReportNo = "15";
  b.ReportRequest.AssetFrom = "100         ";
  b.ReportRequest.OutputDevice = "2";
  b.ReportRequest.Other["Sorting"] = "1";
  b.ReportTables.Titles[15] = CommonFixed("FAS-96 PROJECTION REPORT \xC4", 43);
  b.ReportTables.TextTable[1][3] = "left";
  b.ReportTables.TextTable[2][25] = "right";
  b.ReportFileNo = 9;
  b.ReportFileName = "C:\\A\\VERY\\LONG\\DATA\\DIRECTORY\\FWDS07A.DAT";
  return b;
}

void ExpectSame(const CommonBlock& a, const CommonBlock& b) {
  EXPECT_EQ(a.SCARRAYBLK, b.SCARRAYBLK);
  EXPECT_EQ(a.SCFILEREAD, b.SCFILEREAD);
  EXPECT_EQ(a.SCFILENAME, b.SCFILENAME);
  EXPECT_EQ(a.SHELLCOMMAND, b.SHELLCOMMAND);
  EXPECT_EQ(a.CHAINRETURN, b.CHAINRETURN);
  EXPECT_EQ(a.PROGRAMCOMMON, b.PROGRAMCOMMON);
  for (int i = 1; i <= COMMON_DOS_FILES; ++i) {
    EXPECT_EQ(a.DosFiles[i].Name, b.DosFiles[i].Name);
    EXPECT_EQ(a.DosFiles[i].Handle, b.DosFiles[i].Handle);
    EXPECT_EQ(a.DosFiles[i].Access, b.DosFiles[i].Access);
    EXPECT_EQ(a.DosFiles[i].Length, b.DosFiles[i].Length);
  }
  for (int i = 0; i <= COMMON_BTV_SLOTS; ++i) {
    EXPECT_EQ(a.BtvSlots[i].FileName, b.BtvSlots[i].FileName);
    EXPECT_EQ(a.BtvSlots[i].PosBlock, b.BtvSlots[i].PosBlock);
  }
  EXPECT_EQ(a.ReportRequest.ReportNo, b.ReportRequest.ReportNo);
  EXPECT_EQ(a.ReportRequest.AssetFrom, b.ReportRequest.AssetFrom);
  EXPECT_EQ(a.ReportRequest.OutputDevice, b.ReportRequest.OutputDevice);
  EXPECT_EQ(a.ReportRequest.Other, b.ReportRequest.Other);
  EXPECT_EQ(a.ReportTables.Titles, b.ReportTables.Titles);
  EXPECT_EQ(a.ReportTables.Programs, b.ReportTables.Programs);
  EXPECT_EQ(a.ReportTables.Numbers, b.ReportTables.Numbers);
  EXPECT_EQ(a.ReportTables.Devices, b.ReportTables.Devices);
  EXPECT_EQ(a.ReportTables.Months, b.ReportTables.Months);
  EXPECT_EQ(a.ReportTables.DaysPerMonth, b.ReportTables.DaysPerMonth);
  EXPECT_EQ(a.ReportTables.AsOfLabels, b.ReportTables.AsOfLabels);
  EXPECT_EQ(a.ReportTables.TextTable[1], b.ReportTables.TextTable[1]);
  EXPECT_EQ(a.ReportTables.TextTable[2], b.ReportTables.TextTable[2]);
  EXPECT_EQ(a.ReportFileNo, b.ReportFileNo);
  EXPECT_EQ(a.ReportFileName, b.ReportFileName);
}

struct TempDir {
  std::string Path;
  TempDir() {
    char t[] = "/tmp/fwdcommonXXXXXX";
    Path = mkdtemp(t);
  }
  ~TempDir() { std::filesystem::remove_all(Path); }
};

}  // namespace

TEST(CommonBlock, EveryGroupSurvivesWriteAndReadByteForByte) {
  TempDir dir;
  const std::string path = dir.Path + "/COMMON.JSON";
  const CommonBlock written = FilledBlock();
  std::string error;
  ASSERT_EQ(CommonWrite(path, written, error), 0) << error;
  CommonBlock read;
  ASSERT_EQ(CommonRead(path, read, error), 0) << error;
  ExpectSame(written, read);
  // Only the block itself is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), std::filesystem::directory_iterator()), 1);
}

TEST(CommonBlock, AMissingFileIsAStartWithoutRequest) {
  TempDir dir;
  CommonBlock b = FilledBlock();
  std::string error;
  EXPECT_EQ(CommonRead(dir.Path + "/NONE.JSON", b, error), 1);
  EXPECT_EQ(b.SCFILEREAD, 0);
  EXPECT_EQ(b.SCARRAYBLK, std::string(3000, '\0'));
  EXPECT_EQ(b.CHAINRETURN, "");
  EXPECT_EQ(b.ReportRequest.ReportNo, "  ");
  EXPECT_EQ(b.ReportRequest.AssetTo, std::string(12, ' '));
  // The suite's tables, entry 17 included.
  ASSERT_EQ(b.ReportTables.Titles.size(), 18u);
  EXPECT_EQ(b.ReportTables.Titles[15], CommonFixed("FAS-96 PROJECTION REPORT", 43));
  EXPECT_EQ(b.ReportTables.Programs[17], "OUTPGM16.EXE");
  EXPECT_EQ(b.ReportTables.Devices[3], CommonFixed("Screen", 10));
  EXPECT_EQ(b.ReportTables.DaysPerMonth[2], 29);
  EXPECT_EQ(b.ReportTables.Numbers[1], 34);
  EXPECT_EQ(b.ReportTables.Numbers[23], 33);
  EXPECT_EQ(b.ReportTables.AsOfLabels[2], CommonFixed("AS CALCULATED", 15));
}

TEST(CommonBlock, RequestFieldsTakeTheirFixedLengths) {
  CommonBlock b = FilledBlock();
  b.ReportRequest.AssetFrom = "1";
  b.ReportRequest.Book1 = "FDX";
  CommonBlock r;
  std::string error;
  ASSERT_EQ(CommonParse(CommonSerialize(b), r, error), 0) << error;
  EXPECT_EQ(r.ReportRequest.AssetFrom, "1           ");
  EXPECT_EQ(r.ReportRequest.Book1, "FD");
}

TEST(CommonBlock, ABadFileIsRefusedWholeWithItsReason) {
  const std::string good = CommonSerialize(FilledBlock());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  std::string manyNumbers;
  for (int i = 0; i < 300; ++i) manyNumbers += "1,";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "not valid JSON"},
      {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
      {"not an object", "[1,2]", "not an object"},
      {"unknown format", replaced("FWDSCHED common block 1", "other"), "unknown format"},
      {"missing group", replaced("\"Chaining\"", "\"Chains\""), "missing Chaining"},
      {"wrong type", replaced("\"ReportFileNo\": 9", "\"ReportFileNo\": \"9\""), "ReportFileNo"},
      {"number out of range", replaced("\"ReportFileNo\": 9", "\"ReportFileNo\": 70000"), "ReportFileNo"},
      {"short control block", replaced("\"SCARRAYBLK\": \"00", "\"SCARRAYBLK\": \""), "SCARRAYBLK"},
      {"control block not hex", replaced("\"SCARRAYBLK\": \"00", "\"SCARRAYBLK\": \"zz"), "SCARRAYBLK"},
      {"control file with a directory", replaced("\"WSfdsc07\"", "\"../../etc/passwd\""), "SCFILENAME"},
      {"control file on a host path", replaced("\"WSfdsc07\"", "\"/etc/passwd\""), "SCFILENAME"},
      {"report file on a host path", replaced("\"ReportFileName\": \"", "\"ReportFileName\": \"/tmp/x"),
       "ReportFileName"},
      {"report file on a drive that is no letter",
       replaced("\"ReportFileName\": \"C:", "\"ReportFileName\": \"1:"), "ReportFileName"},
      {"DOS file on a host path", replaced("\"C:\\\\FAS\\\\DATA\\\\X.TMP\"", "\"/etc/passwd\""),
       "DosFiles[4].Name"},
      {"text beyond code 255", replaced("\"NAVSHELL.EXE\"", "\"NAV\\u0416\""), "CHAINRETURN"},
      {"DOS table of 21 entries", replaced("\"DosFiles\": [", "\"DosFiles\": [{\"x\":1},"), "DosFiles"},
      {"table too large", replaced("\"Numbers\": [", "\"Numbers\": [" + manyNumbers), "too many"},
  };
  for (const auto& c : cases) {
    CommonBlock b = FilledBlock();
    b.CHAINRETURN = "UNTOUCHED";
    std::string error;
    EXPECT_EQ(CommonParse(c.text, b, error), 2) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(b.CHAINRETURN, "UNTOUCHED") << c.what;
  }
}

TEST(CommonBlock, AFailedWriteLeavesTheEarlierBlock) {
  TempDir dir;
  const std::string path = dir.Path + "/COMMON.JSON";
  std::string error;
  ASSERT_EQ(CommonWrite(path, FilledBlock(), error), 0);
  const std::string before = fwdtest::ReadFile(path);
  EXPECT_NE(CommonWrite(dir.Path + "/missing/COMMON.JSON", FilledBlock(), error), 0);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(fwdtest::ReadFile(path), before);
  CommonBlock b;
  EXPECT_EQ(CommonRead(dir.Path, b, error), 2);  // a directory is no block
}
