// Date and period primitives.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "database/runtime/trace.h"
#include "engine_fixture.h"
#include "util/util.h"

using enginetest::EngineTest;

namespace {

class DatesTest : public EngineTest {};

TEST_F(DatesTest, DateCompSplitsAndValidatesTheMonthAndYearOnly) {
  struct Case {
    double date;
    double result, month, day, year;
  };
  const Case cases[] = {
      {12311993, 12311993, 12, 31, 1993},
      {7011987, 7011987, 7, 1, 1987},
      {2301990, 2301990, 2, 30, 1990},  // 30 February: the day is not checked
      {13011990, -1, 13, 1, 0},         // month 13: the year is not stored
      {1010000, -1, 1, 1, 0},           // year 0
      {0, -1, 0, 0, 0},
      {-1011990, -1, -2, 98, 0},        // nonsense in, -1 out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(CMDateComp(c.date), c.result);
    EXPECT_EQ(ResultValue[RV::SplitMonth], c.month);
    EXPECT_EQ(ResultValue[RV::SplitDay], c.day);
    EXPECT_EQ(ResultValue[RV::SplitYear], c.year);
  }
}

TEST_F(DatesTest, JulianDifferencesAndDigitCount) {
  EXPECT_EQ(CMToJulian(12311993) - CMToJulian(1011993), 364);
  EXPECT_EQ(CMToJulian(3011992) - CMToJulian(2281992), 2);
  EXPECT_EQ(CMToJulian(3011993) - CMToJulian(2281993), 1);
  EXPECT_EQ(CMToJulian(1012000), 2451545);  // the astronomical day number of 1 January 2000
  EXPECT_EQ(CMToJulian(123199), 0);         // six digits
  EXPECT_EQ(CMToJulian(123119930), 0);      // nine digits
  EXPECT_EQ(CMToJulian(0), 0);
  // Nonsense values give some number or 0, never a failure.
  (void)CMToJulian(-1011993);
  (void)CMToJulian(1e300);
  (void)CMToJulian(std::numeric_limits<double>::quiet_NaN());
}

// Consecutive calendar days differ by one over the whole range the engine
// meets (1901 to 2099, where the missing century rule does not matter).
TEST_F(DatesTest, JulianDaysCountCalendarDays) {
  using namespace std::chrono;
  const sys_days start = year{1901} / January / 1;
  const double j0 = CMToJulian(1011901);
  for (sys_days d = start; d < sys_days{year{2100} / January / 1}; d += days{1}) {
    const year_month_day ymd{d};
    const double mmddyyyy = unsigned(ymd.month()) * 1000000.0 + unsigned(ymd.day()) * 10000.0 +
                            int(ymd.year());
    ASSERT_EQ(CMToJulian(mmddyyyy) - j0, (d - start).count()) << mmddyyyy;
  }
}

TEST_F(DatesTest, LeapYearHasNoCenturyRule) {
  EXPECT_EQ(CMLeapYr(1900), 1);
  EXPECT_EQ(CMLeapYr(1992), 1);
  EXPECT_EQ(CMLeapYr(2000), 1);
  EXPECT_EQ(CMLeapYr(1993), 0);
  EXPECT_EQ(CMLeapYr(1994), 0);
}

TEST_F(DatesTest, LeapFlagOfAPeriod) {
  struct Case {
    double m1, y1, m2, y2;
    int flag;
  };
  const Case cases[] = {
      {7, 1991, 6, 1992, 1},   // July to June: the February of 1992 is inside
      {3, 1991, 2, 1992, 1},   // March to February
      {2, 1992, 1, 1993, 1},   // starts in February of a leap year
      {12, 1991, 1, 1992, 0},  // crosses the year but never reaches February
      {7, 1992, 6, 1993, 0},
      {1, 1992, 12, 1992, 1},
      {3, 1992, 12, 1992, 0},  // within one year, after February
      {1, 1993, 12, 1993, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m1 << "/" << c.y1 << "-" << c.m2 << "/" << c.y2);
    EXPECT_EQ(CMLeapFlg(c.m1, c.y1, c.m2, c.y2), c.flag);
  }
}

TEST_F(DatesTest, MonthCountWrapsOverDecember) {
  EXPECT_EQ(CMMnthCnt(7, 6), 12);
  EXPECT_EQ(CMMnthCnt(11, 2), 4);
  EXPECT_EQ(CMMnthCnt(1, 12), 12);
  EXPECT_EQ(CMMnthCnt(3, 3), 1);
  EXPECT_EQ(CMMnthCnt(3, 2), 12);
  EXPECT_EQ(CMMnthCnt(1e300, 0), -32768);  // held at the 16-bit limit
}

TEST_F(DatesTest, DaysOfAPeriodInsideATaxYear) {
  struct Case {
    double m1, d1, m2, d2;
    double days;
  };
  const Case cases[] = {
      {5, 3, 5, 10, 8},     // same month
      {1, 1, 3, 31, 90},    // first quarter of a common year
      {3, 1, 2, 29, 366},   // 1 March 1991 to 29 February 1992: the last month is February
      {7, 1, 6, 30, 366},   // 1 July 1991 to 30 June 1992
      {10, 15, 1, 10, 88},  // across December
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m1 << "/" << c.d1 << "-" << c.m2 << "/" << c.d2);
    const double count = CMMnthCnt(c.m1, c.m2);
    const double leap = (c.m1 == 3 && c.m2 == 2) || (c.m1 == 7 && c.m2 == 6) ? 1 : 0;
    EXPECT_EQ(CMDayNYr(c.m1, c.d1, c.m2, c.d2, count, leap), c.days);
  }
  // Months that the table does not know add nothing and end the loop.
  EXPECT_EQ(CMDayNYr(50, 1, 3, 1, 1e9, 0), 1);
  EXPECT_EQ(CMDayNYr(-1e9, 1, 3, 1, 1e9, 0), 1);
}

