// The first calculation stage: verification, flags, year in life, months of
// the year and remaining life.
//
// A rejected asset (WorkValue VerifyStatus -1) is computed no further by
// either stage: its codes are not in the method table, it is land, a required
// date is 0 or not a valid date, or it is not yet in service.
#include "engine/verify.h"
#include "engine/retire.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <string>
#include <vector>

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/conventions.h"
#include "engine/dates.h"
#include "engine/exec_slots.h"
#include "engine/sec179.h"
#include "engine/tables.h"
#include "util/numtext.h"
#include "util/util.h"

#if __has_include("engine/adr.h")
#include "engine/adr.h"
#else
#endif

std::string VerifyRejectReason;

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }
bool Above(double a, double b) { return CompareTolerant(a, b) > 0; }
bool Below(double a, double b) { return CompareTolerant(a, b) < 0; }

// True when text is one character from first to last (byte order).
bool OneOf(const std::string& text, char first, char last) {
  return text.size() == 1 && text[0] >= first && text[0] <= last;
}
// Text order, for the class ranges of the flags ("A" to "J", "1" to "3"):
// the text from the one-character text first to the one-character text last,
// both included, as text compares (bytes unsigned, a longer text after its
// first character alone), so "JX" is after "J".
bool InTextRange(std::string_view text, char first, char last) {
  if (text.empty()) return false;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < static_cast<unsigned char>(first)) return false;
  return c < static_cast<unsigned char>(last) || (c == static_cast<unsigned char>(last) && text.size() == 1);
}

// The codes as views: their lengths are known where they are written, and a
// text of another length is passed without comparing its characters. A
// fixed list, so that each check is compiled in place.
template <std::size_t N>
bool IsAny(std::string_view text, const std::string_view (&codes)[N]) {
  for (std::string_view c : codes)
    if (SameText(text, c)) return true;
  return false;
}

// A rejection for a fault of the asset's data names it; land and an asset
// not yet in service are not computed on purpose and give no reason.
void Reject(const std::string& reason = "") {
  WorkValue[WV::VerifyStatus] = -1;
  VerifyRejectReason = reason;
}

// An engine date (MMDDYYYY) as the user writes it, MM/DD/YYYY.
std::string DateText(double date) {
  const long v = static_cast<long>(date);
  if (v <= 0 || v > 12319999) return NumTextTrim(date);
  char text[16];
  std::snprintf(text, sizeof text, "%02ld/%02ld/%04ld", v / 1000000, (v / 10000) % 100, v % 10000);
  return text;
}

// Splits a date into its block: the month, day and year of CMDateComp and the
// Julian day number (CMSplitDate). Returns false (block left as it is) when
// the date is not valid.
bool SplitInto(double date, DateParts& parts) { return CMSplitDate(date, parts); }

// The table of methods and conventions. Returns false for a combination
// that is not allowed; sets the class indicators, the switch code and the
// declining-balance rate of the ones that are.
// The method table: each method code and the conventions it takes, as
// ranges of one character ("AF" is A to F); no ranges: any convention (the
// method sets its own).
// Views, so that a code is compared without counting its characters first.
struct MethodConventions {
  std::string_view Method;
  std::string_view Ranges;
};
const MethodConventions kMethodTable[] = {
    {"ACR", "AF"}, {"SLA", "AF"}, {"MCR", "AJ"}, {"MSL", "AJ"}, {"ADS", "AJ"}, {"MDB", "AF"},
    {"SLS", "16AJ"}, {"SYS", "16AJ"}, {"SLM", "16"}, {"SYD", "16"}, {"125", "16"}, {"150", "16"},
    {"200", "16"}, {"AMT", ""}, {"UP1", ""}, {"UP2", ""}, {"OTH", ""},
};

