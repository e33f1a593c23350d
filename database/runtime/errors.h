// The exception screen, with its "Other Information" block and the
// file-table screen, and the unattended error log.
//
// The two support telephone numbers are settings of the installation: the
// environment variables FWD_SUPPORT_PHONE_QZ (used when system control item
// 6 is "QZ") and FWD_SUPPORT_PHONE (otherwise); unset, the built-in text
// SUPPORT_PHONE_QZ and SUPPORT_PHONE below is shown in its place.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "database/btrieve.h"

inline constexpr const char* SUPPORT_PHONE_QZ = "your software supplier";
inline constexpr const char* SUPPORT_PHONE = "your software supplier";

// The support telephone number for the installation's product family.
std::string SupportPhone();

// The run's record of its last errors, as the exception screen's "Other
// Information" block shows them: the module error handler's (MODERROR and
// ZZLASTERR/ZZLASTERL/ZZLASTERRPROC), the record manager's last error and
// the DOS files' last error. Each part is there (Has...) or not: a worker of
// the asset loop starts with every part empty (StartWorkerRunErrors) and
// hands back only what it recorded itself, with each exception screen it
// kept what it recorded since the one before, and at its end the rest; the
// main process takes them in range order (TakeRunErrors), the errors its
// own showing of the screens records in between, so that its record ends
// as the record of one process walking every range would.
struct RunErrors {
  bool HasModule = false;
  int16_t ModError = 0, LastErr = 0, LastErl = 0;
  std::string LastErrProc;
  bool HasBtrieve = false;
  LastErrorType Btrieve;
  bool HasDosFile = false;
  LastErrorType DosFile;
};
// This process's record (in a worker: the parts it recorded since it
// started; elsewhere every part).
RunErrors CaptureRunErrors();
// The parts of r that are there become this process's record.
void TakeRunErrors(const RunErrors& r);
// In a worker process just forked: every part of the record empty.
void StartWorkerRunErrors();

// In a worker process of the asset loop the warnings (DISPWARN) and the
// exception screens (DISPERR) are kept here, in the order they came,
// instead of being shown; the main process shows them when it joins the
// worker's range (nullptr: shown at once). An exception screen keeps what
// its "Other Information" block needs: the worker's record of errors and
// the routine it was in.
struct DeferredMessage {
  char Kind = 'W';          // 'W' a warning, 'E' an exception screen
  std::string Text;
  int Status = 0;           // 'E': status and module
  std::string Module;
  RunErrors Errors;         // 'E': the errors the worker recorded since the screen before
  std::string Routine;      // 'E': the routine entered last
};
// Shows a worker's deferred exception screen in this process as the worker
// would have shown it: its record of errors taken first, its routine named.
void ShowDeferredError(const DeferredMessage& m);
extern std::vector<DeferredMessage>* DeferredMessages;

// Shows the exception screen for an unexpected failure and waits for Enter
// (F1 help, Esc redraw, Alt+H file tables, Alt+S command shell, Alt+Q quit);
// when system control item 98 keeps an error log, appends the error to the
// log instead and returns at once.
void DISPERR(std::string_view message, int status, std::string_view module);

// Draws the exception screen.
void PRODUCTDISPERR(std::string_view message, int status, std::string_view module,
                    std::string_view helpFile);
// The "Other Information" block from screen row r.
void DISPOTHERINFO(int row);
// The file-table screen: DOS files and record-manager files in use.
void DISPDEBUGINFO();
// Empty hook called after the file-table screen.
void PRODUCTDISPDEBUG();

// The value of the memory line of the "Other Information" block:
// far/str|str/str/stack/least stack/item 99|EMS.
std::string MemoryFigures(bool withLocalText, std::string_view noEmm);
