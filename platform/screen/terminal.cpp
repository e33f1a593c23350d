// The terminal backend: draws the cells with ncurses and reads keys raw,
// mapped to the PC's key codes.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>

#include "platform/screen/backend.h"
#include "platform/screen/screen.h"

namespace {

SCREEN* gTerm = nullptr;       // ncurses' terminal handle (kept across a shell or a chain attempt)
bool gOpen = false;
bool gUtf8 = false;            // the locale writes Unicode; otherwise line drawing by the alternate set
bool gColors16 = false;        // 16 foreground colours available
bool gHaveColor = false;
bool gHaveBlink = false;       // the terminal can blink (else blink shows as bold)
bool gRepaint = true;          // the next draw sends every cell
int gTop = 0;                  // first screen row (0-based) shown on the terminal's top line
int gDrawnLines = 0, gDrawnCols = 0;  // terminal size of the last draw
std::deque<std::string> gKeys; // keys read from the terminal, not yet taken

// How long a lone Esc waits for the rest of an escape sequence (ms). The
// environment variable ESCDELAY, which ncurses reads itself, takes precedence.
constexpr int ESC_WAIT_MS = 100;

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

// Takes the locale's character type (only LC_CTYPE: number formatting stays
// in the "C" locale) and notes whether it is UTF-8. A terminal whose locale
// is not UTF-8 is not sent UTF-8: its lines come from its own line set.
void SetCharLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  gUtf8 = cs != nullptr && std::strcmp(cs, "UTF-8") == 0;
}

// Line shapes of the alternate character set, for terminals without UTF-8.
enum Shape : char {
  NO_SHAPE, H_LINE, V_LINE, UL_CORNER, UR_CORNER, LL_CORNER, LR_CORNER, L_TEE, R_TEE, T_TEE, B_TEE,
  CROSS, SHADE, BLOCK, UP_ARROW, DOWN_ARROW, LEFT_ARROW, RIGHT_ARROW, BULLET, DEGREE, PLUS_MINUS,
  LESS_EQUAL, GREATER_EQUAL, PI_SIGN, POUND, DIAMOND
};

struct ShapeOf {
  uint8_t Cp437;
  Shape Line;
};

// Code-page-437 characters drawn from the terminal's line set. Double and
// mixed lines become the single line of the same shape.
const ShapeOf CP437_SHAPES[] = {
    {0x04, DIAMOND},     {0x07, BULLET},       {0x10, RIGHT_ARROW}, {0x11, LEFT_ARROW},
    {0x18, UP_ARROW},    {0x19, DOWN_ARROW},   {0x1A, RIGHT_ARROW}, {0x1B, LEFT_ARROW},
    {0x1E, UP_ARROW},    {0x1F, DOWN_ARROW},   {0x9C, POUND},       {0xB0, SHADE},
    {0xB1, SHADE},       {0xB2, SHADE},        {0xB3, V_LINE},      {0xB4, R_TEE},
    {0xB5, R_TEE},       {0xB6, R_TEE},        {0xB7, UR_CORNER},   {0xB8, UR_CORNER},
    {0xB9, R_TEE},       {0xBA, V_LINE},       {0xBB, UR_CORNER},   {0xBC, LR_CORNER},
    {0xBD, LR_CORNER},   {0xBE, LR_CORNER},    {0xBF, UR_CORNER},   {0xC0, LL_CORNER},
    {0xC1, B_TEE},       {0xC2, T_TEE},        {0xC3, L_TEE},       {0xC4, H_LINE},
    {0xC5, CROSS},       {0xC6, L_TEE},        {0xC7, L_TEE},       {0xC8, LL_CORNER},
    {0xC9, UL_CORNER},   {0xCA, B_TEE},        {0xCB, T_TEE},       {0xCC, L_TEE},
    {0xCD, H_LINE},      {0xCE, CROSS},        {0xCF, B_TEE},       {0xD0, B_TEE},
    {0xD1, T_TEE},       {0xD2, T_TEE},        {0xD3, LL_CORNER},   {0xD4, LL_CORNER},
    {0xD5, UL_CORNER},   {0xD6, UL_CORNER},    {0xD7, CROSS},       {0xD8, CROSS},
    {0xD9, LR_CORNER},   {0xDA, UL_CORNER},    {0xDB, BLOCK},       {0xDC, BLOCK},
    {0xDD, BLOCK},       {0xDE, BLOCK},        {0xDF, BLOCK},       {0xE3, PI_SIGN},
    {0xF1, PLUS_MINUS},  {0xF2, GREATER_EQUAL}, {0xF3, LESS_EQUAL}, {0xF8, DEGREE},
    {0xF9, BULLET},      {0xFA, BULLET},       {0xFE, BLOCK},
};