bool CheckMethodAndConvention() {
  const std::string& method = AssetText[AT::MethodCode];
  std::string& conv = AssetText[AT::ConventionCode];
  std::string& sw = AssetText[AT::SwitchCode];
  double& rate = WorkValue[WV::DbRate];

  if (!MethodAcceptsConvention(method, conv)) return false;
  if (SameText(method, "ACR") || SameText(method, "SLA")) {
    if (OneOf(conv, 'A', 'D')) AcrsPersonal = 1;
    else AcrsReal = 1;
    return true;
  }
  if (SameText(method, "MCR") || SameText(method, "MSL") || SameText(method, "ADS")) {
    if (OneOf(conv, 'A', 'F')) MacrsPersonal = 1;
    else MacrsReal = 1;
    if (SameText(method, "MCR") && OneOf(conv, 'A', 'F')) {
      sw = "1";
      rate = OneOf(conv, 'A', 'D') ? 2.0 : 1.5;
    }
    return true;
  }
  if (SameText(method, "MDB")) {
    sw = "1";
    rate = 1.5;
    MacrsPersonal = 1;
    return true;
  }
  if (SameText(method, "SLS") || SameText(method, "SYS")) {
    if (OneOf(conv, '1', '6')) {
      if (SameText(sw, "Y")) sw = "1";
    } else if (OneOf(conv, 'A', 'F')) {
      sw = "1";
      MacrsPersonal = 1;
    } else {
      MacrsReal = 1;
    }
    return true;
  }
  if (IsAny(method, {"SLM", "SYD", "125", "150", "200"})) {
    if (SameText(method, "125")) rate = 1.25;
    else if (SameText(method, "150")) rate = 1.5;
    else if (SameText(method, "200")) rate = 2.0;
    if (SameText(sw, "Y")) sw = "1";
    return true;
  }
  // AMT, UP1, UP2, OTH
  conv = "1";
  return true;
}

// The tax year in which an asset of an earlier year was placed in service.
void FindInServiceYear() {
  const double fm = TaxYearBeginParts.Month, fd = TaxYearBeginParts.Day;
  const double lm = TaxYearEndParts.Month, ld = TaxYearEndParts.Day;
  const double py = InServiceParts.Year;
  double firstYear, lastYear;
  if (Is(fm, 1)) {
    firstYear = lastYear = py;
  } else if (Above(InServiceParts.Month, lm)) {
    firstYear = py;
    lastYear = py + 1;
  } else {
    firstYear = py - 1;
    lastYear = py;
  }
  InServiceYearBeginJulian = CMToJulian(fm * 1000000 + fd * 10000 + firstYear);
  InServiceYearEndJulian = CMToJulian(lm * 1000000 + ld * 10000 + lastYear);
}

// A retirement dated after the tax year (or on no valid date) does not
// belong to this year: its amounts are left out.
void IgnoreRetirement() {
  AssetValue[AV::RetireDate] = 0;
  RetireParts = DateParts{};
  for (int slot : {AV::SaleExpense, AV::TransferGain, AV::SaleProceeds, AV::RetiredCost,
                   AV::GainOverride, AV::AccumOverride, AV::RecaptureExclusion, AV::RecaptureOverride})
    AssetValue[slot] = 0;
}

void VerifyAdrDate(int slot, int julianSlot) {
  if (Is(AssetValue[slot], 0)) return;
  DateParts parts;
  const bool valid = SplitInto(AssetValue[slot], parts);
  WorkValue[julianSlot] = parts.Julian;
  if (!valid || Above(parts.Julian, TaxYearEndParts.Julian)) {
    AssetValue[slot] = 0;
    WorkValue[julianSlot] = 0;
  }
}

