// Help display over help files built from their sources, headless.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <algorithm>
#include <sstream>
#include <string>

#include "database/btrieve.h"
#include "ui/dialog.h"
#include "platform/dos/dos.h"
#include "ui/help.h"
#include "ui/helpbuild.h"
#include "ui/input.h"
#include "ui/message.h"

namespace {

// A folder of this process's own: the test cases run as parallel processes
// and build help files of the same names. It is made when a test first
// needs it (not for every start of the test program, listing the tests
// included) and removed with everything in it when the process ends.
struct OwnTempDir {
  std::string Path;
  OwnTempDir() {
    std::string pattern = ::testing::TempDir() + "fwd_help_XXXXXX";
    Path = mkdtemp(pattern.data()) ? pattern + "/" : ::testing::TempDir();
  }
  ~OwnTempDir() {
    if (Path != ::testing::TempDir()) std::filesystem::remove_all(Path);
  }
};
const std::string& Dir() {
  static const OwnTempDir dir;
  return dir.Path;
}

std::string Chr(int c) { return std::string(1, static_cast<char>(c)); }

// Builds a help file from source text; the file's name.
std::string MakeHelp(const std::string& name, const std::string& source) {
  std::string src = Dir() + name + ".txt";
  std::ofstream(src) << source;
  std::string file = Dir() + name;
  std::string message;
  EXPECT_EQ(BuildHelpFile(src, file, message), 0) << message;
  std::remove(src.c_str());
  return file;
}

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "Line " + std::to_string(i) + "\n";
  return s;
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTestReset();
    ResetUiMessageState();
    ResetUiInputState();
    ResetUiWindowState();
    ResetBtrieveState();
    ScreenTestSnapshots(true);
  }
  void TearDown() override { ResetBtrieveState(); }
  // The text shown on a line of the window (columns C + 1 .. C + W) in snapshot i.
  std::string Text(int i, int row) { return ScreenTestSnapshotRow(i, row).substr(8, 60); }
  std::string Mark(int i, int row) { return ScreenTestSnapshotRow(i, row).substr(69, 1); }
  std::string LineText(int n) {
    std::string s = "Line " + std::to_string(n);
    return s + std::string(60 - s.size(), ' ');
  }
};

// A help file is built beside the old one and takes its place whole: a
// rebuild that fails at the last step leaves the old file and nothing
// beside it; one that succeeds leaves the new file only.
TEST_F(Help, ARebuildThatFailsLeavesTheOldHelpFile) {
  const std::string file = MakeHelp("KEEPHLPQ", "@topic ONE width 60 lines 10 left 8\nOld text\n");
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  auto listing = [] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir()))
      if (e.path().filename().string().rfind("KEEPHLPQ", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string before = read(file);
  const std::string src = Dir() + "KEEPHLPQ.txt";
  std::ofstream(src) << "@topic ONE width 60 lines 10 left 8\nNew text\n";
  const std::vector<std::string> files = listing();
  std::string message;
  DosWriteFaults.FailRename = true;
  EXPECT_NE(BuildHelpFile(src, file, message), 0);
  DosWriteFaults = DosWriteFaultsType{};
  EXPECT_NE(message.find("cannot be replaced"), std::string::npos) << message;
  EXPECT_TRUE(read(file) == before);
  EXPECT_EQ(listing(), files);
  EXPECT_EQ(BuildHelpFile(src, file, message), 0) << message;
  EXPECT_FALSE(read(file) == before);
  EXPECT_EQ(listing(), files);
  std::remove(src.c_str());
}

TEST_F(Help, TwoPageTopicScrolls) {
  std::string file = MakeHelp("TESTHLPQ", "@topic TWO width 60 lines 10 left 8\n" + Lines(1, 15));
  ScreenTestKeys("{PgDn}{End}{Down}{Up}{Esc}");
  int screen = 0;
  SHOWHELPTOPIC("TWO", screen, file);
  EXPECT_EQ(screen, 0);
  ASSERT_EQ(ScreenTestSnapshotCount(), 5);
  // Window rows 3 to 14, columns 7 to 71, titled HELP.
  std::string top = ScreenTestSnapshotRow(0, 3);
  EXPECT_EQ(top.substr(6, 1), Chr(214));
  EXPECT_EQ(top.substr(70, 1), Chr(183));
  EXPECT_NE(top.find(" HELP "), std::string::npos);
  EXPECT_EQ(ScreenTestSnapshotRow(0, 14).substr(6, 1), Chr(211));
  EXPECT_EQ(ScreenTestSnapshotAttr(0, 4, 9), 0x1B);  // text in colour 8
  EXPECT_EQ(ScreenTestSnapshotRow(0, 25).substr(0, 41),
            " Esc=Cancel " + Chr(24) + " " + Chr(25) + " PgUp PgDn Home End" + std::string(7, ' '));

  // First page: lines 1 to 10, vertical line above, downward triangle below.
  EXPECT_EQ(Text(0, 4), LineText(1));
  EXPECT_EQ(Text(0, 13), LineText(10));
  EXPECT_EQ(Mark(0, 4), Chr(179));
  EXPECT_EQ(Mark(0, 8), Chr(179));
  EXPECT_EQ(Mark(0, 13), Chr(31));
  // PgDn, End and Down: lines 11 to 20, of which 16 to 20 are blank.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Text(i, 4), LineText(11)) << i;
    EXPECT_EQ(Text(i, 8), LineText(15)) << i;
    EXPECT_EQ(Text(i, 9), std::string(60, ' ')) << i;
    EXPECT_EQ(Text(i, 13), std::string(60, ' ')) << i;
    EXPECT_EQ(Mark(i, 4), Chr(30)) << i;
    EXPECT_EQ(Mark(i, 13), Chr(179)) << i;
  }
  // Up: lines 10 to 19.
  EXPECT_EQ(Text(4, 4), LineText(10));
  EXPECT_EQ(Text(4, 9), LineText(15));
  EXPECT_EQ(Text(4, 10), std::string(60, ' '));

  // Afterwards: the screen beneath and the caller's keys are back.
  EXPECT_EQ(ScreenTestRow(4), std::string(80, ' '));
  EXPECT_FALSE(UIWIN.Windows[6].InUse);
  EXPECT_EQ(CMDKEYVALUE("\x1b"), 0);
}

