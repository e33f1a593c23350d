// Report pages, the page heading and the amount pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/records.h"
#include "database/runtime/sysctl.h"
#include "platform/dos/dos.h"
#include "projection/heading.h"
#include "projection/output.h"
#include "projection/pages.h"
#include "projection/project.h"

#include <unistd.h>

// Each test case runs as a process of its own, in parallel with the others:
// the scratch report file carries the process id.
namespace {
std::string TempPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/fwd_pages_test_" + std::to_string(getpid()) + ".DAT";
}

// Runs PrintControl into a scratch report file and returns its lines
// without their CR LF (a line without CR LF is returned with a marker).
std::vector<std::string> Render() {
  const std::string path = TempPath();
  const int ch = DosFreeFile();
  EXPECT_EQ(DosOpen(ch, path, DOS_OUTPUT), 0);
  Projection.ReportChannel = ch;
  PrintControl();
  DosClose(ch);
  Projection.ReportChannel = 0;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(path.c_str());
  std::vector<std::string> lines;
  const std::string all = ss.str();
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<no CR LF>" + all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The control items as a chained-to program finds them in the common block.
void SetEntityNumber(const std::string& number) {
  SCARRAYBLK = std::string(3000, ' ');
  SCARRAYBLK.replace(70, number.size(), number);
  SCFILEREAD = 1;
}

void SetUpRun(const char* places = "2") {
  ResetProjection();
  ResetFARecords();
  DecimalPlacesSetting = places;
  FAHeader.EntityName = "SAMPLE MANUFACTURING";
  FAHeader.TaxId = "12-3456789";
  FAHeader.LastClosedYearEnd = 12311994;
  Projection.FirstYear = 1995;
  Projection.BookList = "FD/BK/AM";
  Projection.RunDate = "03/15/96";
  Projection.RunTime = "10:20:30";
  SetEntityNumber("TST");
}

int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// Years of the year lines, in order.
std::vector<std::string> YearLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.size() > 10 && l.substr(0, 6) == "      " && l[6] >= '0' && l[6] <= '9') out.push_back(l);
  return out;
}
}  // namespace

TEST(FixDates, SevenAndEightDigitDates) {
  struct Case { int32_t date; const char* text; } cases[] = {
      {7311995, "07/31/95"}, {12311995, "12/31/95"}, {1012000, "01/01/00"}, {12311994 + 1, "12/31/95"}};
  for (auto c : cases) EXPECT_EQ(FixDates(c.date), c.text) << c.date;
}

TEST(PictureField, RoundsRightAlignsAndMarksOverflow) {
  struct Case { double value; const char* field; const char* text; } cases[] = {
      {1234.5, "#############", "         1235"},
      {-1234.4, "#############", "        -1234"},
      {0, "#############", "            0"},
      {1234.565, "##########.##", "      1234.57"},
      {-0.5, "##########.##", "        -0.50"},
      {-0.004, "##########.##", "         0.00"},
      {9999999999.99, "##########.##", "9999999999.99"},
      {12345678901.5, "##########.##", "%12345678901.50"},
      {9999999999999, "#############", "9999999999999"},
      {-1e13, "#############", "%-10000000000000"},
  };
  for (auto c : cases) EXPECT_EQ(PictureField(c.value, c.field), c.text) << c.value;
}

TEST(AmountRow, FieldsStandAtTheirColumns) {
  SetUpRun();
  Projection.AmountPicture = "##########.##";
  DblArray row(1, 64);
  for (int i = 1; i <= 8; ++i) row(i) = i * 1000.5;
  const std::string line = AmountRow(row, 1);
  EXPECT_EQ(line.size(), 119u);
  EXPECT_EQ(line.substr(1, 13), "      1000.50");
  EXPECT_EQ(line.substr(16, 13), "      2001.00");
  EXPECT_EQ(line.substr(106, 13), "      8004.00");
  // An overflowing field pushes the rest of the row to the right.
  row(1) = 123456789012.0;
  const std::string wide = AmountRow(row, 1);
  EXPECT_EQ(wide.substr(1, 16), "%123456789012.00");
  EXPECT_EQ(wide.substr(17, 14), " " + std::string("      2001.00"));
}

