// The exception screen, its error log, and the file-table screen.
#include "database/runtime/errors.h"

#include <regex>

#include "ui/dialog.h"
#include "ui/message.h"

#include "tests/driver/driver_fixture.h"

using ErrorsTest = DriverTest;

TEST_F(ErrorsTest, ExceptionScreenSplitsTheMessageAndShowsTheStatus) {
  const std::string longMessage = std::string(50, 'A') + std::string(70, 'B') + "CUT OFF";
  PRODUCTDISPERR(longMessage, 53, "FARPOPEN(OpenRptFiles%)", "");
  EXPECT_EQ(Row(3).substr(21), "PROGRAM EXCEPTION HAS OCCURRED");
  EXPECT_EQ(Row(6), "  PROGRAM EXCEPTION:  " + std::string(50, 'A'));
  EXPECT_EQ(Row(7), "  " + std::string(70, 'B'));
  EXPECT_EQ(Row(8).substr(22, 5), "   53");
  EXPECT_EQ(Row(10), "  MODULE:             FARPOPEN(OpenRptFiles%)");
  EXPECT_EQ(Row(2), std::string(80, '\xCD'));
  EXPECT_EQ(Row(11).substr(0, 1), "\xC4");
  EXPECT_EQ(Row(11).substr(1, 10), " Rel:1.0  ");
  EXPECT_EQ(Row(12).substr(1, 21), "LAST DOSFile ERR/FILE");
  EXPECT_EQ(Row(16).substr(1, 21), "Far/Str/CM/DG/Stk/EMS");
  EXPECT_TRUE(std::regex_match(Row(16).substr(22), std::regex(" \\d+/ \\d+\\| \\d+/ \\d+/ \\d+/ \\d+/\\|noEMM")))
      << Row(16);
  EXPECT_EQ(Row(25), "Enter=Exit  F1=Redisplay Help");

  PRODUCTDISPERR(std::string(50, 'C'), 0, "M", "");
  EXPECT_EQ(Row(7), "");
}

// "LAST TRACECODE/PROC" names the program's routine entered last: the
// message line, windows and the exception screen's own drawing in between
// hand the name back.
TEST_F(ErrorsTest, LastTraceProcIsTheRoutineOfTheRunNotTheDrawing) {
  TRACEPROC("FAPROCAL: DepCalc%");
  DISPMESSAGE("Working");
  int handle = 0;
  WINDOWOP(handle, 4, 5, 10, 10, 40, "T");
  WINDOWOP(handle, 0, 0, 0, 0, 0, "");
  EXPECT_STREQ(TRACEPROCNAME, "FAPROCAL: DepCalc%");
  TRACEPROC("FARPOPEN(OpenRptFiles%)");
  PRODUCTDISPERR("Error creating report data file", 61, "FARPOPEN(OpenRptFiles%)", "");
  EXPECT_EQ(Row(15).substr(1, 47), "LAST TRACECODE/PROC   0/FARPOPEN(OpenRptFiles%)");
  DISPDEBUGINFO();
  EXPECT_EQ(Row(21).substr(1, 47), "LAST TRACECODE/PROC   0/FARPOPEN(OpenRptFiles%)");
  EXPECT_STREQ(TRACEPROCNAME, "FARPOPEN(OpenRptFiles%)");
}

TEST_F(ErrorsTest, SupportNumberFollowsTheProductFamily) {
  const struct {
    const char* item6;
    const char* expected;
  } cases[] = {{"QZ", "Support Department at 1-800-QZ-HELP."}, {"FA", "Support Department at 1-800-FA-HELP."}};
  for (const auto& c : cases) {
    Install({{6, c.item6}}, "", {{"FWD_SUPPORT_PHONE_QZ", "1-800-QZ-HELP"}, {"FWD_SUPPORT_PHONE", "1-800-FA-HELP"}});
    PRODUCTDISPERR("X", 1, "M", "");
    EXPECT_EQ(Row(20), std::string("  ") + c.expected);
  }
  Install({{6, "FA"}});
  EXPECT_EQ(SupportPhone(), SUPPORT_PHONE);
}

