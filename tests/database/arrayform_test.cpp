// The array form conversions (RecordsToArrays, ArraysToRecords) give, for
// every kind and every field, exactly what a plain walk of the layout table
// gives: the rules of database/entity.h read field by field from FAField
// entries. Records and array forms are generated: texts of every length
// (equal to the other side's text or not), amounts as texts, as stored
// values and as odd texts, integers, values beyond the fields, NaN.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "database/entity.h"
#include "database/records.h"
#include "util/numtext.h"
#include "tests/support/recordview.h"

namespace {

// ---------- the plain path: the layout table read field by field ----------

template <class A>
struct Place {
  // At most one of the two pointers is set. Both stay null for a field that has no member of its
  // own in the array form, so a reader tests them or rules the field out by its Arr first.
  double A::*Num = nullptr;
  std::string A::*Text = nullptr;
};

#define AF_PLACE_TXT(A, Name) Place<A>{nullptr, &A::Name}
#define AF_PLACE_PKD(A, Name) Place<A>{&A::Name, nullptr}
#define AF_PLACE_I32(A, Name) Place<A>{&A::Name, nullptr}
#define AF_PLACE_I16(A, Name) Place<A>{&A::Name, nullptr}
#define AF_PLACE_FIL(A, Name) Place<A>{}
#define AF_PLACE_KEY(A, Enc, Name) Place<A>{}
#define AF_PLACE_NONE(A, Enc, Name) Place<A>{}
#define AF_PLACE_SHR(A, Enc, Name) Place<A>{}
// For the kinds of field that do have a member, Enc picks the pointer: LOAD with PKD pastes to
// AF_PLACE_PKD and sets Num, LOAD with TXT pastes to AF_PLACE_TXT and sets Text.
#define AF_PLACE_LOAD(A, Enc, Name) AF_PLACE_##Enc(A, Name)
#define AF_PLACE_BOTH(A, Enc, Name) AF_PLACE_##Enc(A, Name)
#define AF_PLACE_MON0(A, Enc, Name) AF_PLACE_##Enc(A, Name)
#define AF_PLACE_DATE(A, Enc, Name) AF_PLACE_##Enc(A, Name)
// Enc is ignored here: the record holds an int16 but the array form holds text, so the Text
// pointer is set.
#define AF_PLACE_N317(A, Enc, Name) Place<A>{nullptr, &A::Name}
// Takes one row of a field list and keeps only Name, Enc and Arr. The comma at the end turns the
// expanded list into array initializers.
#define AF_PLACE(A, Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) AF_PLACE_##Arr(A, Enc, Name),

#define AF_PLACE_MASTER(...) AF_PLACE(MasterArrayForm, __VA_ARGS__)
#define AF_PLACE_METH(...) AF_PLACE(MethArrayForm, __VA_ARGS__)
#define AF_PLACE_280F(...) AF_PLACE(F280ArrayForm, __VA_ARGS__)
#define AF_PLACE_RET(...) AF_PLACE(RetArrayForm, __VA_ARGS__)
#define AF_PLACE_ITC(...) AF_PLACE(ITCArrayForm, __VA_ARGS__)
#define AF_PLACE_LASER(...) AF_PLACE(LaserArrayForm, __VA_ARGS__)
#define AF_PLACE_UP(...) AF_PLACE(UPArrayForm, __VA_ARGS__)
#define AF_PLACE_ADR(...) AF_PLACE(ADRArrayForm, __VA_ARGS__)

// Entry i of each of these arrays must belong to entry i of the layout's Fields, because the walks
// below index both with the same i. That is why fields without a member still take up an empty
// Place.
const Place<MasterArrayForm> MasterPlaces[] = {FAMASTERASSET_FIELDS(AF_PLACE_MASTER)};
const Place<MethArrayForm> MethPlaces[] = {FAMETHASSET_FIELDS(AF_PLACE_METH)};
const Place<F280ArrayForm> F280Places[] = {FA280FASSET_FIELDS(AF_PLACE_280F)};
const Place<RetArrayForm> RetPlaces[] = {FARETASSET_FIELDS(AF_PLACE_RET)};
const Place<ITCArrayForm> ITCPlaces[] = {FAITCASSET_FIELDS(AF_PLACE_ITC)};
const Place<LaserArrayForm> LaserPlaces[] = {FALASERASSET_FIELDS(AF_PLACE_LASER)};
const Place<UPArrayForm> UPPlaces[] = {FAUPASSET_FIELDS(AF_PLACE_UP)};
const Place<ADRArrayForm> ADRPlaces[] = {FAADRASSET_FIELDS(AF_PLACE_ADR)};

// The codes for 10 to 12 are not in letter order: 10 gives C, 11 gives A, 12 gives B. A single
// digit gets a leading blank, so 7 gives " 7"; zero, negatives and 13 upwards go through NumText.
std::string PlainNumber317Text(int16_t v) {
  if (v == 12) return "B";
  if (v == 11) return "A";
  if (v == 10) return "C";
  if (v >= 1 && v <= 9) return std::string(" ") + static_cast<char>('0' + v);
  return NumText(v);
}

// The way back from PlainNumber317Text. The match is exact, so "b" or "B " is not taken for 12 but
// goes to NumValue like a number.
double PlainNumber317Value(const std::string& text) {
  if (text == "B") return 12;
  if (text == "A") return 11;
  if (text == "C") return 10;
  return NumValue(text);
}

// Rounds down, not toward zero: 2.5 gives 2 and -2.5 gives -3. Values beyond the type stop at its
// limits, so 100000 as int16_t gives 32767.
template <class T>
T PlainInteger(double v) {
  // Must come before the limit tests: a NaN compares false with both limits and would reach the
  // cast, which is undefined for it. The limits guard the cast in the same way.
  if (std::isnan(v)) return 0;
  v = std::floor(v);
  if (v < static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

template <class R, class A>
void PlainToArrays(const R& rec, A& arr, const Place<A>* places) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const Place<A>& p = places[i];
    // These fields have an empty Place, so going on to the switch could follow a null member
    // pointer.
    if (f.Arr == FAArr::KEY || f.Arr == FAArr::NONE) continue;
    // The shared value lives in FARetArr whichever kind is being converted, so arr and p are not
    // used.
    if (f.Arr == FAArr::SHR) {
      FARetArr.RetiredSalvage = NumValue(rec.*f.Amount);
      continue;
    }
    if (f.Arr == FAArr::N317) {
      arr.*p.Text = PlainNumber317Text(rec.*f.Int16);
      continue;
    }
    switch (f.Enc) {
      // The text crosses as it stands, blanks included; cutting and padding happen only on the way
      // back.
      case FAEnc::TXT: arr.*p.Text = rec.*f.Text; break;
      case FAEnc::PKD: arr.*p.Num = NumValue(rec.*f.Amount); break;
      case FAEnc::I32: arr.*p.Num = rec.*f.Int32; break;
      case FAEnc::I16: arr.*p.Num = rec.*f.Int16; break;
      case FAEnc::FIL: break;
    }
  }
}

template <class R, class A>
void PlainToRecords(const A& arr, R& rec, const Place<A>* places) {
  const FALayout<R>& layout = FALayoutOf<R>();
  // Only a setting whose whole part is zero gives 0 places; any other number, such as 5, still
  // gives 2.
  const int amountPlaces = static_cast<int>(NumValue(DecimalPlacesSetting)) == 0 ? 0 : 2;
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const Place<A>& p = places[i];
    // LOAD fields go one way only: they have a member in the array form, but the record keeps what
    // it held.
    if (f.Arr == FAArr::KEY || f.Arr == FAArr::NONE || f.Arr == FAArr::LOAD) continue;
    if (f.Arr == FAArr::SHR) {
      (rec.*f.Amount).SetStored(FARetArr.RetiredSalvage, amountPlaces, f.Width, f.Places);
      continue;
    }
    if (f.Arr == FAArr::N317) {
      rec.*f.Int16 = PlainInteger<int16_t>(PlainNumber317Value(arr.*p.Text));
      continue;
    }
    switch (f.Enc) {
      case FAEnc::TXT: {
        // Brings the text to exactly Len characters. With Len 4, "AB" becomes "AB" and two blanks,
        // "ABCDEF" becomes "ABCD", and an empty text becomes four blanks.
        std::string text = (arr.*p.Text).substr(0, static_cast<size_t>(f.Len));
        text.resize(static_cast<size_t>(f.Len), ' ');
        rec.*f.Text = text;
        break;
      }
      // MON0 amounts are stored with 0 places whatever the setting says; the others follow
      // amountPlaces.
      case FAEnc::PKD:
        (rec.*f.Amount).SetStored(arr.*p.Num, f.Arr == FAArr::MON0 ? 0 : amountPlaces, f.Width, f.Places);
        break;
      case FAEnc::I32: rec.*f.Int32 = PlainInteger<int32_t>(arr.*p.Num); break;
      case FAEnc::I16: rec.*f.Int16 = PlainInteger<int16_t>(arr.*p.Num); break;
      case FAEnc::FIL: break;
    }
  }
}

