// The installation tool on entity files of the database server: copy both
// ways, whole or not at all; entity, import and records on the server; two
// imports at once from two workstations.
#include <sys/wait.h>

#include <cstring>

#include "tests/support/pgserver.h"
#include "tools_support.h"

using namespace toolstest;

namespace {

const std::string kHeader =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n";

std::string Assets(const std::string& prefix, int n) {
  std::string csv = kHeader;
  for (int i = 1; i <= n; ++i)
    csv += prefix + std::to_string(i) + ",FD,ASSET " + prefix + std::to_string(i) +
           ",MCR,B,1245,1993-03-01,60,1000.00\n";
  return csv;
}

// fastool with FWD_DRIVES mapping C to the scratch directory and C:\ENT to
// the server schema.
struct ServerTool {
  Scratch S;
  fwdtest::PgSchema Db;
  explicit ServerTool(const std::string& name) : S(name) {}
  std::string Drives(const std::string& conninfo = "") const {
    return "C=" + S.Dir.string() + ";C:\\ENT=pg:" + (conninfo.empty() ? Db.Conninfo : conninfo);
  }
  fwdtest::RunResult Run(const std::vector<std::string>& args, const std::string& wsid = "",
                         const std::string& conninfo = "") const {
    return fwdtest::RunProgram(Bin("fastool"),
                               {{"FWD_SCREEN", "headless"}, {"TESTFLAG", ""}, {"WSID", wsid},
                                {"FWD_DRIVES", Drives(conninfo)}},
                               S.Dir.string(), args);
  }
  std::string Records(const std::string& file) const {
    auto r = Run({"records", file, "--csv"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return r.Out;
  }
  fwdtest::RunResult Import(const std::string& entity, const std::string& csvName, const std::string& csv,
                            const std::string& wsid = "") const {
    fwdtest::WriteFile(S.Path(csvName), csv);
    return Run({"import", entity, S.Path(csvName), "--tables", Tables()}, wsid);
  }
};

TEST(FastoolServer, CopyMovesAnEntityBothWaysWholeAndNeverOverAFile) {
  ServerTool t("srvcopy");
  FWD_NEED_SERVER(t.Db);
  MakeEntity(t.S, "FA1.BTV");
  ASSERT_EQ(t.Import(t.S.Path("FA1.BTV"), "a.csv", Assets("A", 3)).ExitCode, 0);
  const std::string local = t.Records(t.S.Path("FA1.BTV"));

  auto r = t.Run({"copy", t.S.Path("FA1.BTV"), "C:\\ENT\\FA1.BTV"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(t.Records("C:\\ENT\\FA1.BTV"), local);
  r = t.Run({"copy", t.S.Path("FA1.BTV"), "C:\\ENT\\FA1.BTV"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("exists already"), std::string::npos) << r.Err;
  // ... and back to a new file on disk, byte for byte the same records.
  r = t.Run({"copy", "C:\\ENT\\FA1.BTV", t.S.Path("BACK.BTV")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(t.Records(t.S.Path("BACK.BTV")), local);

  // A table of that name that is not ours is neither a source nor replaced.
  ASSERT_TRUE(t.Db.Exec("CREATE TABLE \"FA9.BTV\"(x int)"));
  r = t.Run({"copy", "C:\\ENT\\FA9.BTV", t.S.Path("NINE.BTV")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("not a record-manager file"), std::string::npos) << r.Err;
  r = t.Run({"copy", t.S.Path("FA1.BTV"), "C:\\ENT\\FA9.BTV"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_FALSE(fs::exists(t.S.Path("NINE.BTV")));

  // The server down: the reason names it, nothing is left anywhere.
  const std::string down = "host=" + t.S.Path("nosocket") + " dbname=fwd";
  r = t.Run({"copy", t.S.Path("FA1.BTV"), "C:\\ENT\\FA2.BTV"}, "", down);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find(t.S.Path("nosocket")), std::string::npos) << r.Err;
  std::string tables;
  ASSERT_TRUE(t.Db.Exec("SELECT string_agg(name, ',' ORDER BY name) FROM fwd_files", &tables));
  EXPECT_EQ(tables, "FA1.BTV");
}

TEST(FastoolServer, EntityImportAndRecordsWorkOnTheServer) {
  ServerTool t("srvimport");
  FWD_NEED_SERVER(t.Db);
  auto r = t.Run({"entity", "C:\\ENT\\FA2.BTV", "--name", "ON THE SERVER", "--year-end", "1995-12-31"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Built under a name of its own and renamed: nothing else is left on the
  // server, and neither an entity nor a table of someone else's is replaced.
  const std::string made = t.Records("C:\\ENT\\FA2.BTV");
  ASSERT_TRUE(t.Db.Exec("CREATE TABLE \"FA9.BTV\"(x int)"));
  for (const char* taken : {"C:\\ENT\\FA2.BTV", "C:\\ENT\\FA9.BTV"}) {
    r = t.Run({"entity", taken, "--name", "AGAIN", "--year-end", "1995-12-31"});
    EXPECT_EQ(r.ExitCode, 1) << taken;
    EXPECT_NE(r.Err.find("exists already"), std::string::npos) << r.Err;
  }
  EXPECT_EQ(t.Records("C:\\ENT\\FA2.BTV"), made);
  std::string tables;
  ASSERT_TRUE(t.Db.Exec("SELECT string_agg(name, ',' ORDER BY name) FROM fwd_files", &tables));
  EXPECT_EQ(tables, "FA2.BTV");
  r = t.Import("C:\\ENT\\FA2.BTV", "a.csv", Assets("S", 4));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The same import into a file on disk gives the same records.
  MakeEntity(t.S, "FA2.BTV");
  ASSERT_EQ(t.Import(t.S.Path("FA2.BTV"), "a.csv", Assets("S", 4)).ExitCode, 0);
  std::string onServer = t.Records("C:\\ENT\\FA2.BTV"), onDisk = t.Records(t.S.Path("FA2.BTV"));
  const size_t name = onServer.find("EntityName,ON THE SERVER");
  ASSERT_NE(name, std::string::npos);
  onServer.replace(name, std::strlen("EntityName,ON THE SERVER"), "EntityName,TEST ENTITY");
  EXPECT_EQ(onServer, onDisk);
  // A refused import writes nothing.
  const std::string before = t.Records("C:\\ENT\\FA2.BTV");
  r = t.Import("C:\\ENT\\FA2.BTV", "bad.csv", Assets("T", 3) + "T9,FD,BAD,MCR,B,1245,1993-13-01,60,1.00\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(t.Records("C:\\ENT\\FA2.BTV"), before);
}

// Two workstations import into one server entity at the same moment: both
// imports are kept whole; an asset that both add goes to one of them, and
// the other import is refused as a whole.
TEST(FastoolServer, TwoImportsAtOnceLoseNothingAndMixNothing) {
  ServerTool t("srvtwo");
  FWD_NEED_SERVER(t.Db);
  auto r = t.Run({"entity", "C:\\ENT\\FA3.BTV", "--name", "SHARED", "--year-end", "1995-12-31"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  fwdtest::WriteFile(t.S.Path("x.csv"), Assets("X", 40));
  fwdtest::WriteFile(t.S.Path("y.csv"), Assets("Y", 40));
  fwdtest::WriteFile(t.S.Path("z.csv"), Assets("Y", 1) + "Z1,FD,ASSET Z1,MCR,B,1245,1993-03-01,60,1000.00\n");
  auto both = [&](const std::string& a, const std::string& b) {
    fwdtest::RunResult ra, rb;
    const pid_t pid = fork();
    if (pid == 0) {
      auto rr = t.Run({"import", "C:\\ENT\\FA3.BTV", t.S.Path(b), "--tables", Tables()}, "02");
      _exit(rr.ExitCode);
    }
    ra = t.Run({"import", "C:\\ENT\\FA3.BTV", t.S.Path(a), "--tables", Tables()}, "01");
    int st = 0;
    waitpid(pid, &st, 0);
    return std::make_pair(ra.ExitCode, WIFEXITED(st) ? WEXITSTATUS(st) : -1);
  };
  auto [x, y] = both("x.csv", "y.csv");
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  const std::string recs = t.Records("C:\\ENT\\FA3.BTV");
  for (const char* a : {"X1", "X40", "Y1", "Y40"})
    EXPECT_NE(recs.find(std::string(",FAMasterAsset,,") + a + ","), std::string::npos) << a;
  // Z brings Y1 again: refused whole, Z1 is not there.
  r = t.Import("C:\\ENT\\FA3.BTV", "z2.csv", fwdtest::ReadFile(t.S.Path("z.csv")));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(t.Records("C:\\ENT\\FA3.BTV").find(",FAMasterAsset,,Z1,"), std::string::npos);
}

}  // namespace
