// The command-key table and the one-field editor.
#include "ui/input.h"

#include <algorithm>
#include <vector>

#include "database/runtime/trace.h"
#include "ui/message.h"
#include "util/numtext.h"
#include "util/util.h"

UiInputState UIINPUT;

std::string ExtKey(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

namespace {

std::string KeyText(std::string_view key) {
  std::string k(key.substr(0, 2));
  k.resize(2, ' ');
  return k;
}

std::string LegendText(std::string_view legend) {
  std::string l(legend.substr(0, CMDKEY_LEGEND_LEN));
  l.resize(CMDKEY_LEGEND_LEN, ' ');
  return l;
}

// The fixed entry of Enter, Esc and F1..F10; 0 for any other key.
int FixedEntry(const std::string& k) {
  if (k == "\r ") return CMDKEY_ENTER;
  if (k == "\x1b ") return CMDKEY_ESC;
  if (k[0] == '\0' && k[1] >= KEY_SCAN_F1 && k[1] <= KEY_SCAN_F10) return k[1] - KEY_SCAN_F1 + 1;
  return 0;
}

bool Active(const CMDKEYTYPE& e) { return e.VALUE != 0; }

}  // namespace

void ResetUiInputState() { UIINPUT = UiInputState{}; }

void SETCMDKEY(std::string_view key, int value, std::string_view legend) {
  const TraceToolkit trace("QINPUT/SetCmdKey");
  CmdKeyTable& t = UIINPUT.Keys;
  std::string k = KeyText(key);
  int entry = FixedEntry(k);
  if (entry == 0) {
    for (int i = CMDKEY_FIRST_OTHER; i <= CMDKEY_COUNT && entry == 0; ++i)
      if (Active(t[i]) && t[i].KEY == k) entry = i;
    if (entry == 0) {
      if (value == 0) return;  // removing a key that is not there
      for (int i = CMDKEY_FIRST_OTHER; i <= CMDKEY_COUNT && entry == 0; ++i)
        if (!Active(t[i])) entry = i;
      if (entry == 0) return;  // table full
    }
  }
  t[entry].VALUE = static_cast<int16_t>(value);
  t[entry].LEGEND = LegendText(legend);
  if (value != 0) {
    t[entry].KEY = k;
    return;
  }
  t[entry].KEY = "  ";
  if (entry >= CMDKEY_FIRST_OTHER) {
    // Keep the other keys packed from entry 13 upward.
    for (int i = entry; i < CMDKEY_COUNT; ++i) t[i] = t[i + 1];
    t[CMDKEY_COUNT] = CMDKEYTYPE{};
  }
}

void SETFKEYS(std::string_view legends) {
  const TraceToolkit trace("QINPUT/SetFKeys");
  size_t start = 0;
  for (int i = 1; i <= 10; ++i) {
    if (start > legends.size()) break;
    size_t comma = legends.find(',', start);
    std::string_view item =
        legends.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    SETCMDKEY(ExtKey(KEY_SCAN_F1 + i - 1), item.empty() ? 0 : 58 + i, item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

std::string KEYLEGENDLINE() {
  const CmdKeyTable& t = UIINPUT.Keys;
  auto shown = [&](int i) { return Active(t[i]) && t[i].LEGEND[0] != ' '; };
  std::string line;
  for (int i : {CMDKEY_ENTER, CMDKEY_ESC})
    if (shown(i)) line += " " + QPRTRIM(t[i].LEGEND);
  for (int i = 1; i <= 10; ++i)
    if (shown(i)) line += " F" + NumTextTrim(i) + "=" + QPRTRIM(t[i].LEGEND);
  for (int i = CMDKEY_FIRST_OTHER; i <= CMDKEY_COUNT && Active(t[i]); ++i)
    if (shown(i)) line += " " + QPRTRIM(t[i].LEGEND);
  return line.substr(0, 80);
}

void SHOWKEYS() {
  const TraceToolkit trace("QINPUT/ShowKeys");
  std::string line = KEYLEGENDLINE();
  PRINTFIELDS(SCREENLINES, 1, 80, 0, PF_WRITE, "", line);
  PRINTFIELDS(SCREENLINES - 1, 1, 80, 1, PF_WRITE, "", "");
  ScreenLogText(line);
}

void SAVEKEYS(CmdKeyTable& saved, int flag) {
  const TraceToolkit trace("QINPUT/SaveKeys");
  std::copy(std::begin(UIINPUT.Keys), std::end(UIINPUT.Keys), std::begin(saved));
  if (flag != 0)
    for (CMDKEYTYPE& e : UIINPUT.Keys) e = CMDKEYTYPE{};
}

void RESTOREKEYS(const CmdKeyTable& saved) {
  const TraceToolkit trace("QINPUT/RestoreKeys");
  std::copy(std::begin(saved), std::end(saved), std::begin(UIINPUT.Keys));
  SHOWKEYS();
}

int CMDKEYVALUE(std::string_view key) {
  std::string k = KeyText(key);
  for (int i = 1; i <= CMDKEY_COUNT; ++i)
    if (Active(UIINPUT.Keys[i]) && UIINPUT.Keys[i].KEY == k) return UIINPUT.Keys[i].VALUE;
  return 0;
}

namespace {

bool HasLetter(std::string_view letters, char c) {
  for (char l : letters)
    if (l == c || l == c - 'A' + 'a') return true;
  return false;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// What the picture asks of the editor.
struct Picture {
  std::string Letters;  // the picture without its mask
  std::string Mask;
  bool Auto = false, DisplayOnly = false, UpperCase = false, Hidden = false;
  bool Date = false, NoneAble = false, KeepBlanks = false;
  bool Numeric = false;
  int Places = -1;      // -1: free decimals (or not numeric)
};

Picture ReadPicture(std::string_view picture) {
  Picture p;
  p.Letters.assign(picture);
  size_t open = picture.find('\'');
  size_t close = open == std::string_view::npos ? open : picture.find('\'', open + 1);
  if (close != std::string_view::npos) {
    p.Mask.assign(picture.substr(open + 1, close - open - 1));
    p.Letters = std::string(picture.substr(0, open)) + std::string(picture.substr(close + 1));
  }
  const std::string& l = p.Letters;
  p.Auto = HasLetter(l, 'A');
  p.DisplayOnly = HasLetter(l, 'O');
  p.UpperCase = HasLetter(l, 'U');
  p.Hidden = HasLetter(l, 'I');
  p.Date = HasLetter(l, 'D');
  p.NoneAble = HasLetter(l, 'H');
  p.KeepBlanks = HasLetter(l, 'C');
  for (char c : l)
    if (c >= '0' && c <= '9') {
      p.Places = c - '0';
      break;
    }
  if (p.Date) p.Places = 0;  // a date has no decimal places
  p.Numeric = p.Places >= 0 || HasLetter(l, 'N');
  return p;
}

// The positions of the field that take input (1-based): every position, or
// with a mask the "#" positions.
std::vector<int> InputSlots(const Picture& p, int width) {
  std::vector<int> slots;
  for (int i = 1; i <= width; ++i)
    if (p.Mask.empty() || (i <= static_cast<int>(p.Mask.size()) && p.Mask[static_cast<size_t>(i - 1)] == '#'))
      slots.push_back(i);
  return slots;
}

// The field text with the mask's literal characters filled in.
void FillLiterals(const Picture& p, std::string& text) {
  for (size_t i = 0; i < text.size() && i < p.Mask.size(); ++i)
    if (p.Mask[i] != '#') text[i] = p.Mask[i];
}

void ShowField(int row, int col, int width, int colorIdx, int mode, const Picture& p,
               const std::string& text) {
  int m = (mode == PF_NEGATE) ? PF_WRITE : mode;
  PRINTFIELDS(row, col, width, colorIdx, m, p.Hidden ? "I" : "", text);
}

// One round of editing: returns the key that ended it; text and the cursor
// slot (1-based position within the field) are updated.
std::string EditField(int row, int col, int width, int colorIdx, int mode, const Picture& p,
                      std::string& text, int& cursorPos, int& cmdValue) {
  std::vector<int> slots = InputSlots(p, width);
  int n = static_cast<int>(slots.size());
  int s = 0;  // slot index of the cursor, 0-based; n = past the last slot
  auto chr = [&](int i) -> char& { return text[static_cast<size_t>(slots[static_cast<size_t>(i)] - 1)]; };
  auto posOf = [&](int i) { return i < n ? slots[static_cast<size_t>(i)] : width + 1; };
  for (;;) {
    cursorPos = posOf(s);
    ShowField(row, col, width, colorIdx, mode, p, text);
    ScreenLocate(row, col + std::min(cursorPos, width) - 1, 1);
    std::string key = ScreenWaitKey();
    int value = CMDKEYVALUE(key);
    if (value != 0 || key == "\r") {
      cmdValue = value;
      return key;
    }
    if (key.size() == 2 && key[0] == '\0') {
      if (p.DisplayOnly) continue;
      switch (static_cast<unsigned char>(key[1])) {
        case KEY_SCAN_LEFT: s = std::max(0, s - 1); break;
        case KEY_SCAN_RIGHT: s = std::min(std::max(n - 1, 0), s + 1); break;
        case KEY_SCAN_HOME: s = 0; break;
        case KEY_SCAN_END: {
          int last = -1;
          for (int i = 0; i < n; ++i)
            if (chr(i) != ' ') last = i;
          s = last + 1;
          break;
        }
        case KEY_SCAN_DEL:
          if (s < n) {
            for (int i = s; i + 1 < n; ++i) chr(i) = chr(i + 1);
            chr(n - 1) = ' ';
          }
          break;
        case KEY_SCAN_INS:
          if (n == 0 || chr(n - 1) != ' ') {
            ScreenBeep();
          } else if (s < n) {
            for (int i = n - 1; i > s; --i) chr(i) = chr(i - 1);
            chr(s) = ' ';
          }
          break;
        default: break;  // other extended keys are ignored
      }
      continue;
    }
    if (key.size() != 1 || p.DisplayOnly) continue;
    char c = key[0];
    if (c == '\b') {
      if (s > 0) {
        --s;
        for (int i = s; i + 1 < n; ++i) chr(i) = chr(i + 1);
        chr(n - 1) = ' ';
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || c == 127) continue;  // other control characters
    if (s >= n) {
      ScreenBeep();  // the field is full
      continue;
    }
    chr(s) = p.UpperCase ? Upper(c) : c;
    ++s;
    if (s >= n && p.Auto) {
      // Automatic exit: typing the last position ends the input as Enter would.
      cursorPos = posOf(s);
      ShowField(row, col, width, colorIdx, mode, p, text);
      cmdValue = CMDKEYVALUE("\r");
      return "\r";
    }
  }
}

// The special answers of date and none-able fields, the blank and case rules.
std::string FinishText(const Picture& p, int width, std::string text) {
  if (!p.Mask.empty()) {
    std::string kept;
    for (size_t i = 0; i < text.size(); ++i)
      if (i < p.Mask.size() && p.Mask[i] == '#') kept += text[i];
    text = kept;
  }
  std::string t = QPTRIM(text);
  if (p.Date && width > 6) {
    double v = NumValue(t);
    if ((!t.empty() && Upper(t[0]) == 'V') || (v >= 1 && v <= 9999)) text = "1";
    else if ((!t.empty() && Upper(t[0]) == 'N') || t == "-1") text = "-1";
  }
  if (p.NoneAble && (t == "N" || t == "n" || t == "-1")) text = "-1";
  if (p.KeepBlanks) {
    text.resize(std::max(text.size(), static_cast<size_t>(width)), ' ');
  } else {
    text = QPRTRIM(text);
  }
  if (p.UpperCase)
    for (char& c : text) c = Upper(c);
  return text;
}

// Validates and rounds a numeric answer; false when it must be edited again.
bool FinishNumber(const Picture& p, int width, std::string& text) {
  int intDigits = 0, decDigits = 0, negative = 0;
  if (VERIFYNUMERIC(text, intDigits, decDigits, negative) != 0) return false;
  int places = p.Places >= 0 ? p.Places : decDigits;
  std::string t = QPTRIM(text);
  if (p.Places > 0 && t.find('.') == std::string::npos && decDigits == 0 && intDigits > 0) {
    // Implied decimals: 12345 in a 2-place field is 123.45, 5 is .05.
    t = ZEROPAD(t, std::max(static_cast<int>(t.size()), p.Places));
    size_t digitsEnd = t.size();
    while (digitsEnd > 0 && (t[digitsEnd - 1] < '0' || t[digitsEnd - 1] > '9')) --digitsEnd;
    t.insert(digitsEnd - static_cast<size_t>(p.Places), ".");
    decDigits = p.Places;
  }
  std::string r = ROUND(t, decDigits, places);
  if (static_cast<int>(r.size()) > width) return false;
  text = std::string(static_cast<size_t>(width) - r.size(), ' ') + r;
  return true;
}

}  // namespace

std::string INPUTFIELDS(int row, int col, int width, int colorIdx, int mode,
                        std::string_view picture, int& cmdValue) {
  const TraceToolkit trace("QINPUT/InputFields$");
  if (row < 1 || row > SCREENLINES) row = 1;
  if (col < 1 || col > 80) col = 1;
  if (col + width - 1 > 80) width = 80 - col;
  if (width < 0) width = 0;
  Picture p = ReadPicture(picture);
  cmdValue = 0;
  for (;;) {
    std::string text;
    if (p.Hidden || mode == PF_BUFFER) {
      text = UIMSG.FormatBuffer;
      UIMSG.FormatBuffer.clear();
    } else {
      text = ScreenReadText(row, col, width);
    }
    const std::string original = text;
    text.resize(static_cast<size_t>(width), ' ');
    int cursorPos = 1;
    std::string key;
    if (mode != PF_BUFFER) {
      FillLiterals(p, text);
      key = EditField(row, col, width, colorIdx, mode, p, text, cursorPos, cmdValue);
      bool middle = cursorPos != 1;
      if (middle && (key == "\r" || p.Numeric)) {
        for (int i = cursorPos; i <= width; ++i)
          if (p.Mask.empty() || p.Mask[static_cast<size_t>(i - 1)] == '#')
            text[static_cast<size_t>(i - 1)] = ' ';
        ShowField(row, col, width, colorIdx, mode, p, text);
      }
    }
    UIINPUT.LastKey = key;
    UIINPUT.LastCursor = cursorPos;
    text = FinishText(p, width, text);
    if (p.Numeric && !FinishNumber(p, width, text)) {
      if (mode == PF_BUFFER) {
        cmdValue = -1;
        return original;
      }
      ScreenBeep();
      // With nobody at the keyboard the field cannot be corrected: it is
      // given up as a failed validation instead of being asked for ever.
      if (ScreenBackend() != SCREEN_BACKEND_TERMINAL && !ScreenKeyWaiting()) {
        cmdValue = -1;
        return original;
      }
      continue;  // edited again, from what the screen shows
    }
    if (mode == PF_NEGATE && cursorPos == 1) cmdValue = -cmdValue;
    ScreenLocate(row, col, 0);
    if (cmdValue != -1 && mode != PF_BUFFER && p.Mask.empty())
      PRINTFIELDS(row, col, width, colorIdx, mode == PF_NEGATE ? PF_WRITE : mode, picture, text);
    return text;
  }
}
