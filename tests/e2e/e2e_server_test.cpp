// Whole runs with the entity on the test server: the sample installation's
// report is the same report on both stores; a workstation's report while
// another workstation imports into the same server entity sees the entity
// before or after the import, never a mixture; a server the run cannot use
// ends the run cleanly with the server named.
#include <sys/wait.h>

#include "e2e_install_support.h"
#include "tests/support/pgserver.h"

using namespace installrun;

namespace {

struct ServerInstallation {
  SampleInstallation Inst;
  fwdtest::PgSchema Db;
  explicit ServerInstallation(const std::string& name) : Inst(name) {}
  std::string Drives(const std::string& conninfo = "") const {
    return "C=" + Inst.Dir.string() + ";C:\\FAS\\ENTITY=pg:" + (conninfo.empty() ? Db.Conninfo : conninfo);
  }
  std::map<std::string, std::string> Env(const std::string& wsid = "", const std::string& conninfo = "") const {
    return {{"FWD_DRIVES", Drives(conninfo)}, {"WSID", wsid}};
  }
  // The sample entity moved to the server (the file on disk set aside).
  void MoveEntity() {
    auto r = fwdtest::RunProgram(Bin("fastool"), Inst.Env(Env()), Inst.Dir.string(),
                                 {"copy", (Inst.Dir / "FAS/ENTITY/FA001.BTV").string(), "C:\\FAS\\ENTITY\\FA001.BTV"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    fs::rename(Inst.Dir / "FAS/ENTITY/FA001.BTV", Inst.Root / "FA001.BTV.disk");
    fs::remove(Inst.Dir / "FAS/ENTITY/FA001.BTV.lck");
  }
  fwdtest::RunResult Report(const std::string& wsid = "", const std::string& conninfo = "") const {
    return Inst.Outbatch({"--device", "disk"}, Inst.Env(Env(wsid, conninfo)));
  }
};

std::string Csv(const std::string& prefix, int n) {
  std::string csv =
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n";
  for (int i = 1; i <= n; ++i)
    for (const char* book : {"FD", "BK", "AM"})
      csv += prefix + std::to_string(i) + "," + book + ",NEW " + std::to_string(i) + ",MCR,B,1245,1994-03-01,60," +
             std::to_string(1000 + i) + ".00\n";
  return csv;
}

TEST(ServerRun, TheSampleReportIsTheSameReportOnBothStores) {
  ServerInstallation s("srvsame");
  FWD_NEED_SERVER(s.Db);
  auto r = s.Inst.Outbatch({"--device", "disk"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string onDisk = fwdtest::ReadFile(s.Inst.Report());
  fs::remove(s.Inst.Report());
  s.MoveEntity();
  r = s.Report();
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(fwdtest::ReadFile(s.Inst.Report()), onDisk);
}

TEST(ServerRun, AReportWhileAnotherWorkstationImportsSeesTheEntityBeforeOrAfter) {
  ServerInstallation s("srvimport");
  FWD_NEED_SERVER(s.Db);
  s.MoveEntity();
  // Workstations 02 and 03 have their own control files, the same items.
  fs::copy_file(s.Inst.Dir / "01fdsc", s.Inst.Dir / "01fdsc02");
  fs::copy_file(s.Inst.Dir / "01fdsc", s.Inst.Dir / "01fdsc03");
  auto r = s.Report();
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string before = fwdtest::ReadFile(s.Inst.Report());
  fwdtest::WriteFile(s.Inst.Root / "new.csv", Csv("N", 30));

  const pid_t importer = fork();
  if (importer == 0) {
    auto ri = fwdtest::RunProgram(Bin("fastool"), s.Inst.Env(s.Env("03")), s.Inst.Dir.string(),
                                  {"import", "C:\\FAS\\ENTITY\\FA001.BTV", (s.Inst.Root / "new.csv").string()});
    if (ri.ExitCode != 0) std::fprintf(stderr, "%s", ri.Err.c_str());
    _exit(ri.ExitCode);
  }
  r = s.Report("02");
  int st = 0;
  waitpid(importer, &st, 0);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the import";
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string during = fwdtest::ReadFile(s.Inst.Report("02A"));
  r = s.Report();
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string after = fwdtest::ReadFile(s.Inst.Report());
  EXPECT_NE(before, after);
  EXPECT_TRUE(during == before || during == after) << during;
  // The second import of the same assets is refused whole.
  auto ri = fwdtest::RunProgram(Bin("fastool"), s.Inst.Env(s.Env("03")), s.Inst.Dir.string(),
                                {"import", "C:\\FAS\\ENTITY\\FA001.BTV", (s.Inst.Root / "new.csv").string()});
  EXPECT_EQ(ri.ExitCode, 1);
  EXPECT_NE(ri.Err.find("already in the entity"), std::string::npos) << ri.Err;
  r = s.Report();
  EXPECT_EQ(fwdtest::ReadFile(s.Inst.Report()), after);
}

// The server down, and the entity's table held past the statement timeout:
// no report, the run says why and names the server.
TEST(ServerRun, AServerTheRunCannotUseEndsItCleanlyAndIsNamed) {
  ServerInstallation s("srvdown");
  FWD_NEED_SERVER(s.Db);
  s.MoveEntity();
  const std::string down = "host=" + (s.Inst.Root / "nosocket").string() + " dbname=fwd";
  auto r = s.Report("", down);
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_FALSE(fs::exists(s.Inst.Report()));
  EXPECT_NE((r.Err + r.Out).find("nosocket"), std::string::npos) << r.Err << r.Out;

  PGconn* holder = PQconnectdb(s.Db.Conninfo.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, "BEGIN; LOCK TABLE \"FA001.BTV\" IN ACCESS EXCLUSIVE MODE"));
  r = s.Report("", s.Db.Conninfo + " options='-c search_path=" + s.Db.Name + " -c statement_timeout=300'");
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_FALSE(fs::exists(s.Inst.Report()));
  EXPECT_NE((r.Err + r.Out).find("statement timeout"), std::string::npos) << r.Err << r.Out;
  r = s.Report();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

}  // namespace
