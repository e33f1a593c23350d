// The per-asset schedule: its rows, the CSV text, the web page's figures and
// reading back a report, and the host files that are never left half
// written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hostfile/hostfile.h"
#include "projection/picture.h"
#include "projection/project.h"
#include "projection/schedule.h"

namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  // Binary mode keeps CR LF and the bytes of a workbook unchanged. A file that cannot be opened
  // gives an empty string, so a test that must tell a missing file from an empty one looks at the
  // directory instead.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Scratch {
  fs::path Dir;
  Scratch() {
    Dir = fs::temp_directory_path() / ("fwd_schedule_test_" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, since the tests compare the
    // full list of names in the directory.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // The injected faults are global. They are cleared at both ends of a Scratch, so a case that
    // makes writes or renames fail does not pass the fault on to the next one.
    HOSTFILEFAULTS = HostFileFaultsType{};
  }
  ~Scratch() {
    HOSTFILEFAULTS = HostFileFaultsType{};
    fs::remove_all(Dir);
  }
  // Every name in the directory (a temporary file left behind shows here).
  std::vector<std::string> Names() const {
    // directory_iterator gives names in no fixed order, so a comparison with a list is reliable
    // only for a single name, as the tests here use it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    return names;
  }
};

void SetBooks(const std::string& b1, const std::string& b2, const std::string& b3) {
  // The reset has to come before the codes and the first year, which it would otherwise clear.
  // Books are numbered from 1, and a code of blanks or an empty one stands for a book that was not
  // requested.
  ResetProjection();
  Projection.BookCode[1] = b1;
  Projection.BookCode[2] = b2;
  Projection.BookCode[3] = b3;
  Projection.FirstYear = 1995;
}

// A book of n years with depreciation d[y] and a straight running
// accumulated depreciation on a cost of 1000.
BookYears Book(const std::vector<double>& d, const std::string& method = "SLM") {
  BookYears b;
  b.Found = 1;
  b.Years = static_cast<int>(d.size());
  b.Convention = "2";
  b.InService = 3151993;
  double acc = 0;
  // The year arrays count from 1 and the vector from 0, hence y - 1. {400, 300, 300} gives
  // accumulated 400, 700, 1000 and net book 600, 300, 0. The year end grows by 1 a year because
  // the year is the last part of the number. The method needs at least three characters.
  for (int y = 1; y <= b.Years; ++y) {
    acc += d[static_cast<size_t>(y - 1)];
    b.Depr[y] = d[static_cast<size_t>(y - 1)];
    b.Accum[y] = acc;
    b.NetBook[y] = 1000 - acc;
    b.YearEnd[y] = 12311995 + (y - 1);
    for (int i = 0; i < 3; ++i) b.Method[y][i] = method[static_cast<size_t>(i)];
  }
  return b;
}

const ScheduleCell& Cell(const ScheduleRow& row, ScheduleColumnIndex c) { return row[c]; }
}  // namespace

