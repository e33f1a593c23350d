// The amount field of the record buffers: its text, and the number that
// text reads as where that is known without building it.
#include "database/amountfield.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/numtext.h"
#include "util/util.h"

namespace {


constexpr uint64_t Pow10[20] = {1ULL,
                                10ULL,
                                100ULL,
                                1000ULL,
                                10000ULL,
                                100000ULL,
                                1000000ULL,
                                10000000ULL,
                                100000000ULL,
                                1000000000ULL,
                                10000000000ULL,
                                100000000000ULL,
                                1000000000000ULL,
                                10000000000000ULL,
                                100000000000000ULL,
                                1000000000000000ULL,
                                10000000000000000ULL,
                                100000000000000000ULL,
                                1000000000000000000ULL,
                                10000000000000000000ULL};

// The number of decimal digits of v (1 for 0).
int DigitCount(uint64_t v) {
  if (v == 0) return 1;
  const int t = (static_cast<int>(std::bit_width(v | 1)) * 1233) >> 12;  // about log10(v), at most one too many
  return t - (v < Pow10[t] ? 1 : 0) + 1;
}

// The shape of the text the number formatting gives a non-zero finite value
// on its short way (util/numtext.cpp, FormatCommon): a whole number below
// 2^53, or an amount that is exactly the double nearest to a whole number of
// cents below 1e13. That text holds the value's own shortest round-trip
// digits, so it reads back as exactly the value. body is the length of the
// text without its sign or blank, fraction the digits after its point.
// False for every other value (whose text must be built to know what it
// reads as).
bool ShortShape(double r, size_t& body, size_t& fraction) {
  const double a = std::fabs(r);
  if (a < 9007199254740992.0 && a == std::floor(a)) {
    body = static_cast<size_t>(DigitCount(static_cast<uint64_t>(a)));
    fraction = 0;
    return true;
  }
  if (a < 1e13) {
    // The nearest whole number of cents; when the amount is exactly the
    // double nearest to it, this is the count the formatting finds.
    const uint64_t m = static_cast<uint64_t>(a * 100.0 + 0.5);
    if (static_cast<double>(m) / 100.0 != a) return false;
    fraction = m % 10 != 0 ? 2 : 1;
    body = (m >= 100 ? static_cast<size_t>(DigitCount(m / 100)) : 0) + 1 + fraction;
    return true;
  }
  return false;
}

// ShortShape of r = scaled / 10^places, as BRoundScaled gives them, taken
// from the whole number scaled where places is 0 or 2: r is then exactly
// the double nearest to that whole number of units or cents.
bool ShortShapeScaled(double r, double scaled, int places, size_t& body, size_t& fraction) {
  const double a = std::fabs(scaled);
  if ((places == 0 || places == 2) && a < 1e15) {
    const auto m = static_cast<uint64_t>(a);
    if (places == 0 || m % 100 == 0) {
      body = static_cast<size_t>(DigitCount(places == 0 ? m : m / 100));
      fraction = 0;
    } else {
      fraction = m % 10 != 0 ? 2 : 1;
      body = (m >= 100 ? static_cast<size_t>(DigitCount(m / 100)) : 0) + 1 + fraction;
    }
    return true;
  }
  return ShortShape(r, body, fraction);
}

// The common amounts of every field, without counting digits: below
// ShortBelow[places][width] whole units (places 0), tenths (1) or cents (2),
// a rounded amount has the short shape and its text with a sign or blank
// fits `width` characters: a whole number of up to width - 1 digits, or a
// number of tenths or cents of up to width - 2 digits. An amount below one
// unit is written without a zero before its point, so tenths need a field
// of 3 ("-.5") and cents one of 4 ("-.05"). The bounds stop where
// ShortShapeScaled's and ShortShape's own bounds lie.
constexpr std::size_t ShortWidths = 17;  // a wider field takes the bounds of width 16
constexpr auto ShortBelow = [] {
  std::array<std::array<double, ShortWidths>, 3> below{};
  const double cap[3] = {1e15, 1e12, 1e15};
  const std::size_t narrowest[3] = {1, 3, 4};
  double power = 1;  // 10^(width - 1), exact
  for (std::size_t width = 1; width < ShortWidths; ++width, power *= 10) {
    const double bound[3] = {power, power / 10, power / 10};
    for (int places = 0; places < 3; ++places)
      below[places][width] = width < narrowest[places] ? 0 : std::min(bound[places], cap[places]);
  }
  return below;
}();

// scaled is BRoundScaled's whole number.
bool FitsAnyShape(double scaled, int places, size_t width) {
  if (places < 0 || places > 2) return false;
  return std::fabs(scaled) < ShortBelow[places][std::min(width, ShortWidths - 1)];
}

}  // namespace

