// The amount field of a record buffer: a packed-decimal field held as its
// right-justified decimal text ("      1234.50"), with the number that text
// reads as kept beside it.
//
// The text is what the field holds: it is what is packed into the record on
// disk and what every text reader sees. The number is only a shortcut for
// the readers that want the value (NumValue of the field): it is always
// exactly NumValue(text), bit for bit.
//
// Why: every projected year each amount goes from the array form into its
// field (StoredAmountText), is read by the engine load (NumValue), written
// by the unload (the engine's fitting text) and read again into the array
// form. Built and read back, the text gives the number rounded to the stored
// places, or a different number when the text does not fit the field and is
// cut. Where the number the text would read back as is known without
// building the text (the rounded value is zero, a whole number, or a whole
// number of cents below 1e13, and its text fits the field: then the text is
// that number's own shortest round-trip digits), the field keeps the number
// and the recipe of the text, and builds the text only when somebody reads
// it (a report page, a record packed for the disk, a text comparison).
// Every other value builds its text at once, as before, and its number is
// read from the text. A field read from a record keeps its packed bytes the
// same way where their digits tell the number the unpacked text reads as
// (every field of a read record is read as a number by the array form and
// the engine load, few as a text).
//
// No stale number can be read: the text and the number are private, every
// write goes through one of the setters below, and each sets both (or marks
// the number unknown). A reference to the text, like one to any string, is
// good until the next write to the field. Not thread-safe: a const read may
// build the text or remember the number (the record buffers belong to one
// process, one thread).
//
// Check switch: with FWD_CHECK_TEXT_AMOUNTS=1 in the environment at start-up
// the numeric shortcut is off: every write builds its text and every read
// parses it, which is the plain text round trip. It exists so that a test
// can show that the report is the same either way.
#pragma once
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class AmountField {
 public:
  AmountField() = default;
  explicit AmountField(int width) : text_(static_cast<size_t>(width), ' ') {}

  // The text, built first when it is pending.
  const std::string& Text() const {
    if (state_ >= PendingStored) Build();
    return text_;
  }
  operator const std::string&() const { return Text(); }  // NOLINT: read as the text it is
  operator std::string_view() const { return Text(); }    // NOLINT

  // Its length, known without building the text.
  size_t size() const { return len_ == NoLen ? text_.size() : len_; }
  bool empty() const { return size() == 0; }
  std::string substr(size_t pos, size_t n = std::string::npos) const { return Text().substr(pos, n); }
  const char* c_str() const { return Text().c_str(); }
  const char* data() const { return Text().data(); }
  char operator[](size_t i) const { return Text()[i]; }

  // NumValue of the text.
  double Value() const { return state_ != TextOnly ? number_ : ParsedValue(); }

  // The text as given (the number unknown until read).
  AmountField& operator=(std::string_view text) {
    SetText(text);
    return *this;
  }
  AmountField& operator=(const std::string& text) { return *this = std::string_view(text); }
  AmountField& operator=(const char* text) { return *this = std::string_view(text); }
  void SetText(std::string_view text) {
    text_.assign(text);
    state_ = TextOnly;
    storedRecipe_ = false;
    len_ = NoLen;
  }

  // The text left-justified in the field's current length, cut or padded
  // with blanks (an empty field takes the whole text).
  void SetLeftJustified(std::string_view text);
  // The text StoredAmountText(value, places, width, fieldPlaces) gives, where
  // width is the field's width (the one it was made with).
  void SetStored(double value, int places, int width, int fieldPlaces) {
    // The text is a function of these four alone: a field written again
    // with what it was last written with (most amounts of a record stay the
    // same from one projected year to the next) already holds that text.
    if (storedRecipe_ && SameBits(source_, value) && places_ == places && fieldPlaces_ == fieldPlaces &&
        width_ == width)
      return;
    if (value == 0 && NumericShortcut && width >= 2) {
      // Zero rounds to zero, and " 0" (or "0") fits every field.
      number_ = 0;
      source_ = value;
      places_ = static_cast<int16_t>(places);
      fieldPlaces_ = static_cast<int16_t>(fieldPlaces);
      len_ = static_cast<size_t>(width);
      width_ = static_cast<int16_t>(width);
      state_ = PendingStored;
      storedRecipe_ = true;
      return;
    }
    SetStoredOther(value, places, width, fieldPlaces);
  }
  // The text text right-justified into the field's current length when it is
  // shorter, else its first characters up to that length (an empty field
  // takes the whole text): what the engine's unload writes.
  void SetRightJustified(std::string_view text);
  // The text right-justified in width characters (a longer text whole).
  void SetRightJustifiedIn(std::string_view text, size_t width);
  // What a record read puts into the field: the text of the packed decimal
  // bytes (UnpackDecimal(bytes, bytes.size(), unpacked, places, setting))
  // right-justified in width characters. Where the number that text reads
  // as is known from the digits, the text is built only when read.
  void SetUnpacked(std::string_view bytes, int unpacked, int places, int setting, size_t width);
  // SetRightJustified(NumTextTrim(BRound(value, places))) (places >= 0) or
  // SetRightJustified(NumTextTrim(value)) (places < 0), when that text fits
  // the field's current length; returns false, writing nothing, when it does
  // not.
  bool SetFitting(double value, int places) {
    // The engine's unload mostly writes back the very amount the array form
    // stored before the calculation, rounded to the same places. A stored
    // text that waits (the value's rounded shortest digits, right-justified
    // in the field, which they fit) is then exactly the text this write
    // builds; keeping it keeps its recipe for the next year's store too.
    if (state_ == PendingStored && places >= 0 && places_ == places && SameBits(source_, value)) return true;
    if (value == 0 && NumericShortcut && size() > 0) {
      // Zero rounds to zero, and "0" fits every field.
      storedRecipe_ = false;
      number_ = 0;
      source_ = value;
      places_ = static_cast<int16_t>(places);
      len_ = size();
      state_ = PendingFitting;
      return true;
    }
    return SetFittingOther(value, places);
  }

  friend bool operator==(const AmountField& a, std::string_view b) { return std::string_view(a.Text()) == b; }
  friend bool operator!=(const AmountField& a, std::string_view b) { return !(a == b); }
  friend bool operator==(std::string_view a, const AmountField& b) { return b == a; }
  friend bool operator!=(std::string_view a, const AmountField& b) { return !(b == a); }
  friend bool operator==(const AmountField& a, const AmountField& b) { return a == std::string_view(b.Text()); }
  friend bool operator!=(const AmountField& a, const AmountField& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& out, const AmountField& f) { return out << f.Text(); }

 private:
  enum State : uint8_t { TextOnly, Known, PendingStored, PendingFitting, PendingUnpacked };
  static constexpr size_t NoLen = static_cast<size_t>(-1);
  void Build() const;
  double ParsedValue() const;
  void SetStoredOther(double value, int places, int width, int fieldPlaces);
  bool SetFittingOther(double value, int places);
  // The writes whose text is built at once (kept apart from the numeric
  // shortcut, which then needs no string of its own).
  [[gnu::noinline]] void SetStoredText(double value, int places, int width, int fieldPlaces);
  [[gnu::noinline]] bool SetFittingText(double rounded);
  static const bool NumericShortcut;
  friend bool NumericAmounts();
  // Equal as stored: a zero and a minus zero, or two NaNs of different
  // bits, are not the same recipe.
  static bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  }

  mutable std::string text_;
  mutable double number_ = 0;  // the value the text reads as, in states Known and Pending*
  double source_ = 0;          // the value a pending text is built from
  int16_t places_ = 0;         // its rounding places (-1 none)
  int16_t fieldPlaces_ = 0;    // StoredAmountText's fieldPlaces
  mutable State state_ = TextOnly;
  mutable size_t len_ = NoLen;  // the text's length while it is pending
  // True while the text (pending or built) is the one SetStored(source_,
  // places_, width_, fieldPlaces_) gives; only the shortcut sets it, so a
  // check run (FWD_CHECK_TEXT_AMOUNTS) builds every text.
  bool storedRecipe_ = false;
  uint8_t packedLen_ = 0;  // PendingUnpacked: the bytes (held in source_'s storage)
  int16_t width_ = 0;      // PendingUnpacked: the unpacked width
};

inline double NumValue(const AmountField& field) { return field.Value(); }

// The decimal text of an amount stored back into its field: rounded (BRound
// to places), as the shortest text of up to 16 significant digits with its
// leading blank, trimmed first for the 8-character fields, right-justified;
// a text longer than the field loses its characters beyond the field's width
// on the right. The leading blank of a positive amount is dropped instead
// when that alone makes the text fit without losing a digit the field holds
// (a 10-digit amount keeps its cents).
std::string StoredAmountText(double value, int places, int width, int fieldPlaces);

// The text of a value rounded to `places` (0 or more) that fits `width`
// characters, dropping decimal places when needed; empty when even whole
// units do not fit. width 0 takes any length.
std::string FittingText(double value, int places, size_t width);

// True when the numeric shortcut is in use (FWD_CHECK_TEXT_AMOUNTS unset).
bool NumericAmounts();