// A percent of use as a fraction: an empty (0) use is full use, and a use
// above 100 % is full use too (more would depreciate more than the basis).
// Listed property (a car or other "LIST" property) of a MACRS accelerated
// method whose qualified business use is one half or less in the year it is
// placed in service is depreciated under the alternative system (straight
// line over the alternative period) from that year on (IRC sec.
// 280F(b)(1)); the period is the listed life entered, else 5 years for a
// car and the larger of 12 years and the life for other listed property.
void AdsFromTheStart() {
  const std::string& method = AssetText[AT::MethodCode];
  const std::string& type = AssetText[AT::PropertyType];
  const std::string& conv = AssetText[AT::ConventionCode];
  if (!IsAny(method, {"MCR", "MDB", "MSL"}) || !OneOf(conv, 'A', 'F')) return;
  if (!SameText(type, "AUTO") && !SameText(type, "LIST")) return;
  const double qualified = AssetValue[AV::QualifiedUsePct];  // percent; 0 = full use
  if (!Above(qualified, 0) || Above(qualified, 50)) return;
  DateParts pis, begin, end;
  if (!SplitInto(AssetValue[AV::InServiceDate], pis) || !SplitInto(AssetValue[AV::TaxYearBeginDate], begin) ||
      !SplitInto(AssetValue[AV::TaxYearEndDate], end))
    return;
  if (Below(pis.Julian, begin.Julian) || Above(pis.Julian, end.Julian)) return;
  const double life = AssetValue[AV::LifeMonths];
  const double listed = AssetValue[AV::ListedLifeMonths];
  AssetText[AT::MethodCode] = "ADS";
  AssetValue[AV::LifeMonths] = Above(listed, 0) ? listed : MaxDbl(SameText(type, "AUTO") ? 60 : 144, life);
  WorkValue[WV::AdsFromStart] = 1;
}

void ConvertUsePercent(int slot) {
  double& pct = AssetValue[slot];
  pct = Above(pct, 0) ? MinDbl(pct, 100) * 0.01 : 1;
}

// Life of the alternative method of listed property and automobiles.
void SetListedLife() {
  const std::string& method = AssetText[AT::MethodCode];
  const std::string& type = AssetText[AT::PropertyType];
  double& listedLife = AssetValue[AV::ListedLifeMonths];
  const double life = AssetValue[AV::LifeMonths];
  const bool acrs = SameText(method, "ACR") || SameText(method, "SLA");
  if (Is(listedLife, 0)) {
    if (acrs) {
      const std::string& conv = AssetText[AT::ConventionCode];
      if (OneOf(conv, 'A', 'F')) listedLife = MaxDbl(12.0 * tbl179(conv[0] - 'A' + 1), life);
    } else if (IsAny(method, {"MCR", "MDB", "ADS", "MSL"}) || (SameText(method, "SLS") && MacrsPersonal == 1)) {
      listedLife = MaxDbl(SameText(type, "AUTO") ? 60 : 144, life);
    }
  }
  if (acrs) AssetText[AT::ListedAltMethod] = "SLA";
  else if (MacrsPersonal == 1) AssetText[AT::ListedAltMethod] = "ADS";
}

bool InTaxYear(double julian) {
  return !Below(julian, TaxYearBeginParts.Julian) && !Above(julian, TaxYearEndParts.Julian);
}

void SetRetirementFlags() {
  const double r = RetireParts.Julian;
  const bool whole = Is(AssetValue[AV::RetiredCost], AssetValue[AV::Cost]);
  if (!Is(r, 0) && Below(r, TaxYearBeginParts.Julian) && whole) {
    CalcFlag[CF::RetiredEarlier] = 1;
  } else if (InTaxYear(r)) {
    const bool transfer = SameText(AssetText[AT::RetireKind], "T");
    if (!transfer) {
      CalcFlag[CF::RetireFlag] = whole ? 1 : 2;
      if (!Is(CMRetChk(), 0)) CalcFlag[CF::RetiredEarlier] = whole ? 1 : 2;
    }
    CalcFlag[CF::RetireYearFlag] = 1;
    if (transfer && !Below(AssetValue[AV::TransferGain], 0)) CalcFlag[CF::RetireYearFlag] = 0;
  }
}

void SetListedFlag() {
  if (!Above(AssetValue[AV::QualifiedUsePct], 0.5)) return;
  const std::string& type = AssetText[AT::PropertyType];
  const double cls = CalcFlag[CF::MethodClass];
  if (SameText(type, "AUTO") || SameText(type, "LIST")) {
    if (Is(cls, 1) || Is(cls, 2)) CalcFlag[CF::ListedFlag] = 1;
    return;
  }
  if (Is(AssetValue[AV::Sec179Elected], 0) && Sec179Marker[1].empty()) return;
  // Section 179 property inside its recapture period.
  const double year = AssetValue[AV::YearInLife];
  const double lifeYears = AssetValue[AV::LifeMonths] / 12;
  double lastYear;
  if (Below(InServiceParts.Julian, StatDate19870101)) lastYear = 3;
  else lastYear = Is(cls, 2) ? lifeYears : lifeYears + 1;
  if (!Above(year, lastYear)) CalcFlag[CF::ListedFlag] = 2;
}

