// The in-memory text screen, the headless keyboard and the screen log.
#include "platform/screen/screen.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/backend.h"

ScreenState SCREENSTATE;
int16_t& SCREENLINES = SCREENSTATE.Lines;

namespace {

bool InRange(int row, int col) {
  return row >= 1 && row <= SCREENSTATE.Lines && col >= 1 && col <= SCREEN_COLS;
}

void MarkDirty() { SCREENSTATE.Dirty = true; }

void MarkCellDirty(int row, int col) {
  int8_t& from = SCREENSTATE.DirtyFrom[row - 1];
  int8_t& to = SCREENSTATE.DirtyTo[row - 1];
  if (from > to) {
    from = to = static_cast<int8_t>(col);
  } else {
    from = static_cast<int8_t>(std::min<int>(from, col));
    to = static_cast<int8_t>(std::max<int>(to, col));
  }
  MarkDirty();
}

void MarkRowDirty(int row) {
  SCREENSTATE.DirtyFrom[row - 1] = 1;
  SCREENSTATE.DirtyTo[row - 1] = SCREEN_COLS;
  MarkDirty();
}

void BlankCells(int fromRow, int toRow, uint8_t attr) {
  for (int r = fromRow; r <= toRow && r <= SCREEN_MAX_LINES; ++r) {
    if (r < 1) continue;
    std::memset(SCREENSTATE.Chars[r - 1], ' ', SCREEN_COLS);
    std::memset(SCREENSTATE.Attrs[r - 1], attr, SCREEN_COLS);
    MarkRowDirty(r);
  }
}

using Clock = std::chrono::steady_clock;
Clock::time_point gLastShown;  // when the terminal was last updated
bool gCellsKept = false;       // the cells were set up by an earlier ScreenInit
bool gRefused = false;         // on a terminal, but it was refused: headless

bool gSignalsArmed = false;

// A fatal signal restores the terminal first, then takes its default course.
void OnFatalSignal(int sig) {
  TermClose();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void ArmSignals() {
  if (gSignalsArmed) return;
  gSignalsArmed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
    // A signal the caller ignores (nohup) stays ignored: a hang-up then
    // leaves the run going on without the terminal.
    if (std::signal(sig, OnFatalSignal) == SIG_IGN) std::signal(sig, SIG_IGN);
  }
  std::atexit(ScreenShutdown);
}

struct KeyName {
  const char* Name;
  const char* Code;
  int Len;
};

// Key names of FWD_KEYS and their PC codes.
const KeyName KEY_NAMES[] = {
    {"enter", "\r", 1},      {"esc", "\x1b", 1},      {"tab", "\t", 1},
    {"backtab", "\0\x0f", 2}, {"s-tab", "\0\x0f", 2},  {"bksp", "\b", 1},
    {"space", " ", 1},       {"up", "\0H", 2},        {"down", "\0P", 2},
    {"left", "\0K", 2},      {"right", "\0M", 2},     {"home", "\0G", 2},
    {"end", "\0O", 2},       {"pgup", "\0I", 2},      {"pgdn", "\0Q", 2},
    {"ins", "\0R", 2},       {"del", "\0S", 2},       {"{", "{", 1},
};

bool ParseNumber(const std::string& s, int& n) {
  if (s.empty() || s.size() > 3) return false;
  n = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + (c - '0');
  }
  return n <= 255;
}

// The PC code of one key name; false when the name is unknown.
bool KeyCode(const std::string& name, std::string& code) {
  std::string low;
  for (char c : name) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const KeyName& k : KEY_NAMES)
    if (low == k.Name) {
      code.assign(k.Code, k.Len);
      return true;
    }
  int n = 0;
  if (low.size() >= 2 && low[0] == 'f' && ParseNumber(low.substr(1), n) && n >= 1 && n <= 10) {
    code = std::string(1, '\0') + static_cast<char>(58 + n);
    return true;
  }
  if (low.size() >= 2 && low[0] == '#' && ParseNumber(low.substr(1), n)) {
    code = std::string(1, static_cast<char>(n));
    return true;
  }
  if (low.size() >= 3 && low.compare(0, 2, "0;") == 0 && ParseNumber(low.substr(2), n)) {
    code = std::string(1, '\0') + static_cast<char>(n);
    return true;
  }
  return false;
}

