// The engine's calculation tables: the statutory percentage tables, credit
// rates and calendar constants that BuildTbl loads once per run from the
// calculation tables file (database/calctables.h).
//
// Storage: one plain struct with one instance (CALCTABLES). Each table is held
// as one flat block of exactly the file's element count, in the file's
// element order, so the loader copies a table's block unchanged:
//
//   element order of a two-dimensional table (n1 x n2): the FIRST subscript
//   varies slowest. Element (i, j) is element number (i - 1) * n2 + j of the
//   block (1-based), i.e. the block holds row 1 (j = 1..n2), then row 2, ...
//
// The engine reads the tables only through the accessors below. They take the
// 1-based subscripts the engine's rules use and return the stored value
// unchanged (whole percents or tenths of a percent as the table holds them;
// the engine applies its 0.01 or 0.01 / 10). A subscript outside a table's
// shape returns 0, never a value from outside the table.
#pragma once
#include <cstdint>
#include <string>

// Rows of the two limit tables keyed by dates. Later law is more rows: add
// the lines to the source file, raise dim1 in tables.csv and the count here.
constexpr int kAutoLimRows = 108;  // autolim: luxury-auto caps by date placed in service
constexpr int kAutoLimColumns = 8;
constexpr int kLim179Rows = 46;   // lim179: section 179 limits by tax year
constexpr int kLim179Columns = 5;
constexpr int kBonusRows = 13;     // bonus: the special depreciation allowance by dates
constexpr int kBonusColumns = 8;
constexpr int kLimSuvRows = 9;     // limsuv: section 179 limit of a heavy sport utility vehicle
constexpr int kLimSuvColumns = 3;

// Shared by the asset loop's workers: loaded once at start-up by the main
// process and read-only afterwards, so each forked worker reads the same
// tables without a copy of its own being made (see driver/workers.h).
struct CalcTableState {
  int16_t tbl179[6];        // recovery years of the ACRS classes "A" to "F"
  double rcap[7 * 5];       // credit recapture percent (years held + 1, class)
  double life[9];           // loaded, not used by this program
  double qtr1[3 * 4];       // quarter table of a twelve-month year (row, quarter)
  double qualPcnt[30];      // qualified-investment fraction by credit rate index
  double itcPcnt[30];       // credit rate (fraction) by credit rate index
  double reducd[2];         // reduced-credit qualified fraction, index 1 or 2
  double tblsl[37];         // recovery periods (years) of acrfpers and sla1
  int16_t dayNmnth[12];     // days of January..December in a common year
  double mintxyr[8];        // loaded, not used by this program
  int16_t mcrtxyr[9];       // loaded, not used by this program
  int16_t acr18NMM[19 * 12];  // tenths; 18-year real property, full month
  int16_t acr18mm[19 * 12];   // tenths; 18-year real property, mid-month
  int16_t acrrp[16 * 12];     // whole; 15-year real property
  int16_t acr19[20 * 12];     // tenths; 19-year real property
  int16_t acrlow[16 * 12];    // whole; low-income housing before 9 May 1985
  int16_t acrlow2[16 * 12];   // tenths; low-income housing from 9 May 1985
  int16_t acr3[3];            // whole; 3-year property by year
  int16_t acr5[5];            // whole; 5-year property by year
  int16_t acr10[10];          // whole; 10-year property ("ACR10 " in the file)
  int16_t acrpub[15];         // whole; 15-year public utility property
  int16_t acrfpers[37 * 35];  // whole; foreign-use personal (period index, year)
  int16_t acrfreal[36 * 12];  // whole; foreign-use real, before 23 June 1984
  double acrfrel1[36 * 12];   // whole; foreign-use real, 23 Jun 1984 - 8 May 1985
  int16_t acrfrel2[36 * 12];  // tenths; foreign-use real class "F" from 9 May 1985
  int16_t acrfrel3[36 * 12];  // tenths; foreign-use real class "E" from 9 May 1985
  int16_t sla1[37 * 3];       // tenths; straight-line alternative (period index, column)
  int16_t sla2[16 * 12];      // tenths; straight-line real property (row, month)
  int16_t sla3[16 * 12];      // tenths; the same, in service from 23 June 1984
  int16_t sla4[16 * 12];      // tenths; the same, in service from 9 May 1985
  // Published limits keyed by date ranges (YYYYMMDD from, to; see the
  // column lists in data/calctables/autolim.csv and lim179.csv).
  double autolim[kAutoLimRows * kAutoLimColumns];
  double lim179[kLim179Rows * kLim179Columns];
  double bonus[kBonusRows * kBonusColumns];
  double limsuv[kLimSuvRows * kLimSuvColumns];
};

extern CalcTableState CALCTABLES;

// Sets every table to zero (the state before a load; tests reset with it).
void ClearCalcTables();

// Loads every table from the calculation tables file in the fixed order,
// stopping at the first failing load (the remaining tables stay zero); then
// releases the file's cached directory and closes the file. Returns 0 when
// every table loaded, else the first failing status (or the open/close
// status). The file is the standard one (common-program directory + "CALCTB"
// + the tax-year suffix) unless BuildTblFrom names another.
int BuildTbl();
// The same with an explicit DOS file name (empty = the standard name).
int BuildTblFrom(const std::string& fileName);

// One entry of the load list: file name of the table (as passed to the
// reader, e.g. "acr10 " with its blank), element size, shape, destination.
struct CalcTableSpec {
  const char* name;
  int elementSize;   // 2 = 16-bit integer, 8 = 64-bit double
  int dim1;
  int dim2;          // 0 for a one-dimensional table
  void* dest;
};
// The load list in load order (tbl179 first, sla4 last) and its length.
const CalcTableSpec* CalcTableList();
int CalcTableCount();

// ---- accessors (1-based subscripts; 0 outside the shape) ----
int tbl179(int i);
double rcap(int yearsHeldPlus1, int recaptureClass);
double life(int i);
double qtr1(int row, int quarter);
double qualPcnt(int index);
double itcPcnt(int index);
double reducd(int index);
double tblsl(int index);
int dayNmnth(int month);
double mintxyr(int i);
int mcrtxyr(int i);
int acr18NMM(int year, int month);
int acr18mm(int year, int month);
int acrrp(int year, int month);
int acr19(int year, int month);
int acrlow(int year, int month);
int acrlow2(int year, int month);
int acr3(int year);
int acr5(int year);
int acr10(int year);
int acrpub(int year);
int acrfpers(int periodIndex, int year);
int acrfreal(int year, int month);
double acrfrel1(int year, int month);
int acrfrel2(int year, int month);
int acrfrel3(int year, int month);
int sla1(int periodIndex, int column);
int sla2(int row, int month);
int sla3(int row, int month);
int sla4(int row, int month);
double autolim(int row, int column);
double lim179(int row, int column);
double bonus(int row, int column);

// A count of the changes of the tables' contents: every clear and load
// counts one, and so does CalcTablesChanged, which whoever writes a table
// cell directly (a test's fixture) calls. A memo of what was found in a
// table knows by it that the table is unchanged without comparing it.
uint64_t CalcTablesGeneration();
void CalcTablesChanged();
double limsuv(int row, int column);

// The date functions' names for two of the tables.
inline int DaysInMonth(int month) { return dayNmnth(month); }
inline double QuarterTable(int row, int quarter) { return qtr1(row, quarter); }
