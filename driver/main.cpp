// fwdsched: the projection report program. It takes no arguments of its
// own: the request arrives in the common block left by the report
// selection program.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "platform/chain/program.h"

namespace {
constexpr const char* VERSION = "FWDSCHED 1.0";
constexpr const char* HELP =
    "usage: fwdsched\n"
    "The FAS-96 projection report. Started by the report selection program\n"
    "(outbatch), which leaves the request in the common block (FWD_COMMON,\n"
    "default COMMON.JSON); chains to spoolout, or back to outbatch for disk-file\n"
    "output. Settings: the system control file ??fdsc<WSID> of the current\n"
    "directory, FWD_DRIVES, WSID, WK, TESTFLAG, TMP/TEMP.\n"
    "  --help     this text\n"
    "  --version  the program's version\n";
}  // namespace

int main(int argc, char** argv) {
  FreeStackBytes();  // fixes the top of the stack the free-stack figures count from
  if (argc > 1) {
    if (std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s\n", VERSION);
      return 0;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
      std::printf("%s", HELP);
      return 0;
    }
    std::fprintf(stderr, "fwdsched: unknown argument %s (see --help)\n", argv[1]);
    return 64;
  }
  FwdschedMain();
}
