// Depreciation formulas and the method dispatcher: straight line, declining
// balance, sum of the years' digits, units of production, the method switch,
// the depreciable basis, the declining balance recomputed on a business-use
// basis and the split of an entered amount between a retired and a
// continuing portion.
#include "engine/formulas.h"

#include <cmath>

#include "database/runtime/trace.h"
#include "engine/bonus.h"
#include "engine/context.h"
#include "engine/conventions.h"
#include "util/util.h"

// The investment credit's basis reduction (CMITCDed).
#if __has_include("engine/itc.h")
#include "engine/itc.h"
#else
#endif

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }

// Years of a CMDecbal recomputation never exceed the range of the record's
// year-in-life field; the bound only keeps a nonsense value from looping on.
constexpr double MaxDecbalYears = 32767;

}  // namespace

double CMCalcDep(double family, double life, double basis, double mSL, double units,
                 double mSYD, double monthsInYear, double yearInLife, const std::string& method,
                 double rate, double accumulated, double remaining) {
  TRACEPROC("FADEPR1/CMCalcDep#");
  (void)monthsInYear;  // part of the calling convention; no family uses it
  if (Is(family, 1)) return CMSlCalc(basis, life, mSL);
  if (Is(family, 2)) return CMSydCalc(basis, remaining, mSYD, life);
  if (Is(family, 4)) return CMDBCalc(rate, basis, accumulated, life, mSL);
  if (Is(family, 5)) return CMACRSCalc(life, method, mSYD, basis, yearInLife);
  if (Is(family, 6)) return CMPerCalc(basis, units);
  if (Is(family, 7)) {
    const double b = MaxDbl(0, basis - accumulated);
    return CMSlCalc(b, remaining, mSL);
  }
  if (Is(family, 8)) {
    const double b = MaxDbl(0, basis - accumulated);
    return CMSydCalc(b, remaining, mSYD, remaining);
  }
  return 0;
}

double CMSlCalc(double basis, double life, double months) {
  TRACEPROC("FADEPR1/CMSlCalc#");
  if (Is(life, 0)) return 0;
  return MaxDbl(0, basis * months / life);
}

double CMDBCalc(double rate, double basis, double accumulated, double life, double months) {
  TRACEPROC("FADEPR1/CMDBCalc#");
  if (Is(life, 0)) return 0;
  return MaxDbl(0, (basis - accumulated) * rate * months / life);
}

double CMSydCalc(double basis, double remaining, double months, double life) {
  TRACEPROC("FADEPR1/CMSydCalc#");
  const double firstYearMonths = AssetValue[AV::FirstYearMonths];
  const double l = life / 12;
  // Sum of the digits of a life of L years, fractional years allowed; for a
  // whole L it is L (L + 1) / 2.
  const double s = (std::floor(l) + 1) * ((l - std::floor(l)) + l) / 2;
  ScratchValue[SV::SydDigitSum] = s;
  if (Is(s, 0)) return 0;
  const double k = std::floor(remaining / 12);  // whole years left
  ScratchValue[SV::SydWholeYears] = k;
  if (Is(AssetValue[AV::YearInLife], 1)) return k * firstYearMonths / (s * 12) * basis;
  if (Is(k, 0)) {
    // The last, partial year.
    const double a = (12 - firstYearMonths) * AssetValue[AV::MonthsInTaxYear] / 144;
    ScratchValue[SV::SydPartA] = a;
    return (k + 1) / s * basis * MinDbl(a, months / 12);
  }
  // A tax year straddling two digit-years.
  const double a = (k + 1) * (12 - firstYearMonths) / (s * 12) * basis;
  const double b = k * firstYearMonths / (s * 12) * basis;
  ScratchValue[SV::SydPartA] = a;
  ScratchValue[SV::SydPartB] = b;
  return (a + b) * months / 12;
}

double CMPerCalc(double amount, double fraction) {
  TRACEPROC("FADEPR1/CMPerCalc#");
  return amount * fraction;
}

int CMSwitch(double db, double sl, double syd) {
  TRACEPROC("FADEPR1/CMSwitch%");
  const std::string& code = AssetText[AT::SwitchCode];
  if (code == "1") return CompareTolerant(sl, db) >= 0 ? 1 : 0;
  if (code == "2") return CompareTolerant(syd, db) >= 0 ? 2 : 0;
  if (code == "3") {
    if (CompareTolerant(sl, syd) >= 0) return CompareTolerant(sl, db) >= 0 ? 1 : 0;
    return CompareTolerant(syd, db) >= 0 ? 2 : 0;
  }
  return 0;
}

double CMAdjBasis(double cost, double s179, double other, double credit, double salvage,
                  double addition) {
  TRACEPROC("FADEPR1/CMAdjBasis#");
  // Declining balance reduces the basis by the business-use share only.
  if (Is(CalcFlag[CF::MethodFamily], 4)) other = AssetValue[AV::BusinessUsePct] * other;
  return MaxDbl(0, cost - s179 - other - credit - salvage + addition);
}

