// Recovery conventions (the months of depreciation of the year) and the
// statutory ACRS percentages.
#include "engine/conventions.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/formulas.h"
#include "engine/tables.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }

// Shorthands for the slots these rules work on.
double& FirstYearMonths() { return AssetValue[AV::FirstYearMonths]; }
double& MonthsDepreciated() { return AssetValue[AV::MonthsDepreciated]; }
double& RetireMonths() { return AssetValue[AV::RetireMonths]; }
double MonthsInTaxYear() { return AssetValue[AV::MonthsInTaxYear]; }
bool FirstYear() { return Is(CalcFlag[CF::FirstYearFlag], 1); }
double RetireFlag() { return CalcFlag[CF::RetireFlag]; }

// A rule's value as a table subscript: whole values as they are; anything
// beyond the 16-bit range reads 0 from the table (never outside it).
int Sub(double v) { return RoundToInt16(v); }

// The last index 1..37 of "tblsl" whose period, rounded to 1 place, equals
// life / 12 rounded to 1 place; 0 when none does.
int PeriodIndex(double life) {
  const double years = BRound(life / 12, 1);
  int k = 0;
  for (int i = 1; i <= 37; ++i)
    if (Is(years, BRound(tblsl(i), 1))) k = i;
  return k;
}

// A whole-percent and a tenths table value as a fraction.
double Whole(int v) { return v * 0.01; }
double Tenths(int v) { return v * 0.01 / 10; }

bool InServiceBefore(double statDate) { return CompareTolerant(InServiceParts.Julian, statDate) < 0; }

}  // namespace

void FIRSTACT() {
  TRACEPROC("FADEPR1/FIRSTACT");
  if (Is(RetireFlag(), 1) && FirstYear())
    FirstYearMonths() = CMMnthCnt(InServiceParts.Month, RetireParts.Month);
  else
    FirstYearMonths() = CMMnthCnt(InServiceParts.Month, TaxYearEndParts.Month);
}

int CMActServ(double pm, double rm, double fm) {
  TRACEPROC("FADEPR1/CMActServ%");
  if (!Is(RetireFlag(), 0)) {
    if (Is(RetireFlag(), 1) && FirstYear())
      RetireMonths() = FirstYearMonths();
    else if (FirstYear())
      RetireMonths() = CMMnthCnt(pm, rm);
    else
      RetireMonths() = CMMnthCnt(fm, rm);
  }
  if (!Is(RetireFlag(), 1)) MonthsDepreciated() = FirstYear() ? FirstYearMonths() : MonthsInTaxYear();
  return 0;
}

void OTHHALF() {
  TRACEPROC("FADEPR1/OTHHALF");
  if (Is(FirstYearMonths(), 0))
    FirstYearMonths() = FirstYear() ? MonthsInTaxYear() : 12;
  else
    OthHalfFlag = 1;
  if (!Is(RetireFlag(), 1)) MonthsDepreciated() = FirstYear() ? FirstYearMonths() : MonthsInTaxYear();
}

double CMMidQtr1(double day, const std::string& kind) {
  TRACEPROC("FADEPR1/CMMidQtr1#");
  if (CompareTolerant(day, 0) <= 0 || CompareTolerant(day, QuarterTable(1, 4)) > 0) return 0;
  for (int q = 1; q <= 4; ++q) {
    if (CompareTolerant(QuarterTable(1, q), day) >= 0) {
      if (kind == "A") return QuarterTable(2, q);
      if (kind == "D") return QuarterTable(3, q);
      return 0;
    }
  }
  return 0;
}

