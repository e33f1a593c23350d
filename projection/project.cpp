// Projection of the assets over the years and the run-wide accumulators.
#include "projection/project.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec.h"
#include "engine/load.h"
#include "engine/sec179.h"
#include "engine/verify.h"
#include "projection/closeyear.h"
#include "projection/rollforward.h"
#include "projection/schedule.h"
#include "ui/message.h"
#include "util/numtext.h"
#include "util/util.h"

ProjectionState Projection;

ProjectionState::ProjectionState() {
  for (DblArray* a : {&ProjDepr, &FdDepr, &BkDepr, &AmtDepr, &BkTotal, &FdTotalBk, &BkDiff, &FdTotalAmt, &AmtTotal,
                      &AmtDiff, &PrefTotal, &AdjTotal, &CombinedTotal, &YearLabel})
    a->Dim(1, ProjYears);
}

void ResetProjection() { Projection = ProjectionState(); }

void AddCentTotals(CentTotals& into, const CentTotals& part) {
  for (int k = 0; k < TK_Count; ++k)
    for (int y = 1; y <= ProjYears; ++y) into.Year[k][y] += part.Year[k][y];
}

void SetTotalsFromCents() {
  auto& P = Projection;
  DblArray* arrays[TK_Count] = {&P.FdTotalBk, &P.BkTotal, &P.BkDiff, &P.FdTotalAmt, &P.AmtTotal,
                                &P.AmtDiff, &P.PrefTotal, &P.AdjTotal,
                                &P.CombinedTotal};
  for (int k = 0; k < TK_Count; ++k)
    for (int y = 1; y <= ProjYears; ++y) (*arrays[k])(y) = static_cast<double>(P.Totals.Year[k][y]) / 100.0;
}

void SplitDateParts(int32_t date, double parts[5]) { SplitDate(date, parts); }

