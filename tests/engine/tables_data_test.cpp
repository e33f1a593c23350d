// The shipped calculation tables: BuildTbl loads the file the build writes,
// every table has its exact size, the percentage tables sum to 100 %, the
// published figures are there, and the straight-line tables agree with the
// engine's straight-line rule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/calctables.h"
#include "engine/bookvalues.h"
#include "engine/context.h"
#include "engine/conventions.h"
#include "engine/dates.h"
#include "engine/sec179.h"
#include "engine/tables.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;

const std::string kFile = FWD_CALCTB_FILE;

class ShippedTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDosState();
    ResetBtrieveState();
    CALCTBFILE = CalcTableFileState{};
    ClearCalcTables();
    ASSERT_EQ(BuildTblFrom(kFile), 0) << kFile;
  }
  void TearDown() override {
    ResetDosState();
    ResetBtrieveState();
  }
};

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(ShippedTables, EveryTableHasItsExactSizeBackToBack) {
  const std::vector<uint8_t> bytes = FileBytes(kFile);
  ASSERT_GE(bytes.size(), 1024u);
  int64_t expected = 1025;
  for (int t = 0; t < CalcTableCount(); ++t) {
    const CalcTableSpec& spec = CalcTableList()[t];
    SCOPED_TRACE(spec.name);
    std::string upper = spec.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The entry the reader's search finds first is this table's own entry.
    const auto dirEnd = bytes.begin() + 1024;
    const auto at = std::search(bytes.begin(), dirEnd, upper.begin(), upper.end());
    ASSERT_NE(at, dirEnd);
    const size_t off = static_cast<size_t>(at - bytes.begin());
    ASSERT_EQ(off % CALCTB_ENTRYSIZE, 0u);
    int32_t pos = 0;
    std::memcpy(&pos, bytes.data() + off + CALCTB_NAMESIZE, 4);
    EXPECT_EQ(pos, expected);
    expected += static_cast<int64_t>(spec.dim1) * (spec.dim2 ? spec.dim2 : 1) * spec.elementSize;
  }
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), expected - 1);
}

// Sum of the column of month m (or of row k) of a table.
template <typename F>
double SumOver(int n, F at) {
  double s = 0;
  for (int i = 1; i <= n; ++i) s += at(i);
  return s;
}

TEST_F(ShippedTables, PercentageTablesSumToOneHundredPercent) {
  struct ByMonth {
    const char* name;
    int rows;
    double unitsPerHundred;  // 100 whole percents or 1000 tenths
    double (*at)(int, int);
  };
  const ByMonth tables[] = {
      {"acr18NMM", 19, 1000, [](int y, int m) { return double(acr18NMM(y, m)); }},
      {"acr18mm", 19, 1000, [](int y, int m) { return double(acr18mm(y, m)); }},
      {"acrrp", 16, 100, [](int y, int m) { return double(acrrp(y, m)); }},
      {"acr19", 20, 1000, [](int y, int m) { return double(acr19(y, m)); }},
      {"acrlow", 16, 100, [](int y, int m) { return double(acrlow(y, m)); }},
      {"acrlow2", 16, 1000, [](int y, int m) { return double(acrlow2(y, m)); }},
      {"acrfreal", 36, 100, [](int y, int m) { return double(acrfreal(y, m)); }},
      {"acrfrel1", 36, 100, [](int y, int m) { return acrfrel1(y, m); }},
      {"acrfrel2", 36, 1000, [](int y, int m) { return double(acrfrel2(y, m)); }},
      {"acrfrel3", 36, 1000, [](int y, int m) { return double(acrfrel3(y, m)); }},
  };
  for (const ByMonth& t : tables)
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(std::string(t.name) + " month " + std::to_string(m));
      EXPECT_EQ(SumOver(t.rows, [&](int y) { return t.at(y, m); }), t.unitsPerHundred);
    }
  for (int k = 1; k <= 37; ++k) {
    SCOPED_TRACE("acrfpers index " + std::to_string(k));
    EXPECT_EQ(SumOver(35, [&](int y) { return double(acrfpers(k, y)); }), 100);
  }
  EXPECT_EQ(SumOver(3, acr3), 100);
  EXPECT_EQ(SumOver(5, acr5), 100);
  EXPECT_EQ(SumOver(10, acr10), 100);
  EXPECT_EQ(SumOver(15, acrpub), 100);
}

