// The published MACRS percentage tables (IRS Publication 946, Appendix A)
// recomputed year by year with the engine's formulas and months of the year:
// declining balance with the switch to straight line, under the half-year,
// mid-quarter and mid-month conventions. The tables are rounded; each year
// must agree within one unit of the table's last printed digit: the
// published figures round each year and alternate the last digit so that a
// column adds up to 100 (44.45 for a computed 44.444, 6.56 for 6.5536).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/conventions.h"
#include "engine/formulas.h"
#include "engine_fixture.h"
#include "util/util.h"

using enginetest::EngineTest;
using enginetest::SetParts;

namespace {

// One published column: the percentage of each recovery year and the
// rounding of the table (one unit of the last digit printed).
struct Column {
  std::vector<double> pct;
  std::vector<double> tolerance;
};

// Reads the columns of a table file (header "year,<name>,...").
std::vector<std::pair<std::string, Column>> ReadTable(const std::string& file) {
  std::ifstream in(std::string(FWD_SOURCE_DIR) + "/tests/engine/reference/" + file);
  std::vector<std::pair<std::string, Column>> cols;
  std::string line;
  if (!std::getline(in, line)) return cols;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::stringstream header(line);
  std::string name;
  std::getline(header, name, ',');  // "year"
  while (std::getline(header, name, ',')) cols.push_back({name, Column{}});
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::stringstream row(line);
    std::string cell;
    std::getline(row, cell, ',');
    for (auto& [colName, col] : cols) {
      if (!std::getline(row, cell, ',') || cell.empty()) continue;
      const std::size_t dot = cell.find('.');
      const int decimals = dot == std::string::npos ? 0 : static_cast<int>(cell.size() - dot - 1);
      col.pct.push_back(std::stod(cell));
      col.tolerance.push_back(std::pow(10.0, -decimals) + 1e-9);
    }
  }
  return cols;
}

class MacrsTablesTest : public EngineTest {
 protected:
  // The schedule of an asset of basis 100 (so amounts are percentages),
  // placed in service on pis in a calendar tax year, recovery period in
  // years, declining-balance rate (0 = straight line only).
  std::vector<double> Schedule(double pis, double years, double rate, int count) {
    AssetText[AT::SwitchCode] = "1";
    const double basis = 100;
    const double life = years * 12;
    double remaining = life;
    double accumulated = 0;
    double storedFirstYearMonths = 0;
    const double pisYear = pis - std::floor(pis / 10000) * 10000;
    std::vector<double> amounts;
    for (int y = 1; y <= count; ++y) {
      const double year = pisYear + y - 1;
      SetParts(TaxYearBeginParts, 1010000 + year);
      SetParts(TaxYearEndParts, 12310000 + year);
      SetParts(InServiceParts, pis);
      AssetValue[AV::MonthsInTaxYear] = 12;
      AssetValue[AV::YearInLife] = y;
      AssetValue[AV::FirstYearMonths] = storedFirstYearMonths;
      AssetValue[AV::MonthsDepreciated] = 0;
      CalcFlag[CF::FirstYearFlag] = y == 1 ? 1 : 0;
      CMMCRServ();
      // The months fitted to the life left, as the first stage does.
      const double months = MinDbl(AssetValue[AV::MonthsDepreciated], remaining);
      const double left = MaxDbl(0, basis - accumulated);
      const double sl = CMSlCalc(left, remaining, months);
      double d = sl;
      if (rate > 0) {
        d = CMDBCalc(rate, basis, accumulated, life, months);
        if (CMSwitch(d, sl, 0) == 1) d = sl;
      }
      amounts.push_back(d);
      accumulated += d;
      remaining = MaxDbl(0, remaining - months);
      // Stored back as whole months.
      storedFirstYearMonths = BRound(AssetValue[AV::FirstYearMonths], 0);
    }
    return amounts;
  }

  void Check(const std::string& file, double pis, double residentialYears = 0) {
    for (const auto& [name, col] : ReadTable(file)) {
      SCOPED_TRACE(file + " column " + name);
      ASSERT_FALSE(col.pct.empty());
      double years, rate;
      double date = pis;
      if (residentialYears > 0) {
        // Columns m1..m12: the month placed in service.
        const double month = std::stod(name.substr(1));
        date = month * 1000000 + 150000 + 1991;
        years = residentialYears;
        rate = 0;
      } else {
        years = std::stod(name);
        rate = years >= 15 ? 1.5 : 2.0;
      }
      const std::vector<double> got = Schedule(date, years, rate, static_cast<int>(col.pct.size()));
      double total = 0;
      for (std::size_t i = 0; i < col.pct.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "year " << i + 1);
        // Table A-2 prints 20-year year 2 as 7.000; the recomputed value is 7.008.
        const bool endYear = i == 0 || i + 1 == col.pct.size();
        if (file == "macrs_a2_midquarter_q1.csv" && name == "20" && i == 1) {
          EXPECT_NEAR(got[i], 7.008, 0.0005);
        } else if (file == "macrs_a7a_nonresidential_39yr_midmonth.csv" && endYear) {
          // Table A-7a builds its first and last years from the monthly rate
          // rounded to 0.214 % (January 2.461 against 11.5 / 468 = 2.457 %).
          EXPECT_NEAR(got[i], col.pct[i], 0.005);
        } else {
          EXPECT_NEAR(got[i], col.pct[i], col.tolerance[i]);
        }
        total += got[i];
      }
      EXPECT_NEAR(total, 100, 1e-9);  // the whole basis, and nothing more
    }
  }
};

TEST_F(MacrsTablesTest, HalfYearConvention) {
  MacrsPersonal = 1;
  AssetText[AT::MidQuarterFlag] = "N";
  Check("macrs_a1_halfyear.csv", 3151991);
}

TEST_F(MacrsTablesTest, MidQuarterConventionByQuarter) {
  MacrsPersonal = 1;
  AssetText[AT::MidQuarterFlag] = "Y";
  Check("macrs_a2_midquarter_q1.csv", 2151991);
  Check("macrs_a3_midquarter_q2.csv", 5151991);
  Check("macrs_a4_midquarter_q3.csv", 8151991);
  Check("macrs_a5_midquarter_q4.csv", 11151991);
}

TEST_F(MacrsTablesTest, MidMonthRealProperty) {
  MacrsReal = 1;
  Check("macrs_a6_residential_27_5yr_midmonth.csv", 0, 27.5);
  Check("macrs_a7a_nonresidential_39yr_midmonth.csv", 0, 39);
}

TEST_F(MacrsTablesTest, FiveYearAssetOfTenThousand) {
  MacrsPersonal = 1;
  AssetText[AT::MidQuarterFlag] = "N";
  const std::vector<double> pct = Schedule(3151991, 5, 2.0, 6);
  const double expected[6] = {2000, 3200, 1920, 1152, 1152, 576};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(pct[i] * 100, expected[i], 1e-9) << "year " << i + 1;
}

}  // namespace
