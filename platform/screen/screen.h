// The PC text screen and keyboard on Linux.
//
// The screen lives in memory: SCREENLINES rows of 80 cells, each a
// code-page-437 character byte and a PC attribute byte (bits 0-3 foreground,
// 4-6 background, 7 blink), plus the cursor (position, visibility) and the
// current colour that ScreenPrint writes with. Everything the toolkit writes
// goes there first; saved window areas are copies of these cells; field input
// reads its starting text back from them. Rows and columns count from 1.
//
// Two backends show it:
// - terminal (ncurses), when standard input and output are both terminals,
//   FWD_SCREEN is not "headless" and the terminal can place the cursor:
//   cells are drawn with the matching Unicode characters in a UTF-8 locale,
//   with the terminal's line-drawing set otherwise, in 16 colours (blink as
//   blink, or bold where the terminal has none); only changed cells are
//   sent (see ScreenRefresh). Keys are read raw, without echo, and mapped to
//   PC codes (extended keys as NUL + scan code, Alt + letter as the PC's Alt
//   codes, Ctrl-C as Esc; Ctrl-Z suspends). The terminal is restored, and
//   keys typed ahead dropped, at ScreenShutdown, at normal exit, on
//   SIGINT/SIGTERM/SIGHUP/SIGQUIT (and a crash) and before a chain's exec.
//   A terminal smaller than 80 x 24 is refused: the headless backend is used
//   and ScreenInit answers 1 (with a line on stderr). On fewer rows than the
//   screen has, the bottom rows are shown (on 24: rows 2 to 25).
// - headless (otherwise, or FWD_SCREEN=headless): nothing is drawn; a key is
//   waiting only when FWD_KEYS (read once, at ScreenInit) or ScreenTestKeys
//   supplied one; a wait for a key with none left answers Enter, so an
//   unattended run never blocks.
//
// FWD_KEYS syntax: every character stands for itself except "{", which starts
// a key name ending at "}" (names in any letter case): Enter, Esc, Tab,
// BackTab (Shift-Tab), Bksp, Space, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, Ins, Del, F1 .. F10, "{" itself as "{{}", "#n" for the character of
// code n (0-255) and "0;n" for the extended key with scan code n. An unknown
// name or an unclosed brace is taken as the plain characters it consists of.
//
// FWD_SCREEN_LOG: when it names a file, every message-line and status-line
// text (ScreenLogText, called by the message-line routines) is appended to it
// as one line with trailing blanks removed; empty texts are not logged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int SCREEN_COLS = 80;
inline constexpr int SCREEN_MAX_LINES = 60;
// The smallest terminal the screen is shown on (rows; and SCREEN_COLS columns).
inline constexpr int SCREEN_MIN_ROWS = 24;

// Backend in use.
enum : int { SCREEN_BACKEND_NONE = 0, SCREEN_BACKEND_HEADLESS = 1, SCREEN_BACKEND_TERMINAL = 2 };

// Process-wide state of the screen layer: one instance, SCREENSTATE.
struct ScreenState {
  int16_t Lines = 25;                                      // SCREENLINES
  uint8_t Chars[SCREEN_MAX_LINES][SCREEN_COLS];            // CP437 character bytes
  uint8_t Attrs[SCREEN_MAX_LINES][SCREEN_COLS];            // PC attribute bytes
  int CursorRow = 1;
  int CursorCol = 1;
  bool CursorVisible = false;
  uint8_t CurrentAttr = 0x07;                              // colour of ScreenPrint
  int Backend = SCREEN_BACKEND_NONE;
  std::string KeyQueue;                                    // headless keys, PC codes
  std::string LogPath;                                     // FWD_SCREEN_LOG
  bool Dirty = false;                                      // something changed since the terminal was updated
  // Changed cells per row since the terminal was last updated: columns
  // DirtyFrom..DirtyTo (1-based; DirtyFrom > DirtyTo when the row is as shown).
  int8_t DirtyFrom[SCREEN_MAX_LINES];
  int8_t DirtyTo[SCREEN_MAX_LINES];
  int Beeps = 0;                                           // beeps so far (tests read it)
  bool KeepSnapshots = false;                              // tests: copy the screen at each key wait
  std::vector<std::string> Snapshots;                      // rows x 80 characters, then as many attributes
};
extern ScreenState SCREENSTATE;

// Number of text rows (25 unless an extended mode is chosen); an alias of
// SCREENSTATE.Lines so that every subsystem reads the one value.
extern int16_t& SCREENLINES;

