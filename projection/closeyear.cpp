// Year-end roll-forward of an asset.
#include "projection/closeyear.h"

#include <cmath>
#include <string>
#include <string_view>

#include "database/entity.h"
#include "database/runtime/trace.h"
#include "projection/project.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {
// The closing year's end, as YYYYMMDD.
double ClosingEnd() { return Projection.CurFyEndParts[1]; }

// A date (its parts) that is set and not after the end of the closing year.
bool SetByClosingEnd(const double parts[5]) {
  return CompareTolerant(parts[1], 0) != 0 && CompareTolerant(parts[1], ClosingEnd()) <= 0;
}

// In service in the closing year: after the end of the year before it.
bool PlacedInClosingYear() {
  return CompareTolerant(Projection.InServiceParts[1], Projection.PrevFyEndParts[1]) > 0;
}

// The field less its retired share, never below 0.
double Reduced(double v) { return MaxDbl(0, v - v * Projection.RetiredFraction); }

bool IsZero(double v) { return CompareTolerant(v, 0) == 0; }

// The field without its leading and trailing blanks and NULs (as QPTRIM
// trims), as a view: the close only compares it.
std::string_view Trimmed(const std::string& s) {
  std::size_t first = 0, end = s.size();
  while (first < end && (s[first] == ' ' || s[first] == '\0')) ++first;
  while (end > first && (s[end - 1] == ' ' || s[end - 1] == '\0')) --end;
  return std::string_view(s).substr(first, end - first);
}

// A transfer ("T") dated in the closing year.
bool TransferClosing() {
  return SetByClosingEnd(Projection.RetireParts) && SameText(Trimmed(FARetArr.RetireKind), "T");
}

// The ADR retirements of kinds 1 and 2 take the kind's share of the
// account with them: its cost has left the account basis in the year of its
// date, and the kind's share of the reserve must leave the reserve as well.
// A kind counts only when its date is set and not after the closing year's
// end, whether or not the asset also has an ordinary retirement: the
// calculation takes a kind out of the account only in the year of its date.
void TakeAdrKinds() {
  auto& P = Projection;
  auto& M = FAMethArr;
  auto& A = FAADRArr;
  const double retired = (SetByClosingEnd(P.AdrDate1Parts) ? A.AdrRetiredCost1 : 0) +
                         (SetByClosingEnd(P.AdrDate2Parts) ? A.AdrRetiredCost2 : 0);
  if (CompareTolerant(A.RetiredToDate + retired, M.Cost) >= 0) P.RetiredFraction = 1;
  else if (!IsZero(M.Cost)) P.RetiredFraction = retired / M.Cost;  // cost 0 retires nothing
}

// Step 3: the share of the asset retired in the closing year and the
// retirement amounts carried into the roll-forward. An ADR asset retiring
// only by kind 1 or 2 has no ordinary retirement date and still gives up the
// kinds' share.
void TakeRetirement() {
  auto& P = Projection;
  auto& M = FAMethArr;
  auto& R = FARetArr;
  P.RetiredFraction = 0;
  P.RetProceeds = P.RetRecapture = P.Ret340 = 0;
  if (!SetByClosingEnd(P.RetireParts)) {
    if (P.AdrConventionFlag == 1 && (SetByClosingEnd(P.AdrDate1Parts) || SetByClosingEnd(P.AdrDate2Parts)))
      TakeAdrKinds();
    return;
  }
  P.RetProceeds = R.SaleProceeds;
  P.RetRecapture = R.Recapture;
  P.Ret340 = R.AltRetiredDepr;
  // A share of the asset, never below none nor above all of it: a
  // negative retired cost would otherwise grow every amount at the close.
  if (P.AdrConventionFlag == 0 && !IsZero(M.Cost)) P.RetiredFraction = MinDbl(1, MaxDbl(0, R.RetiredCost / M.Cost));
  // A whole retirement removes nothing here; the asset stays retired.
  if (CompareTolerant(R.RetiredCost, M.Cost) == 0 && P.AdrConventionFlag == 0) P.RetiredFraction = 0;
  if (P.AdrConventionFlag == 1) TakeAdrKinds();
}