// Read once at start-up: the switch holds for the whole run.
const bool AmountField::NumericShortcut = [] {
  const char* v = std::getenv("FWD_CHECK_TEXT_AMOUNTS");
  return v == nullptr || *v == '\0' || *v == '0';
}();

bool NumericAmounts() { return AmountField::NumericShortcut; }

std::string StoredAmountText(double value, int places, int width, int fieldPlaces) {
  double v = BRound(value, places);
  // The number's text (a leading blank or "-", no other blank) built in
  // place: this runs for every amount of every record each projected year.
  char buf[NumTextCharsMax];
  std::string_view text(buf, NumTextChars(v, buf));
  if (width == 8 && !text.empty() && text[0] == ' ') text.remove_prefix(1);  // trimmed
  const size_t w = static_cast<size_t>(width);
  if (text.size() > w) {
    if (text[0] == ' ' && text.size() - 1 <= w) {
      size_t point = text.find('.');
      size_t fraction = point == std::string_view::npos ? 0 : text.size() - point - 1;
      if (fraction <= static_cast<size_t>(fieldPlaces)) return std::string(text.substr(1));
    }
    return std::string(text.substr(0, w));
  }
  std::string out(w, ' ');
  out.replace(w - text.size(), text.size(), text);
  return out;
}

std::string FittingText(double value, int places, size_t width) {
  for (int p = places; p >= 0; --p) {
    std::string text = NumTextTrim(BRound(value, p));
    if (width == 0 || text.size() <= width) return text;
  }
  return std::string();
}

double AmountField::ParsedValue() const {
  const double v = NumValue(std::string_view(text_));
  if (NumericShortcut) {
    number_ = v;
    state_ = Known;
  }
  return v;
}


void AmountField::SetStoredOther(double value, int places, int width, int fieldPlaces) {
  if (NumericShortcut) {
    double scaled = 0;
    const double r = value == 0 ? 0.0 : BRoundScaled(value, places, scaled);  // rounding keeps a zero zero
    bool exact = false;
    if (r == 0) {
      exact = width >= 2;  // " 0", or "0" in an 8-character field
    } else if (FitsAnyShape(scaled, places, static_cast<size_t>(width))) {
      exact = true;
    } else if (std::isfinite(r)) {
      size_t body = 0, fraction = 0;
      if (ShortShapeScaled(r, scaled, places, body, fraction)) {
        const bool blank = r > 0;
        const size_t w = static_cast<size_t>(width);
        const size_t len = width == 8 && blank ? body : body + 1;
        // Fits, or a positive amount fits without its blank and loses no
        // place the field holds; a text cut on the right reads otherwise.
        exact = len <= w || (blank && body <= w && fraction <= static_cast<size_t>(fieldPlaces));
      }
    }
    if (exact && width > 0) {
      number_ = r == 0 ? 0.0 : r;  // " 0" reads as +0
      source_ = value;
      places_ = static_cast<int16_t>(places);
      fieldPlaces_ = static_cast<int16_t>(fieldPlaces);
      len_ = static_cast<size_t>(width);  // the stored text is always the field's width then
      width_ = static_cast<int16_t>(width);
      state_ = PendingStored;
      storedRecipe_ = true;
      return;
    }
  }
  SetStoredText(value, places, width, fieldPlaces);
}

void AmountField::SetStoredText(double value, int places, int width, int fieldPlaces) {
  text_ = StoredAmountText(value, places, width, fieldPlaces);
  state_ = TextOnly;
  len_ = NoLen;
  if (NumericShortcut) {
    // The text built at once is the recipe's too (its number is read from
    // the text when first asked for).
    source_ = value;
    places_ = static_cast<int16_t>(places);
    fieldPlaces_ = static_cast<int16_t>(fieldPlaces);
    width_ = static_cast<int16_t>(width);
    storedRecipe_ = true;
  } else {
    storedRecipe_ = false;
  }
}

