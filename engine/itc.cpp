// Investment tax credit: rate, qualified investment, credit, basis
// reduction and recapture.
//
// Every table subscript is checked before the look-up (the accessors of
// engine/tables.h return 0 outside a table's shape as well), so no credit
// code, life, entered value or date can reach outside "itcPcnt",
// "qualPcnt", "reducd" or "rcap".
#include "engine/itc.h"

#include <cstring>
#include <string>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/tables.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

// True when code is one of the blank-separated words of list.
bool OneOf(const std::string& code, const char* list) {
  const std::size_t n = code.size();
  if (n == 0) return false;
  for (const char* p = list; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    if (static_cast<std::size_t>(end - p) == n && std::strncmp(p, code.c_str(), n) == 0) return true;
    p = end;
  }
  return false;
}

const std::string& Code() { return AssetText[AT::ItcCode]; }
const std::string& Convention() { return AssetText[AT::ConventionCode]; }

bool UsedProperty() { return OneOf(Code(), "U UC"); }

// Conventions of the methods with a useful life ("1" to "6").
bool ConventionalMethod() { return OneOf(Convention(), "1 2 3 4 5 6"); }

// One rule of the recovery-class rate indexes. Every rule that matches sets
// the index, so a later rule overrides an earlier one.
enum class Class { Any, A, BtoF };
struct RateRule {
  const char* codes;                          // blank-separated credit codes
  Class convention;
  double EngineContextState::*from;           // placed in service on or after (null: open)
  double EngineContextState::*before;         // placed in service before (null: open)
  int index;
};

using S = EngineContextState;
constexpr RateRule RecoveryRules[] = {
    {"N", Class::BtoF, nullptr, nullptr, 2},
    {"N", Class::A, nullptr, nullptr, 1},
    {"T", Class::BtoF, nullptr, nullptr, 2},
    {"T", Class::A, nullptr, nullptr, 1},
    {"U", Class::BtoF, nullptr, nullptr, 2},
    {"U", Class::A, nullptr, nullptr, 1},
    {"NC UC", Class::Any, nullptr, nullptr, 2},
    {"20", Class::Any, nullptr, nullptr, 2},
    {"30", Class::Any, nullptr, nullptr, 3},
    {"40", Class::Any, nullptr, nullptr, 4},
    {"H", Class::Any, nullptr, nullptr, 5},
    {"I", Class::Any, nullptr, nullptr, 24},
    {"J", Class::Any, nullptr, nullptr, 25},
    {"K", Class::Any, nullptr, nullptr, 26},
    {"L", Class::Any, nullptr, nullptr, 27},
    {"M", Class::Any, nullptr, nullptr, 28},
    {"A B", Class::Any, nullptr, nullptr, 7},
    {"A", Class::A, nullptr, nullptr, 6},
    {"A", Class::Any, &S::StatDate19860101, &S::StatDate19870101, 11},
    {"A", Class::A, &S::StatDate19860101, &S::StatDate19870101, 10},
    {"B", Class::A, nullptr, nullptr, 6},
    {"HE", Class::A, nullptr, nullptr, 8},
    {"HE", Class::BtoF, nullptr, nullptr, 9},
    {"C D E F", Class::Any, nullptr, nullptr, 11},
    {"C D E F", Class::A, nullptr, nullptr, 10},
    {"C", Class::Any, &S::StatDate19870101, &S::StatDate19880101, 30},
    {"C", Class::A, &S::StatDate19860101, &S::StatDate19880101, 29},
    {"C", Class::Any, &S::StatDate19880101, nullptr, 7},
    {"C", Class::A, &S::StatDate19880101, nullptr, 6},
    {"F", Class::Any, nullptr, nullptr, 11},
    {"F", Class::A, nullptr, nullptr, 10},
    {"F", Class::Any, &S::StatDate19870101, nullptr, 7},
    {"F", Class::A, &S::StatDate19860101, nullptr, 6},
};

bool ClassMatches(Class c) {
  switch (c) {
    case Class::Any: return true;
    case Class::A: return Convention() == "A";
    case Class::BtoF: return OneOf(Convention(), "B C D E F");
  }
  return false;
}

bool Matches(const RateRule& rule) {
  if (!OneOf(Code(), rule.codes) || !ClassMatches(rule.convention)) return false;
  const double pis = InServiceParts.Julian;
  if (rule.from && Below(pis, EngineContext.*rule.from)) return false;
  if (rule.before && !Below(pis, EngineContext.*rule.before)) return false;
  return true;
}

