// Creating the engine context, loading an asset's records into it and
// unloading the results back into the record buffers.
//
// The loads and unloads are tables: one entry per slot, in slot order for
// the load and in field order for each unload kind, read by one loop each.
//
// Writing an amount: the value is rounded to RoundPlaces places (or to the
// places an entry states), turned into the shortest decimal text that reads
// back as the same double, and stored right-justified in the field. A text
// that is longer than its field is first shortened by rounding to fewer
// decimal places (an amount keeps its whole units before its cents); a value
// whose whole units alone do not fit is stored as the largest amount of its
// sign that the field can show (all nines) and the overflow is recorded in
// the error trace (error 6), so that a figure too large for the record is
// never written as a different, plausible-looking amount.
#include "engine/load.h"

#include <cmath>
#include <string>
#include <initializer_list>
#include <string_view>

#include "database/amountfield.h"
#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/exec_slots.h"
#include "engine/dates.h"
#include "engine/tables.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

bool Is(double a, double b) { return CompareTolerant(a, b) == 0; }

// What SETIN hands to FALOAD.
struct SetInValues {
  std::string AdsText;
  std::string MethodText;
  std::string AltMethodText;
  std::string PartialRetireText;
  double MonthsOfYear = 0;
  double ItcBaseEntered = 0;
  double ExtendLifeFlag = 0;
};
SetInValues SETINOUT;

// A one-character field that holds nothing: a blank, a NUL or no character.
bool IsBlankField(const std::string& s) { return QPTRIM(s).empty(); }

// Fixed-length text assignment: left-justified, cut or blank-padded to the
// field's length.
void LSet(std::string& field, std::string_view text) {
  const std::size_t width = field.size();
  if (width == 0) {
    field.assign(text);
    return;
  }
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  field = out;
}

// Right-justified assignment into the field's length (the text must fit).
void RSet(std::string& field, std::string_view text) {
  const std::size_t width = field.size();
  if (width == 0 || text.size() >= width) {
    field.assign(text.substr(0, width == 0 ? text.size() : width));
    return;
  }
  field.assign(width - text.size(), ' ');
  field.append(text);
}

// Right-justified assignment into an amount field's length.
void RSet(AmountField& field, std::string_view text) { field.SetRightJustified(text); }

// Stores an amount rounded to `places` places right-justified in the field.
void PutAmount(AmountField& field, double value, int places) {
  if (field.SetFitting(value, places)) return;
  std::string text = FittingText(value, places, field.size());
  if (text.empty()) {
    // Too large for the field: the largest amount of its sign it can show.
    MODULEERROR(6);
    const std::size_t width = field.size();
    text = value < 0 ? "-" + std::string(width - 1, '9') : std::string(width, '9');
  }
  field.SetRightJustified(text);
}

// Stores the value's text without rounding (a month count made whole
// before); a text too long for the field is stored as PutAmount stores it
// with 0 places.
void PutUnrounded(AmountField& field, double value) {
  if (!field.SetFitting(value, -1)) PutAmount(field, value, 0);
}

// ---------------------------------------------------------------------------
// The load: one entry per AssetValue slot that FALOAD fills, in slot order.
struct LoadEntry {
  int slot;
  double (*value)();
};

template <class F>
double Val(const F& field) {
  return NumValue(field);
}

#define LOADTEXT(slot, rec, field) {slot, [] { return Val(rec.field); }}
#define LOADINT(slot, rec, field) {slot, [] { return static_cast<double>(rec.field); }}

