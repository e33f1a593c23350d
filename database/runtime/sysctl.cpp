// System control file: reading, items, writing back, and the directories.
#include "database/runtime/sysctl.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "database/runtime/trace.h"
#include "platform/chain/common.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "util/numtext.h"

std::string& SCARRAYBLK = COMMONBLOCK.SCARRAYBLK;
std::string& SCFILENAME = COMMONBLOCK.SCFILENAME;
int16_t& SCFILEREAD = COMMONBLOCK.SCFILEREAD;

namespace {

std::string RTrimBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string LTrimBlanks(std::string s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// BASIC PRINT with commas: each item starts in the next zone of 14 columns.
void PrintZone(std::string& line, const std::string& item) {
  const size_t next = (line.size() / 14 + 1) * 14;
  line.resize(next, ' ');
  line += item;
}

// The control-file error handler: the program cannot go on without its
// control file, so it says so and ends without chaining.
[[noreturn]] void ControlFileFatal(int err) {
  ScreenInit();  // the failure may come before the screen is set up
  ScreenBeep();
  ScreenBeep();
  const std::string first = std::string("PROGRAM EXCEPTION OCCURED IN ") + "TXSYSCIO";
  std::string second = "ERROR PROCESSING SYSTEM CONTROL " + SCFILENAME + "/";
  PrintZone(second, NumText(SCFILEREAD) + " ");
  PrintZone(second, NumText(err) + " ");
  PrintZone(second, NumText(0) + " ");
  ScreenLocate(2, 1);
  ScreenPrint(first);
  ScreenLocate(3, 1);
  ScreenPrint(second);
  ScreenLocate(4, 1);
  ScreenPrint("Press any Key to Exit");
  ScreenWaitKey();
  ProgramExit(EXIT_CONTROL_FILE, first + ": " + RTrimBlanks(second));
}

// A 1-based item's 10 characters, "" outside 1..300.
std::string Item(int n) {
  if (n < 1 || n > SYS_ITEMS) return "";
  return SCARRAYBLK.substr(static_cast<size_t>(n - 1) * SYS_ITEM_LEN, SYS_ITEM_LEN);
}

std::string Sep() { return SYS(18) == "UT" ? "\\" : ""; }

bool IsDriveLetter(const std::string& d) {
  return d.size() == 1 && std::isalpha(static_cast<unsigned char>(d[0])) && static_cast<unsigned char>(d[0]) < 128;
}

// A directory's drive item as it goes into the path. Anything but one
// letter (a "/" would make the directory a host path, an empty item a path
// relative to wherever the program runs) becomes "?", a drive that no path
// can be mapped to, so every file of that directory is refused.
std::string DriveItem(int item) {
  const std::string d = SYS(item);
  return IsDriveLetter(d) ? d : "?";
}

// The drive of the data directory: the first character of WK when it is a
// letter, else item 61.
std::string DataDrive() {
  const std::string wk = DosEnviron("WK").substr(0, 1);
  return IsDriveLetter(wk) ? wk : DriveItem(61);
}

}  // namespace

std::string SysDirectoryFault() {
  if (SCFILEREAD == 0) GETSYSARRAY();
  if (SCFILEREAD == 0) return "";  // no control file: no directories at all
  std::vector<int> items = {52, 55};
  if (!IsDriveLetter(DosEnviron("WK").substr(0, 1))) items.push_back(61);
  if (USINGCOMMONSOFTWARE()) items.push_back(89);
  for (const int item : items) {
    const std::string value = SYS(item);
    if (!IsDriveLetter(value)) {
      std::string shown;
      for (const char c : value) shown += (static_cast<unsigned char>(c) < 32) ? '?' : c;
      return "System control item " + std::to_string(item) + " (\"" + shown + "\") is not a drive letter.";
    }
  }
  return "";
}

bool SafeNamePart(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 32 || c == 127) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  return text.find("..") == std::string_view::npos;
}

std::string SysCtlPattern(std::string_view wsid) {
  if (!SafeNamePart(wsid)) return "";
  return "??fdsc" + std::string(wsid);
}

void ResetSysCtl() {
  SCARRAYBLK.assign(SYS_BLOCK_LEN, '\0');
  SCFILENAME.clear();
  SCFILEREAD = 0;
}

void GETSYSARRAY() {
  TRACEPROC("TXSYSCIO/GetSysArray");
  if (SCFILEREAD != 0) return;
  SCARRAYBLK.assign(SYS_BLOCK_LEN, '\0');
  const std::string pattern = SysCtlPattern(DosEnviron("WSID"));
  SCFILENAME = pattern.empty() ? std::string() : DosDir(pattern);
  if (SCFILENAME.empty()) return;
  const int channel = DosFreeFile();
  if (channel == 0) ControlFileFatal(DOSERR_TOO_MANY_FILES);
  SCFILEREAD = static_cast<int16_t>(channel);
  int err = DosOpen(channel, SCFILENAME, DOS_BINARY, DOS_ACCESS_READ);
  if (err != 0) ControlFileFatal(err);
  std::string data;
  err = DosGet(channel, 1, data, SYS_BLOCK_LEN);
  if (err != 0) {
    DosClose(channel);
    ControlFileFatal(err);
  }
  // A short file fills only its own bytes; the rest stays NUL.
  SCARRAYBLK.replace(0, std::min(data.size(), SCARRAYBLK.size()), data, 0,
                     std::min(data.size(), SCARRAYBLK.size()));
  err = DosClose(channel);
  if (err != 0) ControlFileFatal(err);
}

