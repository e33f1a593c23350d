// Whole runs: where the report program chains to by output device, what the
// common block carries to the next program, and the report file's name.
#include "e2e_report_support.h"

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
}  // namespace

TEST(ReportChain, ByOutputDevice) {
  Installation inst("chain");
  ASSERT_EQ(inst.BuildEntity(OneAsset()), 0);
  struct Case { const char* device; const char* next; const char* copies; } cases[] = {
      {"1", "SPOOLOUT\n", "1"},  // printer: copies marker "0" becomes "1"
      {"3", "SPOOLOUT\n", "0"},  // screen
      {"2", "OUTBATCH\n", "0"},  // disk file: back to the report selection
  };
  for (const auto& c : cases) {
    inst.request.OutputDevice = c.device;
    const RunResult r = inst.Run();
    EXPECT_EQ(r.exitCode, 0) << c.device << r.stderrText;
    EXPECT_EQ(r.chainLog, c.next) << c.device;
    EXPECT_EQ(QPRTRIM(r.handedOn.ReportFileName), "C:\\FAS\\DATA\\FWDSA.DAT") << c.device;
    EXPECT_GT(r.handedOn.ReportFileNo, 0) << c.device;
    EXPECT_EQ(r.handedOn.ReportRequest.CopiesFlag, c.copies) << c.device;
    EXPECT_EQ(r.sys106.substr(0, 1), "0") << c.device;
    EXPECT_TRUE(r.reportExists);
    // The print utility finds a complete report: three pages and the final
    // form feed.
    EXPECT_EQ(r.report.substr(r.report.size() - 3), "\f\r\n");
    int pages = 0;
    for (const auto& l : ReportLines(r.report)) pages += l.rfind("BOOK: FD/BK/AM", 0) == 0;
    EXPECT_EQ(pages, 3);
  }
}

TEST(ReportChain, ReportNameFromWorkstationAndFileTag) {
  Installation inst("names");
  ASSERT_EQ(inst.BuildEntity(OneAsset()), 0);
  inst.env = {{"WSID", "07"}};
  inst.WriteSysctl("07");  // the control file of workstation 07
  inst.request.FileTag = "B";
  RunResult r = inst.Run();
  EXPECT_TRUE(std::filesystem::exists(inst.root / "FAS/DATA/FWDS07B.DAT"));
  EXPECT_EQ(QPRTRIM(r.handedOn.ReportFileName), "C:\\FAS\\DATA\\FWDS07B.DAT");

  // A file tag that would lead out of the data directory is refused: no
  // report file, back to the report selection.
  for (const char* tag : {"/", "\\", ":", "."}) {
    inst.request.FileTag = tag;
    inst.request.OutputDevice = "1";
    r = inst.Run();
    EXPECT_EQ(r.chainLog, "OUTBATCH\n") << tag;
    EXPECT_NE(r.exitCode, 139);
    for (const auto& e : std::filesystem::recursive_directory_iterator(inst.root)) {
      const std::string file = e.path().filename().string();
      if (file.rfind("FWDS", 0) == 0) {
        EXPECT_EQ(file, "FWDS07B.DAT") << e.path();
      }
    }
  }
}
