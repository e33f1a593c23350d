// The run profile of a profiling build (scripts/build-release.sh): an
// instrumented program writes the counts of its run when it exits normally;
// one that replaces itself with the next program of the chain, or a worker
// process that leaves with _exit, writes them here first. In every other
// build this does nothing.
#include "platform/chain/program.h"

#ifdef FWD_PROFILE_TRAINING
extern "C" void __gcov_dump();
#endif

void WriteRunProfile() {
#ifdef FWD_PROFILE_TRAINING
  __gcov_dump();
#endif
}
