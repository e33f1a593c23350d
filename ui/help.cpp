// Help display: a topic of a keyed help file in a scrolling window.
#include "ui/help.h"

#include <algorithm>

#include "database/btrieve.h"
#include "database/runtime/trace.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/message.h"
#include "database/runtime/sysctl.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

// Statuses of a help file that opens but cannot be used: a record of another
// length, and a header whose window does not fit the screen.
inline constexpr int HELP_BAD_RECORD = 19022;
inline constexpr int HELP_BAD_HEADER = 19030;

inline constexpr uint8_t MARK_LINE = 179, MARK_UP = 30, MARK_DOWN = 31;

struct HelpHeader {
  int W = 0, L = 0, P = 0, C = 0;
};

bool HeaderFits(const HelpHeader& h) {
  return h.W >= 1 && h.L >= 1 && h.P >= 1 && h.C >= 2 && h.W + h.C + 3 <= 80 &&
         h.L + 4 <= SCREENLINES;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Reads one record by key into data; the status of the record manager.
int ReadLine(int op, int16_t& slot, std::string& data, const std::string& key) {
  data.assign(HELP_RECORD_LEN, '\0');
  std::string keyBuffer = key;
  int s = BtrieveFar(op, slot, data, keyBuffer, 0);
  if (s == 0 && static_cast<int>(data.size()) != HELP_RECORD_LEN) s = HELP_BAD_RECORD;
  return s;
}

void PutMark(int row, int col, uint8_t mark) {
  PRINTFIELDS(row, col, 1, 4, PF_WRITE, "", std::string(1, static_cast<char>(mark)));
}

void ShowPage(int16_t& slot, const std::string& topicKey, const HelpHeader& h, int n) {
  std::string data;
  int s = ReadLine(BGETEQUAL, slot, data, topicKey + static_cast<char>(n & 0xFF));
  int markCol = h.W + h.C + 2;
  if (h.P > 1) PutMark(4, markCol, n == 1 ? MARK_LINE : MARK_UP);
  for (int i = 1; i <= h.L; ++i) {
    std::string text;
    if (s != 0 || data.compare(0, topicKey.size(), topicKey) != 0) {
      s = BSTAT_KEY_NOT_FOUND;  // the rest of the page is blank too
      text.assign(static_cast<size_t>(h.W), ' ');
    } else {
      text = data.substr(7, static_cast<size_t>(h.W));
    }
    PRINTFIELDS(i + 3, h.C, h.W + 2, 8, PF_WRITE, "", " " + text);
    if (s == 0 && i < h.L) s = ReadLine(BGETNEXT, slot, data, topicKey);
  }
  if (h.P > 1) PutMark(h.L + 3, markCol, s == BSTAT_KEY_NOT_FOUND ? MARK_LINE : MARK_DOWN);
}

// The first line shown after a key; -1 leaves, 0 ignores the key.
int NextFirstLine(const std::string& key, const HelpHeader& h, int n) {
  int k = static_cast<unsigned char>(key.back());
  int last = std::max(1, (h.P - 1) * h.L + 1);
  switch (k) {
    case 72: return std::max(n - 1, 1);
    case 80: return std::max(1, std::min(n + 1, last));
    case 81: return std::max(1, std::min(n + h.L, last));
    case 73: return std::max(n - h.L, 1);
    case 71: return 1;
    case 79: return last;
    case 27: return key == "\x1b" ? -1 : 0;
    default: return 0;
  }
}

void ShowTopic(int16_t& slot, const std::string& topicKey, const HelpHeader& h) {
  int handle = 0;
  WINDOWOP(handle, 4, 3, h.L + 4, h.C - 1, h.W + h.C + 3, "HELP");
  CmdKeyTable saved;
  SAVEKEYS(saved, 1);
  if (h.P != 1) {
    SETCMDKEY(ExtKey(KEY_SCAN_UP), KEY_SCAN_UP, std::string(1, '\x18'));
    SETCMDKEY(ExtKey(KEY_SCAN_DOWN), KEY_SCAN_DOWN, std::string(1, '\x19'));
    SETCMDKEY(ExtKey(KEY_SCAN_PGUP), KEY_SCAN_PGUP, "PgUp");
    SETCMDKEY(ExtKey(KEY_SCAN_PGDN), KEY_SCAN_PGDN, "PgDn");
    SETCMDKEY(ExtKey(KEY_SCAN_HOME), KEY_SCAN_HOME, "Home");
    SETCMDKEY(ExtKey(KEY_SCAN_END), KEY_SCAN_END, "End");
  }
  SETCMDKEY("\x1b", 27, "Esc=Cancel");
  SHOWKEYS();
  if (h.P > 1)
    for (int r = 4; r <= h.L + 3; ++r) PutMark(r, h.W + h.C + 2, MARK_LINE);
  int n = 1;
  ShowPage(slot, topicKey, h, n);
  for (;;) {
    // With nobody at the keyboard (no terminal, no keys supplied) the
    // topic is left at once instead of waiting for ever.
    if (ScreenBackend() != SCREEN_BACKEND_TERMINAL && !ScreenKeyWaiting()) break;
    std::string key = ScreenWaitKey();
    if (key.empty()) continue;
    int next = NextFirstLine(key, h, n);
    if (next < 0) break;
    if (next == 0) continue;
    n = next;
    ShowPage(slot, topicKey, h, n);
  }
  WINDOWOP(handle, 0, 0, 0, 0, 0, "");
  RESTOREKEYS(saved);
}

}  // namespace

