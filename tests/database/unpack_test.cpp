// FAUnpackRecord gives, for every kind, what a plain walk of the layout
// table gives: each field from its bytes, whatever the buffer held before
// (the same texts or others). Images are generated: records packed by the
// codec, and the same images with bytes changed at random (invalid packed
// digits, any text bytes, zero bytes).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "database/records.h"
#include "util/numtext.h"
#include "tests/support/recordview.h"

namespace {

template <class R>
void PlainUnpack(const char* data, R& rec) {
  const FALayout<R>& layout = FALayoutOf<R>();
  const int setting = static_cast<int>(NumValue(DecimalPlacesSetting));
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const char* p = data + (f.Pos - 1);
    switch (f.Enc) {
      case FAEnc::TXT: (rec.*f.Text).assign(p, static_cast<size_t>(f.Len)); break;
      case FAEnc::PKD:
        (rec.*f.Amount)
            .SetUnpacked(std::string_view(p, static_cast<size_t>(f.Len)), f.Unpacked, f.Places, setting,
                         static_cast<size_t>(f.Width));
        break;
      case FAEnc::I32: {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[b])) << (8 * b);
        rec.*f.Int32 = static_cast<int32_t>(v);
        break;
      }
      case FAEnc::I16:
        rec.*f.Int16 = static_cast<int16_t>(
            static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8)));
        break;
      case FAEnc::FIL: break;
    }
  }
}

template <class R>
std::vector<std::string> View(const R& rec) {
  return testsupport::RecordFieldView(rec);
}

// A record with texts and amounts of its own, as the codec stores it.
template <class R>
R Generated(std::mt19937_64& rng) {
  R rec;
  const FALayout<R>& layout = FALayoutOf<R>();
  static const char chars[] = " ABCY0123456789";
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    switch (f.Enc) {
      case FAEnc::TXT:
        for (char& c : rec.*f.Text) c = rng() % 3 == 0 ? chars[rng() % (sizeof chars - 1)] : ' ';
        break;
      case FAEnc::PKD: {
        const double v = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / (rng() % 2 ? 100 : 1);
        (rec.*f.Amount).SetStored(v, 2, f.Width, f.Places);
        break;
      }
      case FAEnc::I32: rec.*f.Int32 = static_cast<int32_t>(rng()); break;
      case FAEnc::I16: rec.*f.Int16 = static_cast<int16_t>(rng()); break;
      case FAEnc::FIL: break;
    }
  }
  return rec;
}

template <class R>
void ExpectAsThePlainWalk(uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (int n = 0; n < 40; ++n) {
    std::string image = FAPackRecord(Generated<R>(rng));
    if (n % 2 == 1)
      for (int k = 0; k < 12; ++k) image[rng() % image.size()] = static_cast<char>(rng());
    // Into a buffer that holds an image read before (most texts the same)
    // and into one that holds another record.
    const std::string before = n % 4 < 2 ? image : FAPackRecord(Generated<R>(rng));
    R fast, plain;
    FAUnpackRecord(before.data(), fast);
    FAUnpackRecord(before.data(), plain);
    FAUnpackRecord(image.data(), fast);
    PlainUnpack(image.data(), plain);
    ASSERT_EQ(View(fast), View(plain)) << FALayoutOf<R>().KindName << " seed " << seed << " image " << n;
  }
}

TEST(Unpack, EveryKindReadsAsThePlainWalkOfItsLayout) {
  for (const char* setting : {"2", "0", ""}) {
    DecimalPlacesSetting = setting;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      ExpectAsThePlainWalk<FAHeaderRec>(seed);
      ExpectAsThePlainWalk<FABookRec>(seed);
      ExpectAsThePlainWalk<FAMasterAssetRec>(seed);
      ExpectAsThePlainWalk<FAMethAssetRec>(seed);
      ExpectAsThePlainWalk<FA280FAssetRec>(seed);
      ExpectAsThePlainWalk<FARetAssetRec>(seed);
      ExpectAsThePlainWalk<FAITCAssetRec>(seed);
      ExpectAsThePlainWalk<FALaserAssetRec>(seed);
      ExpectAsThePlainWalk<FAUPAssetRec>(seed);
      ExpectAsThePlainWalk<FAADRAssetRec>(seed);
    }
  }
  DecimalPlacesSetting.clear();
}

}  // namespace
