// The projection of the assets over the years: the year arrays and the nine
// run-wide accumulators, the found and missing flags, the projection dates,
// and the routines that project one asset in its three books.
//
// All process-wide state of the projection report (set-up, projection,
// roll-forward, pages, heading) lives in one plain struct with one instance,
// `Projection`. Year arrays are 1-based with 64 elements: element y belongs to
// projected year y, year 1 being the entity's current fiscal year. Date parts
// are 1-based arrays of four doubles as SplitDate makes them: (1) YYYYMMDD,
// (2) month, (3) day, (4) year.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/util.h"

constexpr int ProjYears = 64;

// The nine run-wide totals in whole hundredths of the entity's unit (cents),
// added exactly: the sum is the same in any order and in any grouping, so a
// run split over workers adds up to the same figures as a run of one, and a
// total near 1e12 has no drift of its own. 128 bits: 1e12 cents a year
// (the widest amount field) times millions of assets does not overflow.
__extension__ typedef __int128 CentsTotal;
enum TotalKind : int {
  TK_FdTotalBk, TK_BkTotal, TK_BkDiff, TK_FdTotalAmt, TK_AmtTotal, TK_AmtDiff, TK_PrefTotal, TK_AdjTotal,
  TK_CombinedTotal, TK_Count
};
struct CentTotals {
  CentsTotal Year[TK_Count][ProjYears + 1] = {};  // [kind][year 1..64]
};
// part added into into, year by year.
void AddCentTotals(CentTotals& into, const CentTotals& part);

// What the projection of one asset gave in one book, year by year: the
// figures the per-asset schedule shows. Element y belongs to projected year
// y (element 0 unused); years after Years hold nothing.
struct BookYears {
  int16_t Found = 0;          // the asset has a method record in the book
  int Years = 0;              // years projected; 0 when retired before the current year
  std::string Convention;     // ConventionCode of the method record
  int32_t InService = 0;      // MMDDYYYY
  int32_t YearEnd[ProjYears + 1] = {};   // fiscal year end of each year (MMDDYYYY)
  char Method[ProjYears + 1][4] = {};    // the method of each year (a switch shows)
  double Depr[ProjYears + 1] = {};       // the year's depreciation as the report counts it
  double Accum[ProjYears + 1] = {};      // accumulated depreciation at the year's end
  double NetBook[ProjYears + 1] = {};    // cost less the accumulated depreciation
  double Sec179[ProjYears + 1] = {};     // section 179 expense taken in the year
};

// One asset of the run: its books and what it added to each page. The page
// amounts are the very values added into the accumulators, so the report is
// the sum of its schedule by construction.
struct AssetResult {
  std::string Number;         // asset number (12 characters)
  std::string Description;    // master description (36 characters)
  BookYears Book[4];          // entries 1..3 as BookCode
  int16_t LeftOut = 0;        // 1: no book-1 record; 2: neither book 2 nor book 3
  int16_t OnPage1 = 0;        // counted on page 1 (books 1 and 2)
  int16_t OnPages23 = 0;      // counted on pages 2 and 3 (books 1 and 3)
  std::string AmtKind;        // AmtItemKind of book 3
  std::string Faults;         // books the engine left out from a year, with the reason
  double BkDiff[ProjYears + 1] = {};   // book 2 - book 1, page 1
  double AmtDiff[ProjYears + 1] = {};  // book 1 - book 3, page 2
  double Pref[ProjYears + 1] = {};     // AMT preference, page 3
  double Adj[ProjYears + 1] = {};      // AMT adjustment, page 3
};

// Each worker of the asset loop has its own (its process's copy); the main
// process adds the workers' Totals, flags and lists in range order.
struct ProjectionState {
  ProjectionState();

  // Set-up: the current fiscal year end, its year and the three books.
  int32_t RunFyEndDate = 0;
  double FirstYear = 0;
  std::string BookCode[4];        // entries 1..3, two characters each
  std::string BookList;           // "FD/BK/AM", 30 characters

  // Year arrays (1..64).
  // The nine totals are kept in Totals while the assets are added;
  // SetTotalsFromCents puts them into their arrays for the pages.
  CentTotals Totals;
  DblArray ProjDepr, FdDepr, BkDepr, AmtDepr;
  DblArray BkTotal, FdTotalBk, BkDiff;
  DblArray FdTotalAmt, AmtTotal, AmtDiff;
  DblArray PrefTotal, AdjTotal, CombinedTotal;
  DblArray YearLabel;

