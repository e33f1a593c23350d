// Advancing the projection by one fiscal year, and the projection set-up.
#include <gtest/gtest.h>

#include "database/records.h"
#include "engine/context.h"
#include "projection/project.h"
#include "projection/setup.h"

TEST(Dates1, NextFiscalYearFollowsTheOneBefore) {
  struct Case { int32_t end; double begin, next; } cases[] = {
      {12311995, 1011996, 12311996},  // calendar year
      {6301995, 7011995, 6301996},    // 1 July 1995 to 30 June 1996
      {9301995, 10011995, 9301996},
      {11301995, 12011995, 11301996},
  };
  for (auto c : cases) {
    ResetProjection();
    ResetEngineContext();
    Projection.ProjFyEndDate = c.end;
    Dates1();
    EXPECT_DOUBLE_EQ(TaxYearBeginDate, c.begin) << c.end;
    EXPECT_DOUBLE_EQ(TaxYearEndDate, c.next);
    EXPECT_DOUBLE_EQ(PeriodBeginDate, c.begin);
    EXPECT_DOUBLE_EQ(PeriodEndDate, c.next);
    EXPECT_EQ(Projection.ProjFyEndDate, static_cast<int32_t>(c.next));
    EXPECT_DOUBLE_EQ(Projection.PrevFyEndParts[1], (c.end % 10000) * 10000.0 + c.end / 10000);
  }
}

TEST(Dates1, RejectedYearEndAdvancesNothing) {
  ResetProjection();
  ResetEngineContext();
  TaxYearBeginDate = 1011995;
  Projection.ProjFyEndDate = 0;
  Dates1();
  EXPECT_DOUBLE_EQ(TaxYearBeginDate, 1011995);
  EXPECT_LE(Projection.ProjFyEndDate, 0);
}

TEST(GetYears, FirstYearFromTheCurrentFiscalYearEnd) {
  struct Case { int32_t end; double first; } cases[] = {{6301995, 1995}, {12311996, 1996}, {0, 0}};
  for (auto c : cases) {
    ResetProjection();
    ResetFARecords();
    FAHeader.CurrentYearEnd = c.end;
    GetYears();
    EXPECT_EQ(Projection.RunFyEndDate, c.end);
    EXPECT_DOUBLE_EQ(Projection.FirstYear, c.first);
  }
}

TEST(LoadEntityValues, HeaderTextsAsNumbers) {
  ResetFARecords();
  ResetEngineContext();
  FAHeader.Amount120 = "          120";
  FAHeader.MinBookThreshold = "         5000";
  FAHeader.Amount127 = "             ";
  FAHeader.Percent180 = "00025";
  LoadEntityValues();
  EXPECT_DOUBLE_EQ(EntityValue[EV::HeaderAmount120], 120);
  EXPECT_DOUBLE_EQ(EntityValue[EV::MinBookThreshold], 5000);
  EXPECT_DOUBLE_EQ(EntityValue[EV::NetUnrealizedBig], 0);
  EXPECT_DOUBLE_EQ(EntityValue[EV::AutoCapExtra], 25);
}
