// Screen set-up, colour table, formatted field output, message and status
// lines.
#include "ui/message.h"

#include <algorithm>
#include <cctype>

#include "database/runtime/trace.h"
#include "database/runtime/sysctl.h"
#include "platform/dos/dos.h"
#include "util/numtext.h"
#include "util/util.h"


UiMessageState UIMSG;
COLORS (&SCRCLR)[SCRCLR_COUNT] = UIMSG.SCRCLR;

namespace {

// The two columns of the colour table: colour display, and the others (with
// the entries that differ on a colour adapter in a black-and-white mode).
struct ColorRow {
  int16_t ColorFG, ColorBG, OtherFG, OtherBG, BwFG, BwBG;
};
const ColorRow COLOR_TABLE[SCRCLR_COUNT] = {
    {0, 3, 0, 7, 0, 7},     {0, 7, 7, 0, 7, 0},    {11, 1, 1, 0, 7, 1},   {15, 4, 0, 7, 0, 7},
    {0, 3, 10, 0, 10, 0},   {14, 4, 0, 7, 0, 7},   {0, 0, 0, 0, 0, 0},    {1, 7, 10, 0, 10, 0},
    {11, 1, 10, 0, 10, 0},  {7, 1, 0, 7, 0, 7},    {14, 1, 15, 7, 15, 7}, {8, 1, 8, 7, 8, 7},
    {1, 7, 7, 0, 7, 0},     {14, 7, 15, 7, 15, 0}, {8, 7, 8, 7, 8, 7},    {8, 3, 7, 0, 7, 0},
    {14, 3, 15, 0, 15, 0},  {14, 3, 9, 0, 7, 0},
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string FitRight(std::string_view s, int width) {  // cut or blank-pad on the right
  std::string out(s.substr(0, static_cast<size_t>(std::max(0, width))));
  out.resize(static_cast<size_t>(std::max(0, width)), ' ');
  return out;
}

std::string JustifyRight(std::string_view s, int width) {
  if (static_cast<int>(s.size()) >= width) return std::string(s);
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + std::string(s);
}

// The picture without its edit mask, and the mask itself ("" when none).
void SplitPicture(std::string_view picture, std::string& letters, std::string& mask) {
  letters.assign(picture);
  mask.clear();
  size_t open = picture.find('\'');
  if (open == std::string_view::npos) return;
  size_t close = picture.find('\'', open + 1);
  if (close == std::string_view::npos) return;
  mask.assign(picture.substr(open + 1, close - open - 1));
  letters.assign(std::string(picture.substr(0, open)) + std::string(picture.substr(close + 1)));
}

bool Has(const std::string& letters, char c) {
  for (char l : letters)
    if (std::toupper(static_cast<unsigned char>(l)) == c) return true;
  return false;
}

// Applies an edit mask from its right end, consuming the value from its
// right end (see PRINTFIELDS).
std::string ApplyMask(std::string_view mask, std::string_view valueIn) {
  std::string value = QPTRIM(valueIn);
  if (!value.empty() && value[0] == '0') value[0] = ' ';
  std::string out(mask.size(), ' ');
  long v = static_cast<long>(value.size()) - 1;
  for (long m = static_cast<long>(mask.size()) - 1; m >= 0; --m) {
    char mc = mask[static_cast<size_t>(m)];
    bool left = v >= 0;
    if (mc == '#') {
      out[static_cast<size_t>(m)] = left ? value[static_cast<size_t>(v--)] : '0';
    } else if (mc == 'Z') {
      out[static_cast<size_t>(m)] = left ? value[static_cast<size_t>(v--)] : ' ';
    } else if (mc == ',' || mc == '.') {
      if (!left) {
        out[static_cast<size_t>(m)] = ' ';
      } else {
        out[static_cast<size_t>(m)] = mc;
        if (value[static_cast<size_t>(v)] == mc) --v;
      }
    } else {
      out[static_cast<size_t>(m)] = mc;
    }
  }
  size_t first = out.find_first_not_of(' ');
  if (first != std::string::npos && out[first] == '.') return std::string(out.size(), ' ');
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '-' && out[i + 1] == ',') {
      out[i] = ' ';
      out[i + 1] = '-';
    }
  return out;
}

// Test-flag hook of the message and status lines.
void TestFlagHook(std::string_view tag, std::string_view text) {
  if (TESTFLAG == 0 || TESTFLAG == 1 || TESTFLAG % 10 == 0) return;
  if (text.empty() || text.find(UIMSG.TraceFilter) == std::string_view::npos) return;
  DOTESTFLAGSTUFF(tag, text);
}

void SetColorIdx(int colorIdx, int mode) {
  if (colorIdx < 0 || colorIdx >= SCRCLR_COUNT) return;  // keeps the current colour
  if (mode == PF_SAMECOLOR && colorIdx == UIMSG.LastColorIdx) return;
  int fg = SCRCLR[colorIdx].FG, bg = SCRCLR[colorIdx].BG;
  if (mode == PF_BLINK) fg += 16;
  if (mode == PF_INVISIBLE) fg = bg;
  ScreenColor(fg, bg);
  // Only a plain set is remembered: a blinking or invisible one must be set
  // again by a later mode-6 call of the same index.
  UIMSG.LastColorIdx = (mode == PF_WRITE || mode == PF_SAMECOLOR) ? colorIdx : -1;
}

}  // namespace