// Rate index of a method with a useful life: by the life in years, then
// moved to the energy rows by the code.
int ConventionalIndex() {
  const double years = AssetValue[AV::LifeMonths] / 12;
  int index = 0;
  // 3 to under 5 years: one third qualifies; 5 to under 7: two thirds; 7
  // and more: all of it (IRC sec. 46(c)(2) before 1981). A fractional life
  // (4.5 years) belongs to the range it lies in.
  if (!Below(years, 3) && Below(years, 5)) index = 12;
  else if (!Below(years, 5) && Below(years, 7)) index = 13;
  else if (!Below(years, 7)) index = 14;
  // The energy rows are reached from the life's row; a life outside the
  // three ranges still moves the index by the code's step.
  if (OneOf(Code(), "A B")) index += 3;
  else if (Code() == "HE") index += 6;
  else if (OneOf(Code(), "C D E F")) index += 9;
  return index;
}

// The rate index as CMITCRate left it, as a table subscript.
int RateIndex() { return RoundToInt32(ResultValue[RV::ItcRateIndex]); }

// The qualifying fraction of a rate index. An index of 0 (a rate entered
// for a code that matches no class) has no row: the whole base qualifies at
// the entered rate.
double Qualifying(double (*table)(int), int index) { return index == 0 ? 1.0 : table(index); }

bool FullCreditElected() { return Is(AssetValue[AV::ItcElection], 1); }

}  // namespace

double CMITCRate(double enteredPct) {
  TRACEPROC("FAITC/CMITCRate#");
  int index = 0;
  if (ConventionalMethod()) {
    index = ConventionalIndex();
  } else {
    for (const RateRule& rule : RecoveryRules)
      if (Matches(rule)) index = rule.index;
  }
  ResultValue[RV::ItcRateIndex] = index;
  if (!Is(enteredPct, 0)) return enteredPct * 0.01;
  if (index >= 1 && index <= 30) return itcPcnt(index);
  return 0;
}

double CMSetITC(double julian) {
  TRACEPROC("FAITC/CMSetITC#");
  double limit = 150000;
  if (Below(julian, StatDate19750101)) limit = 50000;
  else if (Below(julian, StatDate19810101)) limit = 100000;
  else if (Below(julian, StatDate19870101)) limit = 125000;
  if (EntityText[ET::EntityTypeText] == "PT" && Is(EntityValue[EV::HeaderValue8], 3) &&
      EntityText[ET::EntityFlag4] == "Y")
    limit /= 2;
  EntityValue[EV::UsedPropertyLimit] = limit;
  return limit;
}

double CMITCBas(double base, double use) {
  TRACEPROC("FAITC/CMITCBas#");
  double result = 0;
  // Reforestation property: at most 10,000 of cost counts.
  if (Code() == "T") base = MinDbl(base, 10000);
  // Used property: the running total of used-property cost beyond the limit
  // of the tax year placed in service comes off the base.
  if (UsedProperty()) {
    CMSetITC(InServiceYearBeginJulian);
    const double total = EntityValue[EV::UsedPropertyCost];
    const double limit = EntityValue[EV::UsedPropertyLimit];
    if (Above(total, limit)) base = MaxDbl(0, base - (total - limit) * use);
  }
  ResultValue[RV::ItcBaseResult] = base;

  // The qualifying part: new and used property qualify only under an
  // election (reduced credit: "reducd"; full credit: "qualPcnt").
  const int i = RateIndex();
  const bool newOrUsed = Code() == "N" || Code() == "U";
  if (Is(AssetValue[AV::ItcElection], 2) && i <= 2 && newOrUsed) result = Qualifying(reducd, i) * base;
  if (!newOrUsed) result = Qualifying(qualPcnt, i) * base;
  if (FullCreditElected()) result = Qualifying(qualPcnt, i) * base;
  return result;
}