const LoadEntry LoadTable[] = {
    LOADINT(AV::InServiceDate, FAMethAsset, InServiceDate),
    {AV::TaxYearBeginDate, [] { return TaxYearBeginDate; }},
    {AV::TaxYearEndDate, [] { return TaxYearEndDate; }},
    {AV::PeriodBeginDate, [] { return PeriodBeginDate; }},
    {AV::PeriodEndDate, [] { return PeriodEndDate; }},
    LOADTEXT(AV::RetiredSalvage, FARetAsset, RetiredSalvage),
    LOADTEXT(AV::Cost, FAMethAsset, Cost),
    LOADTEXT(AV::Salvage, FAMethAsset, Salvage),
    LOADTEXT(AV::PriorAccumDepr, FAMethAsset, PriorAccumDepr),
    LOADTEXT(AV::EnteredDepr, FAMethAsset, EnteredDepr),
    LOADTEXT(AV::SaleExpense, FARetAsset, SaleExpense),
    LOADTEXT(AV::TransferGain, FARetAsset, TransferGain),
    LOADTEXT(AV::LifeMonths, FAMethAsset, LifeMonths),
    LOADTEXT(AV::RemainingLifeMonths, FAMethAsset, RemainingLifeMonths),
    LOADTEXT(AV::AdrRemainingMonths, FAMethAsset, Months304),
    LOADTEXT(AV::FirstYearMonths, FAMethAsset, FirstYearMonths),
    {AV::MonthsInTaxYear, [] { return SETINOUT.MonthsOfYear; }},
    LOADINT(AV::RetireDate, FARetAsset, RetireDate),
    LOADINT(AV::AdrRetireDate1, FAADRAsset, AdrRetireDate1),
    LOADTEXT(AV::ListedLifeMonths, FA280FAsset, ListedLifeMonths),
    LOADINT(AV::AdrRetireDate2, FAADRAsset, AdrRetireDate2),
    LOADTEXT(AV::SaleProceeds, FARetAsset, SaleProceeds),
    LOADTEXT(AV::AdrProceeds1, FAADRAsset, AdrProceeds1),
    LOADTEXT(AV::AdrProceeds2, FAADRAsset, AdrProceeds2),
    LOADTEXT(AV::RetiredCost, FARetAsset, RetiredCost),
    LOADTEXT(AV::AdrRetiredCost1, FAADRAsset, AdrRetiredCost1),
    LOADTEXT(AV::AdrRetiredCost2, FAADRAsset, AdrRetiredCost2),
    LOADTEXT(AV::GainOverride, FARetAsset, GainOverride),
    LOADTEXT(AV::AdrGainOverride1, FAADRAsset, AdrGainOverride1),
    LOADTEXT(AV::AdrGainOverride2, FAADRAsset, AdrGainOverride2),
    LOADTEXT(AV::SalvageShareOverride0, FAADRAsset, SalvageShareOverride0),
    LOADTEXT(AV::SalvageShareOverride1, FAADRAsset, SalvageShareOverride1),
    LOADTEXT(AV::SalvageShareOverride2, FAADRAsset, SalvageShareOverride2),
    LOADTEXT(AV::AccumOverride, FARetAsset, AccumOverride),
    LOADTEXT(AV::AdrAccumOverride1, FAADRAsset, AdrAccumOverride1),
    LOADTEXT(AV::AdrAccumOverride2, FAADRAsset, AdrAccumOverride2),
    LOADINT(AV::ItcEventDateEntered, FAITCAsset, ItcEventDate),
    LOADINT(AV::ItcRecapturePctEntered, FAITCAsset, ItcRecapturePctEntered),
    LOADTEXT(AV::ItcRecaptureEntered, FAITCAsset, ItcRecaptureEntered),
    LOADINT(AV::ItcYearsHeldEntered, FAITCAsset, ItcYearsHeldEntered),
    LOADTEXT(AV::ItcCreditEntered, FAITCAsset, ItcCreditEntered),
    {AV::ItcBaseEntered, [] { return SETINOUT.ItcBaseEntered; }},
    LOADINT(AV::ItcRatePctEntered, FAITCAsset, ItcRatePctEntered),
    LOADTEXT(AV::InvestmentUsePct, FAMethAsset, InvestmentUsePct),
    LOADTEXT(AV::BusinessUsePct, FAMethAsset, BusinessUsePct),
    LOADTEXT(AV::QualifiedUsePct, FAMethAsset, QualifiedUsePct),
    LOADTEXT(AV::Sec179Elected, FAMethAsset, Sec179Elected),
    LOADTEXT(AV::Sec179Expense, FAMethAsset, Sec179Expense),
    LOADTEXT(AV::RecaptureExclusion, FARetAsset, RecaptureExclusion),
    LOADTEXT(AV::RecaptureOverride, FARetAsset, RecaptureOverride),
    LOADTEXT(AV::AdrRecaptureOverride1, FAADRAsset, AdrRecaptureOverride1),
    LOADTEXT(AV::AdrRecaptureOverride2, FAADRAsset, AdrRecaptureOverride2),
    LOADTEXT(AV::ListedRemainingMonths, FA280FAsset, ListedRemainingMonths),
    LOADTEXT(AV::Sec179Carryover, FAMethAsset, Sec179Carryover),
    LOADTEXT(AV::TotalUnits, FAUPAsset, TotalUnits),
    LOADTEXT(AV::PeriodUnits, FAUPAsset, PeriodUnits),
    LOADTEXT(AV::PriorRetired, FAADRAsset, PriorRetired),
    LOADTEXT(AV::PriorProceeds, FAADRAsset, PriorProceeds),
    LOADTEXT(AV::AdrSwitchBase, FAMethAsset, Amount307),
    LOADTEXT(AV::SalvageOption, FAADRAsset, SalvageOption),
    LOADINT(AV::AdrNumber166, FAADRAsset, Number166),
    LOADINT(AV::AdrNumber273, FAADRAsset, Number273),
    LOADINT(AV::ItcElection, FAITCAsset, ItcElection),
    {AV::PeriodMonths, [] { return PeriodMonths; }},
    LOADINT(AV::MethodState, FAMethAsset, MethodState),
    LOADINT(AV::YearInLife, FAMethAsset, YearInLife),
    {AV::ExtendLifeFlag, [] { return SETINOUT.ExtendLifeFlag; }},
    LOADTEXT(AV::PriorAccumFull, FAMethAsset, PriorAccumFull),
    LOADTEXT(AV::AltItcCreditEntered, FAITCAsset, AltItcCreditEntered),
    LOADTEXT(AV::AltPriorAccum, FALaserAsset, AltPriorAccum),
    LOADTEXT(AV::BuiltInGain, FARetAsset, BuiltInGain),
    LOADTEXT(AV::BigEntered, FARetAsset, BigEntered),
    LOADTEXT(AV::BigGainOverride, FARetAsset, BigGainOverride),
    LOADTEXT(AV::RecaptureBaseOverride, FALaserAsset, RecaptureBaseOverride),
    LOADTEXT(AV::AltPriorAccumFull, FA280FAsset, AltPriorAccumFull),
    LOADINT(AV::AdrLifeAdjusted, FAADRAsset, AdrLifeAdjusted),
    LOADINT(AV::AcrsFlag, FAMethAsset, Number324),
    LOADTEXT(AV::BonusRateElected, FAMethAsset, BonusRateElected),
    LOADINT(AV::AcquiredDate, FAMethAsset, AcquiredDate),
    LOADTEXT(AV::BonusRatePct, FAMethAsset, BonusRatePct),
    LOADTEXT(AV::BonusAmount, FAMethAsset, BonusAmount),
    LOADTEXT(AV::BonusFull, FAMethAsset, BonusFull),
};

