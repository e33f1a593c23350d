// The command-key table and the one-field editor on the headless screen.
#include <gtest/gtest.h>

#include <string>

#include "ui/input.h"
#include "ui/message.h"

namespace {

class FieldInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTestReset();
    ResetUiMessageState();
    ResetUiInputState();
  }
  // Types keys into a field of the given picture and returns the answer.
  std::string Type(const char* keys, int width, const char* picture, int mode = PF_WRITE) {
    ScreenTestKeys(keys);
    return INPUTFIELDS(5, 10, width, 3, mode, picture, cmd);
  }
  int cmd = 0;
};

TEST_F(FieldInput, TypedAnswers) {
  struct Case {
    const char* Keys;
    int Width;
    const char* Picture;
    const char* Answer;
  };
  const Case cases[] = {
      {"7{Enter}", 6, "2", "   .07"},          // implied decimals
      {"7.5{Enter}", 6, "2", "  7.50"},
      {"12345{Enter}", 8, "2", "  123.45"},
      {"-5{Enter}", 6, "2", "  -.05"},
      {"1.239{Enter}", 6, "N2", "  1.24"},
      {"1.239{Enter}", 8, "N", "   1.239"},     // free decimals keep what was typed
      {"abc{Enter}", 6, "U", "ABC"},
      {"abc{Enter}", 6, "C", "abc   "},
      {"abc{Home}{Del}{End}{Enter}", 6, "", "bc"},
      {"abc{Home}{Ins}x{End}{Enter}", 6, "", "xabc"},
      {"abc{Left}{Bksp}{End}{Enter}", 6, "", "ac"},
      {"abcdefg{Enter}", 3, "", "abc"},         // typing past the end beeps
      {"v{Enter}", 8, "D", "       1"},        // various
      {"n{Enter}", 8, "D", "      -1"},        // none
      {"N{Enter}", 4, "H", "-1"},
      {"12312024", 10, "'##/##/####'A", "12312024"},
      {"secret{Enter}", 8, "I", "secret"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Type(c.Keys, c.Width, c.Picture), c.Answer) << c.Keys << " " << c.Picture;
  }
}

TEST_F(FieldInput, EnterInTheMiddleCutsTheRest) {
  ScreenPutText(5, 10, "ABCDEF", 0x07);
  EXPECT_EQ(Type("{Right}{Right}{Enter}", 6, ""), "AB");
  EXPECT_EQ(ScreenReadText(5, 10, 6), "AB    ");
  // Enter at position 1 keeps the text shown.
  ScreenPutText(5, 10, "ABCDEF", 0x07);
  EXPECT_EQ(Type("{Enter}", 6, ""), "ABCDEF");
}

TEST_F(FieldInput, MaskLiteralsAreFilledAndShown) {
  Type("1231", 10, "'##/##/####'");
  EXPECT_EQ(ScreenReadText(5, 10, 10), "12/31/    ");
}

TEST_F(FieldInput, DisplayOnlyFieldReturnsOnlyCommandKeys) {
  SETCMDKEY("\t", 99, "");
  ScreenPutText(5, 10, "<OK>", 0x07);
  EXPECT_EQ(Type("ab{Del}{Tab}", 4, "O"), "<OK>");
  EXPECT_EQ(cmd, 99);
}

TEST_F(FieldInput, AutomaticExitEndsWithoutEnter) {
  EXPECT_EQ(Type("xy", 1, "A"), "x");
  EXPECT_EQ(ScreenTestKeysLeft(), 1);
}

TEST_F(FieldInput, InvalidNumberIsEditedAgain) {
  EXPECT_EQ(Type("1x{Enter}{Del}{Del}5{Enter}", 6, "2"), "   .05");
  EXPECT_EQ(SCREENSTATE.Beeps, 1);
  // Unattended, an invalid number is given up instead of asked for ever.
  ScreenPutText(5, 10, "12a   ", 0x07);
  EXPECT_EQ(Type("", 6, "2"), "12a   ");
  EXPECT_EQ(cmd, -1);
}

TEST_F(FieldInput, ValidationOnlyModeAndNegatedMode) {
  UIMSG.FormatBuffer = "12a";
  EXPECT_EQ(INPUTFIELDS(5, 10, 6, 3, PF_BUFFER, "2", cmd), "12a");
  EXPECT_EQ(cmd, -1);
  UIMSG.FormatBuffer = "7.5";
  EXPECT_EQ(INPUTFIELDS(5, 10, 6, 3, PF_BUFFER, "2", cmd), "  7.50");
  EXPECT_EQ(cmd, 0);

  SETFKEYS(",Save");
  EXPECT_EQ(Type("{F2}", 6, "", PF_NEGATE), "");
  EXPECT_EQ(cmd, -60);
  EXPECT_EQ(Type("ab{F2}", 6, "", PF_NEGATE), "ab");
  EXPECT_EQ(cmd, 60);
}

