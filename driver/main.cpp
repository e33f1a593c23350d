// fwdsched: the projection report program. It takes no arguments of its
// own: the request arrives in the common block left by the report
// selection program.
#include "driver/driver.h"
#include "platform/chain/program.h"
#include "util/cli.h"

namespace {
constexpr const char* USAGE = "usage: fwdsched";
constexpr const char* DESCRIPTION =
    "The FAS-96 projection report. Started by the report selection program\n"
    "(outbatch), which leaves the request in the common block (FWD_COMMON,\n"
    "default COMMON.JSON); chains to spoolout, or back to outbatch for disk-file\n"
    "output. Settings: the system control file ??fdsc<WSID> of the current\n"
    "directory, FWD_DRIVES, WSID, WK, TESTFLAG, TMP/TEMP.\n";
// Exit status 2 of the report program already means a bad common block; a
// bad argument has a status of its own.
constexpr int EXIT_BAD_ARGUMENT = 64;
}  // namespace

int main(int argc, char** argv) {
  FreeStackBytes();  // fixes the top of the stack the free-stack figures count from
  if (argc > 1) {
    auto app = CliApp("fwdsched", USAGE, DESCRIPTION);
    const int parsed = CliParse(*app, argc, argv);
    if (parsed == EXIT_USAGE) return EXIT_BAD_ARGUMENT;
    if (parsed >= 0) return parsed;
  }
  FwdschedMain();
}