// ---------- generated records and array forms ----------

class Gen {
 public:
  // The same seed gives the same draws, which lets Fill rebuild one state as often as a comparison
  // needs it.
  explicit Gen(uint64_t seed) : rng_(seed) {}
  uint64_t Below(uint64_t n) { return rng_() % n; }

  std::string Text(size_t len) {
    static const char chars[] = " AB0123456789-.xY";
    // Lengths run from 0 to len + 2, so some texts are longer than their field and the cut is
    // exercised. The next line leaves out the closing zero byte of chars.
    std::string s(Below(len + 3), ' ');
    for (char& c : s) c = chars[Below(sizeof chars - 1)];
    return s;
  }
  double Number() {
    switch (Below(8)) {
      case 0: return 0;
      // Equal to 0 in a comparison but different in its bits, which is what ArrayView compares.
      case 1: return -0.0;
      case 2: return static_cast<double>(static_cast<int64_t>(Below(2000000000)) - 1000000000) / 100.0;
      case 3: return static_cast<double>(Below(600)) / 2.0;  // months, halves at the rounding edge
      case 4: return static_cast<double>(static_cast<int64_t>(Below(200000)) - 100000);
      // Reaches 1e29 either way, far beyond int32 and int16, so the limits come into play.
      case 5: return (Below(2) ? -1 : 1) * std::pow(10.0, static_cast<double>(Below(30)));
      case 6: return std::nan("");
      default: return (Below(2) ? -1 : 1) * static_cast<double>(Below(1000000007)) / 997.0;
    }
  }
  // An amount as a record read or an earlier write leaves it.
  void Amount(AmountField& a, int width, int places) {
    switch (Below(4)) {
      case 0: a.SetStored(Number(), Below(2) ? 0 : 2, width, places); break;
      case 1: a.SetText(Text(static_cast<size_t>(width))); break;
      // A zero aligned right: width 5 gives four blanks and "0". The width must be at least 1, or
      // the subtraction wraps around.
      case 2: a.SetText(std::string(static_cast<size_t>(width) - 1, ' ') + "0"); break;
      default: (void)a.SetFitting(Number(), 2); break;
    }
  }

