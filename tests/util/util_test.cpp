// Comparison, rounding and text helpers.
#include <gtest/gtest.h>

#include <string>

#include "util/util.h"

namespace {

struct UtilTest : ::testing::Test {
  void SetUp() override { ResetUtilState(); }
  void TearDown() override { ResetUtilState(); }
};

TEST_F(UtilTest, CompareTolerantTreatsDifferencesBelowToleranceAsEqual) {
  EXPECT_EQ(CompareTolerant(1.0, 1.0 + 5e-11), 0);
  EXPECT_EQ(CompareTolerant(1.0, 1.0 + 2e-10), -1);
  EXPECT_EQ(CompareTolerant(1.0 + 2e-10, 1.0), 1);
  // Exactly the tolerance apart is not equal.
  EXPECT_EQ(CompareTolerant(0.0, 1e-10), -1);
  EXPECT_EQ(CompareTolerant(-3.0, -3.0), 0);
}

TEST_F(UtilTest, SetCompareToleranceReturnsPreviousAndTakesEffect) {
  EXPECT_EQ(SetCompareTolerance(0.01), 1e-10);
  EXPECT_EQ(CompareTolerant(1.0, 1.005), 0);
  EXPECT_EQ(SetCompareTolerance(1e-10), 0.01);
  EXPECT_EQ(CompareTolerant(1.0, 1.005), -1);
}

TEST_F(UtilTest, MaxMinKeepFirstArgumentWhenEqualWithinTolerance) {
  const double nearlyOne = 1.0 + 5e-11;
  EXPECT_EQ(MaxDbl(1.0, nearlyOne), 1.0);
  EXPECT_EQ(MinDbl(nearlyOne, 1.0), nearlyOne);
  EXPECT_EQ(MaxDbl(1.0, 2.0), 2.0);
  EXPECT_EQ(MaxDbl(2.0, 1.0), 2.0);
  EXPECT_EQ(MinDbl(1.0, 2.0), 1.0);
  EXPECT_EQ(MinDbl(2.0, -1.0), -1.0);
  EXPECT_EQ(MAX(int16_t(-3), int16_t(7)), 7);
  EXPECT_EQ(MIN(int16_t(-3), int16_t(7)), -3);
}

TEST_F(UtilTest, BRoundRoundsHalfAwayFromZeroWithTolerance) {
  struct Case {
    double value;
    int places;
    double expected;
  } cases[] = {
      {2.675, 2, 2.68},         {1.005, 2, 1.01},       {-2.5, 0, -3.0},       {2.4999999, 0, 2.0},
      {2.49999999999, 0, 3.0},  {0.0, 2, 0.0},          {-1.005, 2, -1.01},    {1234.5649, 2, 1234.56},
      {0.123456785, 8, 0.12345679}, {99.5, 0, 100.0},   {-0.4, 0, 0.0},
      // Places outside 0..8 are clamped.
      {2.5, -1, 3.0},           {0.1234567891, 12, 0.12345679},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(BRound(c.value, c.places), c.expected) << c.value << " at " << c.places;
  }
}

TEST_F(UtilTest, ROUNDRoundsDecimalText) {
  struct Case {
    const char* text;
    int given, wanted;
    const char* expected;
  } cases[] = {
      {"2.345", 3, 2, "2.35"},   {"9.5", 1, 0, "10"},      {".95", 2, 1, "1.0"},
      {"-0.004", 3, 2, ".00"},   {"12", 0, 2, "12.00"},    {"9.995", 3, 2, "10.00"},
      {"-.001", 3, 2, ".00"},    {"", 0, 0, "0"},          {"  -2.345  ", 3, 2, "-2.35"},
      {"2.345-", 3, 2, "-2.35"}, {"+7.25", 2, 1, "7.3"},   {"0.5", 1, 1, ".5"},
      {"12.", 0, 0, "12"},       {"1.24", 2, 1, "1.2"},    {"-9.96", 2, 1, "-10.0"},
      {"0", 0, 0, "0"},          {"-", 0, 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ROUND(c.text, c.given, c.wanted), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(UtilTest, ROUNDDoesNotFailOnTextShorterThanItsPlaces) {
  // The caller promises the places; a broken promise must still not crash.
  EXPECT_NO_THROW(ROUND("5", 3, 2));
  EXPECT_NO_THROW(ROUND("9", 4, 0));
}

TEST_F(UtilTest, VERIFYNUMERICValidatesAndCounts) {
  struct Case {
    const char* text;
    int result, ints, decs, neg;
  } cases[] = {
      {"-", 0, 0, 0, 0},        {"", 0, 0, 0, 0},          {"   ", 0, 0, 0, 0},
      {"1-2", -1, 1, 0, 0},     {"12.50-", 0, 2, 2, 1},    {" -3.125 ", 0, 1, 3, 1},
      {"+12", 0, 2, 0, 0},      {"1.2.3", -1, 1, 1, 0},    {"-5-", -1, 1, 0, 1},
      {"12a", -1, 2, 0, 0},     {".", 0, 0, 0, 0},         {"1 2", -1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    int ints = 9, decs = 9, neg = 9;
    EXPECT_EQ(VERIFYNUMERIC(c.text, ints, decs, neg), c.result) << '"' << c.text << '"';
    EXPECT_EQ(ints, c.ints) << c.text;
    EXPECT_EQ(decs, c.decs) << c.text;
    EXPECT_EQ(neg, c.neg) << c.text;
  }
  int ints, decs, neg;
  EXPECT_EQ(VERIFYNUMERIC(std::string(1, '\0'), ints, decs, neg), 0);
}

TEST_F(UtilTest, ZEROPADPadsDigitsAndKeepsSignInFront) {
  EXPECT_EQ(ZEROPAD("-12", 5), "-00012");
  EXPECT_EQ(ZEROPAD("7+", 3), "+007");
  EXPECT_EQ(ZEROPAD(" 42 ", 4), "0042");
  EXPECT_EQ(ZEROPAD("", 3), "000");
  EXPECT_EQ(ZEROPAD("12345", 3), "12345");
}

TEST_F(UtilTest, PaddingAndCentring) {
  EXPECT_EQ(PADIT("AB", "*", "R", 5), "AB***");
  EXPECT_EQ(PADIT("AB", "-x", "r", 5), "AB---");
  EXPECT_EQ(PADIT("AB", " ", "L", 5), "   AB");
  EXPECT_EQ(PADIT("AB", "0", "anything", 4), "00AB");
  EXPECT_EQ(PADIT("", "#", "R", 3), "###");
  EXPECT_EQ(PADIT("ABCDEF", " ", "R", 3), "ABCDEF");
  EXPECT_EQ(PADIT("AB", "", "R", 4), "AB  ");
  EXPECT_EQ(CENTERIT("ABC", 10), "  ABC");
  EXPECT_EQ(CENTERIT(std::string("\0  ABC\0", 7), 10), "  ABC");
  EXPECT_EQ(CENTERIT("ABC", 6), "ABC");  // q = 1
  EXPECT_EQ(CENTERIT("ABCDEFGH", 4), "ABCDEFGH");
  EXPECT_EQ(CENTERIT("++ PRINTING REPORT ++", 43), std::string(10, ' ') + "++ PRINTING REPORT ++");
}

TEST_F(UtilTest, TrimsRemoveBlanksAndNuls) {
  const std::string mixed = std::string("\0 ab c\0 ", 8);
  EXPECT_EQ(QPTRIM(mixed), "ab c");
  EXPECT_EQ(QPLTRIM(mixed), std::string("ab c\0 ", 6));
  EXPECT_EQ(QPRTRIM(mixed), std::string("\0 ab c", 6));
  EXPECT_EQ(QPTRIM(std::string(10, '\0')), "");
  EXPECT_EQ(QPTRIM("   "), "");
  EXPECT_EQ(TRIM("  x  ", "l"), "x  ");
  EXPECT_EQ(TRIM("  x  ", "R"), "  x");
  EXPECT_EQ(TRIM("  x  ", "LEFT"), "  x");
}

TEST_F(UtilTest, EDITSTRINGAndINSERT) {
  EXPECT_EQ(EDITSTRING("12a4", "0123456789"), 3);
  EXPECT_EQ(EDITSTRING("1234", "0123456789"), 0);
  EXPECT_EQ(EDITSTRING("", "0123456789"), 0);
  EXPECT_EQ(EDITSTRING("x", ""), 1);
  EXPECT_EQ(INSERT("ABCDEF", 2, "xy"), "ABxyCDEF");
  EXPECT_EQ(INSERT("ABC", 0, "x"), "xABC");
  EXPECT_EQ(INSERT("ABC", 9, "x"), "ABCx");
  EXPECT_EQ(INSERT("ABC", -1, "x"), "xABC");
}

TEST_F(UtilTest, MatNumCopiesAndRedimensions) {
  DblArray year(1, 64);
  for (int y = 1; y <= 64; ++y) year(y) = y * 1.5;
  DblArray copy(0, 3);
  copy(0) = 99;
  EXPECT_EQ(MatNum(copy, year), 0);
  EXPECT_EQ(copy.dims, 1);
  EXPECT_EQ(copy.lo1, 1);
  EXPECT_EQ(copy.hi1, 64);
  EXPECT_EQ(copy(64), 96.0);

  DblArray grid(1, 2, 0, 2);
  grid(2, 1) = 7;
  grid(1, 2) = 3;
  EXPECT_EQ(MatNum(copy, grid), 0);
  EXPECT_EQ(copy.dims, 2);
  EXPECT_EQ(copy(2, 1), 7.0);
  EXPECT_EQ(copy(1, 2), 3.0);
  EXPECT_EQ(copy(1, 0), 0.0);
  // The copy is independent of its source.
  grid(2, 1) = 8;
  EXPECT_EQ(copy(2, 1), 7.0);
}

}  // namespace
