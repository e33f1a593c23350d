// Windows, frames, dialog boxes, the warning and the question, headless.
#include <gtest/gtest.h>

#include <string>

#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/message.h"
#include "util/util.h"

namespace {

// Takes codes as int because the frame characters lie above 127; the cast makes them the same raw
// bytes that ScreenReadText gives back.
std::string Cp(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

class Dialogs : public ::testing::Test {
 protected:
  // The windows, messages, input and screen are global state, so each test starts from a reset.
  // Tests that loop over cases also call this by hand, as gtest runs it once per test, not once
  // per case.
  void SetUp() override {
    ScreenTestReset();
    ResetUiMessageState();
    ResetUiInputState();
    ResetUiWindowState();
  }
  // The first snapshot's row (what the dialog showed while it waited).
  std::string Shown(int row, int col, int len, int snap = 0) {
    // Columns count from 1 as on the screen, substr from 0, hence col - 1.
    return ScreenTestSnapshotRow(snap, row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
  }
};

TEST_F(Dialogs, WindowWithShadowRestoresTheScreenBeneath) {
  // Every cell gets a known character and colour, so blanked, shadowed and restored cells can be
  // told apart later.
  for (int r = 1; r <= 25; ++r) ScreenPutText(r, 1, std::string(80, 'x'), 0x1E);
  int h = 0;
  // A colour other than 0 opens a window and sets the handle; the calls with colour 0 further down
  // close the window of that handle.
  WINDOWOP(h, 4, 5, 10, 10, 30, "Title");
  EXPECT_EQ(h, 6);  // the highest free entry
  EXPECT_TRUE(UIWIN.Windows[6].Shadow);
  // The stored area includes the shadow: bottom 10 + 1 = 11, right 30 + 2 = 32.
  EXPECT_EQ(UIWIN.Windows[6].Bottom, 11);
  EXPECT_EQ(UIWIN.Windows[6].Right, 32);
  // Frame of style 0: double verticals, single horizontals, interior blank.
  EXPECT_EQ(ScreenReadText(5, 10, 1), Cp({214}));
  EXPECT_EQ(ScreenReadText(5, 30, 1), Cp({183}));
  EXPECT_EQ(ScreenReadText(10, 10, 1), Cp({211}));
  EXPECT_EQ(ScreenReadText(10, 30, 1), Cp({189}));
  EXPECT_EQ(ScreenReadText(7, 10, 21), Cp({186}) + std::string(19, ' ') + Cp({186}));
  // w = 19: the title starts at 10 + (19 - 5 - 2) / 2 + 1 = 17.
  EXPECT_EQ(ScreenReadText(5, 16, 9), Cp({196}) + " Title " + Cp({196}));
  EXPECT_EQ(ScreenGetAttr(7, 11), 0x30);  // colour 4: 0 on 3
  // Shadow: two columns at the right from row 6, the row below from column 12.
  EXPECT_EQ(ScreenGetAttr(5, 31), 0x1E);
  EXPECT_EQ(ScreenGetAttr(6, 31), 8);
  EXPECT_EQ(ScreenGetAttr(11, 32), 8);
  EXPECT_EQ(ScreenGetAttr(11, 11), 0x1E);
  EXPECT_EQ(ScreenGetAttr(11, 12), 8);
  EXPECT_EQ(ScreenReadText(6, 31, 2), "xx");  // characters unchanged

  int h2 = 0;
  // This window overlaps the first, so it is closed first: each close puts back what its own
  // window covered.
  WINDOWOP(h2, 5, 8, 12, 20, 40, "");
  EXPECT_EQ(h2, 5);
  WINDOWOP(h2, 0, 0, 0, 0, 0, "");
  EXPECT_EQ(ScreenReadText(5, 10, 1), Cp({214}));
  WINDOWOP(h, 0, 0, 0, 0, 0, "");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(ScreenTestRow(r), std::string(80, 'x')) << r;
  // Row 11, column 32 is the corner of the shadow, so the colours beneath the shadow must come
  // back too.
  EXPECT_EQ(ScreenGetAttr(11, 32), 0x1E);
  EXPECT_FALSE(UIWIN.Windows[6].InUse);
}

TEST_F(Dialogs, WindowsAtTheEdgesHaveNoShadow) {
  // Top, bottom, left, right. A shadow needs one row below and two columns at the right: bottom 25
  // leaves no row, right 79 one column, right 80 none.
  const int boxes[][4] = {{20, 25, 1, 40}, {5, 10, 1, 79}, {5, 10, 1, 80}};
  for (const auto& b : boxes) {
    int h = 0;
    WINDOWOP(h, 4, b[0], b[1], b[2], b[3], "");
    EXPECT_FALSE(UIWIN.Windows[h].Shadow) << b[1] << " " << b[3];
    WINDOWOP(h, 0, 0, 0, 0, 0, "");
  }
  int h = 0;
  // Right 78 is the last position that fits, with the shadow in columns 79 and 80.
  WINDOWOP(h, 4, 5, 10, 1, 78, "");
  EXPECT_TRUE(UIWIN.Windows[h].Shadow);
}

TEST_F(Dialogs, InvalidRequestsShowTheParameterError) {
  int h = 0;
  WINDOWOP(h, 4, 10, 5, 1, 40, "");
  // The message repeats the request: handle 6, colour 4, top 10, bottom 5, and after the 25 left 1
  // and right 40. The entry was picked but must stay free.
  EXPECT_EQ(QPRTRIM(ScreenReadText(24, 2, 78)), "PARAMETER ERROR IN WINDOWOP: 6 4 10 5/ 25 1 40");
  EXPECT_FALSE(UIWIN.Windows[6].InUse);
  DRAWFRAME(3, 8, 50, 81, 1, "");
  EXPECT_EQ(QPRTRIM(ScreenReadText(24, 2, 78)), "PARAMETER ERROR IN DRAWFRAME: 3 8/ 25 50 81");

  // A seventh window finds no free entry.
  int handles[6] = {};
  // Six windows fill the table, even on the same spot; the next request gets handle 0, which
  // stands for no window.
  for (int& x : handles) WINDOWOP(x, 4, 2, 4, 2, 10, "");
  int seventh = 0;
  WINDOWOP(seventh, 4, 2, 4, 2, 10, "");
  EXPECT_EQ(seventh, 0);
  EXPECT_EQ(ScreenReadText(24, 2, 30), "PARAMETER ERROR IN WINDOWOP: 0");
}

TEST_F(Dialogs, SingleLineFrameKeepsTheInterior) {
  // The text fills the interior, columns 5 to 10, exactly, so a frame that touched any inner cell
  // would show.
  ScreenPutText(3, 5, "abcdef", 0x07);
  DRAWFRAME(2, 4, 4, 11, 1, "");
  EXPECT_EQ(ScreenReadText(2, 4, 8), Cp({218, 196, 196, 196, 196, 196, 196, 191}));
  EXPECT_EQ(ScreenReadText(3, 4, 8), Cp({179}) + "abcdef" + Cp({179}));
  EXPECT_EQ(ScreenReadText(4, 4, 8), Cp({192, 196, 196, 196, 196, 196, 196, 217}));
}

TEST_F(Dialogs, SavedAreaRoundTrip) {
  ScreenPutText(2, 3, "hello", 0x4F);
  std::string saved;
  GETBACKGROUND(saved, 2, 3, 3, 7);
  ASSERT_GE(saved.size(), 2u);
  // The first two bytes are the spans less one, columns 7 - 3 = 4 and rows 3 - 2 = 1; pairs of
  // character and colour follow.
  EXPECT_EQ(saved[0], 4);
  EXPECT_EQ(saved[1], 1);
  // The literal is split because "e" is a hex digit and would be read as part of the escape \x4F.
  EXPECT_EQ(saved.substr(2, 4), "h\x4F" "e\x4F");
  ScreenPutText(2, 3, "XXXXX", 0x07);
  // No coordinates are passed, yet the text must return to row 2, column 3.
  PUTCOPYBOX(saved);
  EXPECT_EQ(ScreenReadText(2, 3, 5), "hello");
  EXPECT_EQ(ScreenGetAttr(2, 7), 0x4F);
  PUTCOPYBOX(std::string("\x05\x05junk", 6));  // not a saved area: ignored
  EXPECT_EQ(ScreenReadText(2, 3, 5), "hello");
  ATTRBOX(2, 3, 2, 4, 0x70);
  EXPECT_EQ(ScreenGetAttr(2, 4), 0x70);
  EXPECT_EQ(ScreenGetAttr(2, 5), 0x4F);
  EXPECT_EQ(ScreenReadText(2, 3, 2), "he");
}

TEST_F(Dialogs, ThreeLineDialogPlacement) {
  // The dialog clears itself away before it returns, so its look can only be checked in a snapshot
  // taken while it waits.
  ScreenTestSnapshots(true);
  DBOXPARMTYPE parms;
  parms.COLORIDX = 5;
  // With all four at 0 the dialog places itself and hands the position back; with no labels it
  // shows a single OK button, and with no keys queued it returns that button.
  int top = 0, bottom = 0, left = 0, right = 0;
  int b = DIALOGBOX("First line|Second|Third line here", parms, top, bottom, left, right, "", "", "");
  EXPECT_EQ(b, 1);
  EXPECT_EQ(top, 9);
  EXPECT_EQ(bottom, 15);
  // inner = MAX(15 + 4, 3 + 2 + 4) = 19; left = (78 - 19) div 2 + 1 = 30.
  EXPECT_EQ(left, 30);
  EXPECT_EQ(right, 49);
  ASSERT_GE(ScreenTestSnapshotCount(), 1);
  // Centred lines start at left + 19 div 2 - length div 2.
  EXPECT_EQ(Shown(10, 31, 19), "   First line     " + Cp({186}));
  EXPECT_EQ(Shown(11, 31, 19), "     Second       " + Cp({186}));
  EXPECT_EQ(Shown(12, 31, 19), " Third line here  " + Cp({186}));
  // gap = (19 - 6) div 2 + 1 = 7: the button starts at 38, "<" at 37.
  EXPECT_EQ(Shown(14, 31, 19), "      <OK>        " + Cp({186}));
  EXPECT_EQ(ScreenTestSnapshotAttr(0, 14, 37), 0x71);  // the current button in colour 7
  EXPECT_EQ(ScreenTestSnapshotAttr(0, 10, 34), 0x4E);  // the box in colour 5
  EXPECT_EQ(QPTRIM(ScreenTestSnapshotRow(0, 25)), "Enter=Accept");
  // Afterwards the screen and the keys are as before.
  EXPECT_EQ(ScreenTestRow(10), std::string(80, ' '));
  EXPECT_EQ(CMDKEYVALUE("\r"), 0);
}

TEST_F(Dialogs, ButtonsTabWrapAndEsc) {
  DBOXPARMTYPE parms;
  struct Case {
    const char* Keys;
    const char* B3;
    int Chosen;
  };
  // Buttons count from 1. Right, Down, Left goes 1, 2, 3, 2; Up from the first wraps to 3. Esc
  // picks a button labelled cancel in any case of letters.
  const Case cases[] = {
      {"{Tab}{Tab}{Tab}{Enter}", "Third", 1},  // Tab from the last button goes to the first
      {"{BackTab}{Enter}", "Third", 3},
      {"{Right}{Down}{Left}{Enter}", "Third", 2},
      {"{Esc}{Tab}{Enter}", "Third", 2},          // Esc without a Cancel button does nothing
      {"{Esc}", "cancel", 3},
      {"x{Up}{Enter}", "Third", 3},
  };
  for (const Case& c : cases) {
    SetUp();
    ScreenTestKeys(c.Keys);
    int top = 0, bottom = 0, left = 0, right = 0;
    EXPECT_EQ(DIALOGBOX("Choose", parms, top, bottom, left, right, "One", "Two", c.B3), c.Chosen)
        << c.Keys;
    // A dialog that closed too early, say on an Esc it should ignore, would leave keys unread.
    EXPECT_EQ(ScreenTestKeysLeft(), 0) << c.Keys;
  }
}

TEST_F(Dialogs, ButtonPositions) {
  ScreenTestSnapshots(true);
  DBOXPARMTYPE parms;
  // A position given by the caller is kept. In the gap below, 5 is the letters of both labels and
  // 8 is 4 per button: 27 div 3 + 1 = 10.
  int top = 5, bottom = 9, left = 11, right = 51;
  DIALOGBOX("Left aligned", parms, top, bottom, left, right, "Yes", "No", "");
  // width 40: gap = (40 - (5 + 8)) div 3 + 1 = 10; first at 11 + 2 + 10 = 23,
  // written one column to the left; the next at 23 + 3 + 10 + 2 = 38.
  EXPECT_EQ(Shown(8, 22, 5), "<Yes>");
  EXPECT_EQ(Shown(8, 37, 4), "<No>");
  EXPECT_EQ(top, 5);
  EXPECT_EQ(Shown(6, 25, 12), "Left aligned");  // centred: 11 + 20 - 6
}

TEST_F(Dialogs, WarningBeepsAndShowsOk) {
  ScreenTestSnapshots(true);
  EXPECT_EQ(DISPWARN("Entity In Use by Another Workstation."), 1);
  EXPECT_EQ(SCREENSTATE.Beeps, 1);
  ASSERT_GE(ScreenTestSnapshotCount(), 1);
  EXPECT_NE(ScreenTestSnapshotRow(0, 11).find("Entity In Use by Another Workstation."), std::string::npos);
  EXPECT_NE(ScreenTestSnapshotRow(0, 13).find("<OK>"), std::string::npos);
}

TEST_F(Dialogs, QuestionInABox) {
  struct Case {
    const char* Keys;
    const char* Default;
    const char* Answer;
  };
  // The default decides which button comes first, so one Tab or Right always reaches the opposite
  // answer.
  const Case cases[] = {
      {"", "N", "N"},             // Cancel first and current
      {"{Tab}{Enter}", "N", "Y"},
      {"", "Y", "Y"},             // OK first
      {"{Right}{Enter}", "Y", "N"},
  };
  for (const Case& c : cases) {
    SetUp();
    ScreenTestKeys(c.Keys);
    EXPECT_EQ(ASKOPR("Replace the file?", "YN", c.Default), c.Answer) << c.Keys << c.Default;
  }
}

TEST_F(Dialogs, QuestionOnTheBottomLines) {
  ScreenTestSnapshots(true);
  const std::string q = "Terminate? N=Continue, C=Current Report, R=Remaining Reports (N/C/R)";
  // The refused x keeps the question open; the small c is accepted and returned as "C".
  ScreenTestKeys("x{Enter}c{Enter}");
  EXPECT_EQ(ASKOPR(q, "NCR", "N"), "C");
  EXPECT_EQ(SCREENSTATE.Beeps, 1);  // "X" is not an answer
  ASSERT_GE(ScreenTestSnapshotCount(), 1);
  // The default answer at column length + 3, edited in colour 3.
  EXPECT_EQ(Shown(24, 2, static_cast<int>(q.size()) + 2), q + " N");
  // The question starts in column 2 and ends at length + 1; a blank follows, then the answer.
  EXPECT_EQ(ScreenTestSnapshotAttr(0, 24, static_cast<int>(q.size()) + 3), 0x4F);
  EXPECT_EQ(ScreenTestSnapshotAttr(0, 24, 2), 0x30);  // colour 4
  EXPECT_EQ(ScreenTestSnapshotRow(0, 23).substr(0, 2), Cp({214, 196}));
  // Unattended: the default.
  SetUp();
  EXPECT_EQ(ASKOPR(q, "NCR", "N"), "N");
}

}  // namespace

#include "database/btrieve.h"
#include "database/runtime/sysctl.h"
#include "tests/support/installation.h"

namespace {

// The same question that QuestionInABox answers with buttons is here typed on row 24, because of
// the installation's setting.
TEST_F(Dialogs, YesNoQuestionOnTheBottomLinesForQz) {
  fwdtest::Installation inst({{6, "QZ"}});
  inst.Enter();
  ResetSysCtl();
  ScreenTestSnapshots(true);
  ScreenTestKeys("y{Enter}");
  EXPECT_EQ(ASKOPR("Replace the file?", "YN", "N"), "Y");
  ASSERT_GE(ScreenTestSnapshotCount(), 1);
  EXPECT_EQ(ScreenTestSnapshotRow(0, 24).substr(1, 19), "Replace the file? N");
  // SetUp does not reset these two, so a later test would inherit this installation's state.
  ResetBtrieveState();
  ResetSysCtl();
}

}  // namespace