namespace {

// The quarter table gives the quarters' last days of a common year. Day
// numbers are therefore counted as in a common year: a 29 February inside the
// count would move 31 March of a leap year into the second quarter and 31
// December (day 366) into no quarter at all, losing the year's months.
// The retirement's day number, counted by Julian days, is taken one day back
// when a 29 February lies between the tax year's first day and the retirement.
double CommonYearDay(double day, const DateParts& from, const DateParts& to) {
  for (double year : {from.Year, to.Year}) {
    if (CMLeapYr(year) != 1) continue;
    const double leapDay = CMToJulian(2290000 + year);
    if (CompareTolerant(leapDay, from.Julian) >= 0 && CompareTolerant(leapDay, to.Julian) <= 0)
      return day - 1;
    if (Is(from.Year, to.Year)) break;
  }
  return day;
}

// The day number by which the quarter table places a date of the tax year
// in its quarter. A tax year that begins on the first of a month has the
// quarters of its own months (a year beginning in July: July to September,
// October to December, ...), so the date is placed by its month, as the
// last day of its quarter; counting days instead would move the last days
// of a quarter whose months are longer than those of the table's calendar
// quarter into the next quarter (30 September is day 92 of a July year).
// Any other year is placed by its day number.
double QuarterDay(const DateParts& date, double dayNumber) {
  if (!Is(TaxYearBeginParts.Day, 1)) return dayNumber;
  const double c = CMMnthCnt(TaxYearBeginParts.Month, date.Month);  // month of the tax year, 1..12
  if (CompareTolerant(c, 1) < 0 || CompareTolerant(c, 12) > 0) return dayNumber;
  const int quarter = static_cast<int>(std::floor((c - 1) / 3)) + 1;
  return QuarterTable(1, quarter);
}

// Months of the year of disposition under the mid-quarter convention.
void MidQuarterRetireMonths() {
  const double r = RetireParts.Julian - TaxYearBeginParts.Julian + 1;
  RetireMonths() = CMMidQtr1(QuarterDay(RetireParts, CommonYearDay(r, TaxYearBeginParts, RetireParts)), "D");
}

void MacrsHalfYear() {
  if (Is(FirstYearMonths(), 0) || FirstYear()) FirstYearMonths() = CMFirstHlf();
  if (FirstYear()) {
    MonthsDepreciated() = FirstYearMonths();
  } else {
    if (!Is(RetireFlag(), 1)) MonthsDepreciated() = MonthsInTaxYear();
    if (!Is(RetireFlag(), 0)) RetireMonths() = MonthsInTaxYear() / 2;
  }
}

void MacrsMidQuarter() {
  if (!Is(FirstYearMonths(), 0) && !FirstYear()) {
    // The stored whole-month figure: take the half month off again.
    FirstYearMonths() = MaxDbl(0, FirstYearMonths() - 0.5);
    OthHalfFlag = 1;
  } else {
    // The day of the tax year on which the asset was placed in service,
    // counted as in a common year (see CommonYearDay): no leap day, and a
    // 29 February itself counts as the 28th (else, as the last day of a
    // March-to-February year, it would be day 366 and in no quarter).
    const double c = CMMnthCnt(TaxYearBeginParts.Month, InServiceParts.Month);
    const double day = Is(InServiceParts.Month, 2) ? MinDbl(InServiceParts.Day, 28) : InServiceParts.Day;
    const double d = CMDayNYr(TaxYearBeginParts.Month, TaxYearBeginParts.Day,
                              InServiceParts.Month, day, c, 0);
    FirstYearMonths() = CMMidQtr1(QuarterDay(InServiceParts, d), "A");
  }
  if (!Is(RetireFlag(), 0)) MidQuarterRetireMonths();
  if (!FirstYear()) {
    if (!Is(RetireFlag(), 0)) MidQuarterRetireMonths();
    if (!Is(RetireFlag(), 1)) MonthsDepreciated() = MonthsInTaxYear();
    return;
  }
  if (CompareTolerant(TaxYearEndParts.Julian, StatDate19910130) > 0) {
    RetireMonths() = 0;
    MonthsDepreciated() = Is(RetireFlag(), 1) ? 0 : FirstYearMonths();
    return;
  }
  // First year of a tax year ending on or before 30 January 1991.
  if (!Is(RetireFlag(), 0)) MidQuarterRetireMonths();
  if (!Is(RetireFlag(), 1)) MonthsDepreciated() = FirstYearMonths();
  if (Is(RetireFlag(), 1)) {
    FirstYearMonths() = FirstYearMonths() + RetireMonths() - MonthsInTaxYear();
    RetireMonths() = FirstYearMonths();
  } else if (Is(RetireFlag(), 2)) {
    // The months between the two quarter midpoints.
    RetireMonths() = FirstYearMonths() + RetireMonths() - MonthsInTaxYear();
  }
}

void MacrsMidMonth() {
  if (Is(FirstYearMonths(), 0) || FirstYear()) FIRSTACT();
  CMActServ(InServiceParts.Month, RetireParts.Month, TaxYearBeginParts.Month);
  if (FirstYear()) {
    if (!Is(RetireFlag(), 0)) RetireMonths() = MaxDbl(0, RetireMonths() - 1);
    const double cut = Is(RetireFlag(), 1) ? 1 : 0.5;
    FirstYearMonths() = MaxDbl(0, FirstYearMonths() - cut);
    MonthsDepreciated() = MaxDbl(0, MonthsDepreciated() - cut);
  } else {
    if (!Is(RetireFlag(), 0)) RetireMonths() = MaxDbl(0, RetireMonths() - 0.5);
    if (Is(RetireFlag(), 1)) MonthsDepreciated() = MaxDbl(0, MonthsDepreciated() - 0.5);
    FirstYearMonths() = MaxDbl(0, FirstYearMonths() - 0.5);
  }
}

}  // namespace