 private:
  std::mt19937_64 rng_;
};

// Draws a record, its array form and the two globals the conversions also read. Values are drawn
// in layout order, so a new draw anywhere changes everything after it for the same seed.
template <class R, class A>
void Fill(uint64_t seed, R& rec, A& arr, const Place<A>* places) {
  Gen g(seed);
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const Place<A>& p = places[i];
    switch (f.Enc) {
      case FAEnc::TXT: rec.*f.Text = g.Text(static_cast<size_t>(f.Len)); break;
      case FAEnc::PKD: g.Amount(rec.*f.Amount, f.Width, f.Places); break;
      case FAEnc::I32: rec.*f.Int32 = static_cast<int32_t>(g.Below(40000000)) - 10000000; break;
      // Runs from -5 to 34, which covers the coded values 1 to 12 as well as numbers on both sides
      // of them.
      case FAEnc::I16: rec.*f.Int16 = static_cast<int16_t>(static_cast<int>(g.Below(40)) - 5); break;
      case FAEnc::FIL: break;
    }
    if (p.Num != nullptr) arr.*p.Num = g.Number();
    if (p.Text != nullptr) {
      // Often the text the record holds (the codes that stay from year to
      // year), else any text, short or long.
      const bool same = f.Enc == FAEnc::TXT && g.Below(2) == 0;
      arr.*p.Text = same ? rec.*f.Text : g.Text(static_cast<size_t>(f.Len));
      if (f.Arr == FAArr::N317 && g.Below(2) == 0) {
        static const char* const codes[] = {"B", "A", "C", " 7", " 13", " 0", "-1", "", "b"};
        arr.*p.Text = codes[g.Below(9)];
      }
    }
  }
  FARetArr.RetiredSalvage = g.Number();
  const char* const settings[] = {"2", "0", "", " 2", "5", "x", "00"};
  DecimalPlacesSetting = settings[g.Below(7)];
}

// Every field of a record and of an array form as text: amounts by their
// text and the bits of their number.
template <class R>
std::vector<std::string> RecordView(const R& rec) {
  return testsupport::RecordFieldView(rec);
}
template <class R, class A>
std::vector<std::string> ArrayView(const A& arr, const Place<A>* places) {
  std::vector<std::string> out;
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    std::string v = std::string(layout.Fields[i].Name) + "=";
    // Bits rather than values: 0 and -0.0 count as different, and a NaN equals one with the same
    // bits, which a plain comparison would deny.
    if (places[i].Num != nullptr) v += std::to_string(std::bit_cast<uint64_t>(arr.*places[i].Num));
    if (places[i].Text != nullptr) v += "[" + arr.*places[i].Text + "]";
    out.push_back(v);
  }
  // Shown for every kind, so a conversion that changes these shared members when it should not is
  // noticed too.
  out.push_back("RetiredSalvage*=" + std::to_string(std::bit_cast<uint64_t>(FARetArr.RetiredSalvage)));
  out.push_back("InService=" + std::to_string(FAMethArr.InServiceMonth) + "/" + std::to_string(FAMethArr.InServiceDay) +
                "/" + std::to_string(FAMethArr.InServiceYear));
  return out;
}

