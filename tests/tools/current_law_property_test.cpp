// What must hold for every asset of the current law, over generated assets
// (rollforward_gen.h: machines of every MACRS class with and without the
// special allowance, cars and trucks at business use above and below one
// half, heavy sport utility vehicles with section 179, qualified improvement
// property, real property; whole and partial retirements), imported into an
// entity of 2019 and of 2021 and projected as the report projects them:
// - the depreciation of all projected years plus the prior depreciation
//   the import stored never exceeds the asset's business basis (cost times
//   business use; the cost in the accounting book), in any book;
// - a car's depreciation of a year (section 179 expense and the allowance
//   included) never exceeds that year's cap times business use, the cap of
//   the shipped table `autolim` for its kind, date placed in service and
//   recovery year, the higher first-year cap only where the allowance
//   applies.
// FWD_ROLL_ASSETS and FWD_ROLL_SEED set the number and seed of the assets.
#include <cmath>
#include <cstdlib>

#include "engine/bonus.h"
#include "engine/dates.h"
#include "engine/sec179.h"
#include "rollforward_gen.h"
#include "rollforward_support.h"

using namespace toolstest;

namespace {

double Julian(int y, int m, int d) { return CMToJulian(m * 1000000.0 + d * 10000.0 + y); }

// "YYYY-MM-DD" as a Julian day number.
double Julian(const std::string& iso) {
  return Julian(std::atoi(iso.substr(0, 4).c_str()), std::atoi(iso.substr(5, 2).c_str()),
                std::atoi(iso.substr(8, 2).c_str()));
}

// Whether the car takes the special allowance in the book: the law's rule
// (a tax book, MACRS, business use above one half, not elected out, a row
// of the table `bonus` for its dates).
bool TakesAllowance(const rollgen::CurrentLawAsset& a, const std::string& book, const std::string& method) {
  if (book == "BK" || a.Shared.ElectOut || a.Shared.Use <= 50) return false;
  if (method != "MCR" && method != "MSL" && method != "MDB") return false;
  const double placed = Julian(a.Year, a.Month, a.Day);
  double acquired = a.Shared.Acquired.empty() ? placed : Julian(a.Shared.Acquired);
  if (acquired > placed) acquired = placed;
  return BonusRow(acquired, placed) != 0;
}

// The cap of the car's recovery year k at full use, from the table.
double Cap(const rollgen::CurrentLawAsset& a, bool allowance, int k) {
  const int kind = (a.Shared.Vehicle == "T" ? 2 : 1) + (allowance && k == 1 ? 2 : 0);
  const int row = AutoLimRowFor(Julian(a.Year, a.Month, a.Day), kind);
  if (row == 0) return 1e12;
  return autolim(row, 4 + std::min(k, 4));
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void CheckEra(int firstYear, uint32_t defaultSeed) {
  std::vector<rollgen::CurrentLawAsset> assets;
  const int count = EnvInt("FWD_ROLL_ASSETS", 150);
  const uint32_t seed = static_cast<uint32_t>(EnvInt("FWD_ROLL_SEED", static_cast<int>(defaultSeed)));
  const std::string csv = rollgen::CurrentLawRows(count, seed, firstYear, &assets);
  Scratch s("current_law_property_" + std::to_string(firstYear));
  ImportAt(s, "FA.BTV", firstYear, csv);
  LoadTables();
  const std::string path = s.Path("FA.BTV");
  int cars = 0, failures = 0;
  for (const rollgen::CurrentLawAsset& a : assets) {
    for (const char* book : Books) {
      SCOPED_TRACE(a.Number + " " + book + " placed " + std::to_string(a.Year));
      // What was taken before the current year, as stored by the import.
      OpenEntityFile(path);
      std::string key = a.Number;
      key.resize(12, ' ');
      ReadMaster(key);
      bool retiredBefore = false;
      const int started = StartAssetBook(book, FAHeader.CurrentYearEnd, retiredBefore);
      const double before = FAMethArr.PriorAccumDepr;
      const std::string method = QPTRIM(FAMethArr.MethodCode);
      OpenCloseFAFile(1, FAFile, path, 0);
      if (started != 0) continue;

      const std::vector<double> years = Projected(path, a.Number, book);
      double total = before;
      const bool car = a.Shared.Family == rollgen::Car && std::string(book) != "BK";
      const bool allowance = car && TakesAllowance(a, book, method);
      cars += car;
      for (size_t y = 0; y < years.size(); ++y) {
        const double d = years[y];
        ASSERT_TRUE(std::isfinite(d));
        if (d < -0.005 && failures++ < 20) ADD_FAILURE() << "year " << firstYear + y << " depreciation " << d;
        total += d;
        const int k = firstYear + static_cast<int>(y) - a.Year + 1;  // recovery year
        if (car && k >= 1 && d > Cap(a, allowance, k) * a.Shared.Use / 100.0 + 0.01 && failures++ < 20)
          ADD_FAILURE() << "year " << firstYear + y << " depreciation " << d << " above the cap "
                        << Cap(a, allowance, k) << " times " << a.Shared.Use << " %";
      }
      // Within half a cent: every stored amount is rounded to the cent, while
      // the business basis (cost times the percentage of use) need not be a
      // whole number of cents; the last amount, rounded, may pass it by less
      // than half a cent (a half cent exactly on a tie), never by more.
      const double basis = std::string(book) == "BK" ? a.Cost : a.Cost * a.Shared.Use / 100.0;
      if (total > basis + 0.005 + 1e-7 && failures++ < 20)
        ADD_FAILURE() << method << " cost " << a.Cost << " at " << a.Shared.Use << " %: prior " << before
                      << " and projected depreciation " << total - before << " exceed the business basis "
                      << basis << " by " << total - basis;
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(cars, count / 10);
}

// The AMT book's "MDB" of a 5-year machine that took the allowance runs at
// the regular 200 % also after its switch to straight line, at a business
// use below full. Cost 10,000 at 60 %: business basis 6,000; placed in
// service 1 March 2023, 80 %: 4,800; left 1,200 at 200 % half-year:
// 240 (+ 4,800), 384, 230.40, 138.24 (the switch: 345.60 / 2.5 years),
// 138.24 (207.36 / 1.5), 69.12; in all 6,000. The straight line once ran on
// a schedule recomputed at 150 % and took 199.92 and 99.96 in the last two
// years, 92.52 more than the basis.
TEST(CurrentLawProperty, AmtDecliningBalanceWithTheAllowanceKeepsTheRegularRateAfterItsSwitch) {
  const std::string csv =
      "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,BusinessUsePct\n"
      "M1,AM,MDB,B,1245,2023-03-01,60,10000.00,60\n";
  Scratch s("current_law_amt_switch");
  ImportAt(s, "FA.BTV", 2023, csv);
  LoadTables();
  const std::vector<double> years = Projected(s.Path("FA.BTV"), "M1", "AM");
  const double expected[] = {5040.00, 384.00, 230.40, 138.24, 138.24, 69.12, 0};
  for (size_t y = 0; y < sizeof expected / sizeof expected[0]; ++y)
    EXPECT_NEAR(years[y], expected[y], 0.005) << "year " << 2023 + y;
}

// MACRS at 60 % business use, the allowance elected out: the straight line
// after the switch runs on the schedule recomputed at 60 %, unrounded, while
// the amounts taken are rounded; the last year takes no more than the basis
// the amounts taken leave.
// - 7-year, 7,172.85 placed 15 June 2019: basis 4,303.71; 200 % half-year:
//   614.82, 1,053.97, 752.84, 537.74, then 384.10 three times (the switch:
//   the schedule's 384.0998); the amounts taken come to 4,111.67, the
//   schedule to 4,111.6601, which leaves it 192.0499 (192.05, one cent over
//   the basis); the amounts taken leave 192.04.
// - 20-year, 23,229.57 placed 15 January 2019: basis 13,937.742; 150 %
//   half-year: 522.67, 1,006.13, 930.67, 860.87, 796.31, 736.58, 681.34,
//   630.24, then 621.84 twelve times (the schedule's 621.8352); 20 years
//   taken come to 13,626.89, the schedule to 13,626.8244, which leaves it
//   310.9176 (310.92, 6.8 cents over); the amounts taken leave 310.852.
TEST(CurrentLawProperty, TheLastYearAfterTheSwitchAtReducedUseTakesWhatTheAmountsTakenLeave) {
  struct Case {
    const char* row;
    int years;           // of recovery, from 2019
    double last;         // the amount of the last year
    double basis;        // cost times business use
  };
  const Case cases[] = {
      {"M7,FD,MCR,C,1245,2019-06-15,84,7172.85,60,Y\n", 8, 192.04, 4303.71},
      {"M20,FD,MCR,F,1245,2019-01-15,240,23229.57,60,Y\n", 21, 310.85, 13937.742},
  };
  std::string csv =
      "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
      "BusinessUsePct,BonusElectOut\n";
  for (const Case& c : cases) csv += c.row;
  Scratch s("current_law_switch_rounding");
  ImportAt(s, "FA.BTV", 2019, csv);
  LoadTables();
  for (const Case& c : cases) {
    const std::string number = std::string(c.row).substr(0, std::string(c.row).find(','));
    SCOPED_TRACE(number);
    const std::vector<double> years = Projected(s.Path("FA.BTV"), number, "FD");
    double total = 0;
    for (double d : years) total += d;
    EXPECT_NEAR(years[static_cast<size_t>(c.years - 1)], c.last, 0.005);
    EXPECT_NEAR(years[static_cast<size_t>(c.years)], 0, 0.005);
    EXPECT_LE(total, c.basis + 0.005);
    EXPECT_GE(total, c.basis - 0.005);
  }
}

TEST(CurrentLawProperty, NoAssetRecoversMoreThanItsBasisAndNoCarMoreThanItsCapFrom2019) {
  CheckEra(2019, 20191231);
}

TEST(CurrentLawProperty, NoAssetRecoversMoreThanItsBasisAndNoCarMoreThanItsCapFrom2021) {
  CheckEra(2021, 20211231);
}

}  // namespace