TEST_F(DatesTest, YearInLifeByConvention) {
  struct Case {
    const char* convention;
    double pis, first, last;
    double year;
  };
  const Case cases[] = {
      {"2", 3151990, 1011990, 12311990, 1},
      {"2", 3151990, 1011993, 12311993, 4},
      {"1", 12201990, 1011990, 12311990, 0},  // after the 15th of the last month
      {"1", 12201990, 1011991, 12311991, 1},
      {"1", 12151990, 1011990, 12311990, 1},  // on the 15th
      {"2", 6011998, 1012001, 12312001, 4},
      {"3", 7011990, 1011990, 12311990, 0},   // second half of the year
      {"3", 7011990, 1011991, 12311991, 1},
      {"3", 6301990, 1011990, 12311990, 1},   // first half
      {"6", 7011990, 1011990, 12311990, 0},
      {"5", 7011990, 1011990, 12311990, 1},   // only "3" and "6" move the second half
      {"B", 12201990, 1011990, 12311990, 1},  // a recovery class has no day-of-month rule
      {"3", 3151991, 7011990, 6301991, 0},    // July-to-June year, March is month 9
      {"2", 3151991, 7011990, 6301991, 1},
      {"2", 9151990, 7011990, 6301991, 1},    // the year ends in the next calendar year
      {"2", 9151990, 7011991, 6301992, 2},
      {"2", 3151995, 1011990, 12311990, 0},   // tax year before the in-service date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.convention << " " << c.pis << " " << c.last);
    EXPECT_EQ(CMYrInLife(c.convention, c.pis, c.first, c.last), c.year);
  }
}

TEST_F(DatesTest, FirstHalfYearMonths) {
  AssetValue[AV::MonthsInTaxYear] = 12;
  CalcFlag[CF::FirstYearFlag] = 1;
  EXPECT_EQ(CMFirstHlf(), 6);
  AssetValue[AV::MonthsInTaxYear] = 7;
  EXPECT_EQ(CMFirstHlf(), 3.5);
  CalcFlag[CF::FirstYearFlag] = 0;
  EXPECT_EQ(CMFirstHlf(), 6);
}

// What the first stage keeps of one date split: the result, the block, the
// split slots, the Julian factor and the routine entered last, as bits (a
// -0 or a NaN must come back as it was).
struct SplitEffects {
  bool valid;
  uint64_t parts[4], split[3], factor;
  std::string lastRoutine;
  bool operator==(const SplitEffects&) const = default;
};

SplitEffects Effects(bool valid, const DateParts& p) {
  SplitEffects e{valid, {}, {}, 0, TRACEPROCNAME ? TRACEPROCNAME : ""};
  const double parts[4] = {p.Julian, p.Month, p.Day, p.Year};
  for (int k = 0; k < 4; ++k) e.parts[k] = std::bit_cast<uint64_t>(parts[k]);
  for (int k = 0; k < 3; ++k) e.split[k] = std::bit_cast<uint64_t>(ResultValue[RV::SplitMonth + k]);
  e.factor = std::bit_cast<uint64_t>(ScratchValue[SV::JulianT]);
  return e;
}

// Slots and block filled with a marker before each split, so that what a
// split leaves alone is seen to stay.
DateParts Marked() {
  for (int k = 0; k < 3; ++k) ResultValue[RV::SplitMonth + k] = 777;
  ScratchValue[SV::JulianT] = 777;
  TRACEPROCNAME = "marker";
  return DateParts{777, 777, 777, 777};
}

// CMSplitDate keeps the results of the dates it split; whatever it gives
// from them is what the two calls give, for every date, in any order, under
// the tolerance of the moment.
TEST_F(DatesTest, SplitDateGivesWhatTheTwoCallsGive) {
  std::mt19937 rng(11);
  std::vector<double> pool = {0, -0.0, 1, -1011995, 1000000, 99999999, 1010000, 13011995, 12311995, 2291996,
                              7011987, 1011995.5, 12311995.25, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 123199, 123119930, 100000000};
  // Many more dates than the memo holds, so that they collide and evict.
  for (int i = 0; i < 1500; ++i) {
    const double month = 1 + rng() % 14, day = 1 + rng() % 31;
    const double year = rng() % 3 == 0 ? rng() % 10000 : 1950 + rng() % 100;
    pool.push_back(month * 1000000 + day * 10000 + year);
  }
  for (int i = 0; i < 20; ++i) pool.push_back(static_cast<double>(rng() % 130000000) - 10000000);
  const double tolerances[] = {1e-10, 2, 1e-10, 0.5};
  for (double tolerance : tolerances) {
    SetCompareTolerance(tolerance);  // 2: month 13 and year 0 compare as valid
    for (int i = 0; i < 40000; ++i) {
      const double d = pool[rng() % (i % 3 == 0 ? pool.size() : 40)];  // a few dates often, the rest now and then
      DateParts plain = Marked();
      const bool plainValid = CompareTolerant(CMDateComp(d), 0) > 0;
      if (plainValid) {
        plain.Month = ResultValue[RV::SplitMonth];
        plain.Day = ResultValue[RV::SplitDay];
        plain.Year = ResultValue[RV::SplitYear];
        plain.Julian = CMToJulian(d);
      }
      const SplitEffects expected = Effects(plainValid, plain);
      DateParts kept = Marked();
      const bool keptValid = CMSplitDate(d, kept);
      ASSERT_TRUE(Effects(keptValid, kept) == expected) << d << " at tolerance " << tolerance << ", call " << i;
    }
  }
  SetCompareTolerance(1e-10);
}

}  // namespace
