// Warnings about an asset's dates and retired amounts (see import_dates.h).
#include "tools/fastool/import_dates.h"

#include <cstdio>

#include "projection/project.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

// The last fiscal year a projection from the current year reaches.
int LastProjectedYear(int32_t currentEnd) { return currentEnd % 10000 + ProjYears - 1; }

// YYYYMMDD of an MMDDYYYY date, for ordering.
int64_t Ordered(int32_t d) { return static_cast<int64_t>(d % 10000) * 10000 + d / 10000; }

// Division takes the packed MMDDYYYY number apart: 3152024 gives year 2024 (% 10000), month 3 (/
// 1000000) and day 15 (315 % 100), shown as 2024-03-15.
std::string Shown(int32_t d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d % 10000, d / 1000000, d / 10000 % 100);
  return buf;
}

// The two checks are independent, so one date can add two warnings, as when the asset itself is
// placed in service after the last projected year.
void CheckDate(const char* what, int32_t date, int32_t inService, int32_t currentEnd, std::vector<std::string>& out) {
  // A date of 0 counts as not given and passes without a warning.
  if (date <= 0) return;
  // Ordered is needed because raw MMDDYYYY numbers sort by month first: 12312023 is the larger
  // number but the earlier date beside 1152024. The in-service day itself passes, and without an
  // in-service date this check is skipped.
  if (inService > 0 && Ordered(date) < Ordered(inService))
    out.push_back(std::string(what) + " " + Shown(date) + " is before the date placed in service " + Shown(inService) +
                  "; the calculation takes it as dated before the first year");
  const int last = LastProjectedYear(currentEnd);
  if (date % 10000 > last)
    out.push_back(std::string(what) + " " + Shown(date) + " is after " + std::to_string(last) +
                  ", the last year a projection reaches; no projected year sees it");
}

// Adds at most one warning. A negative cost skips the upper check, since even a retired cost of 0
// would exceed it.
void CheckRetiredCost(const char* what, const std::string& retiredText, double cost, std::vector<std::string>& out) {
  const double retired = NumValue(retiredText);
  if (CompareTolerant(retired, 0) < 0)
    out.push_back(std::string(what) + " " + NumTextTrim(retired) + " is below 0; the close takes no share of the asset out");
  else if (CompareTolerant(retired, cost) > 0 && CompareTolerant(cost, 0) >= 0)
    out.push_back(std::string(what) + " " + NumTextTrim(retired) + " is more than the cost " + NumTextTrim(cost) +
                  "; the whole asset leaves with it");
}

}  // namespace

std::vector<std::string> AssetDateWarnings(const BuildAssetBook& r, int32_t currentEnd) {
  std::vector<std::string> out;
  const FAMethAssetRec& m = r.Meth;
  const double cost = NumValue(m.Cost);
  const std::string method = QPTRIM(m.MethodCode);
  // An empty code becomes a blank, which matches no ADR convention below and still prints in the
  // last message.
  const char conv = m.ConventionCode.empty() ? ' ' : m.ConventionCode[0];
  // The kind changes only the wording; transfers and retirements go through the same checks.
  if (r.Ret) {
    const bool transfer = QPTRIM(r.Ret->RetireKind) == "T";
    CheckDate(transfer ? "the transfer date" : "the retirement date", r.Ret->RetireDate, m.InServiceDate, currentEnd,
              out);
    CheckRetiredCost(transfer ? "the transferred cost" : "the retired cost", r.Ret->RetiredCost, cost, out);
  }
  if (r.Itc) CheckDate("the credit event date", r.Itc->ItcEventDate, m.InServiceDate, currentEnd, out);
  // Each retired cost is compared alone with the full cost; the two are not added up.
  if (r.Adr) {
    CheckDate("the ADR retirement date 1", r.Adr->AdrRetireDate1, m.InServiceDate, currentEnd, out);
    CheckDate("the ADR retirement date 2", r.Adr->AdrRetireDate2, m.InServiceDate, currentEnd, out);
    CheckRetiredCost("the ADR retired cost 1", r.Adr->AdrRetiredCost1, cost, out);
    CheckRetiredCost("the ADR retired cost 2", r.Adr->AdrRetiredCost2, cost, out);
  }
  // Method and record must come together, so either one without the other gives a warning.
  const bool units = method == "UP1" || method == "UP2";
  if (units && !r.Up)
    out.push_back("method " + method + " has no units-of-production record (uop. columns); it depreciates nothing");
  if (!units && r.Up) out.push_back("the units-of-production record is not used by method " + method);
  const bool adr = conv == '4' || conv == '5' || conv == '6';
  if (adr && !r.Adr)
    out.push_back(std::string("convention ") + conv + " keeps an ADR account and the asset has no ADR record (adr. " +
                  "columns); it depreciates nothing");
  if (!adr && r.Adr) out.push_back(std::string("the ADR record is not used by convention ") + conv);
  return out;
}