int CMMCRServ() {
  TRACEPROC("FADEPR1/CMMCRServ%");
  OthHalfFlag = 0;
  if (MacrsPersonal == 1) {
    if (AssetText[AT::MidQuarterFlag] != "Y")
      MacrsHalfYear();
    else
      MacrsMidQuarter();
  }
  if (MacrsReal == 1) MacrsMidMonth();
  return 0;
}

int CMACRServ(double pisJulian, double midMonthStart) {
  TRACEPROC("FADEPR1/CMACRServ%");
  if (AcrsPersonal == 1) {
    if (Is(FirstYearMonths(), 0) || FirstYear()) {
      const bool half = AssetText[AT::ForeignUseFlag] == "Y" || AssetText[AT::MethodCode] == "SLA";
      if (FirstYear())
        FirstYearMonths() = half ? MonthsInTaxYear() / 2 : MonthsInTaxYear();
      else
        FirstYearMonths() = half ? 6 : 12;
    }
    // No retirement months: ACRS personal property gets no depreciation in
    // the year of its disposition.
    MonthsDepreciated() = FirstYear() ? FirstYearMonths() : MonthsInTaxYear();
    return 0;
  }
  if (AcrsReal == 1) {
    if (Is(FirstYearMonths(), 0) || FirstYear()) FIRSTACT();
    // Mid-month convention for class "F" placed in service from 23 June 1984,
    // else full months.
    const bool midMonth =
        AssetText[AT::ConventionCode] == "F" && CompareTolerant(pisJulian, midMonthStart) >= 0;
    const double m = midMonth ? 0.5 : 1;
    if (midMonth) FirstYearMonths() = MaxDbl(0, FirstYearMonths() - 0.5);
    CMActServ(InServiceParts.Month, RetireParts.Month, TaxYearBeginParts.Month);
    const bool wholeFirstYearRetirement = FirstYear() && Is(RetireFlag(), 1);
    if (!Is(RetireFlag(), 0) && !wholeFirstYearRetirement)
      RetireMonths() = MaxDbl(0, RetireMonths() - m);
    return 0;
  }
  return -1;
}