#undef LOADTEXT
#undef LOADINT

// The text slots 10 to 36 that come straight from a field (slots 11 and 12
// come from SETIN, 37 has its fallback).
struct TextLoadEntry {
  int slot;
  const std::string& (*text)();
};

#define TEXTFIELD(slot, rec, field) {slot, []() -> const std::string& { return rec.field; }}

const TextLoadEntry TextLoadTable[] = {
    TEXTFIELD(AT::RetireKind, FARetAsset, RetireKind),
    TEXTFIELD(AT::BonusElectOut, FAMethAsset, BonusElectOut),
    TEXTFIELD(AT::VehicleKind, FAMethAsset, VehicleKind),
    TEXTFIELD(AT::ManualDeprFlag, FAMethAsset, ManualDeprFlag),
    TEXTFIELD(AT::RetSalvageFlag, FARetAsset, RetSalvageFlag),
    TEXTFIELD(AT::RetFlag36, FARetAsset, Flag36),
    TEXTFIELD(AT::GainOverrideFlag, FARetAsset, GainOverrideFlag),
    TEXTFIELD(AT::RecaptureOverrideFlag, FARetAsset, RecaptureOverrideFlag),
    TEXTFIELD(AT::RetFlag39, FARetAsset, Flag39),
    TEXTFIELD(AT::BigOverrideFlag, FARetAsset, BigOverrideFlag),
    TEXTFIELD(AT::BigGainOverrideFlag, FAITCAsset, BigGainOverrideFlag),
    TEXTFIELD(AT::ItcBaseFlag, FAITCAsset, ItcBaseFlag),
    TEXTFIELD(AT::ItcFlag26, FAITCAsset, Flag26),
    TEXTFIELD(AT::ItcFlag27, FAITCAsset, Flag27),
    TEXTFIELD(AT::ItcFlag28, FAITCAsset, Flag28),
    TEXTFIELD(AT::ItcFlag29, FAITCAsset, Flag29),
    TEXTFIELD(AT::ItcFlag30, FAITCAsset, Flag30),
    TEXTFIELD(AT::RecaptureBaseOverrideFlag, FALaserAsset, RecaptureBaseOverrideFlag),
    TEXTFIELD(AT::AdrFlag23, FAADRAsset, Flag23),
    TEXTFIELD(AT::AdrFlag24, FAADRAsset, Flag24),
    TEXTFIELD(AT::AdrAccumOverrideFlag1, FAADRAsset, AdrAccumOverrideFlag1),
    TEXTFIELD(AT::AdrAccumOverrideFlag2, FAADRAsset, AdrAccumOverrideFlag2),
    TEXTFIELD(AT::AdrGainOverrideFlag1, FAADRAsset, AdrGainOverrideFlag1),
    TEXTFIELD(AT::AdrGainOverrideFlag2, FAADRAsset, AdrGainOverrideFlag2),
    TEXTFIELD(AT::AdrRecaptureOverrideFlag1, FAADRAsset, AdrRecaptureOverrideFlag1),
    TEXTFIELD(AT::AdrRecaptureOverrideFlag2, FAADRAsset, AdrRecaptureOverrideFlag2),
    TEXTFIELD(AT::PriorMethodCode, FAMethAsset, Code88),
};