// Months of the year by method class; the functions leave their results in
// the month slots and their return values are not used.
void MonthsOfYear() {
  const double cls = CalcFlag[CF::MethodClass];
  const std::string& method = AssetText[AT::MethodCode];
  if (Is(cls, 1)) {
    CMMCRServ();
  } else if (Is(cls, 2)) {
    CMACRServ(InServiceParts.Julian, StatDate19840623);
  } else if (Is(cls, 3)) {
    if (SameText(method, "UP1") || SameText(method, "UP2")) {
      AssetValue[AV::MonthsDepreciated] = AssetValue[AV::MonthsInTaxYear];
      if (!Is(CalcFlag[CF::RetireFlag], 0)) AssetValue[AV::RetireMonths] = AssetValue[AV::MonthsInTaxYear];
    } else {
      CMOthServ();
    }
  } else if (Is(cls, 4)) {
    CMAdrServ();
  }
}

// The remaining life fitted to the months of the year.
void FitRemainingLife() {
  double& remaining = AssetValue[AV::RemainingLifeMonths];
  const double months = AssetValue[AV::MonthsInTaxYear];
  if (Is(remaining, 0) || Is(CalcFlag[CF::FirstYearFlag], 1))
    remaining = CMRemLife(AssetValue[AV::LifeMonths]);
  else
    remaining = CMAdjLife(AssetText[AT::MethodCode], AssetText[AT::ConventionCode], remaining);
  MonthsBasis = remaining;
  if (Is(AssetValue[AV::ExtendLifeFlag], 1) && !Above(remaining, months)) {
    // The last part-year of life extends to a whole tax year.
    MonthsBasis = months;
    remaining = months;
    if (SameText(AssetText[AT::MethodCode], "SLS") && !Is(CalcFlag[CF::RetireFlag], 0)) {
      MonthsBasis = CMRemLife(AssetValue[AV::LifeMonths]);
      if (Is(MonthsBasis, 0)) MonthsBasis = months;
    }
  }
  AssetValue[AV::MonthsDepreciated] = MinDbl(AssetValue[AV::MonthsDepreciated], remaining);
  AssetValue[AV::RetireMonths] = MinDbl(AssetValue[AV::RetireMonths], MonthsBasis);
}

void FitListedRemainingLife() {
  double& remaining = AssetValue[AV::ListedRemainingMonths];
  const double months = AssetValue[AV::MonthsInTaxYear];
  if (Is(remaining, 0))
    remaining = CMRemLife(AssetValue[AV::ListedLifeMonths]);
  else
    remaining = CMAdjLife(AssetText[AT::ListedAltMethod], AssetText[AT::ConventionCode], remaining);
  if (Is(AssetValue[AV::ExtendLifeFlag], 1) && !Is(remaining, 0) && Below(remaining, months))
    remaining = months;
  WorkValue[WV::ListedMonths] = MinDbl(WorkValue[WV::ListedMonths], remaining);
  WorkValue[WV::ListedRetireMonths] = MinDbl(WorkValue[WV::ListedRetireMonths], remaining);
}

}  // namespace

bool MethodAcceptsConvention(const std::string& method, const std::string& convention) {
  for (const MethodConventions& m : kMethodTable) {
    if (!SameText(method, m.Method)) continue;
    const std::string_view ranges = m.Ranges;
    if (ranges.empty()) return true;
    for (size_t r = 0; r + 1 < ranges.size(); r += 2)
      if (OneOf(convention, ranges[r], ranges[r + 1])) return true;
    return false;
  }
  return false;
}

std::string MethodFault(const std::string& method, const std::string& convention) {
  if (MethodAcceptsConvention(method, convention)) return "";
  for (const MethodConventions& m : kMethodTable)
    if (SameText(method, m.Method)) return "convention \"" + convention + "\" is not one method \"" + method + "\" takes";
  return "unknown method \"" + method + "\"";
}

