// The exception screen, the "Other Information" block, the file-table
// screen and the unattended error log.
#include "database/runtime/errors.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "database/btrieve.h"
#include "driver/chain.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "ui/help.h"
#include "ui/message.h"
#include "util/numtext.h"

namespace {

constexpr uint8_t SINGLE_LINE = 196;
constexpr uint8_t DOUBLE_LINE = 205;

std::string Line(uint8_t ch, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(ch)); }

void Field(int row, int col, int width, int color, std::string_view text) {
  PRINTFIELDS(row, col, width, color, PF_WRITE, "", text);
}

std::string Num(double v) { return NumText(v); }

// The number at the start of a text: leading blanks, an optional sign,
// digits.
long LeadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  long v = 0;
  // The cap is applied at each digit, so a long run of digits cannot overflow: 1234567 gives
  // 1000000, and a further digit brings it back to 1000000. Text without leading digits gives 0.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), 1000000L);
  return neg ? -v : v;
}

void ClearBottomLine() { Field(SCREENLINES, 1, 80, 0, std::string(80, ' ')); }

// The error log of an unattended installation: the error appended, item 98
// marked. A log that cannot be opened is passed over.
void WriteErrorLog(std::string_view message, int status, std::string_view module) {
  // Items count from 1, so item 98 begins at 97 * SYS_ITEM_LEN. It is cut from the block directly
  // because SYS would strip trailing blanks, and the character positions matter here. The block
  // must already be loaded; DISPERR sees to that by calling SYS(98) first.
  const std::string item98 = SCARRAYBLK.substr(97 * SYS_ITEM_LEN, SYS_ITEM_LEN);
  const std::string logId = item98.substr(0, 4);
  // The first four characters become part of a file name. An id holding a path separator, a
  // wildcard or a control character skips the log file, but the item is still marked below.
  if (SafeNamePart(logId)) {
    std::string name = TXCMPG() + "WK" + logId + "__.TMP";
    int16_t fileNo = 0, access = DOS_APPEND, recLen = -1;
    if (OpenCloseDOSFile(0, fileNo, name, access, recLen, 0) == 0 && fileNo != 0) {
      DosPrint(fileNo, "The following error occured while processing which may effect the");
      DosPrint(fileNo, "results of your request:");
      DosPrint(fileNo, "PROGRAM EXCEPTION:    " + std::string(message));
      DosPrint(fileNo, "STATUS CODE:          " + Num(status) + " " + " MODULE: " + std::string(module));
      // The first two characters of TXFDBE are the drive and its colon, such as "C:".
      DosPrint(fileNo, "GROUP/TIN IN PROCESS: " + TXFDBE().substr(0, 2) + SYS(8) + "/" + SYS(3));
      DosPrint(fileNo, DosDate() + " " + DosTime() + "  WS" + DosEnviron("WSID"));
      OpenCloseDOSFile(1, fileNo, name, access, recLen, 0);
    }
  }
  // Id "0012" is stored as "00121" followed by the old sixth character; PUTSYS pads the remainder
  // with blanks. Mode "W" also writes the whole block back to the control file.
  PUTSYS(98, logId + "1" + item98.substr(5, 1), "W");
}

void CommandShell() {
  ScreenShutdown();
  const int err = DosShell();
  // The screen is set up again before the shell's result is looked at, so a failed shell also
  // returns to a working screen.
  ScreenInit();
  if (err != 0) MODULEERROR(err);
}

}  // namespace

std::string SupportPhone() {
  const TraceToolkit trace("TXDISPER/SupportPhone$");
  const bool qz = SYS(6) == "QZ";
  std::string phone = DosEnviron(qz ? "FWD_SUPPORT_PHONE_QZ" : "FWD_SUPPORT_PHONE");
  if (phone.empty()) phone = qz ? SUPPORT_PHONE_QZ : SUPPORT_PHONE;
  return phone;
}