TEST_F(ShippedTables, PublishedFiguresAndStatutoryRates) {
  // ACRS personal property, IRS Publication 534.
  const int p3[] = {25, 38, 37}, p5[] = {15, 22, 21, 21, 21}, p10[] = {8, 14, 12, 10, 10, 10, 9, 9, 9, 9},
            pu[] = {5, 10, 9, 8, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6};
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(acr3(y), p3[y - 1]);
  for (int y = 1; y <= 5; ++y) EXPECT_EQ(acr5(y), p5[y - 1]);
  for (int y = 1; y <= 10; ++y) EXPECT_EQ(acr10(y), p10[y - 1]);
  for (int y = 1; y <= 15; ++y) EXPECT_EQ(acrpub(y), pu[y - 1]);
  // Recapture of recovery property by full years held (row = years + 1).
  const double other[] = {100, 80, 60, 40, 20, 0, 0}, three[] = {100, 66, 33, 0, 0, 0, 0};
  for (int r = 1; r <= 7; ++r) {
    EXPECT_EQ(rcap(r, 5), other[r - 1]);
    EXPECT_EQ(rcap(r, 4), three[r - 1]);
  }
  // Regular credit: 10 % of all of it, 10 % of 60 % for 3-year property, and
  // 8 % and 4 % under the reduced-credit election.
  EXPECT_DOUBLE_EQ(itcPcnt(2) * qualPcnt(2), 0.10);
  EXPECT_DOUBLE_EQ(itcPcnt(1) * qualPcnt(1), 0.06);
  EXPECT_DOUBLE_EQ(itcPcnt(2) * reducd(2), 0.08);
  EXPECT_DOUBLE_EQ(itcPcnt(1) * reducd(1), 0.04);
  // Rehabilitation 15 / 20 / 25 %; before 1981 by useful life 1/3, 2/3, all.
  EXPECT_DOUBLE_EQ(itcPcnt(3), 0.15);
  EXPECT_DOUBLE_EQ(itcPcnt(4), 0.20);
  EXPECT_DOUBLE_EQ(itcPcnt(5), 0.25);
  EXPECT_DOUBLE_EQ(qualPcnt(12), 1.0 / 3);
  EXPECT_DOUBLE_EQ(qualPcnt(13), 2.0 / 3);
  EXPECT_DOUBLE_EQ(qualPcnt(14), 1.0);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_GT(itcPcnt(i), 0) << i;
    EXPECT_GT(qualPcnt(i), 0) << i;
  }
  // Calendar and quarter tables.
  const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m), days[m - 1]);
  EXPECT_EQ(QuarterTable(1, 4), 365);
  EXPECT_EQ(QuarterTable(2, 1), 10.5);
  EXPECT_EQ(QuarterTable(3, 4), 10.5);
  const int years[] = {3, 5, 10, 15, 15, 15};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(tbl179(c), years[c - 1]);
  // Statutory first years: 175 % / 19 x 11.5 months; 175 % / 15 x 12 months.
  EXPECT_EQ(acr19(1, 1), 88);
  EXPECT_EQ(acrrp(1, 1), 12);
}

TEST_F(ShippedTables, AccessorsGiveZeroOutsideTheShape) {
  EXPECT_EQ(acr3(0), 0);
  EXPECT_EQ(acr3(4), 0);
  EXPECT_EQ(acr19(21, 1), 0);
  EXPECT_EQ(acr19(1, 13), 0);
  EXPECT_EQ(sla1(38, 1), 0);
  EXPECT_EQ(itcPcnt(0), 0);
  EXPECT_EQ(rcap(8, 1), 0);
}

// The engine's straight-line alternative over the recovery period, year by
// year, with or without the limit of what is left of the basis.
double StraightLineTotal(double lifeMonths, double pm, int years, bool limited) {
  double total = 0;
  for (int y = 1; y <= years; ++y) {
    double m = pm;
    const double t = CMACRSL(lifeMonths, m, y) * 100;
    total += limited ? std::min(t, 100 - total) : t;
  }
  return total;
}

