// What the screen costs: the whole report run on a terminal (a detached tmux
// pane of 80 by 25, the program drawing its progress) against the same run
// headless, on the same generated entity.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bench/benchrun.h"
#include "bench/entitygen.h"

namespace {
namespace fs = std::filesystem;

std::string Root(int assets) {
  const char* dir = std::getenv("FWD_BENCH_DIR");
  const fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "fwd_bench_scale";
  return (base / ("terminal-" + std::to_string(assets))).string();
}

const BenchInstall* Install(int assets, std::string& error) {
  static std::map<int, BenchInstall> made;
  static std::map<int, std::string> errors;
  if (!made.count(assets) && !errors.count(assets)) {
    BenchInstall inst;
    inst.Root = Root(assets);
    inst.BinDir = SelfDir();
    inst.Assets = assets;
    inst.Seed = GenDefaultSeed;
    const std::string why = PrepareInstall(inst, true);
    if (why.empty()) made[assets] = inst;
    else errors[assets] = why;
  }
  if (errors.count(assets)) {
    error = errors[assets];
    return nullptr;
  }
  return &made[assets];
}

int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TerminalFigures {
  int ExitCode = -1;
  double Seconds = 0, CpuSeconds = 0;
};

// The run in a tmux pane of its own server; the shell in the pane times the
// program (bash's time: wall, user, system) and records its exit status.
TerminalFigures RunOnTerminal(const BenchInstall& inst) {
  TerminalFigures f;
  const fs::path root = inst.Root;
  std::error_code ec;
  fs::remove(root / "FAS/DATA/FWDSA.DAT", ec);
  fs::remove(root / "term.done", ec);
  if (!WriteReportRequest(inst).empty()) return f;
  const fs::path script = root / "term-run.sh";
  {
    std::ofstream s(script);
    s << "cd '" << root.string() << "' || exit 1\n"
      << "unset WSID TESTFLAG WK FWD_KEYS FWD_SCREEN_LOG FWD_SCREEN LC_ALL\n"
      << "export FWD_DRIVES='C=" << root.string() << "' FWD_COMMON='" << (root / "COMMON.JSON").string()
      << "' FWD_CLOCK='1996-03-15 10:20:30' LANG=C.UTF-8\n"
      << "TIMEFORMAT='%R %U %S'\n"
      << "{ time '" << inst.BinDir << "/fwdsched' 2>/dev/null; } 2>term.time\n"
      << "echo $? >term.done\n";
  }
  const std::string tmux = "tmux -S '" + (root / "tmux.sock").string() + "' ";
  Shell(tmux + "-f /dev/null -u new-session -d -s bench -x 80 -y 25 \"bash '" + script.string() +
        "'; sleep 5\" >/dev/null 2>&1");
  for (int i = 0; i < 36000 && !fs::exists(root / "term.done"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Shell(tmux + "kill-server >/dev/null 2>&1");
  std::istringstream done(ReadText(root / "term.done")), times(ReadText(root / "term.time"));
  double user = 0, sys = 0;
  if (!(done >> f.ExitCode) || !(times >> f.Seconds >> user >> sys)) f.ExitCode = -1;
  f.CpuSeconds = user + sys;
  return f;
}

// terminal_s and headless_s: the program's wall clock on a terminal and
// headless; overhead_pct: how much longer the terminal run took; cpu_*: the
// program's own CPU seconds (the terminal emulator's are not counted).
void BM_TerminalRun(benchmark::State& state) {
  if (Shell("command -v tmux >/dev/null 2>&1") != 0) {
    state.SkipWithError("tmux is not installed");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::string error;
  const BenchInstall* inst = Install(n, error);
  if (!inst) {
    state.SkipWithError(error.c_str());
    return;
  }
  double headless = 0, terminal = 0, cpuHeadless = 0, cpuTerminal = 0;
  for (auto _ : state) {
    const RunFigures h = RunReport(*inst);
    const TerminalFigures t = RunOnTerminal(*inst);
    if (h.ExitCode != 0 || t.ExitCode != 0) {
      state.SkipWithError(("run failed: headless exit " + std::to_string(h.ExitCode) + ", terminal exit " +
                           std::to_string(t.ExitCode))
                              .c_str());
      return;
    }
    headless += h.Seconds;
    terminal += t.Seconds;
    cpuHeadless += h.CpuSeconds;
    cpuTerminal += t.CpuSeconds;
    state.SetIterationTime(t.Seconds);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["terminal_s"] = terminal / runs;
  state.counters["headless_s"] = headless / runs;
  state.counters["overhead_pct"] = headless > 0 ? (terminal / headless - 1) * 100 : 0;
  state.counters["cpu_terminal_s"] = cpuTerminal / runs;
  state.counters["cpu_headless_s"] = cpuHeadless / runs;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TerminalRun)->Arg(5000)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