// The alternate-set character of a shape; ncurses gives the terminal's own
// or, where it has none, a plain ASCII stand-in ("+", "-", "|", ...).
chtype AcsOf(Shape s) {
  switch (s) {
    case H_LINE: return ACS_HLINE;
    case V_LINE: return ACS_VLINE;
    case UL_CORNER: return ACS_ULCORNER;
    case UR_CORNER: return ACS_URCORNER;
    case LL_CORNER: return ACS_LLCORNER;
    case LR_CORNER: return ACS_LRCORNER;
    case L_TEE: return ACS_LTEE;
    case R_TEE: return ACS_RTEE;
    case T_TEE: return ACS_TTEE;
    case B_TEE: return ACS_BTEE;
    case CROSS: return ACS_PLUS;
    case SHADE: return ACS_CKBOARD;
    case BLOCK: return ACS_BLOCK;
    case UP_ARROW: return ACS_UARROW;
    case DOWN_ARROW: return ACS_DARROW;
    case LEFT_ARROW: return ACS_LARROW;
    case RIGHT_ARROW: return ACS_RARROW;
    case BULLET: return ACS_BULLET;
    case DEGREE: return ACS_DEGREE;
    case PLUS_MINUS: return ACS_PLMINUS;
    case LESS_EQUAL: return ACS_LEQUAL;
    case GREATER_EQUAL: return ACS_GEQUAL;
    case PI_SIGN: return ACS_PI;
    case POUND: return ACS_STERLING;
    case DIAMOND: return ACS_DIAMOND;
    case NO_SHAPE: break;
  }
  return '?';
}

// A cell's character for a terminal without UTF-8: ASCII as itself, lines
// and marks from the line set, other characters in the locale's own byte
// where it has one, else "?".
chtype NarrowChar(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return b;
  if (b == 0 || b == 0xFF) return ' ';
  for (const ShapeOf& s : CP437_SHAPES)
    if (s.Cp437 == b) return AcsOf(s.Line);
  const int local = wctob(static_cast<wint_t>(ScreenCp437ToUnicode(b)));
  if (local != EOF && static_cast<unsigned char>(local) >= 0xA0) return static_cast<unsigned char>(local);
  return '?';
}

attr_t AttrOf(uint8_t a) {
  int fg = a & 15, bg = (a >> 4) & 7;
  attr_t at = A_NORMAL;
  if (a & 0x80) at |= gHaveBlink ? A_BLINK : A_BOLD;
  if (!gColors16 && fg >= 8) at |= A_BOLD;
  if (!gHaveColor) {
    // Monochrome: a light background shows reversed, an invisible field
    // (foreground = background) stays invisible.
    if (bg != 0) at |= A_REVERSE;
    if ((fg & 7) == bg && fg < 8) at |= A_INVIS;
  }
  return at;
}

void DrawCell(int termRow, int r, int c) {
  const uint8_t a = SCREENSTATE.Attrs[r][c];
  const attr_t at = AttrOf(a);
  const short pair = gHaveColor ? PairOf(a & 15, (a >> 4) & 7) : 0;
  if (gUtf8) {
    wchar_t wc[2] = {static_cast<wchar_t>(ScreenCp437ToUnicode(SCREENSTATE.Chars[r][c])), 0};
    cchar_t cc;
    setcchar(&cc, wc, at, pair, nullptr);
    mvadd_wch(termRow, c, &cc);
  } else {
    mvaddch(termRow, c, NarrowChar(SCREENSTATE.Chars[r][c]) | at | COLOR_PAIR(pair));
  }
}

// The first screen row shown. The screen sits at the top left of a larger
// terminal; a shorter one shows the bottom rows, so that the message and
// status lines stay in sight (on 24 rows: rows 2 to 25), except while the
// cursor is shown on a row above them (the debug prompt on row 1).
int TopRow() {
  int top = std::max(0, SCREENSTATE.Lines - LINES);
  if (SCREENSTATE.CursorVisible && SCREENSTATE.CursorRow - 1 < top) top = SCREENSTATE.CursorRow - 1;
  return top;
}

// Wide characters or key codes from the terminal, as wget_wch answers.
int GetEvent(bool wait, wint_t& ch) {
  nodelay(stdscr, wait ? FALSE : TRUE);
  return wget_wch(stdscr, &ch);
}

