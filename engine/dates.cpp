// Date and period primitives: MMDDYYYY dates split and converted to Julian
// day numbers, months and days counted inside a tax year that may begin in
// any month, and the year in life of an asset.
#include "engine/dates.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/tables.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

// The three parts of a date by the splitting rule of CMDateComp, without
// touching the ResultValue slots.
struct SplitParts {
  double month, day, year;
};

SplitParts SplitDateParts(double d) {
  SplitParts p;
  p.month = std::floor(d / 1000000);
  p.day = std::floor(d / 10000) - p.month * 100;
  p.year = d - std::floor(d / 10000) * 10000;
  return p;
}

// Characters first..first+count-1 (1-based) of text, as a number; missing
// characters count as absent.
double MidValue(const std::string& text, std::size_t first, std::size_t count) {
  if (first < 1 || first > text.size()) return 0;
  return NumValue(std::string_view(text).substr(first - 1, count));
}

// Month index as a table subscript (1..12 for whole months; anything else
// reads 0 from the table).
int MonthIndex(double k) {
  if (std::isnan(k) || k < -1e6 || k > 1e6) return 0;
  return static_cast<int>(std::nearbyint(k));
}

// The trace names of the two primitives, also entered by CMSplitDate when it
// gives their results from its memo.
constexpr const char* kDateCompTrace = "FADEPR1/CMDateComp#";
constexpr const char* kToJulianTrace = "FADEPR1/CMToJulian#";

}  // namespace

double CMDateComp(double d) {
  TRACEPROC(kDateCompTrace);
  ResultValue[RV::SplitMonth] = 0;
  ResultValue[RV::SplitDay] = 0;
  ResultValue[RV::SplitYear] = 0;
  const double month = std::floor(d / 1000000);
  const double day = std::floor(d / 10000) - month * 100;
  ResultValue[RV::SplitMonth] = month;
  ResultValue[RV::SplitDay] = day;
  if (CompareTolerant(month, 1) < 0 || CompareTolerant(month, 12) > 0) return -1;
  const double year = d - std::floor(d / 10000) * 10000;
  ResultValue[RV::SplitYear] = year;
  return CompareTolerant(year, 0) > 0 ? d : -1;
}

double CMToJulian(double d) {
  TRACEPROC(kToJulianTrace);
  // The few dates of an asset's year (in service, the year's and period's
  // bounds) are converted many times a year: the last ones are kept. The
  // conversion depends on the date alone; the factor it leaves in the
  // scratch slot is kept with it.
  struct Memo {
    double Date = std::numeric_limits<double>::quiet_NaN(), T = 0, Julian = 0;  // NaN: empty
  };
  static Memo memo[256];
  Memo& slot = memo[(std::bit_cast<uint64_t>(d) * 0x9E3779B97F4A7C15ULL) >> 56];
  if (slot.Date == d) {
    ScratchValue[SV::JulianT] = slot.T;
    return slot.Julian;
  }
  double month, day, year;
  if (d >= 1000000 && d <= 99999999 && d == std::floor(d)) {
    // A whole MMDDYYYY date (every stored date): its digit pairs as numbers,
    // the same parts the text of "1" + MMDDYYYY gives.
    const auto v = static_cast<int32_t>(d);
    month = v / 1000000;
    day = v / 10000 % 100;
    year = v % 10000;
  } else {
    const std::string digits = NumTextTrim(d);
    if (digits.size() < 7 || digits.size() > 8) return 0;
    // "1" followed by MMDDYYYY, the month with its leading zero.
    const std::string full = NumTextTrim(d + 100000000);
    month = MidValue(full, 2, 2);
    day = MidValue(full, 4, 2);
    year = MidValue(full, 6, 4);
  }
  // The constant 2.85 is a single-precision value (2.8499999046325684).
  const double t = year + (month - static_cast<double>(2.85f)) / 12;
  ScratchValue[SV::JulianT] = t;
  const double julian = std::floor(std::floor(std::floor(367 * t) - std::floor(t) * 1.75 + day) -
                                   std::floor(t / 100) * 0.75) +
                        1721115;
  slot = {d, t, julian};
  return julian;
}