void AmountField::SetRightJustified(std::string_view text) {
  // Cut on the right to the field's width (a field without one takes the
  // whole text), then right-justified as SetRightJustifiedIn does.
  const size_t width = size();
  SetRightJustifiedIn(width == 0 ? text : text.substr(0, width), width);
}

void AmountField::SetRightJustifiedIn(std::string_view text, size_t width) {
  if (text.size() >= width) {
    text_.assign(text);
  } else {
    text_.assign(width - text.size(), ' ');
    text_.append(text);
  }
  state_ = TextOnly;
  storedRecipe_ = false;
  len_ = NoLen;
}

void AmountField::SetLeftJustified(std::string_view text) {
  const size_t width = size();
  text_.assign(text);
  if (text_.size() < width) text_.append(width - text_.size(), ' ');
  else if (width > 0) text_.resize(width);
  state_ = TextOnly;
  storedRecipe_ = false;
  len_ = NoLen;
}

bool AmountField::SetFittingOther(double value, int places) {
  double scaled = 0;
  const double r = places >= 0 && value != 0 ? BRoundScaled(value, places, scaled) : value;
  const size_t width = size();
  if (NumericShortcut && width > 0) {
    bool shortText = false;
    size_t len = 0;
    if (r == 0) {
      shortText = true;
      len = 1;  // "0"
    } else if (places >= 0 && FitsAnyShape(scaled, places, width)) {
      shortText = true;  // len stays 0: it fits
    } else if (std::isfinite(r)) {
      size_t body = 0, fraction = 0;
      shortText = places >= 0 ? ShortShapeScaled(r, scaled, places, body, fraction) : ShortShape(r, body, fraction);
      len = body + (r < 0 ? 1 : 0);
    }
    if (shortText) {
      if (len > width) return false;
      storedRecipe_ = false;
      number_ = r == 0 ? 0.0 : r;
      source_ = value;
      places_ = static_cast<int16_t>(places);
      len_ = width;
      state_ = PendingFitting;
      return true;
    }
  }
  return SetFittingText(r);
}

bool AmountField::SetFittingText(double rounded) {
  const std::string text = NumTextTrim(rounded);
  const size_t width = size();
  if (width != 0 && text.size() > width) return false;
  SetRightJustified(text);
  return true;
}

void AmountField::SetUnpacked(std::string_view bytes, int unpacked, int places, int setting, size_t width) {
  double value = 0;
  if (NumericShortcut && bytes.size() <= sizeof source_ &&
      PackedDecimalValue(bytes, static_cast<int>(bytes.size()), unpacked, places, setting, value)) {
    // The bytes are kept for the text; the number is the text's.
    source_ = 0;
    std::memcpy(&source_, bytes.data(), bytes.size());
    packedLen_ = static_cast<uint8_t>(bytes.size());
    width_ = static_cast<int16_t>(unpacked);
    places_ = static_cast<int16_t>(places);
    fieldPlaces_ = static_cast<int16_t>(setting);
    number_ = value;
    len_ = std::max(static_cast<size_t>(unpacked), width);
    state_ = PendingUnpacked;
    storedRecipe_ = false;
    return;
  }
  SetRightJustifiedIn(UnpackDecimal(bytes, static_cast<int>(bytes.size()), unpacked, places, setting), width);
}

void AmountField::Build() const {
  const size_t width = len_;
  if (state_ == PendingUnpacked) {
    char bytes[sizeof source_];
    std::memcpy(bytes, &source_, sizeof bytes);
    const std::string digits = UnpackDecimal(std::string_view(bytes, packedLen_), packedLen_, width_, places_, fieldPlaces_);
    text_.assign(width - digits.size(), ' ');
    text_.append(digits);
  } else if (state_ == PendingStored) {
    text_ = StoredAmountText(source_, places_, static_cast<int>(width), fieldPlaces_);
  } else {
    const std::string text = NumTextTrim(places_ >= 0 ? BRound(source_, places_) : source_);
    if (text.size() >= width) {
      text_.assign(text, 0, width);
    } else {
      text_.assign(width - text.size(), ' ');
      text_.append(text);
    }
  }
  state_ = Known;
  len_ = NoLen;
}
