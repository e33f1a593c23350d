// Module start, routine-entry trace, the test-flag handler (debug prompt and
// trace file) and the module error handler.
#include <regex>

#include "tests/driver/driver_fixture.h"

using TraceTest = DriverTest;

// The variable wins if it is a number that fits 16 bits, leading blanks allowed. "abc" and 99999
// (above 32767) fall back to item 12, and an empty item 12 gives 0.
TEST_F(TraceTest, ModuleStartTakesTheLevelFromTheEnvironmentElseItem12) {
  const struct {
    const char* env;  // nullptr: unset
    const char* item12;
    int expected;
  } cases[] = {
      {nullptr, "5", 5}, {"abc", "7", 7}, {"14", "5", 14}, {nullptr, "", 0},
      {"-1700", "", -1700}, {"99999", "3", 3}, {" 12", "", 12},
  };
  for (const auto& c : cases) {
    Install({{12, c.item12}}, "", {{"TESTFLAG", c.env ? c.env : ""}});
    MODULESTART("FWDSCHED");
    EXPECT_EQ(TESTFLAG, c.expected) << (c.env ? c.env : "unset") << " / " << c.item12;
    EXPECT_EQ(SYSTRACEPROCNAME, "FWDSCHED");
  }
}

// At level 2 each routine entry is reported on the message line. The name is put in capitals for
// display only: TRACEPROCNAME keeps its own spelling. SHOWPROCENTRYSYS reports SYSTRACEPROCNAME
// instead.
TEST_F(TraceTest, RoutineEntryShowsTheTraceNameAndTheFreeStack) {
  TESTFLAG = 2;
  TRACEPROC("FAPROCAL: DepCalc%");
  EXPECT_TRUE(std::regex_match(MessageLine(), std::regex(" ?PROC TRACE:FAPROCAL: DEPCALC% UNUSED STACK= \\d+")))
      << MessageLine();
  EXPECT_STREQ(TRACEPROCNAME, "FAPROCAL: DepCalc%");
  SYSTRACEPROCNAME = "FWDSCHED";
  SHOWPROCENTRYSYS();
  EXPECT_NE(MessageLine().find("PROC TRACE:FWDSCHED UNUSED STACK="), std::string::npos) << MessageLine();
}

namespace {
// Uses up stack on purpose. The volatile array keeps each frame at 256 bytes or more, and adding a
// pad byte after the call stops the recursion from being turned into a loop. The pads are zero, so
// the measured value passes through unchanged.
int64_t StackAtDepth(int depth) {
  volatile char pad[256] = {};
  if (depth == 0) return TraceFreeStack() + pad[0];
  return StackAtDepth(depth - 1) + pad[1];
}
}  // namespace

TEST_F(TraceTest, FreeStackIsARealMeasure) {
  const int64_t shallow = TraceFreeStack();
  const int64_t deep = StackAtDepth(50);
  EXPECT_GT(shallow, 512);
  // Fifty frames take at least 50 * 256 = 12800 bytes; asking for a drop of more than 10000 leaves
  // a margin.
  EXPECT_LT(deep, shallow - 50 * 200);
  // LeastFreeStack is a low-water mark, so it still holds the deep value, or a lower one, after
  // the recursion has returned.
  EXPECT_LE(TRACE.LeastFreeStack, deep);
}

