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
// bytes, a link's target, "<dir>" for a directory; not the empty lock file
// beside a file that is there. Logical: a record-manager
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
    // The lock file beside a record-manager file that is there: any open
    // makes it, and it holds no data.
    const std::string name = p.filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lck") == 0 && fs::file_size(p, ec) == 0 &&
        fs::exists(p.parent_path() / name.substr(0, name.size() - 4)))
      continue;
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
  std::string LogFile;
  std::string Make;  // a file that appears at call At instead of a fault
};

fwdtest::RunResult FastoolOnFaultyDisk(const std::vector<std::string>& args, const fs::path& dir, const Faults& f) {
  return fwdtest::RunProgram(Bin("fastool"),
                             {{"FWD_SCREEN", "headless"},
                              {"TESTFLAG", ""},
                              {"LD_PRELOAD", FWD_FAULTSHIM},
                              {"FWD_FAULT_UNDER", dir.string()},
                              {"FWD_FAULT_AT", f.At > 0 ? std::to_string(f.At) : ""},
                              {"FWD_FAULT_KILL", f.Kill ? "1" : ""},
                              {"FWD_FAULT_COUNT", f.CountFile},
                              {"FWD_FAULT_LOG", f.LogFile},
                              {"FWD_FAULT_MAKE", f.Make}},
                             dir.string(), args);
}

// The number of counted calls of a run without faults (which must succeed).
long CallsOfCleanRun(const std::vector<std::string>& args, const fs::path& work, const std::string& countFile) {
  const auto r = FastoolOnFaultyDisk(args, work, {0, false, countFile, ""});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  return r.ExitCode == 0 ? std::stol(fwdtest::ReadFile(countFile)) : 0;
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
      {"copy of an entity to a new file",
       {"copy", "{W}/FA1.BTV", "{W}/FA2.BTV"},
       [](const fs::path& w) {
         const auto r = Fastool({"entity", (w / "FA1.BTV").string(), "--name", "SOURCE", "--year-end", "1995-12-31"}, w);
         ASSERT_EQ(r.ExitCode, 0) << r.Err;
       },
       "FA2.BTV",
       200},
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
    const long calls = CallsOfCleanRun(args, work, s.Path("calls"));
    const Tree written = Snapshot(work, true);
    ASSERT_GT(calls, 2);
    int failed = 0;
    for (const long k : FaultPoints(calls, t.MostPoints)) {
      Reset(work, t);
      const auto r = FastoolOnFaultyDisk(args, work, {k, false, "", ""});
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
    const long calls = CallsOfCleanRun(args, work, s.Path("calls"));
    const Tree written = Under(Snapshot(work, true), t.Target);
    for (const long k : FaultPoints(calls, t.MostPoints)) {
      Reset(work, t);
      auto r = FastoolOnFaultyDisk(args, work, {k, true, "", ""});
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

// The order a crash needs: every file that takes a name by a rename is synced
// after its last write and before the rename, and the directory of the new
// name after it; the tool's file reaches its name by such a rename.
TEST(DurableWrites, EachFileIsSyncedBeforeItTakesItsNameAndItsDirectoryAfter) {
  if (!kPreloadWorks) GTEST_SKIP() << "a preloaded library does not go with the address sanitizer";
  Scratch s("durable_order");
  const fs::path work = s.Dir / "w";
  for (const ToolWrite& t : ToolWrites()) {
    SCOPED_TRACE(t.What);
    Reset(work, t);
    fs::remove(s.Path("log"));
    const auto r = FastoolOnFaultyDisk(WithDir(t.Args, work), work, {0, false, "", s.Path("log")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::vector<std::string>> calls;
    std::stringstream log(fwdtest::ReadFile(s.Path("log")));
    for (std::string line; std::getline(log, line);) {
      std::stringstream words(line);
      std::vector<std::string> call;
      for (std::string w; words >> w;) call.push_back(w);
      calls.push_back(call);
    }
    const auto synced = [&](const std::string& path, size_t from, size_t to) {
      for (size_t i = from; i < to; ++i)
        if ((calls[i][0] == "fsync" || calls[i][0] == "fdatasync") && calls[i][1] == path) return true;
      return false;
    };
    bool named = false;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i][0] != "rename") continue;
      const std::string& from = calls[i][1];
      const std::string& to = calls[i][2];
      // The renamed file, or every file of a renamed directory that is
      // still there under the new name; a directory or link made in it
      // needs the directory that holds it synced.
      std::map<std::string, size_t> lastWrite = {{from, 0}};
      for (size_t j = 0; j < i; ++j) {
        const std::string& call = calls[j][0];
        const std::string& path = calls[j][1];
        if (call == "fsync" || call == "fdatasync") continue;
        const bool inside = path.rfind(from + "/", 0) == 0 && fs::exists(to + path.substr(from.size()));
        if (call == "mkdir" || call == "symlink") {
          if (inside) lastWrite[fs::path(path).parent_path().string()] = j;
        } else if (path == from || inside) {
          lastWrite[path] = j;
        }
      }
      for (const auto& [path, j] : lastWrite)
        EXPECT_TRUE(synced(path, j, i)) << path << " is not synced before " << from << " is renamed to " << to;
      EXPECT_TRUE(synced(fs::path(to).parent_path().string(), i + 1, calls.size()))
          << "the directory of " << to << " is not synced after the rename";
      named = named || to == (work / t.Target).string();
    }
    EXPECT_TRUE(named) << t.Target << " does not take its name by a rename";
  }
}

// Another program makes the entity file while the tool builds it, at any of
// the tool's calls: the tool refuses and that file stays as it is.
TEST(DurableWrites, AnEntityFileThatAppearsMeanwhileIsNeverReplaced) {
  if (!kPreloadWorks) GTEST_SKIP() << "a preloaded library does not go with the address sanitizer";
  Scratch s("durable_race");
  const fs::path work = s.Dir / "w";
  const std::vector<std::string> args = {"entity", (work / "FA7.BTV").string(), "--name", "JUNE COMPANY",
                                         "--year-end", "1995-06-30"};
  fs::create_directories(work);
  const long calls = CallsOfCleanRun(args, work, s.Path("calls"));
  for (long k = 1; k <= calls; ++k) {
    fs::remove_all(work);
    fs::create_directories(work);
    const auto r = FastoolOnFaultyDisk(args, work, {k, false, "", "", (work / "FA7.BTV").string()});
    const Tree left = Snapshot(work, false);
    if (r.ExitCode == 0) {
      // Only after the name was taken (the directory's sync) may the file
      // appear without harm: then it was never the tool's to replace.
      EXPECT_EQ(k, calls) << r.Out;
      continue;
    }
    EXPECT_NE(r.Err.find("exists already"), std::string::npos) << "call " << k << ": " << r.Err;
    EXPECT_EQ(left, (Tree{{"FA7.BTV", "someone else's"}})) << "call " << k;
  }
}

}  // namespace
