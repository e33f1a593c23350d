// One asset computed year after year through the whole engine: the record
// buffers loaded (FALOAD), both stages (CalcDepr1, CalcDepr2), the results
// unloaded into the buffers (FAUNLOAD), and the buffers moved on to the next
// year the way the year-end roll-forward moves them. The yearly amounts
// reproduce the published MACRS percentage tables and the textbook
// straight-line, declining-balance and sum-of-the-years'-digits schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/records.h"
#include "engine/load.h"
#include "exec_fixture.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

using exectest::Date;

double Num(const std::string& field) { return NumValue(field); }
void SetNum(AmountField& field, double value) {
  std::string text = NumTextTrim(value);
  field = std::string(field.size() > text.size() ? field.size() - text.size() : 0, ' ') + text;
}

// A published table: percentage by recovery year for each column.
using Table = std::map<std::string, std::vector<double>>;  // column -> year 1.. (NaN when empty)

Table ReadTable(const std::string& file) {
  std::ifstream in(std::string(FWD_SOURCE_DIR) + "/tests/engine/reference/" + file);
  Table table;
  std::vector<std::string> columns;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::stringstream row(line);
    std::string cell;
    std::vector<std::string> cells;
    while (std::getline(row, cell, ',')) cells.push_back(cell);
    if (line.back() == ',') cells.push_back("");
    if (header) {
      columns.assign(cells.begin() + 1, cells.end());
      header = false;
      continue;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string v = c + 1 < cells.size() ? cells[c + 1] : "";
      table[columns[c]].push_back(v.empty() ? std::nan("") : std::stod(v));
    }
  }
  return table;
}

// One unit of a table's last printed digit. The published tables round
// each year so that a column adds up to 100 (the last digit alternates,
// 5.90/5.91, 3.636/3.637), so a computed year may lie a little more than
// half a unit from the printed one, never a whole unit.
double LastDigit(const std::string& file) {
  return file.find("a6_") != std::string::npos || file.find("a7a_") != std::string::npos ? 0.001 : 0.01;
}

class ScheduleTest : public exectest::StageTest {
 protected:
  void SetUp() override {
    exectest::StageTest::SetUp();
    ResetFARecords();
  }

  // The method record of a new asset in a calendar-year book.
  void NewAsset(const char* method, const char* convention, double inService, double lifeMonths,
                double cost, double salvage = 0) {
    FAMethAsset.MethodCode = method;
    FAMethAsset.ConventionCode = convention;
    FAMethAsset.PropertyType = "1245";
    FAMethAsset.MidQuarterFlag = "N";
    FAMethAsset.InServiceDate = static_cast<int32_t>(inService);
    SetNum(FAMethAsset.LifeMonths, lifeMonths);
    SetNum(FAMethAsset.Cost, cost);
    SetNum(FAMethAsset.Salvage, salvage);
    firstYear_ = static_cast<int>(std::fmod(inService, 10000));
  }

  // Computes calendar year `year` of the asset in the buffers; returns the
  // year's depreciation as stored in the method record.
  double ComputeYear(int year) {
    TaxYearBeginDate = PeriodBeginDate = Date(1, 1, year);
    TaxYearEndDate = PeriodEndDate = Date(12, 31, year);
    FALOAD();
    CalcDepr1();
    CalcDepr2();
    FAUNLOAD(1);
    return Num(FAMethAsset.YearDepr);
  }

  // Moves the method record to the start of the next year: the year's
  // depreciation joins the prior accumulated depreciation, the life shrinks
  // by the months taken, the year in life advances, and a switch decided by
  // the engine becomes the method.
  void CloseYear() {
    FAMethAsset.YearInLife = FAMethAsset.YearInLife == 0 ? 0 : std::min<int16_t>(99, FAMethAsset.YearInLife + 1);
    if (FAMethAsset.MethodCode == "SLS" || FAMethAsset.MethodCode == "SYS") FAMethAsset.Flag91 = " ";
    if (FAMethAsset.MethodState >= 1 && FAMethAsset.MethodState <= 7) {
      FAMethAsset.Amount307 = FAMethAsset.PriorAccumDepr;
      FAMethAsset.Code88 = FAMethAsset.MethodCode;
      FAMethAsset.Flag91 = "Y";
      FAMethAsset.MethodCode = FAMethAsset.MethodState <= 4 ? "SLS" : "SYS";
      FAMethAsset.MethodState = 0;
    }
    SetNum(FAMethAsset.PriorAccumDepr, Num(FAMethAsset.ContinuingDepr) + Num(FAMethAsset.PriorAccumDepr));
    SetNum(FAMethAsset.PriorAccumFull, Num(FAMethAsset.FullBasisDepr) + Num(FAMethAsset.PriorAccumFull));
    SetNum(FAMethAsset.EnteredDepr, 0);
    SetNum(FAMethAsset.YearDepr, 0);
    SetNum(FAMethAsset.FullBasisYearDepr, 0);
    FAMethAsset.Number296 = 0;
    SetNum(FAMethAsset.RemainingLifeMonths,
           MaxDbl(0, std::floor(Num(FAMethAsset.RemainingLifeMonths) - Num(FAMethAsset.MonthsDepreciated))));
    SetNum(FAMethAsset.MonthsDepreciated, 0);
  }