std::string DEFAULTHELPFILE() {
  if (USINGCOMMONSOFTWARE()) return TXCMPG() + "GNHLPQ" + SYS(7);
  std::string code = SYS(18);
  return TXPROG() + code + "HLPQ" + (code == "UT" ? SYS(126) : SYS(7));
}

void SHOWHELPTOPIC(std::string_view topic, int& screen, std::string_view helpFile) {
  const TraceToolkit trace("QHELP/ShowHelpTopic");
  std::string name = helpFile.empty() ? DEFAULTHELPFILE() : std::string(helpFile);
  int16_t slot = 0;
  std::string openKey = name + " ";
  std::string none;
  int status = BtrieveFar(BOPEN, slot, none, openKey, 0);

  std::string topicKey = PADIT(topic, " ", "R", 5).substr(0, 5);
  topicKey += static_cast<char>(screen & 0xFF);
  std::string header;
  if (status == 0) status = ReadLine(BGETEQUAL, slot, header, topicKey + '\0');
  HelpHeader h;
  if (status == 0) {
    const auto b = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(header[i])); };
    h = {b(7), b(8), b(9), b(10)};
    if (!HeaderFits(h)) status = HELP_BAD_HEADER;
  }
  if (status == 0) {
    ShowTopic(slot, topicKey, h);
  } else if (Upper(name).find("HLPQ") != std::string::npos) {
    DISPWARN("Help is not available (" + std::string(topic) + "/" + NumText(screen) + "/" +
             NumText(status) + ")");
  } else {
    screen = status;
  }
  if (slot != 0) {
    std::string closeKey;
    BtrieveFar(BCLOSE, slot, none, closeKey, 0);
  }
}

std::vector<std::string> HelpTopicText(std::string_view topic, std::string_view helpFile) {
  TRACEPROC("QHELP/HelpTopicText");
  std::vector<std::string> lines;
  const std::string name = helpFile.empty() ? DEFAULTHELPFILE() : std::string(helpFile);
  int16_t slot = 0;
  std::string openKey = name + " ";
  std::string none;
  if (BtrieveFar(BOPEN, slot, none, openKey, 0) != 0) return lines;
  const std::string topicKey = PADIT(topic, " ", "R", 5).substr(0, 5) + '\0';
  std::string header, data;
  int status = ReadLine(BGETEQUAL, slot, header, topicKey + '\0');
  const int width = status == 0 ? static_cast<unsigned char>(header[7]) : 0;
  if (status == 0) status = ReadLine(BGETEQUAL, slot, data, topicKey + '\1');
  while (status == 0 && data.compare(0, topicKey.size(), topicKey) == 0) {
    std::string text = data.substr(7, static_cast<size_t>(std::clamp(width, 1, HELP_TEXT_LEN)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back(text);
    status = ReadLine(BGETNEXT, slot, data, topicKey);
  }
  std::string closeKey;
  BtrieveFar(BCLOSE, slot, none, closeKey, 0);
  return lines;
}

std::string HelpStatusTopic(int status) {
  std::string topic = NumTextTrim(status);
  if (topic.size() < 5) topic = std::string(5 - topic.size(), '0') + topic;
  return topic;
}