namespace {

int OtherFullMonth() {
  if (Is(FirstYearMonths(), 0) || FirstYear()) {
    FIRSTACT();
    if (CompareTolerant(InServiceParts.Day, 15) > 0) {
      if (Is(InServiceParts.Month, TaxYearEndParts.Month)) {
        // Placed in service after the 15th of the tax year's last month: the
        // life starts with the next tax year.
        const double yearInLife = AssetValue[AV::YearInLife];
        FirstYearMonths() = Is(yearInLife, 0) ? 0 : Is(yearInLife, 1) ? MonthsInTaxYear() : 12;
      } else {
        FirstYearMonths() = MaxDbl(0, FirstYearMonths() - 1);
      }
    }
    if (Is(RetireFlag(), 1) && FirstYear() && CompareTolerant(RetireParts.Day, 16) < 0)
      FirstYearMonths() = MaxDbl(0, FirstYearMonths() - 1);
  }
  const int result = CMActServ(InServiceParts.Month, RetireParts.Month, TaxYearBeginParts.Month);
  if (!Is(RetireFlag(), 0)) {
    if ((!FirstYear() || Is(RetireFlag(), 2)) && CompareTolerant(RetireParts.Day, 16) < 0)
      RetireMonths() = MaxDbl(0, RetireMonths() - 1);
    if (FirstYear() && Is(RetireFlag(), 2) && CompareTolerant(InServiceParts.Day, 15) > 0)
      RetireMonths() = MaxDbl(0, RetireMonths() - 1);
  }
  return result;
}

void OtherHalfYear() {
  if (FirstYear() && Is(RetireFlag(), 1)) return;  // wholly retired in its first year
  if (Is(FirstYearMonths(), 0) || FirstYear()) FirstYearMonths() = CMFirstHlf();
  if (!Is(RetireFlag(), 0)) RetireMonths() = MonthsInTaxYear() / 2;
  if (FirstYear())
    MonthsDepreciated() = FirstYearMonths();
  else if (!Is(RetireFlag(), 1))
    MonthsDepreciated() = MonthsInTaxYear();
}

void OtherModifiedHalfYear() {
  double p = CMMnthCnt(TaxYearBeginParts.Month, InServiceParts.Month);
  if (Is(p, 13)) p = 1;
  OTHHALF();
  const double half = std::floor(MonthsInTaxYear() / 2);
  if (FirstYear() && CompareTolerant(p, half) > 0) {
    // Placed in service in the second half of the tax year.
    if (Is(OthHalfFlag, 0)) {
      FirstYearMonths() = 0;
      MonthsDepreciated() = 0;
    }
    return;
  }
  if (!Is(RetireFlag(), 0)) {
    const double r = CMMnthCnt(TaxYearBeginParts.Month, RetireParts.Month);
    RetireMonths() = CompareTolerant(r, half) > 0 ? MonthsInTaxYear() : 0;
    if (Is(RetireFlag(), 1) && FirstYear()) {
      if (Is(OthHalfFlag, 1))
        RetireMonths() = FirstYearMonths();
      else
        FirstYearMonths() = RetireMonths();
    }
  }
}

}  // namespace

int CMOthServ() {
  TRACEPROC("FADEPR1/CMOthServ%");
  OthHalfFlag = 0;
  const std::string& conv = AssetText[AT::ConventionCode];
  if (conv == "1") return OtherFullMonth();
  if (conv == "2") OtherHalfYear();
  if (conv == "3") OtherModifiedHalfYear();
  return 0;
}

