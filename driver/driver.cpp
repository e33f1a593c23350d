// The main flow of the report program: start-up, the asset loop, the pages,
// the close of the report data file, the clean-up and the chain onward.
#include "driver/driver.h"

#include <algorithm>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/records.h"
#include "driver/chain.h"
#include "driver/workers.h"
#include "driver/outcome.h"
#include "database/runtime/errors.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "engine/bookvalues.h"
#include "engine/load.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/recordmanager/rmfiles.h"
#include "platform/screen/screen.h"
#include "projection/output.h"
#include "projection/pages.h"
#include "projection/project.h"
#include "projection/schedule_run.h"
#include "projection/setup.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/userabort.h"
#include "util/numtext.h"
#include "util/util.h"

DriverState DRIVER;

void ResetDriverState() { DRIVER = DriverState{}; }

namespace {

// A text table re-dimensioned to first..last with its contents kept, each
// entry a fixed-length text of width (width 0: texts kept as they are).
void Redim(std::vector<std::string>& table, int last, size_t width) {
  table.resize(static_cast<size_t>(last) + 1);
  if (width == 0) return;
  for (std::string& s : table) s = CommonFixed(s, width);
}

}  // namespace

void KeepCommonTables() {
  TRACEPROC("FWDSCHED: KeepCommonTables");
  ReportTablesType& t = ReportTables;
  Redim(t.Titles, 16, 43);  // the suite's entry 17 is dropped here
  Redim(t.Programs, 16, 12);
  Redim(t.Devices, 3, 10);
  Redim(t.Months, 12, 12);
  Redim(t.AsOfLabels, 2, 15);
  Redim(t.TextTable[1], 25, 0);
  Redim(t.TextTable[2], 25, 0);
  t.Numbers.resize(24, 0);
  t.DaysPerMonth.resize(13, 0.0);
}

int FailRun(int status, const std::string& file) {
  TRACEPROC("FWDSCHED: FailRun%");
  RecordRunFailure(ReportRequest, {status, LastWarningText(), file});
  return status;
}

int StartUp() {
  TRACEPROC("FWDSCHED: StartUp%");
  // Every directory lies on a drive of the installation; a drive item that
  // is not a letter would lead its files elsewhere, so nothing is opened.
  const std::string fault = SysDirectoryFault();
  if (!fault.empty()) {
    DISPWARN(fault + "|No report is made.");
    return FailRun(DOSERR_PATH_NOT_FOUND, "");
  }
  int status = OpenEntity();
  if (status != 0) return FailRun(status, FAFile.FullPath);

  ProjectionState& P = Projection;
  P.BookCode[1] = ReportRequest.Book1;
  P.BookCode[2] = ReportRequest.Book2;
  P.BookCode[3] = ReportRequest.Book3;
  P.BookList = CommonFixed(P.BookCode[1] + "/" + P.BookCode[2] + "/" + P.BookCode[3], 30);

  // A workstation identifier or file tag that would lead the name out of
  // the data directory is refused like a file that cannot be created.
  std::string name;
  const int nameStatus = BuildReportFileName(DosEnviron("WSID"), ReportRequest.FileTag, name);
  ReportFileName = CommonFixed(name, 30);
  int16_t window = 0;
  ShowPrintWindow(1, window, P.BookList);
  if (nameStatus == 0) {
    // The full name may be longer than the 30-character field: it is kept
    // whole, so that the file made is the file handed on.
    ReportFileName = TXDATA() + name;
    if (ReportFileName.size() < 30) ReportFileName.resize(30, ' ');
    status = OpenRptFiles();
  } else {
    status = nameStatus;
  }
  if (status == 0) {
    status = DEPRDIMS();
    if (status == 0) {
      GetYears();
      CLEARENT();
      LoadEntityValues();
      P.Book1Found = 0;
      P.Book2Found = 0;
      P.Book3Found = 0;
      SetDetailRecordKeys();
      // A schedule that cannot be started fails the run before any asset is
      // projected (the user was told why).
      status = StartSchedule();
      if (status != 0) FailRun(status, ScheduleRequestedFile());
    } else {
      DISPWARN("Error accessing calculation tables file.|No calculations performed.||File name: " + TXCMPG() +
               "CALCTB" + SYS(7));
      FailRun(status, TXCMPG() + "CALCTB" + SYS(7));
    }
  } else {
    DISPWARN("Error " + NumText(status) + " opening report file " + QPRTRIM(ReportFileName));
    FailRun(status, QPRTRIM(ReportFileName));
  }
  return status;
}