std::string AssetDataFault(const std::string& method, const std::string& convention, double inServiceDate) {
  std::string fault = MethodFault(method, convention);
  if (!fault.empty()) return fault;
  if (Is(inServiceDate, 0)) return "no in-service date";
  if (!Above(CMDateComp(inServiceDate), 0)) return "the in-service date " + DateText(inServiceDate) + " is not a date";
  return "";
}

std::vector<MethodConventionRule> MethodConventionTable() {
  std::vector<MethodConventionRule> out;
  for (const MethodConventions& m : kMethodTable) out.push_back({std::string(m.Method), std::string(m.Ranges)});
  return out;
}

void CLEARVAR() {
  TRACEPROC("FADEPR1/CLEARVAR");
  TaxYearBeginParts = DateParts{};
  TaxYearEndParts = DateParts{};
  InServiceParts = DateParts{};
  PeriodBeginParts = DateParts{};
  PeriodEndParts = DateParts{};
  RetireParts = DateParts{};
  ItcEventParts = DateParts{};
  InServiceYearBeginJulian = 0;
  InServiceYearEndJulian = 0;
  // The month count of the sum-of-years computations belongs to the asset
  // too; an asset that skips the remaining-life steps must not see the
  // previous asset's.
  MonthsBasis = 0;
  // So is the ACRS percentage of the year: an asset past its table computes
  // none, and its rate of the year must be 0, not the percentage of
  // whichever asset or year was computed before it.
  ResultValue[RV::AcrsYearPct] = 0;
  for (double& v : WorkValue) v = 0;
  for (double& v : CalcFlag) v = 0;
  for (double& v : ScratchValue) v = 0;
}