void ResetUiMessageState() {
  UIMSG = UiMessageState{};
  SETSCREENCOLORS(DISPLAY_COLOR);
}

void SETSCREENCOLORS(int displayType) {
  const TraceToolkit trace("QSCREEN/SetScreenColors");
  for (int i = 0; i < SCRCLR_COUNT; ++i) {
    const ColorRow& r = COLOR_TABLE[i];
    if (displayType == DISPLAY_COLOR) {
      SCRCLR[i] = {r.ColorFG, r.ColorBG};
    } else if (displayType == DISPLAY_COLOR_BW) {
      SCRCLR[i] = {r.BwFG, r.BwBG};
    } else {
      SCRCLR[i] = {r.OtherFG, r.OtherBG};
    }
  }
}

namespace {
// Display detection on this platform: a colour terminal (or no terminal)
// answers 7, as a VGA would, so that the extended-lines request can use the
// terminal's rows; a terminal without colours answers 1 (monochrome).
int DetectDisplay() { return ScreenHasColor() ? 7 : 1; }
}  // namespace

int SCREENSET() {
  const TraceToolkit trace("QSCREEN/ScreenSet%");
  ScreenInit();
  std::string item2 = SYS(2);
  int type = 0;
  if (item2.size() >= 4 && item2[3] >= '1' && item2[3] <= '7') type = item2[3] - '0';
  if (type < 1 || type > 7) type = DetectDisplay();
  if (type > 3) type = 3;
  SCREENLINES = 25;
  ScreenSetLines(25);
  if (type == DISPLAY_COLOR && item2.size() >= 5 && (item2[4] == 'X')) {
    int again = DetectDisplay();
    if ((again == 5 || again == 7) && ScreenTerminalRows() > 25)
      ScreenSetLines(ScreenTerminalRows());
  }
  SETSCREENCOLORS(type);
  UIMSG.DisplayType = static_cast<int16_t>(type);
  if (TESTFLAG != 0) UIMSG.TraceFilter = DosEnviron("TESTFILT");
  return type;
}