void ShowAssetProgress() {
  TRACEPROC("FWDSCHED: ShowAssetProgress");
  PRINTFIELDS(24, 2, 75, 12, PF_WRITE, "",
              "Assets Processed: " + NumTextTrim(DRIVER.AssetsProcessed) + "   Asset: " +
                  QPTRIM(FAMasterAsset.AssetNumber));
}

namespace {

// The key of a master record of the layout the projection reads: class "M",
// sub-type "01", no book code.
bool IsProjectableMaster(const FAMasterAssetRec& m) {
  return m.SubType == "01" && m.BookCode == "  ";
}

// A record of class "M" that the projection cannot use, or a read that
// failed in the middle of the masters: the user is told which one, and the
// run is counted as incomplete.
void ReportUnusableMaster(const std::string& what) {
  ++DRIVER.UnusableMasters;
  DISPWARN(what + "|The report leaves it out and is not complete.");
}

}  // namespace

namespace {

// Assets read in one read transaction: each lock and unlock of the file is
// a system call that the workers' processes take in turn.
constexpr int AssetsPerReadTransaction = 16;

// The read transaction of one asset in the asset loop (see AssetLoop).
struct AssetReadTransaction {
  bool Open = false;
  void Begin() {
    if (!Open) Open = BeginEntityRead() == 0;
  }
  void End() {
    if (Open) EndEntityRead();
    Open = false;
  }
  AssetReadTransaction() = default;
  AssetReadTransaction(const AssetReadTransaction&) = delete;
  AssetReadTransaction& operator=(const AssetReadTransaction&) = delete;
  ~AssetReadTransaction() { End(); }
};

}  // namespace

void AssetLoop() {
  TRACEPROC("FWDSCHED: AssetLoop");
  DRIVER.AssetsProcessed = 0;
  DRIVER.UnusableMasters = 0;
  // Several workers when the run is large enough and the machine has the
  // cores; else, or when they cannot be started, this process alone.
  if (ParallelAssetLoop()) return;
  WalkAssets(ReportRequest.AssetFrom, "");
}

