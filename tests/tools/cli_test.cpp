// The command line every program shares: -h and --help, --version,
// --opt=value as --opt value, usage errors on standard error with their
// status.
#include "platform/chain/common.h"
#include "tools_support.h"

using namespace toolstest;

namespace {

fwdtest::RunResult RunIn(const Scratch& s, const std::string& program, const std::vector<std::string>& args) {
  return fwdtest::RunProgram(Bin(program),
                             {{"FWD_SCREEN", "headless"}, {"TESTFLAG", ""}, {"FWD_DRIVES", "C=" + s.Dir.string()},
                              {"FWD_COMMON", s.Path("COMMON.JSON")}, {"WSID", ""}},
                             s.Dir.string(), args);
}

TEST(CommandLine, HelpAndVersionEverywhere) {
  Scratch s("cli_help");
  const std::vector<std::vector<std::string>> programs = {
      {"fwdsched"}, {"outbatch"}, {"spoolout"}, {"fastool"},
      {"fastool", "init"}, {"fastool", "entity"}, {"fastool", "import"}, {"fastool", "records"},
      {"fastool", "sysctl"}, {"fastool", "calctables"}, {"fastool", "helpfile"}};
  for (const auto& p : programs) {
    const std::vector<std::string> sub(p.begin() + 1, p.end());
    for (const char* flag : {"-h", "--help"}) {
      std::vector<std::string> args = sub;
      args.push_back(flag);
      const auto r = RunIn(s, p[0], args);
      EXPECT_EQ(r.ExitCode, 0) << p[0] << " " << flag;
      EXPECT_EQ(r.Out.rfind("usage: " + p[0], 0), 0u) << r.Out;
      EXPECT_EQ(r.Err, "") << p[0];
    }
    std::vector<std::string> args = sub;
    args.push_back("--version");
    const auto r = RunIn(s, p[0], args);
    EXPECT_EQ(r.ExitCode, 0) << p[0];
    EXPECT_EQ(r.Out, "FWDSCHED 1.0\n") << p[0];
  }
  // Nothing was made by asking.
  EXPECT_TRUE(fs::is_empty(s.Dir));
}

TEST(CommandLine, UsageErrorsGoToStandardErrorWithTheirStatus) {
  Scratch s("cli_errors");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"outbatch", "--colour=red"}, 2, "outbatch: unknown option \"--colour\" (see --help)"},
      {{"outbatch", "--device=fax"}, 2, "outbatch: --device takes printer, disk or screen"},
      {{"outbatch", "--copies"}, 2, "outbatch: option --copies needs a value"},
      {{"spoolout", "extra"}, 2, "spoolout: unexpected argument \"extra\""},
      {{"fastool", "entity", s.Path("FA1.BTV"), "--year-end=1995-06-30"}, 2, "fastool entity: --name is required"},
      {{"fastool", "records"}, 2, "fastool records: FILE is required"},
      {{"fastool", "records", s.Path("x"), "--kind=nonsense"}, 2, "unknown kind \"nonsense\""},
      {{"fastool", "calctables", "--sauce", "x"}, 2, "fastool calctables: unknown option \"--sauce\""},
      {{"fastool", "nonsense"}, 2, "fastool: unknown command \"nonsense\""},
      // The report program's status 2 is a bad common block; a bad argument has its own.
      {{"fwdsched", "--bogus"}, 64, "fwdsched: unknown option \"--bogus\""},
  };
  for (const Case& c : cases) {
    const auto r = RunIn(s, c.args[0], std::vector<std::string>(c.args.begin() + 1, c.args.end()));
    EXPECT_EQ(r.ExitCode, c.status) << c.says;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "") << c.says;
  }
  EXPECT_TRUE(fs::is_empty(s.Dir));
}

TEST(CommandLine, OptionValuesAfterAnEqualsSign) {
  Scratch s("cli_equals");
  auto r = Fastool({"entity", s.Path("FA1.BTV"), "--name=EQUALS CO", "--year-end=1995-06-30", "--books=fd"}, s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  EXPECT_EQ(rec.at({"FAHeader", "", "", "CurrentYearEnd"}), "1995-06-30");
  EXPECT_EQ(rec.count({"FABook", "FD", "", "BookDescription"}), 1u);
  EXPECT_EQ(rec.count({"FABook", "BK", "", "BookDescription"}), 0u);
}

}  // namespace