TEST_F(ShippedTables, StraightLineTablesAgreeWithTheEngineRule) {
  ResetEngineContext();
  CLEARENT();
  // Personal property: every period the tables list. Before its last year
  // a period never takes more than the whole basis; the elective periods of
  // personal recovery property (3, 5, 10, 12, 15, 25, 35, 45 years) reach
  // exactly 100 % in their last year, what is left of the basis limiting
  // that year; any other period at the latest one year later.
  AcrsReal = 0;
  for (int k = 1; k <= 37; ++k) {
    const double years = tblsl(k);
    SCOPED_TRACE("personal, " + std::to_string(years) + " years");
    // Half-year convention: P and P.5 years both end in year P + 1.
    const int span = static_cast<int>(std::floor(years)) + 1;
    const bool elective = years == 3 || years == 5 || years == 10 || years == 12 || years == 15 ||
                          years == 25 || years == 35 || years == 45;
    EXPECT_LE(StraightLineTotal(years * 12, 1, span - 1, false), 100 + 1e-9);
    EXPECT_NEAR(StraightLineTotal(years * 12, 1, elective ? span : span + 1, true), 100, 1e-9);
  }
  // Real property: each period, class, date window and month placed in service.
  struct Window {
    const char* what;
    double date;
  } windows[] = {{"before 23 June 1984", 1011984}, {"23 June 1984 to 8 May 1985", 1011985},
                 {"from 9 May 1985", 6011985}};
  AcrsReal = 1;
  for (const Window& w : windows)
    for (int n : {15, 18, 19, 35, 45})
      for (const char* cls : {"E", "F"}) {
        if ((n == 18 || n == 19) && std::string(cls) == "E") continue;  // no such class
        if (n == 19 && w.date < 5091985) continue;
        if (n == 18 && w.date > 5091985) continue;
        AssetText[AT::ConventionCode] = cls;
        InServiceParts.Julian = CMToJulian(w.date);
        for (int pm = 1; pm <= 12; ++pm) {
          SCOPED_TRACE(std::string(w.what) + ", " + std::to_string(n) + " years, class " + cls + ", month " +
                       std::to_string(pm));
          // Years 1 to n never take more than the whole basis, and the last
          // year n + 1 brings the total to exactly 100 % (for an asset placed
          // in service in the first month the rule may ask more there than is
          // left; what is left of the basis limits it).
          EXPECT_LE(StraightLineTotal(n * 12, pm, n, false), 100 + 1e-9);
          EXPECT_NEAR(StraightLineTotal(n * 12, pm, n + 1, true), 100, 1e-9);
        }
      }
}

// The engine's ACRS percentage of each year for an asset of 100 placed in
// service in month pm of a twelve-month tax year, added up over the years.
double AcrsTotal(double life, int years, bool limited) {
  double total = 0;
  for (int y = 1; y <= years; ++y) {
    const double t = CMACRSCalc(life, "ACR", 12, 100, y);
    total += limited ? std::min(t, 100 - total) : t;
  }
  return total;
}

