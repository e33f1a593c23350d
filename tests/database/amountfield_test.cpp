// The amount field's number is exactly the number its text reads as, and its
// text exactly the text the plain conversions build, for every value and
// every layout the records use; no write leaves an old number behind.
#include "database/amountfield.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/records.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

// Bit for bit: +0 and -0 differ, a NaN equals only its own pattern.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// Every (width, field places) of an amount field in the record layouts.
template <class R>
void AddLayouts(std::set<std::pair<int, int>>& into) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i)
    if (layout.Fields[i].Enc == FAEnc::PKD) into.insert({layout.Fields[i].Width, layout.Fields[i].Places});
}
std::vector<std::pair<int, int>> AmountLayouts() {
  std::set<std::pair<int, int>> s;
  AddLayouts<FAHeaderRec>(s);
  AddLayouts<FABookRec>(s);
  AddLayouts<FAMasterAssetRec>(s);
  AddLayouts<FAMethAssetRec>(s);
  AddLayouts<FA280FAssetRec>(s);
  AddLayouts<FARetAssetRec>(s);
  AddLayouts<FAITCAssetRec>(s);
  AddLayouts<FALaserAssetRec>(s);
  AddLayouts<FAUPAssetRec>(s);
  AddLayouts<FAADRAssetRec>(s);
  return {s.begin(), s.end()};
}

// Values of every kind an amount can take: cents of every size (as stored
// and as the engine computes them), fractions of a cent, whole numbers near
// the field's limits and far beyond, tiny values, any bit pattern.
class Values {
 public:
  explicit Values(uint64_t seed) : rng_(seed) {}
  double Next() {
    const uint64_t kind = rng_() % 8;
    const double sign = rng_() % 2 ? -1.0 : 1.0;
    const int64_t cents = static_cast<int64_t>(rng_() % 2000000000000000ULL) >> (rng_() % 52);
    switch (kind) {
      case 0: return sign * static_cast<double>(cents) / 100.0;
      case 1: return sign * static_cast<double>(cents) * 0.01;
      case 2: return sign * static_cast<double>(cents) / 1000.0;  // a third place to round
      case 3: return sign * std::ldexp(static_cast<double>(rng_() >> 11), -static_cast<int>(rng_() % 60));
      case 4: return sign * static_cast<double>(cents) * 7.0 / 3.0;
      case 5: return sign * std::pow(10.0, static_cast<double>(rng_() % 40) - 12.0) * (1 + (rng_() % 1000) / 1000.0);
      case 6: return sign * (static_cast<double>(rng_() % 100000) + 0.5);  // halves, at the rounding edge
      default: {
        const uint64_t bits = rng_();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        return any;
      }
    }
  }

 private:
  std::mt19937_64 rng_;
};

const double EdgeValues[] = {0.0, -0.0, 0.005, -0.005, 0.004999999, 1e-9, 0.5, 2.675, 99999.99, 99999.995,
                             100000, 999999.99, 1e9 - 0.01, 9999999999.99, 9999999999.995, 1e10, 99999999999.99,
                             1e12, 1e13 - 0.01, 1e13, 9007199254740991.0, 9007199254740992.0, 1e16, 1e22,
                             1.0 / 3.0, 0.1 + 0.2, 100.05, 100.5, 999.95, 12345.678, 60, 59.5, 480.0001,
                             HUGE_VAL, -HUGE_VAL, std::nan("")};

void ExpectStoredAsTheTextPath(double v, int places, int width, int fieldPlaces) {
  const std::string text = StoredAmountText(v, places, width, fieldPlaces);
  const double value = NumValue(text);
  // Read as a number first, then as text; and the other way round.
  AmountField a(width), b(width);
  a.SetStored(v, places, width, fieldPlaces);
  b.SetStored(v, places, width, fieldPlaces);
  EXPECT_EQ(Bits(a.Value()), Bits(value)) << std::hexfloat << v << " places " << places << " width " << width;
  EXPECT_EQ(a.Text(), text) << std::hexfloat << v << " places " << places << " width " << width;
  EXPECT_EQ(b.Text(), text) << std::hexfloat << v;
  EXPECT_EQ(Bits(b.Value()), Bits(value)) << std::hexfloat << v;
  EXPECT_EQ(a.size(), text.size());
}