std::string MemoryFigures(bool withLocalText, std::string_view noEmm) {
  const ProcessFigures f = ReadProcessFigures();
  TraceFreeStack();
  // Memory in kilobytes (the figures of a large machine would not fit the
  // line in bytes); the stack in bytes, as the routine-entry trace counts it.
  auto kb = [](int64_t bytes) { return Num(static_cast<double>(bytes / 1024)); };
  // Whole kilobytes, with the remainder dropped: 2500 bytes show as 2.
  std::string s = kb(f.MemAvailable) + "/" + kb(f.HeapInUse);
  if (withLocalText) s += "|" + kb(f.HeapFree);
  s += "/" + kb(f.Resident) + "/" + Num(static_cast<double>(f.StackLimit)) + "/" +
       Num(static_cast<double>(TRACE.LeastFreeStack)) + "/" + SYS(99) + "|" + std::string(noEmm);
  return s;
}

void PRODUCTDISPERR(std::string_view message, int status, std::string_view module, std::string_view helpFile) {
  const TraceToolkit trace("TXDISPER/ProductDispErr");
  for (int row = 3; row <= 21; ++row) Field(row, 1, 80, 1, "");
  Field(2, 1, 80, 5, Line(DOUBLE_LINE, 80));
  Field(3, 22, 31, 1, "PROGRAM EXCEPTION HAS OCCURRED");
  Field(6, 3, 18, 1, "PROGRAM EXCEPTION:");
  Field(8, 3, 12, 1, "STATUS CODE:");
  Field(10, 3, 7, 1, "MODULE:");
  Field(18, 3, 75, 1, "Please press Shift-PrtSc to make a copy of this screen.  Have that printout");
  Field(19, 3, 74, 1, "available along with your customer number when you call the Customer");
  Field(20, 3, 58, 1, "Support Department at " + SupportPhone() + ".");
  Field(21, 29, 26, 1, "PRESS ENTER TO EXIT");
  Field(22, 1, 80, 5, Line(DOUBLE_LINE, 80));
  Field(25, 1, 80, 0, "Enter=Exit  F1=Redisplay Help");
  const std::string msg(message);
  Field(6, 23, 50, 7, msg.substr(0, 50));
  // The message is split over two rows: 50 characters on row 6 and up to 70 on row 7. Of a
  // 130-character message the last 10 are not shown here.
  Field(7, 3, 70, 7, msg.size() > 50 ? msg.substr(50, 70) : std::string());
  PRINTFIELDS(8, 23, 5, 7, PF_WRITE, "0", NumTextTrim(status));
  Field(10, 23, 55, 7, module);
  // The block takes six rows, a heading and five values, so from row 11 it ends at row 16, above
  // the instructions that start on row 18.
  DISPOTHERINFO(11);
}

void DISPOTHERINFO(int r) {
  const TraceToolkit trace("TXDISPER/DispOtherInfo");
  // The pieces add up to 31 + 19 + 31 = 81 characters, so the last one is cut to fit the 80-column
  // row.
  Field(r, 1, 80, 1, (Line(SINGLE_LINE, 31) + " Other Information " + Line(SINGLE_LINE, 31)).substr(0, 80));
  Field(r, 2, 11, 7, " Rel:" + SYS(1));
  const struct {
    const char* Label;
    std::string Value;
  } rows[] = {
      {"LAST DOSFile ERR/FILE", Num(LastDOSFileError.Status) + "/" + LastDOSFileError.FileName},
      {"LAST BTRIEVE ERR/FILE", Num(LastBtrieveError.Status) + "/" + LastBtrieveError.FileName},
      // No device of this system reports errors of its own: 0 and no name.
      {"LAST RUNTM ERR(DEV)", Num(ZZLASTERR) + "/" + Num(ZZLASTERL) + "/" + ZZLASTERRPROC + "(" + Num(0) + "/" + ")"},
      {"LAST TRACECODE/PROC", Num(TRACECODE) + "/" + std::string(TraceToolkit::RunRoutine()) + "|" +
                                  Num(SYSTRACECODE) + "/" + SYSTRACEPROCNAME},
      {"Far/Str/CM/DG/Stk/EMS", MemoryFigures(true, "noEMM")},
  };
  int row = r + 1;
  for (const auto& item : rows) {
    Field(row, 2, 22, 1, item.Label);
    Field(row, 23, 57, 7, item.Value);
    ++row;
  }
}

