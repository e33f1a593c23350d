// Whole runs on an installation made by "fastool init": the environment its
// fwd.env sets, outbatch started in it, and the report file it leaves.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/chain/common.h"
#include "tests/support/installation.h"

namespace installrun {

namespace fs = std::filesystem;

inline std::string Bin(const std::string& program) { return std::string(FWD_BIN_DIR) + "/" + program; }

struct SampleInstallation {
  fs::path Root;  // scratch directory
  fs::path Dir;   // the installation
  explicit SampleInstallation(const std::string& name) {
    Root = fs::temp_directory_path() / ("fwd_e2e_install_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    Dir = Root / "inst";
    const auto r = fwdtest::RunProgram(Bin("fastool"), {{"FWD_SCREEN", "headless"}}, Root.string(),
                                       {"init", Dir.string(), "--data", std::string(FWD_SOURCE_DIR) + "/data"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
  }
  ~SampleInstallation() {
    if (!::testing::Test::HasFailure()) fs::remove_all(Root);
  }

  // What fwd.env sets, a fixed clock, no terminal, and extra on top.
  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& extra = {}) const {
    std::map<std::string, std::string> env = {{"FWD_DRIVES", "C=" + Dir.string()},
                                              {"FWD_COMMON", (Dir / "COMMON.JSON").string()},
                                              {"PATH", (Dir / "FAS/PROG").string() + ":/usr/bin:/bin"},
                                              {"FWD_SCREEN", "headless"},
                                              {"FWD_CLOCK", "1996-01-15 09:30:00"},
                                              {"WSID", ""},
                                              {"TESTFLAG", ""},
                                              {"WK", ""},
                                              {"TMP", ""},
                                              {"TEMP", ""},
                                              {"FWD_KEYS", ""}};
    for (const auto& [k, v] : extra) env[k] = v;
    return env;
  }

  fwdtest::RunResult Outbatch(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& extra = {}) const {
    return fwdtest::RunProgram((Dir / "FAS/PROG/outbatch").string(), Env(extra), Dir.string(), args);
  }
  fwdtest::RunResult Fastool(const std::vector<std::string>& args) const {
    return fwdtest::RunProgram(Bin("fastool"), Env(), Dir.string(), args);
  }

  fs::path Report(const std::string& tag = "A") const { return Dir / "FAS/DATA" / ("FWDS" + tag + ".DAT"); }

  // The common block as the last program left it.
  CommonBlock Common() const {
    CommonBlock block;
    std::string error;
    EXPECT_EQ(CommonRead((Dir / "COMMON.JSON").string(), block, error), 0) << error;
    return block;
  }

  // Replaces the sample entity with an empty one of fiscal year 1995 and
  // imports csv into it (with the import options given).
  void ReplaceEntity(const std::string& csv, const std::vector<std::string>& options = {}) const {
    fs::remove(Dir / "FAS/ENTITY/FA001.BTV");
    const std::string entity = (Dir / "FAS/ENTITY/FA001.BTV").string();
    auto r = Fastool({"entity", entity, "--name", "REVIEWED ENTITY", "--year-end", "1995-12-31", "--tax-id",
                      "11-2223333"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    fwdtest::WriteFile(Root / "assets.csv", csv);
    std::vector<std::string> args = {"import", entity, (Root / "assets.csv").string()};
    args.insert(args.end(), options.begin(), options.end());
    r = Fastool(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
  }
};

// The report data file as text with host line ends.
inline std::string HostText(const std::string& dosText) {
  std::string out;
  for (size_t i = 0; i < dosText.size(); ++i)
    if (!(dosText[i] == '\r' && i + 1 < dosText.size() && dosText[i + 1] == '\n')) out += dosText[i];
  return out;
}

}  // namespace installrun