// The conversion of the kind, called by its name and by its FAKind, against
// the plain path, both ways, from the same generated state.
template <class R, class A>
void ExpectAsThePlainPath(const char* kind, FAKind k, R& rec, A& arr, const Place<A>* places, uint64_t seed,
                          const std::function<void()>& plainExtra) {
  // Each conversion below starts with its own Fill, because the one before it has changed the
  // record, the array form or the shared value.
  Fill(seed, rec, arr, places);
  PlainToArrays(rec, arr, places);
  if (plainExtra) plainExtra();
  const auto loaded = ArrayView<R>(arr, places);
  Fill(seed, rec, arr, places);
  // Takes only the kind and works on the global records, so rec and arr must be the globals of
  // that kind.
  RecordsToArrays(kind);
  EXPECT_EQ(loaded, ArrayView<R>(arr, places)) << kind << " load, seed " << seed;
  Fill(seed, rec, arr, places);
  RecordsToArrays(k);
  EXPECT_EQ(loaded, ArrayView<R>(arr, places)) << kind << " load by kind, seed " << seed;

  Fill(seed, rec, arr, places);
  // With no plain store for the master, the expected view is the freshly filled record:
  // ArraysToRecords must leave it unchanged.
  if (k != FAKind::Master) PlainToRecords(arr, rec, places);  // the master is load only
  const auto stored = RecordView(rec);
  Fill(seed, rec, arr, places);
  ArraysToRecords(kind);
  EXPECT_EQ(stored, RecordView(rec)) << kind << " store, seed " << seed << " setting [" << DecimalPlacesSetting
                                     << "]";
  Fill(seed, rec, arr, places);
  ArraysToRecords(k);
  EXPECT_EQ(stored, RecordView(rec)) << kind << " store by kind, seed " << seed;
}

TEST(ArrayForm, EveryKindConvertsAsThePlainWalkOfItsLayout) {
  ResetFARecords();
  ResetEntityState();
  // The date parts are not in the layout walk, so the plain path adds them here. It reads the
  // global record and therefore has to run after Fill.
  const auto inService = [] {
    double parts[5] = {0, 0, 0, 0, 0};
    SplitDate(FAMethAsset.InServiceDate, parts);
    FAMethArr.InServiceMonth = parts[2];
    FAMethArr.InServiceDay = parts[3];
    FAMethArr.InServiceYear = parts[4];
  };
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    ExpectAsThePlainPath("Master", FAKind::Master, FAMasterAsset, FAMasterArr, MasterPlaces, seed, nullptr);
    ExpectAsThePlainPath("asset", FAKind::Asset, FAMethAsset, FAMethArr, MethPlaces, seed, inService);
    ExpectAsThePlainPath("280f", FAKind::F280, FA280FAsset, FA280FArr, F280Places, seed, nullptr);
    ExpectAsThePlainPath("ret", FAKind::Ret, FARetAsset, FARetArr, RetPlaces, seed, nullptr);
    ExpectAsThePlainPath("itc", FAKind::Itc, FAITCAsset, FAITCArr, ITCPlaces, seed, nullptr);
    ExpectAsThePlainPath("laser", FAKind::Laser, FALaserAsset, FALaserArr, LaserPlaces, seed, nullptr);
    ExpectAsThePlainPath("uop", FAKind::Uop, FAUPAsset, FAUPArr, UPPlaces, seed, nullptr);
    ExpectAsThePlainPath("adr", FAKind::Adr, FAADRAsset, FAADRArr, ADRPlaces, seed, nullptr);
    // EXPECT lets the test run on, so this stops after the first failing seed, once all its kinds
    // have been tried.
    if (HasFailure()) break;
  }
}

// Names are matched by exact case: "Asset", "ADR" and "master" are unknown, while "asset", "adr"
// and "Master" are converted in the test above.
TEST(ArrayForm, AnUnknownKindChangesNothing) {
  ResetFARecords();
  ResetEntityState();
  Fill(7, FAMethAsset, FAMethArr, MethPlaces);
  const auto rec = RecordView(FAMethAsset);
  const auto arr = ArrayView<FAMethAssetRec>(FAMethArr, MethPlaces);
  for (const char* kind : {"", "Asset", "assets", "a", "ADR", "master"}) {
    RecordsToArrays(kind);
    ArraysToRecords(kind);
  }
  EXPECT_EQ(rec, RecordView(FAMethAsset));
  EXPECT_EQ(arr, (ArrayView<FAMethAssetRec>(FAMethArr, MethPlaces)));
}

}  // namespace
