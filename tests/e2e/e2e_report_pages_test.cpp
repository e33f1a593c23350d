// Whole runs of the projection report compared with reviewed expected files
// (tests/e2e/expected/*.txt; the computation of every figure is written down
// in tests/e2e/expected/README.md).
#include <algorithm>

#include "e2e_report_support.h"

using namespace reportfix;

namespace {

BookSpec Book(const char* book, const char* method, const char* conv, int32_t pis, double life, double cost,
              double prior, double year, double months, double yearInLife, double remaining) {
  BookSpec b;
  b.Book = book;
  b.Method = method;
  b.Convention = conv;
  b.InService = pis;
  b.LifeMonths = life;
  b.Cost = cost;
  b.PriorAccum = prior;
  b.YearDepr = year;
  b.Months = months;
  b.FirstYearMonths = yearInLife <= 1 ? months : 12;
  b.YearInLife = yearInLife;
  b.RemainingLife = remaining;
  return b;
}

BookSpec WithKind(BookSpec b, const char* kind) {
  b.AmtKind = kind;
  return b;
}
BookSpec WithSwitch(BookSpec b, const char* sw) {
  b.Switch = sw;
  return b;
}

// MACRS 5-year property of 10,000 placed in service on 1 March 1995, with
// the straight-line book and the AMT 150 % declining balance.
AssetSpec Macrs5(const char* number, int32_t pis = 3011995, bool current = true) {
  const double y1 = current ? 1 : 0;
  return {number,
          "MACRS 5-YEAR MACHINE",
          {Book("FD", "MCR", "B", pis, 60, 10000, 0, 2000 * y1, 6 * y1, y1, 60 * y1),
           Book("BK", "SLM", "2", pis, 60, 10000, 0, 1000 * y1, 6 * y1, y1, 60 * y1),
           WithKind(Book("AM", "MDB", "B", pis, 60, 10000, 0, 1500 * y1, 6 * y1, y1, 60 * y1), "M")}};
}

EntitySpec RegularEntity() {
  EntitySpec e;
  e.Assets.push_back(Macrs5("100"));
  e.Assets.push_back({"200",
                      "ACRS 15-YEAR UTILITY PLANT",
                      {Book("FD", "ACR", "D", 1011986, 180, 120000, 76800, 7200, 12, 10, 72),
                       Book("BK", "SLM", "1", 1011986, 180, 120000, 72000, 8000, 12, 10, 72),
                       Book("AM", "ACR", "D", 1011986, 180, 120000, 76800, 7200, 12, 10, 72)}});
  e.Assets.push_back({"300",
                      "STRAIGHT LINE FURNITURE",
                      {Book("FD", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60),
                       Book("BK", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60),
                       Book("AM", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60)}});
  e.Assets.push_back({"400",
                      "DOUBLE DECLINING TRUCK",
                      {WithSwitch(Book("FD", "200", "1", 1011995, 60, 10000, 0, 4000, 12, 1, 60), "1"),
                       Book("BK", "SLM", "1", 1011995, 60, 10000, 0, 2000, 12, 1, 60),
                       WithSwitch(Book("AM", "200", "1", 1011995, 60, 10000, 0, 4000, 12, 1, 60), "1")}});
  e.Assets.push_back({"500",
                      "SUM OF YEARS COMPUTER",
                      {Book("FD", "SYD", "1", 1011995, 60, 15000, 0, 5000, 12, 1, 60),
                       Book("BK", "SLM", "1", 1011995, 60, 15000, 0, 3000, 12, 1, 60),
                       Book("AM", "SLM", "1", 1011995, 60, 15000, 0, 3000, 12, 1, 60)}});
  // A method the engine does not know: verification skips it in every later
  // year, so only its stored current-year figure counts.
  e.Assets.push_back({"600",
                      "UNKNOWN METHOD",
                      {Book("FD", "XYZ", "1", 1011995, 60, 1000, 0, 500, 12, 1, 60),
                       Book("BK", "XYZ", "1", 1011995, 60, 1000, 0, 500, 12, 1, 60),
                       Book("AM", "XYZ", "1", 1011995, 60, 1000, 0, 500, 12, 1, 60)}});
  return e;
}

class RegularReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inst = new Installation("regular");
    ASSERT_EQ(inst->BuildEntity(RegularEntity()), 0);
  }
  static void TearDownTestSuite() {
    delete inst;
    inst = nullptr;
  }
  static Installation* inst;
};
Installation* RegularReport::inst = nullptr;
}  // namespace

