// The report with the entity on a database server: the same generated
// entities and the same run as BM_WholeRun, the entity file copied to the
// server (fastool copy) and the entity directory mapped to it.
//
// FWD_BENCH_PG is the libpq connection string of the server (a schema
// fwd_bench is made in it); scripts/bench-stores.sh starts a throwaway
// server on this machine, sets it and runs both benchmarks. Without it the
// benchmark is skipped.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/benchrun.h"
#include "bench/entitygen.h"

namespace {
namespace fs = std::filesystem;

std::string ServerConninfo() {
  const char* c = std::getenv("FWD_BENCH_PG");
  return c && *c ? c : "";
}

int RunTool(const std::string& bin, const std::map<std::string, std::string>& env,
            const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(bin.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(122);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The installation of BM_WholeRun's size, with its entity on the server
// (copied once per size and process, into a schema of the size's own).
const BenchInstall* ServerInstall(int assets, std::string& error) {
  static std::map<int, BenchInstall> made;
  if (made.count(assets)) return &made[assets];
  BenchInstall inst;
  const char* dir = std::getenv("FWD_BENCH_DIR");
  inst.Root = (fs::path(dir && *dir ? dir : (fs::temp_directory_path() / "fwd_bench_scale").string()) /
               std::to_string(assets))
                  .string();
  inst.BinDir = SelfDir();
  inst.Assets = assets;
  const char* seed = std::getenv("FWD_BENCH_SEED");
  inst.Seed = seed && *seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : GenDefaultSeed;
  error = PrepareInstall(inst, false);
  if (!error.empty()) return nullptr;
  const std::string schema = "fwd_bench_" + std::to_string(assets);
  const std::string psqlConn = ServerConninfo();
  // A fresh schema: the copy never replaces a file.
  if (RunTool("/bin/sh", {}, {"-c", "psql -qAt \"$0\" -c 'DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " +
                                        schema + "' >/dev/null", psqlConn}) != 0) {
    error = "cannot make the schema " + schema + " on the server (psql)";
    return nullptr;
  }
  inst.Drives = "C=" + inst.Root + ";C:\\FAS\\ENTITY=pg:" + psqlConn + " options='-c search_path=" + schema + "'";
  if (RunTool(inst.BinDir + "/fastool", {{"FWD_DRIVES", inst.Drives}, {"FWD_SCREEN", "headless"}},
              {"copy", inst.Root + "/FAS/ENTITY/FATST.BTV", "C:\\FAS\\ENTITY\\FATST.BTV"}) != 0) {
    error = "fastool copy to the server failed";
    return nullptr;
  }
  made[assets] = inst;
  return &made[assets];
}

void BM_WholeRunServer(benchmark::State& state) {
  if (ServerConninfo().empty()) {
    state.SkipWithError("FWD_BENCH_PG is not set (scripts/bench-stores.sh starts a server and sets it)");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::string error;
  const BenchInstall* inst = ServerInstall(n, error);
  if (!inst) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunFigures last;
  double cpu = 0;
  for (auto _ : state) {
    last = RunReport(*inst);
    if (last.ExitCode != 0 || last.ReportBytes <= 0) {
      state.SkipWithError(("run failed: exit " + std::to_string(last.ExitCode)).c_str());
      return;
    }
    state.SetIterationTime(last.Seconds);
    cpu += last.CpuSeconds;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["peak_MB"] = static_cast<double>(last.PeakKb) / 1024.0;
  state.counters["cpu_s"] = cpu / runs;
  state.counters["report_bytes"] = static_cast<double>(last.ReportBytes);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WholeRunServer)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
