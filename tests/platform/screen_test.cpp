// The in-memory screen, the headless keyboard and the screen log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/screen/screen.h"

namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(ScreenKeys, EscapeSyntaxGivesPcCodes) {
  struct Case {
    const char* Spec;
    std::string Codes;
  };
  const Case cases[] = {
      {"ab", "ab"},
      {"{Enter}{esc}{TAB}", "\r\x1b\t"},
      {"{F1}{f10}", Ext(59) + Ext(68)},
      {"{Up}{Down}{Left}{Right}", Ext(72) + Ext(80) + Ext(75) + Ext(77)},
      {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}", Ext(71) + Ext(79) + Ext(73) + Ext(81) + Ext(82) + Ext(83)},
      {"{BackTab}{Bksp}{Space}", Ext(15) + "\b "},
      {"{{}", "{"},
      {"{#65}{0;59}", "A" + Ext(59)},
      {"{bogus}", "{bogus}"},   // unknown name: plain characters
      {"x{F11}", "x{F11}"},
      {"{#256}", "{#256}"},
      {"{Enter", "{Enter"},     // unclosed
      {"}", "}"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenParseKeys(c.Spec), c.Codes) << c.Spec;
}

TEST(ScreenKeys, HeadlessQueueAndWaitWithoutKeys) {
  ScreenTestReset();
  EXPECT_EQ(ScreenInkey(), "");
  EXPECT_FALSE(ScreenKeyWaiting());
  // A wait with nothing supplied answers Enter: an unattended run never blocks.
  EXPECT_EQ(ScreenWaitKey(), "\r");

  ScreenTestKeys("{Up}x{Esc}");
  EXPECT_EQ(ScreenTestKeysLeft(), 3);
  EXPECT_TRUE(ScreenKeyWaiting());
  EXPECT_EQ(ScreenInkey(), Ext(72));
  EXPECT_EQ(ScreenWaitKey(), "x");
  EXPECT_EQ(ScreenInkey(), "\x1b");
  EXPECT_EQ(ScreenInkey(), "");
}

TEST(ScreenCells, WritesAreCutAtTheScreenEdges) {
  ScreenTestReset();
  ScreenPutText(3, 78, "ABCDE", 0x1E);
  EXPECT_EQ(ScreenReadText(3, 77, 4), " ABC");
  EXPECT_EQ(ScreenGetAttr(3, 80), 0x1E);
  EXPECT_EQ(ScreenGetAttr(3, 77), 0x07);
  EXPECT_EQ(ScreenGetAttr(4, 1), 0x07);  // no wrap onto the next row

  ScreenPutText(26, 1, "X", 0x70);  // below the last row: nothing
  ScreenPutText(0, 1, "X", 0x70);
  EXPECT_EQ(ScreenGetChar(26, 1), 0);
  EXPECT_EQ(ScreenTestRow(1), std::string(80, ' '));

  ScreenColor(14, 1);
  ScreenLocate(25, 79, 0);
  ScreenPrint("xyz");
  EXPECT_EQ(ScreenReadText(25, 79, 2), "xy");
  EXPECT_EQ(ScreenGetAttr(25, 79), 0x1E);
  EXPECT_FALSE(SCREENSTATE.CursorVisible);
}

TEST(ScreenCells, AttributesFromBasicColours) {
  EXPECT_EQ(ScreenMakeAttr(7, 0), 0x07);
  EXPECT_EQ(ScreenMakeAttr(15, 4), 0x4F);
  EXPECT_EQ(ScreenMakeAttr(14 + 16, 1), 0x9E);  // blinking
  EXPECT_EQ(ScreenMakeAttr(0, 11), 0x30);       // a bright background is taken as its dark one
}

TEST(ScreenCells, MoreLinesAreBlankAndClamped) {
  ScreenTestReset();
  ScreenSetLines(50);
  EXPECT_EQ(SCREENLINES, 50);
  EXPECT_EQ(ScreenTestRow(50), std::string(80, ' '));
  ScreenSetLines(10);
  EXPECT_EQ(SCREENLINES, 25);
  ScreenSetLines(200);
  EXPECT_EQ(SCREENLINES, SCREEN_MAX_LINES);
  ScreenTestReset();
}

TEST(ScreenCells, Cp437FrameCharacters) {
  EXPECT_EQ(ScreenCp437ToUnicode(186), U'\u2551');
  EXPECT_EQ(ScreenCp437ToUnicode(214), U'\u2553');
  EXPECT_EQ(ScreenCp437ToUnicode(196), U'\u2500');
  EXPECT_EQ(ScreenCp437ToUnicode(30), U'\u25B2');
  EXPECT_EQ(ScreenCp437ToUnicode(24), U'\u2191');
  EXPECT_EQ(ScreenCp437ToUnicode('A'), U'A');
}

TEST(ScreenLog, AppendsMessageTextsWithoutTrailingBlanks) {
  ScreenTestReset();
  std::string path = ::testing::TempDir() + "screen_log_test.txt";
  std::remove(path.c_str());
  SCREENSTATE.LogPath = path;
  ScreenLogText("ONE MOMENT PLEASE   ");
  ScreenLogText("    ");  // nothing to say: not logged
  ScreenLogText(" Esc=Cancel");
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "ONE MOMENT PLEASE\n Esc=Cancel\n");
  std::remove(path.c_str());
  ScreenTestReset();
}

}  // namespace
