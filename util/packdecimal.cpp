// Packed decimal, the amount format of the fixed-asset records: two digits
// per byte, high nibble first; the last byte holds the least significant
// digit in its high nibble and the sign in its low nibble (0xD negative,
// 0xF written otherwise; anything but 0xD reads as positive). The decimal
// point is not stored: the field's places and the entity's decimal setting
// imply it. Both directions work on fixed local buffers.
#include "util/util.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxBytes = 8;
constexpr int kMaxDigits = 16;
// At most 16 characters taken, then a "." and up to 16 places appended.
constexpr int kWorkChars = kMaxDigits + 1 + kMaxDigits;

// A byte's two digits as one number 0 to 99, or 255 where a nibble is no
// decimal digit.
constexpr auto DigitPair = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = (b >> 4) <= 9 && (b & 0x0F) <= 9 ? static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)) : 255;
  return t;
}();

uint64_t Pow10Of(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

std::string PackDecimal(std::string_view text, int digitCount, int byteCount, int places, int setting) {
  if (byteCount < 1 || byteCount > kMaxBytes || digitCount < 1 || digitCount > kMaxDigits) {
    return std::string(byteCount > 0 ? static_cast<std::size_t>(byteCount) : 0, '\0');
  }
  char work[kWorkChars];
  int len = 0;
  const std::size_t take = text.size() < static_cast<std::size_t>(digitCount) ? text.size()
                                                                              : static_cast<std::size_t>(digitCount);
  for (std::size_t i = 0; i < take; ++i) work[len++] = text[i];

  if (setting != 0) {
    int pointAt = -1;
    for (int i = 0; i < len; ++i) {
      if (work[i] == '.') {
        pointAt = i;
        break;
      }
    }
    if (pointAt >= 0) {
      // Fill the fraction to the field's places; never more than 4 zeros.
      int after = len - pointAt - 1;
      int appended = 0;
      while (after < places && appended < 4) {
        work[len++] = '0';
        ++after;
        ++appended;
      }
    } else if (places > 0) {
      const int zeros = places < kMaxDigits ? places : kMaxDigits;
      work[len++] = '.';
      for (int i = 0; i < zeros; ++i) work[len++] = '0';
    }
  }

  bool negative = false;
  for (int i = 0; i < len; ++i) {
    if (work[i] == '-') {
      negative = true;
      work[i] = ' ';
    } else if (work[i] == '+') {
      work[i] = ' ';
    }
  }

  unsigned char packed[kMaxBytes] = {};
  packed[byteCount - 1] = negative ? 0x0D : 0x0F;
  // Nibble k counts from the least significant digit: k = 0 is the high
  // nibble of the last byte, then low/high nibbles of the bytes before it.
  const int nibbles = 2 * byteCount - 1;
  int k = 0;
  for (int i = len - 1; i >= 0 && k < nibbles; --i) {
    if (work[i] == '.') continue;
    const unsigned char digit = static_cast<unsigned char>(work[i]) & 0x0F;
    const int fromEnd = (k + 1) / 2;  // bytes back from the last
    const int b = byteCount - 1 - fromEnd;
    if (k % 2 == 0) {
      packed[b] = static_cast<unsigned char>(packed[b] | (digit << 4));
    } else {
      packed[b] = static_cast<unsigned char>(packed[b] | digit);
    }
    ++k;
  }
  return std::string(reinterpret_cast<const char*>(packed), static_cast<std::size_t>(byteCount));
}

std::string UnpackDecimal(std::string_view bytes, int byteCount, int width, int places, int setting) {
  if (byteCount < 1 || byteCount > kMaxBytes || width < 1 || width > kMaxDigits) {
    return std::string(width > 0 ? static_cast<std::size_t>(width) : 0, '\0');
  }
  unsigned char in[kMaxBytes] = {};
  // A short buffer reads as zero bytes where it ends.
  const std::size_t given = bytes.size() < static_cast<std::size_t>(byteCount) ? bytes.size()
                                                                               : static_cast<std::size_t>(byteCount);
  for (std::size_t i = 0; i < given; ++i) in[i] = static_cast<unsigned char>(bytes[i]);
  char out[kMaxDigits];
  for (int i = 0; i < width; ++i) out[i] = ' ';

  // The digits are written from the right end leftwards, one position each
  // (and the point's): every position after `pos` is written, none before.
  // Least significant first: the last byte's high nibble, then each byte
  // before it low nibble first.
  int pos = width - 1;
  int digits = 0;
  const int pointAfter = setting != 0 ? places : -1;
  auto put = [&](int digit) {
    out[pos--] = static_cast<char>('0' + digit);
    if (++digits == pointAfter && pos >= 0) out[pos--] = '.';
  };
  put(in[byteCount - 1] >> 4);
  for (int b = byteCount - 2; b >= 0 && pos >= 0; --b) {
    put(in[b] & 0x0F);
    if (pos < 0) break;
    put(in[b] >> 4);
  }

  // Leading zeros (and positions never written) become blanks; a "." stops.
  int first = pos + 1;
  while (first < width && out[first] == '0') {
    out[first] = ' ';
    ++first;
  }

  if ((in[byteCount - 1] & 0x0F) == 0x0D && first < width) {
    // A negative zero with no point is all blanks and stays so.
    out[first > 0 ? first - 1 : 0] = '-';
  }
  return std::string(out, static_cast<std::size_t>(width));
}

bool PackedDecimalValue(std::string_view bytes, int byteCount, int width, int places, int setting, double& value) {
  if (byteCount < 1 || byteCount > kMaxBytes || width < 1 || width > kMaxDigits) return false;
  unsigned char in[kMaxBytes] = {};
  std::memcpy(in, bytes.data(), bytes.size() < static_cast<std::size_t>(byteCount) ? bytes.size()
                                                                                    : static_cast<std::size_t>(byteCount));

  // How many digits UnpackDecimal writes, least significant first, and
  // whether its point fits: the point follows the digit number pointAfter
  // when a position is left for it, and the digits stop at the text's left
  // end.
  const int nibbles = 2 * byteCount - 1;
  const int pointAfter = setting != 0 ? places : -1;
  bool point = false;
  int written;
  if (pointAfter >= 1 && nibbles >= pointAfter && width > pointAfter) {
    point = true;
    written = nibbles < width - 1 ? nibbles : width - 1;
  } else {
    written = nibbles < width ? nibbles : width;
  }

  // The whole number of the written digits, most significant first (nibble
  // i is byte i / 2's high nibble for an even i, its low one for an odd i;
  // the last byte's low nibble is the sign); a nibble above 9 is no digit
  // and makes a text the number reading takes otherwise. Most amounts of a
  // record are zero: all their digit nibbles are.
  uint64_t whole = 0;
  int leading = 0;  // the most significant digit written
  uint64_t word = 0;
  std::memcpy(&word, in, sizeof word);
  const uint64_t signNibble = uint64_t{0x0F} << (8 * (byteCount - 1));
  if ((word & ~signNibble) != 0) {
    // Whole bytes two digits at a time, the odd nibbles at either end one.
    const int skip = nibbles - written;
    int i = skip;
    leading = (skip & 1) != 0 ? in[skip >> 1] & 0x0F : in[skip >> 1] >> 4;
    if ((i & 1) != 0) {
      if ((in[i >> 1] & 0x0F) > 9) return false;
      whole = in[i >> 1] & 0x0Fu;
      ++i;
    }
    for (; i + 1 < nibbles; i += 2) {
      const unsigned pair = DigitPair[in[i >> 1]];
      if (pair > 99) return false;
      whole = whole * 100 + pair;
    }
    const unsigned last = in[byteCount - 1] >> 4u;
    if (last > 9) return false;
    whole = whole * 10 + last;
  }

  // A "-" goes before the first character left after the leading zeros are
  // blanked (a "." stops the blanking); with nothing left it is not
  // written, and where the text fills the whole width from a character
  // that stays, it takes the place of that character: the text then reads
  // otherwise.
  const bool negative = (in[byteCount - 1] & 0x0F) == 0x0D && (whole != 0 || point);
  const int used = written + (point ? 1 : 0);
  const bool leadingStays = (point && written == pointAfter) || leading != 0;
  if (negative && used == width && leadingStays) return false;
  double v = static_cast<double>(whole);
  if (point) v /= static_cast<double>(Pow10Of(pointAfter));
  value = negative ? -v : v;
  return true;
}
