// The report program's main flow: module start, start-up, the asset loop,
// the report pages, the close of the report data file, the clean-up and the
// chain onward.
#pragma once
#include <cstdint>
#include <string>

// Run state of the driver: one instance, DRIVER.
struct DriverState {
  // Master assets taken into the projection. 32 bits: entities of 100,000
  // assets and more are common, and the count on screen must not turn
  // negative past 32,767.
  int32_t AssetsProcessed = 0;
  int16_t AnyAssetProcessed = 0;  // 1 once an asset entered the projection
  int16_t StartStatus = 0;        // result of StartUp; 0 = ready
  std::string MasterNumber;       // asset number of the current master record
  // Records of class "M" the asset loop could not project (another sub-type
  // or a book code in the key, or a failed read): the report is incomplete.
  int32_t UnusableMasters = 0;
  // A worker of the asset loop that ended without its result (crashed,
  // killed): how, in words. The run makes no report.
  std::string WorkerFailure;
};
extern DriverState DRIVER;

// Resets the run state (tests).
void ResetDriverState();

// Re-dimensions the common-block tables to this program's bounds with their
// contents preserved (titles and programs 0..16, which drops an entry 17).
void KeepCommonTables();

// Opens the entity, the report data file and the calculation tables; 0 when
// ready, else the failing status after the user has been told.
int StartUp();

// End-of-run clean-up: item 106 = "0" written ("-1" when the entity could
// not be read completely or the report not written completely),
// record manager reset, all files closed; the free stack on the status line
// when TESTFLAG >= 1000.
void CloseDown();

// Empties the DOS file table (all 20 entries).
void ResetDosFileTable();

// Shows the running count and the current master's asset number on screen
// row 24: "Assets Processed: " + count + "   Asset: " + number.
void ShowAssetProgress();

// Reads the master assets of the requested range in key order and has each
// one projected (the current master is the shared FAMasterAsset). A record
// that cannot be read (any status but the end of the masters or a missing
// record) ends the loop with Projection.ReadFailStatus set.
void AssetLoop();

// The asset loop over the masters from the key of asset number from on
// (12 characters), ending before asset stopAt when it is given (a worker's
// range).
void WalkAssets(const std::string& from, const std::string& stopAt);

// Records why the run failed (the last warning shown, the status,
// the file) in the request for the program after it. Returns status.
int FailRun(int status, const std::string& file);

// The end of a run that could not read the whole entity: the report file is
// removed, the warning names the asset and the status, the run fails.
void EndUnreadRun();

// The assets left out of the totals, one line each with its reason, to the
// screen log and into the request for the program after this one.
void HandOnLeftOut();

// The whole run, from module start to the chain. Never returns.
[[noreturn]] void FwdschedMain();
