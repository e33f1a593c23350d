// The system control file: any 3000 bytes give directories that either map
// to a path on drive C or are refused, and the drive items are judged.
#include <cstdint>
#include <string>

#include "database/runtime/sysctl.h"
#include "fuzz_support.h"
#include "platform/dos/dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& drive = fwdfuzz::Drive();
  std::string block(reinterpret_cast<const char*>(data), size);
  block.resize(3000, ' ');
  SCARRAYBLK = block;
  SCFILENAME = "01fdsc";
  SCFILEREAD = 1;
  (void)SysDirectoryFault();
  for (const std::string& dir : {TXPROG(), TXFDBE(), TXDATA(), TXCMPG(), TXTEMP()}) {
    std::string host;
    if (DosMapPath(dir + "FILE.DAT", host) == 0 && host.rfind(drive, 0) != 0 && host.rfind("/tmp", 0) != 0)
      __builtin_trap();  // a directory of the control file outside the drives
  }
  return 0;
}