TEST_F(TraceTest, TraceFileGetsEveryMessageWithItsTag) {
  Install({}, "07");
  // A last digit of 4 writes messages to the trace file without prompting. The file is in the data
  // directory, and its name ends in the workstation identifier.
  TESTFLAG = 14;
  DISPMESSAGE("first message");
  DISPSTATUS("a status");
  const std::string text = fwdtest::ReadFile(Inst->Path("FAS/DATA/WKDSPM07.TMP"));
  EXPECT_NE(text.find("DM:first message\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DS:a status\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("(H/S/F"), std::string::npos);
  EXPECT_EQ(Row(1).find("(H/S/F"), std::string::npos);  // no prompt
}

TEST_F(TraceTest, TraceFileMemoryAndTimingLines) {
  Install({{99, "NINETY9"}}, "07");
  TRACEPROCNAME = "FAPROCAL: Dates1";
  // The last digit selects the extra line before each message: 6 gives timing, 5 gives memory
  // figures and item 99. Timing runs first, so no earlier message has set the time that the first
  // line counts from: 10 * 3600 = 36000 seconds. The clock does not move, so the second line shows
  // 0.
  TESTFLAG = 16;
  DOTESTFLAGSTUFF("DM", "TWO");
  DOTESTFLAGSTUFF("DS", "THREE");
  TESTFLAG = 15;
  DOTESTFLAGSTUFF("DM", "ONE");
  const std::string text = fwdtest::ReadFile(Inst->Path("FAS/DATA/WKDSPM07.TMP"));
  EXPECT_TRUE(std::regex_search(
      text, std::regex("FAPROCAL: Dates1\\( 0 \\): \\d+/ \\d+/ \\d+/ \\d+/ \\d+/NINETY9\\|NoEMM\r\nDM:ONE\r\n")))
      << text;
  // The clock stands at 10:00:00: the first timing line counts from 0.
  EXPECT_NE(text.find("FAPROCAL: Dates1Time since last msg= 36000  TIMER= 36000 \r\nDM:TWO\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("FAPROCAL: Dates1Time since last msg= 0  TIMER= 36000 \r\nDS:THREE\r\n"), std::string::npos)
      << text;
  // Through the message line the line still names the program's routine,
  // not the message line's.
  DISPMESSAGE("FOUR");
  const std::string after = fwdtest::ReadFile(Inst->Path("FAS/DATA/WKDSPM07.TMP"));
  EXPECT_TRUE(std::regex_search(after, std::regex("\r\nFAPROCAL: Dates1\\( 0 \\): [^\r]*NoEMM\r\nDM:FOUR\r\n")))
      << after;
  EXPECT_STREQ(TRACEPROCNAME, "FAPROCAL: Dates1");
}

TEST_F(TraceTest, AWorkstationIdentifierWithAPathMakesNoTraceFile) {
  Install({}, "");
  for (const char* wsid : {"/../../x", "..", "a\\b"}) {
    setenv("WSID", wsid, 1);
    // Level 14 would write the file for a plain identifier, so its absence is due to the
    // identifier alone.
    TESTFLAG = 14;
    DOTESTFLAGSTUFF("DM", "X");
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(Inst->Root))
    EXPECT_EQ(e.path().filename().string().find("WKDSPM"), std::string::npos) << e.path();
  // The walk above covers only the installed tree; this looks where "/../../x" could climb out to.
  EXPECT_FALSE(std::filesystem::exists("/x.TMP"));
}

// Blanks inside a number are skipped ("12 3" gives 123), reading stops at the first other
// character ("-7x" gives -7), and text without digits gives 0. Enter alone keeps the level. F sets
// the filter and prompts again, which is why those cases hold a second answer.
TEST_F(TraceTest, DebugPromptAnswers) {
  const struct {
    int flag;
    const char* keys;
    int expected;
    const char* filter;
  } cases[] = {
      {1001, "0{Enter}", 0, ""},
      {1001, "{Enter}", 1001, ""},
      {1001, "12 3{Enter}", 123, ""},
      {1001, "  -7x{Enter}", -7, ""},
      {1001, "abc{Enter}", 0, ""},
      {-1701, "{Enter}", -1701, ""},
      {21, "F  DepCalc{Enter}{Enter}", 21, "DepCalc"},
      {21, "fx{Bksp}y{Enter}5{Enter}", 5, "y"},
  };
  for (const auto& c : cases) {
    ScreenTestReset();
    ResetUiMessageState();
    TESTFLAG = static_cast<int16_t>(c.flag);
    ScreenTestKeys(c.keys);
    DOTESTFLAGSTUFF("DM", "MSG");
    EXPECT_EQ(TESTFLAG, c.expected) << c.keys;
    EXPECT_EQ(UIMSG.TraceFilter, c.filter) << c.keys;
    // No key may be left over: this shows that the second prompt after F really came and took its
    // answer.
    EXPECT_EQ(ScreenTestKeysLeft(), 0) << c.keys;
  }
  ScreenTestReset();
  TESTFLAG = 1001;
  DOTESTFLAGSTUFF("DM", "MSG");
  EXPECT_NE(Row(1).find(" 1001  (H/S/F<str>/Q)"), std::string::npos) << Row(1);
}

TEST_F(TraceTest, DebugPromptHShowsTheFileTables) {
  TESTFLAG = 1001;
  ScreenTestKeys("h{Enter}");
  DOTESTFLAGSTUFF("DM", "MSG");
  EXPECT_NE(Row(3).find("DOS FILES"), std::string::npos);
  // H is a command, not a number: "abc" would have set the level to 0, but h leaves it at 1001.
  EXPECT_EQ(TESTFLAG, 1001);
}

TEST_F(TraceTest, LastDigitThreePromptsOnlyWhileCtrlSIsWaiting) {
  TESTFLAG = 13;
  ScreenTestKeys("x");
  DOTESTFLAGSTUFF("DM", "MSG");
  EXPECT_EQ(ScreenTestKeysLeft(), 0);  // the other key is dropped
  EXPECT_EQ(Row(1).find("(H/S/F"), std::string::npos);
  // {#19} is Ctrl-S, character code 19. It opens the prompt, which then reads the rest of the keys
  // as its answer and sets the level to 2.
  ScreenTestKeys("{#19}2{Enter}");
  DOTESTFLAGSTUFF("DM", "MSG");
  EXPECT_EQ(TESTFLAG, 2);
}

TEST_F(TraceTest, DebugPromptQuitEndsTheProgram) {
  TESTFLAG = 1001;
  ScreenTestKeys("q{Enter}");
  EXPECT_EXIT(DOTESTFLAGSTUFF("DM", "MSG"), ::testing::ExitedWithCode(4), "debug prompt");
}

// The module is the part of the trace name before the first colon, slash or parenthesis, or the
// whole name if it has none. ROUTINEERROR stores the name it is given uncut.
TEST_F(TraceTest, ModuleErrorRecordsTheModuleOfTheRoutine) {
  const struct {
    const char* trace;
    const char* module;
  } cases[] = {
      {"FAPROCAL: DepCalc%", "FAPROCAL"},
      {"TXBTRV/BtrieveFar%", "TXBTRV"},
      {"FAUTREPT(FixDates)", "FAUTREPT"},
      {"FAUTCLOS", "FAUTCLOS"},
  };
  for (const auto& c : cases) {
    TRACEPROCNAME = c.trace;
    MODULEERROR(53, 7);
    EXPECT_EQ(ZZLASTERRPROC, c.module);
    EXPECT_EQ(MODERROR, 53);
    EXPECT_EQ(ZZLASTERR, 53);
    EXPECT_EQ(ZZLASTERL, 7);
  }
  ROUTINEERROR(61, "FARPOPEN(OpenRptFiles%)");
  EXPECT_EQ(ZZLASTERRPROC, "FARPOPEN(OpenRptFiles%)");
  EXPECT_EQ(ZZLASTERR, 61);
}

TEST_F(TraceTest, ErrorTraceIsShownFromLevel1000) {
  // The screen log keeps what was shown even if a later message replaces it. Both levels write to
  // the same log, so level 999 has to be checked before level 1000 adds its line.
  SCREENSTATE.LogPath = Inst->Path("screen.log");
  TESTFLAG = 999;
  TRACEPROCNAME = "FAPROCAL: DepCalc%";
  MODULEERROR(53);
  EXPECT_EQ(fwdtest::ReadFile(SCREENSTATE.LogPath).find("ERROR TRACE"), std::string::npos);
  TESTFLAG = 1000;
  TRACEPROCNAME = "FAPROCAL: DepCalc%";
  MODULEERROR(53);
  EXPECT_NE(fwdtest::ReadFile(SCREENSTATE.LogPath).find("ERROR TRACE, PROC:FAPROCAL 0 53\n"), std::string::npos)
      << fwdtest::ReadFile(SCREENSTATE.LogPath);
  EXPECT_STREQ(TRACEPROCNAME, "FAPROCAL: DepCalc%");
}
