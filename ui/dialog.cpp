// Windows, frames, saved screen areas, dialog boxes with push buttons, the
// warning box and the one-letter question.
#include "ui/dialog.h"

#include <algorithm>
#include <vector>

#include "database/runtime/errors.h"
#include "database/runtime/trace.h"
#include "database/runtime/sysctl.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/message.h"
#include "util/numtext.h"
#include "util/util.h"


UiWindowState UIWIN;

void ResetUiWindowState() { UIWIN = UiWindowState{}; }

namespace {

// Frame characters: top-left, horizontal, top-right, vertical, bottom-left,
// bottom horizontal, bottom-right.
const uint8_t FRAME_DOUBLE_SIDES[7] = {214, 196, 183, 186, 211, 196, 189};
const uint8_t FRAME_SINGLE[7] = {218, 196, 191, 179, 192, 196, 217};

inline constexpr uint8_t SHADOW_ATTR = 8;  // dark grey on black

bool ValidBox(int top, int bottom, int left, int right) {
  return 0 < left && left < right && right <= 80 && 0 < top && top < bottom && bottom <= SCREENLINES;
}

void SetColorPair(int colorIdx) {
  if (colorIdx < 0 || colorIdx >= SCRCLR_COUNT) return;
  ScreenColor(SCRCLR[colorIdx].FG, SCRCLR[colorIdx].BG);
  UIMSG.LastColorIdx = -1;  // the next mode-6 field sets its colour again
}

std::string Repeat(uint8_t ch, int n) { return std::string(static_cast<size_t>(std::max(0, n)), static_cast<char>(ch)); }

void PrintAt(int row, int col, const std::string& text) {
  ScreenLocate(row, col);
  ScreenPrint(text);
}

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::vector<std::string> SplitLines(std::string_view message) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t bar = message.find('|', start);
    lines.emplace_back(message.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return lines;
}

}  // namespace

void GETBACKGROUND(std::string& saved, int top, int left, int bottom, int right) {
  const TraceToolkit trace("QWINDOW/GetBackground");
  saved.clear();
  if (bottom < top || right < left) return;
  saved += static_cast<char>(right - left);
  saved += static_cast<char>(bottom - top);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      saved += static_cast<char>(ScreenGetChar(r, c));
      saved += static_cast<char>(ScreenGetAttr(r, c));
    }
  // The place of the area follows the cells, so that PUTCOPYBOX needs
  // nothing else.
  saved += static_cast<char>(top);
  saved += static_cast<char>(left);
}

void GETCOPYBOX(std::string& saved, int top, int left, int bottom, int right) {
  GETBACKGROUND(saved, top, left, bottom, right);
}

void PUTCOPYBOX(const std::string& saved) {
  const TraceToolkit trace("QWINDOW/PutCopyBox");
  if (saved.size() < 4) return;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(saved[i]); };
  int cols = byte(0) + 1, rows = byte(1) + 1;
  if (saved.size() != 2 + static_cast<size_t>(rows * cols) * 2 + 2) return;  // not a saved area
  int top = byte(saved.size() - 2), left = byte(saved.size() - 1);
  size_t p = 2;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c, p += 2) ScreenPutCell(top + r, left + c, byte(p), byte(p + 1));
  ScreenRefresh();
}

void ATTRBOX(int top, int left, int bottom, int right, int attribute) {
  const TraceToolkit trace("QWINDOW/AttrBox");
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) ScreenSetAttr(r, c, static_cast<uint8_t>(attribute));
  ScreenRefresh();
}

void DRAWFRAME(int top, int bottom, int left, int right, int style, std::string_view title) {
  const TraceToolkit trace("QWINDOW/DrawFrame");
  if (!ValidBox(top, bottom, left, right)) {
    DISPMESSAGE("Parameter Error in DrawFrame:" + NumText(top) + NumText(bottom) + "/" +
                NumText(SCREENLINES) + NumText(left) + NumText(right));
    return;
  }
  const uint8_t* f = style == 0 ? FRAME_DOUBLE_SIDES : FRAME_SINGLE;
  int w = right - left - 1;
  PrintAt(top, left, Repeat(f[0], 1) + Repeat(f[1], w) + Repeat(f[2], 1));
  int len = static_cast<int>(title.size());
  if (len > 0 && len <= w - 2) PrintAt(top, left + (w - len - 2) / 2 + 1, " " + std::string(title) + " ");
  for (int r = top + 1; r < bottom; ++r) {
    if (style == 0) {
      PrintAt(r, left, Repeat(f[3], 1) + std::string(static_cast<size_t>(w), ' ') + Repeat(f[3], 1));
    } else {
      PrintAt(r, left, Repeat(f[3], 1));
      PrintAt(r, right, Repeat(f[3], 1));
    }
  }
  PrintAt(bottom, left, Repeat(f[4], 1) + Repeat(f[5], w) + Repeat(f[6], 1));
}

