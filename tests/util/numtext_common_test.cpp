// The short ways of NumTextTrim and NumValue for whole numbers, amounts in
// cents and plain decimal texts give exactly what the general conversions
// give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "util/numtext.h"

namespace {

void ExpectSameText(double v) {
  const std::string general = FormatGeneral(v);
  EXPECT_EQ(NumTextTrim(v), general) << std::hexfloat << v;
  const std::string withBlank = general[0] == '-' ? general : " " + general;
  EXPECT_EQ(NumText(v), withBlank) << std::hexfloat << v;
  char buf[NumTextCharsMax];
  EXPECT_EQ(std::string(buf, NumTextChars(v, buf)), withBlank) << std::hexfloat << v;
}

void ExpectSameValue(const std::string& text) {
  const double fast = NumValue(text);
  const double general = NumValueGeneral(text);
  EXPECT_EQ(std::signbit(fast), std::signbit(general)) << '[' << text << ']';
  EXPECT_EQ(fast, general) << '[' << text << ']';
}

TEST(NumTextCommon, EdgeValuesWriteAsTheGeneralConversion) {
  const double values[] = {1,        -1,       0.01,     -0.01,    0.05,      0.1,       0.5,       0.99,
                           1.5,      12.5,     100,      1234.56,  -1234.56,  99999.99,  1e12,      1e13 - 0.01,
                           1e13,     1e13 + 1, 9007199254740991.0, 9007199254740992.0, 1e16,  1e17,
                           0.125,    0.001,    1.005,    2.675,    1e-9,      123.456,   0.1 + 0.2, 1.0 / 3.0,
                           4503599627370495.5, 70368744177663.99, 8796093022207.99, 5000.0 / 3.0};
  for (double v : values) {
    ExpectSameText(v);
    ExpectSameText(-v);
  }
  ExpectSameText(0.0);
  ExpectSameText(-0.0);
  ExpectSameText(std::nan(""));
  ExpectSameText(-HUGE_VAL);
}

TEST(NumTextCommon, CentAmountsAndRandomDoublesWriteAsTheGeneralConversion) {
  std::mt19937_64 rng(1995);
  for (int i = 0; i < 200000; ++i) {
    // Amounts of every size in cents, as a record holds them, and the same
    // computed the way the engine computes (a product, not a quotient).
    const int64_t cents = static_cast<int64_t>(rng() % 2000000000000000ULL) >> (rng() % 48);
    ExpectSameText(static_cast<double>(cents) / 100.0);
    ExpectSameText(static_cast<double>(cents) * 0.01);
    // Any bit pattern of a finite double.
    uint64_t bits = rng();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) ExpectSameText(any);
  }
}

TEST(NumTextCommon, TextsReadAsTheGeneralReading) {
  const char* texts[] = {"",          " ",          "0",         "-0",         "+0",        ".",         "-",
                         "5.",        ".5",         "-.25",      "   1234.56", "0001234.5", "12E",       "12E3",
                         "1.5D+20",   "1e-9",       "\t7",       "\n-8.25",    "12abc",     "1.2.3",     "- 5",
                         "9007199254740992", "9007199254740993", "12345678901234567890", "0.1234567890123456789012",
                         "1234567890.123456789",  "0.0000000000000000000000001", "99999999999.99", "        -0.00",
                         "00000000000000000000000001"};
  for (const char* t : texts) ExpectSameValue(t);
  std::mt19937_64 rng(1996);
  for (int i = 0; i < 200000; ++i) {
    const int64_t cents = static_cast<int64_t>(rng() % 2000000000000000ULL) >> (rng() % 48);
    std::string t = NumText((rng() % 2 ? -1 : 1) * static_cast<double>(cents) / 100.0);
    t.insert(0, rng() % 8, ' ');
    ExpectSameValue(t);
    uint64_t bits = rng();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) ExpectSameValue(NumText(any));
  }
}

}  // namespace
