// The luxury-auto limits over generated cars: imported into an entity of
// 1995 and projected as the report projects them, no car ever recovers more
// than its business basis, no year's depreciation is above that year's cap
// (times business use), and a car whose projection ends has recovered its
// whole business basis. Cars of every placed-in-service date of the cap
// table (19 June 1984 to 2000), MACRS, MACRS straight line, 150 % and ACRS,
// business use from 20 % to 100 %, with and without section 179.
#include <random>

#include "engine/dates.h"
#include "engine/sec179.h"
#include "rollforward_support.h"

using namespace toolstest;

namespace {

struct Car {
  std::string Number;
  int Year = 0, Month = 0, Day = 0;
  double Cost = 0, Use = 1;
};

std::string CarRows(int count, uint32_t seed, std::vector<Car>& cars) {
  std::mt19937 rng(seed);
  auto between = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  std::string csv = "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
                    "BusinessUsePct,Sec179Elected\n";
  for (int i = 1; i <= count; ++i) {
    Car c;
    c.Number = "C" + std::to_string(1000 + i);
    c.Year = between(1984, 2000);
    c.Month = c.Year == 1984 ? between(7, 12) : between(1, 12);
    c.Day = between(1, 28);
    c.Cost = between(40, 800) * 100.0;
    const int use = between(0, 3) == 0 ? between(20, 50) : between(51, 100);
    c.Use = use / 100.0;
    const bool acrs = c.Year < 1987;
    const char* method = acrs ? "ACR" : (between(0, 2) == 0 ? "MSL" : "MCR");
    const char* amMethod = acrs ? "ACR" : "MDB";
    const char* conv = acrs ? "A" : "B";
    const int life = acrs ? 36 : 60;
    const std::string s179 = between(0, 3) == 0 ? std::to_string(between(1, 20) * 500) + ".00" : "";
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", c.Year, c.Month, c.Day);
    for (const char* book : {"FD", "AM"}) {
      csv += c.Number + "," + book + "," + (std::string(book) == "AM" ? amMethod : method) + "," + conv +
             ",AUTO," + date + "," + std::to_string(life) + "," + std::to_string(static_cast<int>(c.Cost)) +
             ".00," + std::to_string(use) + "," + s179 + "\n";
    }
    cars.push_back(c);
  }
  return csv;
}

// The cap of the car's recovery year k (1 = the year placed in service) at
// full use, from the table the engine reads.
double Cap(const Car& c, int k) {
  const int row = AutoLimRow(CMToJulian(c.Month * 1000000.0 + c.Day * 10000.0 + c.Year));
  if (row == 0) return 1e12;
  const bool before1987 = c.Year < 1987;
  if (k == 1) return autolim(row, 5);
  if (before1987 || k == 2) return autolim(row, 6);
  return k == 3 ? autolim(row, 7) : autolim(row, 8);
}

TEST(CarLimits, NoCarRecoversMoreThanItsBusinessBasisOrMoreThanItsCapInAYear) {
  std::vector<Car> cars;
  const std::string csv = CarRows(60, 17841231, cars);
  Scratch s("car_limits");
  ImportAt(s, "FA.BTV", 1995, csv);
  LoadTables();
  const std::string path = s.Path("FA.BTV");
  int finished = 0;
  for (const Car& c : cars) {
    for (const char* book : {"FD", "AM"}) {
      SCOPED_TRACE(c.Number + " " + book);
      // What was taken before the current year, as stored by the import.
      OpenEntityFile(path);
      std::string key = c.Number;
      key.resize(12, ' ');
      ReadMaster(key);
      bool retiredBefore = false;
      ASSERT_EQ(StartAssetBook(book, FAHeader.CurrentYearEnd, retiredBefore), 0);
      const double before = FAMethArr.PriorAccumDepr;
      OpenCloseFAFile(1, FAFile, path, 0);

      const std::vector<double> years = Projected(path, c.Number, book);
      const double basis = c.Cost * c.Use;
      double total = before;
      bool ended = false, begun = before > 0;
      for (size_t y = 0; y < years.size(); ++y) {
        const double d = years[y];
        ASSERT_TRUE(std::isfinite(d));
        ASSERT_GE(d, -0.005);
        const int k = 1995 + static_cast<int>(y) - c.Year + 1;  // recovery year of projected year y + 1
        if (k >= 1) EXPECT_LE(d, Cap(c, k) * c.Use + 0.01) << "year " << 1995 + y;
        if (d > 0.005) begun = true;
        if (begun && d <= 0.005 && k > 1) {
          ended = true;
          break;
        }
        total += d;
      }
      EXPECT_LE(total, basis + 0.01);
      if (ended) {
        ++finished;
        EXPECT_NEAR(total, basis, 0.05);
      }
    }
  }
  EXPECT_GT(finished, 40);  // most of the cars run out within the 64 years
}

}  // namespace
