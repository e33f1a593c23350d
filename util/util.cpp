// String and number utilities: tolerance, decimal-text rounding, validation,
// padding, trimming and the array type. The packed-decimal conversions are in
// packdecimal.cpp.
#include "util/util.h"

#include <cassert>

#include "util/numtext.h"

UtilState UTILSTATE;

void ResetUtilState() { UTILSTATE = UtilState{}; }

double SetCompareTolerance(double tolerance) {
  const double previous = UTILSTATE.CompareTolerance;
  UTILSTATE.CompareTolerance = tolerance;
  return previous;
}

namespace {

bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }

// Blank trimming only (NULs kept): the rule of ROUND, VERIFYNUMERIC and
// ZEROPAD, whose texts come from screen fields and record text.
std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

bool IsSignChar(char c) { return c == '+' || c == '-'; }

// Empty, or one character that is "-", "+", "." or NUL: counts as zero.
bool IsEmptyNumber(std::string_view t) {
  return t.empty() || (t.size() == 1 && (t[0] == '-' || t[0] == '+' || t[0] == '.' || t[0] == '\0'));
}

}  // namespace

std::string ROUND(std::string_view text, int placesGiven, int placesWanted) {
  std::string_view body = TrimBlanks(text);
  char sign = 0;
  if (!body.empty() && IsSignChar(body.front())) {
    sign = body.front();
    body.remove_prefix(1);
  } else if (!body.empty() && IsSignChar(body.back())) {
    sign = body.back();
    body.remove_suffix(1);
  }
  while (!body.empty() && body.front() == '0') body.remove_prefix(1);
  std::string t(body);

  if (placesWanted < placesGiven) {
    const long len = static_cast<long>(t.size());
    const long keepBefore = len - placesGiven + placesWanted;  // last kept position (from 1)
    const long dropped = keepBefore + 1;                       // first dropped position
    if (dropped >= 1 && dropped <= len && t[dropped - 1] >= '5') {
      bool carry = true;
      for (long p = keepBefore; p >= 1 && carry; --p) {
        char& c = t[p - 1];
        if (c == '9') {
          c = '0';
        } else if (c != '.') {
          c = static_cast<char>(c + 1);
          carry = false;
        }
      }
      // The carry ran off the left end (the leftmost was "9" or ".").
      if (carry) t.insert(t.begin(), '1');
    }
    const long keep = static_cast<long>(t.size()) - placesGiven + placesWanted;
    t.resize(keep > 0 ? static_cast<std::size_t>(keep) : 0);
  } else if (placesWanted > placesGiven) {
    if (placesGiven == 0 && (t.empty() || t.back() != '.')) t.push_back('.');
    t.append(static_cast<std::size_t>(placesWanted - placesGiven), '0');
  }
  if (placesWanted == 0 && !t.empty() && t.back() == '.') t.pop_back();
  if (IsEmptyNumber(t)) t = "0";
  if (sign == '-' && CompareTolerant(NumValue(t), 0.0) != 0) return "-" + t;
  return t;
}

int VERIFYNUMERIC(std::string_view text, int& intDigits, int& decDigits, int& negative) {
  const std::string_view t = TrimBlanks(text);
  intDigits = 0;
  decDigits = 0;
  negative = 0;
  if (IsEmptyNumber(t)) return 0;
  bool seenPoint = false;
  bool seenSign = false;
  const std::size_t last = t.size() - 1;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      if (seenPoint) {
        ++decDigits;
      } else {
        ++intDigits;
      }
    } else if (IsSignChar(c)) {
      if (seenSign || (i != 0 && i != last)) return -1;
      seenSign = true;
      if (c == '-') negative = 1;
    } else if (c == '.') {
      if (seenPoint) return -1;
      seenPoint = true;
    } else {
      return -1;
    }
  }
  return 0;
}

std::string ZEROPAD(std::string_view text, int width) {
  std::string_view t = TrimBlanks(text);
  std::string sign;
  if (!t.empty() && IsSignChar(t.front())) {
    sign.assign(1, t.front());
    t.remove_prefix(1);
  } else if (!t.empty() && IsSignChar(t.back())) {
    sign.assign(1, t.back());
    t.remove_suffix(1);
  }
  if (width > 0 && t.size() < static_cast<std::size_t>(width)) {
    return sign + std::string(static_cast<std::size_t>(width) - t.size(), '0') + std::string(t);
  }
  return sign + std::string(t);
}

std::string PADIT(std::string_view text, std::string_view pad, std::string_view side, int width) {
  const char fill = pad.empty() ? ' ' : pad.front();
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (text.size() >= w) return std::string(text);
  std::string out(w, fill);
  if (text.empty()) return out;
  const bool right = side.size() == 1 && (side[0] == 'R' || side[0] == 'r');
  if (right) {
    out.replace(0, text.size(), text);
  } else {
    out.replace(w - text.size(), text.size(), text);
  }
  return out;
}

std::string CENTERIT(std::string_view text, int width) {
  const std::string t = QPTRIM(text);
  const int q = (width - static_cast<int>(t.size())) / 2;
  return PADIT(t, " ", "L", static_cast<int>(t.size()) + q - 1);
}

std::string QPLTRIM(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankOrNul(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string QPRTRIM(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlankOrNul(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string QPTRIM(std::string_view text) {
  std::size_t i = 0;
  std::size_t n = text.size();
  while (i < n && IsBlankOrNul(text[i])) ++i;
  while (n > i && IsBlankOrNul(text[n - 1])) --n;
  return std::string(text.substr(i, n - i));
}

std::string TRIM(std::string_view text, std::string_view side) {
  const bool left = side.size() == 1 && (side[0] == 'L' || side[0] == 'l');
  return left ? QPLTRIM(text) : QPRTRIM(text);
}

int EDITSTRING(std::string_view text, std::string_view allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (allowed.find(text[i]) == std::string_view::npos) return static_cast<int>(i + 1);
  }
  return 0;
}

std::string INSERT(std::string_view text, int position, std::string_view insertion) {
  std::size_t p = position > 0 ? static_cast<std::size_t>(position) : 0;
  if (p > text.size()) p = text.size();
  std::string out(text.substr(0, p));
  out.append(insertion);
  out.append(text.substr(p));
  return out;
}

void DblArray::Dim(int lower, int upper) {
  dims = 1;
  lo1 = lower;
  hi1 = upper;
  lo2 = 0;
  hi2 = -1;
  data.assign(Count1(), 0.0);
}

void DblArray::Dim(int lower1, int upper1, int lower2, int upper2) {
  dims = 2;
  lo1 = lower1;
  hi1 = upper1;
  lo2 = lower2;
  hi2 = upper2;
  data.assign(Count1() * Count2(), 0.0);
}

double& DblArray::operator()(int i) {
  assert(dims == 1 && i >= lo1 && i <= hi1);
  return data[static_cast<std::size_t>(i - lo1)];
}

double DblArray::operator()(int i) const {
  assert(dims == 1 && i >= lo1 && i <= hi1);
  return data[static_cast<std::size_t>(i - lo1)];
}

double& DblArray::operator()(int i, int j) {
  assert(dims == 2 && i >= lo1 && i <= hi1 && j >= lo2 && j <= hi2);
  return data[static_cast<std::size_t>(i - lo1) * Count2() + static_cast<std::size_t>(j - lo2)];
}

double DblArray::operator()(int i, int j) const {
  assert(dims == 2 && i >= lo1 && i <= hi1 && j >= lo2 && j <= hi2);
  return data[static_cast<std::size_t>(i - lo1) * Count2() + static_cast<std::size_t>(j - lo2)];
}
