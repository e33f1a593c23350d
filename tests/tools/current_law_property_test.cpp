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
      // Within 10 cents: the straight line after the switch of a declining
      // balance at reduced business use runs on the unrounded recomputed
      // schedule, and its yearly amounts, each rounded, can end a few cents
      // above the business basis (left as it is; see docs/tax-law.md).
      const double basis = std::string(book) == "BK" ? a.Cost : a.Cost * a.Shared.Use / 100.0;
      if (total > basis + 0.10 && failures++ < 20)
        ADD_FAILURE() << "prior " << before << " and projected depreciation " << total - before
                      << " exceed the business basis " << basis;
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

TEST(CurrentLawProperty, NoAssetRecoversMoreThanItsBasisAndNoCarMoreThanItsCapFrom2019) {
  CheckEra(2019, 20191231);
}

TEST(CurrentLawProperty, NoAssetRecoversMoreThanItsBasisAndNoCarMoreThanItsCapFrom2021) {
  CheckEra(2021, 20211231);
}

}  // namespace