// Opens the backend chosen from FWD_SCREEN and the standard streams and reads
// FWD_KEYS and FWD_SCREEN_LOG. Safe to call more than once (later calls do
// nothing). 0 = ready; 1 = a terminal was refused (too small or not
// initialisable) and the headless backend is used instead.
int ScreenInit();
// Restores the terminal (cursor shown, colours reset, cooked mode). Safe to
// call more than once and from a signal handler's path; the cells are kept,
// so a later ScreenInit may show them again.
void ScreenShutdown();
// The backend in use (SCREEN_BACKEND_*); ScreenInit runs first when needed.
int ScreenBackend();

// What the display offers: whether it shows colours (headless: yes), and
// the terminal's number of rows (0 headless).
bool ScreenHasColor();
int ScreenTerminalRows();

// Sets the number of rows (clamped to 25..SCREEN_MAX_LINES, and to what the
// terminal has); rows beyond the old count are cleared.
void ScreenSetLines(int rows);

// PC attribute from BASIC-style colours: fg 0-15 (16-31 = blinking), bg 0-7
// (8-15 taken as bg - 8).
uint8_t ScreenMakeAttr(int fg, int bg);
// Current colour for ScreenPrint and ScreenClear (BASIC COLOR).
void ScreenColor(int fg, int bg);
void ScreenSetAttrCurrent(uint8_t attr);

// Places the cursor (BASIC LOCATE); out-of-range positions are clamped to the
// screen. visible: 1 shows, 0 hides, -1 leaves it as it is.
void ScreenLocate(int row, int col, int visible = -1);

// Writes text at the cursor in the current colour, without a line end, and
// moves the cursor past it; text that would pass column 80 is cut there.
void ScreenPrint(std::string_view text);
// Writes text at a place in an attribute; the cursor does not move. Cut at
// column 80; a row outside the screen writes nothing.
void ScreenPutText(int row, int col, std::string_view text, uint8_t attr);
void ScreenPutCell(int row, int col, uint8_t ch, uint8_t attr);
// Cell access (0 for positions outside the screen).
uint8_t ScreenGetChar(int row, int col);
uint8_t ScreenGetAttr(int row, int col);
void ScreenSetAttr(int row, int col, uint8_t attr);
// The characters of a row from col, len cells (cut at column 80).
std::string ScreenReadText(int row, int col, int len);
// Blanks the whole screen in the current colour, cursor to 1,1 (BASIC CLS).
void ScreenClear();

// Shows pending changes on the terminal (no-op headless). Writing routines
// call it themselves. Only changed cells are sent, and while the program
// works (no key wait) at most SCREEN_REFRESH_PER_SECOND times a second: a
// change made sooner waits for the next write, key test or key wait.
void ScreenRefresh();
// Shows pending changes at once (a key wait does this itself).
void ScreenFlush();
inline constexpr int SCREEN_REFRESH_PER_SECOND = 25;

// Keyboard. A key is one character, or NUL + scan code for an extended key.
// "" when no key is waiting (BASIC INKEY$).
std::string ScreenInkey();
// Waits for a key and returns it; headless with none left: Enter ("\r").
std::string ScreenWaitKey();
// True when a key is waiting (the key stays waiting).
bool ScreenKeyWaiting();

// The speaker beep (the terminal's bell; nothing headless).
void ScreenBeep();

// Appends one message-line or status-line text to FWD_SCREEN_LOG.
void ScreenLogText(std::string_view text);

// Turns FWD_KEYS syntax into PC key codes (see the header comment).
std::string ScreenParseKeys(std::string_view spec);

// Unicode code point of a code-page-437 character byte, and the byte of a
// Unicode character (-1 when the code page has none).
char32_t ScreenCp437ToUnicode(uint8_t ch);
int ScreenUnicodeToCp437(char32_t u);

// ---- test API (headless) ----
// Resets the screen state: headless backend, the given rows, every cell
// blank in attribute 7, cursor at 1,1 hidden, no keys waiting, no log.
void ScreenTestReset(int lines = 25);
// Appends keys in FWD_KEYS syntax to the waiting keys.
void ScreenTestKeys(std::string_view spec);
// Row text (80 characters) and the number of keys still waiting.
std::string ScreenTestRow(int row);
int ScreenTestKeysLeft();
// Snapshots: with on, every headless key wait (ScreenWaitKey, and ScreenInkey
// when it finds a key) first copies the screen, so that a test can read what
// a dialog showed while it waited. Switching on clears earlier snapshots.
void ScreenTestSnapshots(bool on);
int ScreenTestSnapshotCount();
// Row text (80 characters) and attribute of snapshot i (0 = first).
std::string ScreenTestSnapshotRow(int i, int row);
uint8_t ScreenTestSnapshotAttr(int i, int row, int col);
