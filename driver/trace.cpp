#include "driver/trace.h"

int16_t TESTFLAG = 0;
const char* TRACEPROCNAME = "";
int16_t TRACECODE = 0;
std::string SYSTRACEPROCNAME;
int16_t SYSTRACECODE = 0;
int16_t MODERROR = 0;
int16_t ZZLASTERR = 0;
int16_t ZZLASTERL = 0;
std::string ZZLASTERRPROC;

// Temporary stand-ins until the trace output lands: entries are not shown yet.
void SHOWPROCENTRY() {}
void SHOWPROCENTRYSYS() {}

void MODULEERROR(int errnum, int line) {
  MODERROR = static_cast<int16_t>(errnum);
  ZZLASTERR = static_cast<int16_t>(errnum);
  ZZLASTERL = static_cast<int16_t>(line);
  ZZLASTERRPROC = TRACEPROCNAME ? TRACEPROCNAME : "";
}
