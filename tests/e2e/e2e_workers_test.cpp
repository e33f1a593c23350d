// The report over several worker processes: the same report byte for byte
// whatever the number of workers, on the sample entity and on a generated
// entity of every record kind; a worker that dies, and Esc answered "C"
// while the workers run, end the run without a report and without a worker
// left running.
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench/entitygen.h"
#include "e2e_install_support.h"

using namespace installrun;

namespace {

// The generated entity in place of the sample's.
void GenerateInto(const SampleInstallation& inst, int assets) {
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

// Processes of this installation still running (their environment names
// its common block).
int ProcessesOf(const SampleInstallation& inst) {
  const std::string mark = "FWD_COMMON=" + (inst.Dir / "COMMON.JSON").string();
  int n = 0;
  DIR* d = ::opendir("/proc");
  if (!d) return 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/environ", std::ios::binary);
    const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < env.size();) {
      const size_t end = env.find('\0', at);
      if (env.compare(at, (end == std::string::npos ? env.size() : end) - at, mark) == 0) ++n;
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  ::closedir(d);
  return n;
}

std::string ReportWith(const SampleInstallation& inst, int jobs) {
  fs::remove(inst.Report());
  const auto r = inst.Outbatch({"--device", "disk", "--jobs", std::to_string(jobs)});
  EXPECT_EQ(r.ExitCode, 0) << jobs << " workers: " << r.Err;
  return fwdtest::ReadFile(inst.Report());
}

TEST(Workers, TheReportIsTheSameForAnyNumberOfWorkers) {
  SampleInstallation inst("workers_same");
  const std::string sample = ReportWith(inst, 1);
  ASSERT_NE(sample.find("PAGE: 3"), std::string::npos);
  for (int jobs : {2, 3, 8}) EXPECT_EQ(ReportWith(inst, jobs), sample) << jobs << " workers, sample entity";

  GenerateInto(inst, 3000);
  const std::string generated = ReportWith(inst, 1);
  ASSERT_NE(generated.find("PAGE: 3"), std::string::npos);
  for (int jobs : {2, 3, 8}) EXPECT_EQ(ReportWith(inst, jobs), generated) << jobs << " workers, generated entity";
  EXPECT_EQ(ProcessesOf(inst), 0);
}

TEST(Workers, AWorkerThatDiesEndsTheRunWithoutAReport) {
  SampleInstallation inst("workers_killed");
  GenerateInto(inst, 1500);
  for (const char* which : {"1", "2", "3"}) {
    fs::remove(inst.Report());
    const auto r = inst.Outbatch({"--device", "disk", "--jobs", "3"}, {{"FWD_TEST_KILL_WORKER", which}});
    EXPECT_EQ(r.ExitCode, 1) << which;
    EXPECT_NE(r.Err.find("was ended by signal 9"), std::string::npos) << which << ": " << r.Err;
    EXPECT_NE(r.Err.find("no report was made"), std::string::npos) << which << ": " << r.Err;
    EXPECT_FALSE(fs::exists(inst.Report())) << which;
    EXPECT_EQ(ProcessesOf(inst), 0) << which;
  }
}

TEST(Workers, EscAnsweredCurrentReportEndsTheWorkersAndTheRun) {
  SampleInstallation inst("workers_esc");
  GenerateInto(inst, 1500);
  const auto r = inst.Outbatch({"--device", "disk", "--jobs", "3"}, {{"FWD_KEYS", "{Esc}C"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("ended without a report"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(inst.Report()));
  EXPECT_EQ(ProcessesOf(inst), 0);

  // Esc answered "N" lets them go on to the whole report.
  const std::string whole = ReportWith(inst, 1);
  fs::remove(inst.Report());
  const auto n = inst.Outbatch({"--device", "disk", "--jobs", "3"}, {{"FWD_KEYS", "{Esc}N"}});
  EXPECT_EQ(n.ExitCode, 0) << n.Err;
  EXPECT_EQ(fwdtest::ReadFile(inst.Report()), whole);
}

}  // namespace