TEST_F(Help, CapitalLettersMoveLikeCursorKeys) {
  std::string file = MakeHelp("TESTHLPQ", "@topic TWO width 60 lines 10 left 8\n" + Lines(1, 15));
  // P = Down, Q = PgDn, I = PgUp, O = End, G = Home, H = Up.
  ScreenTestKeys("PQIOGH{Esc}");
  int screen = 0;
  SHOWHELPTOPIC("TWO", screen, file);
  ASSERT_EQ(ScreenTestSnapshotCount(), 7);
  const int first[] = {1, 2, 11, 1, 11, 1, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(i, 4), LineText(first[i])) << i;
}

TEST_F(Help, OnePageTopicHasNoMarks) {
  std::string file = MakeHelp("TESTHLPQ", "@topic ONE\nFirst\nSecond\nThird\n\n\n");
  ScreenTestKeys("{PgDn}{Esc}");
  int screen = 0;
  SHOWHELPTOPIC("ONE", screen, file);
  ASSERT_EQ(ScreenTestSnapshotCount(), 2);
  // W 60, L 3 (its length), C 9: rows 3 to 7, columns 8 to 72.
  EXPECT_EQ(ScreenTestSnapshotRow(0, 3).substr(7, 1), Chr(214));
  EXPECT_EQ(ScreenTestSnapshotRow(0, 7).substr(71, 1), Chr(189));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ScreenTestSnapshotRow(i, 4).substr(9, 6), "First ");
    EXPECT_EQ(ScreenTestSnapshotRow(i, 6).substr(9, 6), "Third ");
    EXPECT_EQ(ScreenTestSnapshotRow(i, 4).substr(70, 1), " ");
  }
  EXPECT_EQ(ScreenTestSnapshotRow(0, 25), " Esc=Cancel" + std::string(69, ' '));
}

TEST_F(Help, MissingTopicWarnsOnlyForHlpqFiles) {
  std::string hlpq = MakeHelp("TESTHLPQ", "@topic ONE\nText\n");
  int screen = 0;
  SHOWHELPTOPIC("ABC", screen, hlpq);
  EXPECT_EQ(screen, 0);
  ASSERT_GE(ScreenTestSnapshotCount(), 1);
  bool found = false;
  for (int r = 1; r <= 25; ++r)
    found = found || ScreenTestSnapshotRow(0, r).find("Help is not available (ABC/ 0/ 19004)") != std::string::npos;
  EXPECT_TRUE(found);
  EXPECT_EQ(SCREENSTATE.Beeps, 1);

  SetUp();
  std::string errhelp = MakeHelp("ERRHLP", "@topic 00053\nFile not found.\n");
  screen = 0;
  SHOWHELPTOPIC("ABC", screen, errhelp);
  EXPECT_EQ(screen, 19004);
  EXPECT_EQ(ScreenTestSnapshotCount(), 0);  // nothing shown
  screen = 0;
  SHOWHELPTOPIC("00053", screen, errhelp);
  EXPECT_EQ(screen, 0);

  screen = 0;
  SHOWHELPTOPIC("00053", screen, Dir() + "NOSUCHFILE");
  EXPECT_EQ(screen, 19012);
  EXPECT_EQ(BTVFILENAME[20], "");  // the help file is closed again
}