void WINDOWOP(int& handle, int colorIdx, int top, int bottom, int left, int right,
              std::string_view title) {
  const TraceToolkit trace("QWINDOW/WindowOp");
  if (handle == 0)
    for (int h = WINDOW_COUNT; h >= 1 && handle == 0; --h)
      if (!UIWIN.Windows[h].InUse) handle = h;
  bool valid = handle >= 1 && handle <= WINDOW_COUNT &&
               (UIWIN.Windows[handle].InUse || ValidBox(top, bottom, left, right));
  if (!valid) {
    DISPMESSAGE("Parameter Error in WindowOp:" + NumText(handle) + NumText(colorIdx) +
                NumText(top) + NumText(bottom) + "/" + NumText(SCREENLINES) + NumText(left) +
                NumText(right));
    return;
  }
  WindowEntry& w = UIWIN.Windows[handle];
  if (w.InUse) {
    PUTCOPYBOX(w.Saved);
    w = WindowEntry{};
    return;
  }
  w.InUse = true;
  w.Shadow = bottom < SCREENLINES && right <= 78;
  w.Top = top;
  w.Left = left;
  w.Bottom = w.Shadow ? bottom + 1 : bottom;
  w.Right = w.Shadow ? right + 2 : right;
  SetColorPair(colorIdx);
  GETBACKGROUND(w.Saved, w.Top, w.Left, w.Bottom, w.Right);
  if (w.Shadow) {
    ATTRBOX(top + 1, right + 1, bottom + 1, right + 2, SHADOW_ATTR);
    ATTRBOX(bottom + 1, left + 2, bottom + 1, right + 2, SHADOW_ATTR);
  }
  DRAWFRAME(top, bottom, left, right, 0, title);
  ScreenFlush();  // a window opens on what comes next: shown now
}

void BOXSIZE(std::string_view message, int& lines, int& longest) {
  const TraceToolkit trace("QDIALOG/BoxSize");
  std::vector<std::string> l = SplitLines(message);
  lines = static_cast<int>(l.size());
  longest = 0;
  for (const std::string& s : l) longest = std::max(longest, static_cast<int>(s.size()));
}

namespace {

// Command values of the dialog's own keys.
enum : int {
  DLG_UP = 72, DLG_LEFT = 75, DLG_DOWN = 80, DLG_RIGHT = 77, DLG_TAB = 9, DLG_BACKTAB = 15,
  DLG_ENTER = 13, DLG_ESC = 27, DLG_HELP = 59,
};

bool HelpTopicGiven(const std::string& topic) { return !QPTRIM(topic).empty(); }

void DefineDialogKeys(const DBOXPARMTYPE& parms, bool hasCancel) {
  SETCMDKEY(ExtKey(KEY_SCAN_UP), DLG_UP, "");
  SETCMDKEY(ExtKey(KEY_SCAN_LEFT), DLG_LEFT, "");
  SETCMDKEY(ExtKey(KEY_SCAN_DOWN), DLG_DOWN, "");
  SETCMDKEY(ExtKey(KEY_SCAN_RIGHT), DLG_RIGHT, "");
  SETCMDKEY("\t", DLG_TAB, "");
  SETCMDKEY(ExtKey(KEY_SCAN_BACKTAB), DLG_BACKTAB, "");
  SETCMDKEY("\r", DLG_ENTER, "Enter=Accept");
  if (HelpTopicGiven(parms.HELPSCRN)) SETCMDKEY(ExtKey(KEY_SCAN_F1), DLG_HELP, "Help");
  if (hasCancel) SETCMDKEY("\x1b", DLG_ESC, "Esc=Cancel");
}

}  // namespace