// What the engine's unload writes: the value's text (rounded, or as it is
// when places < 0) right-justified into the field when it fits.
void ExpectFittingAsTheTextPath(double v, int places, int width) {
  const std::string text = NumTextTrim(places >= 0 ? BRound(v, places) : v);
  const bool fits = text.size() <= static_cast<size_t>(width);
  std::string before(static_cast<size_t>(width), ' ');
  before.back() = '7';
  AmountField a(width), b(width);
  a = before;
  b = before;
  ASSERT_EQ(a.SetFitting(v, places), fits) << std::hexfloat << v << " places " << places << " width " << width;
  ASSERT_EQ(b.SetFitting(v, places), fits);
  const std::string want = fits ? std::string(static_cast<size_t>(width) - text.size(), ' ') + text : before;
  EXPECT_EQ(Bits(a.Value()), Bits(NumValue(want))) << std::hexfloat << v << " places " << places << " width " << width;
  EXPECT_EQ(a.Text(), want) << std::hexfloat << v;
  EXPECT_EQ(b.Text(), want) << std::hexfloat << v;
  EXPECT_EQ(Bits(b.Value()), Bits(NumValue(want))) << std::hexfloat << v;
}

TEST(AmountField, StoredAmountsCarryTheNumberTheirTextReadsAs) {
  const auto layouts = AmountLayouts();
  ASSERT_GE(layouts.size(), 5u);
  for (const auto& [width, fieldPlaces] : layouts) {
    for (int places : {0, 1, 2}) {
      for (double v : EdgeValues) {
        ExpectStoredAsTheTextPath(v, places, width, fieldPlaces);
        ExpectStoredAsTheTextPath(-v, places, width, fieldPlaces);
      }
      Values values(static_cast<uint64_t>(width * 100 + fieldPlaces * 10 + places));
      for (int i = 0; i < 40000; ++i) ExpectStoredAsTheTextPath(values.Next(), places, width, fieldPlaces);
    }
  }
}

TEST(AmountField, UnloadedAmountsCarryTheNumberTheirTextReadsAs) {
  for (const auto& [width, fieldPlaces] : AmountLayouts()) {
    for (int places : {-1, 0, 1, 2}) {
      for (double v : EdgeValues) {
        ExpectFittingAsTheTextPath(v, places, width);
        ExpectFittingAsTheTextPath(-v, places, width);
      }
      Values values(static_cast<uint64_t>(width * 1000 + places + 7));
      for (int i = 0; i < 40000; ++i) ExpectFittingAsTheTextPath(values.Next(), places, width);
    }
  }
}

// Amounts of as many digits as a field of each width holds, one digit more
// and one less, and the smallest amounts, as the rounding gives them (whole
// units, tenths, cents): the width decides whether the text waits or is
// built, and either way it is the plain path's.
TEST(AmountField, AmountsAtTheEdgeOfTheirFieldWidth) {
  for (int width = 1; width <= 18; ++width) {
    for (int places : {0, 1, 2}) {
      const double scale = places == 0 ? 1 : places == 1 ? 10 : 100;
      std::vector<double> counts;
      for (double n = 1; n < 130; ++n) counts.push_back(n);
      for (double power = 10; power <= 1e17; power *= 10)
        for (double n : {power - 1, power, power + 1, power * 0.5 + 7}) counts.push_back(n);
      for (double n : counts) {
        for (double v : {n / scale, -n / scale}) {
          ExpectStoredAsTheTextPath(v, places, width, places);
          ExpectStoredAsTheTextPath(v, places, width, 0);
          ExpectFittingAsTheTextPath(v, places, width);
        }
      }
    }
  }
}

// Every (bytes, width, unpacked width, places) of an amount field in the
// record layouts.
template <class R>
void AddReadShapes(std::set<std::tuple<int, int, int, int>>& into) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (f.Enc == FAEnc::PKD) into.insert({f.Len, f.Width, f.Unpacked, f.Places});
  }
}

