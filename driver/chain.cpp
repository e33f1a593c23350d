// Chaining to the next program and the common block handed over.
#include "driver/chain.h"

#include "database/btrieve.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "ui/message.h"
#include "util/numtext.h"

ReportRequestType& ReportRequest = COMMONBLOCK.ReportRequest;
ReportTablesType& ReportTables = COMMONBLOCK.ReportTables;
int16_t& ReportFileNo = COMMONBLOCK.ReportFileNo;
std::string& ReportFileName = COMMONBLOCK.ReportFileName;
std::string& SHELLCOMMAND = COMMONBLOCK.SHELLCOMMAND;
std::string& CHAINRETURN = COMMONBLOCK.CHAINRETURN;
std::string& PROGRAMCOMMON = COMMONBLOCK.PROGRAMCOMMON;

namespace {

// The program directory as a host directory ("" when there is none).
std::string ProgramDirectory() {
  const std::string dos = TXPROG();
  if (dos.empty()) return "";
  std::string host;
  return DosMapPath(dos, host) == 0 ? host : std::string();
}

// Hands the block over and replaces the process by next. Returns only when
// that failed, with the run-time error number.
int ChainTo(const std::string& next) {
  const int written = HandOnCommon();
  if (written != 0) return written;
  std::string path;
  const int found = FindProgram(next, ProgramDirectory(), path);
  if (found != 0) return found;
  return ExecProgram(path);
}

void WaitForEnter() {
  while (ScreenWaitKey() != "\r") {
  }
}

// A message written straight to the screen at a fixed place; its text is
// also the reason on standard error, for unattended runs.
void FixedMessage(int row, int col, const std::string& text) {
  ScreenLocate(row, col);
  ScreenPrint(text);
  ScreenLocate(row + 1, 1);
  ProgramReason(text);
}

}  // namespace

void ReceiveCommon() {
  TRACEPROC("TXCHAIN/ReceiveCommon");
  std::string error;
  if (CommonRead(CommonPath(), COMMONBLOCK, error) == 2)
    ProgramExit(EXIT_BAD_COMMON, "the common block cannot be used: " + error);
}

int HandOnCommon() {
  TRACEPROC("TXCHAIN/HandOnCommon%");
  for (int i = 1; i <= COMMON_DOS_FILES; ++i) {
    COMMONBLOCK.DosFiles[i].Name = DOSFILENAME[i];
    COMMONBLOCK.DosFiles[i].Handle = DOSFILEINFO[i].HNDL;
    COMMONBLOCK.DosFiles[i].Access = DOSFILEINFO[i].ACCESS;
    COMMONBLOCK.DosFiles[i].Length = DOSFILEINFO[i].LEN;
  }
  for (int i = 0; i <= COMMON_BTV_SLOTS; ++i) {
    COMMONBLOCK.BtvSlots[i].FileName = BTVFILENAME[i];
    COMMONBLOCK.BtvSlots[i].PosBlock = BTVPOSBLOCK[i];
  }
  std::string error;
  const int rc = CommonWrite(CommonPath(), COMMONBLOCK, error);
  if (rc != 0) {
    ProgramReason(error);
    MODULEERROR(rc);
  }
  return rc;
}

int CHAINDIRECT(const std::string& next) {
  TRACEPROC("TXCHAIN/ChainDirect%");
  const int err = ChainTo(next);
  MODULEERROR(err);
  return err;
}

void RTLCHAIN(std::string next, std::string failsafe) {
  TRACEPROC("TXCHAIN/RTLCHAIN");
  if (TESTFLAG > -2000 && TESTFLAG < -1500)
    DISPMESSAGE(std::string_view("Time=" + NumText(DosTimer()) + " chaining:" + next));
  const int err = ChainTo(next);
  ROUTINEERROR(err, "TXCHAIN/RTLCHAIN");

  ScreenBeep();
  ScreenBeep();
  FixedMessage(1, 2, "***ERROR " + NumText(err) + " " + " chaining to next program:" + "'" + next + "'");
  WaitForEnter();
  ScreenLocate(SCREENSTATE.CursorRow + 1, 1);

  PUTSYS(106, "-1", "W");
  if (failsafe.empty()) failsafe = CHAINRETURN;
  if (!failsafe.empty() && failsafe != next) {
    const int err2 = ChainTo(failsafe);
    ROUTINEERROR(err2, "TXCHAIN/RTLCHAIN");
    ScreenBeep();
    ScreenBeep();
    FixedMessage(2, 2, "***ERROR " + NumText(err2) + " " + " CHAINING TO FAIL-SAFE PROGRAM:" + "'" + failsafe + "'");
    FixedMessage(3, 1, "***CANNOT CONTINUE.");
    WaitForEnter();
    ScreenLocate(SCREENSTATE.CursorRow + 1, 1);
  } else {
    HandOnCommon();  // the next program started by hand finds item 106 = "-1"
  }
  ProgramExit(EXIT_CHAIN_FAILED, "");
}