#undef TEXTFIELD

// ---------------------------------------------------------------------------
// The unload: one entry per field written, in the order of its kind.
enum class Put : uint8_t {
  Amount,     // rounded to RoundPlaces
  Places0,    // rounded to 0 places
  Places1,    // rounded to 1 place
  Unrounded,  // the value's text as it is
};

struct UnloadEntry {
  Put how;
  AmountField& (*field)();
  double (*value)();
};

#define FIELD(rec, name) []() -> AmountField& { return rec.name; }
#define SLOT(slot) [] { return AssetValue[slot]; }
#define AMOUNT(rec, name, slot) {Put::Amount, FIELD(rec, name), SLOT(slot)}

void RunUnload(const UnloadEntry* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const UnloadEntry& e = entries[i];
    switch (e.how) {
      case Put::Amount: PutAmount(e.field(), e.value(), RoundPlaces); break;
      case Put::Places0: PutAmount(e.field(), e.value(), 0); break;
      case Put::Places1: PutAmount(e.field(), e.value(), 1); break;
      case Put::Unrounded: PutUnrounded(e.field(), e.value()); break;
    }
  }
}

template <std::size_t N>
void RunUnload(const UnloadEntry (&entries)[N]) {
  RunUnload(entries, N);
}

// Kind 1, the amounts of step 5 before the integers.
const UnloadEntry MethAmountsFirst[] = {
    AMOUNT(FAMethAsset, YearDepr, AV::YearDepr),
    AMOUNT(FAMethAsset, FullBasisYearDepr, AV::FullBasisYearDepr),
    AMOUNT(FAMethAsset, Sec179CarriedForward, AV::Sec179CarriedForward),
    AMOUNT(FAMethAsset, Sec179Expense, AV::Sec179Expense),
    {Put::Unrounded, FIELD(FAMethAsset, RemainingLifeMonths), SLOT(AV::RemainingLifeMonths)},
    {Put::Places1, FIELD(FAMethAsset, YearRatePct), SLOT(AV::YearRatePct)},
};
// Kind 1, the amounts of step 5 after the integers.
const UnloadEntry MethAmountsSecond[] = {
    AMOUNT(FAMethAsset, BusinessCost, AV::BusinessCost),
    AMOUNT(FAMethAsset, DepreciableBasis, AV::DepreciableBasis),
    AMOUNT(FAMethAsset, BusinessSalvage, AV::BusinessSalvage),
    AMOUNT(FAMethAsset, Sec179Saved, AV::Sec179Saved),
    AMOUNT(FAMethAsset, ContinuingDepr, AV::ContinuingDepr),
    AMOUNT(FAMethAsset, AccumDeprEnd, AV::AccumDeprEnd),
    AMOUNT(FAMethAsset, FullBasisDepr, AV::FullBasisDepr),
    AMOUNT(FAMethAsset, AccumDeprBegin, AV::AccumDeprBegin),
    AMOUNT(FAMethAsset, BonusAmount, AV::BonusAmount),
    AMOUNT(FAMethAsset, BonusFull, AV::BonusFull),
    {Put::Places1, FIELD(FAMethAsset, BonusRatePct), SLOT(AV::BonusRatePct)},
};
const UnloadEntry MethAdrAmounts[] = {
    AMOUNT(FAMethAsset, Months304, AV::AdrRemainingMonths),
    AMOUNT(FAMethAsset, Amount307, AV::AdrSwitchBase),
};

