// Routine-entry trace and the run-time error bookkeeping shared by every module.
//
// Every routine of the program starts with TRACEPROC("MODULE/Routine%"): it
// sets TRACEPROCNAME and, only when tracing is on, shows the entry. With
// TESTFLAG 0 this is one pointer store and one compare, cheap enough for the
// engine's innermost routines. Trace names are string literals.
#pragma once
#include <cstdint>
#include <string>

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

// The module error handler: a failed platform call is recorded here (number,
// line, routine) and execution goes on with the next statement.
void MODULEERROR(int errnum, int line = 0);