void PUSHBUTTON(std::string_view helpTopic, const DBOXPARMTYPE& parms,
                const std::string (&buttons)[3], int count, const FIELDPOSTYPE (&pos)[3],
                int& current, int& key) {
  const TraceToolkit trace("QDIALOG/PushButton");
  if (count < 1) return;
  if (current < 1 || current > count) current = 1;
  for (;;) {
    const FIELDPOSTYPE& p = pos[current - 1];
    int cmd = 0;
    INPUTFIELDS(p.ROW, p.COL, p.LENGTH, 7, PF_WRITE, "O", cmd);
    if (cmd == 0 && UIINPUT.LastKey == "\r") cmd = DLG_ENTER;  // Enter outside the table
    int previous = current;
    if (cmd == DLG_UP || cmd == DLG_LEFT || cmd == DLG_BACKTAB) {
      current = current == 1 ? count : current - 1;
    } else if (cmd == DLG_DOWN || cmd == DLG_RIGHT || cmd == DLG_TAB) {
      current = current == count ? 1 : current + 1;
    } else if (cmd == DLG_HELP) {
      int screen = 0;
      SHOWHELPTOPIC(helpTopic, screen, "");
      continue;
    } else {
      key = cmd;
      return;
    }
    const FIELDPOSTYPE& q = pos[previous - 1];
    PRINTFIELDS(q.ROW, q.COL, q.LENGTH, parms.COLORIDX, PF_WRITE, "",
                "<" + buttons[previous - 1] + ">");
  }
}

int DIALOGBOX(std::string_view message, const DBOXPARMTYPE& parms, int& top, int& bottom,
              int& left, int& right, std::string_view button1, std::string_view button2,
              std::string_view button3) {
  const TraceToolkit trace("QDIALOG/DialogBox%");
  std::string buttons[3];
  int count = 0;
  if (button1.empty()) {
    buttons[count++] = "OK";
  } else {
    buttons[count++] = std::string(button1);
    if (!button2.empty()) {
      buttons[count++] = std::string(button2);
      if (!button3.empty()) buttons[count++] = std::string(button3);
    }
  }
  int textLen = 0;
  for (int i = 0; i < count; ++i) textLen += static_cast<int>(buttons[i].size());
  int rowWidth = 3 + textLen + 4 * count;

  std::vector<std::string> lines = SplitLines(message);
  int n = static_cast<int>(lines.size()), m = 0;
  BOXSIZE(message, n, m);
  int height = 0;
  if (top == 0) {
    height = std::min(n + 3, 22);
    top = (SCREENLINES - height - 1) / 2;
    bottom = std::min(SCREENLINES - 2, top + n + 3);
    int inner = std::max(m + 4, rowWidth);
    left = (78 - std::min(78, inner)) / 2 + 1;
    right = std::min(left + inner, 80);
  } else {
    height = bottom - top;
  }
  int width = right - left;

  int handle = 0;
  WINDOWOP(handle, parms.COLORIDX, top, bottom, left, right, "");
  if (handle == 0 || !UIWIN.Windows[handle].InUse) return 1;  // the request was refused

  int written = 0;
  for (const std::string& line : lines) {
    if (written >= height - 2) break;
    int len = static_cast<int>(line.size());
    int row = top + 1 + written;
    if (len >= width - 2 || parms.STYLE == 1) {
      PRINTFIELDS(row, left + 1, std::max(0, std::min(len, width - 2)), parms.COLORIDX, PF_WRITE,
                  "", line);
    } else {
      PRINTFIELDS(row, left + width / 2 - len / 2, len, parms.COLORIDX, PF_WRITE, "", line);
    }
    ++written;
  }

  int cancel = 0;
  for (int i = 0; i < count; ++i)
    if (UpperText(buttons[i]) == "CANCEL") cancel = i + 1;

  int chosen = 1;
  if (rowWidth <= width && bottom - top + 1 >= 3) {
    CmdKeyTable saved;
    SAVEKEYS(saved, 1);
    DefineDialogKeys(parms, cancel != 0);
    FIELDPOSTYPE pos[3];
    int gap = (width - (textLen + 4 * count)) / (count + 1) + 1;
    int start = left + count + gap;
    for (int i = 0; i < count; ++i) {
      int len = static_cast<int>(buttons[i].size());
      pos[i] = {static_cast<int16_t>(bottom - 1), static_cast<int16_t>(start - 1),
                static_cast<int16_t>(len + 2)};
      PRINTFIELDS(pos[i].ROW, pos[i].COL, pos[i].LENGTH, parms.COLORIDX, PF_WRITE, "",
                  "<" + buttons[i] + ">");
      start += len + gap + 2;
    }
    SHOWKEYS();
    int current = 1;
    for (;;) {
      int key = 0;
      PUSHBUTTON(parms.HELPSCRN, parms, buttons, count, pos, current, key);
      if (key == DLG_ENTER) {
        chosen = current;
        break;
      }
      if (key == DLG_ESC && cancel != 0) {
        chosen = cancel;
        break;
      }
    }
    RESTOREKEYS(saved);
  } else {
    // No room for the buttons: the message is acknowledged with Enter (or
    // answered by Esc when there is a Cancel button).
    for (;;) {
      std::string k = ScreenWaitKey();
      if (k == "\r") break;
      if (k == "\x1b" && cancel != 0) {
        chosen = cancel;
        break;
      }
    }
  }
  WINDOWOP(handle, 0, 0, 0, 0, 0, "");
  return chosen;
}