// Kind 2, the results written when the retirement falls within the tax year.
const UnloadEntry RetResults[] = {
    AMOUNT(FARetAsset, GainLoss, AV::GainLoss),
    AMOUNT(FARetAsset, RetiredAccumDepr, AV::RetiredAccumDepr),
    AMOUNT(FARetAsset, RecognizedBig, AV::RecognizedBig),
    AMOUNT(FARetAsset, BigGain, AV::BigGain),
    AMOUNT(FARetAsset, AltRetiredAccumBegin, AV::AltRetiredAccumBegin),
    AMOUNT(FARetAsset, AltRetiredAccumEnd, AV::AltRetiredAccumEnd),
    AMOUNT(FARetAsset, AltRetiredFull, AV::AltRetiredFull),
    AMOUNT(FARetAsset, RetiredSalvageResult, AV::RetiredSalvage),
    AMOUNT(FARetAsset, RetiredBusinessCost, AV::RetiredBusinessCost),
    AMOUNT(FARetAsset, RetiredDeprBasis, AV::RetiredDeprBasis),
    AMOUNT(FARetAsset, RetiredDepr, AV::RetiredDepr),
    AMOUNT(FARetAsset, RetiredPriorAccum, AV::RetiredPriorAccum),
    AMOUNT(FARetAsset, RetiredSec179, AV::RetiredSec179),
    AMOUNT(FARetAsset, Recapture, AV::Recapture),
};

// Kind 3, before and after the integers.
const UnloadEntry ItcAmountsFirst[] = {
    AMOUNT(FAITCAsset, RetiredItcCredit, AV::RetiredItcCredit),
    AMOUNT(FAITCAsset, ItcQualifiedInvestment, AV::ItcQualifiedInvestment),
    AMOUNT(FAITCAsset, ItcBasisReduction, AV::ItcBasisReduction),
    AMOUNT(FAITCAsset, RetiredItcReduction, AV::RetiredItcReduction),
    AMOUNT(FAITCAsset, AltItcReduction, AV::AltItcReduction),
    AMOUNT(FAITCAsset, AltRetiredItcReduction, AV::AltRetiredItcReduction),
    AMOUNT(FAITCAsset, AltItcCredit, AV::AltItcCredit),
    AMOUNT(FAITCAsset, AltRetiredItcCredit, AV::AltRetiredItcCredit),
    AMOUNT(FAITCAsset, AltItcQualifiedInvestment, AV::AltItcQualifiedInvestment),
    AMOUNT(FAITCAsset, AltItcRecapture, AV::AltItcRecapture),
    AMOUNT(FAITCAsset, AltItcRetireAddBack, AV::AltItcRetireAddBack),
    AMOUNT(FAITCAsset, ItcCredit, AV::ItcCredit),
    AMOUNT(FAITCAsset, ItcRecapture, AV::ItcRecapture),
};
const UnloadEntry ItcAmountsSecond[] = {
    AMOUNT(FAITCAsset, ItcRecaptureAddBack, AV::ItcRecaptureAddBack),
    AMOUNT(FAITCAsset, AltItcCreditEntered, AV::AltItcCreditEntered),
};

// Kind 4, before the integers and after the salvage option.
const UnloadEntry AdrAmountsFirst[] = {
    AMOUNT(FAADRAsset, AccountBasis, AV::AccountBasis),
    AMOUNT(FAADRAsset, AccountSalvage, AV::AccountSalvage),
    AMOUNT(FAADRAsset, SalvageShare0, AV::SalvageShare0),
    AMOUNT(FAADRAsset, SalvageShare1, AV::SalvageShare1),
    AMOUNT(FAADRAsset, SalvageShare2, AV::SalvageShare2),
    AMOUNT(FAADRAsset, AccountReserve, AV::AccountReserve),
    AMOUNT(FAADRAsset, AdrRetiredAccum1, AV::AdrRetiredAccum1),
    AMOUNT(FAADRAsset, AdrRetiredAccum2, AV::AdrRetiredAccum2),
};
const UnloadEntry AdrAmountsSecond[] = {
    AMOUNT(FAADRAsset, PriorRetired, AV::PriorRetired),
    AMOUNT(FAADRAsset, RetiredToDate, AV::RetiredToDate),
    AMOUNT(FAADRAsset, AdrGainLoss1, AV::AdrGainLoss1),
    AMOUNT(FAADRAsset, AdrGainLoss2, AV::AdrGainLoss2),
    AMOUNT(FAADRAsset, PriorProceeds, AV::PriorProceeds),
    AMOUNT(FAADRAsset, ProceedsToDate, AV::ProceedsToDate),
    AMOUNT(FAADRAsset, NetProceeds, AV::NetProceeds),
    AMOUNT(FAADRAsset, AdrRecapture1, AV::AdrRecapture1),
    AMOUNT(FAADRAsset, AdrRecapture2, AV::AdrRecapture2),
};