void Verify() {
  TRACEPROC("FADEPR1/Verify");
  AcrsPersonal = 0;
  AcrsReal = 0;
  MacrsPersonal = 0;
  MacrsReal = 0;

  // 1a. Listed property not used predominantly for business in its first
  // year takes the alternative system from the start.
  AdsFromTheStart();

  // 2. Method and convention.
  VerifyRejectReason.clear();
  if (!CheckMethodAndConvention()) return Reject(MethodFault(AssetText[AT::MethodCode], AssetText[AT::ConventionCode]));

  // 3. Declining balance ignores salvage, and MACRS property (every method
  // of the recovery classes, the remaining-basis states included) has none:
  // its salvage counts as zero (IRC sec. 168(b)(4)). The record keeps what
  // was entered.
  if (MacrsPersonal == 1 || MacrsReal == 1) AssetValue[AV::Salvage] = 0;
  WorkValue[WV::SalvageUsed] = Above(WorkValue[WV::DbRate], 0) ? 0 : AssetValue[AV::Salvage];

  // 4. Land is never depreciated.
  if (SameText(AssetText[AT::PropertyType], "LAND")) {
    const double pct = AssetValue[AV::BusinessUsePct];
    AssetValue[AV::DepreciableBasis] =
        Is(pct, 0) ? AssetValue[AV::Cost] : AssetValue[AV::Cost] * pct / 100;
    return Reject();
  }

  // 5. Every date the calculation needs.
  for (int slot : {AV::InServiceDate, AV::TaxYearBeginDate, AV::TaxYearEndDate, AV::PeriodBeginDate,
                   AV::PeriodEndDate})
    if (Is(AssetValue[slot], 0))
      return Reject(slot == AV::InServiceDate ? "no in-service date" : "no tax year or period date");

  // 6. The tax year and the in-service date. A date that is present but not
  // valid leaves nothing sound to compute with (the use percentages and the
  // month count would stay unconverted), so the asset is not computed.
  if (!SplitInto(AssetValue[AV::TaxYearBeginDate], TaxYearBeginParts))
    return Reject("the tax year begin " + DateText(AssetValue[AV::TaxYearBeginDate]) + " is not a date");
  if (!SplitInto(AssetValue[AV::TaxYearEndDate], TaxYearEndParts))
    return Reject("the tax year end " + DateText(AssetValue[AV::TaxYearEndDate]) + " is not a date");
  if (!SplitInto(AssetValue[AV::InServiceDate], InServiceParts))
    return Reject("the in-service date " + DateText(AssetValue[AV::InServiceDate]) + " is not a date");

  // 7. Not yet in service.
  if (Above(InServiceParts.Julian, TaxYearEndParts.Julian)) return Reject();

  // 8. The tax year in which the asset was placed in service.
  if (Below(InServiceParts.Julian, TaxYearBeginParts.Julian)) {
    FindInServiceYear();
  } else {
    InServiceYearBeginJulian = TaxYearBeginParts.Julian;
    InServiceYearEndJulian = TaxYearEndParts.Julian;
  }

  // 9. The projection period.
  if (!SplitInto(AssetValue[AV::PeriodBeginDate], PeriodBeginParts))
    return Reject("the period begin " + DateText(AssetValue[AV::PeriodBeginDate]) + " is not a date");
  if (!SplitInto(AssetValue[AV::PeriodEndDate], PeriodEndParts))
    return Reject("the period end " + DateText(AssetValue[AV::PeriodEndDate]) + " is not a date");

  // 10. A retirement belongs to this year only up to the year's last day.
  if (!Is(AssetValue[AV::RetireDate], 0)) {
    const bool valid = SplitInto(AssetValue[AV::RetireDate], RetireParts);
    if (!valid || Above(RetireParts.Julian, TaxYearEndParts.Julian)) IgnoreRetirement();
  }

  // 11. The ADR retirement dates, likewise.
  VerifyAdrDate(AV::AdrRetireDate1, WV::AdrDate1Julian);
  VerifyAdrDate(AV::AdrRetireDate2, WV::AdrDate2Julian);

  // 12. The date of the credit event: the entered one, or the retirement.
  if (!Is(AssetValue[AV::ItcEventDateEntered], 0) || SameText(AssetText[AT::ItcFlag27], "X")) {
    DateParts parts;
    if (!SplitInto(AssetValue[AV::ItcEventDateEntered], parts)) {
      AssetValue[AV::ItcEventDateEntered] = 0;
    } else {
      AssetValue[AV::ItcEventDate] = AssetValue[AV::ItcEventDateEntered];
      ItcEventParts = parts;
    }
  } else if (!Is(AssetValue[AV::ItcCreditEntered], 0) || SameText(AssetText[AT::ItcFlag28], "X") ||
             !Below(InServiceParts.Julian, TaxYearBeginParts.Julian)) {
    // Without an entered date the retirement is the event: for a credit
    // entered, and for the credit of this year itself (an asset that leaves
    // in its first year gives all of its credit back).
    AssetValue[AV::ItcEventDate] = AssetValue[AV::RetireDate];
    ItcEventParts = RetireParts;
  }

  // 13. Use percentages become fractions; none or a negative one is 100 %.
  ConvertUsePercent(AV::InvestmentUsePct);
  ConvertUsePercent(AV::BusinessUsePct);
  ConvertUsePercent(AV::QualifiedUsePct);

  // 14. The retired shares of the cost.
  const double cost = AssetValue[AV::Cost];
  if (!Is(cost, 0)) {
    WorkValue[WV::RetiredFraction] = SplitRetiredCost() / cost;
    WorkValue[WV::AdrRetiredFraction1] = AssetValue[AV::AdrRetiredCost1] / cost;
    WorkValue[WV::AdrRetiredFraction2] = AssetValue[AV::AdrRetiredCost2] / cost;
  }

  // 15. Listed property and automobiles keep an alternative method.
  const std::string& type = AssetText[AT::PropertyType];
  if (SameText(type, "AUTO") || SameText(type, "LIST")) SetListedLife();

  // 16. Months of the tax year.
  if (Is(AssetValue[AV::MonthsInTaxYear], 0))
    AssetValue[AV::MonthsInTaxYear] = CMMnthCnt(TaxYearBeginParts.Month, TaxYearEndParts.Month);

  // 17. An automobile may run a whole tax year past the end of its life.
  if (SameText(type, "AUTO")) AssetValue[AV::ExtendLifeFlag] = 1;

  // 18. Accounting books elect the alternative system for "SLS".
  if (SameText(AssetText[AT::EntityKind], "AC") && SameText(AssetText[AT::MethodCode], "SLS"))
    AssetText[AT::AdsElectFlag] = "1";
}

