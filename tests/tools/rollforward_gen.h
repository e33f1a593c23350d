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
// The same seed and count always give the same rows (std::mt19937, plain
// modulo arithmetic).
#pragma once
#include <cstdint>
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
    "adr.AdrRetireDate2"};
constexpr int ColumnCount = sizeof Columns / sizeof Columns[0];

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

// The CSV text of count assets.
inline std::string ImportRows(int count, uint32_t seed) {
  Gen g(seed);
  std::string csv;
  for (int i = 0; i < ColumnCount; ++i) csv += std::string(i ? "," : "") + Columns[i];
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
      for (int i = 0; i < ColumnCount; ++i) csv += (i ? "," : "") + v[static_cast<size_t>(i)];
      csv += "\n";
    }
  }
  return csv;
}

}  // namespace rollgen
