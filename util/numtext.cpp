// Number-to-text and text-to-number conversions in the manner of BASIC's
// STR$, VAL and HEX$. Built on std::to_chars / std::from_chars, which are
// exact and locale-free.
#include "util/numtext.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

std::string FormatGeneral(double value);

namespace {

// Significant digits (no point, no sign) and decimal exponent of a finite,
// non-zero magnitude: value = d1.d2d3... x 10^exponent. The digits are the
// shortest that read back as the same double when 16 or fewer do; otherwise
// the value rounded to 16 significant digits.
struct Digits {
  char d[24];
  int n = 0;
  int exponent = 0;
};

Digits Decompose(double magnitude) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
  int significant = 0;
  for (const char* p = buf; p < e; ++p) {
    if (*p != '.') ++significant;
  }
  if (significant > 16) {
    r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 15);
    e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
  }
  Digits out;
  for (const char* p = buf; p < e; ++p) {
    if (*p != '.') out.d[out.n++] = *p;
  }
  while (out.n > 1 && out.d[out.n - 1] == '0') --out.n;
  const char* x = e + 1;
  if (*x == '+') ++x;  // from_chars takes "-" but not "+"
  std::from_chars(x, r.ptr, out.exponent);
  return out;
}

// Digits of a whole number into the end of buf; returns the first digit.
char* WholeDigits(uint64_t v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// The common values of the system, whole numbers and amounts in cents, are
// written into out (at least 32 characters) without the general digit
// search; the length is returned. The text is the same: below 2^53
// a whole number's shortest digits are its own, and below 1e13 (where a
// double's spacing is under a cent) an amount that is exactly the double
// nearest to m / 100 has the digits of m as its shortest text, since every
// text with fewer digits lies at least a cent away. Returns false for any
// other value.
std::size_t FormatCommon(double value, char* out) {
  const double a = std::fabs(value);
  char buf[32];
  char* const end = buf + sizeof buf;
  char* p;
  if (a < 9007199254740992.0 && a == std::floor(a)) {
    p = WholeDigits(static_cast<uint64_t>(a), end);
  } else if (a < 1e13) {
    const double scaled = std::round(a * 100.0);
    const uint64_t m = static_cast<uint64_t>(scaled);
    if (static_cast<double>(m) / 100.0 != a) return 0;
    const uint64_t cents = m % 100;
    char* q = end;
    if (cents % 10 != 0) *--q = static_cast<char>('0' + cents % 10);
    *--q = static_cast<char>('0' + cents / 10);
    *--q = '.';
    p = m >= 100 ? WholeDigits(m / 100, q) : q;
  } else {
    return 0;
  }
  if (value < 0) *--p = '-';
  const auto n = static_cast<std::size_t>(end - p);
  std::memcpy(out, p, n);
  return n;
}

// The text without any blank: "-" for negatives, no digit before the point
// below 1.
std::string Format(double value) {
  if (!std::isfinite(value) || value == 0.0) return "0";
  char buf[32];
  if (const std::size_t n = FormatCommon(value, buf)) return std::string(buf, n);
  return FormatGeneral(value);
}

}  // namespace