namespace {
bool Blank(const std::string& s) { return QPTRIM(s).empty(); }

// A fixed-length text field receiving a shorter text: left-justified,
// padded with blanks to the field's width.
void SetText(std::string& field, const std::string& value) {
  const std::size_t width = field.size();
  field = value;
  if (field.size() < width) field.append(width - field.size(), ' ');
  else if (width > 0) field.resize(width);
}
void SetText(AmountField& field, const std::string& value) { field.SetLeftJustified(value); }

// An amount field emptied to "0": the zero left-justified in the field's
// length, as SetText gives it, set from a padded constant in one copy (the
// resets empty some thirty amounts for every asset and year).
void SetZero(AmountField& field) {
  static constexpr std::string_view Padded = "0                   ";
  const size_t width = field.size();
  if (width >= 1 && width <= Padded.size()) field.SetText(Padded.substr(0, width));
  else SetText(field, "0");
}

// An asset without a detail record of a kind has none: the array forms are
// emptied before the asset's records are read, so nothing of the asset
// projected before (a retirement above all) is carried into this one.
// Each member is set as a new array form has it, in its own storage: one
// statement per member, generated from the kind's layout table.
void ClearMember(double& v) { v = 0; }
void ClearMember(std::string& s) { s.clear(); }
#define PJ_CLEAR_KEY(Name)
#define PJ_CLEAR_NONE(Name)
#define PJ_CLEAR_SHR(Name)
#define PJ_CLEAR_LOAD(Name) ClearMember(arr.Name);
#define PJ_CLEAR_BOTH(Name) ClearMember(arr.Name);
#define PJ_CLEAR_MON0(Name) ClearMember(arr.Name);
#define PJ_CLEAR_N317(Name) ClearMember(arr.Name);
#define PJ_CLEAR_DATE(Name) static_assert(false, "only the method record has the in-service date");
#define PJ_CLEAR(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) PJ_CLEAR_##Arr(Name)
#define PJ_CLEAR_KIND(Arr, Fields) \
  {                                \
    auto& arr = Arr;               \
    Fields(PJ_CLEAR)               \
  }
void ClearDetailArrays() {
  PJ_CLEAR_KIND(FA280FArr, FA280FASSET_FIELDS)
  PJ_CLEAR_KIND(FARetArr, FARETASSET_FIELDS)
  PJ_CLEAR_KIND(FAITCArr, FAITCASSET_FIELDS)
  PJ_CLEAR_KIND(FALaserArr, FALASERASSET_FIELDS)
  PJ_CLEAR_KIND(FAUPArr, FAUPASSET_FIELDS)
  PJ_CLEAR_KIND(FAADRArr, FAADRASSET_FIELDS)
}

// A detail record of a kind the asset does not have reads as empty: the
// record buffers still hold the asset and book projected before, and the
// engine loads every kind (a section 179 asset without its listed-property
// records would otherwise start from another asset's alternative amounts).
//
// Set from one blank record of the kind (built once), field by field in the
// buffer's own storage; its amounts are read once, so that the buffer
// carries the number their blank text reads as and the engine load does not
// read it again. A field that already holds the blank's text is left as it
// is (an amount's number is always the one its text reads as): most fields
// of the kinds an asset does not have stay blank from one asset to the
// next, and comparing a short text costs less than copying it. The record
// class and sub-type stay, so that the buffer keeps naming its kind.
template <class R>
const R& BlankOf() {
  static const R blank = [] {
    R r;
    const FALayout<R>& layout = FALayoutOf<R>();
    for (int i = 0; i < layout.Count; ++i)
      if (layout.Fields[i].Enc == FAEnc::PKD) (void)NumValue(r.*layout.Fields[i].Amount);
    return r;
  }();
  return blank;
}
// The blank's texts are Width characters long, as the record's members are
// made. Inlined into every field's statement: a call costs as much as the
// comparison.
template <size_t Width, class Field>
[[gnu::always_inline]] inline bool SameBlank(const Field& field, const Field& blank) {
  return field.size() == Width && std::memcmp(field.data(), blank.data(), Width) == 0;
}
constexpr bool NamesTheKind(std::string_view field) { return field == "RecordClass" || field == "SubType"; }
#define PJ_BLANK_TXT(Name, Width) \
  if (!SameBlank<Width>(rec.Name, blank.Name)) rec.Name = blank.Name;
#define PJ_BLANK_PKD(Name, Width) \
  if (!SameBlank<Width>(rec.Name, blank.Name)) rec.Name = blank.Name;
#define PJ_BLANK_I32(Name, Width) rec.Name = blank.Name;
#define PJ_BLANK_I16(Name, Width) rec.Name = blank.Name;
#define PJ_BLANK_FIL(Name, Width)
#define PJ_BLANK(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) \
  if constexpr (!NamesTheKind(#Name)) {                             \
    PJ_BLANK_##Enc(Name, Width)                                     \
  }
#define PJ_EMPTY_KIND(R, Fields) \
  void EmptyRecord(R& rec) {          \
    const R& blank = BlankOf<R>();    \
    Fields(PJ_BLANK)                  \
  }
PJ_EMPTY_KIND(FA280FAssetRec, FA280FASSET_FIELDS)
PJ_EMPTY_KIND(FARetAssetRec, FARETASSET_FIELDS)
PJ_EMPTY_KIND(FAITCAssetRec, FAITCASSET_FIELDS)
PJ_EMPTY_KIND(FALaserAssetRec, FALASERASSET_FIELDS)
PJ_EMPTY_KIND(FAUPAssetRec, FAUPASSET_FIELDS)
PJ_EMPTY_KIND(FAADRAssetRec, FAADRASSET_FIELDS)
// The resets of the detail records before the asset's book is read. They
// come after the method record's read, which touches no other buffer: its
// presence flags then leave out each reset whose every field the emptying
// of the absent kinds sets again (the listed-property reset also resets
// fields of the laser record, the ADR reset one of the retirement record).
// Without a method record every reset is made.
void ResetDetailRecords(bool methodRead) {
  const auto& M = FAMethAsset;
  if (!methodRead || M.Has280FRecord > 0 || M.HasLaserRecord > 0) ResetSubRecord("280f");
  if (!methodRead || M.HasItcRecord > 0) ResetSubRecord("itc");
  if (!methodRead || M.HasRetRecord > 0) ResetSubRecord("ret");
  if (!methodRead || M.HasAdrRecord > 0 || M.HasRetRecord > 0) ResetSubRecord("adr");
}

void EmptyAbsentDetailRecords() {
  const auto& M = FAMethAsset;
  if (M.Has280FRecord <= 0) EmptyRecord(FA280FAsset);
  if (M.HasRetRecord <= 0) EmptyRecord(FARetAsset);
  if (M.HasItcRecord <= 0) EmptyRecord(FAITCAsset);
  if (M.HasLaserRecord <= 0) EmptyRecord(FALaserAsset);
  if (M.HasUpRecord <= 0) EmptyRecord(FAUPAsset);
  if (M.HasAdrRecord <= 0) EmptyRecord(FAADRAsset);
}

// Leading years of zero depreciation are expected for an asset placed in
// service after the current year, and for one placed in the current year
// whose convention gives it no depreciation there.
int16_t LeadingZeroYears() {
  const auto& P = Projection;
  if (CompareTolerant(P.InServiceParts[1], P.CurFyEndParts[1]) > 0) return 1;
  if (CompareTolerant(P.InServiceParts[1], P.PrevFyEndParts[1]) > 0) {
    const std::string conv = FAMethAsset.ConventionCode.substr(0, 1);
    if (conv == "3" || conv == "6") return 1;
    if (conv == "1" && CompareTolerant(P.InServiceParts[3], 15) > 0 &&
        CompareTolerant(P.InServiceParts[2], P.CurFyEndParts[2]) == 0)
      return 1;
  }
  return 0;
}

// Each asset and book is limited on its own, not against the other assets:
// the year's limits (set for every computed year from the calculation
// tables) with no expense used yet, and the asset's own cost as the year's
// investment.
void SetSec179Limits() {
  const double pct = FAMethArr.BusinessUsePct;  // an empty use is full use, as the engine reads it
  const bool counts = CountsAsSec179Property(FAMethArr.MethodCode, FAMethArr.ConventionCode, FAMethArr.PropertyType,
                                             CompareTolerant(pct, 0) > 0 ? pct / 100 : 1);
  EntityValue[EV::Sec179YearInvestment] = counts ? FAMethArr.Cost : 0;
  EntityValue[EV::Sec179UsedPre1987] = 0;
  EntityValue[EV::Sec179UsedPost1986] = 0;
  EntityValue[EV::StSec179UsedPre1987] = 0;
  EntityValue[EV::StSec179UsedPost1986] = 0;
  EntityValue[EV::StSec179RegularUsed] = 0;
  EntityValue[EV::Sec179RegularUsed] = 0;
}

// The master record of the asset being projected, as the asset loop read
// it: every book takes it instead of reading it again (nullptr outside
// GetAssetInfo, where DepCalc reads the master itself).
const FAMasterAssetRec* HeldMaster = nullptr;

struct HoldMaster {
  explicit HoldMaster(const FAMasterAssetRec& master) { HeldMaster = &master; }
  ~HoldMaster() { HeldMaster = nullptr; }
  HoldMaster(const HoldMaster&) = delete;
  HoldMaster& operator=(const HoldMaster&) = delete;
};

// A year's depreciation in whole cents. Every amount comes from a record
// field of at most two decimals, so this is exact.
CentsTotal ToCents(double amount) { return static_cast<CentsTotal>(std::llround(amount * 100.0)); }

void ShowYear(int y) {
  PRINTFIELDS(24, 55, 8, 12, PF_WRITE, "", std::string_view("Year: " + NumTextTrim(y)));
}

// The year's depreciation taken from the array form: the alternative
// depreciation of listed property that moved to its alternative method,
// the section 179 expense in the asset's first year.
double YearAmount() {
  const double state = FAMethArr.MethodState;
  double amount = (CompareTolerant(state, 8) == 0 || CompareTolerant(state, 9) == 0) ? FA280FArr.AltYearDepr
                                                                                      : FAMethArr.YearDepr;
  if (CompareTolerant(FAMethArr.YearInLife, 1) == 0) amount += FAMethArr.Sec179Expense;
  return amount;
}
// A failed read of the asset's records: kept for the driver unless the
// record is simply not there. Returns the status.
int NoteReadFailure(int status, const std::string& book) {
  auto& P = Projection;
  if (status != BSTAT_KEY_NOT_FOUND && P.ReadFailStatus == 0) {
    P.ReadFailStatus = status;
    P.ReadFailAsset = QPTRIM(FAMasterAsset.AssetNumber);
    P.ReadFailBook = book;
  }
  return status;
}

// An asset the engine leaves out from year y for a fault of its data is
// named once per book.
void NoteLeftOut(const std::string& book, int y, const std::string& reason) {
  auto& P = Projection;
  const std::string asset = QPTRIM(FAMasterAsset.AssetNumber);
  if (!P.LeftOut.empty() && P.LeftOut.back().Asset == asset && P.LeftOut.back().Book == book) return;
  P.LeftOut.push_back({asset, book, reason, static_cast<int>(P.FirstYear) + y - 1});
}
}  // namespace

namespace {
// The book's figures of the DepCalc just run, kept for the schedule.
void KeepBook(int b) {
  auto& P = Projection;
  if (P.KeepResults == 1) P.Current.Book[b] = P.ProjYear;
}

// The asset as the schedule names it, before its books are projected.
void StartResult() {
  auto& R = Projection.Current;
  R.Number = FAMasterAsset.AssetNumber;
  R.Description = FAMasterAsset.Description;
  for (BookYears& b : R.Book) b.Found = 0;
  R.LeftOut = 0;
  R.OnPage1 = 0;
  R.OnPages23 = 0;
  R.AmtKind.clear();
  R.Faults.clear();
}

// One year's figures of the asset for the schedule, read from the array
// form after the year was computed. The accumulated depreciation is the
// engine's figure at the period end; the section 179 expense of the first
// year in service is not in it yet (it enters the prior depreciation at the
// close of that year), so it is added here.
void KeepYear(int y, double depr) {
  auto& P = Projection;
  BookYears& b = P.ProjYear;
  const auto& M = FAMethArr;
  b.Years = y;
  b.YearEnd[y] = P.ProjFyEndDate;
  const std::string method = PADIT(M.MethodCode, " ", "R", 3).substr(0, 3);
  for (int i = 0; i < 3; ++i) b.Method[y][i] = method[i];
  b.Method[y][3] = '\0';
  b.Depr[y] = depr;
  b.Sec179[y] = CompareTolerant(M.YearInLife, 1) == 0 ? M.Sec179Expense : 0;
  b.Accum[y] = M.AccumDeprEnd + b.Sec179[y];
  b.NetBook[y] = M.Cost - b.Accum[y];
}

// The start of a book's figures: found, its convention and in-service date.
void StartBookYears() {
  BookYears& b = Projection.ProjYear;
  b.Found = 1;
  b.Years = 0;
  b.Convention = FAMethAsset.ConventionCode.substr(0, 1);
  b.InService = FAMethAsset.InServiceDate;
}

// Adds the asset's three books into the page accumulators. The amounts of
// each year are kept with the asset as well, so that the schedule shows the
// very values the pages add up.
void AccumulateAsset(bool withBook2, bool withBook3) {
  auto& P = Projection;
  const bool adjustment = P.AssetAmtKind == "M";
  if (P.KeepResults != 1) {
    AddAssetTotals(P.Totals, P.FdDepr, P.BkDepr, P.AmtDepr, withBook2, withBook3, adjustment);
    return;
  }
  // With a schedule, the asset's own part of the totals is made first and
  // then added: the schedule shows the very cents the pages add up.
  auto& R = P.Current;
  R.OnPage1 = withBook2 ? 1 : 0;
  R.OnPages23 = withBook3 ? 1 : 0;
  R.AmtKind = P.AssetAmtKind;
  CentTotals& part = P.AssetTotals;
  part = CentTotals{};
  AddAssetTotals(part, P.FdDepr, P.BkDepr, P.AmtDepr, withBook2, withBook3, adjustment);
  AddCentTotals(P.Totals, part);
  for (int y = 1; y <= ProjYears; ++y) {
    R.BkDiff[y] = static_cast<double>(part.Year[TK_BkDiff][y]) / 100.0;
    R.AmtDiff[y] = static_cast<double>(part.Year[TK_AmtDiff][y]) / 100.0;
    R.Pref[y] = static_cast<double>(part.Year[TK_PrefTotal][y]) / 100.0;
    R.Adj[y] = static_cast<double>(part.Year[TK_AdjTotal][y]) / 100.0;
  }
}

// Projects the current master in the three books and accumulates it; sets
// Current.LeftOut when the asset enters no total.
void ProjectAsset() {
  auto& P = Projection;
  if (Blank(P.BookCode[1])) {
    P.Current.LeftOut = 1;
    return;
  }
  // Held for the asset's books in storage kept from one asset to the next:
  // a new copy would allocate the long texts of every master record.
  static FAMasterAssetRec master;
  master = FAMasterAsset;
  const HoldMaster hold(master);

  std::string book = P.BookCode[1];
  int32_t fyEnd = P.RunFyEndDate;
  // An asset without a book-1 record is left out of every total.
  if (DepCalc(book, fyEnd) != 0) {
    P.Current.LeftOut = 1;
    return;
  }
  MatNum(P.FdDepr, P.ProjDepr);
  P.Book1Found = 1;
  KeepBook(1);

  if (!Blank(P.BookCode[2])) {
    book = P.BookCode[2];
    fyEnd = P.RunFyEndDate;
    if (DepCalc(book, fyEnd) != 0) {
      P.Book2Missing = 1;
    } else {
      P.Book2Found = 1;
      MatNum(P.BkDepr, P.ProjDepr);
      KeepBook(2);
    }
  } else {
    P.Book2Missing = 1;
  }

  if (!Blank(P.BookCode[3])) {
    book = P.BookCode[3];
    fyEnd = P.RunFyEndDate;
    if (DepCalc(book, fyEnd) != 0) {
      P.Book3Missing = 1;
    } else {
      P.Book3Found = 1;
      MatNum(P.AmtDepr, P.ProjDepr);
      P.AssetAmtKind = FAMethAsset.AmtItemKind.substr(0, 1);
      KeepBook(3);
    }
  } else {
    P.Book3Missing = 1;
  }

  if (P.Book2Missing == 1 && P.Book3Missing == 1) {
    P.Current.LeftOut = 2;
    return;
  }
  AccumulateAsset(!Blank(P.BookCode[2]) && P.Book2Missing == 0, !Blank(P.BookCode[3]) && P.Book3Missing == 0);
}
}  // namespace

void GetAssetInfo() {
  TRACEPROC("FAPROCAL: GetAssetInfo");
  auto& P = Projection;
  if (P.KeepResults != 1) {
    ProjectAsset();
    return;
  }
  StartResult();
  const size_t named = P.LeftOut.size();
  ProjectAsset();
  for (size_t i = named; i < P.LeftOut.size(); ++i) {
    const auto& l = P.LeftOut[i];
    P.Current.Faults += (P.Current.Faults.empty() ? "" : "; ") + std::string("book ") + l.Book + " left out from " +
                        std::to_string(l.Year) + ": " + l.Reason;
  }
  ScheduleAsset(P.Current);
}

int StartAssetBook(const std::string& bookCode, int32_t fyEnd, bool& retiredBefore) {
  TRACEPROC("FAPROCAL: StartAssetBook%");
  auto& P = Projection;
  retiredBefore = false;
  SetText(FAMethAsset.BookCode, bookCode);
  FAMethAsset.AssetNumber = FAMasterAsset.AssetNumber;

  const int status = GetFAMethAsset(FAFile.Slot, "=", 0, FAKeyNumber);
  ResetDetailRecords(status == 0);
  if (status != 0) return NoteReadFailure(status, bookCode);

  RecordsToArrays(FAKind::Asset);
  ClearDetailArrays();
  EmptyAbsentDetailRecords();
  const int detailStatus = ReadAssetRecords(FAMethAsset.AssetNumber, bookCode, 1, HeldMaster);
  if (detailStatus != 0) return NoteReadFailure(detailStatus, bookCode);

  const std::string conv = FAMethAsset.ConventionCode.substr(0, 1);
  P.AdrConventionFlag = (conv == "4" || conv == "5" || conv == "6") ? 1 : 0;

  SplitDateParts(FAMethAsset.InServiceDate, P.InServiceParts);
  P.ProjFyEndDate = fyEnd;
  SplitDateParts(FAHeader.LastClosedYearEnd, P.PrevFyEndParts);
  SplitDateParts(P.ProjFyEndDate, P.CurFyEndParts);

  P.StartZeroAllowed = LeadingZeroYears();

  SplitRetirement();
  // Retired before the current year: nothing to project, the book still
  // counts as found.
  if (CompareTolerant(P.RetireParts[1], 0) != 0 && CompareTolerant(P.RetireParts[1], P.PrevFyEndParts[1]) <= 0)
    retiredBefore = true;

  // An asset the engine cannot compute in any year keeps only its stored
  // year-1 figure: it is named as left out of the later years.
  const std::string fault = AssetDataFault(QPTRIM(FAMethAsset.MethodCode), QPTRIM(FAMethAsset.ConventionCode),
                                           FAMethAsset.InServiceDate);
  if (!retiredBefore && !fault.empty()) NoteLeftOut(bookCode, 2, fault);

  SetSec179Limits();
  return 0;
}

int DepCalc(std::string& book, int32_t& fyEnd) {
  TRACEPROC("FAPROCAL: DepCalc%");
  auto& P = Projection;
  for (int y = 1; y <= ProjYears; ++y) P.ProjDepr(y) = 0;

  const std::string bookCode = book;  // handed back unchanged
  bool retiredBefore = false;
  const int status = StartAssetBook(bookCode, fyEnd, retiredBefore);
  if (status != 0) return status;
  const bool keep = P.KeepResults == 1;
  if (keep) StartBookYears();
  if (retiredBefore) {
    if (keep) {
      // Year 1 as the records hold it, without depreciation.
      KeepYear(1, 0);
      P.ProjYear.Sec179[1] = 0;
      P.ProjYear.Years = 0;
    }
    return 0;
  }

  for (int y = 1;; ++y) {
    ShowYear(y);
    // Year 1 takes the figures stored on the records; every later year is
    // the roll-forward of the one before, the import's catch-up too.
    if (y != 1) {
      RollForwardYear();
      if (CompareTolerant(WorkValue[WV::VerifyStatus], 0) != 0 && !VerifyRejectReason.empty())
        NoteLeftOut(bookCode, y, VerifyRejectReason);
    }
    P.ProjDepr(y) = YearAmount();
    if (keep) KeepYear(y, P.ProjDepr(y));
    if (CompareTolerant(P.ProjDepr(y), 0) != 0) P.StartZeroAllowed = 0;
    if (y == ProjYears) break;
    if (CompareTolerant(P.ProjDepr(y), 0) == 0 && P.StartZeroAllowed == 0) break;
  }
  book = bookCode;
  return 0;
}

void Dates1() {
  TRACEPROC("FAPROCAL: Dates1");
  auto& P = Projection;
  // A fiscal year end that the date check rejects leaves the dates as they
  // are; the engine then computes the year with the previous year's dates.
  P.ProjFyEndDate = static_cast<int32_t>(CMDateComp(P.ProjFyEndDate));
  if (P.ProjFyEndDate <= 0) return;
  const double month = ResultValue[RV::SplitMonth];
  const int32_t year = P.ProjFyEndDate - (P.ProjFyEndDate / 10000) * 10000;

  // The first day of the next month as MMDDYYYY, put together as its digit
  // text; a whole month and a four-digit year give the same number directly.
  const bool nextYear = CompareTolerant(month + 1, 13) == 0;
  const int32_t beginYear = nextYear ? year + 1 : year;
  double beginDate;
  if (month == std::floor(month) && month >= 1 && month <= 12 && beginYear >= 1000 && beginYear <= 9999) {
    beginDate = (nextYear ? 1 : month + 1) * 1000000.0 + 10000.0 + beginYear;
  } else {
    std::string begin;
    if (nextYear) begin = "0101" + NumTextTrim(year + 1);
    else begin = NumTextTrim(month + 1) + "01" + NumTextTrim(year);
    if (begin.size() < 8) begin = "0" + begin;
    beginDate = NumValue(begin);
  }

  SplitDateParts(P.ProjFyEndDate, P.PrevFyEndParts);
  SplitDateParts(P.ProjFyEndDate + 1, P.CurFyEndParts);  // one year on

  TaxYearBeginDate = beginDate;
  TaxYearEndDate = P.ProjFyEndDate + 1;
  PeriodBeginDate = TaxYearBeginDate;
  PeriodEndDate = TaxYearEndDate;
  P.ProjFyEndDate = static_cast<int32_t>(TaxYearEndDate);
}

void TransferAsset(int16_t& mode) {
  TRACEPROC("FAUTPROJ");
  const auto& M = FAMethAsset;
  if (mode == 1) {
    ArraysToRecords(FAKind::Asset);
    if (M.Has280FRecord > 0) ArraysToRecords(FAKind::F280);
    if (M.HasItcRecord > 0) ArraysToRecords(FAKind::Itc);
    if (M.HasRetRecord > 0) ArraysToRecords(FAKind::Ret);
    if (M.HasLaserRecord > 0) ArraysToRecords(FAKind::Laser);
    if (M.HasUpRecord > 0) ArraysToRecords(FAKind::Uop);
    if (M.HasAdrRecord > 0) ArraysToRecords(FAKind::Adr);
    // The fields the array form loads but does not store back (retirement
    // and credit dates, the credit election, the ADR salvage option, ...),
    // which the reset after each year empties in the records.
    CarryLoadOnlyFields();
    FALOAD();
  } else if (mode == 2) {
    FAUNLOAD(1);
    RecordsToArrays(FAKind::Asset);
    if (M.Has280FRecord > 0) FAUNLOAD(5), RecordsToArrays(FAKind::F280);
    if (M.HasItcRecord > 0) FAUNLOAD(3), RecordsToArrays(FAKind::Itc);
    if (M.HasRetRecord > 0) FAUNLOAD(2), RecordsToArrays(FAKind::Ret);
    if (M.HasLaserRecord > 0) FAUNLOAD(6), RecordsToArrays(FAKind::Laser);
    if (M.HasUpRecord > 0) RecordsToArrays(FAKind::Uop);  // units are not unloaded
    if (M.HasAdrRecord > 0) FAUNLOAD(4), RecordsToArrays(FAKind::Adr);
    // The resets come after every kind is read back: the 280F reset also
    // empties fields of the laser record (the accumulated alternative
    // depreciation), which must reach the array form first.
    if (M.Has280FRecord > 0) ResetSubRecord("280f");
    if (M.HasItcRecord > 0) ResetSubRecord("itc");
    if (M.HasRetRecord > 0) ResetSubRecord("ret");
    if (M.HasAdrRecord > 0) ResetSubRecord("adr");
    // The master's array form stays as the asset's read made it: nothing in
    // the year changes the master record.
  }
}

void ResetSubRecord(std::string_view kind) {
  TRACEPROC("FAUTPROJ");
  if (kind == "ret") {
    auto& R = FARetAsset;
    SetText(R.RetireKind, " ");
    R.RetireDate = 0;
    for (AmountField* f : {&R.SaleProceeds, &R.RetiredCost, &R.AccumOverride, &R.RecaptureOverride,
                           &R.RecaptureExclusion, &R.BuiltInGain, &R.BigGainOverride, &R.BigEntered})
      SetZero(*f);
  } else if (kind == "280f") {
    auto& F = FA280FAsset;
    for (AmountField* f : {&F.ListedLifeMonths, &F.ListedRemainingMonths, &F.AltPriorAccumFull}) SetZero(*f);
    auto& L = FALaserAsset;
    for (AmountField* f : {&L.AltPriorAccum, &L.ExcessRecapture, &L.RecaptureBaseOverride}) SetZero(*f);
  } else if (kind == "adr") {
    auto& A = FAADRAsset;
    A.AdrRetireDate1 = 0;
    A.AdrRetireDate2 = 0;
    for (AmountField* f : {&A.PriorRetired, &A.PriorProceeds, &A.SalvageShareOverride0, &A.SalvageShareOverride1,
                           &A.SalvageShareOverride2, &A.AdrAccumOverride1, &A.AdrAccumOverride2, &A.AdrRetiredCost1,
                           &A.AdrRetiredCost2, &A.AdrGainOverride1, &A.AdrGainOverride2, &A.AdrRecaptureOverride1,
                           &A.AdrRecaptureOverride2, &A.AdrProceeds1, &A.AdrProceeds2})
      SetZero(*f);
    SetText(A.SalvageOption, "0");
    A.Number166 = 0;
    A.Number273 = 0;
    A.AdrLifeAdjusted = 0;
    SetZero(FARetAsset.GainOverride);
  } else if (kind == "itc") {
    auto& I = FAITCAsset;
    I.ItcEventDate = 0;
    I.ItcElection = 0;
    I.ItcRatePctEntered = 0;
    I.ItcYearsHeldEntered = 0;
    I.ItcRecapturePctEntered = 0;
    for (AmountField* f : {&I.ItcCreditEntered, &I.ItcRecaptureEntered, &I.AltItcCreditEntered}) SetZero(*f);
  }
}

void AddAssetTotals(CentTotals& totals, const DblArray& fdDepr, const DblArray& bkDepr, const DblArray& amtDepr,
                    bool withBook2, bool withBook3, bool adjustment) {
  auto& T = totals.Year;
  for (int y = 1; y <= ProjYears; ++y) {
    const CentsTotal fd = ToCents(fdDepr(y));
    if (withBook2) {
      const CentsTotal bk = ToCents(bkDepr(y));
      T[TK_FdTotalBk][y] += fd;
      T[TK_BkTotal][y] += bk;
      T[TK_BkDiff][y] += bk - fd;
    }
    if (withBook3) {
      const CentsTotal amt = ToCents(amtDepr(y));
      const CentsTotal d = fd - amt;
      T[TK_FdTotalAmt][y] += fd;
      T[TK_AmtTotal][y] += amt;
      T[TK_AmtDiff][y] += d;
      if (adjustment) {
        // An AMT adjustment item counts with its sign.
        T[TK_AdjTotal][y] += d;
        T[TK_CombinedTotal][y] += d;
      } else if (d > 0) {
        // A preference item counts only when book 1 exceeds book 3.
        T[TK_PrefTotal][y] += d;
        T[TK_CombinedTotal][y] += d;
      }
    }
  }
}