TEST(YearLine, YearsAtEveryFifteenthColumn) {
  SetUpRun();
  for (int i = 1; i <= 64; ++i) Projection.YearLabel(i) = 1995 + i - 1;
  const std::string line = YearLine(1);
  EXPECT_EQ(line.substr(0, 11), "      1995 ");
  EXPECT_EQ(line.substr(20, 6), " 1996 ");
  EXPECT_EQ(line.substr(110, 6), " 2002 ");
}

TEST(PrintControl, HeadingLayout) {
  SetUpRun();
  Projection.Book1Found = 0;
  const auto lines = Render();
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "\f");
  EXPECT_EQ(lines[1], "ENTITY: SAMPLE MANUFACTURING" + std::string(30, ' '));
  EXPECT_EQ(lines[2].substr(0, 19), "ENTITY NO: TST     ");
  EXPECT_EQ(lines[2].substr(19, 20), "TAX ID: 12-3456789  ");
  EXPECT_EQ(lines[2].substr(103), "DATE: 03/15/96");
  EXPECT_EQ(lines[3].substr(0, 18), "YEAR END: 12/31/95");
  EXPECT_EQ(lines[3].substr(103), "TIME: 10:20:30");
  EXPECT_EQ(lines[4].substr(0, 36), "BOOK: FD/BK/AM" + std::string(22, ' '));
  EXPECT_EQ(lines[4].substr(44, 29), "ASSORTED DEPRECIATION METHODS");
  EXPECT_EQ(lines[4].substr(103), "PAGE: 1");
  EXPECT_EQ(lines[5], std::string(47, ' ') + "FAS-96 PROJECTION REPORT");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], std::string(58, ' ') + "YEAR");
  EXPECT_EQ(lines[8], std::string(44, ' ') + "TOTAL DEPRECIATION BY BK METHOD");
  for (const auto& l : lines) EXPECT_LE(l.size(), 119u) << l;

  // An entity number that reaches column 20 puts the tax id on a line of its
  // own (column-tab rule).
  SetEntityNumber("ABCDEFGHIJ");
  const auto wide = Render();
  EXPECT_EQ(wide[2], "ENTITY NO: ABCDEFGHIJ");
  EXPECT_EQ(wide[3].substr(0, 39), std::string(19, ' ') + "TAX ID: 12-3456789  ");
}

TEST(PrintControl, NoneFoundMessages) {
  struct Case { int16_t b1, b2, b3; int regular, accounting, altmin; } cases[] = {
      {0, 1, 1, 3, 0, 0},  // no book-1 asset: every page says so
      {1, 0, 1, 0, 1, 0},
      {1, 1, 0, 0, 0, 2},  // books 1 and 2 but no book 3
      {1, 0, 0, 0, 1, 2},
  };
  for (auto c : cases) {
    SetUpRun();
    Projection.Book1Found = c.b1;
    Projection.Book2Found = c.b2;
    Projection.Book3Found = c.b3;
    for (int i = 1; i <= 2; ++i) Projection.BkTotal(i) = Projection.FdTotalBk(i) = 100;
    const auto lines = Render();
    EXPECT_EQ(CountLines(lines, "NO REGULAR TAX ASSET FOUND IN RANGE."), c.regular);
    EXPECT_EQ(CountLines(lines, "NO ACCOUNTING BOOK ASSET FOUND IN RANGE."), c.accounting);
    EXPECT_EQ(CountLines(lines, "NO ALT MIN ASSET FOUND IN RANGE."), c.altmin);
    EXPECT_EQ(CountLines(lines, "PAGE: "), 3);
    for (const auto& l : lines) {
      if (l.find("FOUND IN RANGE.") != std::string::npos) {
        EXPECT_EQ(l.substr(0, 10), std::string(9, ' ') + "N");
      }
    }
  }
}