void TakeSnapshot() {
  if (!SCREENSTATE.KeepSnapshots) return;
  std::string snap;
  for (int r = 0; r < SCREENSTATE.Lines; ++r)
    snap.append(reinterpret_cast<const char*>(SCREENSTATE.Chars[r]), SCREEN_COLS);
  for (int r = 0; r < SCREENSTATE.Lines; ++r)
    snap.append(reinterpret_cast<const char*>(SCREENSTATE.Attrs[r]), SCREEN_COLS);
  SCREENSTATE.Snapshots.push_back(snap);
}

// Takes one key (one character, or NUL + scan code) off the headless queue.
std::string PopKey() {
  std::string& q = SCREENSTATE.KeyQueue;
  if (q.empty()) return "";
  size_t n = (q[0] == '\0' && q.size() >= 2) ? 2 : 1;
  std::string key = q.substr(0, n);
  q.erase(0, n);
  return key;
}

}  // namespace

std::string ScreenParseKeys(std::string_view spec) {
  std::string out;
  size_t i = 0;
  while (i < spec.size()) {
    if (spec[i] != '{') {
      out += spec[i++];
      continue;
    }
    size_t close = spec.find('}', i + 2);  // from i + 2, so that "{{}" names "{"
    std::string code;
    if (close != std::string_view::npos &&
        KeyCode(std::string(spec.substr(i + 1, close - i - 1)), code)) {
      out += code;
      i = close + 1;
    } else {
      out += spec[i++];  // not a key name: the brace stands for itself
    }
  }
  return out;
}

int ScreenInit() {
  if (SCREENSTATE.Backend != SCREEN_BACKEND_NONE) return 0;
  if (const char* log = std::getenv("FWD_SCREEN_LOG")) SCREENSTATE.LogPath = log;
  if (const char* keys = std::getenv("FWD_KEYS")) SCREENSTATE.KeyQueue += ScreenParseKeys(keys);
  // After a shell or a failed chain the terminal comes back to the same
  // cells: only the first start blanks them.
  if (!gCellsKept) BlankCells(1, SCREEN_MAX_LINES, 0x07);
  gCellsKept = true;
  SCREENSTATE.Backend = SCREEN_BACKEND_HEADLESS;
  const char* mode = std::getenv("FWD_SCREEN");
  bool headless = mode != nullptr && std::strcmp(mode, "headless") == 0;
  if (headless || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return 0;
  int rows = 0;
  if (TermOpen(rows) != 0) {
    // Keys typed at the refused terminal are the program's: dropped at the
    // end rather than left for the shell.
    if (!gRefused) std::atexit(ScreenShutdown);
    gRefused = true;
    return 1;
  }
  SCREENSTATE.Backend = SCREEN_BACKEND_TERMINAL;
  // Keys queued from FWD_KEYS are not used on a terminal: the user types.
  SCREENSTATE.KeyQueue.clear();
  ArmSignals();
  MarkDirty();
  ScreenFlush();
  return 0;
}

void ScreenShutdown() {
  if (SCREENSTATE.Backend == SCREEN_BACKEND_TERMINAL) {
    TermClose();
    SCREENSTATE.Backend = SCREEN_BACKEND_NONE;
  } else if (gRefused && isatty(STDIN_FILENO)) {
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
}

int ScreenBackend() {
  if (SCREENSTATE.Backend == SCREEN_BACKEND_NONE) ScreenInit();
  return SCREENSTATE.Backend;
}

bool ScreenHasColor() {
  return ScreenBackend() != SCREEN_BACKEND_TERMINAL || TermHasColor();
}

int ScreenTerminalRows() {
  return ScreenBackend() == SCREEN_BACKEND_TERMINAL ? TermRows() : 0;
}

void ScreenSetLines(int rows) {
  rows = std::clamp(rows, 25, SCREEN_MAX_LINES);
  if (SCREENSTATE.Backend == SCREEN_BACKEND_TERMINAL) rows = std::min(rows, std::max(25, TermRows()));
  if (rows > SCREENSTATE.Lines) BlankCells(SCREENSTATE.Lines + 1, rows, 0x07);
  SCREENSTATE.Lines = static_cast<int16_t>(rows);
  SCREENSTATE.CursorRow = std::min(SCREENSTATE.CursorRow, rows);
  MarkDirty();
}

uint8_t ScreenMakeAttr(int fg, int bg) {
  int blink = (fg & 16) ? 0x80 : 0;
  return static_cast<uint8_t>(blink | ((bg & 7) << 4) | (fg & 15));
}

void ScreenColor(int fg, int bg) { SCREENSTATE.CurrentAttr = ScreenMakeAttr(fg, bg); }

void ScreenSetAttrCurrent(uint8_t attr) { SCREENSTATE.CurrentAttr = attr; }

void ScreenLocate(int row, int col, int visible) {
  SCREENSTATE.CursorRow = std::clamp(row, 1, static_cast<int>(SCREENSTATE.Lines));
  SCREENSTATE.CursorCol = std::clamp(col, 1, SCREEN_COLS);
  if (visible == 0) SCREENSTATE.CursorVisible = false;
  if (visible == 1) SCREENSTATE.CursorVisible = true;
  MarkDirty();
}

void ScreenPutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (!InRange(row, col)) return;
  uint8_t& c = SCREENSTATE.Chars[row - 1][col - 1];
  uint8_t& a = SCREENSTATE.Attrs[row - 1][col - 1];
  if (c == ch && a == attr) return;  // rewriting what is shown sends nothing
  c = ch;
  a = attr;
  MarkCellDirty(row, col);
}

void ScreenPutText(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > SCREENSTATE.Lines) return;
  // The cells within the screen, written in one pass; only the changed ones
  // widen the row's dirty span (the projection writes its year line every
  // projected year, mostly the same cells).
  const long first = std::max<long>(col, 1);
  const long last = std::min<long>(static_cast<long>(col) + static_cast<long>(text.size()) - 1, SCREEN_COLS);
  uint8_t* chars = SCREENSTATE.Chars[row - 1];
  uint8_t* attrs = SCREENSTATE.Attrs[row - 1];
  long changedFrom = 0, changedTo = -1;
  for (long c = first; c <= last; ++c) {
    const auto ch = static_cast<uint8_t>(text[static_cast<size_t>(c - col)]);
    if (chars[c - 1] == ch && attrs[c - 1] == attr) continue;  // rewriting what is shown sends nothing
    chars[c - 1] = ch;
    attrs[c - 1] = attr;
    if (changedTo < changedFrom) changedFrom = c;
    changedTo = c;
  }
  if (changedTo >= changedFrom) {
    MarkCellDirty(row, static_cast<int>(changedFrom));
    MarkCellDirty(row, static_cast<int>(changedTo));
  }
  ScreenRefresh();
}

