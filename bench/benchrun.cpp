// The measuring installation and the whole report run (see benchrun.h).
#include "bench/benchrun.h"

#include <sched.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/entitygen.h"
#include "database/entity.h"
#include "database/records.h"
#include "platform/chain/common.h"

namespace fs = std::filesystem;

namespace {

// Version of the generator's output: a stamp of another version is not
// reused.
constexpr int GenVersion = 2;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// System control items: entity TST, tables suffix 96, program directory
// C:\FAS\PROG\, entity directory C:\FAS\ENTITY\, data directory C:\FAS\DATA\.
std::string ControlFile() {
  std::string block(3000, ' ');
  auto put = [&](int item, const std::string& v) { block.replace((item - 1) * 10, 10, CommonFixed(v, 10)); };
  put(7, "96");
  put(8, "TST");
  put(50, "FAS\\");
  put(51, "PROG");
  put(52, "C");
  put(53, "FAS\\");
  put(54, "ENTITY");
  put(55, "C");
  put(59, "FAS");
  put(60, "\\DATA");
  put(61, "C");
  return block;
}

std::string Stamp(const BenchInstall& inst) {
  return std::to_string(GenVersion) + " " + std::to_string(inst.Assets) + " " + std::to_string(inst.Seed) + "\n";
}

}  // namespace

std::string SelfDir() {
  std::error_code ec;
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::string BuiltCalcTables(const std::string& binDir) {
  const fs::path bin = binDir;
  for (const fs::path& dir : {bin.parent_path() / "data", bin}) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().filename().string().rfind("CALCTB", 0) == 0) return e.path().string();
  }
  return {};
}

std::string PrepareInstall(BenchInstall& inst, bool quiet) {
  const fs::path root = inst.Root;
  std::error_code ec;
  for (const char* d : {"FAS/PROG", "FAS/ENTITY", "FAS/DATA"}) {
    fs::create_directories(root / d, ec);
    if (ec) return "cannot create " + (root / d).string() + ": " + ec.message();
  }
  if (!WriteText(root / "01fdsc", ControlFile())) return "cannot write the system control file";
  const std::string tables = BuiltCalcTables(inst.BinDir);
  if (tables.empty()) return "no calculation tables file beside " + inst.BinDir;
  fs::copy_file(tables, root / "FAS/PROG/CALCTB96", fs::copy_options::overwrite_existing, ec);
  if (ec) return "cannot copy the calculation tables file: " + ec.message();
  // The report is sent to a disk file, so the run chains back to the report
  // selection program: a stand-in that only ends.
  const fs::path next = root / "FAS/PROG/outbatch";
  if (!WriteText(next, "#!/bin/sh\nexit 0\n")) return "cannot write " + next.string();
  fs::permissions(next, fs::perms::owner_all, ec);

  const fs::path stampPath = root / "GENERATED";
  const fs::path entity = root / "FAS/ENTITY/FATST.BTV";
  if (fs::exists(entity) && ReadText(stampPath) == Stamp(inst)) return {};
  fs::remove(stampPath, ec);
  fs::remove(entity, ec);
  if (!quiet) std::fprintf(stderr, "generating %d assets (seed %u) in %s ...\n", inst.Assets, inst.Seed, root.c_str());
  ::setenv("FWD_DRIVES", ("C=" + root.string()).c_str(), 1);
  ResetFARecords();
  ResetEntityState();
  GenSummary summary;
  const int status = GenerateEntity("C:\\FAS\\ENTITY\\FATST.BTV", inst.Assets, inst.Seed, summary);
  ResetFARecords();
  ResetEntityState();
  if (status != 0) return "entity not written: status " + std::to_string(status);
  if (!quiet)
    for (int k = 0; k < GenKindCount(); ++k)
      std::fprintf(stderr, "  %-28s %7d\n", GenKindName(k), summary.Kinds[k]);
  WriteText(stampPath, Stamp(inst));
  return {};
}

std::string WriteReportRequest(const BenchInstall& inst) {
  const fs::path common = fs::path(inst.Root) / "COMMON.JSON";
  CommonBlock block;
  CommonStartState(block);
  ReportRequestType& q = block.ReportRequest;
  q.ReportNo = "15";
  q.AssetFrom = CommonFixed("", 12);
  q.AssetTo = CommonFixed("ZZZZZZZZZZZZ", 12);
  q.OutputDevice = "2";
  q.Book1 = "FD";
  q.Book2 = "BK";
  q.Book3 = "AM";
  q.AsOfKind = "1";
  q.FileTag = "A";
  q.CopiesFlag = "0";
  if (!inst.Schedule.empty()) {
    q.Other["ScheduleFile"] = inst.Schedule;
    q.Other["ScheduleReplace"] = "Y";
  }
  std::string error;
  if (CommonWrite(common.string(), block, error) != 0) return "common block not written: " + error;
  return {};
}

RunFigures RunReport(const BenchInstall& inst) {
  RunFigures r;
  const fs::path root = inst.Root;
  const fs::path common = root / "COMMON.JSON";
  r.Report = (root / "FAS/DATA/FWDSA.DAT").string();
  std::error_code ec;
  fs::remove(r.Report, ec);
  const std::string why = WriteReportRequest(inst);
  if (!why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return r;
  }

  const std::string program = inst.BinDir + "/fwdsched";
  std::fflush(nullptr);  // nothing buffered here is written again by the child
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(root.c_str()) != 0) ::_exit(120);
    for (const char* v : {"WSID", "TESTFLAG", "WK", "FWD_KEYS", "FWD_SCREEN_LOG"}) ::unsetenv(v);
    ::setenv("FWD_DRIVES", (inst.Drives.empty() ? "C=" + root.string() : inst.Drives).c_str(), 1);
    ::setenv("FWD_COMMON", common.c_str(), 1);
    ::setenv("FWD_SCREEN", "headless", 1);
    // A fixed clock: the reports of two runs compare byte for byte.
    ::setenv("FWD_CLOCK", "1996-03-15 10:20:30", 1);
    if (inst.Jobs > 0) ::setenv("FWD_JOBS", std::to_string(inst.Jobs).c_str(), 1);
    if (!inst.Cpus.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c : inst.Cpus) CPU_SET(c, &set);
      if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(121);
    }
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(122);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return r;
  int status = 0;
  struct rusage use {};
  ::wait4(pid, &status, 0, &use);
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.CpuSeconds = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
  r.PeakKb = use.ru_maxrss;
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.ReportBytes = fs::exists(r.Report, ec) ? static_cast<long>(fs::file_size(r.Report, ec)) : -1;
  if (!inst.Schedule.empty())
    r.ScheduleBytes = fs::exists(inst.Schedule, ec) ? static_cast<long>(fs::file_size(inst.Schedule, ec)) : -1;
  return r;
}