TEST_F(ErrorsTest, ErrorLogModeAppendsTheErrorAndMarksItem98WithoutWaiting) {
  Install({{98, "0042AB"}, {3, "TIN123"}}, "07");
  ScreenTestKeys("x");
  DISPERR("Error creating report data file", 61, "FARPOPEN(OpenRptFiles%)");
  DISPERR("Second", 53, "M");
  EXPECT_EQ(ScreenTestKeysLeft(), 1);
  EXPECT_EQ(Inst->Item(98), "00421B");
  const std::string log = fwdtest::ReadFile(Inst->Path("FAS/PROG/WK0042__.TMP"));
  const std::string first =
      "The following error occured while processing which may effect the\r\n"
      "results of your request:\r\n"
      "PROGRAM EXCEPTION:    Error creating report data file\r\n"
      "STATUS CODE:           61  MODULE: FARPOPEN(OpenRptFiles%)\r\n"
      "GROUP/TIN IN PROCESS: C:ABC/TIN123\r\n"
      "12-22-2026 10:00:00  WS07\r\n";
  EXPECT_EQ(log.substr(0, first.size()), first);
  EXPECT_NE(log.find("PROGRAM EXCEPTION:    Second\r\n", first.size()), std::string::npos);
  EXPECT_EQ(Row(SCREENLINES), "");
}

TEST_F(ErrorsTest, ErrorLogIdentifierWithAPathWritesNoLog) {
  Install({{98, "1/..X"}});
  DISPERR("Message", 5, "M");
  EXPECT_EQ(Inst->Item(98), "1/..1");
  for (const auto& e : std::filesystem::recursive_directory_iterator(Inst->Root))
    EXPECT_EQ(e.path().filename().string().find("__.TMP"), std::string::npos) << e.path();
}

TEST_F(ErrorsTest, InteractiveModeWaitsForEnter) {
  Install({{98, "0000"}});
  ScreenTestKeys("x{Esc}{Enter}z");
  DISPERR("Message", 53, "M");
  EXPECT_EQ(ScreenTestKeysLeft(), 1);  // the key after Enter stays
  EXPECT_EQ(Row(SCREENLINES), "");
  EXPECT_EQ(Row(6).substr(22), "Message");
}

TEST_F(ErrorsTest, FileTableScreenListsTheOpenFiles) {
  std::string name = "C:\\FAS\\DATA\\LIST.TXT";
  int16_t fileNo = 0, access = DOS_OUTPUT, recLen = 0;
  ASSERT_EQ(OpenCloseDOSFile(0, fileNo, name, access, recLen, 0), 0);
  DISPDEBUGINFO();
  EXPECT_EQ(Row(3).substr(0, 9), "DOS FILES");
  EXPECT_EQ(Row(3).substr(44), "BTRIEVE FILES");
  EXPECT_EQ(Row(4), " 1 2 -1 C:\\FAS\\DATA\\LIST.TXT");
  EXPECT_EQ(Row(17).substr(0, 1), "\xC4");
  OpenCloseDOSFile(1, fileNo, name, access, recLen, 0);
}

// In a worker of the asset loop, warnings and exception screens are kept in
// the order they came and nothing is drawn; the main process shows them.
TEST_F(ErrorsTest, AWorkersWarningsAndExceptionScreensAreKeptInOrder) {
  std::vector<DeferredMessage> kept;
  DeferredMessages = &kept;
  const std::string before = Row(6);
  EXPECT_EQ(DISPWARN("First|warning"), 1);
  DISPERR("Unexpected", 53, "FAPROCAL: DepCalc%");
  DISPWARN("Second");
  DeferredMessages = nullptr;
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].Kind, 'W');
  EXPECT_EQ(kept[0].Text, "First|warning");
  EXPECT_EQ(kept[1].Kind, 'E');
  EXPECT_EQ(kept[1].Text, "Unexpected");
  EXPECT_EQ(kept[1].Status, 53);
  EXPECT_EQ(kept[1].Module, "FAPROCAL: DepCalc%");
  EXPECT_EQ(kept[2].Text, "Second");
  EXPECT_EQ(Row(6), before);  // nothing drawn
}