  // The yearly amounts from the year placed in service until the first year
  // without depreciation (at most `years` years).
  std::vector<double> Project(int years) {
    std::vector<double> amounts;
    for (int y = 0; y < years; ++y) {
      if (y > 0) CloseYear();
      const double amount = ComputeYear(firstYear_ + y);
      EXPECT_EQ(WorkValue[WV::VerifyStatus], 0);
      if (amount == 0 && y > 0) break;
      amounts.push_back(amount);
    }
    return amounts;
  }

  // Compares a projected schedule with a column of a published table.
  void ExpectTable(const std::vector<double>& amounts, const std::vector<double>& pct, double cost,
                   double unit, const std::string& what, double edgeUnit = 0) {
    if (edgeUnit == 0) edgeUnit = unit;
    std::size_t published = 0;
    for (double p : pct)
      if (!std::isnan(p) && p > 0) ++published;
    ASSERT_EQ(amounts.size(), published) << what;
    for (std::size_t y = 0; y < amounts.size(); ++y)
      EXPECT_NEAR(amounts[y] / cost * 100, pct[y], y == 0 || y + 1 == amounts.size() ? edgeUnit : unit)
          << what << " year " << y + 1;
  }

  int firstYear_ = 0;
};

constexpr double Cost = 100000;

// Recovery classes of personal property and their lives.
struct PersonalClass {
  const char* column;
  const char* convention;
  double lifeMonths;
};
constexpr PersonalClass PersonalClasses[] = {{"3", "A", 36},   {"5", "B", 60},    {"7", "C", 84},
                                             {"10", "D", 120}, {"15", "E", 180},  {"20", "F", 240}};

TEST_F(ScheduleTest, HalfYearConventionReproducesTableA1) {
  const std::string file = "macrs_a1_halfyear.csv";
  const Table table = ReadTable(file);
  for (const PersonalClass& c : PersonalClasses) {
    SetUp();
    NewAsset("MCR", c.convention, Date(7, 1, 1995), c.lifeMonths, Cost);
    ExpectTable(Project(30), table.at(c.column), Cost, LastDigit(file), std::string("A-1 ") + c.column);
  }
}

struct QuarterTable {
  const char* file;
  double inService;
};
constexpr QuarterTable QuarterTables[] = {{"macrs_a2_midquarter_q1.csv", Date(2, 15, 1995)},
                                          {"macrs_a3_midquarter_q2.csv", Date(5, 15, 1995)},
                                          {"macrs_a4_midquarter_q3.csv", Date(8, 15, 1995)},
                                          {"macrs_a5_midquarter_q4.csv", Date(11, 15, 1995)}};

TEST_F(ScheduleTest, MidQuarterConventionReproducesTablesA2ToA5) {
  for (const QuarterTable& q : QuarterTables) {
    const Table table = ReadTable(q.file);
    for (const PersonalClass& c : PersonalClasses) {
      if (!table.count(c.column)) continue;
      SetUp();
      NewAsset("MCR", c.convention, q.inService, c.lifeMonths, Cost);
      FAMethAsset.MidQuarterFlag = "Y";
      std::vector<double> pct = table.at(c.column);
      // The 20-year column of the first quarter prints its second year as
      // 7.000; the schedule itself gives 7.008.
      if (std::string(q.file).find("q1") != std::string::npos && std::string(c.column) == "20") pct[1] = 7.008;
      ExpectTable(Project(30), pct, Cost, LastDigit(q.file), std::string(q.file) + " " + c.column);
    }
  }
}