TEST_F(Help, UnusableHelpFilesAreRefused) {
  // A header whose window does not fit the screen.
  std::string bad = Dir() + "BADHDR";
  std::string spec = BuildFileSpec(HELP_RECORD_LEN, 1, 0, 0, 0) + BuildKeySpec(1, 7, 0, 0, 0, 0);
  ASSERT_EQ(CreateBtrieveFile(bad, spec, 0), 0);
  int16_t slot = 0;
  std::string key = bad + " ", none;
  ASSERT_EQ(BtrieveFar(BOPEN, slot, none, key, 0), 0);
  std::string rec = std::string("BIG  ") + '\0' + '\0' + Chr(70) + Chr(10) + Chr(1) + Chr(8);
  rec.resize(HELP_RECORD_LEN, ' ');
  key = rec.substr(0, 7);
  ASSERT_EQ(BtrieveFar(BINSERT, slot, rec, key, 0), 0);
  BtrieveFar(BCLOSE, slot, none, key, 0);
  int screen = 0;
  SHOWHELPTOPIC("BIG", screen, bad);
  EXPECT_EQ(screen, 19030);

  // Records of another length.
  std::string shortRec = Dir() + "SHORTREC";
  ASSERT_EQ(CreateBtrieveFile(shortRec, BuildFileSpec(40, 1, 0, 0, 0) + BuildKeySpec(1, 7, 0, 0, 0, 0), 0), 0);
  slot = 0;
  key = shortRec + " ";
  ASSERT_EQ(BtrieveFar(BOPEN, slot, none, key, 0), 0);
  rec.resize(40);
  rec[7] = 10;
  key = rec.substr(0, 7);
  ASSERT_EQ(BtrieveFar(BINSERT, slot, rec, key, 0), 0);
  BtrieveFar(BCLOSE, slot, none, key, 0);
  screen = 0;
  SHOWHELPTOPIC("BIG", screen, shortRec);
  EXPECT_EQ(screen, 19022);

  // Not a record-manager file at all.
  std::string junk = Dir() + "JUNKHELP";
  std::ofstream(junk) << "just text";
  screen = 0;
  SHOWHELPTOPIC("BIG", screen, junk);
  EXPECT_EQ(screen, 19030);
  EXPECT_EQ(ScreenTestRow(4), std::string(80, ' '));
}

TEST(HelpSource, FaultsNameTheLine) {
  struct Case {
    const char* Source;
    const char* Message;
  };
  const Case cases[] = {
      {"@topic TOOLONG\nx\n", "src line 1: a topic name of 1 to 5 characters is needed"},
      {"@topic A width 10\n12345678901\n", "src line 2: longer than 10 characters"},
      {"@topic A\nx\n@topic A\ny\n", "src line 3: topic A is defined twice"},
      {"@topic A width 70 left 9\nx\n", "src line 1: topic A: its window does not fit an 80 by 25 screen"},
      {"@topic A lines 22\nx\n", "src line 1: topic A: its window does not fit an 80 by 25 screen"},
      {"@topic A colour 3\n", "src line 1: expected width, lines or left with a number"},
      {"just a comment\n", "src: no topic (a topic starts with @topic NAME)"},
      {"@topic A\n\xff\n", "src line 2: a character that the screen cannot show"},
  };
  for (const Case& c : cases) {
    std::vector<HelpSourceTopic> topics;
    std::string message;
    EXPECT_FALSE(ParseHelpSource(c.Source, "src", topics, message)) << c.Source;
    EXPECT_EQ(message, c.Message);
  }
  std::vector<HelpSourceTopic> topics;
  std::string message;
  ASSERT_TRUE(ParseHelpSource("comment\n@topic A\n@# note\n\xe2\x94\x80 box \xc3\xa9\n", "src", topics, message));
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0].Text[0], Chr(196) + " box " + Chr(130));
  std::vector<std::string> recs = HelpRecords(topics[0]);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].substr(0, 11), std::string("A    ") + '\0' + '\0' + Chr(60) + Chr(1) + Chr(1) + Chr(9));
  EXPECT_EQ(recs[1].size(), static_cast<size_t>(HELP_RECORD_LEN));
  EXPECT_EQ(recs[1].substr(6, 1), Chr(1));
}

}  // namespace

namespace {

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(FWD_SOURCE_DIR) + "/data/help/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ShippedHelp, SourcesBuildAndCoverEveryStatus) {
  for (const char* name : {"errhlp.txt", "hlpq.txt"}) {
    std::vector<HelpSourceTopic> topics;
    std::string message;
    EXPECT_TRUE(ParseHelpSource(ReadSource(name), name, topics, message)) << message;
  }
  std::vector<HelpSourceTopic> topics;
  std::string message;
  ASSERT_TRUE(ParseHelpSource(ReadSource("errhlp.txt"), "errhlp.txt", topics, message));
  // The exception screen's topic is the status padded on the left with "0".
  const char* statuses[] = {"000-1", "000-2", "00052", "00053", "00054", "00055", "00057",
                            "00058", "00059", "00061", "00062", "00063", "00064", "00067",
                            "00070", "00075", "00076", "19002", "19003", "19004", "19005",
                            "19006", "19009", "19012", "19018", "19022", "19030", "19059",
                            "19084", "19085", "19086"};
  for (const char* s : statuses) {
    bool found = false;
    for (const HelpSourceTopic& t : topics) found = found || t.Name == s;
    EXPECT_TRUE(found) << s;
  }
}

}  // namespace
