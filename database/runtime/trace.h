// Routine-entry trace and the run-time error bookkeeping shared by every module.
//
// Every routine of the program starts with TRACEPROC("MODULE/Routine%"): it
// sets TRACEPROCNAME and, only when tracing is on, shows the entry. With
// TESTFLAG 0 this is one pointer store and one compare, cheap enough for the
// engine's innermost routines. Trace names are string literals.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

extern int16_t TESTFLAG;                 // trace level; 0 = off
extern const char* TRACEPROCNAME;        // trace name of the routine entered last
extern int16_t TRACECODE;
extern std::string SYSTRACEPROCNAME;     // module whose start-up ran last
extern int16_t SYSTRACECODE;
extern int16_t MODERROR;                 // error seen by the last module error handler
extern int16_t ZZLASTERR;                // last trapped run-time error number
extern int16_t ZZLASTERL;                // its line (0 when unknown)
extern std::string ZZLASTERRPROC;        // where it was trapped

// Shows the entry of TRACEPROCNAME according to TESTFLAG (debug prompt,
// trace file with or without memory and timing lines).
void SHOWPROCENTRY();
// The same for a module start (SYSTRACEPROCNAME).
void SHOWPROCENTRYSYS();

inline void TRACEPROC(const char* name) {
  TRACEPROCNAME = name;
  if (TESTFLAG > 0) SHOWPROCENTRY();
}

// The trace of a toolkit routine (screen, fields, windows, help): it traces
// its entry like any routine but hands TRACEPROCNAME back to its caller when
// it returns, so that "the routine entered last" (the exception screen's
// "LAST TRACECODE/PROC", the trace file) names the program's own routine and
// not the drawing it asked for.
class TraceToolkit {
 public:
  explicit TraceToolkit(const char* name) : saved_(TRACEPROCNAME) {
    if (depth_++ == 0) outer_ = saved_;
    TRACEPROC(name);
  }
  ~TraceToolkit() {
    TRACEPROCNAME = saved_;
    --depth_;
  }
  // The program's routine entered last: inside toolkit routines the one
  // that called the outermost of them, otherwise TRACEPROCNAME.
  static const char* RunRoutine() {
    const char* name = depth_ > 0 ? outer_ : TRACEPROCNAME;
    return name ? name : "";
  }
  TraceToolkit(const TraceToolkit&) = delete;
  TraceToolkit& operator=(const TraceToolkit&) = delete;

 private:
  const char* saved_;
  static inline int depth_ = 0;              // toolkit routines running now
  static inline const char* outer_ = nullptr; // TRACEPROCNAME when the outermost began
};

// The module error handler: a failed platform call is recorded here (number,
// line, and the module: the trace name of TRACEPROCNAME up to its first "/",
// ":" or "(") and execution goes on with the next statement. With TESTFLAG
// 1000 or more the error is shown ("Error Trace, proc:").
void MODULEERROR(int errnum, int line = 0);
// The same for a routine-local handler: the routine's trace name is kept.
void ROUTINEERROR(int errnum, const char* routine, int line = 0);

// Module start: SYSTRACEPROCNAME = module; TESTFLAG = integer value of the
// environment variable "TESTFLAG", else of system control item 12.
void MODULESTART(const char* module);

// The test-flag handler of the message and status lines (tag "DM" or "DS"):
// debug prompt, or a line in the trace file, by the last digit of TESTFLAG.
void DOTESTFLAGSTUFF(std::string_view tag, std::string_view message);

// Further trace state: one instance, TRACE.
struct TraceState {
  bool InEntry = false;        // SHOWPROCENTRY is showing an entry
  bool InTestFlag = false;     // DOTESTFLAGSTUFF is running
  bool InError = false;        // MODULEERROR is showing an error
  double LastLineTime = 0;     // time of the previous trace-file line
  int64_t LeastFreeStack = -1; // least free stack seen (-1: not measured)
};
extern TraceState TRACE;

// Free stack bytes now (and the least seen so far updated).
int64_t TraceFreeStack();

// Resets the trace and error state (tests).
void ResetTraceState();