void PRODUCTDISPDEBUG() {}

void DISPDEBUGINFO() {
  const TraceToolkit trace("TXDISPER/DispDebugInfo");
  Field(2, 1, 80, 8, Line(DOUBLE_LINE, 80));
  for (int row = 3; row <= 22; ++row) Field(row, 1, 80, 1, std::string(80, ' '));
  DISPOTHERINFO(17);
  Field(3, 1, 15, 1, "DOS FILES");
  Field(3, 45, 15, 1, "BTRIEVE FILES");
  // Keeps two digits at most so that the names stay close to aligned: handle 105 shows as "05",
  // handle 7 as "7".
  auto last2 = [](const std::string& s) { return s.size() > 2 ? s.substr(s.size() - 2) : s; };
  int row = 4;
  for (int i = 1; i <= DOS_TABLE_FILES; ++i) {
    // An empty name marks an entry that is not in use. The row advances only for entries shown, so
    // the list has no gaps.
    if (DOSFILENAME[i].empty()) continue;
    Field(row++, 1, 45, 7,
          last2(Num(DOSFILEINFO[i].HNDL)) + " " + HexText(DOSFILEINFO[i].ACCESS) + " " + Num(DOSFILEINFO[i].LEN) + " " +
              DOSFILENAME[i]);
  }
  // The second list starts again at the top, beside the first.
  row = 4;
  for (int i = 1; i <= BTV_SLOTS; ++i) {
    if (BTVFILENAME[i].empty()) continue;
    Field(row++, 45, 35, 7, last2(Num(i)) + " " + BTVFILENAME[i]);
  }
  PRODUCTDISPDEBUG();
  ScreenLocate(1, 2, 0);
}

namespace {

// The value of a part of the record that a worker has not recorded: no
// status or error number of the program takes it.
constexpr int16_t UnsetError = INT16_MIN;
constexpr int UnsetStatus = INT_MIN;

}  // namespace

RunErrors CaptureRunErrors() {
  RunErrors r;
  // Either number being recorded makes the whole module part present; the line number and
  // procedure name have no unset value of their own and go along with it.
  r.HasModule = MODERROR != UnsetError || ZZLASTERR != UnsetError;
  if (r.HasModule) {
    // With only one of the two numbers recorded, the other is handed over as 0, so the unset
    // marker does not leave the worker. A MODERROR of 53 alone gives 53 and 0.
    r.ModError = MODERROR == UnsetError ? 0 : MODERROR;
    r.LastErr = ZZLASTERR == UnsetError ? 0 : ZZLASTERR;
    r.LastErl = ZZLASTERL;
    r.LastErrProc = ZZLASTERRPROC;
  }
  r.HasBtrieve = LastBtrieveError.Status != UnsetStatus;
  if (r.HasBtrieve) r.Btrieve = LastBtrieveError;
  r.HasDosFile = LastDOSFileError.Status != UnsetStatus;
  if (r.HasDosFile) r.DosFile = LastDOSFileError;
  return r;
}

void TakeRunErrors(const RunErrors& r) {
  // A part that is absent leaves this process's own values standing, so a worker that recorded
  // nothing erases nothing.
  if (r.HasModule) {
    MODERROR = r.ModError;
    ZZLASTERR = r.LastErr;
    ZZLASTERL = r.LastErl;
    ZZLASTERRPROC = r.LastErrProc;
  }
  if (r.HasBtrieve) LastBtrieveError = r.Btrieve;
  if (r.HasDosFile) LastDOSFileError = r.DosFile;
}