TEST(ScheduleRows, ThreeBooksRunToTheLastYearOfAnyBookAndCarryTheDifferences) {
  SetBooks("FD", "BK", "AM");
  AssetResult a;
  a.Number = "1001        ";
  a.Description = "PRESS, \"LARGE\"                      ";
  a.Book[1] = Book({400, 300, 300});
  a.Book[2] = Book({200, 200, 200, 200, 200});
  a.Book[3] = Book({300, 300, 400});
  a.OnPage1 = a.OnPages23 = 1;
  a.AmtKind = "M";
  // The differences are inputs here: the schedule prints them and does not get them from the
  // books' figures. Book 1 counts as 0 after its third year, so BkDiff is 200 - 0 in years 4 and
  // 5, and AmtDiff is 100, 0, -100, 0, 0.
  for (int y = 1; y <= 5; ++y) {
    a.BkDiff[y] = a.Book[2].Depr[y] - (y <= 3 ? a.Book[1].Depr[y] : 0);
    a.AmtDiff[y] = a.Adj[y] = (y <= 3 ? a.Book[1].Depr[y] - a.Book[3].Depr[y] : 0);
  }
  std::vector<ScheduleRow> rows;
  // The rows stand book by book, so rows 0 to 4 are book 1, 5 to 9 book 2 and 10 to 14 book 3. The
  // indexes below rely on that order.
  ASSERT_EQ(ScheduleRowsOf(a, rows), 15u);  // 5 years in each of 3 books
  // Book 1 after its own end: no depreciation, its last accumulated figure.
  const ScheduleRow& fd5 = rows[4];
  EXPECT_EQ(Cell(fd5, SC_Year).Value, 1999);
  EXPECT_EQ(Cell(fd5, SC_Depreciation).Value, 0);
  EXPECT_EQ(Cell(fd5, SC_Accumulated).Value, 1000);
  EXPECT_EQ(Cell(fd5, SC_YearEnd).Date, 12311999);
  EXPECT_TRUE(Cell(fd5, SC_Difference).Empty);
  EXPECT_EQ(Cell(fd5, SC_Pages).Text, "1 2 3");
  // Book 2 rows: BK - FD and its running sum; 200-400, 200-300, 200-300, 200, 200.
  const double expectDiff[5] = {-200, -100, -100, 200, 200};
  // The sum runs -200, -300, -400, -200, 0. It ends at zero because both books write off the same
  // 1000 in the end.
  double running = 0;
  for (int y = 0; y < 5; ++y) {
    running += expectDiff[y];
    EXPECT_EQ(Cell(rows[5 + y], SC_Difference).Value, expectDiff[y]);
    EXPECT_EQ(Cell(rows[5 + y], SC_TempDifference).Value, running);
    EXPECT_EQ(Cell(rows[5 + y], SC_Pages).Text, "1");
  }
  // Book 3 rows of an adjustment item: the adjustment filled, the preference not.
  EXPECT_EQ(Cell(rows[10], SC_AmtAdjustment).Value, 100);
  EXPECT_TRUE(Cell(rows[10], SC_AmtPreference).Empty);
  EXPECT_EQ(Cell(rows[12], SC_TempDifference).Value, 100 + 0 - 100);
  // The record's texts are padded with blanks to their width, and the cells hold them without the
  // padding.
  EXPECT_EQ(Cell(rows[10], SC_Description).Text, "PRESS, \"LARGE\"");
  EXPECT_EQ(Cell(rows[10], SC_Asset).Text, "1001");
  EXPECT_EQ(Cell(rows[10], SC_BookRole).Text, "AMT");
}

TEST(ScheduleRows, AssetsLeftOutAreNamedWithTheirReason) {
  struct Case {
    const char* Books[3];
    int LeftOut, OnPage1, OnPages23;
    bool HasBook1;
    size_t Rows;
    const char* Note;
  };
  // LeftOut 1 is an asset without a book 1 record: there are no years to show, so it gets one row
  // that carries only the reason. With a book 1 record its two years are listed even when the
  // asset is in no total. LeftOut 0 with one page flag missing names just the pages it is not on.
  const Case cases[] = {
      {{"FD", "BK", "AM"}, 1, 0, 0, false, 1, "no record in book FD: left out of every total"},
      {{"FD", "BK", "AM"}, 2, 0, 0, true, 2, "no record in book BK or AM: left out of every total"},
      {{"FD", "BK", "  "}, 2, 0, 0, true, 2, "no record in book BK: left out of every total"},
      {{"FD", "  ", "  "}, 2, 0, 0, true, 2, "only book FD requested: left out of every total"},
      {{"FD", "BK", "AM"}, 0, 1, 0, true, 2, "no record in book AM: not on pages 2 and 3"},
      {{"FD", "BK", "AM"}, 0, 0, 1, true, 2, "no record in book BK: not on page 1"},
      {{"FD", "BK", "AM"}, 0, 1, 1, true, 2, ""},
  };
  // One vector for every case: rows of an earlier asset are reused.
  std::vector<ScheduleRow> rows;
  for (const Case& c : cases) {
    SetBooks(c.Books[0], c.Books[1], c.Books[2]);
    AssetResult a;
    a.Number = "77";
    a.LeftOut = static_cast<int16_t>(c.LeftOut);
    a.OnPage1 = static_cast<int16_t>(c.OnPage1);
    a.OnPages23 = static_cast<int16_t>(c.OnPages23);
    if (c.HasBook1) a.Book[1] = Book({500, 500});
    EXPECT_EQ(LeftOutReason(a), c.Note);
    ASSERT_EQ(ScheduleRowsOf(a, rows), c.Rows) << c.Note;
    // A cell's text counts only when the cell is not empty.
    EXPECT_EQ(rows[0][SC_Note].Empty ? std::string() : rows[0][SC_Note].Text, c.Note);
    if (!c.HasBook1) {
      EXPECT_TRUE(rows[0][SC_Year].Empty);
    }
    // The years of a left-out asset are still listed, but the empty Pages cell shows that they
    // count on no page.
    if (c.LeftOut != 0 && c.HasBook1) {
      EXPECT_TRUE(rows[0][SC_Pages].Empty) << c.Note;
    }
  }
}

