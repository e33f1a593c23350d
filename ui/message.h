// Screen set-up, the colour table, formatted field output and the two bottom
// lines of the screen: the message line (row SCREENLINES - 1) and the status
// line (row SCREENLINES).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

// A colour pair: PC text colours 0 to 15.
struct COLORS {
  int16_t FG = 0;
  int16_t BG = 0;
};

inline constexpr int SCRCLR_COUNT = 18;

// Display types answered by SCREENSET.
enum : int { DISPLAY_MONO = 1, DISPLAY_COLOR_BW = 2, DISPLAY_COLOR = 3 };

// Output modes of PRINTFIELDS (and INPUTFIELDS).
enum : int {
  PF_WRITE = 0,       // write in the colour pair
  PF_BLINK = 1,       // write blinking (foreground + 16)
  PF_INVISIBLE = 2,   // foreground set to the background colour
  PF_RETURN = 3,      // do not write: the formatted text comes back in value
  PF_BUFFER = 4,      // do not write: the formatted text goes to the format buffer
  PF_SAMECOLOR = 6,   // as 0, colour not set again when the index is unchanged
  PF_NEGATE = 8,      // INPUTFIELDS: leaving at position 1 negates the command value
};

// Process-wide state of the message-line toolkit: one instance, UIMSG.
struct UiMessageState {
  COLORS SCRCLR[SCRCLR_COUNT];
  int16_t DisplayType = 0;
  std::string TraceFilter;     // TESTFILT: messages containing it reach the test-flag handler
  int LastColorIdx = -1;       // colour index PRINTFIELDS set last (-1: none yet)
  int StatusWidth = 0;         // width DISPSTATUS wrote last (0 after DISPMESSAGE)
  std::string FormatBuffer;    // output mode 4 result; starting text of hidden input
};
extern UiMessageState UIMSG;

// The colour table, indexed 0 to 17 (an alias of UIMSG.SCRCLR).
extern COLORS (&SCRCLR)[SCRCLR_COUNT];

// Resets the state to before SCREENSET (tests).
void ResetUiMessageState();

// Decides the display type and the number of lines from system control item
// 2, fills SCRCLR and takes the trace filter from TESTFILT when tracing is
// on. Opens the screen backend when not open yet. Returns the display type.
int SCREENSET();

// Fills SCRCLR for a display type (3 colour, anything else the other column).
void SETSCREENCOLORS(int displayType);

// Formats value by picture and writes it at row, col in width cells in the
// colour pair colorIdx, according to mode (see PF_*). Picture letters: N
// numeric, a digit = number of decimals, 'mask' edit mask (# Z , . and
// literals), D date field (various/none), H none for -1, I hidden entry.
void PRINTFIELDS(int row, int col, int width, int colorIdx, int mode,
                 std::string_view picture, std::string& value);
void PRINTFIELDS(int row, int col, int width, int colorIdx, int mode,
                 std::string_view picture, std::string_view value);
// The formatted text alone, as PRINTFIELDS would write it.
std::string FORMATFIELD(int width, std::string_view picture, std::string_view value);

// Writes message on the message line in capitals, " Esc=Cancel" on the
// status line when it began with the escape character (which is removed from
// the caller's text), nothing there otherwise.
void DISPMESSAGE(std::string& message);
void DISPMESSAGE(std::string_view message);

// Writes text right-aligned at the end of the message line, blanking the rest
// of a longer previous status text.
void DISPSTATUS(std::string_view text);

// This system has no mouse support: these do nothing.
void MOUSEBORDER(int top = 0, int left = 0, int bottom = 0, int right = 0);
void MOUSEDRIVER(int ax = 0, int bx = 0, int cx = 0, int dx = 0);
void MOUSEHIDE();
void MOUSEINIT();
void MOUSEPOLL(int row = 0, int col = 0, int button = 0);
void MOUSESHOW();