// Step 6: the investment credit of the closing year becomes the prior one.
void CloseCredit() {
  auto& M = FAMethArr;
  auto& I = FAITCArr;
  const double B = M.BusinessUsePct / 100;
  const double Q = M.QualifiedUsePct / 100;
  const bool lowBusiness = CompareTolerant(B, 0.5) <= 0;
  const bool qualified = CompareTolerant(Q, 0.5) > 0;

  I.Amount179 = I.ItcCredit;
  if (lowBusiness && qualified) I.ItcCreditEntered = Reduced(MaxDbl(0, I.ItcCredit - I.ItcRecapture));
  else if (qualified) I.ItcCreditEntered = MaxDbl(0, I.ItcCredit - I.RetiredItcCredit);
  else I.ItcCreditEntered = Reduced(I.ItcCreditEntered);

  I.ItcCredit = 0;
  if (IsZero(I.ItcRatePctEntered)) I.ItcRatePctEntered = I.ItcRate;
  I.ItcRate = 0;
  I.Amount254 = I.AltItcCredit;

  if (lowBusiness && qualified) I.AltItcCreditEntered = Reduced(MaxDbl(0, I.AltItcCredit - I.AltItcRecapture));
  else if (qualified) I.AltItcCreditEntered = MaxDbl(0, I.AltItcCredit - I.AltRetiredItcCredit);
  else I.AltItcCreditEntered = Reduced(I.AltItcCreditEntered);

  I.Amount233 = I.ItcRecaptureEntered;
  I.ItcRecapture = 0;
  I.ItcRecaptureEntered = 0;
  I.Amount303 = I.AltItcRecapture;
  I.AltItcRecapture = 0;
}

// Step 7: a method switch decided by the engine becomes the asset's method.
// The prior method code and its marker have no place in the array form and
// are set in the method record itself.
void MakeSwitchPermanent() {
  auto& M = FAMethArr;
  const std::string_view method = Trimmed(M.MethodCode);
  if (SameText(method, "SLS") || SameText(method, "SYS")) FAMethAsset.Flag91 = " ";
  const double state = M.MethodState;
  if (CompareTolerant(state, 1) >= 0 && CompareTolerant(state, 7) <= 0) {
    M.Amount307 = M.PriorAccumDepr;
    FAMethAsset.Code88 = PADIT(M.MethodCode, " ", "R", 3).substr(0, 3);
    FAMethAsset.Flag91 = "Y";
    M.MethodCode = CompareTolerant(state, 4) <= 0 ? "SLS" : "SYS";
    M.MethodState = 0;
  }
}

// Empties each flag in place: no text is assigned or copied for a flag.
template <class... Flags>
void Empty(Flags&... flags) {
  (flags.clear(), ...);
}

// Step 8: every one-year override flag is emptied.
void ClearOverrides() {
  auto& R = FARetArr;
  auto& I = FAITCArr;
  auto& L = FALaserArr;
  auto& A = FAADRArr;
  Empty(FAMethArr.ManualDeprFlag);
  Empty(R.RetSalvageFlag, R.Flag36, R.GainOverrideFlag, R.RecaptureOverrideFlag, R.Flag39, R.BigOverrideFlag);
  Empty(I.BigGainOverrideFlag, I.ItcBaseFlag, I.Flag26, I.Flag27, I.Flag28, I.Flag29, I.Flag30);
  Empty(L.Flag24, L.RecaptureBaseOverrideFlag);
  Empty(A.Flag23, A.Flag24, A.AdrAccumOverrideFlag1, A.AdrAccumOverrideFlag2);
  Empty(A.AdrGainOverrideFlag1, A.AdrGainOverrideFlag2, A.AdrRecaptureOverrideFlag1, A.AdrRecaptureOverrideFlag2);
}