// Kind 5, before and after the alternative method's code.
const UnloadEntry ListedAmountsFirst[] = {
    AMOUNT(FA280FAsset, AltBasis, AV::AltBasis),
    AMOUNT(FARetAsset, AltRetiredBasis, AV::AltRetiredBasis),
    AMOUNT(FA280FAsset, AltBusinessCost, AV::AltBusinessCost),
    AMOUNT(FARetAsset, AltRetiredBusinessCost, AV::AltRetiredBusinessCost),
    AMOUNT(FA280FAsset, AltYearDepr, AV::AltYearDepr),
    AMOUNT(FARetAsset, AltRetiredDepr, AV::AltRetiredDepr),
    AMOUNT(FA280FAsset, ListedRemainingMonths, AV::ListedRemainingMonths),
};
const UnloadEntry ListedAmountsSecond[] = {
    AMOUNT(FA280FAsset, AltAccumEnd, AV::AltAccumEnd),
    AMOUNT(FA280FAsset, AltYearFull, AV::AltYearFull),
    AMOUNT(FA280FAsset, AltPriorAccumFull, AV::AltPriorAccumFull),
    AMOUNT(FA280FAsset, AltAccumBegin, AV::AltAccumBegin),
    AMOUNT(FA280FAsset, ListedLifeMonths, AV::ListedLifeMonths),
};

const UnloadEntry LaserAmounts[] = {
    AMOUNT(FALaserAsset, ExcessRecapture, AV::ExcessRecapture),
};

#undef AMOUNT
#undef SLOT
#undef FIELD

// The codes as views: their lengths are known where they are written, and a
// code of another length is passed without comparing its characters.
bool IsOneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
  for (std::string_view c : codes)
    if (SameText(code, c)) return true;
  return false;
}

// A single letter "A" to "F".
bool IsAcrsLetter(const std::string& code) {
  return code.size() == 1 && code[0] >= 'A' && code[0] <= 'F';
}

void UnloadMethod() {
  SETOUT();
  const std::string& method = AssetText[AT::MethodCode];
  if (IsOneOf(method, {"MCR", "MSL", "MDB", "ADS"})) LSet(FAMethAsset.SwitchCode, " ");
  LSet(FAMethAsset.MidQuarterFlag, AssetText[AT::MidQuarterFlag]);
  if (!IsOneOf(method, {"ACR", "SLA"})) LSet(FAMethAsset.Flag34, " ");
  RunUnload(MethAmountsFirst);
  FAMethAsset.MonthsInTaxYear = RoundToInt16(AssetValue[AV::MonthsInTaxYear]);
  PutAmount(FAMethAsset.FirstYearMonths, AssetValue[AV::FirstYearMonths], 0);
  FAMethAsset.MethodState = RoundToInt16(AssetValue[AV::MethodState]);
  RunUnload(MethAmountsSecond);
  // Listed property that took the alternative system from its first year
  // keeps it: the method and its life go back into the record.
  if (CompareTolerant(WorkValue[WV::AdsFromStart], 1) == 0) {
    LSet(FAMethAsset.MethodCode, "ADS");
    PutAmount(FAMethAsset.LifeMonths, AssetValue[AV::LifeMonths], 0);
  }
  const double months =
      MaxDbl(AssetValue[AV::MonthsDepreciated],
             MaxDbl(AssetValue[AV::RetireMonths],
                    MaxDbl(WorkValue[WV::AdrRetireMonths1], WorkValue[WV::AdrRetireMonths2])));
  PutAmount(FAMethAsset.MonthsDepreciated, months, 0);
  FAMethAsset.YearInLife = RoundToInt16(AssetValue[AV::YearInLife]);
  RunUnload(MethAdrAmounts);
  FAMethAsset.Number138 = 0;
  if (AssetText[AT::EnterpriseZoneFlag] == "R") LSet(FAMethAsset.EnterpriseZoneFlag, " ");
}

void UnloadRetirement() {
  // Whole (2) or partial (1) retirement, judged by the first retired cost
  // that is not 0.
  const double retired[3] = {NumValue(FARetAsset.RetiredCost), NumValue(FAADRAsset.AdrRetiredCost1),
                             NumValue(FAADRAsset.AdrRetiredCost2)};
  FARetAsset.Number141 = 0;
  for (double r : retired) {
    if (Is(r, 0)) continue;
    FARetAsset.Number141 = CompareTolerant(r, NumValue(FAMethAsset.Cost)) >= 0 ? 2 : 1;
    break;
  }
  const bool withinYear = CompareTolerant(RetireParts.Julian, TaxYearBeginParts.Julian) >= 0 &&
                          CompareTolerant(RetireParts.Julian, TaxYearEndParts.Julian) <= 0;
  if (withinYear) RunUnload(RetResults);
}

void UnloadCredit() {
  RunUnload(ItcAmountsFirst);
  FAITCAsset.ItcEventDate = RoundToInt32(AssetValue[AV::ItcEventDate]);
  FAITCAsset.ItcRate = RoundToInt16(AssetValue[AV::ItcRate] * 100);
  FAITCAsset.ItcRecapturePct = RoundToInt16(AssetValue[AV::ItcRecapturePct]);
  FAITCAsset.ItcYearsHeld = RoundToInt16(AssetValue[AV::ItcYearsHeld]);
  RunUnload(ItcAmountsSecond);
}