std::string OneLineText(std::string_view message) {
  std::string out;
  for (const std::string& line : SplitLines(message)) {
    const std::string text = QPTRIM(line);
    if (text.empty()) continue;
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

namespace {
std::string LastWarning;
}  // namespace

std::string LastWarningText() { return LastWarning; }

int DISPWARN(std::string_view message) {
  const TraceToolkit trace("QDIALOG/DispWarn%");
  if (DeferredMessages != nullptr) {
    DeferredMessages->push_back({'W', std::string(message), 0, std::string(), RunErrors{}, std::string()});
    return 1;
  }
  // A run without a terminal keeps what the screen said; the driver hands
  // the reason of a failed run on.
  LastWarning = OneLineText(message);
  ScreenLogText("WARNING: " + LastWarning);
  ScreenBeep();
  DBOXPARMTYPE parms;
  parms.COLORIDX = 5;
  parms.STYLE = 0;
  parms.HELPSCRN = "     ";
  int top = 0, bottom = 0, left = 0, right = 0;
  return DIALOGBOX(message, parms, top, bottom, left, right, "OK", "", "");
}

namespace {

std::string AskInBox(std::string_view question, std::string_view defaultAnswer) {
  DBOXPARMTYPE parms;
  parms.COLORIDX = 0;
  int top = 0, bottom = 0, left = 0, right = 0;
  bool cancelFirst = UpperText(defaultAnswer.substr(0, 1)) == "N";
  int b = cancelFirst ? DIALOGBOX(question, parms, top, bottom, left, right, "Cancel", "OK", "")
                      : DIALOGBOX(question, parms, top, bottom, left, right, "OK", "Cancel", "");
  bool ok = cancelFirst ? b == 2 : b == 1;
  return ok ? "Y" : "N";
}

std::string AskOnBottomLines(std::string_view question, std::string_view allowed,
                             std::string_view defaultAnswer) {
  int handle = 0;
  WINDOWOP(handle, 4, SCREENLINES - 2, SCREENLINES, 1, 80, "");
  int qlen = static_cast<int>(question.size());
  int row = SCREENLINES - 1;
  PRINTFIELDS(row, 2, qlen, 4, PF_WRITE, "", question);
  std::string answer(defaultAnswer.substr(0, 1));
  const std::string allowedUpper = UpperText(allowed);
  for (;;) {
    PRINTFIELDS(row, qlen + 3, 1, 2, PF_WRITE, "", answer);
    int cmd = 0;
    std::string typed = INPUTFIELDS(row, qlen + 3, 1, 3, PF_WRITE, "U", cmd);
    bool enter = UIINPUT.LastKey == "\r";
    if (enter && typed.size() == 1 && allowedUpper.find(typed[0]) != std::string::npos) {
      answer = typed;
      break;
    }
    ScreenBeep();
    if (!typed.empty()) answer = typed;
    // An unattended run has nobody to answer again: it takes the default.
    if (ScreenBackend() != SCREEN_BACKEND_TERMINAL && !ScreenKeyWaiting()) {
      answer = UpperText(defaultAnswer.substr(0, 1));
      break;
    }
  }
  WINDOWOP(handle, 0, 0, 0, 0, 0, "");
  return answer;
}

}  // namespace

std::string ASKOPR(std::string_view question, std::string_view allowed,
                   std::string_view defaultAnswer) {
  const TraceToolkit trace("QDIALOG/AskOpr$");
  std::string item6 = SYS(6);
  if (allowed == "YN" && item6 != "QZ") return AskInBox(question, defaultAnswer);
  return AskOnBottomLines(question, allowed, defaultAnswer);
}