void ScreenPrint(std::string_view text) {
  int row = SCREENSTATE.CursorRow, col = SCREENSTATE.CursorCol;
  size_t n = std::min(text.size(), static_cast<size_t>(SCREEN_COLS - col + 1));
  ScreenPutText(row, col, text.substr(0, n), SCREENSTATE.CurrentAttr);
  // The cursor stays on the row: BASIC would wrap, the toolkit never asks it to.
  SCREENSTATE.CursorCol = std::min(SCREEN_COLS, col + static_cast<int>(n));
  ScreenRefresh();
}

uint8_t ScreenGetChar(int row, int col) {
  return InRange(row, col) ? SCREENSTATE.Chars[row - 1][col - 1] : 0;
}

uint8_t ScreenGetAttr(int row, int col) {
  return InRange(row, col) ? SCREENSTATE.Attrs[row - 1][col - 1] : 0;
}

void ScreenSetAttr(int row, int col, uint8_t attr) {
  if (!InRange(row, col)) return;
  uint8_t& a = SCREENSTATE.Attrs[row - 1][col - 1];
  if (a == attr) return;
  a = attr;
  MarkCellDirty(row, col);
}

std::string ScreenReadText(int row, int col, int len) {
  std::string out;
  for (int i = 0; i < len; ++i) {
    int c = col + i;
    if (c > SCREEN_COLS) break;
    out += static_cast<char>(ScreenGetChar(row, c));
  }
  return out;
}

void ScreenClear() {
  BlankCells(1, SCREENSTATE.Lines, SCREENSTATE.CurrentAttr);
  SCREENSTATE.CursorRow = 1;
  SCREENSTATE.CursorCol = 1;
  MarkDirty();
  ScreenRefresh();
}

void ScreenFlush() {
  if (SCREENSTATE.Backend != SCREEN_BACKEND_TERMINAL || !SCREENSTATE.Dirty) return;
  SCREENSTATE.Dirty = false;
  TermDraw();
  for (int r = 0; r < SCREEN_MAX_LINES; ++r) {
    SCREENSTATE.DirtyFrom[r] = SCREEN_COLS + 1;
    SCREENSTATE.DirtyTo[r] = 0;
  }
  gLastShown = Clock::now();
}