// PC scan codes of Alt + a letter (a..z) and Alt + a digit (1..9, 0).
const uint8_t ALT_LETTER_SCAN[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::string Extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Alt + a character (sent by the terminal as Esc + the character); "" for a
// character the PC keyboard has no Alt code for.
std::string AltKey(wint_t ch) {
  if (ch >= 'a' && ch <= 'z') return Extended(ALT_LETTER_SCAN[ch - 'a']);
  if (ch >= 'A' && ch <= 'Z') return Extended(ALT_LETTER_SCAN[ch - 'A']);
  if (ch >= '1' && ch <= '9') return Extended(120 + static_cast<int>(ch - '1'));
  if (ch == '0') return Extended(129);
  if (ch == '-') return Extended(130);
  if (ch == '=') return Extended(131);
  return "";
}

// The extended PC key of a curses key code; "" for keys without one.
std::string MapCursesKey(int k) {
  if (k >= KEY_F(1) && k <= KEY_F(10)) return Extended(58 + (k - KEY_F(0)));
  switch (k) {
    case KEY_F(11): return Extended(133);
    case KEY_F(12): return Extended(134);
    case KEY_UP: return Extended(72);
    case KEY_DOWN: return Extended(80);
    case KEY_LEFT: return Extended(75);
    case KEY_RIGHT: return Extended(77);
    case KEY_HOME: return Extended(71);
    case KEY_END: return Extended(79);
    case KEY_PPAGE: return Extended(73);
    case KEY_NPAGE: return Extended(81);
    case KEY_IC: return Extended(82);
    case KEY_DC: return Extended(83);
    case KEY_BTAB: return Extended(15);
    case KEY_BACKSPACE: return "\b";
    case KEY_ENTER: return "\r";
    default: return "";
  }
}

// Maps one character read from the terminal; "" when it is not a PC key.
std::string MapChar(wint_t ch) {
  if (ch == '\n' || ch == '\r') return "\r";
  if (ch == 127 || ch == 8) return "\b";
  if (ch == 3) return "\x1b";  // Ctrl-C: the Esc key (the abort question during a run)
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  int b = ScreenUnicodeToCp437(static_cast<char32_t>(ch));
  return b < 0 ? "" : std::string(1, static_cast<char>(b));
}

// Reads the rest of an escape sequence curses did not know (Esc [ and the
// parameter bytes up to the final byte; Esc O and one byte), so that it
// never arrives as typed characters. Only what has already arrived is read:
// a sequence cut short ends there.
void SkipSequence(wint_t introducer) {
  wint_t ch = 0;
  if (introducer == 'O') {
    GetEvent(false, ch);
    return;
  }
  for (int i = 0; i < 32; ++i) {
    if (GetEvent(false, ch) != OK) return;
    if (ch >= 0x40 && ch <= 0x7E) return;
  }
}

void Suspend();
void Redraw();

// One event from the terminal turned into keys on gKeys (none for an event
// that is not a key: a resize, a dropped sequence).
void DecodeEvent(int r, wint_t ch) {
  for (;;) {
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        Redraw();
        return;
      }
      std::string key = MapCursesKey(static_cast<int>(ch));
      if (!key.empty()) gKeys.push_back(key);
      return;
    }
    if (ch == 26) {  // Ctrl-Z
      Suspend();
      return;
    }
    if (ch != 27) {
      std::string key = MapChar(ch);
      if (!key.empty()) gKeys.push_back(key);
      return;
    }
    // Esc. curses has already waited ESCDELAY for a sequence it knows; what
    // came with the Esc at once is a key of its own (Alt + key) or an
    // unknown sequence; nothing at once: Esc alone.
    wint_t next = 0;
    const int n = GetEvent(false, next);
    if (n == ERR) {
      gKeys.push_back("\x1b");
      return;
    }
    if (n == KEY_CODE_YES) {  // Alt + a function or cursor key: the key itself
      r = n;
      ch = next;
      continue;
    }
    if (next == 27) {  // Esc Esc: the first is an Esc of its own
      gKeys.push_back("\x1b");
      continue;
    }
    if (next == '[' || next == 'O') {
      SkipSequence(next);
      return;
    }
    // Alt + a letter or digit; Esc with any other character is both keys.
    std::string alt = AltKey(next);
    if (!alt.empty()) {
      gKeys.push_back(alt);
      return;
    }
    gKeys.push_back("\x1b");
    r = n;
    ch = next;
  }
}

// Reads what the terminal has sent; wait: until at least one event came.
void ReadEvents(bool wait) {
  wint_t ch = 0;
  const int r = GetEvent(wait, ch);
  if (r == ERR) return;
  DecodeEvent(r, ch);
}

void Redraw() {
  gRepaint = true;
  TermDraw();
}

// Ctrl-Z: the terminal back to normal, the program stopped as the shell's
// job control does it; on resumption the screen is drawn again in full.
void Suspend() {
  endwin();
  std::fflush(stdout);
  struct sigaction dfl{}, old{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &old);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &old, nullptr);
  clearok(curscr, TRUE);
  Redraw();
}

// True when the terminal can place the cursor (TERM=dumb and printing
// terminals cannot).
bool CanAddressCursor() {
  const char* cup = tigetstr(const_cast<char*>("cup"));
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

// True when the keyboard's end of the terminal is gone (closed, hung up).
bool KeyboardGone() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || !isatty(STDIN_FILENO);
}

