// fastool init, entity, records and sysctl as a user runs them.
#include "tools_support.h"

using namespace toolstest;

namespace {

std::string SourceData() { return std::string(FWD_SOURCE_DIR) + "/data"; }

TEST(FastoolInit, MakesACompleteInstallationAndRefusesAFullDirectory) {
  Scratch s("init");
  const std::string dir = s.Path("inst");
  auto r = Fastool({"init", dir, "--data", SourceData()}, s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  for (const char* f : {"01fdsc", "fwd.env", "FAS/PROG/CALCTB95", "FAS/PROG/ERRHLP95", "FAS/PROG/FAHLPQ95",
                        "FAS/PROG/fwdsched", "FAS/PROG/outbatch", "FAS/PROG/spoolout", "FAS/ENTITY/FA001.BTV"})
    EXPECT_TRUE(fs::exists(fs::path(dir) / f)) << f;
  EXPECT_TRUE(fs::is_directory(fs::path(dir) / "FAS/DATA"));
  const std::string env = fwdtest::ReadFile(fs::path(dir) / "fwd.env");
  EXPECT_NE(env.find("FWD_DRIVES='C=" + dir + "'"), std::string::npos) << env;
  r = Fastool({"sysctl", dir + "/01fdsc", "get", "8"}, s.Dir);
  EXPECT_EQ(r.Out, "001\n");

  // A directory that exists and is not empty is refused and left alone.
  const std::string mine = s.Path("mine");
  fs::create_directories(mine);
  fwdtest::WriteFile(mine + "/notes.txt", "keep");
  r = Fastool({"init", mine, "--data", SourceData()}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("is not empty"), std::string::npos) << r.Err;
  EXPECT_EQ(fwdtest::ReadFile(mine + "/notes.txt"), "keep");
  EXPECT_FALSE(fs::exists(mine + "/01fdsc"));

  // --force replaces an installation with a fresh one.
  fwdtest::WriteFile(dir + "/FAS/DATA/FWDSA.DAT", "old report");
  r = Fastool({"init", dir, "--data", SourceData(), "--force"}, s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_FALSE(fs::exists(dir + "/FAS/DATA/FWDSA.DAT"));
  EXPECT_TRUE(fs::exists(dir + "/FAS/ENTITY/FA001.BTV"));
  EXPECT_FALSE(fs::exists(dir + ".init-new"));
  EXPECT_FALSE(fs::exists(dir + ".init-old"));
}

TEST(FastoolInit, ABrokenSourceInstallsNothing) {
  Scratch s("init_broken");
  // A copy of the sources whose sample has a bad date on its third line.
  const fs::path data = s.Dir / "data";
  fs::copy(SourceData(), data, fs::copy_options::recursive);
  std::string csv = fwdtest::ReadFile(data / "sample/assets.csv");
  const size_t line3 = csv.find('\n', csv.find('\n') + 1) + 1;
  const size_t date = csv.find("199", line3);
  csv.replace(date, 10, "1995-13-01");
  fwdtest::WriteFile(data / "sample/assets.csv", csv);
  const auto r = Fastool({"init", s.Path("inst"), "--data", data.string()}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("line 3, column InServiceDate"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("nothing was installed"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(s.Path("inst")));
  EXPECT_FALSE(fs::exists(s.Path("inst.init-new")));
}

TEST(FastoolRecords, TheSampleEntityListsEveryRecordKind) {
  Scratch s("records");
  ASSERT_EQ(Fastool({"init", s.Path("inst"), "--data", SourceData()}, s.Dir).ExitCode, 0);
  const std::string entity = s.Path("inst/FAS/ENTITY/FA001.BTV");
  auto r = Fastool({"records", entity}, s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  for (const char* kind : {"FAHeader", "FABook", "FAMasterAsset", "FAMethAsset", "FA280FAsset", "FARetAsset",
                           "FAITCAsset", "FALaserAsset", "FAUPAsset", "FAADRAsset"})
    EXPECT_NE(r.Out.find(std::string("  ") + kind), std::string::npos) << kind;
  EXPECT_NE(r.Out.find("EntityName                 SAMPLE MANUFACTURING COMPANY"), std::string::npos);
  EXPECT_NE(r.Out.find("CurrentYearEnd             1995-12-31"), std::string::npos);

  r = Fastool({"records", entity, "--kind", "ret", "--csv"}, s.Dir);
  EXPECT_EQ(r.Out.rfind("record,kind,book,asset,field,value\n", 0), 0u) << "a header row first";
  ASSERT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find(",FARetAsset,FD,1032,RetireDate,1995-09-15\n"), std::string::npos);
  EXPECT_EQ(r.Out.find("FAMethAsset"), std::string::npos);

  // A help file is a record-manager file too; anything else is refused.
  r = Fastool({"records", s.Path("inst/FAS/PROG/FAHLPQ95")}, s.Dir);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("(83 bytes)"), std::string::npos);
  r = Fastool({"records", s.Path("inst/01fdsc")}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("cannot open"), std::string::npos) << r.Err;
  // The status is said in words.
  EXPECT_NE(r.Err.find("(status 19030: not a record-manager file of this system, or a damaged one)"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(Fastool({"records", entity, "--kind", "nonsense"}, s.Dir).ExitCode, 2);
}

TEST(FastoolEntity, HeaderAndBooksAndRefusals) {
  Scratch s("entity");
  auto r = Fastool({"entity", s.Path("FA7.BTV"), "--name", "JUNE COMPANY", "--year-end", "1995-06-30", "--tax-id",
                    "98-7654321", "--whole-units", "--books", "fd,st"},
                   s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA7.BTV");
  EXPECT_EQ(rec.at({"FAHeader", "", "", "CurrentYearEnd"}), "1995-06-30");
  EXPECT_EQ(rec.at({"FAHeader", "", "", "LastClosedYearEnd"}), "1994-06-30");
  EXPECT_EQ(rec.at({"FAHeader", "", "", "WholeUnitsFlag"}), "Y");
  EXPECT_EQ(rec.at({"FAHeader", "", "", "TaxId"}), "98-7654321");
  EXPECT_EQ(rec.count({"FABook", "FD", "", "BookDescription"}), 1u);
  EXPECT_EQ(rec.count({"FABook", "ST", "", "BookDescription"}), 1u);
  EXPECT_EQ(rec.count({"FABook", "BK", "", "BookDescription"}), 0u);

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"entity", s.Path("FA7.BTV"), "--name", "X", "--year-end", "1995-06-30"}, 1, "exists already"},
      {{"entity", s.Path("FA8.BTV"), "--name", "X", "--year-end", "1995-02-29"}, 2, "--year-end"},
      {{"entity", s.Path("FA8.BTV"), "--year-end", "1995-06-30"}, 2, "--name is required"},
      {{"entity", s.Path("FA8.BTV"), "--name", "X", "--year-end", "1995-06-30", "--books", "FD,FD"}, 1, "twice"},
      {{"entity", s.Path("FA8.BTV"), "--name", "X", "--year-end", "1995-06-30", "--colour"}, 2, "unknown option"},
  };
  for (const Case& c : cases) {
    r = Fastool(c.args, s.Dir);
    EXPECT_EQ(r.ExitCode, c.status) << c.says;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(s.Path("FA8.BTV")));
}

TEST(FastoolSysctl, ItemsRoundTripAndBadItemsAreRefused) {
  Scratch s("sysctl");
  const std::string ctl = s.Path("01fdsc");
  EXPECT_EQ(Fastool({"sysctl", ctl, "set", "8", "XYZ"}, s.Dir).ExitCode, 0);
  EXPECT_EQ(Fastool({"sysctl", ctl, "set", "300", "LAST"}, s.Dir).ExitCode, 0);
  EXPECT_EQ(Fastool({"sysctl", ctl, "get", "8"}, s.Dir).Out, "XYZ\n");
  EXPECT_EQ(Fastool({"sysctl", ctl, "get", "300"}, s.Dir).Out, "LAST\n");
  EXPECT_EQ(Fastool({"sysctl", ctl, "get", "9"}, s.Dir).Out, "\n");
  const std::string block = fwdtest::ReadFile(ctl);
  ASSERT_EQ(block.size(), 3000u);
  EXPECT_EQ(block.substr(70, 10), "XYZ       ");
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"sysctl", ctl, "get", "0"},
                                             {"sysctl", ctl, "get", "301"},
                                             {"sysctl", ctl, "set", "8", "ELEVEN CHAR"},
                                             {"sysctl", ctl, "put", "8", "X"}}) {
    EXPECT_EQ(Fastool(bad, s.Dir).ExitCode, 2) << bad[2] << " " << bad[3];
  }
  EXPECT_EQ(fwdtest::ReadFile(ctl), block);
  EXPECT_EQ(Fastool({"sysctl", s.Path("missing"), "get", "1"}, s.Dir).ExitCode, 1);
}

TEST(Fastool, EverySubcommandHasHelp) {
  Scratch s("help");
  for (const char* cmd : {"init", "entity", "import", "records", "sysctl", "calctables"}) {
    const auto r = Fastool({cmd, "--help"}, s.Dir);
    EXPECT_EQ(r.ExitCode, 0) << cmd;
    EXPECT_NE(r.Out.find(std::string("usage: fastool ") + cmd), std::string::npos) << cmd;
  }
  const auto r = Fastool({"--help"}, s.Dir);
  for (const char* cmd : {"init", "entity", "import", "records", "sysctl", "calctables", "helpfile"})
    EXPECT_NE(r.Out.find(std::string("  ") + cmd), std::string::npos) << cmd;
}

}  // namespace