void ScreenRefresh() {
  if (SCREENSTATE.Backend != SCREEN_BACKEND_TERMINAL || !SCREENSTATE.Dirty) return;
  constexpr auto gap = std::chrono::microseconds(1000000 / SCREEN_REFRESH_PER_SECOND);
  if (Clock::now() - gLastShown < gap) return;
  ScreenFlush();
}

std::string ScreenInkey() {
  if (ScreenBackend() == SCREEN_BACKEND_TERMINAL) {
    ScreenFlush();
    return TermReadKey(false);
  }
  if (!SCREENSTATE.KeyQueue.empty()) TakeSnapshot();
  return PopKey();
}

std::string ScreenWaitKey() {
  if (ScreenBackend() == SCREEN_BACKEND_TERMINAL) {
    ScreenFlush();
    return TermReadKey(true);
  }
  TakeSnapshot();
  std::string key = PopKey();
  return key.empty() ? std::string("\r") : key;
}

bool ScreenKeyWaiting() {
  if (ScreenBackend() == SCREEN_BACKEND_TERMINAL) {
    // The asset loop asks after every asset: the place to show its progress.
    ScreenRefresh();
    return TermKeyWaiting();
  }
  return !SCREENSTATE.KeyQueue.empty();
}

void ScreenBeep() {
  ++SCREENSTATE.Beeps;
  if (SCREENSTATE.Backend == SCREEN_BACKEND_TERMINAL) {
    ScreenFlush();  // a beep calls attention to what is shown
    TermBeep();
  }
}

void ScreenLogText(std::string_view text) {
  if (SCREENSTATE.LogPath.empty()) return;
  size_t end = text.find_last_not_of(' ');
  if (end == std::string_view::npos) return;
  if (std::FILE* f = std::fopen(SCREENSTATE.LogPath.c_str(), "a")) {
    std::fwrite(text.data(), 1, end + 1, f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

void ScreenTestReset(int lines) {
  ScreenShutdown();
  SCREENSTATE.Lines = static_cast<int16_t>(std::clamp(lines, 25, SCREEN_MAX_LINES));
  BlankCells(1, SCREEN_MAX_LINES, 0x07);
  SCREENSTATE.CursorRow = 1;
  SCREENSTATE.CursorCol = 1;
  SCREENSTATE.CursorVisible = false;
  SCREENSTATE.CurrentAttr = 0x07;
  SCREENSTATE.Backend = SCREEN_BACKEND_HEADLESS;
  SCREENSTATE.KeyQueue.clear();
  SCREENSTATE.LogPath.clear();
  SCREENSTATE.Dirty = false;
  SCREENSTATE.Beeps = 0;
  SCREENSTATE.KeepSnapshots = false;
  SCREENSTATE.Snapshots.clear();
}

void ScreenTestKeys(std::string_view spec) { SCREENSTATE.KeyQueue += ScreenParseKeys(spec); }

std::string ScreenTestRow(int row) { return ScreenReadText(row, 1, SCREEN_COLS); }

int ScreenTestKeysLeft() {
  int n = 0;
  for (size_t i = 0; i < SCREENSTATE.KeyQueue.size(); ++i, ++n)
    if (SCREENSTATE.KeyQueue[i] == '\0') ++i;
  return n;
}

void ScreenTestSnapshots(bool on) {
  SCREENSTATE.KeepSnapshots = on;
  SCREENSTATE.Snapshots.clear();
}

int ScreenTestSnapshotCount() { return static_cast<int>(SCREENSTATE.Snapshots.size()); }

std::string ScreenTestSnapshotRow(int i, int row) {
  if (i < 0 || i >= ScreenTestSnapshotCount() || row < 1 || row > SCREENSTATE.Lines) return "";
  return SCREENSTATE.Snapshots[static_cast<size_t>(i)].substr(static_cast<size_t>(row - 1) * SCREEN_COLS,
                                                             SCREEN_COLS);
}

uint8_t ScreenTestSnapshotAttr(int i, int row, int col) {
  if (i < 0 || i >= ScreenTestSnapshotCount() || row < 1 || row > SCREENSTATE.Lines || col < 1 ||
      col > SCREEN_COLS)
    return 0;
  size_t at = static_cast<size_t>(SCREENSTATE.Lines + row - 1) * SCREEN_COLS + static_cast<size_t>(col - 1);
  return static_cast<uint8_t>(SCREENSTATE.Snapshots[static_cast<size_t>(i)][at]);
}