std::string FormatGeneral(double value) {
  if (!std::isfinite(value) || value == 0.0) return "0";
  std::string s;
  if (value < 0) s.push_back('-');
  const Digits g = Decompose(std::fabs(value));
  if (g.exponent >= -8 && g.exponent < 16) {
    if (g.exponent >= 0) {
      const int intDigits = g.exponent + 1;
      for (int i = 0; i < intDigits; ++i) s.push_back(i < g.n ? g.d[i] : '0');
      if (g.n > intDigits) {
        s.push_back('.');
        s.append(g.d + intDigits, static_cast<std::size_t>(g.n - intDigits));
      }
    } else {
      s.push_back('.');
      s.append(static_cast<std::size_t>(-g.exponent - 1), '0');
      s.append(g.d, static_cast<std::size_t>(g.n));
    }
    return s;
  }
  // Exponent form of a BASIC double: mantissa, "D", sign, two or more digits.
  s.push_back(g.d[0]);
  if (g.n > 1) {
    s.push_back('.');
    s.append(g.d + 1, static_cast<std::size_t>(g.n - 1));
  }
  char exp[16];
  std::snprintf(exp, sizeof exp, "D%c%02d", g.exponent < 0 ? '-' : '+', std::abs(g.exponent));
  s.append(exp);
  return s;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string NumText(double value) {
  char buf[NumTextCharsMax];
  return std::string(buf, NumTextChars(value, buf));
}

std::size_t NumTextChars(double value, char* out) {
  if (!std::isfinite(value) || value == 0.0) {
    out[0] = ' ';
    out[1] = '0';
    return 2;
  }
  const bool blank = !(value < 0);
  if (blank) out[0] = ' ';
  std::size_t n = FormatCommon(value, out + (blank ? 1 : 0));
  if (n == 0) {
    const std::string s = FormatGeneral(value);
    n = std::min(s.size(), NumTextCharsMax - 1);
    std::memcpy(out + (blank ? 1 : 0), s.data(), n);
  }
  return n + (blank ? 1 : 0);
}

std::string NumTextTrim(double value) { return Format(value); }

namespace {
// Powers of ten that a double holds exactly.
constexpr double ExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The texts of the records (a plain decimal number without exponent whose
// digits form a whole number below 2^53) are read without the general
// parser: the digits as a whole number divided by the exact power of ten of
// the fraction is the correctly rounded value, the same double the general
// reading gives. Returns false for any other text.
bool ValueCommon(std::string_view text, double& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Record fields are right-justified: most of a text is its leading blanks,
  // passed over eight at a time.
  constexpr uint64_t Blanks = 0x2020202020202020ULL;
  uint64_t eight;
  while (i + 8 <= n && (std::memcpy(&eight, text.data() + i, 8), eight == Blanks)) i += 8;
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint64_t m = 0;
  int digits = 0, fraction = 0;
  while (i < n && IsDigit(text[i])) {
    m = m * 10 + static_cast<uint64_t>(text[i++] - '0');
    if (++digits > 19) return false;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      m = m * 10 + static_cast<uint64_t>(text[i++] - '0');
      ++fraction;
      if (++digits > 19) return false;
    }
  }
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) return false;
  if (m > (uint64_t{1} << 53) || fraction > 22) return false;
  if (digits == 0) {
    value = 0.0;
    return true;
  }
  const double whole = static_cast<double>(m);
  const double v = fraction == 0 ? whole : whole / ExactPow10[fraction];
  value = negative ? -v : v;
  return true;
}
}  // namespace

double NumValue(std::string_view text) {
  double value;
  if (ValueCommon(text, value)) return value;
  return NumValueGeneral(text);
}

double NumValueGeneral(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  std::string number;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool anyDigit = false;
  while (i < text.size() && IsDigit(text[i])) {
    number.push_back(text[i++]);
    anyDigit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number.push_back('.');
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      number.push_back(text[i++]);
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp.push_back(text[j++]);
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exp.push_back(text[j++]);
      number += exp;
    }
  }
  double value = 0.0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec != std::errc()) return 0.0;  // too large or too small for a double
  return negative ? -value : value;
}

int NumIntValue(std::string_view text) {
  const double v = NumValue(text);
  double r = std::round(v);
  // Halves go to the even neighbour, as a BASIC integer assignment does.
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  if (r < -32768.0 || r > 32767.0) return 0;
  return static_cast<int>(r);
}

std::string HexText(long value) {
  unsigned long u;
  if (value < 0 && value >= -32768) {
    u = static_cast<unsigned long>(value) & 0xFFFFUL;
  } else if (value < 0) {
    u = static_cast<unsigned long>(value) & 0xFFFFFFFFUL;
  } else {
    u = static_cast<unsigned long>(value);
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lX", u);
  return buf;
}