void SETFLAGS() {
  TRACEPROC("FADEPR1/SETFLAGS");
  const std::string& method = AssetText[AT::MethodCode];
  const std::string& conv = AssetText[AT::ConventionCode];
  const double businessUse = AssetValue[AV::BusinessUsePct];
  const double qualifiedUse = AssetValue[AV::QualifiedUsePct];

  // 1. Placed in service within the tax year.
  if (InTaxYear(InServiceParts.Julian)) CalcFlag[CF::FirstYearFlag] = 1;

  // 2. Method class.
  double& cls = CalcFlag[CF::MethodClass];
  if (IsAny(method, {"MCR", "MDB", "MSL", "ADS"}) || (SameText(method, "SLS") && InTextRange(conv, 'A', 'J')))
    cls = 1;
  else if (SameText(method, "ACR") || SameText(method, "SLA"))
    cls = 2;
  else if (IsAny(method, {"UP1", "UP2", "AMT"}) || InTextRange(conv, '1', '3'))
    cls = 3;
  else if (InTextRange(conv, '4', '6'))
    cls = 4;

  // 3. Computation family.
  double& family = CalcFlag[CF::MethodFamily];
  if (IsAny(method, {"SLM", "MSL", "ADS", "AMT", "OTH"}) || (SameText(method, "MCR") && MacrsReal == 1))
    family = 1;
  else if (SameText(method, "SYD"))
    family = 2;
  else if (IsAny(method, {"125", "150", "200", "MDB"}) || (SameText(method, "MCR") && MacrsPersonal == 1))
    family = 4;
  else if (SameText(method, "ACR") || SameText(method, "SLA"))
    family = 5;
  else if (SameText(method, "UP1") || SameText(method, "UP2"))
    family = 6;
  else if (SameText(method, "SLS"))
    family = 7;
  else if (SameText(method, "SYS"))
    family = 8;

  // 4. Retirement.
  SetRetirementFlags();

  // 5. Section 179.
  const bool sec179Data = !Is(AssetValue[AV::Sec179Elected], 0) ||
                          !Is(AssetValue[AV::Sec179Expense], 0) || !Sec179Marker[1].empty();
  if (sec179Data && Above(businessUse, 0.5) && Above(qualifiedUse, 0.5)) CalcFlag[CF::Sec179Flag] = 1;

  // 6. Investment credit.
  if (!Is(AssetValue[AV::ItcElection], 0)) {
    if (!Is(AssetValue[AV::ItcCreditEntered], 0) || SameText(AssetText[AT::ItcFlag26], "X")) {
      CalcFlag[CF::ItcFlag] = 1;
    } else if (Above(businessUse, 0.5) && Above(qualifiedUse, 0.5) &&
               !Below(AssetValue[AV::LifeMonths], 36) &&
               (!SameText(AssetText[AT::ForeignUseFlag], "Y") || Above(AssetValue[AV::ItcBaseEntered], 0) ||
                SameText(AssetText[AT::ItcBaseFlag], "X"))) {
      CalcFlag[CF::ItcFlag] = 1;
    }
  }

  // 7. Credit recapture.
  if (Is(CalcFlag[CF::ItcFlag], 1)) {
    if (!Is(CalcFlag[CF::RetireFlag], 0) && !Is(AssetValue[AV::ItcEventDate], 0))
      CalcFlag[CF::ItcRecaptureFlag] = 1;
    else if (!Above(businessUse, 0.5) && Above(qualifiedUse, 0.5))
      CalcFlag[CF::ItcRecaptureFlag] = 1;
  }

  // 8. Listed property, or section 179 property inside its recapture period.
  SetListedFlag();

  // 9. Execution path.
  if (Is(cls, 0)) {
    CalcFlag[CF::ExecPath] = 0;
  } else {
    CalcFlag[CF::ExecPath] = 1;
    if (Is(CalcFlag[CF::ListedFlag], 1)) CalcFlag[CF::ExecPath] = 2;
    else if (Is(CalcFlag[CF::ListedFlag], 2)) CalcFlag[CF::ExecPath] = 3;
  }
}