namespace {

// The declining-balance rate of an asset now on "SLS" or "SYS", from the
// method it was switched from.
double PriorMethodRate() {
  const std::string& prior = AssetText[AT::PriorMethodCode];
  const std::string& conv = AssetText[AT::ConventionCode];
  const bool realClass = conv == "E" || conv == "F";
  if (prior == "MCR") return realClass ? 1.5 : 2.0;
  // The AMT book's "MDB" of property that took the special allowance ran at
  // the regular rate (engine/bonus.cpp).
  if (prior == "MDB") return NoAmtAdjustmentApplies() ? 2.0 : 1.5;
  if (prior == "150") return 1.5;
  if (prior == "200") return 2.0;
  if (prior == "125") return 1.25;
  if (conv == "A" || conv == "B" || conv == "C" || conv == "D") return 2.0;
  if (realClass) return 1.5;
  return 2.0;
}

// The luxury-auto cap of recovery year j on the business-use share.
double DecbalAutoCap(double j, double use, double s179) {
  const bool before1987 = CompareTolerant(InServiceParts.Julian, StatDate19870101) < 0;
  if (Is(j, 1)) return MaxDbl(0, WorkValue[WV::AutoCapYear1] * use - s179);
  if (before1987 || Is(j, 2)) return WorkValue[WV::AutoCapYear2] * use;
  if (Is(j, 3)) return WorkValue[WV::AutoCapYear3] * use;
  return WorkValue[WV::AutoCapYear4] * use;
}

}  // namespace

namespace {

// The accumulated amount of the years before yearInLife, recomputed year by
// year; `capped` applies the luxury-auto caps of an automobile.
double DecbalRecompute(double cost, double use, double s179, double life, double yearInLife,
                       double creditFlag, bool capped) {
  if (CompareTolerant(yearInLife, 1) <= 0) return 0;

  // Basis: the business-use share less the credit reduction and section 179.
  double c = 0;
  if (Is(creditFlag, 1) && CompareTolerant(use, 0.5) > 0) {
    c = CMITCDed(cost * use - s179, 0, use, AssetValue[AV::ItcRatePctEntered],
                 InServiceYearBeginJulian, InServiceYearEndJulian);
  }
  const double basis = cost * use - c - s179;
  ScratchValue[SV::DecbalCreditReduction] = c;

  const double family = CalcFlag[CF::MethodFamily];
  const double r = (Is(family, 7) || Is(family, 8)) ? PriorMethodRate() : WorkValue[WV::DbRate];
  const std::string& conv = AssetText[AT::ConventionCode];
  const std::string& switchCode = AssetText[AT::SwitchCode];
  const bool switches = switchCode == "1" || switchCode == "2" || switchCode == "3";
  const bool halfYearLife = conv == "5" || conv == "6";
  const bool isAuto = capped && AssetText[AT::PropertyType] == "AUTO";

  double accumulated = 0;
  double remaining = life;
  const double lastYear = MinDbl(yearInLife - 1, MaxDecbalYears);
  for (double j = 1; CompareTolerant(j, lastYear) <= 0; j += 1) {
    const double m = Is(j, 1) ? AssetValue[AV::FirstYearMonths] : 12;
    double d = CMDBCalc(r, basis, accumulated, life, m);
    const double left = MaxDbl(0, basis - accumulated);
    const double rl = halfYearLife ? remaining + 6 : remaining;
    const double s = CMSlCalc(left, rl, m);
    const double y = CMSydCalc(left, rl, m, rl);
    remaining = MaxDbl(0, remaining - m);
    if (switches) {
      const int k = CMSwitch(d, s, y);
      if (k == 1) d = s;
      if (k == 2) d = y;
    }
    if (isAuto) d = MinDbl(d, DecbalAutoCap(j, use, s179));
    accumulated = accumulated + d;
  }
  return accumulated;
}

}  // namespace

double CMDecbal(double cost, double use, double s179, double life, double yearInLife,
                double creditFlag) {
  TRACEPROC("FADEPR1/CMDecbal#");
  return DecbalRecompute(cost, use, s179, life, yearInLife, creditFlag, true);
}

double CMDecbalUncapped(double cost, double use, double s179, double life, double yearInLife,
                        double creditFlag) {
  TRACEPROC("FADEPR1/CMDecbalUncapped#");
  return DecbalRecompute(cost, use, s179, life, yearInLife, creditFlag, false);
}

double CMOvrRetDep(double entered, double f, double m, double months) {
  TRACEPROC("FADEPR1/CMOvrRetDep#");
  // A year of no months, or a wholly retired asset held no months of the
  // year, leaves nothing to share: the retired portion gets 0.
  if (Is(months, 0)) return 0;
  const double x = f * m / months;
  const double weights = (1 - f) + x;
  if (Is(weights, 0)) return 0;
  return entered / weights * x;
}
