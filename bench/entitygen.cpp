// Generated entities (see entitygen.h).
#include "bench/entitygen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using reportfix::AssetSpec;
using reportfix::BookSpec;
using reportfix::EntitySpec;

namespace {

constexpr int CurrentYear = 1995;

double Cents(double v) { return std::round(v * 100.0) / 100.0; }

// Half-year MACRS percentages by recovery year (200 % declining balance for
// 3, 5 and 7 years, 150 % for 15 years), and the 150 % percentages of the
// alternative minimum tax.
const std::vector<double> Macrs3 = {33.33, 44.45, 14.81, 7.41};
const std::vector<double> Macrs5 = {20.00, 32.00, 19.20, 11.52, 11.52, 5.76};
const std::vector<double> Macrs7 = {14.29, 24.49, 17.49, 12.49, 8.93, 8.92, 8.93, 4.46};
const std::vector<double> Macrs15 = {5.00, 9.50, 8.55, 7.70, 6.93, 6.23, 5.90, 5.90,
                                     5.91, 5.90, 5.91, 5.90, 5.91, 5.90, 5.91, 2.95};
const std::vector<double> Amt3 = {25.00, 37.50, 25.00, 12.50};
const std::vector<double> Amt5 = {15.00, 25.50, 17.85, 16.66, 16.66, 8.33};
const std::vector<double> Amt7 = {10.71, 19.13, 15.03, 12.25, 12.25, 12.25, 12.25, 6.13};

// Straight line over n years with the half-year convention, as percents.
std::vector<double> HalfYearSl(int years) {
  std::vector<double> p(static_cast<size_t>(years) + 1, 100.0 / years);
  p.front() = p.back() = 50.0 / years;
  return p;
}

// The figures of the current year from a table of yearly amounts: the
// amounts before it, its own, the months and the remaining life.
struct Stored {
  double Prior = 0, Year = 0, Months = 0, FirstMonths = 0, YearInLife = 0, Remaining = 0;
};

// Yearly amounts of a percentage table applied to cost (cents per year).
std::vector<double> Amounts(const std::vector<double>& pct, double cost) {
  std::vector<double> out;
  for (double p : pct) out.push_back(Cents(cost * p / 100.0));
  return out;
}

// Current-year figures of an asset placed in service in year y0 whose yearly
// amounts are given; halfYear: 6 months in the first and the last year.
Stored FromSchedule(const std::vector<double>& amounts, int y0, double lifeMonths, bool halfYear) {
  Stored s;
  const int yil = CurrentYear - y0 + 1;
  s.YearInLife = yil;
  s.FirstMonths = halfYear ? 6 : 12;
  for (int k = 0; k < yil - 1 && k < static_cast<int>(amounts.size()); ++k) s.Prior += amounts[k];
  s.Prior = Cents(s.Prior);
  const int n = static_cast<int>(amounts.size());
  if (yil <= n) {
    s.Year = amounts[yil - 1];
    s.Months = (halfYear && (yil == 1 || yil == n)) ? 6 : 12;
  }
  const double taken = yil == 1 ? 0 : s.FirstMonths + 12.0 * (yil - 2);
  s.Remaining = std::max(0.0, lifeMonths - taken);
  return s;
}

// Declining balance at rate / life with the switch to straight line.
std::vector<double> DecliningSwitch(double cost, int years, double rate) {
  std::vector<double> out;
  double left = cost;
  for (int k = 0; k < years; ++k) {
    const double db = left * rate / years;
    const double sl = left / (years - k);
    const double d = Cents(std::max(db, sl));
    out.push_back(d);
    left -= d;
  }
  return out;
}

std::vector<double> SumOfDigits(double cost, int years) {
  std::vector<double> out;
  const double sum = years * (years + 1) / 2.0;
  for (int k = 0; k < years; ++k) out.push_back(Cents(cost * (years - k) / sum));
  return out;
}

std::vector<double> StraightLine(double cost, int years) {
  return std::vector<double>(static_cast<size_t>(years), Cents(cost / years));
}

BookSpec Make(const char* book, const char* method, const char* conv, int y0, double life, double cost,
              const Stored& s) {
  BookSpec b;
  b.Book = book;
  b.Method = method;
  b.Convention = conv;
  b.InService = 1010000 + y0;  // January 1 of y0; the half-year tables ignore the month
  b.LifeMonths = life;
  b.Cost = cost;
  b.PriorAccum = s.Prior;
  b.YearDepr = s.Year;
  b.Months = s.Months;
  b.FirstYearMonths = s.FirstMonths;
  b.YearInLife = s.YearInLife;
  b.RemainingLife = s.Remaining;
  return b;
}

BookSpec Kind(BookSpec b, const char* amtKind) {
  b.AmtKind = amtKind;
  return b;
}

struct Rng {
  std::mt19937 gen;
  explicit Rng(uint32_t seed) : gen(seed) {}
  // A whole number in [lo, hi].
  int Range(int lo, int hi) { return lo + static_cast<int>(gen() % static_cast<uint32_t>(hi - lo + 1)); }
};

// MACRS personal property: FD under MCR, BK straight line half year, AM
// 150 % declining balance (an adjustment item).
AssetSpec MacrsPersonal(Rng& r, const char* conv, int years, const std::vector<double>& fd,
                        const std::vector<double>& amt, int y0) {
  const double cost = r.Range(5, 500) * 100.0;
  const double life = years * 12.0;
  AssetSpec a;
  a.Books.push_back(Make("FD", "MCR", conv, y0, life, cost, FromSchedule(Amounts(fd, cost), y0, life, true)));
  a.Books.push_back(
      Make("BK", "SLM", "2", y0, life, cost, FromSchedule(Amounts(HalfYearSl(years), cost), y0, life, true)));
  a.Books.push_back(
      Kind(Make("AM", "MDB", conv, y0, life, cost, FromSchedule(Amounts(amt, cost), y0, life, true)), "M"));
  return a;
}

// The kinds and their shares of the register (per thousand).
struct KindRow {
  const char* Name;
  int Share;
};
// The detail-record kinds come in about the sample entity's proportions
// (listed property and cars 7 %, investment credit 5 %, units of
// production 2.5 %, ADR 4 %), and long-lived real property projects for
// 30 to 40 years.
const KindRow Kinds[] = {
    {"MACRS 5-year", 175},          {"MACRS 7-year", 145},
    {"MACRS 3-year", 70},           {"MACRS 15-year", 45},
    {"Nonresidential real", 70},    {"Straight line", 80},
    {"Declining balance", 40},      {"Sum of the years' digits", 30},
    {"ACRS 5-year, depreciated", 30}, {"ACRS 15-year utility", 30},
    {"Section 179 expense", 30},    {"Sold in 1997", 30},
    {"In service next year", 20},   {"Two books only", 10},
    {"Listed car", 40},             {"Listed property", 30},
    {"Investment credit", 30},      {"Units of production", 25},
    {"ADR vintage account", 40},    {"Long-lived real", 30},
};
constexpr int KindCount = sizeof(Kinds) / sizeof(Kinds[0]);

int PickKind(Rng& r) {
  int roll = r.Range(0, 999);
  for (int k = 0; k < KindCount; ++k) {
    if (roll < Kinds[k].Share) return k;
    roll -= Kinds[k].Share;
  }
  return 0;
}

AssetSpec MakeAsset(Rng& r, int kind) {
  switch (kind) {
    case 0: return MacrsPersonal(r, "B", 5, Macrs5, Amt5, r.Range(1987, 1995));
    case 1: return MacrsPersonal(r, "C", 7, Macrs7, Amt7, r.Range(1987, 1995));
    case 2: return MacrsPersonal(r, "A", 3, Macrs3, Amt3, r.Range(1987, 1995));
    case 3: return MacrsPersonal(r, "E", 15, Macrs15, Macrs15, r.Range(1987, 1995));
    case 4: {
      // Buildings: 39 years in service from 1994, 31.5 years before; the
      // books straight line over 40 years.
      const int y0 = r.Range(1987, 1995);
      const double cost = r.Range(100, 2000) * 1000.0;
      const double life = y0 >= 1994 ? 468 : 378;
      const char* conv = y0 >= 1994 ? "I" : "H";
      AssetSpec a;
      a.Books.push_back(
          Make("FD", "MCR", conv, y0, life, cost, FromSchedule(StraightLine(cost, static_cast<int>(life / 12)), y0, life, false)));
      a.Books.push_back(Make("BK", "SLM", "1", y0, 480, cost, FromSchedule(StraightLine(cost, 40), y0, 480, false)));
      a.Books.push_back(
          Kind(Make("AM", "ADS", conv, y0, 480, cost, FromSchedule(StraightLine(cost, 40), y0, 480, false)), "M"));
      return a;
    }
    case 5: {
      const int y0 = r.Range(1987, 1995);
      const int years = r.Range(3, 10);
      const double cost = r.Range(5, 300) * 100.0;
      const double life = years * 12.0;
      const Stored s = FromSchedule(StraightLine(cost, years), y0, life, false);
      AssetSpec a;
      for (const char* b : {"FD", "BK", "AM"}) a.Books.push_back(Make(b, "SLM", "1", y0, life, cost, s));
      return a;
    }
    case 6: {
      const int y0 = r.Range(1990, 1995);
      const int years = r.Range(4, 8);
      const double cost = r.Range(10, 400) * 100.0;
      const double life = years * 12.0;
      const Stored db = FromSchedule(DecliningSwitch(cost, years, 2.0), y0, life, false);
      AssetSpec a;
      BookSpec fd = Make("FD", "200", "1", y0, life, cost, db);
      fd.Switch = "1";
      BookSpec am = fd;
      am.Book = "AM";
      a.Books.push_back(fd);
      a.Books.push_back(Make("BK", "SLM", "1", y0, life, cost, FromSchedule(StraightLine(cost, years), y0, life, false)));
      a.Books.push_back(am);
      return a;
    }
    case 7: {
      const int y0 = r.Range(1990, 1995);
      const int years = r.Range(3, 7);
      const double cost = r.Range(10, 400) * 100.0;
      const double life = years * 12.0;
      const Stored sl = FromSchedule(StraightLine(cost, years), y0, life, false);
      AssetSpec a;
      a.Books.push_back(Make("FD", "SYD", "1", y0, life, cost, FromSchedule(SumOfDigits(cost, years), y0, life, false)));
      a.Books.push_back(Make("BK", "SLM", "1", y0, life, cost, sl));
      a.Books.push_back(Make("AM", "SLM", "1", y0, life, cost, sl));
      return a;
    }
    case 8: {
      // ACRS 5-year property of 1984-1986: fully depreciated before the
      // current year, still on the register.
      const int y0 = r.Range(1984, 1986);
      const double cost = r.Range(5, 300) * 100.0;
      Stored done;
      done.Prior = cost;
      done.FirstMonths = 12;
      done.YearInLife = CurrentYear - y0 + 1;
      AssetSpec a;
      a.Books.push_back(Make("FD", "ACR", "B", y0, 60, cost, done));
      a.Books.push_back(Make("BK", "SLM", "1", y0, 60, cost, done));
      a.Books.push_back(Make("AM", "ACR", "B", y0, 60, cost, done));
      return a;
    }
    case 9: {
      // ACRS 15-year public utility property of 1986: 6 % a year from the
      // tenth recovery year; 64 % taken before.
      const double cost = r.Range(20, 500) * 1000.0;
      Stored acrs;
      acrs.Prior = Cents(cost * 0.64);
      acrs.Year = Cents(cost * 0.06);
      acrs.Months = acrs.FirstMonths = 12;
      acrs.YearInLife = 10;
      acrs.Remaining = 72;
      Stored sl;
      sl.Prior = Cents(cost * 0.6);
      sl.Year = Cents(cost / 15);
      sl.Months = sl.FirstMonths = 12;
      sl.YearInLife = 10;
      sl.Remaining = 72;
      AssetSpec a;
      a.Books.push_back(Make("FD", "ACR", "D", 1986, 180, cost, acrs));
      a.Books.push_back(Make("BK", "SLM", "1", 1986, 180, cost, sl));
      a.Books.push_back(Make("AM", "ACR", "D", 1986, 180, cost, acrs));
      return a;
    }
    case 10: {
      // MACRS 5-year property of the current year with part of its cost
      // expensed under section 179 in the regular-tax book.
      AssetSpec a = MacrsPersonal(r, "B", 5, Macrs5, Amt5, CurrentYear);
      BookSpec& fd = a.Books[0];
      fd.Sec179 = std::min(17500.0, Cents(fd.Cost * r.Range(20, 80) / 100.0));
      fd.YearDepr = Cents((fd.Cost - fd.Sec179) * 0.20);
      return a;
    }
    case 11: {
      // Sold in the middle of 1997 in every book.
      AssetSpec a = r.Range(0, 1) == 0 ? MacrsPersonal(r, "B", 5, Macrs5, Amt5, r.Range(1991, 1995))
                                        : MacrsPersonal(r, "C", 7, Macrs7, Amt7, r.Range(1989, 1995));
      for (BookSpec& b : a.Books) b.RetireDate = 6301997;
      return a;
    }
    case 12: {
      // Bought after the current year: leading years of no depreciation.
      const double cost = r.Range(5, 500) * 100.0;
      Stored none;
      AssetSpec a;
      a.Books.push_back(Make("FD", "MCR", "B", 1996, 60, cost, none));
      a.Books.push_back(Make("BK", "SLM", "2", 1996, 60, cost, none));
      a.Books.push_back(Kind(Make("AM", "MDB", "B", 1996, 60, cost, none), "M"));
      for (BookSpec& b : a.Books) b.InService = 3011996;
      return a;
    }
    case 14:
    case 15: {
      // Listed property: cars (five-year MACRS, the luxury-auto caps) and
      // computers, used partly for business, with their 280F and laser
      // records in every book.
      const bool car = kind == 14;
      AssetSpec a = MacrsPersonal(r, "B", 5, Macrs5, Amt5, r.Range(1991, 1995));
      const double pct = r.Range(55, 100);
      for (BookSpec& b : a.Books) {
        b.PropertyType = car ? "AUTO" : "LIST";
        b.BusinessPct = pct;
        b.ListedLifeMonths = 60;
        b.YearDepr = Cents(b.YearDepr * pct / 100.0);
        b.PriorAccum = Cents(b.PriorAccum * pct / 100.0);
      }
      return a;
    }
    case 16: {
      // Investment credit on ACRS property of 1984-1986 (five or fifteen
      // years) under either election.
      const bool fifteen = r.Range(0, 2) == 0;
      const int y0 = fifteen ? 1986 : r.Range(1985, 1986);
      const double cost = r.Range(10, 400) * 100.0;
      const int years = fifteen ? 15 : 5;
      const double life = years * 12.0;
      const Stored s = FromSchedule(StraightLine(cost, years), y0, life, false);
      AssetSpec a;
      for (const char* b : {"FD", "BK", "AM"}) {
        BookSpec bs = Make(b, std::string(b) == "BK" ? "SLM" : "ACR", std::string(b) == "BK" ? "1" : (fifteen ? "D" : "B"),
                           y0, life, cost, s);
        bs.ItcCode = fifteen ? "A" : "B";
        bs.ItcElection = r.Range(1, 2);
        a.Books.push_back(bs);
      }
      return a;
    }
    case 17: {
      // Units of production: machines depreciated by the units they make.
      const int y0 = r.Range(1990, 1995);
      const double cost = r.Range(20, 400) * 100.0;
      const double total = r.Range(5, 50) * 1000.0;
      const double period = std::floor(total * r.Range(5, 20) / 100.0);
      Stored s;
      s.Prior = Cents(std::min(cost, cost * period / total * (CurrentYear - y0)));
      s.Year = Cents(std::min(cost - s.Prior, cost * period / total));
      s.Months = s.FirstMonths = 12;
      s.YearInLife = CurrentYear - y0 + 1;
      s.Remaining = 60;
      AssetSpec a;
      for (const char* b : {"FD", "BK", "AM"}) {
        BookSpec bs = Make(b, "UP1", "1", y0, 60, cost, s);
        bs.UnitsTotal = total;
        bs.UnitsPeriod = period;
        a.Books.push_back(bs);
      }
      return a;
    }
    case 18: {
      // ADR vintage accounts of 1978-1980 with class lives of 20 to 30
      // years, straight line or declining balance, a salvage option each.
      const int y0 = r.Range(1978, 1980);
      const int years = r.Range(20, 30);
      const double cost = r.Range(50, 1000) * 1000.0;
      const double life = years * 12.0;
      const Stored s = FromSchedule(StraightLine(cost, years), y0, life, false);
      static const char* const conventions[] = {"4", "5", "6"};
      const char* conv = conventions[r.Range(0, 2)];
      const std::string option = std::to_string(r.Range(0, 4));
      AssetSpec a;
      for (const char* b : {"FD", "BK", "AM"}) {
        BookSpec bs = Make(b, std::string(b) == "FD" && r.Range(0, 1) == 0 ? "200" : "SLM", conv, y0, life, cost, s);
        bs.PropertyType = "1250";
        bs.Adr = true;
        bs.AdrSalvageOption = option;
        if (r.Range(0, 1) == 0) bs.Salvage = Cents(cost * 0.05);
        if (y0 <= 1980 && r.Range(0, 3) == 0) bs.ItcCode = "A";
        a.Books.push_back(bs);
      }
      return a;
    }
    case 19: {
      // Buildings of the last years: residential rental property over
      // 27.5 years or nonresidential over 39, the books over 40 years, so
      // the projection runs for 30 to 40 years.
      const int y0 = r.Range(1993, 1995);
      const bool residential = r.Range(0, 1) == 0;
      const double cost = r.Range(200, 5000) * 1000.0;
      const double life = residential ? 330 : 468;
      const char* conv = residential ? "G" : "I";
      AssetSpec a;
      a.Books.push_back(Make("FD", "MCR", conv, y0, life, cost,
                             FromSchedule(StraightLine(cost, static_cast<int>(life / 12)), y0, life, false)));
      a.Books.push_back(Make("BK", "SLM", "1", y0, 480, cost, FromSchedule(StraightLine(cost, 40), y0, 480, false)));
      a.Books.push_back(
          Kind(Make("AM", "ADS", conv, y0, 480, cost, FromSchedule(StraightLine(cost, 40), y0, 480, false)), "M"));
      for (BookSpec& b : a.Books) b.PropertyType = "1250";
      return a;
    }
    default: {
      // Kept in the regular-tax and accounting books only.
      AssetSpec a = MacrsPersonal(r, "C", 7, Macrs7, Amt7, r.Range(1987, 1995));
      a.Books.pop_back();
      return a;
    }
  }
}

}  // namespace

int GenKindCount() { return KindCount; }
const char* GenKindName(int kind) { return kind >= 0 && kind < KindCount ? Kinds[kind].Name : ""; }

EntitySpec GenerateEntitySpec(int count, uint32_t seed, GenSummary& summary) {
  summary = GenSummary{};
  Rng r(seed);
  EntitySpec e;
  e.Name = "GENERATED ENTITY";
  e.Assets.reserve(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    const int kind = PickKind(r);
    AssetSpec a = MakeAsset(r, kind);
    char number[16];
    std::snprintf(number, sizeof number, "G%07d", i + 1);
    a.Number = number;
    a.Description = Kinds[kind].Name;
    e.Assets.push_back(std::move(a));
    ++summary.Kinds[kind];
    ++summary.Assets;
  }
  return e;
}

int GenerateEntity(const std::string& dosPath, int count, uint32_t seed, GenSummary& summary) {
  const EntitySpec spec = GenerateEntitySpec(count, seed, summary);
  return reportfix::BuildEntity(dosPath, spec);
}
