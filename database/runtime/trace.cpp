// Routine-entry trace, the test-flag handler (debug prompt and trace file)
// and the module error handler's bookkeeping.
#include "database/runtime/trace.h"

#include <cctype>

#include "database/btrieve.h"
#include "driver/chain.h"
#include "database/runtime/errors.h"
#include "database/runtime/sysctl.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "ui/message.h"
#include "util/numtext.h"

int16_t TESTFLAG = 0;
const char* TRACEPROCNAME = "";
int16_t TRACECODE = 0;
std::string SYSTRACEPROCNAME;
int16_t SYSTRACECODE = 0;
int16_t MODERROR = 0;
int16_t ZZLASTERR = 0;
int16_t ZZLASTERL = 0;
std::string ZZLASTERRPROC;
TraceState TRACE;

namespace {

// Below this many free bytes of stack a routine entry switches the debug
// prompt on.
constexpr int64_t LOW_STACK = 512;

// Keeps TRACEPROCNAME across the handler's own routine calls, so that the
// trace shows the routine that was entered, not the helpers it used.
struct KeepTraceName {
  const char* saved = TRACEPROCNAME;
  ~KeepTraceName() { TRACEPROCNAME = saved; }
};

void ShowEntry(const std::string& name) {
  if (TRACE.InEntry) return;  // the message line's own routines trace too
  TRACE.InEntry = true;
  KeepTraceName keep;
  const int64_t freeStack = TraceFreeStack();
  if (freeStack < LOW_STACK) {
    ScreenBeep();
    TESTFLAG = 1001;
  }
  DISPMESSAGE(std::string_view("Proc Trace:" + name + " Unused stack=" + NumText(static_cast<double>(freeStack))));
  TRACE.InEntry = false;
}

// The module of a trace name: its text up to the first "/", ":" or "(".
std::string ModuleOf(const char* traceName) {
  std::string s = traceName ? traceName : "";
  const size_t cut = s.find_first_of("/:(");
  if (cut != std::string::npos) s.resize(cut);
  return s.empty() ? SYSTRACEPROCNAME : s;
}

void RecordError(int errnum, const std::string& where, int line) {
  MODERROR = static_cast<int16_t>(errnum);
  ZZLASTERR = MODERROR;
  ZZLASTERL = static_cast<int16_t>(line);
  ZZLASTERRPROC = where;
  if (TESTFLAG >= 1000 && !TRACE.InError) {
    TRACE.InError = true;
    KeepTraceName keep;
    DISPMESSAGE(std::string_view("Error Trace, proc:" + ZZLASTERRPROC + NumText(ZZLASTERL) + NumText(ZZLASTERR)));
    TRACE.InError = false;
  }
}

// The debug prompt's number: leading blanks skipped, an optional sign, then
// digits with blanks between them skipped; the first other character ends
// it; no digits give 0. Held in 16 bits (clamped).
int16_t PromptNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == ' ') continue;
    if (s[i] < '0' || s[i] > '9') break;
    v = v * 10 + (s[i] - '0');
    if (v > 32768) v = 32768;
  }
  if (neg) v = -v;
  if (v > 32767) v = 32767;
  return static_cast<int16_t>(v);
}

// One line typed at the cursor, ended by Enter (BASIC LINE INPUT).
std::string ReadLine() {
  std::string line;
  for (;;) {
    const std::string k = ScreenWaitKey();
    if (k == "\r") break;
    if (k == "\b") {
      if (!line.empty()) {
        line.pop_back();
        ScreenLocate(SCREENSTATE.CursorRow, SCREENSTATE.CursorCol - 1);
        ScreenPrint(" ");
        ScreenLocate(SCREENSTATE.CursorRow, SCREENSTATE.CursorCol - 1);
      }
      continue;
    }
    if (k.size() != 1 || static_cast<unsigned char>(k[0]) < 32) continue;  // extended and control keys
    line += k;
    ScreenPrint(k);
  }
  return line;
}

void CommandShell() {
  ScreenShutdown();
  const int err = DosShell();
  ScreenInit();
  if (err != 0) MODULEERROR(err);
}

[[noreturn]] void QuitToChainReturn(const char* where) {
  if (!CHAINRETURN.empty()) CHAINDIRECT(CHAINRETURN);
  ProgramExit(EXIT_ENDED, std::string("ended by the user at the ") + where);
}

