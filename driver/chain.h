// Chaining between the suite's programs, and the common block they share.
//
// A program ends by chaining: RTLCHAIN writes the common block and replaces
// the process by the next program; when that cannot be started it reports
// it on screen, records "-1" in system control item 106 and tries the
// fail-safe program; when that fails too the program ends (non-zero exit).
#pragma once
#include <string>

#include "platform/chain/common.h"

// The request of the common block (alias of COMMONBLOCK.ReportRequest) and
// the chaining texts.
extern ReportRequestType& ReportRequest;
extern ReportTablesType& ReportTables;
extern int16_t& ReportFileNo;
extern std::string& ReportFileName;
extern std::string& SHELLCOMMAND;
extern std::string& CHAINRETURN;
extern std::string& PROGRAMCOMMON;

// Reads the common block at program start (CommonPath). A missing file gives
// the start state (started without a request); a bad file shows its reason
// and ends the program with EXIT_BAD_COMMON, never half-used. Received
// record-manager slots and DOS file entries are kept in the block only: no
// file of an earlier program is open in this one.
void ReceiveCommon();

// Writes the common block for the next program, with the live DOS file
// table and record-manager slots. 0 or the run-time error of the write
// (75), after its reason has gone to standard error.
int HandOnCommon();

// Replaces the running program by next; on failure falls back to failsafe
// (CHAINRETURN when empty). Never returns.
[[noreturn]] void RTLCHAIN(std::string next, std::string failsafe);

// A direct chain (no fail-safe, no messages): hands the common block on and
// starts next. Returns only when that failed, with the run-time error
// number, which is also recorded by the module error handler.
int CHAINDIRECT(const std::string& next);
