// Every file the installation tool writes, on a disk that fails at each of
// the tool's writes, syncs and renames in turn, and in a process killed at
// each of them: the tool either succeeds with the whole new file or fails
// and leaves the directory exactly as it was (the old file byte for byte, or
// no file, and nothing beside it); a killed tool leaves the old file or the
// whole new one under the name, and a later run is not hindered by what it
// left.
//
// The faults come from a library loaded into the tool (tests/support/
// faultshim.c): it counts the calls that change files under the scratch
// directory and fails, or kills the process at, the n-th.
#include <signal.h>

#include <functional>

#include "tools_support.h"

using namespace toolstest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPreloadWorks = false;  // the sanitizer's runtime must come first
#else
constexpr bool kPreloadWorks = true;
#endif

std::string SourceData() { return std::string(FWD_SOURCE_DIR) + "/data"; }

// The entries under dir (relative names, hidden ones too): a plain file's
// bytes, a link's target, "<dir>" for a directory. Logical: a record-manager
// file as the tool lists its records, so that two files holding the same
// records compare equal whatever their pages.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const fs::path& dir, bool logical) {
  Tree t;
  std::error_code ec;
  if (!fs::exists(dir, ec)) return t;
  std::vector<fs::path> entries;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    entries.push_back(it->path());
  for (const fs::path& p : entries) {
    const std::string rel = fs::relative(p, dir).string();
    if (fs::is_symlink(p)) t[rel] = "-> " + fs::read_symlink(p).string();
    else if (fs::is_directory(p)) t[rel] = "<dir>";
    else t[rel] = fwdtest::ReadFile(p);
  }
  if (!logical) return t;
  for (auto& [rel, bytes] : t)
    if (bytes.rfind(std::string("SQLite format 3\0", 16), 0) == 0) {
      const auto r = Fastool({"records", (dir / rel).string()}, dir);
      bytes = "records " + std::to_string(r.ExitCode) + ":\n" + r.Out;
    }
  return t;
}

// The entries of a tree at name (the name itself and everything below it).
Tree Under(const Tree& t, const std::string& name) {
  Tree out;
  for (const auto& [rel, v] : t)
    if (rel == name || rel.rfind(name + "/", 0) == 0) out[rel] = v;
  return out;
}

struct Faults {
  long At = 0;
  bool Kill = false;
  std::string CountFile;
};

fwdtest::RunResult FastoolOnFaultyDisk(const std::vector<std::string>& args, const fs::path& dir, const Faults& f) {
  return fwdtest::RunProgram(Bin("fastool"),
                             {{"FWD_SCREEN", "headless"},
                              {"TESTFLAG", ""},
                              {"LD_PRELOAD", FWD_FAULTSHIM},
                              {"FWD_FAULT_UNDER", dir.string()},
                              {"FWD_FAULT_AT", f.At > 0 ? std::to_string(f.At) : ""},
                              {"FWD_FAULT_KILL", f.Kill ? "1" : ""},
                              {"FWD_FAULT_COUNT", f.CountFile}},
                             dir.string(), args);
}

// The calls to fail: every one when they are few, else the first and the
// last stretch (the creation, the syncs and the renames) and an even spread
// between.
std::vector<long> FaultPoints(long calls, long most) {
  std::vector<long> at;
  if (calls <= most) {
    for (long k = 1; k <= calls; ++k) at.push_back(k);
    return at;
  }
  const long edge = most / 4;
  for (long k = 1; k <= edge; ++k) at.push_back(k);
  const long middle = most - 2 * edge;
  for (long i = 1; i <= middle; ++i) at.push_back(edge + (calls - 2 * edge) * i / (middle + 1));
  for (long k = calls - edge + 1; k <= calls; ++k) at.push_back(k);
  return at;
}

// One write of the tool: its arguments ({W} stands for the work directory),
// what lies there before it runs, and the name it writes.
struct ToolWrite {
  const char* What;
  std::vector<std::string> Args;
  std::function<void(const fs::path&)> Before;
  std::string Target;
  long MostPoints;
};

std::vector<std::string> WithDir(const std::vector<std::string>& args, const fs::path& work) {
  std::vector<std::string> out;
  for (std::string a : args) {
    if (const size_t at = a.find("{W}"); at != std::string::npos) a.replace(at, 3, work.string());
    out.push_back(a);
  }
  return out;
}