// Step 9: assets outside the ADR conventions.
void CloseRegular() {
  auto& P = Projection;
  auto& M = FAMethArr;
  auto& R = FARetArr;
  auto& F = FA280FArr;
  auto& L = FALaserArr;
  const bool placed = PlacedInClosingYear();

  M.Salvage = Reduced(M.Salvage);
  if (placed) M.Sec179Elected = M.Sec179Expense;
  M.Sec179Elected = Reduced(M.Sec179Elected);
  M.Sec179Expense = Reduced(M.Sec179Expense);
  // The special allowance of the year placed in service was taken on the
  // portion that stays; a later year's retirement takes its share.
  if (!placed) {
    M.BonusAmount = Reduced(M.BonusAmount);
    M.BonusFull = Reduced(M.BonusFull);
  }

  const bool whole = CompareTolerant(M.Cost, R.RetiredCost) == 0 && CompareTolerant(R.RetiredCost, 0) > 0 &&
                     CompareTolerant(P.RetireParts[1], ClosingEnd()) <= 0;
  if (whole) {
    M.PriorAccumDepr = M.YearDepr + Reduced(M.PriorAccumDepr);
    M.PriorAccumFull = M.FullBasisYearDepr + Reduced(M.PriorAccumFull);
  } else if (TransferClosing()) {
    // A transfer does not split its year: the whole year's depreciation
    // belongs to the whole asset, and the share transferred leaves with it.
    M.PriorAccumDepr = Reduced(M.ContinuingDepr) + Reduced(M.PriorAccumDepr);
    M.PriorAccumFull = Reduced(M.FullBasisDepr) + Reduced(M.PriorAccumFull);
  } else {
    M.PriorAccumDepr = M.ContinuingDepr + Reduced(M.PriorAccumDepr);
    M.PriorAccumFull = M.FullBasisDepr + Reduced(M.PriorAccumFull);
  }
  // The expense of the year placed in service enters the prior
  // depreciation once, reduced a second time by the year's retired share.
  if (placed) {
    M.PriorAccumDepr += Reduced(M.Sec179Expense);
    M.PriorAccumFull += Reduced(M.Sec179Expense);
  }

  L.AltPriorAccum = L.AltPriorAccum - L.AltPriorAccum * P.RetiredFraction + MaxDbl(0, F.AltYearDepr - P.Ret340);
  F.AltPriorAccumFull = L.Amount133 - L.Amount133 * P.RetiredFraction + MaxDbl(0, L.Amount140 - L.Amount126);

  M.EnteredDepr = 0;
  M.Amount233 = M.YearDepr;
  M.YearDepr = 0;
  M.Amount254 = M.FullBasisYearDepr;
  M.FullBasisYearDepr = 0;
  F.Amount159 = F.AltYearDepr;
  F.AltYearDepr = 0;
  F.Amount166 = F.AltYearFull;
  F.AltYearFull = 0;

  R.RecaptureExclusion = R.RecaptureExclusion - P.RetRecapture;
  M.Number296 = 0;
  if (CompareTolerant(M.Cost, 0) < 0) M.Cost = BRound(M.Cost - M.Cost * P.RetiredFraction, 0);
  else M.Cost = Reduced(M.Cost);
}

// Section 179 property (not listed property, which moves to its alternative
// method instead) whose business use fell to one half or less in the
// closing year while its first-year use was above one half: the engine
// recaptured the expense beyond its would-be depreciation that year. The
// close brings the qualified use down to the business use, so this is seen
// in one close only.
bool Sec179RecapturedInClosingYear() {
  const auto& M = FAMethArr;
  if (Projection.AdrConventionFlag != 0 || IsZero(M.Sec179Elected)) return false;
  if (CompareTolerant(M.MethodState, 8) == 0 || CompareTolerant(M.MethodState, 9) == 0) return false;
  const double B = (IsZero(M.BusinessUsePct) ? 100 : M.BusinessUsePct) / 100;
  const double Q = (IsZero(M.QualifiedUsePct) ? 100 : M.QualifiedUsePct) / 100;
  return CompareTolerant(B, 0.5) <= 0 && CompareTolerant(Q, 0.5) > 0;
}

// After a section 179 recapture the asset goes on as if the expense had
// never been taken: the expense leaves the accumulated depreciation, which
// keeps instead what the expense would have earned in the earlier years
// (wouldBe, the accumulated would-be depreciation the year started with),
// on the full basis too, and there is no expense any more. The year's own depreciation, computed
// on the whole business basis, is already in.
void CloseSec179Recapture(double wouldBe) {
  auto& M = FAMethArr;
  M.PriorAccumDepr = MaxDbl(0, M.PriorAccumDepr - M.Sec179Elected + Reduced(wouldBe));
  M.PriorAccumFull = MaxDbl(0, M.PriorAccumFull - M.Sec179Elected + Reduced(wouldBe));
  M.Sec179Elected = 0;
  M.Sec179Expense = 0;
}

