// Shared set-up of the fuzz targets: one scratch drive C for the whole run,
// the headless screen, no trace.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/screen/screen.h"

namespace fwdfuzz {

// The scratch directory (drive C, and the current directory).
inline const std::string& Drive() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/fwd_fuzz_XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    const std::string d = made ? made : "/tmp";
    ::setenv("FWD_DRIVES", ("C=" + d).c_str(), 1);
    ::setenv("FWD_SCREEN", "headless", 1);
    ::unsetenv("TESTFLAG");
    ::unsetenv("WSID");
    if (::chdir(d.c_str()) != 0) std::perror("chdir");
    return d;
  }();
  return dir;
}

inline void WriteHost(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace fwdfuzz
