// Whole runs on the sample installation: outbatch with each output device,
// the chain to fwdsched and on to spoolout or back to outbatch, the report of
// a small imported entity against its reviewed expected file, and runs that
// fail.
#include "e2e_install_support.h"

using namespace installrun;

namespace {

std::string Expected(const std::string& name) {
  return fwdtest::ReadFile(std::string(FWD_SOURCE_DIR) + "/tests/e2e/expected/" + name);
}

TEST(InstallRun, DiskFileRunReturnsToOutbatchWhichSaysWhereTheReportIs) {
  SampleInstallation inst("disk");
  const auto r = inst.Outbatch({"--device", "disk", "--tag", "Q"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "outbatch: the report was written to " + inst.Report("Q").string() + "\n");
  const std::string report = fwdtest::ReadFile(inst.Report("Q"));
  for (const char* page : {"PAGE: 1", "PAGE: 2", "PAGE: 3"}) EXPECT_NE(report.find(page), std::string::npos) << page;
  EXPECT_NE(report.find("FAS-96 PROJECTION REPORT"), std::string::npos);
  EXPECT_NE(report.find("ENTITY: SAMPLE MANUFACTURING COMPANY"), std::string::npos);
  EXPECT_NE(report.find("YEAR END: 12/31/95"), std::string::npos);
  // The run's outcome was taken: a later start without options is a new
  // request, not the report of this one again.
  const CommonBlock block = inst.Common();
  EXPECT_EQ(block.ReportRequest.Other.at("OutbatchState"), "DONE");
  EXPECT_EQ(block.ReportRequest.OutputDevice, "2");
  EXPECT_EQ(block.ReportRequest.FileTag, "Q");
  EXPECT_EQ(block.ReportRequest.Book1 + block.ReportRequest.Book2 + block.ReportRequest.Book3, "FDBKAM");
}

TEST(InstallRun, ScreenRunEndsInSpooloutShowingTheReport) {
  SampleInstallation inst("screen");
  const auto r = inst.Outbatch({});  // the defaults: report 15, screen
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::string report = fwdtest::ReadFile(inst.Report());
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(r.Out, HostText(report));
  EXPECT_EQ(inst.Fastool({"sysctl", "01fdsc", "get", "106"}).Out, "0\n");
}

TEST(InstallRun, PrinterRunGoesToThePrintSpoolerWithItsCopies) {
  SampleInstallation inst("printer");
  const fs::path spool = inst.Root / "spool";
  fs::create_directories(spool);
  fwdtest::WriteFile(spool / "lp", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$LPLOG.args\"\ncat > \"$LPLOG.data\"\n");
  fs::permissions(spool / "lp", fs::perms::owner_all);
  const std::string log = (inst.Root / "lp").string();
  const auto r = inst.Outbatch({"--device", "printer", "--copies", "2"},
                               {{"PATH", spool.string() + ":/usr/bin:/bin"}, {"LPLOG", log}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(fwdtest::ReadFile(log + ".args"), "-n|2|");
  EXPECT_EQ(fwdtest::ReadFile(log + ".data"), HostText(fwdtest::ReadFile(inst.Report())));
  EXPECT_NE(r.Err.find("sent to the printer (2 copies)"), std::string::npos) << r.Err;
  EXPECT_TRUE(r.Out.empty());
}

TEST(InstallRun, PrinterRunWithoutASpoolerShowsTheReportAndSaysSo) {
  SampleInstallation inst("nospooler");
  const fs::path empty = inst.Root / "nothing";
  fs::create_directories(empty);
  const auto r = inst.Outbatch({"--device", "printer"}, {{"PATH", empty.string()}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("no print spooler"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, HostText(fwdtest::ReadFile(inst.Report())));
}

// Two assets whose figures are worked out by hand in
// tests/e2e/expected/install_README.md.
TEST(InstallRun, ImportedEntityGivesTheReviewedReport) {
  SampleInstallation inst("reviewed");
  inst.ReplaceEntity(
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
      "AmtItemKind\n"
      "10,FD,MACRS 5-YEAR MACHINE,MCR,B,1245,1994-03-01,60,10000.00,\n"
      "10,BK,,SLM,2,1245,1994-03-01,60,10000.00,\n"
      "10,AM,,MDB,B,1245,1994-03-01,60,10000.00,M\n"
      "20,FD,OFFICE FURNITURE,SLM,1,1245,1995-01-01,60,6000.00,\n"
      "20,BK,,SLM,1,1245,1995-01-01,60,6000.00,\n"
      "20,AM,,SLM,1,1245,1995-01-01,60,6000.00,\n");
  const auto r = inst.Outbatch({"--device", "disk"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(HostText(fwdtest::ReadFile(inst.Report())), Expected("install_imported_report.txt"));
}

TEST(InstallRun, AssetRangeAndBooksOfTheRequestReachTheReport) {
  SampleInstallation inst("range");
  const auto r = inst.Outbatch({"--device", "disk", "--from", "1018", "--to", "1018", "--books", "FD,BK"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string report = HostText(fwdtest::ReadFile(inst.Report()));
  EXPECT_NE(report.find("BOOK: FD/BK/"), std::string::npos);
  // Asset 1018 alone: 6,500 less 500 salvage over five years, 1,200 a year.
  EXPECT_NE(report.find("1200.00        1200.00        1200.00        1200.00        1200.00           0.00"),
            std::string::npos)
      << report;
}

TEST(InstallRun, FailedStartUpReturnsToOutbatchWhichFails) {
  SampleInstallation inst("noentity");
  fs::remove(inst.Dir / "FAS/ENTITY/FA001.BTV");
  const auto r = inst.Outbatch({"--device", "screen"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("outbatch: the report run failed: Error  19012 opening entity"), std::string::npos) << r.Err;
}

TEST(InstallRun, MissingReportProgramIsABadRequest) {
  SampleInstallation inst("noprogram");
  fs::remove(inst.Dir / "FAS/PROG/fwdsched");
  // Nor beside outbatch: the installation's link is the only way to it.
  const auto r = fwdtest::RunProgram((inst.Dir / "FAS/PROG/outbatch").string(), inst.Env(), inst.Dir.string(),
                                     {"--report", "3"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Err.find("report 3 (PREFERENCE ITEM COMPARISON REPORT) is not installed"), std::string::npos) << r.Err;
}

}  // namespace

namespace {

TEST(InstallRun, AbandonedReportIsAFailedRun) {
  SampleInstallation inst("abandoned");
  // Esc at the first asset, then "abandon this report".
  const auto r = inst.Outbatch({"--device", "disk"}, {{"FWD_KEYS", "{Esc}C"}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("ended without a report"), std::string::npos) << r.Err;
  EXPECT_TRUE(r.Out.empty()) << r.Out;
}

TEST(InstallRun, ReportFileWithoutItsClosingLineIsNoReport) {
  SampleInstallation inst("incomplete");
  ASSERT_EQ(inst.Outbatch({"--device", "disk"}).ExitCode, 0);
  // The run came back; its report loses its closing form-feed line, as a
  // run cut short leaves it, and the same return is reported again.
  std::string report = fwdtest::ReadFile(inst.Report());
  fwdtest::WriteFile(inst.Report(), report.substr(0, report.size() - 3));
  CommonBlock block = inst.Common();
  block.ReportRequest.Other["OutbatchState"] = "SENT";
  std::string error;
  ASSERT_EQ(CommonWrite((inst.Dir / "COMMON.JSON").string(), block, error), 0) << error;
  const auto r = inst.Outbatch({});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("is incomplete"), std::string::npos) << r.Err;
}

}  // namespace
