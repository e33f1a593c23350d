// Shared set-up of the engine tests: a fresh context, the statutory dates,
// and the calendar tables (month lengths, quarter table of a twelve-month
// year) filled by the test itself, so that the engine's rules are checked
// independently of the calculation tables file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/bookvalues.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/tables.h"

namespace enginetest {

// Element (i, j) of a flat table of n2 columns (first subscript slowest).
template <typename T>
void SetCell(T* table, int n2, int i, int j, T value) {
  table[(i - 1) * n2 + (j - 1)] = value;
  CalcTablesChanged();
}

inline void FillCalendarTables() {
  const int16_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 0; m < 12; ++m) CALCTABLES.dayNmnth[m] = days[m];
  // Last day of each quarter of a twelve-month year, then the mid-quarter
  // months of the year placed in service and of the year of disposition.
  const double q[3][4] = {{90, 181, 273, 365}, {10.5, 7.5, 4.5, 1.5}, {1.5, 4.5, 7.5, 10.5}};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c) SetCell(CALCTABLES.qtr1, 4, r, c, q[r - 1][c - 1]);
}

// The published luxury-auto caps (tests/engine/reference/README.md: the
// reference table of 1984-1999 and IRS Publication 946 (2000) for 2000) and
// the section 179 limits of 1981-2000, entered here from the publications
// rather than from the shipped file.
inline void FillLimitTables() {
  const double cars[14][kAutoLimColumns] = {
      {19840619, 19841231, 1, 1000, 4000, 6000, 6000, 6000}, {19850101, 19850402, 1, 675, 4100, 6200, 6200, 6200},
      {19850403, 19861231, 1, 675, 3200, 4800, 4800, 4800}, {19870101, 19881231, 1, 675, 2560, 4100, 2450, 1475},
      {19890101, 19901231, 1, 675, 2660, 4200, 2550, 1475}, {19910101, 19911231, 1, 675, 2660, 4300, 2550, 1575},
      {19920101, 19921231, 1, 675, 2760, 4400, 2650, 1575}, {19930101, 19931231, 1, 675, 2860, 4600, 2750, 1675},
      {19940101, 19941231, 1, 675, 2960, 4700, 2850, 1675}, {19950101, 19961231, 1, 675, 3060, 4900, 2950, 1775},
      {19970101, 19971231, 1, 675, 3160, 5000, 3050, 1775}, {19980101, 19981231, 1, 675, 3160, 5000, 2950, 1775},
      {19990101, 19991231, 1, 675, 3060, 5000, 2950, 1775}, {20000101, 20001231, 1, 675, 3060, 4900, 2950, 1775}};
  for (int r = 1; r <= 14; ++r)
    for (int c = 1; c <= kAutoLimColumns; ++c) SetCell(CALCTABLES.autolim, kAutoLimColumns, r, c, cars[r - 1][c - 1]);
  // Tax years 1981 .. 2000: dollar limit, enterprise-zone increase, phase-out threshold.
  const double limits[20][3] = {
      {0, 0, 0},          {5000, 0, 0},       {5000, 0, 0},       {5000, 0, 0},       {5000, 0, 0},
      {5000, 0, 0},       {10000, 0, 200000}, {10000, 0, 200000}, {10000, 0, 200000}, {10000, 0, 200000},
      {10000, 0, 200000}, {10000, 0, 200000}, {17500, 20000, 200000}, {17500, 20000, 200000},
      {17500, 20000, 200000}, {17500, 20000, 200000}, {18000, 20000, 200000}, {18500, 20000, 200000},
      {19000, 20000, 200000}, {20000, 20000, 200000}};
  for (int r = 1; r <= 20; ++r) {
    const double year = 1980 + r;
    SetCell(CALCTABLES.lim179, kLim179Columns, r, 1, year * 10000 + 101);
    SetCell(CALCTABLES.lim179, kLim179Columns, r, 2, year * 10000 + 1231);
    for (int c = 0; c < 3; ++c) SetCell(CALCTABLES.lim179, kLim179Columns, r, 3 + c, limits[r - 1][c]);
  }
}

// Fills a date block from an MMDDYYYY date the way the first stage does.
inline void SetParts(DateParts& parts, double date) {
  parts.Julian = CMToJulian(date);
  parts.Month = std::floor(date / 1000000);
  parts.Day = std::floor(date / 10000) - parts.Month * 100;
  parts.Year = date - std::floor(date / 10000) * 10000;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    ClearCalcTables();
    FillCalendarTables();
    FillLimitTables();
    CLEARENT();
  }
};

}  // namespace enginetest