void UnloadAdr() {
  RunUnload(AdrAmountsFirst);
  FAADRAsset.Number166 = RoundToInt16(AssetValue[AV::AdrNumber166]);
  FAADRAsset.Number273 = RoundToInt16(AssetValue[AV::AdrNumber273]);
  FAADRAsset.AdrLifeAdjusted = RoundToInt16(AssetValue[AV::AdrLifeAdjusted]);
  const std::string option = QPTRIM(NumTextTrim(AssetValue[AV::SalvageOption]));
  LSet(FAADRAsset.SalvageOption, option.substr(0, 1));
  RunUnload(AdrAmountsSecond);
}

void UnloadListed() {
  RunUnload(ListedAmountsFirst);
  FA280FAsset.ListedAltMethod = std::string(3, ' ');
  RSet(FA280FAsset.ListedAltMethod, std::string_view(AssetText[AT::ListedAltMethod]).substr(0, 3));
  RunUnload(ListedAmountsSecond);
}

}  // namespace

// ---------------------------------------------------------------------------

int DEPRDIMS() {
  TRACEPROC("FADEPR1/DEPRDIMS%");
  for (std::string& t : AssetText) t.clear();
  for (double& v : AssetValue) v = 0;
  for (double& v : CalcFlag) v = 0;
  for (double& v : WorkValue) v = 0;
  for (double& v : ScratchValue) v = 0;
  for (double& v : ResultValue) v = 0;
  for (double& v : EntityValue) v = 0;
  for (std::string& t : EntityText) t.clear();
  for (std::string& t : Sec179Marker) t.clear();
  return BuildTbl();
}

void SETIN() {
  TRACEPROC("FADEPR1/SETIN");
  SETINOUT = SetInValues{};

  RoundPlaces = FAHeader.WholeUnitsFlag == "Y" ? 0 : 2;

  // Units of production: total units missing means units left plus units of
  // the period.
  if (Is(NumValue(FAUPAsset.TotalUnits), 0)) {
    const double total = NumValue(FAUPAsset.Amount137) + NumValue(FAUPAsset.PeriodUnits);
    RSet(FAUPAsset.TotalUnits, NumTextTrim(total));
  }
  const double totalUnits = NumValue(FAUPAsset.TotalUnits);
  // No units at all: no share of them, never the share of the asset or
  // year loaded before.
  UnitsFraction = Is(totalUnits, 0) ? 0 : NumValue(FAUPAsset.PeriodUnits) / totalUnits;

  // Whether depreciation may run a tax year past the end of the life: the
  // asset's own flag, or the entity's when the asset has none.
  if (IsBlankField(FAMethAsset.Flag32))
    SETINOUT.ExtendLifeFlag = FAHeader.Flag80 == "Y" ? 1 : 2;
  else
    SETINOUT.ExtendLifeFlag = FAMethAsset.Flag32 == "Y" ? 1 : 2;

  SETINOUT.MethodText = FAMethAsset.MethodCode;
  SETINOUT.AltMethodText = QPTRIM(FA280FAsset.ListedAltMethod);
  SETINOUT.AdsText.clear();

  SETINOUT.MonthsOfYear = FAMethAsset.Number296 != 0 ? FAMethAsset.Number296 : DefaultTaxYearMonths;

  // Only the method states 10 and above survive into the calculation.
  if (FAMethAsset.MethodState <= 9) FAMethAsset.MethodState = 0;

  SETINOUT.PartialRetireText = FARetAsset.Number141 == 1 ? "Y" : "N";

  if (!Is(NumValue(FAMethAsset.Months319), 0) && Is(NumValue(FA280FAsset.ListedLifeMonths), 0))
    RSet(FA280FAsset.ListedLifeMonths, QPTRIM(FAMethAsset.Months319));

  const double itcBase = NumValue(FAITCAsset.Amount137);
  if (!Is(itcBase, 0) || FAITCAsset.ItcBaseFlag == "X")
    SETINOUT.ItcBaseEntered = itcBase;
  else
    SETINOUT.ItcBaseEntered = NumValue(FAITCAsset.Amount193);

  // An empty use percentage means 100 %.
  for (AmountField* pct : {&FAMethAsset.InvestmentUsePct, &FAMethAsset.QualifiedUsePct,
                           &FAMethAsset.BusinessUsePct}) {
    if (Is(NumValue(*pct), 0)) RSet(*pct, "100.0");
  }

  // Section 179 saved while business use fell to one half or less comes
  // back as the expense.
  if (CompareTolerant(NumValue(FAMethAsset.BusinessUsePct), 50) <= 0 &&
      CompareTolerant(NumValue(FAMethAsset.QualifiedUsePct), 50) > 0 &&
      !Is(NumValue(FAMethAsset.Sec179Saved), 0)) {
    RSet(FAMethAsset.Sec179Expense, QPTRIM(FAMethAsset.Sec179Saved));
  }
}