TEST_F(FieldInput, CommandKeysInANumericFieldCutAtTheCursor) {
  SETCMDKEY(ExtKey(KEY_SCAN_UP), 5, "");
  ScreenPutText(5, 10, "123456", 0x07);
  EXPECT_EQ(Type("{Right}{Right}{Up}", 6, "N"), "    12");
  EXPECT_EQ(cmd, 5);
}

TEST(CommandKeys, FixedPlacesPackingAndRemoval) {
  ResetUiInputState();
  SETCMDKEY("x", 0, "Nothing");  // a new key with value 0: nothing happens
  EXPECT_EQ(UIINPUT.Keys[13].VALUE, 0);
  SETCMDKEY("\r", 13, "Enter=Accept");
  SETCMDKEY("\x1b", 27, "Esc=Cancel");
  SETCMDKEY(ExtKey(KEY_SCAN_F1), 59, "Help");
  EXPECT_EQ(UIINPUT.Keys[CMDKEY_ENTER].VALUE, 13);
  EXPECT_EQ(UIINPUT.Keys[CMDKEY_ESC].KEY, "\x1b ");
  EXPECT_EQ(UIINPUT.Keys[1].LEGEND, "Help        ");
  for (int i = 0; i < 5; ++i) SETCMDKEY(std::string(1, static_cast<char>('a' + i)), 100 + i, "");
  EXPECT_EQ(UIINPUT.Keys[13].KEY, "a ");
  EXPECT_EQ(UIINPUT.Keys[17].KEY, "e ");
  SETCMDKEY("c", 7, "");  // an existing key keeps its entry
  EXPECT_EQ(UIINPUT.Keys[15].VALUE, 7);

  SETCMDKEY("b", 0, "");  // entry 14 removed: 15 onward move up
  EXPECT_EQ(UIINPUT.Keys[14].KEY, "c ");
  EXPECT_EQ(UIINPUT.Keys[16].KEY, "e ");
  EXPECT_EQ(UIINPUT.Keys[17].VALUE, 0);
  EXPECT_EQ(CMDKEYVALUE("b"), 0);
  EXPECT_EQ(CMDKEYVALUE("e"), 104);
}

TEST(CommandKeys, LegendLineAndSaveRestore) {
  ScreenTestReset();
  ResetUiMessageState();
  ResetUiInputState();
  SETCMDKEY("\r", 13, "Enter=Accept");
  SETCMDKEY("\x1b", 27, "Esc=Cancel");
  SETFKEYS("Help,,Save");
  SETCMDKEY("\t", 9, "");  // no legend: not shown
  SETCMDKEY("+", 43, "+=More");
  EXPECT_EQ(UIINPUT.Keys[2].VALUE, 0);
  EXPECT_EQ(UIINPUT.Keys[3].VALUE, 61);
  EXPECT_EQ(KEYLEGENDLINE(), " Enter=Accept Esc=Cancel F1=Help F3=Save +=More");

  CmdKeyTable saved;
  SAVEKEYS(saved, 1);
  EXPECT_EQ(KEYLEGENDLINE(), "");
  SETCMDKEY("\x1b", 27, "Esc=Cancel");
  SHOWKEYS();
  EXPECT_EQ(ScreenReadText(25, 1, 12), " Esc=Cancel ");
  RESTOREKEYS(saved);
  EXPECT_EQ(ScreenReadText(25, 1, 24), " Enter=Accept Esc=Cancel");
  EXPECT_EQ(CMDKEYVALUE("\t"), 9);
}

}  // namespace

namespace {

TEST(FieldPlace, OutsideTheScreenAndPastColumn80) {
  ScreenTestReset();
  ResetUiMessageState();
  ResetUiInputState();
  int cmd = 0;
  ScreenTestKeys("ab{Enter}");
  EXPECT_EQ(INPUTFIELDS(0, 99, 4, 3, PF_WRITE, "", cmd), "ab");
  EXPECT_EQ(ScreenReadText(1, 1, 4), "ab  ");
  // A field reaching past column 80 is shortened to 80 - column.
  ScreenTestKeys("xyz{Enter}");
  EXPECT_EQ(INPUTFIELDS(3, 77, 6, 3, PF_WRITE, "C", cmd), "xyz");
  EXPECT_EQ(SCREENSTATE.Beeps, 0);
  ScreenTestKeys("wxyz{Enter}");
  EXPECT_EQ(INPUTFIELDS(4, 77, 6, 3, PF_WRITE, "", cmd), "wxy");
  EXPECT_EQ(SCREENSTATE.Beeps, 1);
}

}  // namespace
