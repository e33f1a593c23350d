// Packed-decimal conversions of the record format.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "util/numtext.h"
#include "util/util.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

TEST(PackDecimal, PacksRightJustifiedAmounts) {
  struct Case {
    std::string text;
    int digits, bytes, places, setting;
    std::string expected;
  } cases[] = {
      {"     -1234.56", 13, 7, 2, 2, Bytes({0, 0, 0, 0x01, 0x23, 0x45, 0x6D})},
      {"12", 5, 3, 0, 2, Bytes({0x00, 0x01, 0x2F})},
      // Decimal mode fills the fraction to the field's places.
      {"  12.5", 6, 4, 2, 2, Bytes({0x00, 0x01, 0x25, 0x0F})},
      {"    12", 6, 4, 2, 2, Bytes({0x00, 0x01, 0x20, 0x0F})},
      // Whole-unit mode packs the digits as they stand.
      {"12.50", 5, 3, 2, 0, Bytes({0x01, 0x25, 0x0F})},
      {"+7", 2, 2, 0, 2, Bytes({0x00, 0x7F})},
      // Digits that do not fit are dropped from the most significant end.
      {"123456", 6, 2, 0, 0, Bytes({0x45, 0x6F})},
      {"", 5, 3, 0, 2, Bytes({0x00, 0x00, 0x0F})},
      // Out-of-range counts give zero bytes.
      {"12", 17, 3, 0, 2, Bytes({0, 0, 0})},
      {"12", 5, 9, 0, 2, std::string(9, '\0')},
      {"12", 5, 0, 0, 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(PackDecimal(c.text, c.digits, c.bytes, c.places, c.setting)), Hex(c.expected))
        << '"' << c.text << '"';
  }
}

TEST(PackDecimal, UnpacksToRightJustifiedText) {
  struct Case {
    std::string bytes;
    int n, width, places, setting;
    std::string expected;
  } cases[] = {
      {Bytes({0, 0, 0, 0x01, 0x23, 0x45, 0x6D}), 7, 13, 2, 2, "     -1234.56"},
      {Bytes({0x00, 0x01, 0x2F}), 3, 6, 0, 2, "    12"},
      {Bytes({0, 0, 0, 0x01, 0x23, 0x45, 0x6F}), 7, 13, 2, 0, "       123456"},
      {Bytes({0, 0, 0, 0, 0, 0, 0x0F}), 7, 13, 2, 2, "          .00"},
      {Bytes({0, 0, 0, 0, 0, 0, 0x0F}), 7, 13, 0, 2, std::string(13, ' ')},
      {Bytes({0x00, 0x05, 0x0D}), 3, 6, 2, 2, "  -.50"},
      // No blank left for the sign: it replaces the first character.
      {Bytes({0x12, 0x34, 0x5D}), 3, 5, 0, 2, "-2345"},
      // Digits beyond the width are lost from the most significant end: a
      // 7-byte field in width 13 at 2 places shows 10 integer digits.
      {Bytes({0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x3F}), 7, 13, 2, 2, "2345678901.23"},
      // A never-written field of blanks is not zero.
      {Bytes({0x20, 0x20, 0x20}), 3, 6, 0, 2, " 20202"},
      {Bytes({0x00, 0x01, 0x2F}), 9, 6, 0, 2, std::string(6, '\0')},
      {Bytes({0x00, 0x01, 0x2F}), 3, 17, 0, 2, std::string(17, '\0')},
  };
  for (const Case& c : cases) {
    const std::string text = UnpackDecimal(c.bytes, c.n, c.width, c.places, c.setting);
    EXPECT_EQ(text, c.expected) << Hex(c.bytes);
  }
}

TEST(PackDecimal, RoundTripsAmountsThroughTheRecordForm) {
  // What the record layer writes comes back the way the array form reads it.
  struct Case {
    const char* stored;
    const char* readBack;
  } cases[] = {
      {"     -1234.56", "     -1234.56"}, {"         0.01", "          .01"},
      {"        -0.99", "         -.99"}, {"  99999999.99", "  99999999.99"},
      {"          .00", "          .00"}, {"          -12", "       -12.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnpackDecimal(PackDecimal(c.stored, 13, 7, 2, 2), 7, 13, 2, 2), c.readBack) << c.stored;
  }
}

// The number taken from the packed digits is the number the unpacked text
// reads as, bit for bit, for every shape of field: digits cut at the left
// end, a point that fits or not, a sign that takes a digit's place, minus
// zero, nibbles that are no digit, both decimal settings.
TEST(PackDecimal, TheDigitsNumberIsTheNumberOfTheUnpackedText) {
  std::mt19937_64 rng(11);
  long known = 0, recordShapesKnown = 0, recordShapes = 0;
  for (int bytes = 1; bytes <= 8; ++bytes)
    for (int width = 1; width <= 16; ++width)
      for (int places = 0; places <= 4; ++places)
        for (int setting : {0, 2})
          for (int draw = 0; draw < 150; ++draw) {
            std::string b(static_cast<size_t>(bytes), '\0');
            for (char& c : b) {
              // Mostly digits and zeros, now and then a nibble above 9.
              const auto nib = [&] {
                const uint64_t r = rng() % 16;
                return static_cast<int>(r < 6 ? 0 : r < 15 ? rng() % 10 : 10 + rng() % 6);
              };
              c = static_cast<char>((nib() << 4) | nib());
            }
            const int sign = static_cast<int>(rng() % 4);
            b.back() = static_cast<char>((b.back() & 0xF0) | (sign == 0 ? 0x0F : sign == 1 ? 0x0D : sign == 2 ? 0x0C : 0x0A));
            const std::string text = UnpackDecimal(b, bytes, width, places, setting);
            double value = 12345;
            bool digitsOnly = (static_cast<unsigned char>(b.back()) >> 4) <= 9;
            for (size_t i = 0; i + 1 < b.size(); ++i)
              digitsOnly = digitsOnly && (static_cast<unsigned char>(b[i]) >> 4) <= 9 && (b[i] & 0x0F) <= 9;
            const bool record = digitsOnly && ((bytes == 7 && width >= 12) || (bytes == 4 && width == 8) ||
                                               (bytes == 3 && width == 5));
            recordShapes += record ? 1 : 0;
            if (!PackedDecimalValue(b, bytes, width, places, setting, value)) {
              EXPECT_EQ(value, 12345);
              continue;
            }
            ++known;
            recordShapesKnown += record ? 1 : 0;
            ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(NumValue(text)))
                << Hex(b) << " width " << width << " places " << places << " setting " << setting << " text '" << text
                << "' value " << value;
          }
  // The shortcut serves the digits of the record shapes but for a minus
  // sign in the place of a digit.
  EXPECT_GT(known, 0);
  EXPECT_GT(recordShapesKnown * 10, recordShapes * 8) << recordShapesKnown << " of " << recordShapes;
}

}  // namespace