// Step 11: listed property that moved to its alternative method keeps it.
void CloseListedAlternative() {
  auto& M = FAMethArr;
  auto& F = FA280FArr;
  auto& L = FALaserArr;
  if (CompareTolerant(M.MethodState, 8) != 0 && CompareTolerant(M.MethodState, 9) != 0) return;
  M.MethodState = 0;
  M.Sec179Elected = 0;
  M.Sec179Expense = 0;
  M.BonusAmount = 0;
  M.BonusFull = 0;
  L.Amount190 = L.ExcessRecapture;
  const std::string_view type = Trimmed(M.PropertyType);
  if (SameText(type, "AUTO") || SameText(type, "LIST")) {
    M.MethodCode = F.ListedAltMethod;
    M.LifeMonths = F.ListedLifeMonths;
    M.RemainingLifeMonths = F.ListedRemainingMonths;
    FAITCArr.ItcCreditEntered = FAITCArr.AltItcCreditEntered;
    M.PriorAccumDepr = L.AltPriorAccum;
    M.PriorAccumFull = F.AltPriorAccumFull;
  }
}

// Step 12: use percentages; the qualified use never exceeds the business use.
void CloseUsePercentages() {
  auto& M = FAMethArr;
  if (IsZero(M.InvestmentUsePct)) M.InvestmentUsePct = 100;
  if (IsZero(M.QualifiedUsePct)) M.QualifiedUsePct = 100;
  if (IsZero(M.BusinessUsePct)) M.BusinessUsePct = 100;
  M.Percent285 = M.BusinessUsePct;
  if (CompareTolerant(M.QualifiedUsePct, M.BusinessUsePct) >= 0) M.QualifiedUsePct = M.BusinessUsePct;
}

// Step 13: assets in the ADR conventions (class-life vintage accounts).
void CloseAdr() {
  auto& P = Projection;
  auto& M = FAMethArr;
  auto& R = FARetArr;
  auto& A = FAADRArr;
  const bool placed = PlacedInClosingYear();

  A.Amount145 = M.Cost;
  A.Amount159 = M.Salvage;
  A.Amount238 = M.PriorAccumDepr;
  A.Amount411 = A.PriorProceeds;
  A.PriorProceeds = A.ProceedsToDate;
  A.Amount313 = A.PriorRetired;
  A.PriorRetired = A.RetiredToDate;
  M.Cost = A.AccountBasis;
  M.Salvage = A.AccountSalvage;

  if (placed) M.PriorAccumDepr = MinDbl(M.Cost, M.ContinuingDepr + P.RetProceeds + Reduced(M.Sec179Expense));
  else M.PriorAccumDepr = MinDbl(M.Cost, M.ContinuingDepr + P.RetProceeds + Reduced(M.PriorAccumDepr));
  A.AccountReserve = M.PriorAccumDepr;

  R.RecaptureExclusion = R.RecaptureExclusion - (P.RetRecapture + P.AdrRetired1 + P.AdrRetired2);

  if (SetByClosingEnd(P.RetireParts)) {
    R.RetiredSalvage = 0;  // also the ADR record's SalvageShareOverride0 (one place)
    A.SalvageShare0 = 0;
  }
  // A kind whose date has passed has left the account: its cost and date
  // are cleared with the rest, so that no later year takes it again (its
  // share of the reserve, its recapture) nor counts its cost in the share
  // of a later ordinary retirement.
  if (SetByClosingEnd(P.AdrDate1Parts)) {
    A.Amount292 = A.AdrRetiredCost1;
    A.SalvageShareOverride1 = A.SalvageShare1 = A.AdrAccumOverride1 = A.AdrRetiredAccum1 = 0;
    A.AdrGainOverride1 = A.AdrGainLoss1 = A.AdrRecaptureOverride1 = A.AdrProceeds1 = 0;
    A.AdrRetiredCost1 = A.AdrRetireDate1 = 0;
  }
  if (SetByClosingEnd(P.AdrDate2Parts)) {
    A.Amount299 = A.AdrRetiredCost2;
    A.SalvageShareOverride2 = A.SalvageShare2 = A.AdrAccumOverride2 = A.AdrRetiredAccum2 = 0;
    A.AdrGainOverride2 = A.AdrGainLoss2 = A.AdrRecaptureOverride2 = A.AdrProceeds2 = 0;
    A.AdrRetiredCost2 = A.AdrRetireDate2 = 0;
  }
  A.RetiredToDate = 0;

  M.Sec179Elected = placed ? Reduced(M.Sec179Expense) : Reduced(M.Sec179Elected);
  M.EnteredDepr = 0;
  M.Amount233 = M.YearDepr;
  M.Sec179Expense = Reduced(M.Sec179Expense);
  M.YearRatePct = 0;
  M.Number296 = 0;

  if (placed) M.PriorAccumFull = MinDbl(M.Cost, M.FullBasisDepr + P.RetProceeds + Reduced(M.Sec179Expense));
  else M.PriorAccumFull = MinDbl(M.Cost, M.FullBasisDepr + P.RetProceeds + Reduced(M.PriorAccumFull));
  M.YearDepr = 0;
  M.FullBasisYearDepr = 0;
}

