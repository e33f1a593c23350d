// The record codec: every record kind unpacked from any 512 bytes, in both
// decimal settings, and packed again.
#include <cstdint>
#include <string>

#include "database/entity.h"
#include "database/records.h"
#include "fuzz_support.h"

namespace {
// Round-trips one input through FAUnpackRecord and FAPackRecord for ten record types.
// DecimalPlacesSetting is shared state, so it is set before the round trips it governs. A packed
// record of any size but 512 bytes traps, since the second unpack reads it as a full record.
template <class R>
void RoundTrip(const char* bytes) {
  R rec;
  FAUnpackRecord(bytes, rec);
  const std::string packed = FAPackRecord(rec);
  if (packed.size() != 512) __builtin_trap();
  R again;
  FAUnpackRecord(packed.data(), again);
  (void)FAPackRecord(again);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fwdfuzz::Drive();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Short input is filled with zero bytes and long input cut, so each unpack has a full record to
  // read.
  bytes.resize(512, '\0');
  for (const char* places : {"0", "2"}) {
    DecimalPlacesSetting = places;
    RoundTrip<FAHeaderRec>(bytes.data());
    RoundTrip<FABookRec>(bytes.data());
    RoundTrip<FAMasterAssetRec>(bytes.data());
    RoundTrip<FAMethAssetRec>(bytes.data());
    RoundTrip<FA280FAssetRec>(bytes.data());
    RoundTrip<FARetAssetRec>(bytes.data());
    RoundTrip<FAITCAssetRec>(bytes.data());
    RoundTrip<FALaserAssetRec>(bytes.data());
    RoundTrip<FAUPAssetRec>(bytes.data());
    RoundTrip<FAADRAssetRec>(bytes.data());
  }
  return 0;
}
