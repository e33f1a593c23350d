// The calculation tables file: any bytes as the file every table is loaded
// from; a status, never a crash.
#include <cstdint>
#include <string>

#include "engine/context.h"
#include "engine/tables.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& drive = fwdfuzz::Drive();
  fwdfuzz::WriteHost(drive + "/CALCTB95", data, size);
  ResetEngineContext();
  (void)BuildTblFrom("C:\\CALCTB95");
  return 0;
}
