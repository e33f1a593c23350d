// The readable sources of the calculation tables: a fault in a source file is
// reported with its file and line, and nothing is produced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/calctables.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;

class CalcTableSources : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    ResetDosState();
    dir = fs::temp_directory_path() / ("calctb_src_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  int Read(std::vector<CalcTableBlock>& blocks, std::string& message) {
    return ReadCalcTableSources(dir.string(), blocks, message);
  }
};

TEST_F(CalcTableSources, ValuesAreStoredInTheirTableUnit) {
  Write("tables.csv", "name,file,type,dim1,dim2,scale\n\"t1 \",t1.csv,int16,2,2,10\nd,d.csv,double,2,0,1\n");
  Write("t1.csv", "# tenths\n1,8.8,-0.4\n2,100,0  # comment\n");
  Write("d.csv", "1,1/3\n2,.5\n");
  std::vector<CalcTableBlock> blocks;
  std::string message;
  ASSERT_EQ(Read(blocks, message), 0) << message;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].name, "t1 ");
  const std::vector<uint8_t> t1 = {88, 0, 0xFC, 0xFF, 0xE8, 0x03, 0, 0};
  EXPECT_EQ(blocks[0].data, t1);
  ASSERT_EQ(blocks[1].data.size(), 16u);
  double third = 0;
  std::memcpy(&third, blocks[1].data.data(), 8);
  EXPECT_EQ(third, 1.0 / 3.0);
}

TEST_F(CalcTableSources, FaultsNameTheFileAndLine) {
  struct Case {
    const char* what;
    const char* manifest;
    const char* table;
    const char* expect;  // part of the message
  };
  const Case cases[] = {
      {"too few values", "t,t.csv,int16,2,3,1\n", "1,1,2,3\n2,1,2\n", "t.csv:2: expected 3 values"},
      {"not a number", "t,t.csv,int16,1,2,1\n", "1,1,x2\n", "t.csv:1: value 2 is not a number"},
      {"subscript out of order", "t,t.csv,int16,2,0,1\n", "2,5\n1,6\n", "t.csv:1: expected subscript 1"},
      {"too many rows", "t,t.csv,int16,1,0,1\n", "1,5\n2,6\n", "t.csv:2: more lines than the table's 1"},
      {"too few rows", "t,t.csv,int16,3,0,1\n", "1,5\n2,6\n", "t.csv: expected 3 lines"},
      {"tenths not exact", "t,t.csv,int16,1,0,10\n", "1,8.85\n", "t.csv:1: value 1 does not fit"},
      {"beyond 16 bits", "t,t.csv,int16,1,0,1\n", "1,40000\n", "does not fit"},
      {"bad type", "t,t.csv,float,1,0,1\n", "1,1\n", "tables.csv:1: type must be"},
      {"bad shape", "t,t.csv,int16,0,0,1\n", "1,1\n", "tables.csv:1: expected name,file"},
      {"path outside the directory", "t,../t.csv,int16,1,0,1\n", "1,1\n", "plain file name"},
      {"name too long", "abcdefghijklmnopqrst,t.csv,int16,1,0,1\n", "1,1\n", "1 to 19 characters"},
      {"missing table file", "t,none.csv,int16,1,0,1\n", "1,1\n", "none.csv: cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("tables.csv", c.manifest);
    Write("t.csv", c.table);
    std::vector<CalcTableBlock> blocks;
    std::string message;
    EXPECT_NE(Read(blocks, message), 0);
    EXPECT_NE(message.find(c.expect), std::string::npos) << message;
  }
}

TEST_F(CalcTableSources, WrittenFileReadsBack) {
  const std::vector<uint8_t> image = BuildCalcTablesImage({{"abc", {1, 0, 2, 0}}});
  const std::string path = (dir / "CALCTB").string();
  ASSERT_EQ(WriteCalcTablesFile(path, image), 0);
  ASSERT_EQ(WriteCalcTablesFile(path, image), 0);  // replaces, never appends
  EXPECT_EQ(fs::file_size(path), image.size());
}

}  // namespace