void FALOAD() {
  TRACEPROC("FADEPR1/FALOAD");
  for (double& v : AssetValue) v = 0;
  for (std::string& t : AssetText) t.clear();

  SETIN();

  AssetText[AT::EntityKind] = FAHeader.EntityKind;
  AssetText[AT::AdsElectFlag] = SETINOUT.AdsText;
  AssetText[AT::MethodCode] = SETINOUT.MethodText;
  AssetText[AT::ConventionCode] = FAMethAsset.ConventionCode;

  // Mid-quarter convention: the book's determination for an asset placed in
  // service in the book's current tax year, else the asset's stored flag.
  const std::string& method = AssetText[AT::MethodCode];
  if (IsOneOf(method, {"MCR", "MSL", "MDB", "ADS", "SLS"}) &&
      IsAcrsLetter(AssetText[AT::ConventionCode])) {
    const double pis = FAMethAsset.InServiceDate;
    const bool valid = CompareTolerant(CMDateComp(pis), -1) != 0;
    const double julian = CMToJulian(pis);
    const bool inCurrentYear = valid && CompareTolerant(julian, CurrentYearBeginJulian) >= 0 &&
                               CompareTolerant(julian, CurrentYearEndJulian) <= 0;
    AssetText[AT::MidQuarterFlag] = inCurrentYear ? EntityText[ET::BookMidQuarterFlag]
                                                  : FAMethAsset.MidQuarterFlag;
  } else {
    AssetText[AT::MidQuarterFlag] = "N";
  }

  AssetText[AT::PropertyType] = FAMethAsset.PropertyType;
  AssetText[AT::ItcCode] = QPTRIM(FAITCAsset.ItcCode);
  AssetText[AT::ForeignUseFlag] = FAMethAsset.Flag34;

  // The switch code of the conventional methods, or the entity's default.
  if (IsOneOf(method, {"200", "150", "125", "SYD", "SLS", "SYS"})) {
    AssetText[AT::SwitchCode] =
        IsBlankField(FAMethAsset.SwitchCode) ? FAHeader.DefaultSwitchCode : FAMethAsset.SwitchCode;
  }

  for (const TextLoadEntry& e : TextLoadTable) AssetText[e.slot] = e.text();
  AssetText[AT::ListedAltMethod] = SETINOUT.AltMethodText;
  AssetText[AT::PartialRetireFlag] = SETINOUT.PartialRetireText;
  AssetText[AT::EnterpriseZoneFlag] = IsBlankField(FAMethAsset.EnterpriseZoneFlag)
                                          ? FAHeader.DefaultZoneFlag
                                          : FAMethAsset.EnterpriseZoneFlag;

  for (const LoadEntry& e : LoadTable) AssetValue[e.slot] = e.value();
}

void SETOUT() {
  TRACEPROC("FADEPR1/SETOUT");
  for (int slot : {AV::RemainingLifeMonths, AV::ListedLifeMonths, AV::ListedRemainingMonths,
                   AV::AdrRemainingMonths}) {
    AssetValue[slot] = std::floor(AssetValue[slot]);
  }
  // Section 179 property and listed ACRS/MACRS property also carry the
  // listed-property and tax-form records.
  const std::string& conv = AssetText[AT::ConventionCode];
  const bool acrsClass = conv >= "A" && conv <= "F";
  const std::string& type = AssetText[AT::PropertyType];
  if (CompareTolerant(AssetValue[AV::Sec179Expense], 0) > 0 ||
      (acrsClass && (type == "AUTO" || type == "LIST"))) {
    FAMethAsset.Has280FRecord = 2;
    FAMethAsset.HasLaserRecord = 2;
    FALaserAsset.Number204 = 1;
  }
}

void FAUNLOAD(int16_t kind) {
  TRACEPROC("FADEPR1/FAUNLOAD");
  switch (kind) {
    case 1: UnloadMethod(); break;
    case 2: UnloadRetirement(); break;
    case 3: UnloadCredit(); break;
    case 4: UnloadAdr(); break;
    case 5: UnloadListed(); break;
    case 6: RunUnload(LaserAmounts); break;
    default: break;
  }
}
