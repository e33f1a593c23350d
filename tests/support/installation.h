// A small installation for tests, in a fresh temporary directory that is
// mapped as drive C:
//   <Root>/FAS/PROG     program directory      TXPROG = C:\FAS\PROG\ (ends in a backslash)
//   <Root>/FAS/ENTITY   entity data directory  TXFDBE = C:\FAS\ENTITY\ (the same)
//   <Root>/FAS/DATA     data directory         TXDATA = C:\FAS\DATA\ (the same)
//   <Root>/<Control>    the system control file (3000 bytes of items)
// The control file lies in Root, which is the current directory of a run
// (RunProgram's cwd, or Enter() for tests inside the test process).
//
//   fwdtest::Installation inst({{8, "XYZ"}}, "07");  // items over the defaults, WSID
//   inst.Enter();            // in-process: chdir, FWD_DRIVES, WSID; Leave() undoes
//   auto r = fwdtest::RunProgram(bin, inst.Env({{"FWD_SCREEN", "headless"}}), inst.Root);
//   inst.Item(106)           // an item as the file now holds it
#pragma once
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fwdtest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The items of the standard test installation.
inline std::map<int, std::string> DefaultItems() {
  return {{1, "1.0"},   {6, "FA"},     {7, "96"},   {8, "ABC"},   {18, "UT"},   {50, "FAS"},
          {51, "PROG"}, {52, "C"},     {53, "FAS\\"}, {54, "ENTITY"}, {55, "C"}, {59, "FAS"},
          {60, "DATA"}, {61, "C"},     {151, "TEST SYSTEM"}};
}

// 300 items of 10 characters, blank-padded.
inline std::string ControlBlock(const std::map<int, std::string>& items) {
  std::string block(3000, ' ');
  for (const auto& [n, v] : items) {
    if (n < 1 || n > 300) continue;
    std::string s = v.substr(0, 10);
    s.resize(10, ' ');
    block.replace(static_cast<size_t>(n - 1) * 10, 10, s);
  }
  return block;
}

struct RunResult {
  int ExitCode = -1;  // exit status, or 128 + signal
  std::string Out;
  std::string Err;
};

// Runs program (no arguments unless given) in cwd with the environment of
// this process plus env (an empty value removes the variable); captures
// standard output and error.
inline RunResult RunProgram(const std::string& program, const std::map<std::string, std::string>& env,
                            const std::string& cwd, const std::vector<std::string>& args = {}) {
  RunResult r;
  char outName[] = "/tmp/fwdrunoutXXXXXX";
  char errName[] = "/tmp/fwdrunerrXXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& [k, v] : env) {
      if (v.empty()) unsetenv(k.c_str());
      else setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(outFd);
  close(errFd);
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.Out = ReadFile(outName);
  r.Err = ReadFile(errName);
  std::remove(outName);
  std::remove(errName);
  return r;
}

class Installation {
 public:
  std::string Root;     // host directory of drive C and the current directory of a run
  std::string Wsid;     // workstation identifier ("" = none)
  std::string Control;  // name of the control file ("" = none written)

  // items are laid over DefaultItems(); wsid "" writes "WSfdsc".
  explicit Installation(const std::map<int, std::string>& items = {}, std::string wsid = "",
                        bool writeControlFile = true)
      : Wsid(std::move(wsid)) {
    char tmpl[] = "/tmp/fwdinstXXXXXX";
    Root = mkdtemp(tmpl) ? tmpl : "";
    for (const char* d : {"FAS/PROG", "FAS/ENTITY", "FAS/DATA"}) fs::create_directories(fs::path(Root) / d);
    Items = DefaultItems();
    for (const auto& [n, v] : items) Items[n] = v;
    if (writeControlFile) WriteControlFile();
  }
  ~Installation() {
    Leave();
    std::error_code ec;
    if (!Root.empty()) fs::remove_all(Root, ec);
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // The items the control file is written from.
  std::map<int, std::string> Items;

  void WriteControlFile() {
    Control = "WSfdsc" + Wsid;
    WriteFile(fs::path(Root) / Control, ControlBlock(Items));
  }
  // The control file's bytes as they are now.
  std::string ControlBytes() const { return ReadFile(fs::path(Root) / Control); }
  // Item n of the control file on disk, trailing blanks removed.
  std::string Item(int n) const {
    std::string b = ControlBytes();
    if (b.size() < static_cast<size_t>(n) * 10) return "";
    std::string s = b.substr(static_cast<size_t>(n - 1) * 10, 10);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  // Host path of a path under Root ("FAS/DATA/FWDSA.DAT").
  std::string Path(const std::string& rel) const { return (fs::path(Root) / rel).string(); }

  // The environment of a run: drive C, the workstation identifier, the
  // common block in Root, and extra on top (an empty value unsets).
  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& extra = {}) const {
    std::map<std::string, std::string> env = {{"FWD_DRIVES", "C=" + Root},
                                              {"WSID", Wsid},
                                              {"FWD_COMMON", Path("COMMON.JSON")},
                                              {"TESTFLAG", ""},
                                              {"WK", ""},
                                              {"TMP", ""},
                                              {"TEMP", ""},
                                              {"FWD_KEYS", ""},
                                              {"FWD_CLOCK", "2026-12-22 10:00:00"}};
    for (const auto& [k, v] : extra) env[k] = v;
    return env;
  }

  // In-process use: the current directory and the environment of Env().
  void Enter(const std::map<std::string, std::string>& extra = {}) {
    if (!Entered) {
      char buf[4096];
      OldCwd = getcwd(buf, sizeof buf) ? buf : "";
      for (const auto& [k, v] : Env(extra)) {
        const char* old = getenv(k.c_str());
        OldEnv.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
      }
    }
    for (const auto& [k, v] : Env(extra)) {
      if (v.empty()) unsetenv(k.c_str());
      else setenv(k.c_str(), v.c_str(), 1);
    }
    if (chdir(Root.c_str()) != 0) return;
    Entered = true;
  }
  void Leave() {
    if (!Entered) return;
    for (const auto& [k, v] : OldEnv) {
      if (v) setenv(k.c_str(), v->c_str(), 1);
      else unsetenv(k.c_str());
    }
    OldEnv.clear();
    if (!OldCwd.empty() && chdir(OldCwd.c_str()) != 0) {
    }
    Entered = false;
  }

 private:
  bool Entered = false;
  std::string OldCwd;
  std::vector<std::pair<std::string, std::optional<std::string>>> OldEnv;
};

// A stand-in for a suite program: a shell script that appends its name, its
// argument count and FWD_COMMON to <Root>/chain.log and exits with status.
inline void WriteStandInProgram(const std::string& dir, const std::string& fileName, const std::string& logFile,
                                int status = 0) {
  const fs::path p = fs::path(dir) / fileName;
  WriteFile(p, "#!/bin/sh\necho \"" + fileName + " $# $FWD_COMMON\" >> '" + logFile + "'\nexit " +
                   std::to_string(status) + "\n");
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace fwdtest