// A field read from a record holds the text and the number of the plain
// unpacking, whether its text is built at once or when first read, and a
// copy made before the text is built builds the same text.
TEST(AmountField, ReadAmountsHoldTheTextAndNumberOfThePlainUnpacking) {
  std::set<std::tuple<int, int, int, int>> shapes;
  AddReadShapes<FAHeaderRec>(shapes);
  AddReadShapes<FABookRec>(shapes);
  AddReadShapes<FAMasterAssetRec>(shapes);
  AddReadShapes<FAMethAssetRec>(shapes);
  AddReadShapes<FA280FAssetRec>(shapes);
  AddReadShapes<FARetAssetRec>(shapes);
  AddReadShapes<FAITCAssetRec>(shapes);
  AddReadShapes<FALaserAssetRec>(shapes);
  AddReadShapes<FAUPAssetRec>(shapes);
  AddReadShapes<FAADRAssetRec>(shapes);
  ASSERT_GE(shapes.size(), 3u);
  std::mt19937_64 rng(23);
  for (const auto& [len, width, unpacked, places] : shapes) {
    for (int setting : {0, 2}) {
      for (int draw = 0; draw < 3000; ++draw) {
        std::string bytes(static_cast<size_t>(len), '\0');
        for (char& c : bytes) {
          const uint64_t r = rng() % 8;
          c = static_cast<char>(r < 3 ? 0 : r < 7 ? ((rng() % 10) << 4) | (rng() % 10) : rng() % 256);
        }
        if (rng() % 3 == 0) bytes.back() = static_cast<char>((bytes.back() & 0xF0) | 0x0D);
        AmountField plain(width);
        plain.SetRightJustifiedIn(UnpackDecimal(bytes, len, unpacked, places, setting), static_cast<size_t>(width));
        const std::string text = plain.Text();
        AmountField read(width), copy(width);
        read.SetUnpacked(bytes, unpacked, places, setting, static_cast<size_t>(width));
        EXPECT_EQ(read.size(), text.size());
        copy = read;
        EXPECT_EQ(Bits(read.Value()), Bits(NumValue(text))) << "'" << text << "'";
        EXPECT_EQ(read.Text(), text);
        EXPECT_EQ(copy.Text(), text);
        EXPECT_EQ(Bits(copy.Value()), Bits(NumValue(text)));
      }
    }
  }
}

// A random sequence of every kind of write and read against a plain text
// model of the field: whatever came before, the number read is the one of
// the text the model holds.
TEST(AmountField, NoWriteLeavesAnOldNumber) {
  std::mt19937_64 rng(42);
  Values values(43);
  for (int width : {5, 8, 13}) {
    AmountField field(width);
    std::string model(static_cast<size_t>(width), ' ');
    for (int i = 0; i < 100000; ++i) {
      const double v = values.Next();
      switch (rng() % 6) {
        case 0: {
          const int places = static_cast<int>(rng() % 2) * 2;
          field.SetStored(v, places, width, 2);
          model = StoredAmountText(v, places, width, 2);
          break;
        }
        case 1: {
          const int places = static_cast<int>(rng() % 4) - 1;
          const std::string t = NumTextTrim(places >= 0 ? BRound(v, places) : v);
          const bool fits = t.size() <= model.size();
          ASSERT_EQ(field.SetFitting(v, places), fits) << i;
          if (fits) model = std::string(model.size() - t.size(), ' ') + t;
          break;
        }
        case 2: {
          const std::string t = rng() % 2 ? NumTextTrim(v) : std::string("0");
          field = t;
          model = t;
          break;
        }
        case 3: {
          const std::string t = NumTextTrim(BRound(v, 0)).substr(0, static_cast<size_t>(width));
          field.SetRightJustified(t);
          model = t.size() >= model.size() ? t.substr(0, model.size()) : std::string(model.size() - t.size(), ' ') + t;
          break;
        }
        case 4: {
          const AmountField copy = field;  // copies carry the same state
          field = AmountField(width);
          field = copy;
          break;
        }
        default:
          EXPECT_EQ(field.Text(), model);  // the text built in between
          break;
      }
      ASSERT_EQ(Bits(field.Value()), Bits(NumValue(model))) << i << " [" << model << "]";
      ASSERT_EQ(field.size(), model.size());
    }
    EXPECT_EQ(field.Text(), model);
  }
}

