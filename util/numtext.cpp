// Number-to-text and text-to-number conversions in the manner of BASIC's
// STR$, VAL and HEX$. Built on std::to_chars / std::from_chars, which are
// exact and locale-free.
#include "util/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// The text without any blank: "-" for negatives, no digit before the point
// below 1.
std::string Format(double value) {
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NumText(double value) {
  std::string s = Format(value);
  if (s[0] != '-') s.insert(s.begin(), ' ');
  return s;
}

std::string NumTextTrim(double value) { return Format(value); }

double NumValue(std::string_view text) {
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