TEST(ScheduleRows, ABookRetiredBeforeTheCurrentYearShowsOneYear) {
  SetBooks("FD", "BK", "");
  AssetResult a;
  a.Book[1] = Book({0});
  // Found stays 1 while Years is 0: the book has a record but nothing left to project. Each of the
  // two books then gives one row for the first year with zero depreciation, instead of vanishing
  // from the schedule.
  a.Book[1].Years = 0;
  a.Book[2] = Book({0});
  a.Book[2].Years = 0;
  a.OnPage1 = 1;
  std::vector<ScheduleRow> rows;
  ASSERT_EQ(ScheduleRowsOf(a, rows), 2u);
  EXPECT_EQ(rows[0][SC_Year].Value, 1995);
  EXPECT_EQ(rows[0][SC_Depreciation].Value, 0);
  EXPECT_EQ(rows[0][SC_YearEnd].Date, 12311995);
}

TEST(ScheduleText, AmountsDatesAndGroupedAmounts) {
  struct Case {
    double Value;
    int Places;
    const char* Plain;
    const char* Grouped;
  };
  const Case cases[] = {
      {1234.5, 2, "1234.50", "1,234.50"},
      {-0.004, 2, "0.00", "0.00"},
      {-1234567.891, 2, "-1234567.89", "-1,234,567.89"},
      {999.5, 0, "1000", "1,000"},
      {-0.4, 0, "0", "0"},
      {12345678901234.5, 2, "12345678901234.50", "12,345,678,901,234.50"},  // beyond every picture
      {100, 0, "100", "100"},
  };
  // Both forms round alike and never print a negative zero. Unlike the picture fields they have no
  // fixed width, so 12345678901234.5 comes out whole, without a "%".
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleAmountText(c.Value, c.Places), c.Plain) << c.Value;
    EXPECT_EQ(GroupedAmount(c.Value, c.Places), c.Grouped) << c.Value;
  }
  // Record texts are code page 437; every file gets UTF-8.
  EXPECT_EQ(Utf8OfCp437("CAF\x90 \x9C" "5 \x01"), "CAF\xC3\x89 \xC2\xA3" "5 \xE2\x98\xBA");
  // The length 3 is passed because a plain literal would end at the zero byte. That byte is
  // dropped from the result.
  EXPECT_EQ(Utf8OfCp437(std::string("A\0B", 3)), "AB");
  EXPECT_EQ(ScheduleIsoDate(7311995), "1995-07-31");
  EXPECT_EQ(ScheduleIsoDate(12311995), "1995-12-31");
  EXPECT_EQ(ScheduleIsoDate(0), "");
  // Month 13 is no date and gives an empty text, just as 0 does.
  EXPECT_EQ(ScheduleIsoDate(13011995), "");
  EXPECT_EQ(ScheduleFormatOf("/x/a.CSV"), ScheduleFormat::Csv);
  EXPECT_EQ(ScheduleFormatOf("a.xlsx"), ScheduleFormat::Xlsx);
  EXPECT_EQ(ScheduleFormatOf("a.htm"), ScheduleFormat::Html);
  // The format comes from the ending of the last path part in upper or lower case. A dot in a
  // directory name does not count.
  EXPECT_EQ(ScheduleFormatOf("/x.csv/a"), ScheduleFormat::None);
  EXPECT_EQ(ScheduleFormatOf("a.txt"), ScheduleFormat::None);
}

