// Installations made anywhere: from an installed copy (cmake --install),
// from a build directory outside the source tree, and never over a user's
// own entities.
#include "tools_support.h"

using namespace toolstest;

namespace {

// The targets of the links in an installation's program directory.
std::vector<fs::path> ProgramLinks(const fs::path& inst) {
  std::vector<fs::path> targets;
  for (const fs::directory_entry& e : fs::directory_iterator(inst / "FAS/PROG"))
    if (fs::is_symlink(e.path())) targets.push_back(fs::read_symlink(e.path()));
  return targets;
}

fwdtest::RunResult ReportIn(const fs::path& inst) {
  return fwdtest::RunProgram((inst / "FAS/PROG/outbatch").string(),
                             {{"FWD_DRIVES", "C=" + inst.string()}, {"FWD_COMMON", (inst / "COMMON.JSON").string()},
                              {"FWD_SCREEN", "headless"}, {"WSID", ""}, {"TESTFLAG", ""}, {"WK", ""}},
                             inst.string(), {"--device", "disk"});
}

TEST(Install, CmakeInstallCarriesProgramsAndDataAndPointsNowhereElse) {
  Scratch s("cmake_install");
  const fs::path prefix = s.Dir / "prefix";
  auto r = fwdtest::RunProgram(FWD_CMAKE_COMMAND, {}, s.Dir.string(),
                               {"--install", FWD_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err << r.Out;
  for (const char* p : {"fwdsched", "outbatch", "spoolout", "fastool"}) EXPECT_TRUE(fs::exists(prefix / "bin" / p)) << p;
  for (const char* f : {"calctables/tables.csv", "help/errhlp.txt", "sample/assets.csv", "assets-template.csv"})
    EXPECT_TRUE(fs::exists(prefix / "share/fwdsched/data" / f)) << f;
  // The installed tool finds the installed data without being told.
  const fs::path inst = s.Dir / "inst";
  r = fwdtest::RunProgram((prefix / "bin/fastool").string(), {{"FWD_SCREEN", "headless"}}, s.Dir.string(),
                          {"init", inst.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  for (const fs::path& target : ProgramLinks(inst)) EXPECT_EQ(target.parent_path(), prefix / "bin") << target;
  r = ReportIn(inst);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("the report was written"), std::string::npos) << r.Out;
}

TEST(Install, ABuildOutsideTheSourceTreeFindsItsData) {
  Scratch s("outside_build");
  // The programs of a build directory that is not under the source tree.
  fs::create_directories(s.Dir / "elsewhere/bin");
  for (const char* p : {"fastool", "fwdsched", "outbatch"})
    fs::copy_file(Bin(p), s.Dir / "elsewhere/bin" / p);
  const auto r = fwdtest::RunProgram((s.Dir / "elsewhere/bin/fastool").string(), {{"FWD_SCREEN", "headless"}},
                                     s.Dir.string(), {"init", s.Path("inst")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(fs::exists(s.Dir / "inst/FAS/ENTITY/FA001.BTV"));
}

TEST(Install, ForceNeverReplacesAUsersEntities) {
  Scratch s("force_user");
  const fs::path inst = s.Dir / "inst";
  const std::string data = std::string(FWD_SOURCE_DIR) + "/data";
  ASSERT_EQ(Fastool({"init", inst.string(), "--data", data}, s.Dir).ExitCode, 0);
  // The untouched sample is replaced as often as asked.
  ASSERT_EQ(Fastool({"init", inst.string(), "--data", data, "--force"}, s.Dir).ExitCode, 0);
  ASSERT_EQ(ReportIn(inst).ExitCode, 0);  // a run leaves the sample untouched
  ASSERT_EQ(Fastool({"init", inst.string(), "--data", data, "--force"}, s.Dir).ExitCode, 0);

  // An entity of the user's own beside it.
  const fs::path own = inst / "FAS/ENTITY/FA002.BTV";
  ASSERT_EQ(Fastool({"entity", own.string(), "--name", "MINE", "--year-end", "1995-06-30"}, s.Dir).ExitCode, 0);
  auto r = Fastool({"init", inst.string(), "--data", data, "--force"}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("holds entity files that are not the untouched sample (FA002.BTV); it is not replaced"),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(fs::exists(own));
  fs::remove(own);

  // Assets of the user's own imported into the sample entity.
  fwdtest::WriteFile(s.Dir / "mine.csv",
                     "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost\n"
                     "9001,FD,SLM,1,1995-01-01,60,1000\n");
  ASSERT_EQ(Fastool({"import", (inst / "FAS/ENTITY/FA001.BTV").string(), s.Path("mine.csv"), "--tables",
                     (inst / "FAS/PROG/CALCTB95").string()},
                    s.Dir)
                .ExitCode,
            0);
  r = Fastool({"init", inst.string(), "--data", data, "--force"}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("(FA001.BTV)"), std::string::npos) << r.Err;
}

}  // namespace

namespace {

// The first command of the README: its standard output is the report alone,
// and it never replaces a sample installation that holds a user's entity.
TEST(Install, RunShowsTheReportAloneAndKeepsAUsersEntities) {
  Scratch s("run_sh");
  const fs::path sample = s.Dir / "sample";
  const std::map<std::string, std::string> env = {
      {"BUILD_DIR", FWD_BINARY_DIR}, {"FWD_SAMPLE_DIR", sample.string()}, {"FWD_SCREEN", "headless"},
      {"WSID", ""}, {"TESTFLAG", ""}, {"WK", ""}, {"FWD_CLOCK", "1996-01-15 09:30:00"}};
  const std::string script = std::string(FWD_SOURCE_DIR) + "/scripts/run.sh";
  auto r = fwdtest::RunProgram("/bin/bash", env, s.Dir.string(), {script, "--device", "screen"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("\f\n", 0), 0u) << r.Out.substr(0, 200);
  EXPECT_NE(r.Out.find("FAS-96 PROJECTION REPORT"), std::string::npos);
  EXPECT_EQ(r.Out.find("ninja"), std::string::npos);
  EXPECT_EQ(r.Out.find("sample entity"), std::string::npos);

  const fs::path own = sample / "FAS/ENTITY/FA002.BTV";
  ASSERT_EQ(Fastool({"entity", own.string(), "--name", "MINE", "--year-end", "1995-06-30"}, s.Dir).ExitCode, 0);
  r = fwdtest::RunProgram("/bin/bash", env, s.Dir.string(), {script, "--device", "screen"});
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("holds entity files that are not the untouched sample (FA002.BTV)"), std::string::npos)
      << r.Err;
  EXPECT_TRUE(fs::exists(own));
}

}  // namespace