std::vector<ToolWrite> ToolWrites() {
  const std::string help = SourceData() + "/help/";
  return {
      {"sysctl set over a control file",
       {"sysctl", "{W}/01fdsc", "set", "8", "002"},
       [](const fs::path& w) { fwdtest::WriteFile(w / "01fdsc", fwdtest::ControlBlock(fwdtest::DefaultItems())); },
       "01fdsc",
       200},
      {"sysctl set of a new control file", {"sysctl", "{W}/01fdsc", "set", "8", "002"}, [](const fs::path&) {},
       "01fdsc", 200},
      {"calctables over a tables file",
       {"calctables", "--source", SourceData() + "/calctables", "--output", "{W}/CALCTB95"},
       [](const fs::path& w) { fwdtest::WriteFile(w / "CALCTB95", "the tables of last year"); },
       "CALCTB95",
       200},
      {"helpfile over a help file",
       {"helpfile", help + "hlpq.txt", "{W}/FAHLPQ95"},
       [help](const fs::path& w) {
         const auto r = Fastool({"helpfile", help + "errhlp.txt", (w / "FAHLPQ95").string()}, w);
         ASSERT_EQ(r.ExitCode, 0) << r.Err;
       },
       "FAHLPQ95",
       120},
      {"entity", {"entity", "{W}/FA7.BTV", "--name", "JUNE COMPANY", "--year-end", "1995-06-30"},
       [](const fs::path&) {}, "FA7.BTV", 200},
      {"init of a new installation", {"init", "{W}/inst", "--data", SourceData()}, [](const fs::path&) {}, "inst",
       40},
  };
}

void Reset(const fs::path& work, const ToolWrite& t) {
  fs::remove_all(work);
  fs::create_directories(work);
  t.Before(work);
}

TEST(DurableWrites, AFailedWriteLeavesTheOldFileAndNothingBesideIt) {
  if (!kPreloadWorks) GTEST_SKIP() << "a preloaded library does not go with the address sanitizer";
  Scratch s("durable_fail");
  const fs::path work = s.Dir / "w";
  for (const ToolWrite& t : ToolWrites()) {
    SCOPED_TRACE(t.What);
    const std::vector<std::string> args = WithDir(t.Args, work);
    Reset(work, t);
    const Tree before = Snapshot(work, false);
    const std::string countFile = s.Path("calls");
    auto r = FastoolOnFaultyDisk(args, work, {0, false, countFile});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const Tree written = Snapshot(work, true);
    const long calls = std::stol(fwdtest::ReadFile(countFile));
    ASSERT_GT(calls, 2);
    int failed = 0;
    for (const long k : FaultPoints(calls, t.MostPoints)) {
      Reset(work, t);
      r = FastoolOnFaultyDisk(args, work, {k, false, ""});
      if (r.ExitCode == 0) {
        // A fault the tool may pass over (a directory that cannot be
        // synced): then everything is written.
        EXPECT_EQ(Snapshot(work, true), written) << "call " << k << " of " << calls;
        continue;
      }
      ++failed;
      EXPECT_EQ(r.ExitCode, 1) << "call " << k << ": " << r.Err;
      EXPECT_FALSE(r.Err.empty()) << "call " << k;
      EXPECT_EQ(Snapshot(work, false), before) << "call " << k << " of " << calls << ": " << r.Err;
    }
    EXPECT_GT(failed, 0);
  }
}

TEST(DurableWrites, AKilledToolLeavesTheOldFileOrTheWholeNewOne) {
  if (!kPreloadWorks) GTEST_SKIP() << "a preloaded library does not go with the address sanitizer";
  Scratch s("durable_kill");
  const fs::path work = s.Dir / "w";
  for (const ToolWrite& t : ToolWrites()) {
    SCOPED_TRACE(t.What);
    const std::vector<std::string> args = WithDir(t.Args, work);
    Reset(work, t);
    const Tree before = Under(Snapshot(work, true), t.Target);
    const std::string countFile = s.Path("calls");
    auto r = FastoolOnFaultyDisk(args, work, {0, false, countFile});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const Tree written = Under(Snapshot(work, true), t.Target);
    const long calls = std::stol(fwdtest::ReadFile(countFile));
    for (const long k : FaultPoints(calls, t.MostPoints)) {
      Reset(work, t);
      r = FastoolOnFaultyDisk(args, work, {k, true, ""});
      ASSERT_EQ(r.ExitCode, 128 + SIGKILL) << "call " << k << ": " << r.Err;
      const Tree left = Under(Snapshot(work, true), t.Target);
      EXPECT_TRUE(left == before || left == written) << "killed at call " << k << " of " << calls;
      if (left.empty()) {
        // What the killed run left beside the name does not stop the next.
        r = Fastool(args, work);
        EXPECT_EQ(r.ExitCode, 0) << "after a kill at call " << k << ": " << r.Err;
        EXPECT_EQ(Under(Snapshot(work, true), t.Target), written) << "after a kill at call " << k;
      }
    }
  }
}

}  // namespace
