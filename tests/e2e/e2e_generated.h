// A generated entity (bench/entitygen.h) in place of a sample installation's
// entity, for the whole-run tests over every record kind.
#pragma once
#include <cstdlib>
#include <string>

#include "bench/entitygen.h"
#include "e2e_install_support.h"

namespace installrun {

inline void GenerateInto(const SampleInstallation& inst, int assets) {
  fs::remove(inst.Dir / "FAS/ENTITY/FA001.BTV");
  const char* before = std::getenv("FWD_DRIVES");
  const std::string saved = before ? before : "";
  ::setenv("FWD_DRIVES", ("C=" + inst.Dir.string()).c_str(), 1);
  GenSummary summary;
  ASSERT_EQ(GenerateEntity("C:\\FAS\\ENTITY\\FA001.BTV", assets, GenDefaultSeed, summary), 0);
  if (before) ::setenv("FWD_DRIVES", saved.c_str(), 1);
  else ::unsetenv("FWD_DRIVES");
  for (int k = 0; k < GenKindCount(); ++k) EXPECT_GT(summary.Kinds[k], 0) << GenKindName(k);
}

}  // namespace installrun