TEST_F(ShippedTables, AcrsTablesAsTheEngineReadsThemRecoverTheWholeBasis) {
  ResetEngineContext();
  CLEARENT();
  struct Case {
    const char* what;
    const char* convention;  // ACRS class
    bool foreign;
    double lifeMonths;
    double inService;  // MMDDYYYY
    bool midMonth;
    int rows;          // years the table holds
  };
  const Case cases[] = {
      {"acrrp", "F", false, 180, 1011983, false, 16},
      {"acr18NMM", "F", false, 216, 5011984, false, 19},
      {"acr18mm", "F", false, 216, 7011984, true, 19},
      {"acr19", "F", false, 228, 7011985, true, 20},
      {"acrlow", "E", false, 180, 1011984, false, 16},
      {"acrlow2", "E", false, 180, 7011985, false, 16},
      {"acrfreal", "F", true, 420, 1011984, false, 36},
      {"acrfrel1", "F", true, 420, 7011984, true, 36},
      {"acrfrel2", "F", true, 420, 7011985, true, 36},
      {"acrfrel3", "E", true, 420, 7011985, false, 36},
  };
  AcrsReal = 1;
  AcrsPersonal = 0;
  AssetValue[AV::MonthsInTaxYear] = 12;
  for (const Case& c : cases)
    for (int pm = 1; pm <= 12; ++pm) {
      SCOPED_TRACE(std::string(c.what) + " month " + std::to_string(pm));
      AssetText[AT::ConventionCode] = c.convention;
      AssetText[AT::ForeignUseFlag] = c.foreign ? "Y" : "N";
      InServiceParts.Julian = CMToJulian(c.inService);
      AssetValue[AV::FirstYearMonths] = c.midMonth ? 12.5 - pm : 13 - pm;
      // Nothing beyond the basis within the table's years, and all of it by
      // the year after (the basis limit ends the later years the engine
      // reads again).
      EXPECT_LE(AcrsTotal(c.lifeMonths, c.rows - 1, false), 100 + 1e-9);
      EXPECT_NEAR(AcrsTotal(c.lifeMonths, c.rows + 1, true), 100, 1e-9);
    }
  // Personal property, regular and used outside the United States.
  AcrsReal = 0;
  AcrsPersonal = 1;
  AssetValue[AV::FirstYearMonths] = 6;
  AssetText[AT::ForeignUseFlag] = "N";
  const struct {
    const char* cls;
    int years;
  } personal[] = {{"A", 3}, {"B", 5}, {"C", 10}, {"D", 15}};
  for (const auto& p : personal) {
    SCOPED_TRACE(p.cls);
    AssetText[AT::ConventionCode] = p.cls;
    EXPECT_NEAR(AcrsTotal(0, p.years, false), 100, 1e-9);
  }
  AssetText[AT::ForeignUseFlag] = "Y";
  for (int k = 1; k <= 37; ++k) {
    SCOPED_TRACE("foreign personal, " + std::to_string(tblsl(k)) + " years");
    EXPECT_NEAR(AcrsTotal(tblsl(k) * 12, 35, false), 100, 1e-9);
  }
}

// The rows of a published CSV file of tests/engine/reference (header
// skipped), split at commas outside quotes.
std::vector<std::vector<std::string>> ReferenceRows(const std::string& name) {
  std::ifstream in(std::string(FWD_SOURCE_DIR) + "/tests/engine/reference/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char ch : line) {
      if (ch == '"') quoted = !quoted;
      else if (ch == ',' && !quoted) cells.emplace_back();
      else cells.back() += ch;
    }
    rows.push_back(cells);
  }
  return rows;
}

double IsoJulian(const std::string& iso) {  // YYYY-MM-DD
  return CMToJulian(std::stod(iso.substr(5, 2)) * 1000000 + std::stod(iso.substr(8, 2)) * 10000 +
                    std::stod(iso.substr(0, 4)));
}

TEST_F(ShippedTables, CarCapsAreThePublishedOnes) {
  CLEARENT();
  const auto rows = ReferenceRows("luxury_auto_limits_1984_1999.csv");
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& r : rows) {
    // Both ends of each published range; the published 4,000 / 6,000 of
    // 1 January to 2 April 1985 is the one row the table keeps otherwise
    // (docs/tax-law.md).
    for (const std::string& date : {r[0], r[1]}) {
      if (date == "1985-04-02") continue;
      SCOPED_TRACE(date);
      const int row = AutoLimRow(IsoJulian(date));
      ASSERT_GT(row, 0);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(autolim(row, 5 + k), std::stod(r[2 + k])) << "year " << k + 1;
      EXPECT_EQ(autolim(row, 3), 1);
      EXPECT_EQ(autolim(row, 4), date < "1985-01-01" ? 1000 : 675);
    }
  }
  // 2000 (IRS Publication 946 (2000)); before the first row no cap; after
  // the last the last row, said to be beyond.
  bool beyond = false;
  const int y2000 = AutoLimRow(IsoJulian("2000-12-31"), &beyond);
  EXPECT_FALSE(beyond);
  EXPECT_EQ(autolim(y2000, 5), 3060);
  EXPECT_EQ(autolim(y2000, 6), 4900);
  EXPECT_EQ(autolim(y2000, 7), 2950);
  EXPECT_EQ(autolim(y2000, 8), 1775);
  EXPECT_EQ(AutoLimRow(IsoJulian("1984-06-18")), 0);
  EXPECT_FALSE(beyond);
  // Past the last year of the table (2026: Rev. Proc. 2026-15) its last row.
  const int y2026 = AutoLimRow(IsoJulian("2026-12-31"), &beyond);
  EXPECT_FALSE(beyond);
  EXPECT_EQ(autolim(y2026, 5), 12300);
  EXPECT_EQ(AutoLimRow(IsoJulian("2027-01-01"), &beyond), y2026);
  EXPECT_TRUE(beyond);
}

