// Whole runs of the report program with Esc pressed during the asset loop:
// the user's three answers and where each one chains to.
#include "tests/e2e/e2e_report_support.h"

using namespace reportfix;

namespace {

EntitySpec OneAsset() {
  EntitySpec e;
  BookSpec b;
  b.Method = "SLM";
  b.Convention = "1";
  b.InService = 1011995;
  b.LifeMonths = 60;
  b.Cost = 6000;
  b.YearDepr = 1200;
  b.Months = 12;
  b.FirstYearMonths = 12;
  b.YearInLife = 1;
  b.RemainingLife = 60;
  AssetSpec a{"300", "FURNITURE", {}};
  for (const char* book : {"FD", "BK", "AM"}) {
    b.Book = book;
    a.Books.push_back(b);
  }
  e.Assets.push_back(a);
  return e;
}

TEST(UserAbortRun, AnswersAndChains) {
  Installation inst("userabort");
  ASSERT_EQ(inst.BuildEntity(OneAsset()), 0);
  inst.WriteNextProgram("navshell", "NAVSHELL");
  struct Case {
    const char* ReportNo;
    const char* Keys;
    const char* Next;
    bool Report;
  };
  const Case cases[] = {
      {"15", "{Esc}n{Enter}", "OUTBATCH\n", true},   // goes on to the normal end
      {"15", "{Esc}c{Enter}", "OUTBATCH\n", false},  // this report only
      {"15", "{Esc}r{Enter}", "NAVSHELL\n", false},  // this and the remaining reports
      {" 7", "{Esc}c{Enter}", "NAVSHELL\n", false},
      {"99", "{Esc}c{Enter}", "OUTBATCH\n", false},  // a direct chain
      {"99", "{Esc}r{Enter}", "NAVSHELL\n", false},
      {"15", "{Esc}x{Enter}C{Enter}", "OUTBATCH\n", false},  // X is no answer: asked again
  };
  for (const Case& c : cases) {
    inst.request.ReportNo = c.ReportNo;
    inst.env = {{"FWD_KEYS", c.Keys}};
    const RunResult r = inst.Run();
    const std::string what = std::string(c.ReportNo) + " " + c.Keys;
    EXPECT_LT(r.exitCode, 128) << what << r.stderrText;
    EXPECT_EQ(r.chainLog, c.Next) << what << r.stderrText;
    EXPECT_EQ(r.reportExists, c.Report) << what;
    EXPECT_EQ(r.screenLog.find("ABORTING PROCESS") != std::string::npos, !c.Report) << what;
    EXPECT_EQ(r.sys106.substr(0, 1), "0") << what;
  }
}

}  // namespace
