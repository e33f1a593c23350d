// The terminal backend: draws the cells with ncurses and reads keys raw,
// mapped to the PC's key codes.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/screen/backend.h"
#include "platform/screen/screen.h"

namespace {

SCREEN* gTerm = nullptr;       // ncurses' terminal handle
bool gOpen = false;
bool gColors16 = false;        // 16 foreground colours available
bool gHaveColor = false;
bool gHaveBlink = false;       // the terminal can blink (else blink shows as bold)
int gPendingKey = -2;          // a key read by TermKeyWaiting, not yet taken (-2: none)
bool gPendingIsKeyCode = false;

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey) to the curses colour of the same look.
const short PC_TO_CURSES[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short PairOf(int fg, int bg) {
  if (gColors16) return static_cast<short>(1 + fg * 8 + bg);
  return static_cast<short>(1 + (fg & 7) * 8 + bg);
}

void InitPairs() {
  gHaveColor = has_colors();
  if (!gHaveColor) return;
  start_color();
  gColors16 = COLORS >= 16 && COLOR_PAIRS >= 129;
  int fgCount = gColors16 ? 16 : 8;
  for (int fg = 0; fg < fgCount; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      short cf = static_cast<short>(PC_TO_CURSES[fg & 7] + (fg >= 8 ? 8 : 0));
      init_pair(PairOf(fg, bg), cf, PC_TO_CURSES[bg]);
    }
}

// Makes the locale's character type UTF-8 where it can, for wide output.
// Only LC_CTYPE is touched: number formatting stays in the "C" locale.
void SetCharLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  if (cs == nullptr || std::strcmp(cs, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The extended PC key of a curses key code; "" for keys without one.
std::string MapCursesKey(int k) {
  auto ext = [](int scan) { return std::string(1, '\0') + static_cast<char>(scan); };
  if (k >= KEY_F(1) && k <= KEY_F(10)) return ext(58 + (k - KEY_F(0)));
  switch (k) {
    case KEY_UP: return ext(72);
    case KEY_DOWN: return ext(80);
    case KEY_LEFT: return ext(75);
    case KEY_RIGHT: return ext(77);
    case KEY_HOME: return ext(71);
    case KEY_END: return ext(79);
    case KEY_PPAGE: return ext(73);
    case KEY_NPAGE: return ext(81);
    case KEY_IC: return ext(82);
    case KEY_DC: return ext(83);
    case KEY_BTAB: return ext(15);
    case KEY_BACKSPACE: return "\b";
    case KEY_ENTER: return "\r";
    default: return "";
  }
}

// Maps one character read from the terminal; "" when it is not a PC key.
std::string MapChar(wint_t ch) {
  if (ch == '\n' || ch == '\r') return "\r";
  if (ch == 127 || ch == 8) return "\b";
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  int b = ScreenUnicodeToCp437(static_cast<char32_t>(ch));
  return b < 0 ? "" : std::string(1, static_cast<char>(b));
}

// Reads one raw event: returns OK / KEY_CODE_YES / ERR like wget_wch.
int ReadEvent(bool wait, wint_t& ch) {
  if (gPendingKey != -2) {
    ch = static_cast<wint_t>(gPendingKey);
    int r = gPendingIsKeyCode ? KEY_CODE_YES : OK;
    gPendingKey = -2;
    return r;
  }
  nodelay(stdscr, wait ? FALSE : TRUE);
  return wget_wch(stdscr, &ch);
}

}  // namespace

int TermOpen(int& rows) {
  if (gOpen) {
    rows = LINES;
    return 0;
  }
  SetCharLocale();
  gTerm = newterm(nullptr, stdout, stdin);
  if (gTerm == nullptr) {
    std::fprintf(stderr, "screen: the terminal cannot be used; running without a screen\n");
    return 1;
  }
  set_term(gTerm);
  if (LINES < 25 || COLS < SCREEN_COLS) {
    int l = LINES, c = COLS;
    endwin();
    delscreen(gTerm);
    gTerm = nullptr;
    std::fprintf(stderr,
                 "screen: the terminal has %d rows and %d columns, at least 25 by 80 are "
                 "needed; running without a screen\n",
                 l, c);
    return 1;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(50);
  InitPairs();
  gHaveBlink = (termattrs() & A_BLINK) != 0;
  curs_set(0);
  gOpen = true;
  rows = LINES;
  return 0;
}

void TermClose() {
  if (!gOpen) return;
  gOpen = false;
  curs_set(1);
  attrset(A_NORMAL);
  endwin();
  std::fflush(stdout);
}

void TermDraw() {
  if (!gOpen) return;
  int lines = SCREENSTATE.Lines < LINES ? SCREENSTATE.Lines : LINES;
  for (int r = 0; r < lines; ++r)
    for (int c = 0; c < SCREEN_COLS && c < COLS; ++c) {
      uint8_t a = SCREENSTATE.Attrs[r][c];
      int fg = a & 15, bg = (a >> 4) & 7;
      attr_t at = A_NORMAL;
      if (a & 0x80) at |= gHaveBlink ? A_BLINK : A_BOLD;
      if (!gColors16 && fg >= 8) at |= A_BOLD;
      if (!gHaveColor) {
        // Monochrome: a light background shows reversed, an invisible
        // field (foreground = background) stays invisible.
        if (bg != 0) at |= A_REVERSE;
        if ((fg & 7) == bg && fg < 8) at |= A_INVIS;
      }
      wchar_t wc[2] = {static_cast<wchar_t>(ScreenCp437ToUnicode(SCREENSTATE.Chars[r][c])), 0};
      cchar_t cc;
      setcchar(&cc, wc, at, gHaveColor ? PairOf(fg, bg) : 0, nullptr);
      mvadd_wch(r, c, &cc);
    }
  if (SCREENSTATE.CursorVisible) {
    curs_set(1);
    move(SCREENSTATE.CursorRow - 1, SCREENSTATE.CursorCol - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

std::string TermReadKey(bool wait) {
  if (!gOpen) return wait ? "\r" : "";
  for (;;) {
    wint_t ch = 0;
    int r = ReadEvent(wait, ch);
    if (r == ERR) {
      if (!wait) return "";
      continue;
    }
    std::string key;
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        TermDraw();
        continue;
      }
      key = MapCursesKey(static_cast<int>(ch));
    } else if (ch == 27) {
      // A lone Esc is the key; Esc followed at once by more input is an
      // escape sequence curses did not know: dropped.
      nodelay(stdscr, TRUE);
      wint_t next = 0;
      int n = wget_wch(stdscr, &next);
      if (n == ERR) return "\x1b";
      if (next == '[' || next == 'O') {
        for (int i = 0; i < 16; ++i) {
          if (wget_wch(stdscr, &next) == ERR) break;
          if (next >= 0x40 && next <= 0x7E) break;
        }
      }
      continue;  // Esc + another character (Alt-key): dropped as well

    } else {
      key = MapChar(ch);
    }
    if (!key.empty()) return key;
    if (!wait) return "";
  }
}

bool TermKeyWaiting() {
  if (!gOpen) return false;
  if (gPendingKey != -2) return true;
  nodelay(stdscr, TRUE);
  wint_t ch = 0;
  int r = wget_wch(stdscr, &ch);
  if (r == ERR) return false;
  gPendingKey = static_cast<int>(ch);
  gPendingIsKeyCode = r == KEY_CODE_YES;
  return true;
}

void TermBeep() {
  if (gOpen) beep();
}

bool TermHasColor() { return gOpen && gHaveColor; }

int TermRows() { return gOpen ? LINES : 0; }
