// Formatted field output, the colour table, the message and status lines.
#include <gtest/gtest.h>

#include <string>

#include "ui/message.h"

namespace {

class MessageLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTestReset();
    ResetUiMessageState();
  }
};

TEST_F(MessageLine, FieldFormats) {
  struct Case {
    int Width;
    const char* Picture;
    const char* Value;
    const char* Shown;
  };
  const Case cases[] = {
      {10, "", "ABCDEFGHIJKL", "ABCDEFGHIJ"},
      {6, "", "AB", "AB    "},
      {10, "N2", "1234.567", "   1234.57"},
      {10, "N2", "12a4", "**********"},
      {3, "N0", "123456", "***"},            // wider than the field
      {8, "N", "-12.5", "   -12.5"},          // free decimals keep the value's own
      {6, "X", "abc", "abc   "},              // non-numeric picture: left-justified
      {10, "'ZZZ,ZZ#.##'", "1234.5", "  1,234.50"},
      {10, "'ZZZ,ZZ#.##'", "0", "      0.00"},
      {8, "'ZZZ,ZZ#.##'", "5", "    5.00"},         // a mask wider than the field
      {8, "'ZZZ,ZZ#.##'", "123456", "********"},
      {6, "'ZZZ.##'", "0", "      "},          // nothing before the point: empty field
      {6, "'ZZZ.##'", ".5", "      "},
      {7, "'ZZZ,ZZ#'", "-123", "   -123"},       // "-," becomes " -"
      {7, "'ZZZ,ZZ#'", "-1234", " -1,234"},
      {10, "'##/##/####'", "01012024", " 1/01/2024"},
      {10, "'##/##/####'", "12312024", "12/31/2024"},
      {8, "D", "5", "various "},
      {8, "D", "-1", "none    "},
      {6, "D", "5", "5     "},                 // too narrow for the special answers
      {6, "H", "-1", "none  "},
      {6, "I", "abc", "***   "},
      {6, "I", "", "      "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FORMATFIELD(c.Width, c.Picture, c.Value), c.Shown)
        << c.Picture << " " << c.Value;
}

TEST_F(MessageLine, OutputModes) {
  // Colour index 3 is 15 on 4 on a colour display.
  PRINTFIELDS(5, 10, 4, 3, PF_WRITE, "", "abcd");
  EXPECT_EQ(ScreenReadText(5, 10, 4), "abcd");
  EXPECT_EQ(ScreenGetAttr(5, 10), 0x4F);
  EXPECT_FALSE(SCREENSTATE.CursorVisible);

  PRINTFIELDS(6, 1, 2, 3, PF_BLINK, "", "xy");
  EXPECT_EQ(ScreenGetAttr(6, 1), 0xCF);
  PRINTFIELDS(7, 1, 2, 3, PF_INVISIBLE, "", "xy");
  EXPECT_EQ(ScreenGetAttr(7, 1), 0x44);

  std::string value = "7.5";
  PRINTFIELDS(8, 1, 6, 3, PF_RETURN, "2", value);
  EXPECT_EQ(value, "  7.50");
  EXPECT_EQ(ScreenReadText(8, 1, 6), "      ");

  PRINTFIELDS(9, 1, 4, 3, PF_BUFFER, "", "buf");
  EXPECT_EQ(UIMSG.FormatBuffer, "buf ");
  EXPECT_EQ(ScreenReadText(9, 1, 4), "    ");

  // Mode 6 does not set the colour again for the same index.
  PRINTFIELDS(10, 1, 1, 3, PF_WRITE, "", "a");
  ScreenColor(2, 0);
  PRINTFIELDS(10, 2, 1, 3, PF_SAMECOLOR, "", "b");
  EXPECT_EQ(ScreenGetAttr(10, 2), 0x02);
  PRINTFIELDS(10, 3, 1, 5, PF_SAMECOLOR, "", "c");
  EXPECT_EQ(ScreenGetAttr(10, 3), 0x4E);
}

TEST_F(MessageLine, EscapeMessageShowsCancelOnTheStatusLine) {
  std::string msg = "\x1bPrinting";
  DISPMESSAGE(msg);
  EXPECT_EQ(msg, "Printing");
  EXPECT_EQ(ScreenReadText(24, 1, 10), " PRINTING ");
  EXPECT_EQ(ScreenGetAttr(24, 2), 0x71);  // colour 7: 1 on 7
  EXPECT_EQ(ScreenTestRow(25), " Esc=Cancel" + std::string(69, ' '));
  EXPECT_EQ(ScreenGetAttr(25, 1), 0x30);  // colour 0: 0 on 3
  EXPECT_EQ(SCREENSTATE.CursorRow, 1);
  EXPECT_EQ(SCREENSTATE.CursorCol, 2);

  DISPMESSAGE("one moment please");
  EXPECT_EQ(ScreenReadText(24, 2, 17), "ONE MOMENT PLEASE");
  EXPECT_EQ(ScreenTestRow(25), std::string(80, ' '));
}

TEST_F(MessageLine, ShortStatusBlanksTheLongerOne) {
  DISPMESSAGE("Working");
  DISPSTATUS("Assets processed: 1234");
  std::string row = ScreenTestRow(24);
  EXPECT_EQ(row.substr(56, 23), " Assets processed: 1234");
  EXPECT_EQ(ScreenGetAttr(24, 57), 0x70);  // colour 1: 0 on 7
  DISPSTATUS("12");
  row = ScreenTestRow(24);
  // The field keeps the earlier width: the rest of the long text is blanked.
  EXPECT_EQ(row.substr(56, 23), " 12" + std::string(20, ' '));
  EXPECT_EQ(row.substr(79), " ");
  EXPECT_EQ(row.substr(1, 7), "WORKING");
  // A message resets the remembered width.
  DISPMESSAGE("");
  DISPSTATUS("ab");
  EXPECT_EQ(UIMSG.StatusWidth, 3);
}

TEST_F(MessageLine, ColourTablePerDisplayType) {
  SETSCREENCOLORS(DISPLAY_MONO);
  EXPECT_EQ(SCRCLR[2].FG, 1);
  EXPECT_EQ(SCRCLR[7].FG, 10);
  EXPECT_EQ(SCRCLR[13].BG, 7);
  EXPECT_EQ(SCRCLR[17].FG, 9);
  SETSCREENCOLORS(DISPLAY_COLOR_BW);
  EXPECT_EQ(SCRCLR[2].FG, 7);
  EXPECT_EQ(SCRCLR[2].BG, 1);
  EXPECT_EQ(SCRCLR[13].BG, 0);
  EXPECT_EQ(SCRCLR[17].FG, 7);
  SETSCREENCOLORS(DISPLAY_COLOR);
  EXPECT_EQ(SCRCLR[7].FG, 1);
  EXPECT_EQ(SCRCLR[7].BG, 7);
  EXPECT_EQ(SCRCLR[16].FG, 14);
}

}  // namespace

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "database/btrieve.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "tests/support/installation.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(MessageLine, TestFlagHookByLevelAndFilter) {
  std::string dir = ::testing::TempDir();
  setenv("TMP", dir.c_str(), 1);
  setenv("WSID", "07", 1);
  std::string trace = dir + "WKDSPM07.TMP";
  struct Case {
    int Flag;
    const char* Filter;
    bool Reaches;
  };
  const Case cases[] = {{14, "", true}, {1005, "", true}, {14, "Moment", true}, {14, "xyz", false},
                        {20, "", false}, {1, "", false}, {0, "", false}};
  for (const Case& c : cases) {
    ResetBtrieveState();  // closes the trace file of the previous case
    std::remove(trace.c_str());
    TESTFLAG = static_cast<int16_t>(c.Flag);
    UIMSG.TraceFilter = c.Filter;
    DISPMESSAGE("One Moment");
    DISPSTATUS("Moment 2");
    TESTFLAG = 0;
    std::string log = ReadAll(trace);
    // The handler sees the text as passed, not upper-cased.
    EXPECT_EQ(log.find("DM:One Moment") != std::string::npos, c.Reaches) << c.Flag << c.Filter << log;
    EXPECT_EQ(log.find("DS:Moment 2") != std::string::npos, c.Reaches) << c.Flag << c.Filter << log;
  }
  ResetBtrieveState();
  std::remove(trace.c_str());
  ResetTraceState();
  unsetenv("TMP");
  unsetenv("WSID");
}

TEST_F(MessageLine, DisplayTypeFromControlItem2) {
  struct Case {
    const char* Item2;
    int Type;
    int Fg7;
  };
  // Fourth character 1: monochrome without detection; 2: colour adapter in
  // black and white; 3 and above 3: colour; anything else is detected
  // (headless counts as a colour display).
  const Case cases[] = {{"   1", 1, 10}, {"   2", 2, 10}, {"   3X", 3, 1}, {"   7", 3, 1}, {"   9", 3, 1},
                        {"", 3, 1}};
  for (const Case& c : cases) {
    fwdtest::Installation inst({{2, c.Item2}});
    inst.Enter();
    ResetSysCtl();
    EXPECT_EQ(SCREENSET(), c.Type) << c.Item2;
    EXPECT_EQ(SCRCLR[7].FG, c.Fg7) << c.Item2;
    EXPECT_EQ(SCREENLINES, 25);
    ResetBtrieveState();
  }
  ResetSysCtl();
}

}  // namespace
