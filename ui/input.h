// Field input and the command-key table.
//
// The command-key table lists the keys that end an input, with their legends
// (printed on the status line by SHOWKEYS) and command values. Entries 1 to
// 10 are F1 to F10, 11 is Enter, 12 is Esc; 13 to 35 hold any other keys,
// packed from 13 upward. Dialogs save the table, define their own keys and
// restore it on exit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int CMDKEY_COUNT = 35;
inline constexpr int CMDKEY_ENTER = 11;
inline constexpr int CMDKEY_ESC = 12;
inline constexpr int CMDKEY_FIRST_OTHER = 13;
inline constexpr int CMDKEY_LEGEND_LEN = 12;

// Key codes of the toolkit: the second character of an extended key.
enum : int {
  KEY_SCAN_F1 = 59, KEY_SCAN_F10 = 68, KEY_SCAN_HOME = 71, KEY_SCAN_UP = 72, KEY_SCAN_PGUP = 73,
  KEY_SCAN_LEFT = 75, KEY_SCAN_RIGHT = 77, KEY_SCAN_END = 79, KEY_SCAN_DOWN = 80,
  KEY_SCAN_PGDN = 81, KEY_SCAN_INS = 82, KEY_SCAN_DEL = 83, KEY_SCAN_BACKTAB = 15,
};

// The two-character key text of an extended key (NUL + scan code).
std::string ExtKey(int scan);

// One entry of the command-key table.
struct CMDKEYTYPE {
  std::string KEY = "  ";                             // 2 characters, blank-padded
  std::string LEGEND = std::string(CMDKEY_LEGEND_LEN, ' ');  // 12 characters
  int16_t VALUE = 0;                                   // 0 = not active
};

// A saved table, indexed 1 to 35 (element 0 unused).
using CmdKeyTable = CMDKEYTYPE[CMDKEY_COUNT + 1];

// Process-wide state of field input: one instance, UIINPUT.
struct UiInputState {
  CmdKeyTable Keys;
  std::string LastKey;   // the key that ended the last INPUTFIELDS
  int LastCursor = 1;    // the cursor position it ended at
};
extern UiInputState UIINPUT;

// Empties the command-key table (tests).
void ResetUiInputState();

// Defines key (text as a key produces it) with a command value and legend;
// value 0 removes the key.
void SETCMDKEY(std::string_view key, int value, std::string_view legend);
// Legends for F1, F2, ... separated by commas; an empty item deactivates
// that key; F-i gets the command value 58 + i.
void SETFKEYS(std::string_view legends);
// Prints the legend line on the status line and clears the message line.
void SHOWKEYS();
// The legend line SHOWKEYS prints (at most 80 characters).
std::string KEYLEGENDLINE();
// Copies the table into saved; a non-zero flag then empties the table.
void SAVEKEYS(CmdKeyTable& saved, int flag);
// Copies saved back into the table and prints the legend line.
void RESTOREKEYS(const CmdKeyTable& saved);
// The command value of an active key, 0 when the key is not in the table.
int CMDKEYVALUE(std::string_view key);

// Edits the field shown at row, col, width (starting from what the screen
// shows there) in the colour pair colorIdx; mode as in PRINTFIELDS, plus 4
// (validate the format buffer only) and 8 (leaving at position 1 negates the
// command value). Picture letters: A automatic exit, O display only, U upper
// case, I hidden, a digit = decimal places, N numeric, D date, H none-able,
// C keep trailing blanks, 'mask' edit mask. cmdValue receives the command
// value of the key that ended the input (-1: validation failed in mode 4).
std::string INPUTFIELDS(int row, int col, int width, int colorIdx, int mode,
                        std::string_view picture, int& cmdValue);