TEST_F(RegularReport, AllMethodsInThreeBooks) {
  const RunResult r = inst->Run();
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
  ExpectReport(r.report, "report_regular");
}

TEST_F(RegularReport, BooksOneAndTwoWithoutBookThree) {
  inst->request.Book3 = "  ";
  const RunResult r = inst->Run();
  inst->request.Book3 = "AM";
  ExpectReport(r.report, "report_no_book3");
}

TEST_F(RegularReport, NoBookOneAssetInTheRange) {
  inst->request.Book1 = "XX";
  const RunResult r = inst->Run();
  inst->request.Book1 = "FD";
  ExpectReport(r.report, "report_no_book1");
}

TEST_F(RegularReport, EmptyRangeWritesOnlyTheFormFeed) {
  inst->request.AssetTo = CommonFixed("", 12);
  const RunResult r = inst->Run();
  inst->request.AssetTo = CommonFixed("ZZZZZZZZZZZZ", 12);
  ExpectReport(r.report, "report_empty_range");
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
}

TEST_F(RegularReport, EscAnsweredNoGoesOnWithTheNextAsset) {
  inst->env = {{"FWD_KEYS", "{Esc}N"}};
  const RunResult r = inst->Run();
  inst->env.clear();
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
  ExpectReport(r.report, "report_regular");
}

TEST_F(RegularReport, EscAnsweredCurrentReportAbandonsIt) {
  inst->env = {{"FWD_KEYS", "{Esc}C"}};
  inst->request.OutputDevice = "1";
  const RunResult r = inst->Run();
  inst->env.clear();
  inst->request.OutputDevice = "2";
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");  // not the print utility
  EXPECT_FALSE(r.reportExists);
}

