// String and number utilities used by every subsystem: the tolerant
// comparison of doubles, rounding of doubles and of decimal text, maximum and
// minimum, trimming, padding and centring, numeric-text validation, the copy
// of whole double arrays, and the packed-decimal conversions of the record
// format.
//
// Every comparison of two doubles in the system goes through
// CompareTolerant: two values are equal when abs(a - b) is strictly less than
// the process-wide tolerance (1e-10 unless SetCompareTolerance changes it).
//
// The hot functions (CompareTolerant, MaxDbl, MinDbl, BRound) are inline,
// allocate nothing and do not trace: they run hundreds of times per asset and
// year, and leaving TRACEPROCNAME alone keeps an error attributed to the
// engine routine that called them. The text helpers do not trace either, for
// the same reason; MatNum traces as "TXMATNUM/MatNum%" (inline, so that the
// trace lives with the caller and this library needs nothing above it).
//
// BRound outside 0 to 8 places: the number of places is clamped to 0..8
// (a negative count rounds to whole units, more than 8 rounds to 8 places).
// The system never passes such a value; clamping keeps a wrong caller from
// reading past the table of powers of ten.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/runtime/trace.h"

// Some system headers define MAX and MIN as macros; these names are ours.
#ifdef MAX
#undef MAX
#endif
#ifdef MIN
#undef MIN
#endif

// Process-wide state of the utilities: the comparison tolerance only.
struct UtilState {
  double CompareTolerance = 1e-10;
};
extern UtilState UTILSTATE;

// Resets the utilities' state to its start-up values (for tests).
void ResetUtilState();

// -1, 0 or +1: 0 when abs(a - b) < CompareTolerance (strictly), else the
// usual order.
inline int CompareTolerant(double a, double b) {
  if (std::fabs(a - b) < UTILSTATE.CompareTolerance) return 0;
  return a < b ? -1 : 1;
}

// Sets a new tolerance, effective at once; returns the previous one.
double SetCompareTolerance(double tolerance);

// b only when a compares less than b; a when they are equal within the
// tolerance (the first argument is kept, not the exact larger value).
inline double MaxDbl(double a, double b) { return CompareTolerant(a, b) < 0 ? b : a; }
// b only when a compares greater than b, else a.
inline double MinDbl(double a, double b) { return CompareTolerant(a, b) > 0 ? b : a; }

// Two short texts (codes, flags) compared character by character: no call
// for the two or three characters of a code.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// 16-bit integer maximum and minimum.
inline int16_t MAX(int16_t a, int16_t b) { return a > b ? a : b; }
inline int16_t MIN(int16_t a, int16_t b) { return a > b ? b : a; }

// Powers of ten 10^0 .. 10^8, indexed by the number of places.
inline constexpr double BROUND_POWERS[9] = {1.0,     10.0,     100.0,     1000.0,    10000.0,
                                            100000.0, 1000000.0, 10000000.0, 100000000.0};

// Rounding half away from zero, where a fraction within the tolerance of one
// half counts as one half: 2.675 (just below 2.675 as a double) gives 2.68 at
// two places, -2.5 gives -3 at zero places. places is clamped to 0..8.
// BRoundScaled also gives the rounded value times 10^places, the whole
// number it is divided from (exact as long as it is below 2^53).
inline double BRoundScaled(double value, int places, double& scaled) {
  if (places < 0) places = 0;
  if (places > 8) places = 8;
  const double f = BROUND_POWERS[places];
  const double s = value * f;
  const double t = std::trunc(s);
  if (CompareTolerant(std::fabs(t - s), 0.5) < 0) {
    scaled = t;
    return t / f;
  }
  const double sign = value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
  scaled = t + sign;
  return scaled / f;
}
inline double BRound(double value, int places) {
  double scaled;
  return BRoundScaled(value, places, scaled);
}

// Rounds decimal text that carries placesGiven decimal places to
// placesWanted places, working on the characters (carry through "9"s, a "1"
// put in front when the carry runs off the left). A sign may lead or trail;
// "-" is kept only when the result is not zero. Empty results become "0".
std::string ROUND(std::string_view text, int placesGiven, int placesWanted);

// Validates numeric text: digits, at most one ".", at most one sign as the
// first or last character. Returns 0 when valid, -1 when not; the counts
// reflect the characters scanned up to the first error.
int VERIFYNUMERIC(std::string_view text, int& intDigits, int& decDigits, int& negative);

