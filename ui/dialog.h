// Pop-up windows over the text screen, dialog boxes with push buttons, the
// warning box and the one-letter question. In message texts "|" starts a new
// line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Box parameters of a dialog.
struct DBOXPARMTYPE {
  int16_t COLORIDX = 0;     // colour index of the box
  int16_t STYLE = 0;        // 1 = message lines left-aligned, otherwise centred
  std::string HELPSCRN = "     ";  // help topic shown on F1 (5 characters), blank for none
};

// Position of one push button.
struct FIELDPOSTYPE {
  int16_t ROW = 0;
  int16_t COL = 0;
  int16_t LENGTH = 0;
};

inline constexpr int WINDOW_COUNT = 6;

// One entry of the window table.
struct WindowEntry {
  bool InUse = false;
  bool Shadow = false;
  int Top = 0, Bottom = 0, Left = 0, Right = 0;  // of the saved area, shadow included
  std::string Saved;                             // GETBACKGROUND form
};

// Process-wide state of the windows: one instance, UIWIN.
struct UiWindowState {
  WindowEntry Windows[WINDOW_COUNT + 1];  // 1..6; entry 0 unused
};
extern UiWindowState UIWIN;

// Resets the window table (tests).
void ResetUiWindowState();

// Opens a window when handle is 0 or names a free entry (handle receives the
// entry), closes it when handle names an entry in use. An open draws the
// frame in the colour pair colorIdx with the title, and a drop shadow when
// bottom < SCREENLINES and right <= 78. Closes restore the screen beneath, so
// windows must be closed in the reverse order of opening.
void WINDOWOP(int& handle, int colorIdx, int top, int bottom, int left, int right,
              std::string_view title);

// Frame of style 0 (double vertical, single horizontal lines, interior
// cleared) or any other style (single lines, interior kept), in the current
// colour.
void DRAWFRAME(int top, int bottom, int left, int right, int style, std::string_view title);

// Saved screen area: byte (right - left), byte (bottom - top), then character
// and attribute of every cell row by row.
void GETBACKGROUND(std::string& saved, int top, int left, int bottom, int right);
void PUTCOPYBOX(const std::string& saved);
// The same save under its other name (left, top first as its callers pass).
void GETCOPYBOX(std::string& saved, int top, int left, int bottom, int right);

// Sets the attribute byte of every cell of the rectangle.
void ATTRBOX(int top, int left, int bottom, int right, int attribute);

// Number of lines of a "|"-separated message and the longest line's length.
void BOXSIZE(std::string_view message, int& lines, int& longest);

// Shows message in a window with up to three push buttons; returns the button
// chosen (1 to 3). top = 0 sizes and places the box itself and hands the
// coordinates back.
int DIALOGBOX(std::string_view message, const DBOXPARMTYPE& parms, int& top, int& bottom,
              int& left, int& right, std::string_view button1, std::string_view button2,
              std::string_view button3);

// One round of button selection: moves between buttons, shows help on F1,
// returns when another command key (Enter, Esc) ends it.
void PUSHBUTTON(std::string_view helpTopic, const DBOXPARMTYPE& parms,
                const std::string (&buttons)[3], int count, const FIELDPOSTYPE (&pos)[3],
                int& current, int& key);

// Beeps and shows message with an "OK" button; returns 1. The text also
// goes to the screen log (FWD_SCREEN_LOG) as "WARNING: " + its lines on one
// line, and is kept as the last warning.
int DISPWARN(std::string_view message);
// (In a worker process of the asset loop the warning is kept, not shown:
// see DeferredMessages in database/runtime/errors.h.)

// A "|"-separated dialog message as one line (its lines trimmed, joined by
// one blank).
std::string OneLineText(std::string_view message);
// The last warning shown by DISPWARN, as one line ("" when none).
std::string LastWarningText();

// Asks question; returns one of the letters of allowed (upper case). "YN"
// asks in a box with OK and Cancel unless system control item 6 is "QZ";
// other answer sets ask on the bottom lines.
std::string ASKOPR(std::string_view question, std::string_view allowed,
                   std::string_view defaultAnswer);
