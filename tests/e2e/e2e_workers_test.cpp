// The report over several worker processes: the same report byte for byte
// whatever the number of workers, on the sample entity and on a generated
// entity of every record kind; a worker that dies, and Esc answered "C"
// while the workers run, end the run without a report and without a worker
// left running; a store that fails for one worker only ends the run as it
// ends one process meeting the same failure, on the file store and on the
// server.
#include <dirent.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "e2e_generated.h"
#include "tests/support/pgserver.h"

using namespace installrun;

namespace {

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

// Files of the directory, sorted by name.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A per-asset schedule as CSV or as a web page is the same file, and the
// report the same report, whatever the number of workers; the workers'
// files of rows leave nothing beside it, also when a worker dies.
TEST(Workers, TheScheduleIsTheSameForAnyNumberOfWorkers) {
  SampleInstallation inst("workers_schedule");
  GenerateInto(inst, 3000);
  const fs::path dir = inst.Root / "out";
  fs::create_directories(dir);
  for (const char* name : {"gen.csv", "gen.html"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path schedule = dir / name;
    std::string first, firstReport;
    for (int jobs : {1, 3, 8}) {
      fs::remove(schedule);
      fs::remove(inst.Report());
      const auto r = inst.Outbatch({"--device", "disk", "--jobs", std::to_string(jobs), "--schedule",
                                    schedule.string()});
      ASSERT_EQ(r.ExitCode, 0) << jobs << ": " << r.Err;
      const std::string bytes = fwdtest::ReadFile(schedule);
      const std::string report = fwdtest::ReadFile(inst.Report());
      ASSERT_GT(bytes.size(), 10000u) << jobs;
      if (jobs == 1) {
        first = bytes;
        firstReport = report;
      }
      EXPECT_EQ(bytes, first) << jobs << " workers";
      EXPECT_EQ(report, firstReport) << jobs << " workers";
      EXPECT_EQ(FilesIn(dir), std::vector<std::string>{name}) << jobs;
      EXPECT_EQ(ProcessesOf(inst), 0);
    }
  }
  // A worker that dies: no schedule, nothing beside where it would be.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto r = inst.Outbatch({"--device", "disk", "--jobs", "3", "--schedule", (dir / "gen.csv").string()},
                               {{"FWD_TEST_KILL_WORKER", "2"}});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_NE(r.Err.find("was ended by signal 9"), std::string::npos) << r.Err;
  EXPECT_TRUE(FilesIn(dir).empty());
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

// The keys (17 bytes: class, sub-type, book code, asset number) of the
// entity's records of class classChar, in key order.
std::vector<std::string> KeysOf(const fs::path& entity, const std::string& classChar) {
  std::vector<std::string> keys;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(entity.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db,
                               "SELECT substr(data, 5, 17) AS k FROM records WHERE substr(data, 5, 1) = ?1 "
                               "ORDER BY k",
                               -1, &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(st, 1, classChar.data(), static_cast<int>(classChar.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW)
    keys.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return keys;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What a run leaves for the user and for the program after it.
struct RunEnd {
  int ExitCode = -1;
  std::string Err, Out, Log, RunState;
  bool ReportLeft = false;
  int ProcessesLeft = 0;
};

RunEnd EndOf(const SampleInstallation& inst, int jobs, std::map<std::string, std::string> env) {
  fs::remove(inst.Report());
  const fs::path log = inst.Root / "screen.log";
  fs::remove(log);
  env["FWD_SCREEN_LOG"] = log.string();
  const auto r = inst.Outbatch({"--device", "disk", "--jobs", std::to_string(jobs)}, env);
  RunEnd end;
  end.ExitCode = r.ExitCode;
  end.Err = r.Err;
  end.Out = r.Out;
  end.Log = fs::exists(log) ? fwdtest::ReadFile(log) : std::string();
  end.RunState = Trimmed(fwdtest::ReadFile(inst.Dir / "01fdsc").substr(105 * 10, 10));
  end.ReportLeft = fs::exists(inst.Report());
  end.ProcessesLeft = ProcessesOf(inst);
  return end;
}

// The two runs end alike, with no report and nothing left running.
void ExpectSameEnd(const RunEnd& three, const RunEnd& one) {
  EXPECT_EQ(one.ExitCode, 1) << one.Err;
  EXPECT_NE(one.Err.find("no report was made"), std::string::npos) << one.Err;
  EXPECT_EQ(three.ExitCode, one.ExitCode);
  EXPECT_EQ(three.Err, one.Err);
  EXPECT_EQ(three.Out, one.Out);
  EXPECT_EQ(three.Log, one.Log);
  EXPECT_EQ(three.RunState, one.RunState);
  EXPECT_EQ(one.RunState, "-1");
  EXPECT_FALSE(one.ReportLeft);
  EXPECT_FALSE(three.ReportLeft);
  EXPECT_EQ(one.ProcessesLeft, 0);
  EXPECT_EQ(three.ProcessesLeft, 0);
}

// Each case fails the store for one of three workers, and the same store
// for one process at the place where that worker's failure leaves the walk
// of every asset.
void OneWorkersStoreFails(const SampleInstallation& inst, const fs::path& entityFile,
                          const std::map<std::string, std::string>& baseEnv) {
  const std::vector<std::string> masters = KeysOf(entityFile, "M");
  ASSERT_GT(masters.size(), 1000u);
  auto with = [&](std::map<std::string, std::string> env) {
    for (const auto& [k, v] : baseEnv) env[k] = v;
    return env;
  };
  {
    SCOPED_TRACE("a book record of an asset in the middle cannot be read");
    std::string bookKey;
    const std::string middle = masters[masters.size() / 2].substr(5);
    for (const std::string& key : KeysOf(entityFile, "A"))
      if (key.substr(5) == middle) bookKey = key;
    ASSERT_FALSE(bookKey.empty());
    const auto env = with({{"FWD_TEST_STORE_FAULT", "2:" + bookKey}});
    const RunEnd one = EndOf(inst, 1, env);
    EXPECT_NE(one.Err.find("Error  19002 reading asset " + Trimmed(middle) + " (book "), std::string::npos)
        << one.Err;
    ExpectSameEnd(EndOf(inst, 3, env), one);
  }
  // A worker that cannot open the entity fails the first share of the
  // assets it takes: for one process, the read of that share's first
  // master fails.
  for (const auto& [worker, status] : {std::pair<int, int>{1, 2}, {2, 2}, {3, 85}}) {
    SCOPED_TRACE("worker " + std::to_string(worker) + " cannot open the entity, status " + std::to_string(status));
    const RunEnd three = EndOf(
        inst, 3, with({{"FWD_TEST_WORKER_OPEN_FAULT", std::to_string(worker) + ":" + std::to_string(status)}}));
    const std::string said = "Error  " + std::to_string(19000 + status) + " reading ";
    const size_t at = three.Err.find(said);
    ASSERT_NE(at, std::string::npos) << three.Err;
    std::string firstKey = masters[0];
    const std::string after = said + "the master record after asset ";
    if (three.Err.compare(at, after.size(), after) == 0) {
      const std::string asset = three.Err.substr(at + after.size(), three.Err.find(' ', at + after.size()) - at -
                                                                        after.size());
      size_t i = 0;
      while (i < masters.size() && Trimmed(masters[i].substr(5)) != asset) ++i;
      ASSERT_LT(i + 1, masters.size()) << asset;
      firstKey = masters[i + 1];
    } else {
      EXPECT_EQ(three.Err.compare(at, said.size() + 24, said + "the first master record "), 0) << three.Err;
    }
    ExpectSameEnd(three, EndOf(inst, 1, with({{"FWD_TEST_STORE_FAULT", std::to_string(status) + ":" + firstKey}})));
  }
  // Without a fault the same installation makes its report.
  EXPECT_EQ(EndOf(inst, 3, baseEnv).ExitCode, 0);
}

TEST(Workers, AStoreThatFailsForOneWorkerEndsTheRunAsOneProcessWould) {
  SampleInstallation inst("workers_store_fault");
  GenerateInto(inst, 1500);
  OneWorkersStoreFails(inst, inst.Dir / "FAS/ENTITY/FA001.BTV", {});
}

TEST(Workers, AServerStoreThatFailsForOneWorkerEndsTheRunAsOneProcessWould) {
  SampleInstallation inst("workers_server_fault");
  fwdtest::PgSchema db;
  FWD_NEED_SERVER(db);
  GenerateInto(inst, 1500);
  // The generated entity copied to the server; its file kept aside to read
  // the keys from.
  const std::string drives = "C=" + inst.Dir.string() + ";C:\\FAS\\ENTITY=pg:" + db.Conninfo;
  auto r = fwdtest::RunProgram(Bin("fastool"), inst.Env({{"FWD_DRIVES", drives}}), inst.Dir.string(),
                               {"copy", (inst.Dir / "FAS/ENTITY/FA001.BTV").string(), "C:\\FAS\\ENTITY\\FA001.BTV"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const fs::path aside = inst.Root / "FA001.BTV.disk";
  fs::rename(inst.Dir / "FAS/ENTITY/FA001.BTV", aside);
  fs::remove(inst.Dir / "FAS/ENTITY/FA001.BTV.lck");
  OneWorkersStoreFails(inst, aside, {{"FWD_DRIVES", drives}});
}

}  // namespace
