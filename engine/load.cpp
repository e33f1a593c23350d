// Creating the engine context, loading an asset's records into it and
// unloading the results back into the record buffers.
//
// The loads and unloads are tables: one entry per slot, in slot order for
// the load and in field order for each unload kind. Each unload table is
// read by one loop; the load lists are expanded into one statement per
// entry (they run for every asset, book and year), and a text slot that
// already holds its text is not written again.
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

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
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

// What SETIN hands to FALOAD. The texts are views of the record buffers or
// of constants: FALOAD takes them at once, before any buffer changes.
struct SetInValues {
  std::string_view AdsText;
  std::string_view MethodText;
  std::string_view AltMethodText;
  std::string_view PartialRetireText;
  double MonthsOfYear = 0;
  double ItcBaseEntered = 0;
  double ExtendLifeFlag = 0;
};
SetInValues SETINOUT;

// The text without its leading and trailing blanks and NULs: QPTRIM's
// trimming, without making a string of it.
std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\0')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return t;
}

// A one-character field that holds nothing: a blank, a NUL or no character.
bool IsBlankField(std::string_view s) { return Trimmed(s).empty(); }

// A text slot of the context takes its text. A slot that holds that text
// already (most codes and flags are the same in every year of an asset) is
// left as it is.
void AssignText(std::string& slot, std::string_view text) { slot.assign(text); }
inline void LoadText(std::string& slot, std::string_view text) {
  if (slot.size() == 1 && text.size() == 1) {  // a flag: one character for one
    if (slot[0] != text[0]) slot[0] = text[0];
    return;
  }
  if (!SameText(slot, text)) AssignText(slot, text);
}

// A code of up to three characters as one number: its length in the low
// byte, its characters above. Two codes are the same text exactly when
// their numbers are equal; a longer code gets a number no short code has.
constexpr uint32_t CodeKey(std::string_view code) {
  if (code.size() > 3) return 0xFFFFFFFFu;
  uint32_t key = static_cast<uint32_t>(code.size());
  for (std::size_t i = 0; i < code.size(); ++i)
    key |= static_cast<uint32_t>(static_cast<unsigned char>(code[i])) << (8 * (i + 1));
  return key;
}

// A list of codes, compared with a code's number one entry at a time.
template <std::size_t N>
struct CodeList {
  uint32_t Keys[N];
  bool Has(uint32_t key) const {
    for (uint32_t k : Keys)
      if (k == key) return true;
    return false;
  }
};
template <class... Codes>
constexpr CodeList<sizeof...(Codes)> CodesOf(Codes... codes) {
  return {{CodeKey(codes)...}};
}

// The method codes the load and the unload treat apart.
constexpr auto RecoveryMethods = CodesOf("MCR", "MSL", "MDB", "ADS");          // MACRS and the alternative system
constexpr auto MidQuarterMethods = CodesOf("MCR", "MSL", "MDB", "ADS", "SLS");  // with the mid-quarter convention
constexpr auto SwitchMethods = CodesOf("200", "150", "125", "SYD", "SLS", "SYS");
constexpr auto ForeignUseMethods = CodesOf("ACR", "SLA");

