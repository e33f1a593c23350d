// BASIC-style conversions between numbers and text, used everywhere a number
// is put into a message, a trace line, a record field or a report line, and
// wherever text is read as a number. No locale is involved.
//
// Number to text: the shortest decimal text of at most 16 significant digits
// that reads back as the same double (16 digits when no shorter text does),
// without a digit before the point for values below 1 and without trailing
// zeros: 12.5 -> "12.5", 0.5 -> ".5", -0.25 -> "-.25", 100 -> "100".
// Magnitudes from 1e-8 up to (not including) 1e16 are written in plain
// positional form; beyond that the exponent form of BASIC doubles is used
// ("1.5D+20", "1D-09"). -0 is written as 0. A NaN or an infinity (which
// BASIC arithmetic never produces) is written as 0.
//
// Text to number (VAL): leading blanks, tabs and line feeds are skipped; then
// an optional sign, digits, an optional point and digits, and an optional
// exponent ("E" or "D", optional sign, digits). Reading stops at the first
// other character. A text with no number (empty, blanks, NULs, letters)
// gives 0.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The number as text with its leading blank (STR$): non-negative numbers get
// a leading blank, negative ones a "-": 5 -> " 5", -2.5 -> "-2.5", .5 -> " .5".
std::string NumText(double value);

// The text of NumText written into out, which holds at least
// NumTextCharsMax characters; returns its length. For the record fields,
// written many times a year per asset, without a string of its own.
constexpr std::size_t NumTextCharsMax = 48;
std::size_t NumTextChars(double value, char* out);

// The same without the leading blank: 5 -> "5", -2.5 -> "-2.5", .5 -> ".5".
std::string NumTextTrim(double value);

// The numeric value of a text (VAL); 0 when the text holds no number.
double NumValue(std::string_view text);

// The general conversions behind NumTextTrim and NumValue, which take a
// shorter way for whole numbers, amounts in cents and plain decimal texts
// with the same result (kept callable so that the two can be compared).
std::string FormatGeneral(double value);
double NumValueGeneral(std::string_view text);

// The integer value of a text, as a 16-bit variable receives it: NumValue
// rounded to the nearest integer (halves to the even neighbour); 0 when the
// text holds no number or the value lies outside -32768..32767.
int NumIntValue(std::string_view text);

// An integer in upper-case hexadecimal without leading zeros (HEX$); a
// negative value in the 16-bit range is written as its 16-bit two's
// complement (-1 -> "FFFF"), a larger negative one as 32-bit.
std::string HexText(long value);