TEST_F(ShippedTables, Section179LimitsAreThePublishedOnes) {
  CLEARENT();
  for (const auto& r : ReferenceRows("section179_limits_1982_2003.csv")) {
    if (std::stoi(r[0]) > 2000) continue;
    SCOPED_TRACE(r[0]);
    for (const std::string& day : {"-01-01", "-07-01", "-12-31"}) {
      const int row = Lim179Row(IsoJulian(r[0] + day));
      ASSERT_GT(row, 0);
      EXPECT_EQ(lim179(row, 3), std::stod(r[1]));
      EXPECT_EQ(lim179(row, 4), r[2].empty() ? 0 : std::stod(r[2]));
      EXPECT_EQ(lim179(row, 5), r[3].empty() ? 0 : std::stod(r[3]));
    }
  }
  EXPECT_EQ(Lim179Row(IsoJulian("1980-12-31")), 0);
}

TEST(CalcTablesLoad, StopsAtTheFirstMissingTableAndLeavesTheRestZero) {
  ResetDosState();
  ResetBtrieveState();
  CALCTBFILE = CalcTableFileState{};
  std::vector<CalcTableBlock> blocks;
  std::string message;
  ASSERT_EQ(ReadCalcTableSources(std::string(FWD_SOURCE_DIR) + "/data/calctables", blocks, message), 0) << message;
  // Drop "acrrp", the 14th table of the load order.
  std::erase_if(blocks, [](const CalcTableBlock& b) { return b.name == "acrrp"; });
  const fs::path path = fs::temp_directory_path() / ("calctb_missing_" + std::to_string(::getpid()));
  ASSERT_EQ(WriteCalcTablesFile(path.string(), BuildCalcTablesImage(blocks)), 0);

  EXPECT_EQ(BuildTblFrom(path.string()), CALCTB_NOTFOUND);
  EXPECT_NE(acr18mm(1, 1), 0);  // loaded before the gap
  EXPECT_NE(dayNmnth(1), 0);
  EXPECT_EQ(acrrp(1, 1), 0);
  EXPECT_EQ(acr3(1), 0);
  EXPECT_EQ(sla4(1, 1), 0);
  // The failed load closed its file and released the directory: the shipped
  // file loads next.
  EXPECT_EQ(BuildTblFrom(kFile), 0);
  EXPECT_EQ(acr3(1), 25);
  fs::remove(path);
  ResetDosState();
  ResetBtrieveState();
}

TEST(CalcTablesLoad, ShippedFileIsTheImageOfItsSources) {
  ResetDosState();
  std::vector<CalcTableBlock> blocks;
  std::string message;
  ASSERT_EQ(ReadCalcTableSources(std::string(FWD_SOURCE_DIR) + "/data/calctables", blocks, message), 0) << message;
  // The sources list the tables in the engine's load order, with its shapes.
  ASSERT_EQ(static_cast<int>(blocks.size()), CalcTableCount());
  for (int t = 0; t < CalcTableCount(); ++t) {
    const CalcTableSpec& spec = CalcTableList()[t];
    EXPECT_EQ(blocks[t].name, spec.name);
    EXPECT_EQ(static_cast<int>(blocks[t].data.size()), spec.dim1 * (spec.dim2 ? spec.dim2 : 1) * spec.elementSize)
        << spec.name;
  }
  EXPECT_EQ(FileBytes(kFile), BuildCalcTablesImage(blocks));
  ResetDosState();
}

TEST(CalcTablesLoad, MissingFileGivesMinusTwoAtTheFirstTable) {
  ResetDosState();
  ResetBtrieveState();
  CALCTBFILE = CalcTableFileState{};
  const fs::path path = fs::temp_directory_path() / ("calctb_none_" + std::to_string(::getpid()));
  fs::remove(path);
  EXPECT_EQ(BuildTblFrom(path.string()), CALCTB_NOTFOUND);
  EXPECT_EQ(tbl179(1), 0);
  EXPECT_EQ(std::string(CALCTB_ERRORMSG),
            "Error accessing calculation tables file.|No calculations performed.||File name: ");
  fs::remove(path);
  ResetDosState();
  ResetBtrieveState();
}

}  // namespace