void StartWorkerRunErrors() {
  MODERROR = UnsetError;
  ZZLASTERR = UnsetError;
  ZZLASTERL = 0;
  ZZLASTERRPROC.clear();
  LastBtrieveError = LastErrorType{UnsetStatus, ""};
  LastDOSFileError = LastErrorType{UnsetStatus, ""};
}

void ShowDeferredError(const DeferredMessage& m) {
  // Must come before DISPERR, which draws the "Other Information" block from these globals. They
  // are not put back afterwards.
  TakeRunErrors(m.Errors);
  const char* const saved = TRACEPROCNAME;
  // This borrows the text of m.Routine without copying it, so the saved pointer has to be restored
  // before m can go away.
  TRACEPROCNAME = m.Routine.c_str();
  DISPERR(m.Text, m.Status, m.Module);
  TRACEPROCNAME = saved;
}

std::vector<DeferredMessage>* DeferredMessages = nullptr;

void DISPERR(std::string_view message, int status, std::string_view module) {
  if (DeferredMessages != nullptr) {
    // The record is captured into the message before StartWorkerRunErrors empties it; the other
    // way round the message would carry no errors.
    DeferredMessage m{'E', std::string(message), status, std::string(module), CaptureRunErrors(),
                      TraceToolkit::RunRoutine()};
    DeferredMessages->push_back(std::move(m));
    // The screen, shown in the main process, records errors of its own
    // there (its help file, its log); what the worker records from now on
    // comes after them.
    StartWorkerRunErrors();
    return;
  }
  const TraceToolkit trace("TXDISPER/DispErr");
  ScreenBeep();
  ScreenBeep();
  const std::string helpFile = TXCMPG() + "ERRHLP" + SYS(7);
  PRODUCTDISPERR(message, status, module, helpFile);
  // A run without a terminal keeps what the screen said.
  ScreenLogText("PROGRAM EXCEPTION: " + std::string(message) + "  STATUS CODE: " + NumTextTrim(status) +
                "  MODULE: " + std::string(module));
  // Unattended installations keep an error log instead of waiting.
  if (LeadingNumber(SYS(98)) != 0) {
    WriteErrorLog(message, status, module);
    ClearBottomLine();
    return;
  }
  const std::string topic = HelpStatusTopic(status);
  int screen = 0;
  SHOWHELPTOPIC(topic, screen, helpFile);
  // SHOWHELPTOPIC leaves screen at 0 when there is help to offer. The result only decides whether
  // the prompt mentions F1; the key is handled either way.
  const bool helpExists = screen == 0;
  for (;;) {
    // Written again on each pass, since the help, the file tables or the shell may have replaced
    // the bottom line.
    Field(SCREENLINES, 1, 80, 0, helpExists ? " Enter=Exit F1=Help" : " Enter=Exit");
    const std::string key = ScreenWaitKey();
    if (key == "\r") break;
    // Function and Alt keys arrive as a NUL and a second byte. The explicit length 2 is needed
    // because a plain literal would end at the NUL and compare as an empty string.
    if (key == std::string("\0\x3b", 2)) {  // F1
      int again = 0;
      SHOWHELPTOPIC(topic, again, helpFile);
    } else if (key == "\x1b") {
      // Also the way back from the file-table screen, which draws over the exception screen.
      PRODUCTDISPERR(message, status, module, helpFile);
    } else if (key == std::string("\0\x23", 2)) {  // Alt+H
      DISPDEBUGINFO();
    } else if (key == std::string("\0\x1f", 2)) {  // Alt+S
      CommandShell();
    } else if (key == std::string("\0\x10", 2)) {  // Alt+Q
      // With a program to return to, control is chained there; otherwise the run ends here.
      if (!CHAINRETURN.empty()) CHAINDIRECT(CHAINRETURN);
      ProgramExit(EXIT_ENDED, "ended by the user at the exception screen");
    }
  }
  ClearBottomLine();
}
