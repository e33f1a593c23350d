// Whole runs without a terminal that cannot give a sound report: each one
// says why on standard error and in the screen log, ends with a status a
// script can test, and leaves nothing that claims to be the report.
#include <sqlite3.h>

#include "e2e_install_support.h"

using namespace installrun;

namespace {

// Runs outbatch with a screen log; the log's text afterwards.
struct LoggedRun {
  fwdtest::RunResult Result;
  std::string Log;
};
LoggedRun RunLogged(const SampleInstallation& inst, const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}) {
  const fs::path log = inst.Root / "screen.log";
  fs::remove(log);
  LoggedRun run;
  env["FWD_SCREEN_LOG"] = log.string();
  run.Result = inst.Outbatch(args, env);
  run.Log = fs::exists(log) ? fwdtest::ReadFile(log) : std::string();
  return run;
}

// Cuts the record whose first bytes are keyPrefix short, as a damaged page
// or a file of another version would hand it back.
void CutRecord(const fs::path& entity, const std::string& keyPrefix) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(entity.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE records SET data = substr(data, 1, 40) WHERE substr(data, 5, ?1) = ?2",
                               -1, &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_int(st, 1, static_cast<int>(keyPrefix.size()));
  sqlite3_bind_blob(st, 2, keyPrefix.data(), static_cast<int>(keyPrefix.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

std::string Item(const SampleInstallation& inst, int n) {
  std::string item = fwdtest::ReadFile(inst.Dir / "01fdsc").substr(static_cast<size_t>(n - 1) * 10, 10);
  while (!item.empty() && item.back() == ' ') item.pop_back();
  return item;
}

TEST(FailedRun, EveryFailureSaysWhyAndClaimsNoReport) {
  struct Case {
    const char* name;
    void (*damage)(const SampleInstallation&);
    std::string log;     // in the screen log
    std::string reason;  // in outbatch's line on standard error
    std::string advice;  // what to do, from the exception help
    const char* runState;
    std::map<std::string, std::string> env = {};  // faults of the store
  } cases[] = {
      {"no_entity", [](const SampleInstallation& i) { fs::remove(i.Dir / "FAS/ENTITY/FA001.BTV"); },
       "WARNING: Error  19012 opening entity C:\\FAS\\ENTITY\\FA001.BTV",
       "the report run failed: Error  19012 opening entity C:\\FAS\\ENTITY\\FA001.BTV (status 19012, file ",
       "Check the entity number in the system control file", "0"},
      {"no_tables", [](const SampleInstallation& i) { fs::remove(i.Dir / "FAS/PROG/CALCTB95"); },
       "WARNING: Error accessing calculation tables file. No calculations performed. File name: "
       "C:\\FAS\\PROG\\CALCTB95",
       "the report run failed: Error accessing calculation tables file. No calculations performed. File name: "
       "C:\\FAS\\PROG\\CALCTB95 (status ",
       "", "0"},
      {"no_data_dir", [](const SampleInstallation& i) { fs::remove_all(i.Dir / "FAS/DATA"); },
       "PROGRAM EXCEPTION: Error creating report data file  STATUS CODE: 76",
       "the report run failed: Error  76 opening report file C:\\FAS\\DATA\\FWDSA.DAT (status 76, file ", "", "0"},
      // A master record cut short in the middle of the entity.
      {"cut_master",
       [](const SampleInstallation& i) {
         CutRecord(i.Dir / "FAS/ENTITY/FA001.BTV", std::string("M01  1010") + std::string(8, ' '));
       },
       "WARNING: Error  19002 reading the master record after asset 1009 of entity C:\\FAS\\ENTITY\\FA001.BTV. "
       "The entity could not be read completely: no report was made.",
       "the report run failed: Error  19002 reading the master record after asset 1009 of entity "
       "C:\\FAS\\ENTITY\\FA001.BTV. The entity could not be read completely: no report was made. (status 19002, "
       "file ",
       "Check the disk and the network connection. If the file is damaged, restore it from your backup.", "-1"},
      // A method record of the accounting book cut short.
      {"cut_method",
       [](const SampleInstallation& i) {
         CutRecord(i.Dir / "FAS/ENTITY/FA001.BTV", std::string("A01BK1020") + std::string(8, ' '));
       },
       "WARNING: Error  19002 reading asset 1020 (book BK) of entity C:\\FAS\\ENTITY\\FA001.BTV.",
       "the report run failed: Error  19002 reading asset 1020 (book BK) of entity", "restore it from your backup", "-1"},
      // Another workstation holds the file past the store's waiting when
      // the loop comes to the accounting book of asset 1020.
      {"locked_method", [](const SampleInstallation&) {},
       "WARNING: Error  19085 reading asset 1020 (book BK) of entity C:\\FAS\\ENTITY\\FA001.BTV.",
       "the report run failed: Error  19085 reading asset 1020 (book BK) of entity", "Wait until the other workstation has finished, then run the report again", "-1",
       {{"FWD_TEST_STORE_FAULT", "85:A01BK1020"}}},
  };
  for (const Case& c : cases) {
    // Disk and screen output; one process, and the assets shared out to
    // worker processes.
    for (const auto& [device, jobs] : {std::pair<const char*, const char*>{"disk", "1"}, {"screen", "1"},
                                       {"disk", "3"}, {"screen", "3"}}) {
      SCOPED_TRACE(std::string(c.name) + " " + device + " jobs " + jobs);
      SampleInstallation inst(std::string("fail_") + c.name + "_" + device + "_" + jobs);
      c.damage(inst);
      const LoggedRun run = RunLogged(inst, {"--device", device, "--jobs", jobs}, c.env);
      EXPECT_EQ(run.Result.ExitCode, 1) << run.Result.Err;
      EXPECT_NE(run.Log.find(c.log), std::string::npos) << run.Log;
      EXPECT_NE(run.Result.Err.find("outbatch: " + c.reason), std::string::npos) << run.Result.Err;
      EXPECT_NE(run.Result.Err.find(c.advice), std::string::npos) << run.Result.Err;
      // One line says it all.
      EXPECT_EQ(std::count(run.Result.Err.begin(), run.Result.Err.end(), '\n'), 1) << run.Result.Err;
      EXPECT_EQ(run.Result.Err.find("written"), std::string::npos) << run.Result.Err;
      EXPECT_EQ(run.Result.Out, "");
      // No report, or none whole, is left to be taken for this run's.
      const std::string report = fs::exists(inst.Report()) ? fwdtest::ReadFile(inst.Report()) : std::string();
      EXPECT_TRUE(report.size() < 3 || report.substr(report.size() - 3) != "\f\r\n") << report.size();
      EXPECT_EQ(Item(inst, 106), c.runState);
    }
  }
}

TEST(FailedRun, AnEarlierReportIsNeverTakenForThisRunsReport) {
  SampleInstallation inst("fail_old_report");
  auto r = inst.Outbatch({"--device", "disk"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_TRUE(fs::exists(inst.Report()));
  // The next run cannot open the entity: the whole report of the run before
  // is still there, and is not announced.
  fs::rename(inst.Dir / "FAS/ENTITY/FA001.BTV", inst.Root / "FA001.BTV");
  r = inst.Outbatch({"--device", "disk"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("the report run failed: Error  19012"), std::string::npos) << r.Err;
  fs::rename(inst.Root / "FA001.BTV", inst.Dir / "FAS/ENTITY/FA001.BTV");

  // After a screen run (which ends in the print utility), a plain outbatch
  // runs a report again instead of announcing the file of that run.
  r = inst.Outbatch({"--device", "screen"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string shown = r.Out;
  EXPECT_NE(shown.find("FAS-96 PROJECTION REPORT"), std::string::npos);
  for (int again = 0; again < 2; ++again) {
    r = inst.Outbatch({});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, shown);
    EXPECT_EQ(r.Out.find("the report was written"), std::string::npos);
  }
}

TEST(FailedRun, AnEntityNumberOfOneOrTwoDigitsIsRefused) {
  SampleInstallation inst("fail_item8");
  const std::string control = (inst.Dir / "01fdsc").string();
  auto r = inst.Fastool({"sysctl", control, "set", "8", ""});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  for (const char* bad : {"", "1", "01"}) {
    std::string block = fwdtest::ReadFile(inst.Dir / "01fdsc");
    block.replace(70, 10, CommonFixed(bad, 10));
    fwdtest::WriteFile(inst.Dir / "01fdsc", block);
    r = inst.Outbatch({"--device", "disk"});
    EXPECT_EQ(r.ExitCode, 1) << bad;
    EXPECT_NE(r.Err.find("outbatch: system control item 8 (the entity number) holds \"" + std::string(bad) + "\""),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(inst.Dir / "COMMON.JSON")) << bad;
  }
  // The tool writes a short number with its three digits.
  r = inst.Fastool({"sysctl", control, "set", "8", "1"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Err.find("item 8 (the entity number) stored as 001"), std::string::npos) << r.Err;
  EXPECT_EQ(Item(inst, 8), "001");
  EXPECT_EQ(inst.Outbatch({"--device", "disk"}).ExitCode, 0);
}

TEST(LeftOut, AssetsTheEngineCannotComputeAreNamedAndCounted) {
  SampleInstallation inst("left_out");
  inst.ReplaceEntity(
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n"
      "10,FD,MACRS 5-YEAR MACHINE,MCR,B,1245,1994-03-01,60,10000.00\n"
      "10,BK,,SLM,2,1245,1994-03-01,60,10000.00\n"
      "600,FD,UNKNOWN METHOD,XYZ,1,1245,1995-01-01,60,5000.00\n"
      "600,BK,,XYZ,1,1245,1995-01-01,60,5000.00\n"
      "700,FD,BAD CONVENTION,SLM,B,1245,1995-01-01,60,5000.00\n",
      {"--keep-invalid"});
  const char* const lines[] = {
      "asset 600 (FD, BK): unknown method \"XYZ\"; left out of the totals from 1996",
      "asset 700 (FD): convention \"B\" is not one method \"SLM\" takes; left out of the totals from 1996",
      "2 assets left out of the totals",
  };
  const LoggedRun disk = RunLogged(inst, {"--device", "disk", "--books", "FD,BK"});
  ASSERT_EQ(disk.Result.ExitCode, 0) << disk.Result.Err;
  EXPECT_NE(disk.Result.Out.find("the report was written"), std::string::npos);
  std::string expected;
  for (const char* line : lines) {
    EXPECT_NE(disk.Log.find(std::string(line) + "\n"), std::string::npos) << disk.Log;
    expected += std::string("outbatch: ") + line + "\n";
  }
  EXPECT_EQ(disk.Result.Err, expected);

  const LoggedRun screen = RunLogged(inst, {"--device", "screen", "--books", "FD,BK"});
  ASSERT_EQ(screen.Result.ExitCode, 0) << screen.Result.Err;
  expected.clear();
  for (const char* line : lines) expected += std::string("spoolout: ") + line + "\n";
  EXPECT_EQ(screen.Result.Err, expected);
}

}  // namespace