void WalkAssets(const std::string& from, const std::string& stopAt) {
  TRACEPROC("FWDSCHED: WalkAssets");
  const std::string stopKey = stopAt.empty() ? std::string() : "01  " + stopAt;
  FAMasterAsset.RecordClass = "M";
  FAMasterAsset.SubType = "01";
  FAMasterAsset.BookCode = "  ";
  FAMasterAsset.AssetNumber = from;
  // A batch of assets (their masters and every record of their books) is
  // read in one read transaction: one snapshot, one shared lock; other
  // workstations' writers get in between two batches (a few milliseconds).
  AssetReadTransaction read;
  int inBatch = 0;  // assets read in the open transaction
  read.Begin();
  int status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">=", 0, 1);
  const std::string assetTo = QPTRIM(ReportRequest.AssetTo);
  // Every read continues strictly after the whole key of the record read
  // last (sub-type and book code included), so the walk only ever moves
  // forward in key order, whatever the bytes of a record.
  while (status == 0 && FAMasterAsset.RecordClass == "M") {
    FAMasterAssetRec last = FAMasterAsset;
    // A worker's range ends where the next worker's begins.
    if (!stopKey.empty() && last.SubType + last.BookCode + last.AssetNumber >= stopKey) break;
    const bool inRange = !(QPTRIM(last.AssetNumber) > assetTo);
    if (!IsProjectableMaster(last)) {
      if (inRange)
        ReportUnusableMaster("Master record of asset " + QPTRIM(last.AssetNumber) + " has sub-type \"" +
                             last.SubType + "\" and book code \"" + last.BookCode + "\".");
    } else if (!inRange) {
      // Past the requested range: the rest of the projectable masters are
      // too; the walk goes on only to look at the records after them.
      last.AssetNumber = std::string(last.AssetNumber.size(), '\xff');
    } else {
      DRIVER.MasterNumber = last.AssetNumber;
      Projection.Book2Missing = 0;
      Projection.Book3Missing = 0;
      ++DRIVER.AssetsProcessed;
      ShowAssetProgress();
      DRIVER.AnyAssetProcessed = 1;
      GetAssetInfo();
      // The transaction ends after a batch of assets, and before any
      // question to the user, so that the file is never held while the run
      // waits.
      const bool keyWaiting = ScreenKeyWaiting();
      if (++inBatch >= AssetsPerReadTransaction || keyWaiting) {
        read.End();
        inBatch = 0;
      }
      WorkerAssetDone();
      if (keyWaiting) {
        const std::string key = ScreenInkey();  // any other key is dropped
        if (key == "\x1b") UserAbort();
      }
    }
    // The next read continues from this record's key, whatever the
    // projection did with the record buffer.
    FAMasterAsset.RecordClass = last.RecordClass;
    FAMasterAsset.SubType = last.SubType;
    FAMasterAsset.BookCode = last.BookCode;
    FAMasterAsset.AssetNumber = last.AssetNumber;
    read.Begin();
    status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">", 0, 1);
    // A record of the asset that could not be read ends the loop: the
    // totals would be short of it.
    if (Projection.ReadFailStatus != 0) return;
  }
  // The end of the masters, or of the file, ends the loop; any other status
  // is a read that failed part way.
  if (status != 0 && status != BSTAT_END_OF_FILE && status != BSTAT_KEY_NOT_FOUND &&
      Projection.ReadFailStatus == 0) {
    Projection.ReadFailStatus = status;
    Projection.ReadFailAsset = QPTRIM(DRIVER.MasterNumber);
    Projection.ReadFailBook.clear();
  }
}

void EndUnreadRun() {
  TRACEPROC("FWDSCHED: EndUnreadRun");
  const ProjectionState& P = Projection;
  // No partial report is left behind to be taken for a whole one.
  DosKill(QPRTRIM(ReportFileName));
  if (!DRIVER.WorkerFailure.empty()) {
    DISPWARN(DRIVER.WorkerFailure + "|The entity could not be projected completely: no report was made.");
    FailRun(0, FAFile.FullPath);
    return;
  }
  std::string where;
  if (!P.ReadFailBook.empty()) where = "asset " + P.ReadFailAsset + " (book " + QPTRIM(P.ReadFailBook) + ")";
  else if (!P.ReadFailAsset.empty()) where = "the master record after asset " + P.ReadFailAsset;
  else where = "the first master record";
  // The server store's words name the server (a lost connection, a timeout).
  const std::string server = RMStoreMessage();
  DISPWARN("Error " + NumText(P.ReadFailStatus) + " reading " + where + " of entity " + QPTRIM(FAFile.FullPath) +
           ".|The entity could not be read completely: no report was made." + (server.empty() ? "" : "|" + server));
  FailRun(P.ReadFailStatus, FAFile.FullPath);
}

void HandOnLeftOut() {
  TRACEPROC("FWDSCHED: HandOnLeftOut");
  const auto& out = Projection.LeftOut;
  std::vector<std::string> lines;
  // One line per asset, its books together.
  for (size_t i = 0; i < out.size();) {
    size_t j = i;
    std::string books;
    bool sameReason = true;
    int year = out[i].Year;
    for (; j < out.size() && out[j].Asset == out[i].Asset; ++j) {
      books += (books.empty() ? "" : ", ") + QPTRIM(out[j].Book);
      sameReason = sameReason && out[j].Reason == out[i].Reason;
      year = std::min(year, out[j].Year);
    }
    std::string reason = out[i].Reason;
    if (!sameReason) {
      reason.clear();
      for (size_t k = i; k < j; ++k) reason += (reason.empty() ? "" : "; ") + QPTRIM(out[k].Book) + " " + out[k].Reason;
    }
    lines.push_back("asset " + out[i].Asset + " (" + books + "): " + reason + "; left out of the totals from " +
                    NumTextTrim(year));
    i = j;
  }
  for (const std::string& line : lines) ScreenLogText(line);
  if (!lines.empty())
    ScreenLogText(NumTextTrim(static_cast<double>(lines.size())) +
                  (lines.size() == 1 ? " asset" : " assets") + " left out of the totals");
  RecordLeftOut(ReportRequest, lines);
}