namespace {

// The regular (domestic) ACRS percentage, as a fraction.
double RegularAcrsPct(double life, double year, double pm) {
  const std::string& conv = AssetText[AT::ConventionCode];
  if (conv == "A") return Whole(acr3(Sub(MinDbl(year, 3))));
  if (conv == "B") return Whole(acr5(Sub(MinDbl(year, 5))));
  if (conv == "C") return Whole(acr10(Sub(MinDbl(year, 10))));
  if (conv == "D") return Whole(acrpub(Sub(MinDbl(year, 15))));
  const bool before850509 = InServiceBefore(StatDate19850509);
  if (conv == "E") {
    // Low-income housing.
    double y = year;
    if (CompareTolerant(year, 15) > 0)
      y = (Is(pm, 1) || (Is(pm, 2) && before850509)) ? 15 : 16;
    return before850509 ? Whole(acrlow(Sub(y), Sub(pm))) : Tenths(acrlow2(Sub(y), Sub(pm)));
  }
  if (conv == "F") {
    if (Is(life, 180)) {
      double y = year;
      if (CompareTolerant(year, 15) > 0) y = (Is(pm, 1) || Is(pm, 2)) ? 15 : 16;
      return Whole(acrrp(Sub(y), Sub(pm)));
    }
    if (Is(life, 216)) {
      // 18-year property: full months from 16 March 1984 to 22 June 1984,
      // mid-month from 23 June 1984; earlier in-service dates have no table.
      const bool fullMonthPeriod = !InServiceBefore(StatDate19840316) && InServiceBefore(StatDate19840623);
      double y = year;
      if (CompareTolerant(year, 18) > 0) y = (Is(pm, 1) || (Is(pm, 2) && fullMonthPeriod)) ? 18 : 19;
      if (fullMonthPeriod) return Tenths(acr18NMM(Sub(y), Sub(pm)));
      if (!InServiceBefore(StatDate19840623)) return Tenths(acr18mm(Sub(y), Sub(pm)));
      return 0;
    }
    if (Is(life, 228)) return Tenths(acr19(Sub(MinDbl(year, 20)), Sub(pm)));
    return 0;
  }
  return 0;
}

// The ACRS percentage of property used predominantly outside the country.
double ForeignAcrsPct(double life, double year, double pm) {
  if (AcrsPersonal == 1) {
    const int k = PeriodIndex(life);
    if (k == 0) return 0;
    return Whole(acrfpers(k, Sub(year)));
  }
  if (AcrsReal == 1) {
    double y = CompareTolerant(year, 35) > 0 ? 36 : year;
    if (Is(y, 36) && Is(pm, 1)) y = 35;
    if (InServiceBefore(StatDate19840623)) return Whole(acrfreal(Sub(y), Sub(pm)));
    if (InServiceBefore(StatDate19850509)) return acrfrel1(Sub(y), Sub(pm)) * 0.01;
    const std::string& conv = AssetText[AT::ConventionCode];
    if (conv == "E") return Tenths(acrfrel3(Sub(y), Sub(pm)));
    if (conv == "F") return Tenths(acrfrel2(Sub(y), Sub(pm)));
  }
  return 0;
}

}  // namespace

double CMACRSCalc(double life, const std::string& method, double months, double basis,
                  double year) {
  TRACEPROC("FADEPR1/CMACRSCalc#");
  ResultValue[RV::AcrsYearPct] = 0;
  double pm = 0;
  if (method == "SLA" || AcrsReal == 1) {
    // The month of the tax year in which the asset was placed in service.
    pm = 13 - BRound(FirstYearMonths(), 0);
    ScratchValue[SV::AcrsInServiceMonth] = pm;
  }
  const bool possible = CompareTolerant(year, 0) > 0 && CompareTolerant(FirstYearMonths(), 0) > 0 &&
                        CompareTolerant(FirstYearMonths(), 12) <= 0;
  if (possible) {
    if (method == "SLA") {
      ResultValue[RV::AcrsYearPct] = CMACRSL(life, pm, year);
      // The month is the scratch slot's value: moved to 12 by CMACRSL, the
      // slot holds 12 too.
      ScratchValue[SV::AcrsInServiceMonth] = pm;
    } else if (AssetText[AT::ForeignUseFlag] != "Y")
      ResultValue[RV::AcrsYearPct] = RegularAcrsPct(life, year, pm);
    else
      ResultValue[RV::AcrsYearPct] = ForeignAcrsPct(life, year, pm);
  }
  const double t = CMPerCalc(basis, ResultValue[RV::AcrsYearPct]);
  ScratchValue[SV::AcrsAmount] = t;
  if (AcrsPersonal == 1) return t * MonthsInTaxYear() / 12;
  if (CompareTolerant(MonthsInTaxYear(), 12) < 0 || !Is(RetireFlag(), 0)) return t * months / 12;
  return t;
}