// Step 14: the months of the closing year kept as the short code of
// Number317 (12 "B", 11 "A", 10 "C", smaller values as a blank and digits).
void KeepMonthsCode() {
  auto& M = FAMethArr;
  const double months = BRound(M.MonthsDepreciated, 0);
  if (CompareTolerant(months, 12) <= 0) {
    if (CompareTolerant(months, 12) == 0) M.Number317 = "B";
    else if (CompareTolerant(months, 11) == 0) M.Number317 = "A";
    else if (CompareTolerant(months, 10) == 0) M.Number317 = "C";
    else M.Number317 = NumText(months);
  }
  M.MonthsDepreciated = 0;
  FARetArr.BigEntered = 0;
  FARetArr.RecognizedBig = 0;
}

// Step 15: units of production.
void CloseUnits() {
  auto& U = FAUPArr;
  const std::string_view method = Trimmed(FAMethArr.MethodCode);
  U.Amount151 = U.PeriodUnits;
  if (SameText(method, "UP2")) {
    U.TotalUnits = U.Amount137;
    U.Amount137 = 0;
  } else if (SameText(method, "UP1")) {
    U.Amount137 = MinDbl(U.Amount137 + U.PeriodUnits, U.TotalUnits);
  }
  U.PeriodUnits = 0;
}
}  // namespace

