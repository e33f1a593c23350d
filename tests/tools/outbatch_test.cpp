// outbatch: the request it hands to the report program, and the options it
// refuses; spoolout without a report to show.
#include "platform/chain/common.h"
#include "tools_support.h"

using namespace toolstest;

namespace {

// A sample installation whose report program is a stand-in that keeps the
// common block it was given.
struct RequestInstallation {
  Scratch S;
  fs::path Dir;
  explicit RequestInstallation(const std::string& name) : S(name), Dir(S.Dir / "inst") {
    const auto r = Fastool({"init", Dir.string(), "--data", std::string(FWD_SOURCE_DIR) + "/data"}, S.Dir);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    fs::remove(Dir / "FAS/PROG/fwdsched");
    fwdtest::WriteFile(Dir / "FAS/PROG/fwdsched", "#!/bin/sh\ncp \"$FWD_COMMON\" \"$FWD_COMMON.received\"\n");
    fs::permissions(Dir / "FAS/PROG/fwdsched", fs::perms::owner_all);
  }
  std::map<std::string, std::string> Env() const {
    return {{"FWD_DRIVES", "C=" + Dir.string()}, {"FWD_COMMON", (Dir / "COMMON.JSON").string()},
            {"FWD_SCREEN", "headless"},          {"WSID", ""},
            {"TESTFLAG", ""},                    {"WK", ""}};
  }
  fwdtest::RunResult Outbatch(const std::vector<std::string>& args) const {
    return fwdtest::RunProgram(Bin("outbatch"), Env(), Dir.string(), args);
  }
  bool Received(CommonBlock& block) const {
    std::string error;
    return CommonRead((Dir / "COMMON.JSON.received").string(), block, error) == 0;
  }
};

TEST(Outbatch, DefaultRequest) {
  RequestInstallation inst("outbatch_default");
  fwdtest::WriteFile(inst.Dir / "01fdsc",
                     fwdtest::ReadFile(inst.Dir / "01fdsc").replace(1050, 10, "0         "));  // an earlier run's "0"
  const auto r = inst.Outbatch({});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  CommonBlock b;
  ASSERT_TRUE(inst.Received(b));
  const ReportRequestType& q = b.ReportRequest;
  EXPECT_EQ(q.ReportNo, "15");
  EXPECT_EQ(q.AssetFrom, std::string(12, ' '));
  EXPECT_EQ(q.AssetTo, std::string(12, '\xFF'));
  EXPECT_EQ(q.OutputDevice, "3");
  EXPECT_EQ(q.Book1 + q.Book2 + q.Book3, "FDBKAM");
  EXPECT_EQ(q.AsOfKind, "1");
  EXPECT_EQ(q.FileTag, "A");
  EXPECT_EQ(q.CopiesFlag, "1");
  EXPECT_EQ(q.Other.at("OutbatchState"), "SENT");
  EXPECT_EQ(b.CHAINRETURN, "OUTBATCH.EXE");
  EXPECT_NE(b.SCFILEREAD, 0);
  EXPECT_EQ(b.ReportTables.Titles.at(15).substr(0, 24), "FAS-96 PROJECTION REPORT");
  // The run state of the earlier run is cleared before the new one starts.
  EXPECT_EQ(fwdtest::ReadFile(inst.Dir / "01fdsc").substr(1050, 10), std::string(10, ' '));
}

TEST(Outbatch, OptionsBecomeTheRequestFields) {
  RequestInstallation inst("outbatch_options");
  const auto r = inst.Outbatch({"--from", "100", "--to", "200", "--books", "fd,,am", "--device", "printer", "--tag",
                                "7", "--as-of", "calc", "--copies", "3"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  CommonBlock b;
  ASSERT_TRUE(inst.Received(b));
  const ReportRequestType& q = b.ReportRequest;
  EXPECT_EQ(q.AssetFrom, "100         ");
  EXPECT_EQ(q.AssetTo, "200         ");
  EXPECT_EQ(q.Book1 + "|" + q.Book2 + "|" + q.Book3, "FD|  |AM");
  EXPECT_EQ(q.OutputDevice, "1");
  EXPECT_EQ(q.FileTag, "7");
  EXPECT_EQ(q.AsOfKind, "2");
  EXPECT_EQ(q.CopiesFlag, "3");
}

TEST(Outbatch, BadOptionsAreRefusedBeforeAnythingIsWritten) {
  RequestInstallation inst("outbatch_bad");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--report", "17"}, "--report takes a report number from 0 to 16"},
      {{"--report", "x"}, "--report"},
      {{"--report", "3"}, "is not installed"},
      {{"--from", "1234567890123"}, "--from takes an asset number of at most 12 characters"},
      {{"--books", "F"}, "the first book is a two-character code"},
      {{"--books", ",BK"}, "the first book"},
      {{"--books", "FD,BK,AM,ST"}, "at most three"},
      {{"--books", "FD,BKK"}, "two characters"},
      {{"--device", "fax"}, "--device takes printer, disk or screen"},
      {{"--tag", "AB"}, "--tag"},
      {{"--tag", "/"}, "--tag"},
      {{"--as-of", "never"}, "--as-of takes fye or calc"},
      {{"--copies", "0"}, "--copies takes a number from 1 to 9"},
      {{"--copies", "10"}, "--copies"},
      {{"--colour", "red"}, "unknown option"},
      {{"--device"}, "needs a value"},
      {{"disk"}, "unexpected argument \"disk\""},
  };
  const std::string control = fwdtest::ReadFile(inst.Dir / "01fdsc");
  for (const Case& c : cases) {
    const auto r = inst.Outbatch(c.args);
    EXPECT_EQ(r.ExitCode, 2) << c.says;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(inst.Dir / "COMMON.JSON")) << c.says;
    EXPECT_EQ(fwdtest::ReadFile(inst.Dir / "01fdsc"), control) << c.says;
  }
}

TEST(Outbatch, OutsideAnInstallationThereIsNothingToRequest) {
  Scratch s("outbatch_none");
  const auto r = fwdtest::RunProgram(Bin("outbatch"), {{"FWD_DRIVES", "C=" + s.Dir.string()},
                                                       {"FWD_COMMON", s.Path("COMMON.JSON")},
                                                       {"FWD_SCREEN", "headless"},
                                                       {"WSID", ""}},
                                     s.Dir.string(), {});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("no system control file"), std::string::npos) << r.Err;
}

TEST(Spoolout, WithoutAReportToShowItFails) {
  Scratch s("spoolout_none");
  std::map<std::string, std::string> env = {{"FWD_DRIVES", "C=" + s.Dir.string()},
                                            {"FWD_COMMON", s.Path("COMMON.JSON")},
                                            {"FWD_SCREEN", "headless"}};
  // No common block: no report named.
  auto r = fwdtest::RunProgram(Bin("spoolout"), env, s.Dir.string());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("names no report file"), std::string::npos) << r.Err;
  // A report named that is not there.
  CommonBlock b;
  CommonStartState(b);
  b.ReportFileName = CommonFixed("C:\\FWDSA.DAT", 30);
  b.ReportRequest.OutputDevice = "3";
  std::string error;
  ASSERT_EQ(CommonWrite(s.Path("COMMON.JSON"), b, error), 0) << error;
  r = fwdtest::RunProgram(Bin("spoolout"), env, s.Dir.string());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("cannot open the report file C:\\FWDSA.DAT (status 53: the file does not exist)"), std::string::npos)
      << r.Err;
}

}  // namespace