std::string FORMATFIELD(int width, std::string_view picture, std::string_view value) {
  if (width < 0) width = 0;
  if (picture.empty()) return FitRight(value, width);
  std::string letters, mask;
  SplitPicture(picture, letters, mask);
  int decimals = -1;
  for (char c : letters)
    if (c >= '0' && c <= '9') {
      decimals = c - '0';
      break;
    }
  size_t point = mask.find('.');
  if (point != std::string::npos) decimals = static_cast<int>(mask.size() - point - 1);

  std::string text;
  if (Has(letters, 'N') || decimals >= 0) {
    int intDigits = 0, decDigits = 0, negative = 0;
    if (VERIFYNUMERIC(value, intDigits, decDigits, negative) != 0) {
      text.assign(static_cast<size_t>(width), '*');
    } else {
      std::string r = ROUND(value, decDigits, decimals >= 0 ? decimals : decDigits);
      if (!mask.empty()) r = ApplyMask(mask, r);
      // A mask wider than the field loses leading blanks first.
      while (static_cast<int>(r.size()) > width && !r.empty() && r[0] == ' ') r.erase(0, 1);
      if (static_cast<int>(r.size()) > width)
        text.assign(static_cast<size_t>(width), '*');
      else
        text = JustifyRight(r, width);
    }
  } else {
    std::string r = mask.empty() ? std::string(value) : ApplyMask(mask, value);
    text = FitRight(r, width);
  }

  if (Has(letters, 'D') && width > 6) {
    double n = NumValue(value);
    if (n >= 1 && n <= 9999) text = FitRight("various", width);
    if (n == -1) text = FitRight("none", width);
  }
  if (Has(letters, 'H') && NumValue(value) == -1) text = FitRight("none", width);
  if (Has(letters, 'I')) {
    size_t last = text.find_last_not_of(' ');
    std::string hidden = last == std::string::npos ? std::string() : std::string(last + 1, '*');
    text = FitRight(hidden, width);
  }
  return text;
}

void PRINTFIELDS(int row, int col, int width, int colorIdx, int mode, std::string_view picture,
                 std::string& value) {
  const TraceToolkit trace("QSCREEN/PrintFields");
  std::string text = FORMATFIELD(width, picture, value);
  if (mode == PF_RETURN) {
    value = text;
    return;
  }
  if (mode == PF_BUFFER) {
    UIMSG.FormatBuffer = text;
    return;
  }
  ScreenLocate(row, col, 0);
  SetColorIdx(colorIdx, mode);
  ScreenPrint(text);
}

void PRINTFIELDS(int row, int col, int width, int colorIdx, int mode, std::string_view picture,
                 std::string_view value) {
  std::string v(value);
  PRINTFIELDS(row, col, width, colorIdx, mode, picture, v);
}

void DISPMESSAGE(std::string& message) {
  const TraceToolkit trace("QSCREEN/DispMessage");
  std::string status;
  if (!message.empty() && message[0] == 27) {
    message.erase(0, 1);
    status = " Esc=Cancel";
  }
  std::string upper = Upper(message);
  PRINTFIELDS(SCREENLINES - 1, 2, 78, 7, PF_WRITE, "", upper);
  PRINTFIELDS(SCREENLINES, 1, 80, 0, PF_SAMECOLOR, "", status);
  UIMSG.StatusWidth = 0;
  ScreenLocate(1, 2, 0);
  ScreenLogText(upper);
  ScreenLogText(status);
  // A message tells what the program goes on to do, perhaps for a while
  // without another write: shown now, not at the next write.
  ScreenFlush();
  TestFlagHook("DM", message);
}

void DISPMESSAGE(std::string_view message) {
  std::string m(message);
  DISPMESSAGE(m);
}

void DISPSTATUS(std::string_view text) {
  const TraceToolkit trace("QSCREEN/DispStatus");
  int w = static_cast<int>(text.size()) + 1;
  w = std::min(std::max(w, UIMSG.StatusWidth), 78);
  std::string field = " " + std::string(text);
  PRINTFIELDS(SCREENLINES - 1, 80 - w, w, 1, PF_WRITE, "", field);
  UIMSG.StatusWidth = w;
  ScreenLocate(1, 2, 0);
  ScreenLogText(text);
  ScreenFlush();
  TestFlagHook("DS", text);
}

void MOUSEBORDER(int, int, int, int) {}
void MOUSEDRIVER(int, int, int, int) {}
void MOUSEHIDE() {}
void MOUSEINIT() {}
void MOUSEPOLL(int, int, int) {}
void MOUSESHOW() {}
