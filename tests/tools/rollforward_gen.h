// Generated import rows of every record kind and method family, for the
// roll-forward's differential test: MACRS personal and real property, ACRS
// and its straight-line alternative, straight line, declining balance with
// the switch, sum of the years' digits, the remaining-basis methods, units
// of production, ADR vintage accounts with retirements of kinds 1 and 2,
// listed property and automobiles with their 280F and laser records,
// personal property at less than full business use, section 179 expense,
// investment credit under both elections with event dates, and
// retirements (whole, partial, transfers; ordinary retirements of ADR
// accounts) dated from before the first projected year to past the last.
// Each asset has a row in each of the books FD, BK and AM, each row of a
// family of its own.
//
// A second generator, for entities of the current law (Era CurrentLaw...),
// makes machines of every MACRS class with and without the special
// allowance (elected out on some), acquisition dates on both sides of
// 27 September 2017 and 19 January 2025, passenger automobiles and trucks
// at business use above and below one half, heavy sport utility vehicles,
// qualified improvement property and MACRS real property, the AMT book at
// "MDB", and retirements whole and partial.
//
// The same seed and count always give the same rows (std::mt19937, plain
// modulo arithmetic).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace rollgen {

const char* const Columns[] = {
    "AssetNumber", "BookCode", "MethodCode", "ConventionCode", "PropertyType", "InServiceDate", "LifeMonths",
    "Cost", "Salvage", "BusinessUsePct", "Sec179Elected", "SwitchCode", "ret.RetireKind", "ret.RetireDate",
    "ret.RetiredCost", "ret.SaleProceeds", "itc.ItcCode", "itc.ItcElection", "itc.ItcEventDate",
    "280f.ListedLifeMonths", "laser.AltPriorAccum", "uop.TotalUnits", "uop.PeriodUnits", "adr.SalvageOption",
    "adr.AccountBasis", "adr.AccountSalvage", "adr.AdrRetiredCost1", "adr.AdrRetireDate1", "adr.AdrRetiredCost2",
    "adr.AdrRetireDate2",
    // The current law's inputs (written by the current-law generator only).
    "BonusElectOut", "VehicleKind", "AcquiredDate", "BonusRateElected"};
constexpr int ColumnCount = sizeof Columns / sizeof Columns[0];
// The columns of the generator of the earlier law.
constexpr int ClassicColumnCount = 30;

// The families, each a way of making one row.
enum Family { MacrsPersonal, MacrsReal, Acrs, AcrsAlternative, Other, RemainingBasis, Units, Adr, Listed,
              FamilyCount };
inline const char* FamilyName(int f) {
  static const char* const names[] = {"MACRS personal", "MACRS real", "ACRS", "ACRS alternative", "other methods",
                                      "remaining basis", "units", "ADR", "listed"};
  return names[f];
}

struct Gen {
  std::mt19937 Rng;
  explicit Gen(uint32_t seed) : Rng(seed) {}
  int Pick(int n) { return static_cast<int>(Rng() % static_cast<uint32_t>(n)); }
  int Between(int lo, int hi) { return lo + Pick(hi - lo + 1); }
  bool Chance(int percent) { return Pick(100) < percent; }
};

inline std::string Date(int y, int m, int d) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