struct RealTable {
  const char* file;
  const char* convention;
  double lifeMonths;
  double edgeUnit;  // tolerance of the first and the last year
};
// The first and last years of A-7a are printed from a monthly rate rounded
// to 0.214 % (January 2.461 % against 11.5 / 468 = 2.457 %): up to 0.004 off.
constexpr RealTable RealTables[] = {{"macrs_a6_residential_27_5yr_midmonth.csv", "G", 330, 0},
                                    {"macrs_a7a_nonresidential_39yr_midmonth.csv", "I", 468, 0.004}};

TEST_F(ScheduleTest, MidMonthConventionReproducesTablesA6AndA7a) {
  for (const RealTable& r : RealTables) {
    const Table table = ReadTable(r.file);
    for (int month = 1; month <= 12; ++month) {
      SetUp();
      NewAsset("MCR", r.convention, Date(month, 10, 1995), r.lifeMonths, Cost);
      ExpectTable(Project(45), table.at("m" + std::to_string(month)), Cost, LastDigit(r.file),
                  std::string(r.file) + " month " + std::to_string(month), r.edgeUnit);
    }
  }
}

TEST_F(ScheduleTest, SwitchToStraightLineBecomesTheMethod) {
  // Five-year property: the year the straight line on the remaining basis
  // overtakes the declining balance, the state records the switch, and the
  // asset goes on as "SLS".
  NewAsset("MCR", "B", Date(7, 1, 1995), 60, 10000);
  std::vector<int16_t> states;
  std::vector<std::string> methods;
  for (int y = 0; y < 6; ++y) {
    if (y > 0) CloseYear();
    methods.push_back(FAMethAsset.MethodCode);
    ComputeYear(1995 + y);
    states.push_back(FAMethAsset.MethodState);
  }
  EXPECT_EQ(states, (std::vector<int16_t>{0, 0, 0, 3, 0, 0}));
  EXPECT_EQ(methods, (std::vector<std::string>{"MCR", "MCR", "MCR", "MCR", "SLS", "SLS"}));
  EXPECT_EQ(FAMethAsset.Code88, "MCR");
  EXPECT_EQ(Num(FAMethAsset.PriorAccumDepr), 9424);
  EXPECT_EQ(Num(FAMethAsset.YearDepr), 576);
  EXPECT_EQ(Num(FAMethAsset.AccumDeprEnd), 10000);
}

struct TextbookCase {
  const char* name;
  const char* method;
  const char* switchCode;
  double salvage;
  std::vector<double> amounts;
};
class TextbookTest : public ScheduleTest, public ::testing::WithParamInterface<TextbookCase> {};

TEST_P(TextbookTest, FiveYearSchedule) {
  // Cost 10,000, five years, placed in service on the first day of the
  // year, full-month convention.
  const TextbookCase& c = GetParam();
  NewAsset(c.method, "1", Date(1, 1, 1991), 60, 10000, c.salvage);
  FAMethAsset.SwitchCode = c.switchCode;
  const std::vector<double> amounts = Project(10);
  ASSERT_EQ(amounts.size(), c.amounts.size());
  for (std::size_t y = 0; y < amounts.size(); ++y)
    EXPECT_NEAR(amounts[y], c.amounts[y], 0.0101) << c.name << " year " << y + 1;
  double total = 0;
  for (double a : amounts) total += a;
  EXPECT_NEAR(total, 10000 - c.salvage, 0.005);
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, TextbookTest,
    ::testing::Values(
        // (10,000 - 1,000) / 5 a year.
        TextbookCase{"StraightLine", "SLM", " ", 1000, {1800, 1800, 1800, 1800, 1800}},
        // 9,000 x 5/15, 4/15, 3/15, 2/15, 1/15.
        TextbookCase{"SumOfTheYearsDigits", "SYD", " ", 1000, {3000, 2400, 1800, 1200, 600}},
        // 40 % of the book value, never below the salvage of 1,000.
        TextbookCase{"DoubleDecliningBalance", "200", " ", 1000, {4000, 2400, 1440, 864, 296}},
        // 150 % declining balance, 30 % of the book value, switching to
        // straight line on the remaining basis in year 3.
        TextbookCase{"DecliningBalance150WithSwitch", "150", "1", 0, {3000, 2100, 1633.33, 1633.33, 1633.33}},
        // Double declining balance switching to straight line in year 4.
        TextbookCase{"DoubleDecliningWithSwitch", "200", "1", 0, {4000, 2400, 1440, 1080, 1080}}),
    exectest::CaseName<TextbookCase>);

}  // namespace