TEST(ScheduleCsv, QuotedFieldsCrLfLinesAndTheHeader) {
  Scratch s;
  SetBooks("FD", "BK", "");
  const std::string path = (s.Dir / "s.csv").string();
  // A schedule runs in the order ScheduleBegin, ScheduleAsset for each asset, ScheduleEnd. All
  // three work on the global SCHEDULE, which is why each test ends with ResetSchedule.
  ASSERT_EQ(ScheduleBegin(path, false, 2), 0) << SCHEDULE.ErrorText;
  AssetResult a;
  a.Number = "A-1";
  a.Description = "PIPE, 2\" STEEL";
  a.Book[1] = Book({250.5});
  a.Book[2] = Book({100});
  a.OnPage1 = 1;
  a.BkDiff[1] = 100 - 250.5;
  ScheduleAsset(a);
  ASSERT_EQ(ScheduleEnd(), 0) << SCHEDULE.ErrorText;
  const std::string text = Slurp(path);
  std::istringstream in(text);
  std::string header, fd, bk;
  // getline cuts at LF only, so the CR stays as the last character and the expected lines end in
  // it.
  std::getline(in, header);
  std::getline(in, fd);
  std::getline(in, bk);
  EXPECT_EQ(header.rfind("Asset,Description,Book,Book role,Method,Convention,In service,Year,Year end,", 0), 0u);
  EXPECT_EQ(header.back(), '\r');
  // A field with a comma or a quote is put in quotes and its inner quotes are doubled. Cells that
  // do not apply stay empty between their commas: the regular tax row has no difference, while the
  // accounting row has 100 - 250.5 = -150.50, which is also its running sum in the first year.
  EXPECT_EQ(fd, "A-1,\"PIPE, 2\"\" STEEL\",FD,regular tax,SLM,2,1993-03-15,1995,1995-12-31,250.50,250.50,749.50,0.00,,,,,1,\r");
  EXPECT_EQ(bk, "A-1,\"PIPE, 2\"\" STEEL\",BK,accounting,SLM,2,1993-03-15,1995,1995-12-31,100.00,100.00,900.00,0.00,-150.50,-150.50,,,1,\r");
  EXPECT_EQ(s.Names(), std::vector<std::string>{"s.csv"});
  ResetSchedule();
}

TEST(ScheduleCsv, AFailedWriteLeavesNoFileAndAnEarlierOneUntouched) {
  struct Case {
    const char* Name;
    long FailWriteAt;
    bool FailRename;
    bool Existing;
  };
  const Case cases[] = {
      {"disk full in the middle", 2, false, false},
      {"disk full at the last write", 1, false, false},
      {"rename refused", 0, true, false},
      {"disk full over an earlier file (--force)", 2, false, true},
  };
  for (const Case& c : cases) {
    Scratch s;
    SetBooks("FD", "BK", "AM");
    const std::string path = (s.Dir / "big.csv").string();
    if (c.Existing) std::ofstream(path) << "earlier";
    ASSERT_EQ(ScheduleBegin(path, c.Existing, 2), 0) << SCHEDULE.ErrorText;
    // The count of writes starts again after ScheduleBegin, so FailWriteAt counts only the writes
    // that follow. With 0 no write is made to fail, which leaves the rename as the only fault in
    // that case.
    HOSTFILEFAULTS.Writes = 0;
    HOSTFILEFAULTS.FailWriteAt = c.FailWriteAt;
    HOSTFILEFAULTS.FailRename = c.FailRename;
    AssetResult a;
    a.Book[1] = Book(std::vector<double>(64, 10));
    a.OnPage1 = 0;
    // Enough rows for several writes of 64 KiB.
    for (int i = 0; i < 400; ++i) {
      a.Number = std::to_string(i);
      ScheduleAsset(a);
    }
    // ScheduleAsset's result is not looked at in the loop: an error in the middle has to be kept
    // until ScheduleEnd and reported there.
    EXPECT_NE(ScheduleEnd(), 0) << c.Name;
    EXPECT_NE(SCHEDULE.ErrorText.find("could not be written"), std::string::npos) << SCHEDULE.ErrorText;
    if (c.Existing) {
      EXPECT_EQ(Slurp(path), "earlier") << c.Name;
      // The new text goes to a temporary file and takes the final name only at the end. After a
      // failure the earlier file still has its content and the temporary one is gone.
      EXPECT_EQ(s.Names(), std::vector<std::string>{"big.csv"}) << c.Name;
    } else {
      EXPECT_TRUE(s.Names().empty()) << c.Name;
    }
    ResetSchedule();
  }
}

