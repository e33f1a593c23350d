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
    CLEARENT();
  }
};

}  // namespace enginetest