// Fixed-length text assignment: left-justified, cut or blank-padded to the
// field's length.
void LSet(std::string& field, std::string_view text) {
  const std::size_t width = field.size();
  if (width == 0) {
    field.assign(text);
    return;
  }
  text = text.substr(0, width);
  if (text.size() == width && SameText(field, text)) return;  // most flags stay as they are
  field.assign(text);
  field.resize(width, ' ');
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

// The text of an amount that does not fit its field rounded to `places`
// places: fewer places, else all nines.
void PutAmountCut(AmountField& field, double value, int places) {
  std::string text = FittingText(value, places, field.size());
  if (text.empty()) {
    // Too large for the field: the largest amount of its sign it can show.
    MODULEERROR(6);
    const std::size_t width = field.size();
    text = value < 0 ? "-" + std::string(width - 1, '9') : std::string(width, '9');
  }
  field.SetRightJustified(text);
}

// Stores an amount rounded to `places` places right-justified in the field.
// The text that fits (nearly every one) is written inline, the rest apart.
inline void PutAmount(AmountField& field, double value, int places) {
  if (!field.SetFitting(value, places)) PutAmountCut(field, value, places);
}

// Stores the value's text without rounding (a month count made whole
// before); a text too long for the field is stored as PutAmount stores it
// with 0 places.
void PutUnrounded(AmountField& field, double value) {
  if (!field.SetFitting(value, -1)) PutAmount(field, value, 0);
}

// ---------------------------------------------------------------------------
// The load: one entry per AssetValue slot that FALOAD fills, in slot order:
// an amount field read as its number, an integer field, or a value the
// caller or SETIN gives. FALOAD expands the list into one assignment each.
#define FWD_LOAD_VALUES(AMOUNT, INT, GIVEN) \
  INT(AV::InServiceDate, FAMethAsset, InServiceDate) \
  GIVEN(AV::TaxYearBeginDate, TaxYearBeginDate) \
  GIVEN(AV::TaxYearEndDate, TaxYearEndDate) \
  GIVEN(AV::PeriodBeginDate, PeriodBeginDate) \
  GIVEN(AV::PeriodEndDate, PeriodEndDate) \
  AMOUNT(AV::RetiredSalvage, FARetAsset, RetiredSalvage) \
  AMOUNT(AV::Cost, FAMethAsset, Cost) \
  AMOUNT(AV::Salvage, FAMethAsset, Salvage) \
  AMOUNT(AV::PriorAccumDepr, FAMethAsset, PriorAccumDepr) \
  AMOUNT(AV::EnteredDepr, FAMethAsset, EnteredDepr) \
  AMOUNT(AV::SaleExpense, FARetAsset, SaleExpense) \
  AMOUNT(AV::TransferGain, FARetAsset, TransferGain) \
  AMOUNT(AV::LifeMonths, FAMethAsset, LifeMonths) \
  AMOUNT(AV::RemainingLifeMonths, FAMethAsset, RemainingLifeMonths) \
  AMOUNT(AV::AdrRemainingMonths, FAMethAsset, Months304) \
  AMOUNT(AV::FirstYearMonths, FAMethAsset, FirstYearMonths) \
  GIVEN(AV::MonthsInTaxYear, SETINOUT.MonthsOfYear) \
  INT(AV::RetireDate, FARetAsset, RetireDate) \
  INT(AV::AdrRetireDate1, FAADRAsset, AdrRetireDate1) \
  AMOUNT(AV::ListedLifeMonths, FA280FAsset, ListedLifeMonths) \
  INT(AV::AdrRetireDate2, FAADRAsset, AdrRetireDate2) \
  AMOUNT(AV::SaleProceeds, FARetAsset, SaleProceeds) \
  AMOUNT(AV::AdrProceeds1, FAADRAsset, AdrProceeds1) \
  AMOUNT(AV::AdrProceeds2, FAADRAsset, AdrProceeds2) \
  AMOUNT(AV::RetiredCost, FARetAsset, RetiredCost) \
  AMOUNT(AV::AdrRetiredCost1, FAADRAsset, AdrRetiredCost1) \
  AMOUNT(AV::AdrRetiredCost2, FAADRAsset, AdrRetiredCost2) \
  AMOUNT(AV::GainOverride, FARetAsset, GainOverride) \
  AMOUNT(AV::AdrGainOverride1, FAADRAsset, AdrGainOverride1) \
  AMOUNT(AV::AdrGainOverride2, FAADRAsset, AdrGainOverride2) \
  AMOUNT(AV::SalvageShareOverride0, FAADRAsset, SalvageShareOverride0) \
  AMOUNT(AV::SalvageShareOverride1, FAADRAsset, SalvageShareOverride1) \
  AMOUNT(AV::SalvageShareOverride2, FAADRAsset, SalvageShareOverride2) \
  AMOUNT(AV::AccumOverride, FARetAsset, AccumOverride) \
  AMOUNT(AV::AdrAccumOverride1, FAADRAsset, AdrAccumOverride1) \
  AMOUNT(AV::AdrAccumOverride2, FAADRAsset, AdrAccumOverride2) \
  INT(AV::ItcEventDateEntered, FAITCAsset, ItcEventDate) \
  INT(AV::ItcRecapturePctEntered, FAITCAsset, ItcRecapturePctEntered) \
  AMOUNT(AV::ItcRecaptureEntered, FAITCAsset, ItcRecaptureEntered) \
  INT(AV::ItcYearsHeldEntered, FAITCAsset, ItcYearsHeldEntered) \
  AMOUNT(AV::ItcCreditEntered, FAITCAsset, ItcCreditEntered) \
  GIVEN(AV::ItcBaseEntered, SETINOUT.ItcBaseEntered) \
  INT(AV::ItcRatePctEntered, FAITCAsset, ItcRatePctEntered) \
  AMOUNT(AV::InvestmentUsePct, FAMethAsset, InvestmentUsePct) \
  AMOUNT(AV::BusinessUsePct, FAMethAsset, BusinessUsePct) \
  AMOUNT(AV::QualifiedUsePct, FAMethAsset, QualifiedUsePct) \
  AMOUNT(AV::Sec179Elected, FAMethAsset, Sec179Elected) \
  AMOUNT(AV::Sec179Expense, FAMethAsset, Sec179Expense) \
  AMOUNT(AV::RecaptureExclusion, FARetAsset, RecaptureExclusion) \
  AMOUNT(AV::RecaptureOverride, FARetAsset, RecaptureOverride) \
  AMOUNT(AV::AdrRecaptureOverride1, FAADRAsset, AdrRecaptureOverride1) \
  AMOUNT(AV::AdrRecaptureOverride2, FAADRAsset, AdrRecaptureOverride2) \
  AMOUNT(AV::ListedRemainingMonths, FA280FAsset, ListedRemainingMonths) \
  AMOUNT(AV::Sec179Carryover, FAMethAsset, Sec179Carryover) \
  AMOUNT(AV::TotalUnits, FAUPAsset, TotalUnits) \
  AMOUNT(AV::PeriodUnits, FAUPAsset, PeriodUnits) \
  AMOUNT(AV::PriorRetired, FAADRAsset, PriorRetired) \
  AMOUNT(AV::PriorProceeds, FAADRAsset, PriorProceeds) \
  AMOUNT(AV::AdrSwitchBase, FAMethAsset, Amount307) \
  AMOUNT(AV::SalvageOption, FAADRAsset, SalvageOption) \
  INT(AV::AdrNumber166, FAADRAsset, Number166) \
  INT(AV::AdrNumber273, FAADRAsset, Number273) \
  INT(AV::ItcElection, FAITCAsset, ItcElection) \
  GIVEN(AV::PeriodMonths, PeriodMonths) \
  INT(AV::MethodState, FAMethAsset, MethodState) \
  INT(AV::YearInLife, FAMethAsset, YearInLife) \
  GIVEN(AV::ExtendLifeFlag, SETINOUT.ExtendLifeFlag) \
  AMOUNT(AV::PriorAccumFull, FAMethAsset, PriorAccumFull) \
  AMOUNT(AV::AltItcCreditEntered, FAITCAsset, AltItcCreditEntered) \
  AMOUNT(AV::AltPriorAccum, FALaserAsset, AltPriorAccum) \
  AMOUNT(AV::BuiltInGain, FARetAsset, BuiltInGain) \
  AMOUNT(AV::BigEntered, FARetAsset, BigEntered) \
  AMOUNT(AV::BigGainOverride, FARetAsset, BigGainOverride) \
  AMOUNT(AV::RecaptureBaseOverride, FALaserAsset, RecaptureBaseOverride) \
  AMOUNT(AV::AltPriorAccumFull, FA280FAsset, AltPriorAccumFull) \
  INT(AV::AdrLifeAdjusted, FAADRAsset, AdrLifeAdjusted) \
  INT(AV::AcrsFlag, FAMethAsset, Number324) \
  AMOUNT(AV::BonusRateElected, FAMethAsset, BonusRateElected) \
  INT(AV::AcquiredDate, FAMethAsset, AcquiredDate) \
  AMOUNT(AV::BonusRatePct, FAMethAsset, BonusRatePct) \
  AMOUNT(AV::BonusAmount, FAMethAsset, BonusAmount) \
  AMOUNT(AV::BonusFull, FAMethAsset, BonusFull)

// The text slots 10 to 36 that come straight from a field (slots 11 and 12
// come from SETIN, 37 has its fallback).
#define FWD_LOAD_TEXTS(TEXT) \
  TEXT(AT::RetireKind, FARetAsset, RetireKind) \
  TEXT(AT::BonusElectOut, FAMethAsset, BonusElectOut) \
  TEXT(AT::VehicleKind, FAMethAsset, VehicleKind) \
  TEXT(AT::ManualDeprFlag, FAMethAsset, ManualDeprFlag) \
  TEXT(AT::RetSalvageFlag, FARetAsset, RetSalvageFlag) \
  TEXT(AT::RetFlag36, FARetAsset, Flag36) \
  TEXT(AT::GainOverrideFlag, FARetAsset, GainOverrideFlag) \
  TEXT(AT::RecaptureOverrideFlag, FARetAsset, RecaptureOverrideFlag) \
  TEXT(AT::RetFlag39, FARetAsset, Flag39) \
  TEXT(AT::BigOverrideFlag, FARetAsset, BigOverrideFlag) \
  TEXT(AT::BigGainOverrideFlag, FAITCAsset, BigGainOverrideFlag) \
  TEXT(AT::ItcBaseFlag, FAITCAsset, ItcBaseFlag) \
  TEXT(AT::ItcFlag26, FAITCAsset, Flag26) \
  TEXT(AT::ItcFlag27, FAITCAsset, Flag27) \
  TEXT(AT::ItcFlag28, FAITCAsset, Flag28) \
  TEXT(AT::ItcFlag29, FAITCAsset, Flag29) \
  TEXT(AT::ItcFlag30, FAITCAsset, Flag30) \
  TEXT(AT::RecaptureBaseOverrideFlag, FALaserAsset, RecaptureBaseOverrideFlag) \
  TEXT(AT::AdrFlag23, FAADRAsset, Flag23) \
  TEXT(AT::AdrFlag24, FAADRAsset, Flag24) \
  TEXT(AT::AdrAccumOverrideFlag1, FAADRAsset, AdrAccumOverrideFlag1) \
  TEXT(AT::AdrAccumOverrideFlag2, FAADRAsset, AdrAccumOverrideFlag2) \
  TEXT(AT::AdrGainOverrideFlag1, FAADRAsset, AdrGainOverrideFlag1) \
  TEXT(AT::AdrGainOverrideFlag2, FAADRAsset, AdrGainOverrideFlag2) \
  TEXT(AT::AdrRecaptureOverrideFlag1, FAADRAsset, AdrRecaptureOverrideFlag1) \
  TEXT(AT::AdrRecaptureOverrideFlag2, FAADRAsset, AdrRecaptureOverrideFlag2) \
  TEXT(AT::PriorMethodCode, FAMethAsset, Code88)

// The other text slots FALOAD writes for every asset.
constexpr int OwnTextSlots[] = {AT::EntityKind,     AT::AdsElectFlag, AT::MethodCode,      AT::ConventionCode,
                                AT::MidQuarterFlag, AT::PropertyType, AT::ItcCode,         AT::ForeignUseFlag,
                                AT::SwitchCode,     AT::ListedAltMethod, AT::PartialRetireFlag,
                                AT::EnterpriseZoneFlag};

// Whether FALOAD writes a text slot for every asset: such a slot is written
// over (LoadText); every other slot is cleared, so that no text of the
// asset or year before stays behind.
constexpr auto LoadedTextSlots = [] {
  std::array<bool, AssetTextBound + 1> loaded{};
  for (int slot : OwnTextSlots) loaded[slot] = true;
#define LOADED(slot, rec, field) loaded[slot] = true;
  FWD_LOAD_TEXTS(LOADED)
#undef LOADED
  return loaded;
}();
constexpr std::size_t ClearedTextCount = [] {
  std::size_t n = 0;
  for (bool loaded : LoadedTextSlots) n += loaded ? 0 : 1;
  return n;
}();
constexpr auto ClearedTextSlots = [] {
  std::array<int, ClearedTextCount> cleared{};
  std::size_t n = 0;
  for (int slot = 0; slot <= AssetTextBound; ++slot)
    if (!LoadedTextSlots[slot]) cleared[n++] = slot;
  return cleared;
}();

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
  int slot;            // of AssetValue
  AmountField* field;  // in the record buffers, which live as long as the program
};