TEST(ScheduleBegin, PathsThatCannotTakeASchedule) {
  Scratch s;
  std::ofstream(s.Dir / "old.csv") << "keep";
  fs::create_directories(s.Dir / "sub.csv");
  struct Case {
    std::string Path;
    bool Replace;
    int Err;
  };
  // Replace allows an existing file to be overwritten, but not a directory: sub.csv gives EISDIR
  // although Replace is true. An ending that names no format gives EINVAL.
  const Case cases[] = {
      {(s.Dir / "old.csv").string(), false, EEXIST},
      {(s.Dir / "sub.csv").string(), true, EISDIR},
      {(s.Dir / "missing/dir/s.csv").string(), false, ENOENT},
      {(s.Dir / "s.txt").string(), false, EINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleBegin(c.Path, c.Replace, 2), c.Err) << c.Path;
    EXPECT_FALSE(SCHEDULE.ErrorText.empty());
    ResetSchedule();
  }
  EXPECT_EQ(Slurp(s.Dir / "old.csv"), "keep");
  // Zero assets: no schedule, a reason, nothing left behind.
  const std::string path = (s.Dir / "none.csv").string();
  ASSERT_EQ(ScheduleBegin(path, false, 2), 0);
  // Beginning succeeds because it cannot know yet that no asset will follow. The empty schedule is
  // turned down only at the end, with ENODATA.
  EXPECT_EQ(ScheduleEnd(), ENODATA);
  EXPECT_NE(SCHEDULE.ErrorText.find("no asset"), std::string::npos);
  EXPECT_FALSE(fs::exists(path));
  ResetSchedule();
}

TEST(HostFile, AFileMadeUnderTheNameMeanwhileIsNotReplaced) {
  Scratch s;
  const std::string path = (s.Dir / "x.html").string();
  HostFile f;
  ASSERT_EQ(HostFileCreate(f, path, false), 0);
  ASSERT_EQ(HostFileAppend(f, "ours"), 0);
  // The stream is a temporary and closes at the end of this statement, so "theirs" is on disk
  // before the commit. The name was free when HostFileCreate looked, so HostFileCommit has to
  // check it again or it would overwrite the other file.
  std::ofstream(path) << "theirs";
  EXPECT_EQ(HostFileCommit(f), EEXIST);
  EXPECT_EQ(Slurp(path), "theirs");
  EXPECT_EQ(s.Names(), std::vector<std::string>{"x.html"});
}

// Every expected report of the whole-run tests reads back into a picture:
// three pages, each with its figures or its message, years in blocks of 8.
TEST(PictureOfReport, EveryExpectedReportReadsBack) {
  const fs::path dir = fs::path(FWD_SOURCE_DIR) / "tests/e2e/expected";
  int read = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".txt") continue;
    ReportPicture pic;
    std::string reason;
    const int status = PictureOfReportText(Slurp(e.path()), pic, reason);
    // This report has no pages by design, so status 1 with a reason is the right result. It is not
    // counted in read.
    if (name == "report_empty_range.txt") {
      EXPECT_EQ(status, 1);
      EXPECT_NE(reason.find("no pages"), std::string::npos);
      continue;
    }
    ASSERT_EQ(status, 0) << name << ": " << reason;
    ++read;
    for (int p = 1; p <= 3; ++p) {
      const PicturePage& page = pic.Pages[p];
      // Years come in whole blocks of 8, and a page with a message has none, which also passes as
      // 0 % 8.
      EXPECT_EQ(page.Years.size() % 8, 0u) << name;
      EXPECT_EQ(page.Rows[2].size(), page.Years.size()) << name;
      EXPECT_FALSE(page.RowNames[2].empty()) << name;
      if (!page.Message.empty()) {
        EXPECT_TRUE(page.Years.empty()) << name;
      }
    }
    EXPECT_FALSE(pic.Heading.EntityName.empty()) << name;
    const std::string html = PictureHtml(pic);
    for (const char* id : {"chart-depreciation", "chart-temporary-difference", "chart-amt"})
      EXPECT_NE(html.find(std::string("id=\"") + id + "\""), std::string::npos) << name;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http://www.w3.org/2000/svg\"") != std::string::npos, true);
  }
  // Without a lower limit the test would pass even if the directory held no reports.
  EXPECT_GE(read, 10);
}