std::string SYS(int item) {
  TRACEPROC("TXSYSCIO/Sys$");
  if (SCFILEREAD == 0) GETSYSARRAY();
  return RTrimBlanks(Item(item));
}

void PUTSYS(int item, std::string_view value, std::string_view mode) {
  TRACEPROC("TXSYSCIO/PutSys");
  if (SCFILEREAD == 0) GETSYSARRAY();
  if (item < 1 || item > SYS_ITEMS) {
    MODULEERROR(5);  // illegal function call: nothing is stored
  } else {
    std::string v(value.substr(0, SYS_ITEM_LEN));
    v.resize(SYS_ITEM_LEN, ' ');
    SCARRAYBLK.replace(static_cast<size_t>(item - 1) * SYS_ITEM_LEN, SYS_ITEM_LEN, v);
  }
  if (!(mode == "W" || mode == "w") || SCFILEREAD == 0) return;
  // The name may have come with the common block: it must name a file of
  // the current directory and nothing else.
  if (SCFILENAME.empty() || !SafeNamePart(SCFILENAME)) ControlFileFatal(DOSERR_BAD_FILE_NAME);
  const int channel = DosFreeFile();
  if (channel == 0) ControlFileFatal(DOSERR_TOO_MANY_FILES);
  SCFILEREAD = static_cast<int16_t>(channel);
  int err = DosOpen(channel, SCFILENAME, DOS_BINARY, DOS_ACCESS_WRITE);
  if (err != 0) ControlFileFatal(err);
  err = DosPut(channel, 1, SCARRAYBLK);
  if (err != 0) {
    DosClose(channel);
    ControlFileFatal(err);
  }
  err = DosClose(channel);
  if (err != 0) ControlFileFatal(err);
}

std::string SYSNAM() {
  TRACEPROC("TXSYSCIO/SysNam$");
  if (SCFILEREAD == 0) return "";
  return RTrimBlanks(SCARRAYBLK.substr(150 * SYS_ITEM_LEN, 4 * SYS_ITEM_LEN));
}

bool USINGCOMMONSOFTWARE() {
  TRACEPROC("TXSYSCIO/UsingCommonSoftware%");
  const std::string first = SYS(139).substr(0, 1);
  return first != "" && first != " ";
}

std::string TXPROG() {
  TRACEPROC("TXSYSCIO/TxProg$");
  if (SCFILEREAD == 0) GETSYSARRAY();
  if (SCFILEREAD == 0) return "";
  return DriveItem(52) + ":\\" + SYS(50) + Sep() + SYS(51) + "\\";
}

std::string TXFDBE() {
  TRACEPROC("TXSYSCIO/TxFdbe$");
  if (SCFILEREAD == 0) GETSYSARRAY();
  if (SCFILEREAD == 0) return "";  // no control file: no directories
  const std::string d = DriveItem(55);
  if (d == DriveItem(52)) return d + ":\\" + SYS(53) + SYS(54) + "\\";
  return d + ":" + SYS(54) + "\\";
}

std::string TXDATA() {
  TRACEPROC("TXSYSCIO/TxData$");
  if (SCFILEREAD == 0) GETSYSARRAY();
  if (SCFILEREAD == 0) return "";
  // WK names a drive letter; anything else (a "/" would turn the result into
  // a host path) is ignored and the default drive is taken.
  const std::string d = DataDrive();
  if (d == DriveItem(52)) return d + ":\\" + SYS(59) + Sep() + SYS(60) + "\\";
  return d + ":" + Sep() + SYS(60) + "\\";
}

std::string TXCMPG() {
  TRACEPROC("TXSYSCIO/TxCmpg$");
  if (SCFILEREAD == 0) GETSYSARRAY();
  if (SCFILEREAD == 0) return "";
  if (USINGCOMMONSOFTWARE()) return DriveItem(89) + ":\\" + SYS(87) + SYS(88) + "\\";
  return TXPROG();
}

std::string TXTEMP() {
  TRACEPROC("TXSYSCIO/TxTemp$");
  std::string t = LTrimBlanks(DosEnviron("TMP"));
  if (t.empty()) t = LTrimBlanks(DosEnviron("TEMP"));
  if (t.empty() || t.size() > 17) return TXDATA();
  if (t.back() != '\\') t += "\\";
  return t;
}