#define FIELD(rec, name) &rec.name
#define SLOT(slot) slot
#define AMOUNT(rec, name, slot) {Put::Amount, SLOT(slot), FIELD(rec, name)}

void RunUnload(const UnloadEntry* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const UnloadEntry& e = entries[i];
    const double value = AssetValue[e.slot];
    switch (e.how) {
      case Put::Amount: PutAmount(*e.field, value, RoundPlaces); break;
      case Put::Places0: PutAmount(*e.field, value, 0); break;
      case Put::Places1: PutAmount(*e.field, value, 1); break;
      case Put::Unrounded: PutUnrounded(*e.field, value); break;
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
    {Put::Unrounded, SLOT(AV::RemainingLifeMonths), FIELD(FAMethAsset, RemainingLifeMonths)},
    {Put::Places1, SLOT(AV::YearRatePct), FIELD(FAMethAsset, YearRatePct)},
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
    {Put::Places1, SLOT(AV::BonusRatePct), FIELD(FAMethAsset, BonusRatePct)},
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

// A single letter "A" to "F".
bool IsAcrsLetter(const std::string& code) {
  return code.size() == 1 && code[0] >= 'A' && code[0] <= 'F';
}

void UnloadMethod() {
  SETOUT();
  const uint32_t method = CodeKey(AssetText[AT::MethodCode]);
  if (RecoveryMethods.Has(method)) LSet(FAMethAsset.SwitchCode, " ");
  LSet(FAMethAsset.MidQuarterFlag, AssetText[AT::MidQuarterFlag]);
  if (!ForeignUseMethods.Has(method)) LSet(FAMethAsset.Flag34, " ");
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
  if (SameText(AssetText[AT::EnterpriseZoneFlag], "R")) LSet(FAMethAsset.EnterpriseZoneFlag, " ");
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

  RoundPlaces = SameText(FAHeader.WholeUnitsFlag, "Y") ? 0 : 2;

  // Units of production: total units missing means units left plus units of
  // the period.
  if (Is(NumValue(FAUPAsset.TotalUnits), 0)) {
    const double total = NumValue(FAUPAsset.Amount137) + NumValue(FAUPAsset.PeriodUnits);
    // The total's text right-justified; the field takes it without building
    // it where it fits (a text too long is cut on the right as before).
    if (!FAUPAsset.TotalUnits.SetFitting(total, -1)) RSet(FAUPAsset.TotalUnits, NumTextTrim(total));
  }
  const double totalUnits = NumValue(FAUPAsset.TotalUnits);
  // No units at all: no share of them, never the share of the asset or
  // year loaded before.
  UnitsFraction = Is(totalUnits, 0) ? 0 : NumValue(FAUPAsset.PeriodUnits) / totalUnits;

  // Whether depreciation may run a tax year past the end of the life: the
  // asset's own flag, or the entity's when the asset has none.
  if (IsBlankField(FAMethAsset.Flag32))
    SETINOUT.ExtendLifeFlag = SameText(FAHeader.Flag80, "Y") ? 1 : 2;
  else
    SETINOUT.ExtendLifeFlag = SameText(FAMethAsset.Flag32, "Y") ? 1 : 2;

  SETINOUT.MethodText = FAMethAsset.MethodCode;
  SETINOUT.AltMethodText = Trimmed(FA280FAsset.ListedAltMethod);
  SETINOUT.AdsText = {};

  SETINOUT.MonthsOfYear = FAMethAsset.Number296 != 0 ? FAMethAsset.Number296 : DefaultTaxYearMonths;

  // Only the method states 10 and above survive into the calculation.
  if (FAMethAsset.MethodState <= 9) FAMethAsset.MethodState = 0;

  SETINOUT.PartialRetireText = FARetAsset.Number141 == 1 ? "Y" : "N";

  if (!Is(NumValue(FAMethAsset.Months319), 0) && Is(NumValue(FA280FAsset.ListedLifeMonths), 0))
    RSet(FA280FAsset.ListedLifeMonths, Trimmed(FAMethAsset.Months319));

  const double itcBase = NumValue(FAITCAsset.Amount137);
  if (!Is(itcBase, 0) || SameText(FAITCAsset.ItcBaseFlag, "X"))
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
    RSet(FAMethAsset.Sec179Expense, Trimmed(FAMethAsset.Sec179Saved));
  }
}

void FALOAD() {
  TRACEPROC("FADEPR1/FALOAD");
  std::memset(AssetValue, 0, sizeof AssetValue);  // every number 0 (+0.0)
  for (int slot : ClearedTextSlots) AssetText[slot].clear();

  SETIN();

  LoadText(AssetText[AT::EntityKind], FAHeader.EntityKind);
  LoadText(AssetText[AT::AdsElectFlag], SETINOUT.AdsText);
  LoadText(AssetText[AT::MethodCode], SETINOUT.MethodText);
  LoadText(AssetText[AT::ConventionCode], FAMethAsset.ConventionCode);

  // Mid-quarter convention: the book's determination for an asset placed in
  // service in the book's current tax year, else the asset's stored flag.
  const uint32_t method = CodeKey(AssetText[AT::MethodCode]);
  if (MidQuarterMethods.Has(method) && IsAcrsLetter(AssetText[AT::ConventionCode])) {
    const double pis = FAMethAsset.InServiceDate;
    const bool valid = CompareTolerant(CMDateComp(pis), -1) != 0;
    const double julian = CMToJulian(pis);
    const bool inCurrentYear = valid && CompareTolerant(julian, CurrentYearBeginJulian) >= 0 &&
                               CompareTolerant(julian, CurrentYearEndJulian) <= 0;
    LoadText(AssetText[AT::MidQuarterFlag],
             inCurrentYear ? EntityText[ET::BookMidQuarterFlag] : FAMethAsset.MidQuarterFlag);
  } else {
    LoadText(AssetText[AT::MidQuarterFlag], "N");
  }

  LoadText(AssetText[AT::PropertyType], FAMethAsset.PropertyType);
  LoadText(AssetText[AT::ItcCode], Trimmed(FAITCAsset.ItcCode));
  LoadText(AssetText[AT::ForeignUseFlag], FAMethAsset.Flag34);

  // The switch code of the conventional methods, or the entity's default;
  // none for the other methods.
  if (SwitchMethods.Has(method)) {
    LoadText(AssetText[AT::SwitchCode],
             IsBlankField(FAMethAsset.SwitchCode) ? FAHeader.DefaultSwitchCode : FAMethAsset.SwitchCode);
  } else {
    AssetText[AT::SwitchCode].clear();
  }

#define LOADTEXT(slot, rec, field) LoadText(AssetText[slot], rec.field);
  FWD_LOAD_TEXTS(LOADTEXT)
#undef LOADTEXT
  LoadText(AssetText[AT::ListedAltMethod], SETINOUT.AltMethodText);
  LoadText(AssetText[AT::PartialRetireFlag], SETINOUT.PartialRetireText);
  LoadText(AssetText[AT::EnterpriseZoneFlag], IsBlankField(FAMethAsset.EnterpriseZoneFlag)
                                                  ? FAHeader.DefaultZoneFlag
                                                  : FAMethAsset.EnterpriseZoneFlag);

#define LOADAMOUNT(slot, rec, field) AssetValue[slot] = NumValue(rec.field);
#define LOADINT(slot, rec, field) AssetValue[slot] = static_cast<double>(rec.field);
#define LOADGIVEN(slot, value) AssetValue[slot] = value;
  FWD_LOAD_VALUES(LOADAMOUNT, LOADINT, LOADGIVEN)
#undef LOADAMOUNT
#undef LOADINT
#undef LOADGIVEN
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