TEST(PictureOfReport, TheFiguresOfARegularReport) {
  ReportPicture pic;
  std::string reason;
  ASSERT_EQ(PictureOfReportText(Slurp(fs::path(FWD_SOURCE_DIR) / "tests/e2e/expected/report_regular.txt"), pic,
                                reason),
            0)
      << reason;
  EXPECT_EQ(pic.Places, 2);
  const PicturePage& p1 = pic.Pages[1];
  ASSERT_FALSE(p1.Years.empty());
  EXPECT_EQ(p1.Years[0], 1995);
  // The difference row is row 1 less row 2 on page 1, and its running sum
  // is the cumulative temporary difference.
  double running = 0;
  for (size_t i = 0; i < p1.Years.size(); ++i) {
    // The printed figures have two decimals, so the difference is compared within half a cent. The
    // running sum is built from the same figures in the same order and can be compared much more
    // closely.
    EXPECT_NEAR(p1.Rows[2][i], p1.Rows[0][i] - p1.Rows[1][i], 0.005);
    running += p1.Rows[2][i];
    EXPECT_DOUBLE_EQ(p1.Cumulative[i], running);
  }
  EXPECT_TRUE(pic.Pages[3].Cumulative.empty());
  // Text that is no report.
  EXPECT_EQ(PictureOfReportText("hello\r\n", pic, reason), 1);
  // Opening like a real page, with a form feed and an ENTITY line, is not enough for a text to be
  // read as a report.
  EXPECT_EQ(PictureOfReportText("\f\r\nENTITY: X\r\nBOOK: FD          PAGE: 2\r\n   YEAR\r\n", pic, reason), 1);
}

// A schedule longer than a sheet continues on further sheets; the finished
// workbook is read back (every sheet whole, with its last row) before it
// gets its name.
TEST(ScheduleXlsx, ASchedulePastASheetsRowsContinuesOnTheNextSheet) {
  Scratch s;
  SetBooks("FD", "BK", "");
  const long saved = XlsxSheetRows;
  XlsxSheetRows = 10;  // a header and 9 rows a sheet
  const std::string path = (s.Dir / "long.xlsx").string();
  ASSERT_EQ(ScheduleBegin(path, false, 0), 0) << SCHEDULE.ErrorText;
  AssetResult a;
  // Twelve years in each of two books make the 24 rows of one asset. Two assets give 48, and at 9
  // rows a sheet that takes five full sheets and a sixth with 3 rows.
  a.Book[1] = Book(std::vector<double>(12, 50));
  a.Book[2] = Book(std::vector<double>(12, 50));
  a.OnPage1 = 1;
  for (const char* n : {"1", "2"}) {
    a.Number = n;
    ScheduleAsset(a);  // 24 rows each
  }
  EXPECT_EQ(ScheduleEnd(), 0) << SCHEDULE.ErrorText;
  EXPECT_EQ(SCHEDULE.Rows, 48);
  // XlsxSheetRows is global and goes back only after ScheduleEnd, so the whole workbook, its
  // reading back included, is made under the limit of 10.
  XlsxSheetRows = saved;
  const std::string zip = Slurp(path);
  EXPECT_EQ(zip.substr(0, 2), "PK");
  // 48 rows of 9 a sheet: the three pages, "Schedule" to "Schedule 6"
  // (sheets 4 to 9), "Left out" (sheet 10); the entries' names are stored
  // uncompressed.
  for (const char* sheet : {"xl/worksheets/sheet4.xml", "xl/worksheets/sheet9.xml", "xl/worksheets/sheet10.xml"})
    EXPECT_NE(zip.find(sheet), std::string::npos) << sheet;
  // No eleventh sheet may exist: the rows end on the sixth schedule sheet, and no empty one
  // follows it.
  EXPECT_EQ(zip.find("xl/worksheets/sheet11.xml"), std::string::npos);
  EXPECT_EQ(s.Names(), std::vector<std::string>{"long.xlsx"});
  ResetSchedule();
}