double CMRemLife(double life) {
  TRACEPROC("FADEPR1/CMRemLife#");
  const double year = AssetValue[AV::YearInLife];
  if (Is(CalcFlag[CF::FirstYearFlag], 1) || Is(year, 1)) return life;
  // The life less the months of all earlier years, the first of which
  // counted FirstYearMonths months.
  return MinDbl(life, MaxDbl(0, life - (year - 1) * 12 + (12 - AssetValue[AV::FirstYearMonths])));
}

double CMAdjLife(const std::string& method, const std::string& convention, double remaining) {
  TRACEPROC("FADEPR1/CMAdjLife#");
  // The stored remaining life is a whole number; conventions with a half
  // month give that half month back.
  if (SameText(method, "ACR") || SameText(method, "SLA") || Is(AssetValue[AV::AcrsFlag], 1))
    return SameText(convention, "F") ? MaxDbl(0, remaining + 0.5) : remaining;
  if (MacrsPersonal == 1 && SameText(AssetText[AT::MidQuarterFlag], "Y")) return MaxDbl(0, remaining + 0.5);
  if (MacrsReal == 1) return MaxDbl(0, remaining + 0.5);
  return remaining;
}

double CMRetChk() {
  TRACEPROC("FADEPR1/CMRetChk#");
  const std::string& method = AssetText[AT::MethodCode];
  const std::string& conv = AssetText[AT::ConventionCode];
  // ACRS personal property gets no depreciation in the year of disposition.
  if (SameText(method, "ACR") || SameText(method, "SLA") || Is(AssetValue[AV::AcrsFlag], 1))
    return AcrsPersonal == 1 ? 1 : 0;
  if (Below(InServiceParts.Julian, TaxYearBeginParts.Julian)) return 0;
  // Placed in service and retired in the same year.
  const bool sameMonth = Is(InServiceParts.Month, RetireParts.Month);
  if (SameText(method, "SLA") && AcrsPersonal == 1) return 1;
  if (SameText(conv, "1") && sameMonth) return 1;
  if (SameText(conv, "3")) return 1;
  if (IsAny(method, {"MCR", "MDB", "ADS", "MSL"}) && !SameText(AssetText[AT::MidQuarterFlag], "Y") &&
      (MacrsPersonal == 1 || sameMonth))
    return 1;
  return 0;
}

void CalcDepr1() {
  TRACEPROC("FADEPR1/CalcDepr1");
  // 1, 2. Clear and verify; a rejected asset is computed no further.
  CLEARVAR();
  Verify();
  if (!Is(WorkValue[WV::VerifyStatus], 0)) return;

  // 3. Year in life from the dates when the record holds none.
  if (Is(AssetValue[AV::YearInLife], 0))
    AssetValue[AV::YearInLife] = CMYrInLife(AssetText[AT::ConventionCode], AssetValue[AV::InServiceDate],
                                            AssetValue[AV::TaxYearBeginDate], AssetValue[AV::TaxYearEndDate]);

  // 4, 5. Flags, then the months of the year.
  SETFLAGS();
  MonthsOfYear();

  // 6 to 9. Remaining life, for every method that counts life in months.
  const std::string& method = AssetText[AT::MethodCode];
  if (!SameText(method, "UP1") && !SameText(method, "UP2") && !Is(CalcFlag[CF::MethodClass], 4)) {
    WorkValue[WV::ListedMonths] = AssetValue[AV::MonthsDepreciated];
    WorkValue[WV::ListedRetireMonths] = AssetValue[AV::RetireMonths];
    FitRemainingLife();
    FitListedRemainingLife();
  }

  // 10. The luxury-auto caps of an automobile.
  if (SameText(AssetText[AT::PropertyType], "AUTO")) CMSetAuto(InServiceParts.Julian);
}