void CloseYear() {
  TRACEPROC("FAUTCLOS");
  auto& P = Projection;
  auto& M = FAMethArr;
  auto& A = FAADRArr;

  // 1. Not yet in service at the end of the closing year: nothing to close.
  if (CompareTolerant(P.InServiceParts[1], ClosingEnd()) > 0) return;

  // 2. Recapture of the two ADR retirements of the year. The ADR dates are
  // split afresh from the array form each year: it holds them as the closing
  // year's calculation saw them, and a kind is cleared once its year closes.
  SplitDateParts(static_cast<int32_t>(A.AdrRetireDate1), P.AdrDate1Parts);
  SplitDateParts(static_cast<int32_t>(A.AdrRetireDate2), P.AdrDate2Parts);
  P.AdrRetired1 = SetByClosingEnd(P.AdrDate1Parts) ? A.AdrRecapture1 : 0;
  P.AdrRetired2 = SetByClosingEnd(P.AdrDate2Parts) ? A.AdrRecapture2 : 0;

  TakeRetirement();  // 3

  // 4. Section 179 carried forward becomes the carryover.
  M.Sec179Carryover = M.Sec179CarriedForward;
  M.Sec179CarriedForward = 0;

  // 5. Year in life (0 stays 0: the engine computes it from the dates).
  if (!IsZero(M.YearInLife)) M.YearInLife = MinDbl(99, M.YearInLife + 1);

  CloseCredit();  // 6
  // Section 179 property whose business use fell to one half or less in the
  // closing year has had its expense recaptured: the method switch that year
  // was decided on an accumulated amount still holding the expense, and is
  // not made permanent; the amounts are put right after step 9.
  const bool recaptured179 = Sec179RecapturedInClosingYear();
  const double wouldBe = FALaserArr.AltPriorAccum;  // the expense's would-be depreciation before the year
  if (recaptured179) M.MethodState = 0;
  MakeSwitchPermanent();  // 7
  ClearOverrides();       // 8
  if (P.AdrConventionFlag == 0) CloseRegular();  // 9
  if (recaptured179) CloseSec179Recapture(wouldBe);

  // 10. The life shrinks by the months depreciated in the closing year.
  M.RemainingLifeMonths = MaxDbl(0, std::floor(M.RemainingLifeMonths - M.MonthsDepreciated));
  FA280FArr.ListedRemainingMonths = MaxDbl(0, std::floor(FA280FArr.ListedRemainingMonths - M.MonthsDepreciated));

  CloseListedAlternative();  // 11
  CloseUsePercentages();     // 12
  if (P.AdrConventionFlag == 1) CloseAdr();  // 13
  KeepMonthsCode();          // 14
  CloseUnits();              // 15
  M.Number138 = 1;           // 16

  // 17. A transfer, a partial retirement or a retirement marked partial is
  // over with the year; a whole retirement keeps its data, so the engine
  // treats the asset as retired in every later year.
  if (SetByClosingEnd(P.RetireParts)) {
    const bool partial = CompareTolerant(P.RetiredFraction, 0) > 0 && CompareTolerant(P.RetiredFraction, 1) < 0;
    if (SameText(Trimmed(FARetArr.RetireKind), "T") || partial || CompareTolerant(FARetArr.Number141, 1) == 0)
      ClearRetirement();
  }
}

void ClearRetirement() {
  TRACEPROC("FAUTCLOS");
  auto& R = FARetArr;
  auto& L = FALaserArr;
  auto& F = FA280FArr;
  auto& A = FAADRArr;
  R.RetireKind = "";
  R.TransferGain = R.RetireDate = R.SaleProceeds = R.RetiredCost = R.SaleExpense = R.RetiredAccumDepr = 0;
  R.AccumOverride = R.GainLoss = R.GainOverride = R.Recapture = R.RecaptureOverride = 0;
  FAMethArr.ContinuingDepr = 0;
  L.Flag22 = L.Flag206 = L.Flag207 = L.Flag345 = L.Flag346 = "";
  L.Amount126 = L.Amount133 = L.Amount140 = L.Amount147 = L.Percent154 = L.Percent157 = L.Amount160 = 0;
  L.AltPriorAccum = L.ExcessRecapture = L.Amount190 = L.RecaptureBaseOverride = 0;
  L.Amount308 = L.Amount315 = L.Amount322 = L.Amount329 = L.Amount336 = 0;
  L.Amount447 = L.Amount454 = L.Amount461 = L.Percent468 = L.Amount471 = L.Amount478 = L.Amount485 = 0;
  R.AltRetiredAccumBegin = R.AltRetiredBusinessCost = R.AltRetiredDepr = 0;
  F.AltBusinessCost = F.Amount159 = 0;  // the listed months and the year's alternative depreciation stay
  R.RetiredSalvage = 0;                 // also the ADR record's SalvageShareOverride0
  A.SalvageShare0 = A.SalvageShare1 = A.SalvageShare2 = A.SalvageShareOverride1 = A.SalvageShareOverride2 = 0;
  A.AdrRetiredCost1 = A.AdrRetiredCost2 = 0;
  A.AdrGainOverride1 = A.AdrGainLoss1 = A.AdrGainOverride2 = A.AdrGainLoss2 = 0;
  A.AdrRecaptureOverride1 = A.AdrRecapture1 = A.AdrRecaptureOverride2 = A.AdrRecapture2 = 0;
  A.AdrProceeds1 = A.AdrProceeds2 = 0;
  A.AdrRetireDate1 = A.AdrRetireDate2 = 0;
  R.Number141 = 0;
}