// Right-aligns the digits in a field of width "0"s, the sign (leading or
// trailing, "+" included) put in front: -12 width 5 -> -00012.
std::string ZEROPAD(std::string_view text, int width);

// Text trimmed of blanks and NULs, preceded by q - 1 blanks where
// q = (width - length) / 2; unchanged (trimmed) when q <= 1.
std::string CENTERIT(std::string_view text, int width);

// Fills text to width with the first character of pad: side "R" pads on the
// right, any other side on the left. A text at least width long is returned
// unchanged; an empty text gives width pad characters. An empty pad text
// pads with blanks.
std::string PADIT(std::string_view text, std::string_view pad, std::string_view side, int width);

// QPLTRIM when side is "L" (case ignored), else QPRTRIM.
std::string TRIM(std::string_view text, std::string_view side);

// Trimming of blanks and NUL characters (never-written record fields hold
// NULs): both sides, the right side, the left side.
std::string QPTRIM(std::string_view text);
std::string QPRTRIM(std::string_view text);
std::string QPLTRIM(std::string_view text);

// Position (from 1) of the first character of text not in allowed; 0 when
// every character is allowed or text is empty.
int EDITSTRING(std::string_view text, std::string_view allowed);

// The first position characters of text, then insertion, then the rest.
// A position below 0 counts as 0, beyond the text as its length.
std::string INSERT(std::string_view text, int position, std::string_view insertion);

// An array of doubles of one or two dimensions with BASIC bounds
// (lower..upper, inclusive). dims 0 = not dimensioned. Elements are stored
// row by row (the second index varies fastest).
struct DblArray {
  int dims = 0;
  int lo1 = 0, hi1 = -1;
  int lo2 = 0, hi2 = -1;
  std::vector<double> data;

  DblArray() = default;
  DblArray(int lower, int upper) { Dim(lower, upper); }
  DblArray(int lower1, int upper1, int lower2, int upper2) { Dim(lower1, upper1, lower2, upper2); }

  // (Re)dimensions the array; contents become 0. An upper bound below the
  // lower bound gives an empty dimension.
  void Dim(int lower, int upper);
  void Dim(int lower1, int upper1, int lower2, int upper2);
  // Element access; an index outside the bounds is a caller's fault
  // (checked in debug builds only).
  double& operator()(int i);
  double operator()(int i) const;
  double& operator()(int i, int j);
  double operator()(int i, int j) const;
  std::size_t Count1() const { return hi1 >= lo1 ? static_cast<std::size_t>(hi1 - lo1 + 1) : 0; }
  std::size_t Count2() const { return hi2 >= lo2 ? static_cast<std::size_t>(hi2 - lo2 + 1) : 0; }
};

// Copies source into destination; the destination is re-dimensioned to the
// source's bounds when they differ (its old contents are discarded).
// Returns 0. (The number of dimensions is the source's own; probing it
// cannot fail here, so there is nothing to report through the error trace.)
inline int MatNum(DblArray& destination, const DblArray& source) {
  TRACEPROC("TXMATNUM/MatNum%");
  destination = source;
  return 0;
}

// Packed decimal (memory to disk): decimal text into exactly byteCount
// bytes, sign nibble 0xD for "-" and 0xF otherwise. With setting non-zero the
// text's fraction is filled to places digits (at most 4 zeros appended); with
// setting 0 a "." is only skipped. Out of range counts give byteCount zero
// bytes (none when byteCount is not positive).
std::string PackDecimal(std::string_view text, int digitCount, int byteCount, int places, int setting);

// Packed decimal (disk to memory): exactly width characters, right-justified,
// leading zeros blanked, "." after places digits when setting is non-zero,
// "-" when the sign nibble is 0xD. Out of range counts give width NULs (none
// when width is not positive).
std::string UnpackDecimal(std::string_view bytes, int byteCount, int width, int places, int setting);
// The number UnpackDecimal's text reads as (NumValue of it, bit for bit),
// found from the packed digits without building the text: true then. False,
// value untouched, where the text is needed to tell (a nibble that is no
// decimal digit, a minus sign in the place of a digit, counts out of range).
bool PackedDecimalValue(std::string_view bytes, int byteCount, int width, int places, int setting, double& value);
