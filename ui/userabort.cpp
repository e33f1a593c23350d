// The user's abort of a running report.
#include "ui/userabort.h"

#include <string>

#include "driver/chain.h"
#include "driver/driver.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "projection/output.h"
#include "projection/schedule_run.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "util/util.h"

namespace {

// A chain without fail-safe. When it cannot be made the run cannot carry
// on either (its files are closed and its report deleted): the chain is made
// again through RTLCHAIN, which tells the user and tries the fail-safe.
void ChainDirectOrReport(const std::string& next) {
  int err = CHAINDIRECT(next);
  if (err != 0) RTLCHAIN(next, "");
}

}  // namespace

void UserAbort() {
  TRACEPROC("FAUTABRT(UserAbort)");
  std::string answer =
      ASKOPR("Terminate? N=Continue, C=Current Report, R=Remaining Reports (N/C/R)", "NCR", "N");
  if (answer == "N" || answer == "n") return;

  DISPMESSAGE("Aborting Process");
  CloseRptFile();
  AbandonSchedule();
  std::string name = QPRTRIM(ReportFileName);
  if (!name.empty()) {
    int err = DosKill(name);
    // The routine's own handler: the error is kept under its trace name.
    if (err != 0 && err != DOSERR_FILE_NOT_FOUND) ROUTINEERROR(err, "FAUTABRT(UserAbort)");
  }
  CloseDown();

  const std::string& no = ReportRequest.ReportNo;
  if (answer == "R" || answer == "r") {
    // Abandon this and every remaining selected report: back to the menu.
    if (no == " 3" || no == "15" || no == "13" || no == " 7") RTLCHAIN("NAVSHELL.EXE", "NAVSHELL.EXE");
    ChainDirectOrReport("NAVSHELL.EXE");
    return;
  }
  // Abandon this report only: back to the report selection (report 7 to the menu).
  if (no == " 7") RTLCHAIN("NAVSHELL.EXE", "NAVSHELL.EXE");
  if (no == " 3" || no == "15" || no == "13") RTLCHAIN("OUTBATCH.EXE", "OUTBATCH.EXE");
  ChainDirectOrReport("OUTBATCH.EXE");
}