void ResetDosFileTable() {
  TRACEPROC("FWDSCHED: ResetDosFileTable");
  for (int i = 1; i <= DOS_TABLE_FILES; ++i) {
    DOSFILEINFO[i].HNDL = 0;
    DOSFILEINFO[i].ACCESS = 0;
    DOSFILEINFO[i].LEN = 0;
    DOSFILENAME[i].clear();
  }
}

void CloseDown() {
  TRACEPROC("FWDSCHED: CloseDown");
  // However the run ends (the user's abort included), no worker outlives it.
  EndWorkers();
  // A run that could not read the whole entity, that had to leave out
  // master records it could not use, or whose report could not be written
  // completely, does not end as a normal run: the report selection program
  // reads this item. (A failed start-up ends normally, without a report,
  // and says why in the request.)
  PUTSYS(106,
         Projection.ReportWriteError != 0 || DRIVER.UnusableMasters != 0 || Projection.ReadFailStatus != 0 ||
                 !DRIVER.WorkerFailure.empty()
             ? "-1"
             : "0",
         "W");
  int16_t slot = 0;
  std::string data, key;
  BtrieveFar(BRESET, slot, data, key, 0);
  DosCloseAll();
  // The closed files leave the table too, so no later program takes them.
  ResetDosFileTable();
  if (TESTFLAG >= 1000) DISPSTATUS("Unused Stack=" + NumText(static_cast<double>(TraceFreeStack())));
}

void FwdschedMain() {
  ReceiveCommon();
  MODULESTART("FWDSCHED");
  TRACEPROC("FWDSCHED: Main");

  ResetDriverState();
  ResetProjection();
  KeepCommonTables();
  SCREENSET();
  DISPMESSAGE("One Moment Please");

  ClearRunOutcome(ReportRequest);
  DRIVER.AnyAssetProcessed = 0;
  DRIVER.StartStatus = static_cast<int16_t>(StartUp());
  if (DRIVER.StartStatus == 0) {
    AssetLoop();
    SetTotalsFromCents();
    const bool unread = Projection.ReadFailStatus != 0 || !DRIVER.WorkerFailure.empty();
    if (DRIVER.AnyAssetProcessed == 1 && !unread) PrintControl();
    const int written = CloseRptFile();
    ResetDosFileTable();
    if (!unread) HandOnLeftOut();
    // The schedule is finished only beside a whole report; one that fails
    // sends the run back to the report selection, which says why.
    const bool scheduled = FinishSchedule(written == 0 && !unread);
    if (unread) {
      EndUnreadRun();
    } else if (written != 0) {
      // A report that could not be written completely is not handed to the
      // print utility as if it were whole, nor left to be taken for one.
      DISPWARN("Error " + NumText(written) + " writing report file " + QPRTRIM(ReportFileName));
      FailRun(written, QPRTRIM(ReportFileName));
      DosKill(QPRTRIM(ReportFileName));
    } else if (DRIVER.UnusableMasters != 0) {
      // Nor is one that left out master records (each was named when met).
      FailRun(0, FAFile.FullPath);
    } else if (scheduled && ReportRequest.OutputDevice != "2") {
      CloseDown();
      RTLCHAIN("SPOOLOUT.EXE", "OUTBATCH.EXE");
    }
  }
  DISPMESSAGE("One Moment Please");
  CloseDown();
  RTLCHAIN("OUTBATCH.EXE", "");
}