bool CMSplitDate(double d, DateParts& parts) {
  // The first stage splits the same few dates of every asset and year (the
  // tax year's bounds, the period's, the in-service date): the results of
  // the two primitives for a date are kept with the tolerance they were
  // compared under, and given again with every effect the calls have (the
  // split slots, the Julian factor, the routines entered). Only whole
  // MMDDYYYY numbers are kept; any other value takes the calls. Per process
  // (each worker has its own).
  struct Memo {
    double Date = std::numeric_limits<double>::quiet_NaN();  // NaN: empty
    double Tolerance = 0;
    double Month = 0, Day = 0, Year = 0;  // the split slots as CMDateComp leaves them
    bool Valid = false;                   // CMDateComp's result above 0
    double Julian = 0, T = 0;             // CMToJulian's result and factor (Valid only)
  };
  const bool keep = d >= 1000000 && d <= 99999999 && d == static_cast<int32_t>(d);
  static Memo memo[256];
  Memo& slot = memo[keep ? (std::bit_cast<uint64_t>(d) * 0x9E3779B97F4A7C15ULL) >> 56 : 0];
  if (keep && slot.Date == d && slot.Tolerance == UTILSTATE.CompareTolerance) {
    TRACEPROC(kDateCompTrace);
    ResultValue[RV::SplitMonth] = slot.Month;
    ResultValue[RV::SplitDay] = slot.Day;
    ResultValue[RV::SplitYear] = slot.Year;
    if (!slot.Valid) return false;
    TRACEPROC(kToJulianTrace);
    ScratchValue[SV::JulianT] = slot.T;
    parts = {slot.Julian, slot.Month, slot.Day, slot.Year};
    return true;
  }
  const bool valid = CompareTolerant(CMDateComp(d), 0) > 0;
  const double month = ResultValue[RV::SplitMonth], day = ResultValue[RV::SplitDay];
  const double year = ResultValue[RV::SplitYear];
  double julian = 0;
  if (valid) {
    julian = CMToJulian(d);
    parts = {julian, month, day, year};
  }
  if (keep) slot = {d, UTILSTATE.CompareTolerance, month, day, year, valid, julian, ScratchValue[SV::JulianT]};
  return valid;
}

int CMLeapYr(double y) {
  TRACEPROC("FADEPR1/CMLeapYr%");
  // Divisible by 4; no century rule.
  const double q = BRound(y / 4, 2);
  return CompareTolerant(q * 100 - std::floor(q) * 100, 0) == 0 ? 1 : 0;
}

int CMLeapFlg(double m1, double y1, double m2, double y2) {
  TRACEPROC("FADEPR1/CMLeapFlg%");
  if (CompareTolerant(m2, m1) < 0) {
    // The period crosses the end of a calendar year: the February is in the
    // first year when the period starts in January or February, else in the
    // second year when the period reaches February.
    if (CompareTolerant(m1, 1) == 0 || CompareTolerant(m1, 2) == 0) return CMLeapYr(y1);
    if (CompareTolerant(m2, 2) >= 0) return CMLeapYr(y2);
    return 0;
  }
  if (CompareTolerant(m1, 2) <= 0 && CompareTolerant(m2, 2) >= 0) return CMLeapYr(y1);
  return 0;
}

int CMMnthCnt(double a, double b) {
  TRACEPROC("FADEPR1/CMMnthCnt%");
  const double n = (b - a) + 1;
  const double r = CompareTolerant(n, 0) > 0 ? n : 12 - std::fabs(n);
  return RoundToInt16(r);
}

double CMDayNYr(double m1, double d1, double m2, double d2, double count, double leap) {
  TRACEPROC("FADEPR1/CMDayNYr#");
  if (CompareTolerant(m1, m2) == 0) return d2 - d1 + 1;
  // Every month before the last one: k from m1 to m1 + count - 2, wrapping
  // over December. Months outside 1..24 add nothing (the table has no such
  // month), so the loop never runs past them.
  double sum = 0;
  const double last = m1 + count - 2;
  double k = m1;
  if (CompareTolerant(k, 0) < 0) k += std::ceil(-k);  // whole steps up to the first month that can count
  const bool isLeap = CompareTolerant(leap, 1) == 0;
  for (; CompareTolerant(k, last) <= 0 && CompareTolerant(k, 24) <= 0; k += 1) {
    const int month = MonthIndex(CompareTolerant(k, 12) > 0 ? k - 12 : k);
    sum += DaysInMonth(month);
    if (isLeap && month == 2) sum += 1;
  }
  return sum - d1 + 1 + d2;
}

double CMYrInLife(const std::string& convention, double pis, double first, double last) {
  TRACEPROC("FADEPR1/CMYrInLife#");
  const SplitParts p = SplitDateParts(pis);
  const double fm = SplitDateParts(first).month;
  const SplitParts l = SplitDateParts(last);
  if (CompareTolerant(l.year, p.year) < 0) return 0;
  double y = l.year - p.year + 1;
  // Placed in service in a tax year that ends in the following calendar year.
  if (CompareTolerant(p.month, l.month) > 0) y = y - 1;
  if (SameText(convention, "1")) {
    // After the 15th of the tax year's last month the life starts next year.
    if (CompareTolerant(p.month, l.month) == 0 && CompareTolerant(p.day, 15) > 0) y = y - 1;
  } else if (SameText(convention, "3") || SameText(convention, "6")) {
    // In the second half of the tax year the life starts next year.
    const double h = std::floor(CMMnthCnt(fm, l.month) / 2.0);
    if (CompareTolerant(CMMnthCnt(fm, p.month), h) > 0) y = y - 1;
  }
  return MaxDbl(0, y);
}

double CMFirstHlf() {
  TRACEPROC("FADEPR1/CMFirstHlf#");
  if (CompareTolerant(CalcFlag[CF::FirstYearFlag], 1) == 0)
    return AssetValue[AV::MonthsInTaxYear] / 2;
  return 6;
}