inline std::string Money(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// One row of the family for an asset placed in service on (y, m, d) at cost.
inline std::vector<std::string> Row(Gen& g, const std::string& asset, const std::string& book, int family, int y,
                                    int m, int d, double cost) {
  std::vector<std::string> v(ColumnCount);
  auto set = [&](const char* col, const std::string& value) {
    for (int i = 0; i < ColumnCount; ++i)
      if (std::string(Columns[i]) == col) v[static_cast<size_t>(i)] = value;
  };
  set("AssetNumber", asset);
  set("BookCode", book);
  set("PropertyType", "1245");
  static const int personalLife[] = {36, 60, 84, 120, 180, 240};
  static const int acrsLife[] = {36, 60, 120, 180, 180, 228};
  switch (family) {
    case MacrsPersonal: {
      const int c = g.Pick(6);
      set("MethodCode", g.Chance(20) ? "MDB" : (g.Chance(15) ? "ADS" : "MCR"));
      set("ConventionCode", std::string(1, static_cast<char>('A' + c)));
      set("LifeMonths", std::to_string(personalLife[c]));
      y = std::max(y, 1987);
      // Section 179 expense only in years before the first compared one: the
      // import shares a year's limits and investment across the assets of a
      // book, while the report limits each asset of a projected year on its
      // own, so an asset placed in service in a projected year is limited
      // differently by the two, by design.
      if (y <= 1995 && g.Chance(30)) set("Sec179Elected", Money(std::min(cost, 5000.0 * g.Between(1, 3))));
      break;
    }
    case MacrsReal:
      set("MethodCode", g.Chance(25) ? "MSL" : "MCR");
      set("ConventionCode", std::string(1, static_cast<char>('G' + g.Pick(4))));
      set("PropertyType", "1250");
      set("LifeMonths", g.Chance(50) ? "330" : "468");
      y = std::max(y, 1987);
      break;
    case Acrs:
    case AcrsAlternative: {
      const int c = g.Pick(6);
      set("MethodCode", family == Acrs ? "ACR" : "SLA");
      set("ConventionCode", std::string(1, static_cast<char>('A' + c)));
      if (c >= 4) set("PropertyType", "1250");
      set("LifeMonths", std::to_string(acrsLife[c]));
      y = std::min(std::max(y, 1981), 1986);
      break;
    }
    case Other: {
      static const char* const methods[] = {"SLM", "SYD", "125", "150", "200"};
      set("MethodCode", methods[g.Pick(5)]);
      set("ConventionCode", std::string(1, static_cast<char>('1' + g.Pick(3))));
      set("LifeMonths", std::to_string(12 * g.Between(3, 12)));
      if (g.Chance(50)) set("SwitchCode", "Y");
      if (g.Chance(30)) set("Salvage", Money(cost * 0.1));
      break;
    }
    case RemainingBasis:
      set("MethodCode", g.Chance(50) ? "SLS" : "SYS");
      set("ConventionCode", std::string(1, static_cast<char>('1' + g.Pick(3))));
      set("LifeMonths", std::to_string(12 * g.Between(3, 10)));
      break;
    case Units:
      set("MethodCode", g.Chance(50) ? "UP1" : "UP2");
      set("ConventionCode", "1");
      set("LifeMonths", "60");
      set("uop.TotalUnits", std::to_string(g.Between(1, 10) * 1000));
      set("uop.PeriodUnits", std::to_string(g.Between(0, 900)));
      break;
    case Adr: {
      static const char* const methods[] = {"SLM", "SYD", "200", "150"};
      set("MethodCode", methods[g.Pick(4)]);
      set("ConventionCode", std::string(1, static_cast<char>('4' + g.Pick(3))));
      set("LifeMonths", std::to_string(12 * g.Between(4, 12)));
      const double salvage = g.Chance(50) ? cost * 0.05 : 0;
      if (salvage > 0) set("Salvage", Money(salvage));
      set("adr.SalvageOption", std::to_string(g.Between(0, 4)));
      set("adr.AccountBasis", Money(cost));
      set("adr.AccountSalvage", Money(salvage));
      y = std::min(y, 1980);
      if (g.Chance(40)) {
        set("adr.AdrRetiredCost1", Money(cost * g.Between(1, 4) / 10.0));
        set("adr.AdrRetireDate1", Date(y + g.Between(0, 20), g.Between(1, 12), 15));
      }
      if (g.Chance(25)) {
        set("adr.AdrRetiredCost2", Money(cost * g.Between(1, 3) / 10.0));
        set("adr.AdrRetireDate2", Date(y + g.Between(0, 20), g.Between(1, 12), 10));
      }
      break;
    }
    case Listed: {
      const bool acrs = g.Chance(30);
      set("MethodCode", acrs ? "ACR" : "MCR");
      set("ConventionCode", acrs ? "B" : (g.Chance(70) ? "B" : "C"));
      set("PropertyType", g.Chance(60) ? "AUTO" : "LIST");
      set("LifeMonths", acrs ? "60" : (v[3] == "C" ? "84" : "60"));
      set("BusinessUsePct", std::to_string(g.Between(51, 100)));
      set("280f.ListedLifeMonths", acrs ? "144" : "60");
      set("laser.AltPriorAccum", "0");
      if (acrs) y = std::min(std::max(y, 1984), 1986);
      else y = std::max(y, 1987);
      break;
    }
  }
  set("InServiceDate", Date(y, m, d));
  set("Cost", Money(cost));
  // Business use below full, for some personal property.
  if (family == MacrsPersonal && v[10].empty() && g.Chance(20)) set("BusinessUsePct", std::to_string(g.Between(30, 99)));
  // Investment credit on property of the credit years.
  if (y <= 1986 && family != Units && g.Chance(60)) {
    static const char* const codes[] = {"A", "B", "N", "20", "30"};
    set("itc.ItcCode", codes[g.Pick(5)]);
    set("itc.ItcElection", std::to_string(g.Between(1, 2)));
    if (g.Chance(30)) set("itc.ItcEventDate", Date(y + g.Between(1, 14), g.Between(1, 12), 1));
  }
  // A retirement dated before the first projected year, in one of the six
  // compared years or after them.
  if (g.Chance(35)) {
    const bool transfer = family != Adr && g.Chance(20);
    const int ry = std::max(y, 1993) + g.Between(0, 9);
    set("ret.RetireKind", transfer ? "T" : "S");
    set("ret.RetireDate", Date(ry, g.Between(1, 12), g.Between(1, 28)));
    const bool whole = g.Chance(50);
    set("ret.RetiredCost", Money(whole ? cost : cost * g.Between(1, 9) / 10.0));
    if (!transfer) set("ret.SaleProceeds", Money(cost * g.Between(0, 8) / 10.0));
  }
  return v;
}

// An era of the differential test: the current year of the first entity
// (the compared years are the five after it) and the generator of its
// assets.
struct Era {
  const char* Name;
  int FirstYear;
  bool CurrentLaw;
  uint32_t Seed;  // the default seed
};
inline constexpr Era Classic{"1995", 1995, false, 19951231};
// Compared years 2020 to 2024: the 30 % of 2019 for property acquired before
// 28 September 2017, the 100 % after, the phase-down of 2023 and 2024.
inline constexpr Era CurrentLaw2019{"2019", 2019, true, 20191231};
// Compared years 2022 to 2026: the phase-down to 2026 and the 100 % of
// property acquired after 19 January 2025 (40 % elected for 2025).
inline constexpr Era CurrentLaw2021{"2021", 2021, true, 20211231};

// The families of the current-law generator.
enum CurrentFamily { Machine, Car, HeavySuv, Qip, RealProperty, CurrentFamilyCount };

// What the rows of one current-law asset share: the asset's kind and dates.
struct CurrentAsset {
  int Family = Machine;
  int Class = 0;                 // MACRS class of a machine, 0..5 (3 to 20 years)
  std::string Acquired;          // AcquiredDate, or empty
  bool ElectOut = false;         // BonusElectOut "Y"
  std::string Vehicle;           // VehicleKind
  int Use = 100;                 // business use in percent
  std::string RateElected;       // BonusRateElected
  std::string Sec179;            // Sec179Elected of the tax books, or empty
  // The retirement, the same in every book: kind ("S" sale, "T" transfer,
  // empty none), date, retired cost, proceeds.
  std::string RetireKind, RetireDate, RetiredCost, Proceeds;
};

inline int DateNumber(int y, int m, int d) { return y * 10000 + m * 100 + d; }

// The acquisition date of an asset placed in service on (y, m, d): empty
// (the in-service date counts), the day before or the day of a change of
// the law when the in-service date is after it, or a day up to a year and
// a half before the in-service date.
inline std::string AcquiredFor(Gen& g, int y, int m, int d) {
  const int placed = DateNumber(y, m, d);
  if (g.Chance(30)) return "";
  if (placed >= 20250120 && g.Chance(50)) return g.Chance(50) ? Date(2025, 1, 19) : Date(2025, 1, 20);
  if (placed >= 20170928 && g.Chance(40)) return g.Chance(50) ? Date(2017, 9, 27) : Date(2017, 9, 28);
  int ay = y, am = m - g.Between(0, 18);
  while (am < 1) {
    am += 12;
    --ay;
  }
  return Date(ay, am, std::min(d, g.Between(1, 28)));
}

inline CurrentAsset CurrentAssetFor(Gen& g, int family, int firstYear, int y, int m, int d, double cost) {
  CurrentAsset a;
  a.Family = family;
  a.Class = g.Pick(6);
  a.Acquired = AcquiredFor(g, y, m, d);
  a.ElectOut = g.Chance(20);
  if (family == Car) {
    a.Vehicle = g.Chance(35) ? "T" : "";
    a.Use = g.Chance(35) ? g.Between(20, 50) : g.Between(51, 100);
  } else if (family == HeavySuv) {
    a.Vehicle = "S";
    a.Use = g.Chance(20) ? g.Between(30, 50) : g.Between(51, 100);
  } else if (family == Machine && g.Chance(20)) {
    a.Use = g.Between(30, 99);
  }
  // The 40 % the law lets a taxpayer elect for the first tax year ending
  // after 19 January 2025, on property acquired after that day.
  if (y == 2025 && DateNumber(y, m, d) >= 20250120 && g.Chance(40) &&
      (a.Acquired.empty() || a.Acquired >= "2025-01-20"))
    a.RateElected = "40";
  // Section 179 expense only in years before the first compared one, as in
  // the generator of the earlier law (the import shares a year's limits
  // across a book, the report limits each asset of a projected year alone),
  // more often and larger on heavy sport utility vehicles (their own limit).
  const bool suv = family == HeavySuv;
  if (y <= firstYear && a.Use > 50 && family != Qip && family != RealProperty && g.Chance(suv ? 70 : 30))
    a.Sec179 = Money(std::min(cost * a.Use / 100.0, 5000.0 * g.Between(1, suv ? 8 : 6)));
  // A retirement, whole or partial, from the year placed in service to
  // after the compared years, never before the asset is placed in service.
  if (g.Chance(35)) {
    a.RetireKind = g.Chance(15) ? "T" : "S";
    const int ry = std::max(y, firstYear - 1) + g.Between(0, 7);
    const int rm = ry == y ? g.Between(m, 12) : g.Between(1, 12);
    a.RetireDate = Date(ry, rm, ry == y && rm == m ? g.Between(d, 28) : g.Between(1, 28));
    a.RetiredCost = Money(g.Chance(40) ? cost : cost * g.Between(1, 9) / 10.0);
    if (a.RetireKind == "S") a.Proceeds = Money(cost * g.Between(0, 8) / 10.0);
  }
  return a;
}

// One current-law row of the asset in the book, placed in service on
// (y, m, d) at cost.
inline std::vector<std::string> CurrentLawRow(Gen& g, const std::string& asset, const std::string& book,
                                              const CurrentAsset& a, int y, int m, int d, double cost) {
  std::vector<std::string> v(ColumnCount);
  auto set = [&](const char* col, const std::string& value) {
    for (int i = 0; i < ColumnCount; ++i)
      if (std::string(Columns[i]) == col) v[static_cast<size_t>(i)] = value;
  };
  const bool am = book == "AM", bk = book == "BK";
  set("AssetNumber", asset);
  set("BookCode", book);
  set("PropertyType", "1245");
  if (a.ElectOut) set("BonusElectOut", "Y");
  if (!a.Vehicle.empty()) set("VehicleKind", a.Vehicle);
  if (!a.Acquired.empty()) set("AcquiredDate", a.Acquired);
  if (!a.RateElected.empty()) set("BonusRateElected", a.RateElected);
  if (a.Use < 100) set("BusinessUsePct", std::to_string(a.Use));
  static const int personalLife[] = {36, 60, 84, 120, 180, 240};
  if (!bk) set("Sec179Elected", a.Sec179);
  switch (a.Family) {
    case Machine:
      if (bk && g.Chance(50)) {
        set("MethodCode", "SLM");
        set("ConventionCode", std::string(1, static_cast<char>('1' + g.Pick(3))));
        set("LifeMonths", std::to_string(12 * g.Between(3, 12)));
      } else {
        set("MethodCode", am ? (g.Chance(80) ? "MDB" : "ADS") : (g.Chance(15) ? "MSL" : (g.Chance(10) ? "ADS" : "MCR")));
        set("ConventionCode", std::string(1, static_cast<char>('A' + a.Class)));
        set("LifeMonths", std::to_string(personalLife[a.Class]));
      }
      break;
    case Car:
    case HeavySuv:
      set("PropertyType", a.Family == Car ? "AUTO" : "LIST");
      set("MethodCode", bk ? "SLM" : (am ? "MDB" : (g.Chance(20) ? "MSL" : "MCR")));
      set("ConventionCode", bk ? "1" : "B");
      set("LifeMonths", "60");
      set("280f.ListedLifeMonths", "60");
      set("laser.AltPriorAccum", "0");
      break;
    case Qip:
      set("PropertyType", "QIP");
      set("MethodCode", bk ? "SLM" : (am ? "MDB" : "MCR"));
      set("ConventionCode", bk ? "1" : "E");
      set("LifeMonths", "180");
      break;
    case RealProperty:
      set("MethodCode", bk ? "SLM" : (g.Chance(25) ? "MSL" : "MCR"));
      set("ConventionCode", bk ? "1" : std::string(1, static_cast<char>('G' + g.Pick(4))));
      set("PropertyType", "1250");
      set("LifeMonths", g.Chance(50) ? "330" : "468");
      break;
  }
  set("InServiceDate", Date(y, m, d));
  set("Cost", Money(cost));
  set("ret.RetireKind", a.RetireKind);
  set("ret.RetireDate", a.RetireDate);
  set("ret.RetiredCost", a.RetiredCost);
  set("ret.SaleProceeds", a.Proceeds);
  return v;
}

// A generated current-law asset as the property tests need it.
struct CurrentLawAsset {
  std::string Number;
  int Year = 0, Month = 0, Day = 0;
  double Cost = 0;
  CurrentAsset Shared;
};

// The CSV text of count current-law assets placed in service from four
// years before the era's first year to its last compared year; assets,
// when given, gets each asset.
inline std::string CurrentLawRows(int count, uint32_t seed, int firstYear,
                                  std::vector<CurrentLawAsset>* assets = nullptr) {
  Gen g(seed);
  std::string csv;
  for (int i = 0; i < ColumnCount; ++i) csv += std::string(i ? "," : "") + Columns[i];
  csv += "\n";
  for (int a = 0; a < count; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", a);
    const int family = a % CurrentFamilyCount;
    const int y = g.Between(family == Qip ? std::max(2018, firstYear - 4) : firstYear - 4, firstYear + 5);
    const int m = g.Between(1, 12), d = g.Between(1, 28);
    const double cost = family == HeavySuv ? 100.0 * g.Between(500, 950) : 100.0 * g.Between(10, 2000);
    const CurrentAsset shared = CurrentAssetFor(g, family, firstYear, y, m, d, cost);
    if (assets) assets->push_back({name, y, m, d, cost, shared});
    for (const char* book : {"FD", "BK", "AM"}) {
      const std::vector<std::string> v = CurrentLawRow(g, name, book, shared, y, m, d, cost);
      for (int i = 0; i < ColumnCount; ++i) csv += (i ? "," : "") + v[static_cast<size_t>(i)];
      csv += "\n";
    }
  }
  return csv;
}

// The CSV text of count assets of the earlier law.
inline std::string ImportRows(int count, uint32_t seed) {
  Gen g(seed);
  std::string csv;
  for (int i = 0; i < ClassicColumnCount; ++i) csv += std::string(i ? "," : "") + Columns[i];
  csv += "\n";
  for (int a = 0; a < count; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "G%05d", a);
    const int y = g.Between(1978, 1999), m = g.Between(1, 12), d = g.Between(1, 28);
    const double cost = 100.0 * g.Between(10, 2000);
    for (const char* book : {"FD", "BK", "AM"}) {
      // Book FD takes the families in turn, so that a small run holds each.
      const int family = std::string(book) == "FD" ? a % FamilyCount : g.Pick(FamilyCount);
      const std::vector<std::string> v = Row(g, name, book, family, y, m, d, cost);
      for (int i = 0; i < ClassicColumnCount; ++i) csv += (i ? "," : "") + v[static_cast<size_t>(i)];
      csv += "\n";
    }
  }
  return csv;
}

// The rows of count assets of the era.
inline std::string ImportRows(const Era& era, int count, uint32_t seed) {
  return era.CurrentLaw ? CurrentLawRows(count, seed, era.FirstYear) : ImportRows(count, seed);
}

}  // namespace rollgen