void DebugPrompt() {
  for (;;) {
    ScreenPrint(NumText(TESTFLAG) + " " + " (H/S/F<str>/Q)");
    const std::string answer = ReadLine();
    const char first = answer.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
    if (first == 'H') {
      DISPDEBUGINFO();
    } else if (first == 'S') {
      PUTSYS(1, SYS(1), "W");
      ScreenLocate(25, 1);
      CommandShell();
      // The control file may have been changed in the shell: read it afresh.
      SCFILEREAD = 0;
      PUTSYS(1, SYS(1), "");
      ScreenLocate(1, 2);
    } else if (first == 'F') {
      std::string filter = answer.substr(1);
      size_t i = 0;
      while (i < filter.size() && filter[i] == ' ') ++i;
      UIMSG.TraceFilter = filter.substr(i);
    } else if (first == 'Q') {
      QuitToChainReturn("debug prompt");
    }
    if (first == 'H' || first == 'S' || first == 'F') continue;
    if (!answer.empty()) TESTFLAG = PromptNumber(answer);
    return;
  }
}

void TraceFileLine(char d, std::string_view tag, std::string_view message, const std::string& proc) {
  const std::string wsid = DosEnviron("WSID");
  if (!SafeNamePart(wsid)) return;  // the trace file stays in its directory
  std::string name = TXTEMP() + "WKDSPM" + wsid + ".TMP";
  int16_t fileNo = 0, access = DOS_APPEND, recLen = 128;
  if (OpenCloseDOSFile(0, fileNo, name, access, recLen, 0) != 0 || fileNo == 0) return;
  const double now = DosTimer();
  if (d == '5') {
    DosPrint(fileNo, proc + "(" + NumText(TRACECODE) + " " + "):" +
                         MemoryFigures(false, "NoEMM"));
  }
  if (d == '6') {
    DosPrint(fileNo, proc + "Time since last msg=" +
                         NumText(now - TRACE.LastLineTime) + " " + " TIMER=" + NumText(now) + " ");
  }
  TRACE.LastLineTime = now;
  DosPrint(fileNo, std::string(tag) + ":" + std::string(message));
}

}  // namespace

int64_t TraceFreeStack() {
  const int64_t f = FreeStackBytes();
  if (TRACE.LeastFreeStack < 0 || f < TRACE.LeastFreeStack) TRACE.LeastFreeStack = f;
  return f;
}

void ResetTraceState() {
  TESTFLAG = 0;
  TRACEPROCNAME = "";
  TRACECODE = 0;
  SYSTRACEPROCNAME.clear();
  SYSTRACECODE = 0;
  MODERROR = 0;
  ZZLASTERR = 0;
  ZZLASTERL = 0;
  ZZLASTERRPROC.clear();
  TRACE = TraceState{};
}

void SHOWPROCENTRY() { ShowEntry(TRACEPROCNAME ? TRACEPROCNAME : ""); }

void SHOWPROCENTRYSYS() { ShowEntry(SYSTRACEPROCNAME); }

void MODULESTART(const char* module) {
  SYSTRACEPROCNAME = module;
  TESTFLAG = static_cast<int16_t>(NumIntValue(DosEnviron("TESTFLAG")));
  if (TESTFLAG == 0) TESTFLAG = static_cast<int16_t>(NumIntValue(SYS(12)));
  TraceFreeStack();
  if (TESTFLAG > 0) SHOWPROCENTRYSYS();
}

void MODULEERROR(int errnum, int line) { RecordError(errnum, ModuleOf(TRACEPROCNAME), line); }

void ROUTINEERROR(int errnum, const char* routine, int line) {
  RecordError(errnum, routine ? routine : "", line);
}

void DOTESTFLAGSTUFF(std::string_view tag, std::string_view message) {
  if (TRACE.InTestFlag) return;  // the handler's own messages and files
  TRACE.InTestFlag = true;
  KeepTraceName keep;
  // The program's routine, also when the message line's own routines call.
  const std::string proc = TraceToolkit::RunRoutine();
  const std::string digits = NumTextTrim(TESTFLAG);
  char d = digits.empty() ? '0' : digits.back();
  if (d == '3') {
    const std::string k = ScreenInkey();
    if (k == "\x13") d = '1';  // Ctrl+S asks for the prompt; other keys are dropped
  }
  if (d == '1') DebugPrompt();
  else if (d == '4' || d == '5' || d == '6') TraceFileLine(d, tag, message, proc);
  TRACE.InTestFlag = false;
}
