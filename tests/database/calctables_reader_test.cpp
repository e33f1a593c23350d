// The calculation tables file reader: directory search, cache, creation of a
// missing file, and damaged files that must give a status, never a read
// outside the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/calctables.h"
#include "database/runtime/sysctl.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Int16s(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) {
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

class CalcTablesReader : public ::testing::Test {
 protected:
  fs::path dir;
  std::string file;

  void SetUp() override {
    ResetDosState();
    ResetBtrieveState();
    CALCTBFILE = CalcTableFileState{};
    dir = fs::temp_directory_path() / ("calctb_reader_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "CALCTB95").string();
  }
  void TearDown() override {
    ResetDosState();
    ResetBtrieveState();
    fs::remove_all(dir);
  }

  void WriteBytes(const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  int Open(int& fileNo) {
    std::string name = file;
    return OpenCloseArrayFile(0, fileNo, name);
  }
  void Close(int& fileNo) {
    std::string name = file;
    GetArray1(fileNo, "", nullptr, 0, 0);
    EXPECT_EQ(OpenCloseArrayFile(1, fileNo, name), 0);
  }
  // Reads a 3-element int16 table, returning the status and the elements
  // (the destination starts at 7 7 7 so an untouched one shows).
  int Read3(int fileNo, const std::string& name, std::vector<int16_t>& got) {
    got.assign(3, 7);
    return GetArray1(fileNo, name, got.data(), 3, 2);
  }
};

TEST_F(CalcTablesReader, TrailingBlankNameFindsOnlyTheBlankPaddedEntry) {
  // ACR100 comes first in the directory: the search for "acr10 " must pass it.
  WriteBytes(BuildCalcTablesImage({{"ACR100", Int16s({1, 1, 1})}, {"acr10 ", Int16s({8, 14, 12})}}));
  int fileNo = 0;
  ASSERT_EQ(Open(fileNo), 0);
  std::vector<int16_t> got;
  EXPECT_EQ(Read3(fileNo, "acr10 ", got), 0);
  EXPECT_EQ(got, (std::vector<int16_t>{8, 14, 12}));
  Close(fileNo);

  // Only ACR10 followed by another digit: not found, destination untouched.
  WriteBytes(BuildCalcTablesImage({{"ACR101", Int16s({1, 2, 3})}}));
  ASSERT_EQ(Open(fileNo), 0);
  EXPECT_EQ(Read3(fileNo, "acr10 ", got), CALCTB_NOTFOUND);
  EXPECT_EQ(got, (std::vector<int16_t>{7, 7, 7}));
  Close(fileNo);
}

TEST_F(CalcTablesReader, NameIsUpperCasedButTheDirectoryIsNot) {
  std::vector<uint8_t> image = BuildCalcTablesImage({{"acr3", Int16s({25, 38, 37})}, {"acr5", Int16s({1, 2, 3})}});
  // Turn the second entry's name back into lower case in the file.
  std::memcpy(image.data() + CALCTB_ENTRYSIZE, "acr5", 4);
  WriteBytes(image);
  int fileNo = 0;
  ASSERT_EQ(Open(fileNo), 0);
  std::vector<int16_t> got;
  EXPECT_EQ(Read3(fileNo, "Acr3", got), 0);
  EXPECT_EQ(got, (std::vector<int16_t>{25, 38, 37}));
  EXPECT_EQ(Read3(fileNo, "acr5", got), CALCTB_NOTFOUND);
  Close(fileNo);
}

TEST_F(CalcTablesReader, CachedDirectoryIsReusedUntilReleased) {
  WriteBytes(BuildCalcTablesImage({{"AAA", Int16s({1, 2, 3})}, {"BBB", Int16s({4, 5, 6})}}));
  int fileNo = 0;
  ASSERT_EQ(Open(fileNo), 0);
  std::vector<int16_t> got;
  ASSERT_EQ(Read3(fileNo, "aaa", got), 0);
  // Rewrite the file with BBB first: the cached directory still sends BBB
  // to the old position, which now holds BBB's neighbour's data.
  WriteBytes(BuildCalcTablesImage({{"BBB", Int16s({40, 50, 60})}, {"AAA", Int16s({10, 20, 30})}}));
  EXPECT_EQ(Read3(fileNo, "bbb", got), 0);
  EXPECT_EQ(got, (std::vector<int16_t>{10, 20, 30}));
  // After the release the new directory is read.
  EXPECT_EQ(GetArray1(fileNo, "", nullptr, 0, 0), 0);
  EXPECT_EQ(Read3(fileNo, "bbb", got), 0);
  EXPECT_EQ(got, (std::vector<int16_t>{40, 50, 60}));
  Close(fileNo);
}

TEST_F(CalcTablesReader, MissingFileIsCreatedWithAnEmptyDirectory) {
  int fileNo = 0;
  ASSERT_EQ(Open(fileNo), 0);
  EXPECT_GE(fileNo, 1);
  std::vector<int16_t> got;
  EXPECT_EQ(Read3(fileNo, "tbl179", got), CALCTB_NOTFOUND);
  Close(fileNo);
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 1024u);
  for (char c : bytes) ASSERT_EQ(static_cast<uint8_t>(c), 255);
}

TEST_F(CalcTablesReader, ArgumentsOutsideTheRules) {
  int fileNo = 0;
  std::string name = file;
  EXPECT_EQ(OpenCloseArrayFile(2, fileNo, name), CALCTB_BADFILENO);
  std::vector<int16_t> got;
  EXPECT_EQ(Read3(0, "tbl179", got), CALCTB_BADFILENO);
  EXPECT_EQ(Read3(-3, "tbl179", got), CALCTB_BADFILENO);
  EXPECT_EQ(GetArray2(0, "", nullptr, 0, 0, 0), 0);  // a release needs no file
}

TEST_F(CalcTablesReader, StandardNameIsCommonProgramDirectoryCalctbAndSuffix) {
  // A control file of this workstation in the current directory with the
  // tax-year suffix "95" in item 7.
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  ::unsetenv("WSID");
  std::string block(3000, ' ');
  block.replace(60, 2, "95");
  std::ofstream(dir / "XXfdsc", std::ios::binary) << block;
  ResetSysCtl();
  EXPECT_EQ(CalcTablesFileName(), TXCMPG() + "CALCTB95");
  // Without a control file the item is empty.
  fs::remove(dir / "XXfdsc");
  ResetSysCtl();
  EXPECT_EQ(CalcTablesFileName(), TXCMPG() + "CALCTB");
  ResetSysCtl();
  fs::current_path(previous);
}

// Damaged files: every case must give a non-zero status with the destination
// untouched.
struct DamageCase {
  const char* what;
  std::vector<uint8_t> (*make)();
};

std::vector<uint8_t> PositionPastEnd() {
  std::vector<uint8_t> image = BuildCalcTablesImage({{"TBL", Int16s({1, 2, 3})}});
  image[CALCTB_NAMESIZE + 1] = 0x40;  // position 1025 + 0x4000
  return image;
}
std::vector<uint8_t> PositionInsideDirectory() {
  std::vector<uint8_t> image = BuildCalcTablesImage({{"TBL", Int16s({1, 2, 3})}});
  image[CALCTB_NAMESIZE] = 0xF0;  // 0x3F0 = 1008: overlaps the directory
  image[CALCTB_NAMESIZE + 1] = 0x03;
  return image;
}
std::vector<uint8_t> NegativePosition() {
  std::vector<uint8_t> image = BuildCalcTablesImage({{"TBL", Int16s({1, 2, 3})}});
  for (int i = 0; i < 4; ++i) image[CALCTB_NAMESIZE + i] = 0xFF;
  return image;
}
std::vector<uint8_t> ShortDirectory() {
  std::vector<uint8_t> image = BuildCalcTablesImage({{"TBL", Int16s({1, 2, 3})}});
  image.resize(600);
  return image;
}
std::vector<uint8_t> BlockCutShort() {
  std::vector<uint8_t> image = BuildCalcTablesImage({{"TBL", Int16s({1, 2, 3})}});
  image.resize(image.size() - 1);
  return image;
}
std::vector<uint8_t> NameAtTheEndOfTheDirectory() {
  // The only occurrence of the name leaves no room for its position.
  std::vector<uint8_t> image = BuildCalcTablesImage({{"XYZ", Int16s({1, 2, 3})}});
  std::memcpy(image.data(), "\xFF\xFF\xFF", 3);
  std::memcpy(image.data() + CALCTB_DIRSIZE - 5, "TBL", 3);
  return image;
}
std::vector<uint8_t> NameFieldWithoutBlanks() {
  // A 19-character name with no padding and a damaged position after it.
  std::vector<uint8_t> image = BuildCalcTablesImage({{"TBLTBLTBLTBLTBLTBLT", Int16s({1, 2, 3})}});
  image[CALCTB_NAMESIZE + 3] = 0x7F;
  return image;
}

TEST_F(CalcTablesReader, DamagedFilesGiveAStatusAndCopyNothing) {
  const DamageCase cases[] = {
      {"data position past the end of the file", PositionPastEnd},
      {"data position inside the directory", PositionInsideDirectory},
      {"negative data position", NegativePosition},
      {"file shorter than its directory", ShortDirectory},
      {"table block cut short", BlockCutShort},
      {"name at the end of the directory", NameAtTheEndOfTheDirectory},
      {"name field without blanks", NameFieldWithoutBlanks},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    CALCTBFILE = CalcTableFileState{};
    WriteBytes(c.make());
    int fileNo = 0;
    ASSERT_EQ(Open(fileNo), 0);
    std::vector<int16_t> got;
    const std::string name = std::string(c.make == NameFieldWithoutBlanks ? "TBLTBLTBLTBLTBLTBLT" : "TBL");
    EXPECT_NE(Read3(fileNo, name, got), 0);
    EXPECT_EQ(got, (std::vector<int16_t>{7, 7, 7}));
    Close(fileNo);
  }
}

TEST_F(CalcTablesReader, WriterRefusesWhatTheDirectoryCannotHold) {
  EXPECT_TRUE(BuildCalcTablesImage({{"TWENTYCHARACTERNAME1", {}}}).empty());
  EXPECT_TRUE(BuildCalcTablesImage({{"", {}}}).empty());
  std::vector<CalcTableBlock> many(CALCTB_DIRSIZE / CALCTB_ENTRYSIZE + 1, CalcTableBlock{"T", {}});
  EXPECT_TRUE(BuildCalcTablesImage(many).empty());
  many.pop_back();
  EXPECT_FALSE(BuildCalcTablesImage(many).empty());
}

}  // namespace