  // Flags: run-wide found flags, per-asset missing flags.
  int16_t Book1Found = 0, Book2Found = 0, Book3Found = 0;
  int16_t Book2Missing = 0, Book3Missing = 0;
  std::string AssetAmtKind;

  // The asset being projected, for the schedule: filled only when
  // KeepResults is 1 (a schedule was asked for). ProjYear holds the figures
  // of the DepCalc just run. Per worker when the projection runs in workers.
  int16_t KeepResults = 0;
  BookYears ProjYear;
  AssetResult Current;
  CentTotals AssetTotals;         // the current asset's part of Totals

  // Projection dates.
  int32_t ProjFyEndDate = 0;
  double CurFyEndParts[5] = {};
  double PrevFyEndParts[5] = {};
  double InServiceParts[5] = {};
  double RetireParts[5] = {};
  int16_t StartZeroAllowed = 0;
  int16_t AdrConventionFlag = 0;

  // Values of the closing year used by the year-end roll-forward.
  double AdrDate1Parts[5] = {};   // the ADR dates of the closing year (CloseYear)
  double AdrDate2Parts[5] = {};
  double RetiredFraction = 0;
  double RetProceeds = 0, RetRecapture = 0, Ret340 = 0;
  double AdrRetired1 = 0, AdrRetired2 = 0;

  // Report pages and heading.
  std::string AmountPicture;
  int16_t PageNo = 0;
  std::string RunDate;            // MM/DD/YY, captured at the first heading
  std::string RunTime;            // HH:MM:SS

  // Report data file: the first write error (0 = none). A report that could
  // not be written completely must not be handed on as if it had been.
  int ReportChannel = 0;          // open file number, 0 when closed
  int ReportWriteError = 0;
  int64_t ReportLines = 0;

  // What the run could not take in. A record that could not be read (a
  // status other than "not found") makes the whole report unsound: the
  // first one is kept and the driver ends the run as failed. An asset the
  // engine rejects for a fault of its data is left out of the totals from
  // that year on; each one is named with its reason.
  int ReadFailStatus = 0;
  std::string ReadFailAsset, ReadFailBook;
  struct LeftOutAsset {
    std::string Asset, Book, Reason;
    int Year = 0;  // the first year left out (its label)
  };
  std::vector<LeftOutAsset> LeftOut;
};

extern ProjectionState Projection;

// Puts the projection state back to its start (all arrays 0, flags cleared).
void ResetProjection();

// Adds one asset's three year arrays into the nine totals: book 1 with
// book 2 when withBook2, book 1 with book 3 when withBook3 (adjustment: the
// book-3 difference is an AMT adjustment item, else a preference item).
void AddAssetTotals(CentTotals& totals, const DblArray& fdDepr, const DblArray& bkDepr, const DblArray& amtDepr,
                    bool withBook2, bool withBook3, bool adjustment);

// The nine total arrays (BkTotal ... CombinedTotal) from Totals: each the
// exact sum of cents as the nearest double of its decimal value.
void SetTotalsFromCents();

// Projects the current master asset (FAMasterAsset) in the three books of
// BookCode and adds it into the accumulators.
void GetAssetInfo();

// Projects the asset in one book for up to 64 years from fyEnd into
// ProjDepr. 0 when the asset has a method record in the book, else the
// status of the method-record read (ProjDepr all 0). A read that fails for
// another reason than a missing record is kept in ReadFailStatus.
int DepCalc(std::string& book, int32_t& fyEnd);

// Reads the current master asset's records of the book into the record
// buffers and the array form and sets the projection's dates for year 1
// (the fiscal year ending fyEnd), the asset's stored year. retiredBefore:
// retired on or before the end of the year before (nothing to project).
// Returns the status of the method-record read (0 = read).
int StartAssetBook(const std::string& bookCode, int32_t fyEnd, bool& retiredBefore);

// Advances the projection dates by one fiscal year and hands the new tax
// year to the engine.
void Dates1();

// 1: array form to record buffers and into the engine; 2: engine results
// back into the record buffers and the array form.
void TransferAsset(int16_t& mode);

// Resets fields of the shared record buffers: "280f", "itc", "ret", "adr".
void ResetSubRecord(std::string_view kind);

// Date parts of an MMDDYYYY date into parts[1..4] (parts[0] unused).
void SplitDateParts(int32_t date, double parts[5]);