namespace {

// Straight-line alternative of personal property: the rule list by period
// index k and year. A rule gives column 3, column 2 or a constant percent.
struct SlaPersonalRule {
  int k;
  int firstYear;
  int lastYear;   // 0 = and later
  int column;     // 2 or 3; 0 = the constant below
  double constant;
};

constexpr SlaPersonalRule SlaPersonalRules[] = {
    {1, 2, 0, 2, 0},    {3, 4, 0, 3, 0},    {4, 5, 0, 3, 0},    {6, 7, 0, 3, 0},
    {7, 4, 0, 3, 0},    {9, 4, 0, 3, 0},    {10, 6, 8, 3, 0},   {11, 8, 0, 3, 0},
    {13, 7, 0, 3, 0},   {15, 7, 0, 3, 0},   {17, 10, 0, 3, 0},  {18, 6, 12, 3, 0},
    {19, 2, 0, 2, 0},   {20, 11, 13, 3, 0}, {20, 14, 0, 0, 3.0}, {21, 7, 0, 3, 0},
    {22, 3, 14, 3, 0},  {23, 12, 15, 3, 0}, {24, 6, 16, 3, 0},  {25, 3, 0, 3, 0},
    {26, 17, 17, 3, 0}, {26, 18, 0, 0, 2.0}, {27, 12, 18, 3, 0}, {27, 19, 0, 0, 2.0},
    {28, 7, 19, 3, 0},  {28, 20, 0, 0, 2.0}, {29, 21, 0, 0, 2.0}, {30, 14, 22, 3, 0},
    {32, 22, 0, 3, 0},  {33, 17, 28, 3, 0}, {34, 11, 30, 3, 0}, {35, 32, 35, 3, 0},
    {36, 12, 45, 3, 0},
};

bool InYears(double year, int first, int last) {
  if (CompareTolerant(year, first) < 0) return false;
  return last == 0 || CompareTolerant(year, last) <= 0;
}

double SlaPersonal(int k, double life, double year) {
  const double p = BRound(life / 12, 1);
  const bool endYear = Is(year, 1) || CompareTolerant(year, p + 1) >= 0;  // the half years at both ends
  double t = endYear ? sla1(k, 1) / 10.0 : sla1(k, 2) / 10.0;
  for (const SlaPersonalRule& rule : SlaPersonalRules) {
    if (rule.k != k || !InYears(year, rule.firstYear, rule.lastYear)) continue;
    if (rule.column == 0) {
      t = rule.constant;  // a constant does not end the list
      continue;
    }
    t = sla1(k, rule.column) / 10.0;
    break;
  }
  return t;
}

// Straight-line alternative of real property, other years: each matching rule
// in order, a later one overriding an earlier one.
enum class Since { Any, Before840623, From840623, Before850509, From850509 };

struct SlaRealRule {
  int c;
  int firstYear;
  int lastYear;
  int pm;          // 0 = any month
  Since since;
  int column;      // 3, or 0 = the constant below
  double constant;
};

constexpr SlaRealRule SlaRealRules[] = {
    {5, 11, 15, 0, Since::Any, 3, 0},
    {6, 11, 18, 0, Since::Any, 3, 0},
    {6, 11, 11, 12, Since::Before840623, 0, 5.5},
    {6, 11, 11, 12, Since::From840623, 0, 5.8},
    {7, 2, 13, 0, Since::Any, 0, 5.3},
    {7, 14, 19, 0, Since::Any, 0, 5.2},
    {9, 31, 35, 0, Since::Before850509, 3, 0},
    {9, 31, 31, 11, Since::From840623, 0, 2.6},
    {9, 31, 31, 12, Since::From840623, 0, 2.9},
    {9, 2, 20, 0, Since::From850509, 0, 2.9},
    {9, 21, 35, 0, Since::From850509, 0, 2.8},
    {10, 11, 45, 0, Since::Any, 3, 0},
};

bool InServiceMatches(Since since) {
  switch (since) {
    case Since::Any: return true;
    case Since::Before840623: return InServiceBefore(StatDate19840623);
    case Since::From840623: return !InServiceBefore(StatDate19840623);
    case Since::Before850509: return InServiceBefore(StatDate19850509);
    case Since::From850509: return !InServiceBefore(StatDate19850509);
  }
  return false;
}

bool IsOneOf(double r, std::initializer_list<int> rows) {
  for (int row : rows)
    if (Is(r, row)) return true;
  return false;
}

double SlaReal(int k, double life, double& pm, double year) {
  if (k <= 22) return 0;
  if (CompareTolerant(pm, 1) < 0 || CompareTolerant(pm, 12) > 0) pm = 12;
  // Period code from the recovery period in years: 15, 18, 19, 25, 35, 45
  // give 5 to 10. A period not in the list, or found at an odd place of the
  // digit string, is no period code: the percentage is 0.
  const double n = BRound(life / 12, 0);
  const std::string text = NumTextTrim(n);
  constexpr std::string_view periods = "151819253545";
  const std::size_t found = text.empty() ? std::string_view::npos : periods.find(text);
  const double pos = found == std::string_view::npos ? 0 : static_cast<double>(found + 1);
  const double c = (pos - 1) / 2 + 5;
  if (CompareTolerant(c, 5) < 0 || !Is(c, std::floor(c))) return 0;
  double r = (c - 5) * 2 + 1;
  const std::string& conv = AssetText[AT::ConventionCode];
  if (Is(c, 9) && conv == "F") r = 11;
  if (Is(c, 10) && conv == "E") r = 13;
  if (Is(c, 10) && conv == "F") r = 15;
  const int row = Sub(r);
  const int month = Sub(pm);
  const double col3 = sla1(k, 3) / 10.0;
  const bool c5 = Is(c, 5);
  const bool before840623 = InServiceBefore(StatDate19840623);
  const bool from850509 = !InServiceBefore(StatDate19850509);
  double t = sla1(k, 2) / 10.0;

  if (Is(year, 1)) {
    if (c5)
      t = sla2(row, month) / 10.0;
    else
      t = before840623 ? sla2(row, month) / 10.0 : sla3(row, month) / 10.0;
    if (!c5 && !Is(n, 18) && from850509) t = sla4(row, month) / 10.0;
    return t;
  }
  if (CompareTolerant(year, n + 1) >= 0) {
    // The last year.
    if (c5) {
      t = sla2(row + 1, month) / 10.0;
      if (Is(pm, 1)) t = col3;
    }
    if (!c5 && before840623) {
      t = sla2(row + 1, month) / 10.0;
      if ((Is(pm, 1) && IsOneOf(r, {3, 9, 11, 13, 15})) || (Is(pm, 2) && IsOneOf(r, {9, 11}))) t = col3;
    }
    if (!c5 && !before840623) {
      t = sla3(row + 1, month) / 10.0;
      if ((Is(pm, 1) || Is(pm, 2)) && IsOneOf(r, {9, 11})) t = col3;
    }
    if (!c5 && !Is(n, 18) && from850509) {
      t = sla4(row + 1, month) / 10.0;
      if (Is(pm, 1) && Is(r, 9)) t = 2.8;
      if (Is(pm, 1) && Is(r, 13)) t = col3;
    }
    return t;
  }
  for (const SlaRealRule& rule : SlaRealRules) {
    if (!Is(c, rule.c) || !InYears(year, rule.firstYear, rule.lastYear)) continue;
    if (rule.pm != 0 && !Is(pm, rule.pm)) continue;
    if (!InServiceMatches(rule.since)) continue;
    t = rule.column == 3 ? col3 : rule.constant;
  }
  return t;
}

}  // namespace

double CMACRSL(double life, double& pm, double year) {
  TRACEPROC("FADEPR1/CMACRSL#");
  const int k = PeriodIndex(life);
  if (k == 0) return 0;
  double t = 0;
  if (AcrsReal != 1)
    t = SlaPersonal(k, life, year);
  else
    t = SlaReal(k, life, pm, year);
  return t / 100;
}
