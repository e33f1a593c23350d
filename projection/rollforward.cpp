// One roll-forward of an asset in one book, for the report and the import.
#include "projection/rollforward.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/entity.h"
#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec.h"
#include "engine/sec179.h"
#include "engine/verify.h"
#include "projection/closeyear.h"
#include "projection/project.h"

// The array form loads these fields from the records but does not store
// them back, and the report empties some of them in the record buffers
// after each year's calculation; without a rule the third projected year
// would calculate without them. Every load-only field of a per-book kind is
// named here. The master record is read with the asset and never stored.
const CarryRule CarryRules[] = {
    {"asset", "MethodState", Carry::Keep,
     "the close makes an engine-decided switch permanent (state 0) and ends the alternative method of listed "
     "property; any other state stays"},
    {"ret", "RetSalvageFlag", Carry::Keep, "a one-year override: the close empties it"},
    {"ret", "Flag36", Carry::Keep, "a one-year override: the close empties it"},
    {"ret", "GainOverrideFlag", Carry::Keep, "a one-year override: the close empties it"},
    {"ret", "RecaptureOverrideFlag", Carry::Keep, "a one-year override: the close empties it"},
    {"ret", "RetireDate", Carry::Keep,
     "a retirement dated in any later year is seen in that year; the close clears it after a transfer or a "
     "partial retirement, a whole retirement keeps it"},
    {"itc", "ItcElection", Carry::Keep, "the credit election holds for the asset's life (basis reduction, recapture)"},
    {"itc", "ItcRate", Carry::Keep, "the close moves the year's rate into the entered rate and empties it"},
    {"itc", "ItcRatePctEntered", Carry::Keep, "the rate of the credit taken, kept for its recapture"},
    {"itc", "ItcEventDate", Carry::Keep, "the credit event (disposition, change of use) is seen in its year"},
    {"adr", "SalvageOption", Carry::Keep, "the account's salvage option holds for the account's life"},
    {"adr", "AdrRetireDate1", Carry::Keep, "seen in its year; the close clears it once its year has closed"},
    {"adr", "AdrRetireDate2", Carry::Keep, "seen in its year; the close clears it once its year has closed"},
    {"Master", "*", Carry::FromRecord, "the master record is read with the asset; the roll-forward changes none of it"},
};
const int CarryRuleCount = static_cast<int>(sizeof CarryRules / sizeof CarryRules[0]);

Carry CarryRuleOf(const char* kind, const char* field) {
  for (const CarryRule& r : CarryRules)
    if (std::strcmp(r.Kind, kind) == 0 && (std::strcmp(r.Field, field) == 0 || std::strcmp(r.Field, "*") == 0))
      return r.Rule;
  return Carry::Keep;
}