TEST(ReportPages, TotalsFirstZeroInYearThree) {
  Installation inst("zero3");
  EntitySpec e;
  e.Assets.push_back({"A1",
                      "THREE-YEAR EQUIPMENT",
                      {Book("FD", "SLM", "1", 1011994, 36, 2400, 800, 800, 12, 2, 24),
                       Book("BK", "SYD", "1", 1011994, 36, 2400, 1200, 800, 12, 2, 24)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  ExpectReport(inst.Run().report, "report_zero_year3");
}

TEST(ReportPages, TotalsThatNeverReachZeroIn64Years) {
  Installation inst("never0");
  EntitySpec e;
  e.Assets.push_back({"L1",
                      "BUILDING SHELL",
                      {Book("FD", "SLM", "1", 1011990, 1200, 120000, 6000, 1200, 12, 6, 1140),
                       Book("BK", "SLM", "1", 1011990, 2400, 120000, 3000, 600, 12, 6, 2340)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  ExpectReport(inst.Run().report, "report_never_zero");
}

TEST(ReportPages, HeaderWithoutFiscalYearEndPrintsNoYearBlocks) {
  Installation inst("noyearend");
  EntitySpec e;
  e.Current = 0;
  e.LastClosed = 0;
  e.Assets.push_back({"N1",
                      "NO YEAR END",
                      {Book("FD", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60),
                       Book("BK", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60),
                       Book("AM", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  const RunResult r = inst.Run();
  ExpectReport(r.report, "report_no_year_end");
  EXPECT_EQ(r.chainLog, "OUTBATCH\n");
}

TEST(ReportPages, WholeUnitEntity) {
  Installation inst("whole");
  EntitySpec e;
  e.WholeUnits = true;
  e.Assets.push_back(Macrs5("100"));
  ASSERT_EQ(inst.BuildEntity(e), 0);
  ExpectReport(inst.Run().report, "report_whole_units");
}

EntitySpec LeadingEntity() {
  EntitySpec e;
  e.Assets.push_back(Macrs5("100", 3011996, false));  // in service after the current year
  AssetSpec retired{"150", "SOLD BEFORE THE YEAR", {}};
  for (const char* b : {"FD", "BK", "AM"}) {
    BookSpec s = Book(b, "SLM", "1", 1011990, 60, 6000, 6000, 0, 0, 5, 0);
    s.RetireDate = 6301994;
    retired.Books.push_back(s);
  }
  e.Assets.push_back(retired);
  e.Assets.push_back({"990",
                      "OUTSIDE THE RANGE",
                      {Book("FD", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60),
                       Book("BK", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60)}});
  return e;
}

TEST(ReportPages, LeadingZeroYearsRetiredAssetAndTextRange) {
  Installation inst("leading");
  ASSERT_EQ(inst.BuildEntity(LeadingEntity()), 0);
  // As text, 100 and 150 sort before 99 and 990 after it.
  inst.request.AssetTo = CommonFixed("99", 12);
  ExpectReport(inst.Run().report, "report_leading_retired");
}

TEST(ReportPages, RetirementOfOneAssetIsNotCarriedIntoTheNext) {
  // Asset 990 has no retirement record and follows the retired asset 150:
  // it projects its own 1,200 a year.
  Installation inst("carry");
  ASSERT_EQ(inst.BuildEntity(LeadingEntity()), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("      1995 ", 0) != 0) ++at;
  ASSERT_LT(at + 2, lines.size());
  // 1995: asset 100 not yet in service, 150 retired, 990 1,200 in both books.
  EXPECT_EQ(lines[at + 1].substr(0, 44), "       1200.00        2200.00        3200.00");
  EXPECT_EQ(lines[at + 2].substr(0, 44), "       1200.00        3200.00        4400.00");
}

namespace {
// The amount fields of the block row at lines[at] (eight values).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  for (int j = 0; j < 8; ++j) out.push_back(QPTRIM(line.substr(1 + 15 * j, 13)));
  return out;
}

// Line index of page 1's first block (its year line).
std::size_t FirstBlock(const std::vector<std::string>& lines) {
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("      1995 ", 0) != 0) ++at;
  return at;
}
}  // namespace

TEST(ReportPages, Sec179ExpenseCountsInTheFirstYearInLifeOnly) {
  // MACRS 5-year property of 10,000 with 4,000 expensed under section 179:
  // 1995 is the expense plus 20 % of the 6,000 left, 1,200; then 32 %,
  // 19.2 %, 11.52 %, 11.52 %, 5.76 % of 6,000.
  Installation inst("sec179");
  EntitySpec e;
  BookSpec fd = Book("FD", "MCR", "B", 3011995, 60, 10000, 0, 1200, 6, 1, 60);
  fd.Sec179 = 4000;
  e.Assets.push_back({"179", "EXPENSED MACHINE", {fd, Book("BK", "SLM", "2", 3011995, 60, 10000, 0, 1000, 6, 1, 60)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  const std::size_t at = FirstBlock(lines);
  ASSERT_LT(at + 2, lines.size());
  const std::vector<std::string> expected = {"5200.00", "1920.00", "1152.00", "691.20", "691.20", "345.60", "0.00", "0.00"};
  EXPECT_EQ(Fields(lines[at + 2]), expected);
}

TEST(ReportPages, LateInServiceUnderFullMonthConventionDoesNotEndTheProjection) {
  // Placed in service on 20 December 1995 under convention "1": no month
  // counts in 1995, yet the projection goes on into 1996.
  Installation inst("late");
  EntitySpec e;
  e.Assets.push_back({"LATE",
                      "DECEMBER PURCHASE",
                      {Book("FD", "SLM", "1", 12201995, 60, 6000, 0, 0, 0, 1, 60),
                       Book("BK", "SLM", "1", 12201995, 60, 6000, 0, 0, 0, 1, 60)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  const std::size_t at = FirstBlock(lines);
  ASSERT_LT(at + 2, lines.size());
  const auto fd = Fields(lines[at + 2]);
  EXPECT_EQ(fd[0], "0.00");
  EXPECT_EQ(fd[1], "1200.00");
  EXPECT_EQ(fd[5], "1200.00");
  EXPECT_EQ(fd[6], "0.00");
}

TEST_F(RegularReport, BookThreeWithoutBookTwo) {
  // Only pages 2 and 3 receive totals; page 1 has no accounting book.
  inst->request.Book2 = "  ";
  const RunResult r = inst->Run();
  inst->request.Book2 = "BK";
  ExpectReport(r.report, "report_no_book2");
}

TEST(ReportPages, ZeroFirstYearOutsideTheLeadingCasesEndsTheProjection) {
  // In service on 1 January 1995 under the full-month convention, so the
  // current year is no leading year; its stored depreciation is 0, and the
  // projection stops there although the engine would give 1996 an amount.
  Installation inst("zero1");
  EntitySpec e;
  e.Assets.push_back({"Z1",
                      "NOTHING TAKEN",
                      {Book("FD", "SLM", "1", 1011995, 60, 6000, 0, 0, 12, 1, 60),
                       Book("BK", "SLM", "1", 1011995, 60, 6000, 0, 1200, 12, 1, 60)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  const std::size_t at = FirstBlock(lines);
  ASSERT_LT(at + 2, lines.size());
  const std::vector<std::string> bk = {"1200.00", "1200.00", "1200.00", "1200.00", "1200.00", "0.00", "0.00", "0.00"};
  EXPECT_EQ(Fields(lines[at + 1]), bk);
  EXPECT_EQ(Fields(lines[at + 2]), std::vector<std::string>(8, "0.00"));
}

TEST(ReportPages, FiscalYearEndingInJune) {
  Installation inst("june");
  EntitySpec e;
  e.LastClosed = 6301994;
  e.Current = 6301995;
  e.Assets.push_back({"J1",
                      "JUNE YEAR MACHINE",
                      {Book("FD", "SLM", "1", 7011994, 60, 6000, 0, 1200, 12, 1, 60),
                       Book("BK", "SYD", "1", 7011994, 60, 6000, 0, 2000, 12, 1, 60)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  ExpectReport(inst.Run().report, "report_june_year");
}

TEST(ReportPages, Sec179LimitHoldsForEachAssetOnItsOwn) {
  // Two MACRS 5-year machines of 20,000 placed in service on 1 March 1996,
  // each electing 17,500 under section 179. The limit of 17,500 applies to
  // each asset and book on its own: both expense 17,500 in 1996 and take
  // 20 % of the 2,500 left (500), then 32 %, 19.2 %, 11.52 %, 11.52 % and
  // 5.76 % of 2,500.
  Installation inst("sec179each");
  EntitySpec e;
  for (const char* number : {"M1", "M2"}) {
    BookSpec fd = Book("FD", "MCR", "B", 3011996, 60, 20000, 0, 0, 0, 0, 0);
    fd.Sec179 = 17500;
    BookSpec bk = Book("BK", "SLM", "2", 3011996, 60, 20000, 0, 0, 0, 0, 0);
    e.Assets.push_back({number, "EXPENSED MACHINE", {fd, bk}});
  }
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  const std::size_t at = FirstBlock(lines);
  ASSERT_LT(at + 2, lines.size());
  const std::vector<std::string> fd = {"0.00", "36000.00", "1600.00", "960.00", "576.00", "576.00", "288.00", "0.00"};
  EXPECT_EQ(Fields(lines[at + 2]), fd);
}

TEST(ReportPages, AssetRetiredBeforeTheYearProjectsNothingButCountsAsFound) {
  // Sold on 30 June 1994, before the current year, while its records still
  // carry a year's depreciation of 1,200: every year is 0, and since the
  // books count as found, page 1 prints its block of zeros instead of a
  // "not found" message.
  Installation inst("retiredonly");
  EntitySpec e;
  AssetSpec retired{"R1", "SOLD BEFORE THE YEAR", {}};
  for (const char* b : {"FD", "BK"}) {
    BookSpec s = Book(b, "SLM", "1", 1011990, 60, 6000, 4800, 1200, 12, 5, 12);
    s.RetireDate = 6301994;
    retired.Books.push_back(s);
  }
  e.Assets.push_back(retired);
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(9, ' ') + "NO ACCOUNTING BOOK ASSET FOUND IN RANGE."), 0);
  const std::size_t at = FirstBlock(lines);
  ASSERT_LT(at + 4, lines.size());
  for (int row : {1, 2, 4}) EXPECT_EQ(Fields(lines[at + row]), std::vector<std::string>(8, "0.00")) << row;
}

TEST(ReportPages, SecondHalfPurchaseUnderModifiedHalfYearStartsNextYear) {
  // Straight line over 5 years, placed in service on 1 September 1995 under
  // the modified half-year convention: nothing in 1995, whose 0 does not end
  // the projection; 6,000 / 5 = 1,200 in each of 1996 to 2000, then 0.
  Installation inst("modhalf");
  EntitySpec e;
  e.Assets.push_back({"H1",
                      "AUTUMN PURCHASE",
                      {Book("FD", "SLM", "3", 9011995, 60, 6000, 0, 0, 0, 0, 60),
                       Book("BK", "SLM", "3", 9011995, 60, 6000, 0, 0, 0, 0, 60)}});
  ASSERT_EQ(inst.BuildEntity(e), 0);
  inst.request.Book3 = "  ";
  const auto lines = ReportLines(inst.Run().report);
  const std::size_t at = FirstBlock(lines);
  ASSERT_LT(at + 2, lines.size());
  const std::vector<std::string> fd = {"0.00", "1200.00", "1200.00", "1200.00", "1200.00", "1200.00", "0.00", "0.00"};
  EXPECT_EQ(Fields(lines[at + 2]), fd);
}
