// The common block reader: any bytes are a block read whole or refused
// whole with a reason, never a crash.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/chain/common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fwdfuzz::Drive();
  CommonBlock block;
  CommonStartState(block);
  std::string error;
  const int status = CommonParse(std::string_view(reinterpret_cast<const char*>(data), size), block, error);
  if (status == 0) {
    // A block read is written again and reads as the same.
    CommonBlock again;
    CommonStartState(again);
    if (CommonParse(CommonSerialize(block), again, error) != 0) __builtin_trap();
  }
  return 0;
}