namespace {
// True when the field already holds text cut or padded with blanks to the
// field's width: most years a flag or code carried holds what it held.
bool HoldsPadded(const std::string& field, const std::string& text) {
  const size_t n = std::min(field.size(), text.size());
  for (size_t i = 0; i < n; ++i)
    if (field[i] != text[i]) return false;
  for (size_t i = n; i < field.size(); ++i)
    if (field[i] != ' ') return false;
  return true;
}

void CopyPadded(std::string& rec, const std::string& arr) {
  const size_t width = rec.size();
  rec.assign(arr, 0, std::min(width, arr.size()));
  rec.resize(width, ' ');
}

// Inlined at every carried text field (the check is a few compares, and it
// runs for each field every projected year); the copy stays out of line.
[[gnu::always_inline]] inline void CarryOne(Carry rule, std::string& rec, const std::string& arr) {
  if (rule == Carry::Keep && !HoldsPadded(rec, arr)) CopyPadded(rec, arr);
}
void CarryOne(Carry rule, int32_t& rec, double arr) {
  if (rule == Carry::Keep) rec = RoundToInt32(arr);
}
void CarryOne(Carry rule, int16_t& rec, double arr) {
  if (rule == Carry::Keep) rec = RoundToInt16(arr);
}

// Only the load-only fields are carried here; ArraysToRecords stores the
// others. No per-book kind has a load-only packed amount. Each field's rule
// is looked up once (the table is constant): this runs every projected year.
#define RF_CARRY_FIELD(Name)                                 \
  {                                                          \
    static const Carry rule = CarryRuleOf(kind, #Name);      \
    CarryOne(rule, rec.Name, arr.Name);                      \
  }
#define RF_CARRY_TXT(Name) RF_CARRY_FIELD(Name)
#define RF_CARRY_I32(Name) RF_CARRY_FIELD(Name)
#define RF_CARRY_I16(Name) RF_CARRY_FIELD(Name)
#define RF_CARRY_PKD(Name) static_assert(false, "a load-only packed amount needs a carry");
#define RF_CARRY_FIL(Name)
#define RF_CARRY_ARR_LOAD(Enc, Name) RF_CARRY_##Enc(Name)
#define RF_CARRY_ARR_KEY(Enc, Name)
#define RF_CARRY_ARR_NONE(Enc, Name)
#define RF_CARRY_ARR_BOTH(Enc, Name)
#define RF_CARRY_ARR_MON0(Enc, Name)
#define RF_CARRY_ARR_N317(Enc, Name)
#define RF_CARRY_ARR_DATE(Enc, Name)
#define RF_CARRY_ARR_SHR(Enc, Name)
#define RF_CARRY(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) RF_CARRY_ARR_##Arr(Enc, Name)

void CarryMethod() {
  [[maybe_unused]] const char* kind = "asset";
  [[maybe_unused]] auto& rec = FAMethAsset;
  [[maybe_unused]] auto& arr = FAMethArr;
  FAMETHASSET_FIELDS(RF_CARRY)
}
void CarryRetirement() {
  [[maybe_unused]] const char* kind = "ret";
  [[maybe_unused]] auto& rec = FARetAsset;
  [[maybe_unused]] auto& arr = FARetArr;
  FARETASSET_FIELDS(RF_CARRY)
}
void CarryCredit() {
  [[maybe_unused]] const char* kind = "itc";
  [[maybe_unused]] auto& rec = FAITCAsset;
  [[maybe_unused]] auto& arr = FAITCArr;
  FAITCASSET_FIELDS(RF_CARRY)
}
void CarryListed() {
  [[maybe_unused]] const char* kind = "280f";
  [[maybe_unused]] auto& rec = FA280FAsset;
  [[maybe_unused]] auto& arr = FA280FArr;
  FA280FASSET_FIELDS(RF_CARRY)
}
void CarryLaser() {
  [[maybe_unused]] const char* kind = "laser";
  [[maybe_unused]] auto& rec = FALaserAsset;
  [[maybe_unused]] auto& arr = FALaserArr;
  FALASERASSET_FIELDS(RF_CARRY)
}
void CarryUnits() {
  [[maybe_unused]] const char* kind = "uop";
  [[maybe_unused]] auto& rec = FAUPAsset;
  [[maybe_unused]] auto& arr = FAUPArr;
  FAUPASSET_FIELDS(RF_CARRY)
}
void CarryAdr() {
  [[maybe_unused]] const char* kind = "adr";
  [[maybe_unused]] auto& rec = FAADRAsset;
  [[maybe_unused]] auto& arr = FAADRArr;
  FAADRASSET_FIELDS(RF_CARRY)
}
}  // namespace

void CarryLoadOnlyFields() {
  TRACEPROC("FAUTPROJ/CarryLoadOnlyFields");
  CarryMethod();
  CarryListed();
  CarryRetirement();
  CarryCredit();
  CarryLaser();
  CarryUnits();
  CarryAdr();
}

void SplitRetirement() {
  auto& P = Projection;
  for (int i = 1; i <= 4; ++i) P.RetireParts[i] = 0;
  const int32_t date = RoundToInt32(FARetArr.RetireDate);
  if (date != 0) SplitDateParts(date, P.RetireParts);
}

void CalculateYear() {
  TRACEPROC("FAUTPROJ/CalculateYear");
  Dates1();
  // The section 179 limits of the tax year, less its investment phase-out.
  SetSec179YearLimits(CMToJulian(TaxYearBeginDate), EntityValue[EV::Sec179YearInvestment]);
  int16_t mode = 1;
  TransferAsset(mode);
  CalcDepr1();
  CalcDepr2();
  mode = 2;
  TransferAsset(mode);
}

void RollForwardYear() {
  TRACEPROC("FAUTPROJ/RollForwardYear");
  SplitRetirement();
  CloseYear();
  CalculateYear();
}

int EarlierYears(int32_t inService, int32_t currentEnd) {
  if (inService <= 0) return 0;
  const int cy = currentEnd % 10000;
  const int cmd = currentEnd / 10000;  // MMDD of the year end
  const int sy = inService % 10000;
  const int smd = inService / 10000;
  const int firstEndYear = smd <= cmd ? sy : sy + 1;
  return std::max(0, std::min(cy - firstEndYear, 150));
}

void CatchUpAsset(int32_t currentEnd, int earlier) {
  TRACEPROC("FAUTPROJ/CatchUpAsset");
  auto& P = Projection;
  P.ProjFyEndDate = currentEnd - (earlier + 1);  // the year end before the first year
  SplitRetirement();
  CalculateYear();
  for (int year = 1; year <= earlier; ++year) RollForwardYear();
  CarryLoadOnlyFields();
}
