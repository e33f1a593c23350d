// Dates taken apart by arithmetic give the parts their digit text gives:
// the Julian day numbers of the engine and the date parts of the array form,
// against the reading of the text "1" + MMDDYYYY and of the padded digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "database/entity.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "util/numtext.h"

namespace {

double TextValue(const std::string& s, std::size_t first, std::size_t count) {
  if (first < 1 || first > s.size()) return 0;
  return NumValue(std::string_view(s).substr(first - 1, count));
}

// The day number read from the digit text of the date.
double JulianFromText(double d) {
  const std::string digits = NumTextTrim(d);
  if (digits.size() < 7 || digits.size() > 8) return 0;
  const std::string full = NumTextTrim(d + 100000000);
  const double month = TextValue(full, 2, 2), day = TextValue(full, 4, 2), year = TextValue(full, 6, 4);
  const double t = year + (month - static_cast<double>(2.85f)) / 12;
  return std::floor(std::floor(std::floor(367 * t) - std::floor(t) * 1.75 + day) - std::floor(t / 100) * 0.75) +
         1721115;
}

std::string TextMid(const std::string& s, std::size_t start, std::size_t count) {
  if (start < 1 || start > s.size()) return "";
  return s.substr(start - 1, count);
}

void SplitFromText(int32_t date, double* parts) {
  std::string s = NumTextTrim(date);
  if (s.size() < 8) s = "0" + s;
  parts[1] = NumValue(TextMid(s, 5, 4) + TextMid(s, 1, 2) + TextMid(s, 3, 2));
  parts[2] = NumValue(TextMid(s, 1, 2));
  parts[3] = NumValue(TextMid(s, 3, 2));
  parts[4] = NumValue(TextMid(s, 5, 4));
}

TEST(DateDigits, JulianDayNumbersAndDatePartsAsTheDigitTextGivesThem) {
  ResetEngineContext();
  std::vector<int32_t> dates = {0,        1,        101,      1011995,  12311995, 2291996, 9999999, 1000000,
                                99999999, 99991231, 13011995, 1320000,  2301900,  6301997, -1011995, 10000000,
                                999999,   100000000, 1011900, 12319999};
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) dates.push_back(static_cast<int32_t>(rng() % 130000000) - 10000000);
  for (int32_t date : dates) {
    EXPECT_EQ(CMToJulian(date), JulianFromText(date)) << date;
    double fast[5] = {}, text[5] = {};
    SplitDate(date, fast);
    SplitFromText(date, text);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(fast[k], text[k]) << date << " part " << k;
  }
  // Dates that are not whole numbers keep the reading of their text.
  for (double d : {1011995.5, 12311995.25, 1e7 - 0.5}) EXPECT_EQ(CMToJulian(d), JulianFromText(d)) << d;
}

}  // namespace