// The terminal went away during the run: the rest of it goes on as an
// unattended run does (nothing drawn, a wait for a key answers Enter).
void GoHeadless() {
  TermClose();
  SCREENSTATE.Backend = SCREEN_BACKEND_HEADLESS;
}

void Refuse(const char* why) { std::fprintf(stderr, "screen: %s; running without a screen\n", why); }

}  // namespace

int TermOpen(int& rows) {
  if (gOpen) {
    rows = LINES;
    return 0;
  }
  if (gTerm != nullptr) {  // back from a shell or a failed chain
    reset_prog_mode();
    clearok(curscr, TRUE);
    gOpen = true;
    gRepaint = true;
    rows = LINES;
    return 0;
  }
  SetCharLocale();
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    Refuse("TERM is not set, the terminal is unknown");
    return 1;
  }
  gTerm = newterm(nullptr, stdout, stdin);
  if (gTerm == nullptr) {
    std::fprintf(stderr, "screen: the terminal (TERM=%s) cannot be used; running without a screen\n", term);
    return 1;
  }
  set_term(gTerm);
  const bool addressable = CanAddressCursor();
  if (!addressable || LINES < SCREEN_MIN_ROWS || COLS < SCREEN_COLS) {
    int l = LINES, c = COLS;
    endwin();
    delscreen(gTerm);
    gTerm = nullptr;
    if (!addressable) {
      std::fprintf(stderr, "screen: the terminal (TERM=%s) cannot place the cursor; running without a screen\n",
                   term);
    } else {
      std::fprintf(stderr,
                   "screen: the terminal has %d rows and %d columns, at least %d rows and %d columns are "
                   "needed; running without a screen\n",
                   l, c, SCREEN_MIN_ROWS, SCREEN_COLS);
    }
    return 1;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(ESC_WAIT_MS);
  InitPairs();
  gHaveBlink = (termattrs() & A_BLINK) != 0;
  curs_set(0);
  gOpen = true;
  gRepaint = true;
  rows = LINES;
  return 0;
}

void TermClose() {
  if (!gOpen) return;
  gOpen = false;
  // Keys typed ahead belong to the program: they are dropped here rather
  // than left for the shell to run.
  flushinp();
  gKeys.clear();
  curs_set(1);
  attrset(A_NORMAL);
  endwin();
  std::fflush(stdout);
}

void TermDraw() {
  if (!gOpen) return;
  const int top = TopRow();
  if (top != gTop || LINES != gDrawnLines || COLS != gDrawnCols) gRepaint = true;
  if (gRepaint) erase();
  gTop = top;
  gDrawnLines = LINES;
  gDrawnCols = COLS;
  const int cols = std::min(SCREEN_COLS, COLS);
  for (int r = top; r < SCREENSTATE.Lines && r - top < LINES; ++r) {
    int from = 1, to = cols;
    if (!gRepaint) {
      from = std::max<int>(from, SCREENSTATE.DirtyFrom[r]);
      to = std::min<int>(to, SCREENSTATE.DirtyTo[r]);
    }
    for (int c = from; c <= to; ++c) DrawCell(r - top, r, c - 1);
  }
  gRepaint = false;
  const int cursorLine = SCREENSTATE.CursorRow - 1 - top;
  if (SCREENSTATE.CursorVisible && cursorLine >= 0 && cursorLine < LINES) {
    curs_set(1);
    move(cursorLine, std::min(SCREENSTATE.CursorCol - 1, COLS - 1));
  } else {
    curs_set(0);
  }
  refresh();
}

std::string TermReadKey(bool wait) {
  if (!gOpen) return wait ? "\r" : "";
  int idle = 0;
  while (gKeys.empty()) {
    if (!wait) {
      ReadEvents(false);
      break;
    }
    wint_t ch = 0;
    const int r = GetEvent(true, ch);
    if (r != ERR) {
      idle = 0;
      DecodeEvent(r, ch);
      continue;
    }
    // A blocking read fails when a signal came in, or when the terminal is
    // gone (closed without a hang-up signal, or the hang-up ignored).
    if (KeyboardGone() || ++idle > 1000) {
      GoHeadless();
      return "\r";
    }
  }
  if (gKeys.empty()) return "";
  std::string key = gKeys.front();
  gKeys.pop_front();
  return key;
}

bool TermKeyWaiting() {
  if (!gOpen) return false;
  if (gKeys.empty()) ReadEvents(false);
  return !gKeys.empty();
}

void TermBeep() {
  if (gOpen) beep();
}

bool TermHasColor() { return gOpen && gHaveColor; }

int TermRows() { return gOpen ? LINES : 0; }