TEST(PrintControl, BlocksEndWithTheBlockOfTheFirstZeroYear) {
  SetUpRun("0");
  Projection.Book1Found = Projection.Book2Found = Projection.Book3Found = 1;
  // Page 1: totals first 0 in year 3. Page 2: never 0. Page 3: preferences
  // and adjustments cancel in year 2 but are never both 0 up to year 10.
  for (int i = 1; i <= 2; ++i) Projection.BkTotal(i) = Projection.FdTotalBk(i) = 500;
  for (int i = 1; i <= 64; ++i) Projection.FdTotalAmt(i) = 1;
  for (int i = 1; i <= 10; ++i) Projection.PrefTotal(i) = 40;
  Projection.AdjTotal(2) = -40;
  const auto years = YearLines(Render());
  ASSERT_EQ(years.size(), 1u + 8u + 2u);
  EXPECT_EQ(years[0].substr(0, 11), "      1995 ");
  EXPECT_EQ(years[1].substr(0, 11), "      1995 ");  // page 2 starts again
  EXPECT_EQ(years[8].substr(110, 6), " 2058 ");      // 64th year
  EXPECT_EQ(years[10].substr(0, 11), "      2003 ");
}

TEST(PrintControl, NoYearBlocksWithoutAFiscalYearEnd) {
  SetUpRun();
  Projection.FirstYear = 0;
  Projection.Book1Found = Projection.Book2Found = Projection.Book3Found = 1;
  Projection.BkTotal(1) = 10;
  const auto lines = Render();
  EXPECT_TRUE(YearLines(lines).empty());
  EXPECT_EQ(CountLines(lines, " -------------  -------------"), 0);
  EXPECT_EQ(CountLines(lines, "TOTAL AMT ADJUSTMENT AMOUNT"), 1);
}

TEST(PrintControl, BlockRowsInWholeUnitsAndTwoDecimals) {
  for (const char* places : {"0", "2"}) {
    SetUpRun(places);
    Projection.Book1Found = Projection.Book2Found = Projection.Book3Found = 1;
    Projection.BkTotal(1) = 2000;
    Projection.FdTotalBk(1) = 1500.25;
    Projection.BkDiff(1) = 499.75;
    const auto lines = Render();
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("      1995 ", 0) != 0) ++at;
    ASSERT_LT(at + 5, lines.size());
    const bool whole = std::string(places) == "0";
    EXPECT_EQ(lines[at + 1].substr(0, 14), whole ? "          2000" : "       2000.00");
    EXPECT_EQ(lines[at + 2].substr(0, 14), whole ? "          1500" : "       1500.25");
    EXPECT_EQ(lines[at + 3], " -------------  -------------  -------------  -------------  -------------  "
                             "-------------  -------------  -------------");
    EXPECT_EQ(lines[at + 4].substr(0, 14), whole ? "           500" : "        499.75");
    EXPECT_EQ(lines[at + 5], "");
  }
}

TEST(ReportFileName, RefusesNamesLeavingTheDataDirectory) {
  struct Case { const char* wsid; const char* tag; int status; const char* name; } cases[] = {
      {"", "A", 0, "FWDSA.DAT"},
      {"07", "B", 0, "FWDS07B.DAT"},
      {"..", "A", 64, ""},
      {"X\\", "A", 64, ""},
      {"", "/", 64, ""},
      {"C:", "A", 64, ""},
      {"a.", ".", 64, ""},
  };
  for (auto c : cases) {
    std::string name;
    EXPECT_EQ(BuildReportFileName(c.wsid, c.tag, name), c.status) << c.wsid << c.tag;
    if (c.status == 0) {
      EXPECT_EQ(name, c.name);
    }
  }
}
