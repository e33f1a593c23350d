// The per-asset schedule of a report run: for every asset of the range and
// every book of the request, every projected year, the figures the asset
// added to the report, written in the same pass as the report itself.
//
// The columns are one table (ScheduleColumns); ScheduleRowsOf turns one
// asset's result into rows of cells in that order, and each format has one
// writer that reads the table: CSV (schedule_csv.cpp), a workbook
// (schedule_xlsx.cpp), and the web page of the report (picture.h), which
// shows the pages and charts and lists the assets left out.
//
// Order of the rows: assets in the order ScheduleAsset receives them (the
// asset loop's key order); within an asset book 1, 2, 3; within a book the
// years. When the projection runs in workers, each worker writes the rows
// of its chunks of assets to a file of its own and the main process appends
// them chunk by chunk in key order: the file is the same whatever the
// number of workers (ScheduleAddPart below, docs/schedule.md).
//
// State: SCHEDULE, one instance, owned by the main thread.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hostfile/hostfile.h"
#include "projection/project.h"

enum class ScheduleFormat { None, Csv, Xlsx, Html };

// The format a file name asks for by its extension (any case): .csv, .xlsx,
// .html or .htm; None for anything else.
ScheduleFormat ScheduleFormatOf(const std::string& path);

enum class CellKind { Text, Date, Whole, Amount };

struct ScheduleColumn {
  const char* Header;
  CellKind Kind;
  double Width;  // column width in a workbook, in characters
};

enum ScheduleColumnIndex {
  SC_Asset, SC_Description, SC_Book, SC_BookRole, SC_Method, SC_Convention, SC_InService,
  SC_Year, SC_YearEnd, SC_Depreciation, SC_Accumulated, SC_NetBook, SC_Sec179,
  SC_Difference, SC_TempDifference, SC_AmtPreference, SC_AmtAdjustment, SC_Pages, SC_Note,
  SC_Count
};

extern const ScheduleColumn ScheduleColumns[SC_Count];

// One cell: empty, a text, a date (MMDDYYYY), a whole number or an amount.
struct ScheduleCell {
  bool Empty = true;
  std::string Text;
  double Value = 0;
  int32_t Date = 0;
};
using ScheduleRow = std::array<ScheduleCell, SC_Count>;

// The rows of one asset: their number is returned, and they are rows[0] to
// rows[n - 1] (the vector keeps the rows of earlier assets beyond them, so
// that their texts' storage is reused). A book found gets one row per year
// from 1 to the last year any book of the asset projected (at least year
// 1); an asset left out of every total without a book-1 record gets one row
// naming it and the reason.
size_t ScheduleRowsOf(const AssetResult& asset, std::vector<ScheduleRow>& rows);

// An asset left out of a total, with the reason, for the lists of the
// formats (in the system's code page, as the records hold it).
struct LeftOutAsset {
  std::string Number;
  std::string Reason;
};

// What ScheduleRowsOf puts in the note column of an asset left out of some
// or all totals ("" when it counts on every page).
std::string LeftOutReason(const AssetResult& asset);

struct ScheduleState {
  ScheduleFormat Format = ScheduleFormat::None;
  std::string Path;           // host path of the schedule
  bool Replace = false;
  int Places = 2;             // the entity's decimals
  int Error = 0;              // first errno of the run (0 = none)
  std::string ErrorText;      // its one-line reason
  int64_t Assets = 0;         // assets received
  int64_t Rows = 0;           // schedule rows written
  std::vector<LeftOutAsset> LeftOut;  // the first ones, for the lists
  int64_t LeftOutCount = 0;   // every asset left out of some total
  std::vector<ScheduleRow> AssetRows;  // rows of the asset being written
  HostFile Csv;               // the CSV being written (the workbook's state is schedule_xlsx.cpp's)
};
extern ScheduleState SCHEDULE;

// Starts the schedule at path (host path) in the format of its extension:
// checks the path, creates the temporary file. 0, or an errno with
// SCHEDULE.ErrorText set (nothing is left on the disk).
int ScheduleBegin(const std::string& path, bool replace, int places);

// Adds one asset (the hook of the asset loop).
void ScheduleAsset(const AssetResult& asset);

// Finishes the schedule after the pages were printed: the report's pages,
// charts, the name given to the whole file. 0, or the first errno of the
// run with SCHEDULE.ErrorText set; the target is then left as it was.
int ScheduleEnd();

// Drops a schedule that will not be finished (the run was abandoned).
void ScheduleDiscard();

// Resets the state (tests).
void ResetSchedule();

// The schedule over worker processes of the asset loop. A CSV file or a web
// page is written with workers: each worker writes the rows of its chunks
// to a private temporary file of its own (unnamed: nothing is left behind
// however the run ends) and hands back, for every chunk, where its rows lie
// there and what it counted; the main process appends the chunks' rows in
// chunk order, so the file is the one a single process writes. A workbook
// is written by one process: its library writes the whole file at its end
// and cannot take rows written elsewhere.
bool ScheduleTakesWorkers();
// What one chunk added to the schedule.
struct SchedulePart {
  int64_t Assets = 0, Rows = 0, LeftOutCount = 0;
  std::vector<LeftOutAsset> LeftOut;  // the first ones
  int Error = 0;                      // the first failure of the chunk
  std::string ErrorText;
  int64_t From = 0, Bytes = 0;        // where its rows lie in the worker's file
};
// In a worker process just forked: the rows go to fd from now on.
void ScheduleStartWorker(int fd);
// In a worker: before a chunk, and after it (its rows written out).
void ScheduleStartPart();
SchedulePart ScheduleEndPart();
// In the main process: a chunk's part taken in, its rows read from fd (the
// worker's file).
void ScheduleAddPart(const SchedulePart& part, int fd);

// Text of an amount with the entity's decimals, without separators ("-0"
// never shows): 1234.5 -> "1234.50".
std::string ScheduleAmountText(double value, int places);
// Appends the amount text to out (the same text as ScheduleAmountText).
void AppendAmountText(std::string& out, double value, int places);
// The system's code-page-437 text as UTF-8, the encoding of every file the
// schedule writes: each byte beyond ASCII and each control byte is written
// as its character (NUL bytes are dropped).
std::string Utf8OfCp437(std::string_view text);
// ISO text of an MMDDYYYY date ("" for 0 or an impossible date).
std::string ScheduleIsoDate(int32_t date);

// Rows of a workbook sheet, header included (the format's 1,048,576); the
// schedule continues on "Schedule 2", ... Tests make it small.
extern long XlsxSheetRows;

// The writers of the formats, called by ScheduleBegin, ScheduleAsset and
// ScheduleEnd.
int CsvBegin();
int CsvRows(const std::vector<ScheduleRow>& rows, size_t count);
int CsvEnd();
int XlsxBegin();
int XlsxRows(const std::vector<ScheduleRow>& rows, size_t count);
int XlsxEnd();
void XlsxDiscard();
int HtmlEnd();