double CMITCDed(double base, double creditEntered, double use, double enteredPct,
                double yearBegin, double yearEnd) {
  TRACEPROC("FAITC/CMITCDed#");
  double& credit = ResultValue[RV::ItcCreditResult];
  double& qualified = ResultValue[RV::ItcQualifiedResult];
  credit = 0;
  qualified = 0;

  if (!Is(creditEntered, 0)) {
    // An entered credit stands as it is; the rate is left alone.
    credit = creditEntered;
  } else {
    if (Is(AssetValue[AV::ItcElection], 0)) return 0;
    double& rate = AssetValue[AV::ItcRate];
    rate = CMITCRate(enteredPct);
    if (Is(rate, 0)) return 0;
    qualified = CMITCBas(base, use);
    credit = qualified * rate;

    const double election = AssetValue[AV::ItcElection];
    // Automobiles placed in service from 19 June 1984: the credit limit of
    // the cap table, scaled by the book's extra factor (the stored limit is
    // multiplied again at every call).
    if (AssetText[AT::PropertyType] == "AUTO" && !Below(InServiceParts.Julian, StatDate19840619)) {
      double& limit = WorkValue[WV::AutoCapTable];
      limit = limit * (EntityValue[EV::AutoCapExtra] + 1);
      if (Is(election, 1)) credit = MinDbl(limit * use, credit);
      else if (Is(election, 2)) credit = MinDbl(limit * use * 2 / 3, credit);
    }
    // Regular credits of tax years ending from 1 July 1987 lose 35 %, in
    // the year that straddles the date only for its months from July on
    // (TRA 1986 sec. 49(c)): under either election, transition property
    // (K) included.
    if ((Is(election, 1) || Is(election, 2)) && !Below(yearEnd, StatDate19870701) &&
        OneOf(Code(), "N U NC UC K")) {
      if (Below(yearBegin, StatDate19870701)) {
        const double m = CMMnthCnt(7, TaxYearEndParts.Month);
        ScratchValue[SV::ItcMonthsReduced] = m;
        const double months = AssetValue[AV::MonthsInTaxYear];
        if (!Is(months, 0)) credit = credit - (credit * m / months) * 0.35;
      } else {
        credit = credit - credit * 0.35;
      }
    }
  }

  // The basis reduction: full credit elected, placed in service from 1983.
  if (FullCreditElected() && !Below(InServiceParts.Julian, StatDate19830101)) return CMITC50(credit);
  return 0;
}

double CMITC50(double credit) {
  TRACEPROC("FAITC/CMITC50#");
  if (OneOf(Code(), "20 30 I J L M 40")) return credit;
  if (OneOf(Code(), "N U NC UC K"))
    return Below(InServiceParts.Julian, StatDate19860101) ? credit / 2 : credit;
  return credit / 2;
}

namespace {

// Whole years held from the date placed in service to the credit event, or,
// without an event date and at a business use of one half or less, to the
// first day of the tax year.
double YearsHeld(double yearsEntered, double use) {
  if (Above(yearsEntered, 0)) return yearsEntered;
  const DateParts& pis = InServiceParts;
  if (Is(ItcEventParts.Year, 0)) {
    if (Above(use, 0.5)) return 0;
    const DateParts& begin = TaxYearBeginParts;
    double y = MaxDbl(0, begin.Year - pis.Year);
    if (Below(begin.Month, pis.Month) || (Is(begin.Month, pis.Month) && Below(begin.Day, pis.Day)))
      y = MaxDbl(0, y - 1);
    return y;
  }
  // An event before the date placed in service gives a negative count,
  // which finds no recapture percentage.
  const DateParts& event = ItcEventParts;
  double y = event.Year - pis.Year;
  if (Above(pis.Month, event.Month) || (Is(pis.Month, event.Month) && Above(pis.Day, event.Day)))
    y = y - 1;
  return y;
}

// The recapture class: recovery property by its class, other property by
// its useful life in years (3-4, 5-6, 7 and more); 0 when none applies.
double RecaptureClass() {
  if (Convention() == "A") return 4;
  if (OneOf(Convention(), "B C D E F G H I J")) return 5;
  // The same ranges as the qualified investment: 3 to under 5 years, 5 to
  // under 7, 7 and more.
  const double years = AssetValue[AV::LifeMonths] / 12;
  if (!Below(years, 3) && Below(years, 5)) return 1;
  if (!Below(years, 5) && Below(years, 7)) return 2;
  if (!Below(years, 7)) return 3;
  return 0;
}

}  // namespace

double CMITCRecap(double yearsEntered, double pctEntered, double credit, double recapEntered,
                  double use) {
  TRACEPROC("FAITC/CMITCRecap#");
  double& years = ResultValue[RV::ItcYearsHeldResult];
  double& pct = ResultValue[RV::ItcRecapturePctResult];
  double& addBack = ResultValue[RV::ItcAddBackResult];
  years = 0;
  pct = 0;
  addBack = 0;

  if (Above(recapEntered, 0)) {
    // An entered recapture stands with the entered years and percentage.
    years = yearsEntered;
    pct = pctEntered;
    addBack = recapEntered;
  } else {
    years = YearsHeld(yearsEntered, use);
    if (Above(pctEntered, 0)) {
      pct = pctEntered;
    } else {
      const double c = RecaptureClass();
      ScratchValue[SV::ItcRecaptureClass] = c;
      const bool yearsInTable = !Below(years, 0) && Below(years, 7);
      const bool classInTable = !Below(c, 1) && !Above(c, 5);
      if (yearsInTable && classInTable) pct = rcap(RoundToInt32(years) + 1, RoundToInt32(c));
    }
    addBack = pct * credit * 0.01;
  }

  // The recapture; the basis takes back its part of it only when the full
  // credit with basis reduction was elected.
  const double recapture = addBack;
  addBack = FullCreditElected() ? CMITC50(recapture) : 0;
  return recapture;
}