// The engine's unload writes back into a field that holds a stored amount,
// mostly the same value: whatever the stored write left (a text that waits or
// one built at once, read or not), the unload gives the text and number of
// the plain unload, and the next store the text of that store.
TEST(AmountField, AnUnloadOverAStoredAmountGivesTheTextOfTheUnload) {
  std::mt19937_64 rng(11);
  for (const auto& [width, fieldPlaces] : AmountLayouts()) {
    Values values(static_cast<uint64_t>(width * 31 + fieldPlaces));
    for (int i = 0; i < 20000; ++i) {
      const double v = i % 3 == 0 ? static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000.0
                                  : values.Next();
      const int storedPlaces = static_cast<int>(rng() % 2) * 2;
      const int places = rng() % 2 ? storedPlaces : static_cast<int>(rng() % 4) - 1;
      const double unloaded = rng() % 4 ? v : values.Next();
      AmountField field(width);
      field.SetStored(v, storedPlaces, width, fieldPlaces);
      std::string model = StoredAmountText(v, storedPlaces, width, fieldPlaces);
      if (rng() % 4 == 0) {
        ASSERT_EQ(field.Text(), model);  // the stored text built before the unload
      }
      const std::string t = NumTextTrim(places >= 0 ? BRound(unloaded, places) : unloaded);
      const bool fits = t.size() <= model.size();
      ASSERT_EQ(field.SetFitting(unloaded, places), fits) << std::hexfloat << unloaded << " " << places;
      if (fits) model = std::string(model.size() - t.size(), ' ') + t;
      ASSERT_EQ(Bits(field.Value()), Bits(NumValue(model))) << std::hexfloat << unloaded << " [" << model << "]";
      ASSERT_EQ(field.Text(), model) << std::hexfloat << unloaded << " " << places << " width " << width;
      field.SetStored(v, storedPlaces, width, fieldPlaces);
      model = StoredAmountText(v, storedPlaces, width, fieldPlaces);
      ASSERT_EQ(Bits(field.Value()), Bits(NumValue(model))) << std::hexfloat << v;
      ASSERT_EQ(field.Text(), model) << std::hexfloat << v;
    }
  }
}

// A field written again with what it last took keeps the text it holds; the
// same write after any other write builds its text anew. Values come from a
// small pool (a zero and a minus zero, a NaN, amounts that do not fit), so
// that the same write comes round often, between writes of every kind.
TEST(AmountField, AWriteRepeatedAfterAnyOtherGivesTheTextOfThatWrite) {
  const double nan = std::nan("");
  const std::vector<double> pool = {0.0,     -0.0,  nan,  12.345, -12.345, 1234567.891, 99999999999.99,
                                    -1e15,   1e300, 0.005, -0.004, 100.25,  -7,          5e-324};
  std::mt19937_64 rng(7);
  for (const auto& [width, fieldPlaces] : AmountLayouts()) {
    AmountField field(width);
    std::string model(static_cast<size_t>(width), ' ');
    for (int i = 0; i < 4000; ++i) {
      const double v = pool[rng() % pool.size()];
      const int places = static_cast<int>(rng() % 2) * 2;
      switch (rng() % 5) {
        case 0:
        case 1:
          field.SetStored(v, places, width, fieldPlaces);
          model = StoredAmountText(v, places, width, fieldPlaces);
          break;
        case 2: {
          const int fitting = rng() % 2 ? places : static_cast<int>(rng() % 4) - 1;
          const std::string t = NumTextTrim(fitting >= 0 ? BRound(v, fitting) : v);
          ASSERT_EQ(field.SetFitting(v, fitting), t.size() <= model.size()) << i;
          if (t.size() <= model.size()) model = std::string(model.size() - t.size(), ' ') + t;
          break;
        }
        case 3:
          field = model.substr(0, model.size() - 1) + "9";  // a text of the same length
          model = model.substr(0, model.size() - 1) + "9";
          break;
        default:
          ASSERT_EQ(field.Text(), model) << i;  // built in between, then written again
          break;
      }
      ASSERT_EQ(Bits(field.Value()), Bits(NumValue(model))) << i << " [" << model << "]";
    }
    EXPECT_EQ(field.Text(), model) << width;
  }
}

}  // namespace
