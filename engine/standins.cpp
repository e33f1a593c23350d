// Temporary stand-ins until the retirement/credit/listed-property code
// lands (see engine/standins.h). Each one traces its entry and changes
// nothing.
#include "engine/standins.h"

#include "driver/trace.h"

// ---- investment credit (temporary stand-in until the credit code lands) ----
#if !__has_include("engine/itc.h")
double CMITCDed(double, double, double, double, double, double) {
  TRACEPROC("FAITC/CMITCDed#");
  return 0;
}
double CMITCRecap(double, double, double, double, double) {
  TRACEPROC("FAITC/CMITCRecap#");
  return 0;
}
#endif

// ---- listed property (temporary stand-in until the listed-property code lands) ----
#if !__has_include("engine/listed.h")
void EXEC280F() { TRACEPROC("FA280F/EXEC280F"); }
void EXEC179() { TRACEPROC("FA280F/EXEC179"); }
void BusinessUseDecline() { TRACEPROC("FA280F/BusinessUseDecline"); }
#endif
