// Number-to-text and text-to-number conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "util/numtext.h"

namespace {

TEST(NumText, WritesShortestTextWithBasicBlanks) {
  struct Case {
    double value;
    const char* withBlank;
    const char* trimmed;
  } cases[] = {
      {0.0, " 0", "0"},
      {-0.0, " 0", "0"},
      {5, " 5", "5"},
      {-2.5, "-2.5", "-2.5"},
      {0.5, " .5", ".5"},
      {-0.25, "-.25", "-.25"},
      {100, " 100", "100"},
      {1234.56, " 1234.56", "1234.56"},
      {0.1, " .1", ".1"},
      {0.1 + 0.2, " .3", ".3"},  // needs 17 digits: rounded to 16, which read .3
      {19084, " 19084", "19084"},
      {1e15, " 1000000000000000", "1000000000000000"},
      {9999999999999998.0, " 9999999999999998", "9999999999999998"},
      {1e16, " 1D+16", "1D+16"},
      {-1.5e20, "-1.5D+20", "-1.5D+20"},
      {0.00000001, " .00000001", ".00000001"},
      {1e-9, " 1D-09", "1D-09"},
      {std::numeric_limits<double>::quiet_NaN(), " 0", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumText(c.value), c.withBlank) << c.value;
    EXPECT_EQ(NumTextTrim(c.value), c.trimmed) << c.value;
  }
}

TEST(NumText, ReadsBackAsTheSameDoubleWhenSixteenDigitsSuffice) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> amounts(-1e9, 1e9);
  for (int i = 0; i < 2000; ++i) {
    const double cents = std::round(amounts(rng) * 100.0) / 100.0;
    EXPECT_EQ(NumValue(NumText(cents)), cents) << NumText(cents);
  }
  for (double v : {1.0 / 3.0, 2.0 / 3.0, 123.456, 1e-5, 7e22, -4.9e-7}) {
    const std::string t = NumTextTrim(v);
    EXPECT_NEAR(NumValue(t), v, std::fabs(v) * 1e-15) << t;
  }
}

TEST(NumValue, ReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    double expected;
  } cases[] = {
      {"  1234.50", 1234.5}, {"-.5", -0.5},      {"+7", 7},         {"12abc", 12},
      {"", 0},               {"   ", 0},         {"abc", 0},        {std::string(10, '\0'), 0},
      {".", 0},              {"-", 0},           {"1.5D+3", 1500},  {"2e-2", 0.02},
      {"3E", 3},             {"\t\n 42", 42},    {"- 5", 0},        {"1e999", 0},
      {"0012", 12},          {"5-", 5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NumValue(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(NumValue, IntegerValueRoundsHalvesToEvenAndRejectsOverflow) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"1000", 1000}, {"2.5", 2},  {"3.5", 4},      {"-2.5", -2},     {"2.6", 3},
      {"abc", 0},     {"32767", 32767}, {"-32768", -32768}, {"32768", 0}, {"99999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NumIntValue(c.text), c.expected) << c.text;
}

TEST(NumText, HexText) {
  EXPECT_EQ(HexText(0), "0");
  EXPECT_EQ(HexText(32), "20");
  EXPECT_EQ(HexText(255), "FF");
  EXPECT_EQ(HexText(-1), "FFFF");
  EXPECT_EQ(HexText(-70000), "FFFEEE90");
}

}  // namespace
