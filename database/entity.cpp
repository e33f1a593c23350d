// The entity file (name, open, header) and the asset's array form.
#include "database/entity.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "database/btrieve.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "platform/recordmanager/rmfiles.h"
#include "ui/dialog.h"
#include "util/numtext.h"
#include "util/util.h"

EntityState ENTITY;

FAFileType& FAFile = ENTITY.FAFile;
MasterArrayForm& FAMasterArr = ENTITY.Master;
MethArrayForm& FAMethArr = ENTITY.Asset;
F280ArrayForm& FA280FArr = ENTITY.F280;
RetArrayForm& FARetArr = ENTITY.Ret;
ITCArrayForm& FAITCArr = ENTITY.Itc;
LaserArrayForm& FALaserArr = ENTITY.Laser;
UPArrayForm& FAUPArr = ENTITY.Uop;
ADRArrayForm& FAADRArr = ENTITY.Adr;

void ResetEntityState() { ENTITY = EntityState{}; }

// ---------- array-form tables (aligned with the record layout tables) ----------

namespace {

template <class A>
struct ArrPlace {
  double A::*Num;
  std::string A::*Text;
};

}  // namespace

#define FA_APTRE_TXT(A, Name) {nullptr, &A::Name}
#define FA_APTRE_PKD(A, Name) {&A::Name, nullptr}
#define FA_APTRE_I32(A, Name) {&A::Name, nullptr}
#define FA_APTRE_I16(A, Name) {&A::Name, nullptr}
#define FA_APTRE_FIL(A, Name) {nullptr, nullptr}
#define FA_APTR_KEY(A, Enc, Name) {nullptr, nullptr}
#define FA_APTR_NONE(A, Enc, Name) {nullptr, nullptr}
#define FA_APTR_SHR(A, Enc, Name) {nullptr, nullptr}
#define FA_APTR_LOAD(A, Enc, Name) FA_APTRE_##Enc(A, Name)
#define FA_APTR_BOTH(A, Enc, Name) FA_APTRE_##Enc(A, Name)
#define FA_APTR_MON0(A, Enc, Name) FA_APTRE_##Enc(A, Name)
#define FA_APTR_DATE(A, Enc, Name) FA_APTRE_##Enc(A, Name)
#define FA_APTR_N317(A, Enc, Name) {nullptr, &A::Name}
#define FA_AROW(A, Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) ArrPlace<A> FA_APTR_##Arr(A, Enc, Name),

#define FA_AROW_MASTER(...) FA_AROW(MasterArrayForm, __VA_ARGS__)
#define FA_AROW_METH(...) FA_AROW(MethArrayForm, __VA_ARGS__)
#define FA_AROW_280F(...) FA_AROW(F280ArrayForm, __VA_ARGS__)
#define FA_AROW_RET(...) FA_AROW(RetArrayForm, __VA_ARGS__)
#define FA_AROW_ITC(...) FA_AROW(ITCArrayForm, __VA_ARGS__)
#define FA_AROW_LASER(...) FA_AROW(LaserArrayForm, __VA_ARGS__)
#define FA_AROW_UP(...) FA_AROW(UPArrayForm, __VA_ARGS__)
#define FA_AROW_ADR(...) FA_AROW(ADRArrayForm, __VA_ARGS__)

namespace {

const ArrPlace<MasterArrayForm> MasterPlaces[] = {FAMASTERASSET_FIELDS(FA_AROW_MASTER)};
const ArrPlace<MethArrayForm> MethPlaces[] = {FAMETHASSET_FIELDS(FA_AROW_METH)};
const ArrPlace<F280ArrayForm> F280Places[] = {FA280FASSET_FIELDS(FA_AROW_280F)};
const ArrPlace<RetArrayForm> RetPlaces[] = {FARETASSET_FIELDS(FA_AROW_RET)};
const ArrPlace<ITCArrayForm> ITCPlaces[] = {FAITCASSET_FIELDS(FA_AROW_ITC)};
const ArrPlace<LaserArrayForm> LaserPlaces[] = {FALASERASSET_FIELDS(FA_AROW_LASER)};
const ArrPlace<UPArrayForm> UPPlaces[] = {FAUPASSET_FIELDS(FA_AROW_UP)};
const ArrPlace<ADRArrayForm> ADRPlaces[] = {FAADRASSET_FIELDS(FA_AROW_ADR)};

// ---------- conversions ----------

std::string Fixed(const std::string& text, size_t len) {
  std::string out = text.substr(0, len);
  out.resize(len, ' ');
  return out;
}

// Number317 (a code 1 to 12) in its short text form; other values as their
// number with its leading blank, so that they store back unchanged.
std::string Number317Text(int16_t v) {
  if (v == 12) return "B";
  if (v == 11) return "A";
  if (v == 10) return "C";
  if (v >= 1 && v <= 9) return std::string(" ") + static_cast<char>('0' + v);
  return NumText(v);
}

double Number317Value(const std::string& text) {
  if (text == "B") return 12;
  if (text == "A") return 11;
  if (text == "C") return 10;
  return NumValue(text);
}

// A value for an integer field: truncated toward minus infinity, kept within
// the field's range.
template <class T>
T IntegerOf(double v) {
  if (std::isnan(v)) return 0;
  v = std::floor(v);
  if (v < static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

int StorePlaces() {
  int setting = static_cast<int>(NumValue(DecimalPlacesSetting));
  return setting == 0 ? 0 : 2;
}

// What one field does in a conversion, decided once per kind from the
// layout table: the loops below run every projected year for every record,
// and walk only the fields that take part.
enum class Step : uint8_t { Text, Amount, AmountWhole, Int32, Int16, Shared, Short317 };
struct FieldStep {
  Step How;
  int16_t Index;  // into the layout and array-form tables
};
template <class R>
std::vector<FieldStep> StepsOf(bool toRecords) {
  const FALayout<R>& layout = FALayoutOf<R>();
  std::vector<FieldStep> steps;
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const auto at = static_cast<int16_t>(i);
    switch (f.Arr) {
      case FAArr::KEY:
      case FAArr::NONE: continue;
      case FAArr::LOAD:
        if (toRecords) continue;
        break;
      case FAArr::SHR: steps.push_back({Step::Shared, at}); continue;
      case FAArr::N317: steps.push_back({Step::Short317, at}); continue;
      default: break;
    }
    switch (f.Enc) {
      case FAEnc::TXT: steps.push_back({Step::Text, at}); break;
      case FAEnc::PKD: steps.push_back({f.Arr == FAArr::MON0 && toRecords ? Step::AmountWhole : Step::Amount, at}); break;
      case FAEnc::I32: steps.push_back({Step::Int32, at}); break;
      case FAEnc::I16: steps.push_back({Step::Int16, at}); break;
      case FAEnc::FIL: break;
    }
  }
  return steps;
}

template <class R, class A>
void ToArrays(const R& rec, A& arr, const ArrPlace<A>* places) {
  static const std::vector<FieldStep> steps = StepsOf<R>(false);
  const FAField<R>* fields = FALayoutOf<R>().Fields;
  for (const FieldStep& s : steps) {
    const FAField<R>& f = fields[s.Index];
    const ArrPlace<A>& p = places[s.Index];
    switch (s.How) {
      case Step::Shared: FARetArr.RetiredSalvage = NumValue(rec.*f.Amount); break;
      case Step::Short317: arr.*p.Text = Number317Text(rec.*f.Int16); break;
      case Step::Text: arr.*p.Text = rec.*f.Text; break;
      case Step::Amount:
      case Step::AmountWhole: arr.*p.Num = NumValue(rec.*f.Amount); break;
      case Step::Int32: arr.*p.Num = rec.*f.Int32; break;
      case Step::Int16: arr.*p.Num = rec.*f.Int16; break;
    }
  }
}

template <class R, class A>
void ToRecords(const A& arr, R& rec, const ArrPlace<A>* places) {
  static const std::vector<FieldStep> steps = StepsOf<R>(true);
  const FAField<R>* fields = FALayoutOf<R>().Fields;
  const int amountPlaces = StorePlaces();
  for (const FieldStep& s : steps) {
    const FAField<R>& f = fields[s.Index];
    const ArrPlace<A>& p = places[s.Index];
    switch (s.How) {
      case Step::Shared:
        (rec.*f.Amount).SetStored(FARetArr.RetiredSalvage, amountPlaces, f.Width, f.Places);
        break;
      case Step::Short317: rec.*f.Int16 = IntegerOf<int16_t>(Number317Value(arr.*p.Text)); break;
      case Step::Text: {
        // Cut or padded to the field, in the field's own storage.
        std::string& field = rec.*f.Text;
        const std::string& text = arr.*p.Text;
        const auto len = static_cast<size_t>(f.Len);
        if (text.size() == len && field == text) break;  // most codes and flags stay as they are
        field.assign(text, 0, std::min(len, text.size()));
        field.resize(len, ' ');
        break;
      }
      case Step::Amount: (rec.*f.Amount).SetStored(arr.*p.Num, amountPlaces, f.Width, f.Places); break;
      case Step::AmountWhole: (rec.*f.Amount).SetStored(arr.*p.Num, 0, f.Width, f.Places); break;
      case Step::Int32: rec.*f.Int32 = IntegerOf<int32_t>(arr.*p.Num); break;
      case Step::Int16: rec.*f.Int16 = IntegerOf<int16_t>(arr.*p.Num); break;
    }
  }
}

void MethToArrays() {
  ToArrays(FAMethAsset, FAMethArr, MethPlaces);
  double parts[5] = {0, 0, 0, 0, 0};
  SplitDate(FAMethAsset.InServiceDate, parts);
  FAMethArr.InServiceMonth = parts[2];
  FAMethArr.InServiceDay = parts[3];
  FAMethArr.InServiceYear = parts[4];
}

struct KindEntry {
  const char* Name;
  void (*ToArrays)();
  void (*ToRecords)();
};

const KindEntry Kinds[] = {
    {"Master", [] { ToArrays(FAMasterAsset, FAMasterArr, MasterPlaces); }, [] {}},  // load only
    {"asset", MethToArrays, [] { ToRecords(FAMethArr, FAMethAsset, MethPlaces); }},
    {"280f", [] { ToArrays(FA280FAsset, FA280FArr, F280Places); },
     [] { ToRecords(FA280FArr, FA280FAsset, F280Places); }},
    {"ret", [] { ToArrays(FARetAsset, FARetArr, RetPlaces); }, [] { ToRecords(FARetArr, FARetAsset, RetPlaces); }},
    {"itc", [] { ToArrays(FAITCAsset, FAITCArr, ITCPlaces); }, [] { ToRecords(FAITCArr, FAITCAsset, ITCPlaces); }},
    {"laser", [] { ToArrays(FALaserAsset, FALaserArr, LaserPlaces); },
     [] { ToRecords(FALaserArr, FALaserAsset, LaserPlaces); }},
    {"uop", [] { ToArrays(FAUPAsset, FAUPArr, UPPlaces); }, [] { ToRecords(FAUPArr, FAUPAsset, UPPlaces); }},
    {"adr", [] { ToArrays(FAADRAsset, FAADRArr, ADRPlaces); }, [] { ToRecords(FAADRArr, FAADRAsset, ADRPlaces); }},
};

const KindEntry* FindKind(std::string_view kind) {
  for (const KindEntry& k : Kinds)
    if (kind == k.Name) return &k;
  return nullptr;
}

// Basic MID$: characters from position start (1-based), at most count.
std::string Mid(const std::string& s, size_t start, size_t count) {
  if (start < 1 || start > s.size()) return "";
  return s.substr(start - 1, count);
}

}  // namespace

void RecordsToArrays(std::string_view kind) {
  TRACEPROC("FAENTITY/RecordsToArrays");
  if (const KindEntry* k = FindKind(kind)) k->ToArrays();
}

void ArraysToRecords(std::string_view kind) {
  TRACEPROC("FAENTITY/ArraysToRecords");
  if (const KindEntry* k = FindKind(kind)) k->ToRecords();
}

void SplitDate(int32_t date, double* parts) {
  TRACEPROC("FAENTITY/SplitDate");
  if (date == 0 || (date >= 1000000 && date <= 99999999)) {
    // No date, or a date of seven or eight digits (MMDDYYYY with or without
    // the month's leading zero): the parts by arithmetic, as the digit text
    // gives them.
    const int32_t month = date / 1000000, day = date / 10000 % 100, year = date % 10000;
    parts[1] = static_cast<double>(year) * 10000 + month * 100 + day;
    parts[2] = month;
    parts[3] = day;
    parts[4] = year;
    return;
  }
  std::string s = NumTextTrim(date);
  if (s.size() < 8) s = "0" + s;
  parts[1] = NumValue(Mid(s, 5, 4) + Mid(s, 1, 2) + Mid(s, 3, 2));
  parts[2] = NumValue(Mid(s, 1, 2));
  parts[3] = NumValue(Mid(s, 3, 2));
  parts[4] = NumValue(Mid(s, 5, 4));
}

// ---------- the entity file ----------

std::string EntityFileName() {
  TRACEPROC("FAENTITY/EntityFileName$");
  return TXFDBE() + "FA" + SYS(8) + ".BTV";
}

int OpenCloseFAFile(int operation, FAFileType& fileVar, const std::string& path, int openMode) {
  TRACEPROC("FAENTITY/OpenCloseFAFile%");
  int16_t length = 0;
  std::string key = path + " ";
  int status = BtrieveFar(operation, fileVar.Slot, nullptr, length, key, openMode);
  if (operation != BCLOSE) {
    fileVar.Path = Fixed(path, 30);
    fileVar.FullPath = path;
  }
  return status;
}

namespace {

// The path as the warnings show it: the 30-character field, or the whole
// path when it is longer than the field.
std::string ShownPath() { return FAFile.FullPath.size() > 30 ? FAFile.FullPath : FAFile.Path; }

// The server store's own words about a failure (naming the server), as a
// further line of a warning; "" for the file store.
std::string StoreLine() {
  const std::string m = RMStoreMessage();
  return m.empty() ? "" : "|" + m;
}

// An entity file kept on a network drive works, but the file store's locks
// are not safe there: the run says so once.
void WarnIfSharedOnNetwork(const std::string& path) {
  static bool warned = false;
  if (warned || RMPathOnServer(path)) return;
  const int drive = path.size() >= 2 && path[1] == ':' ? std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1 : 0;
  if (!DosDriveRemote(drive)) return;
  warned = true;
  DISPWARN("The FA File " + ShownPath() + " is on a network drive.|Sharing it there can damage it: the safe set-up|"
           "for several workstations is the database server.");
}

}  // namespace

int OpenEntity() {
  TRACEPROC("FAENTITY/OpenEntity%");
  const std::string path = EntityFileName();
  FAFile.Path = Fixed(path, 30);
  FAFile.FullPath = path;
  int status = OpenCloseFAFile(0, FAFile, path, -1);
  if (status == 0) {
    FAHeader.RecordClass = "H";
    FAHeader.SubType = "01";
    FAHeader.BookCode = "  ";
    FAHeader.AssetNumber = std::string(12, ' ');
    status = GetFAHeader(FAFile.Slot, FAHeader, "=", 0, FAKeyNumber);
    if (status == 0) {
      DecimalPlacesSetting = FAHeader.WholeUnitsFlag == "Y" ? "0" : "2";
      WarnIfSharedOnNetwork(path);
    } else {
      DISPWARN("Error " + NumText(status) + " opening entity " + ShownPath() + StoreLine());
    }
    return status;
  }
  if (status == BSTAT_RECORD_LOCKED || status == BSTAT_FILE_LOCKED)
    DISPWARN("The FA File " + ShownPath() + " is|In Use by Another Workstation.");
  else
    DISPWARN("Error " + NumText(status) + " opening entity " + ShownPath() + StoreLine());
  return status;
}

namespace {

// Reads one detail record the method record says the asset has: 0 when
// read, -1 when the method record names none, else the read's status.
template <class R>
int ReadDetail(R& rec, const char* subType, int16_t present, const std::string& bookCode,
               const std::string& assetNumber, int (*get)(int16_t&, std::string_view, int, int)) {
  if (present <= 0) return -1;
  // The class and sub-type are set too, so that a buffer that a sequential
  // read left holding another kind still reads its own kind.
  rec.RecordClass = "A";
  rec.SubType = subType;
  rec.BookCode = Fixed(bookCode, 2);
  rec.AssetNumber = Fixed(assetNumber, 12);
  return get(FAFile.Slot, "=", 0, FAKeyNumber);
}

}  // namespace

int BeginEntityRead() {
  TRACEPROC("FAENTITY/BeginEntityRead%");
  int16_t length = 0;
  std::string key;
  const LastErrorType before = LastBtrieveError;
  const int status = BtrieveFar(BBEGINTRANSACTION, FAFile.Slot, nullptr, length, key, 0);
  // A store without transactions (the database server's) reads record by
  // record as before; that is no error of the run.
  if (status == 19001) LastBtrieveError = before;
  return status;
}

int EndEntityRead() {
  TRACEPROC("FAENTITY/EndEntityRead%");
  int16_t length = 0;
  std::string key;
  return BtrieveFar(BENDTRANSACTION, FAFile.Slot, nullptr, length, key, 0);
}

int ReadAssetRecords(const std::string& assetNumber, const std::string& bookCode, int mode,
                     const FAMasterAssetRec* master) {
  TRACEPROC("FAENTITY/ReadAssetRecords%");
  if (mode != 1) return 0;
  // The first read that fails for another reason than a missing record.
  int failed = 0;
  auto keep = [&failed](int status) {
    if (failed == 0 && status != 0 && status != -1 && status != BSTAT_KEY_NOT_FOUND) failed = status;
    return status == 0;
  };
  if (master != nullptr) {
    FAMasterAsset = *master;
    RecordsToArrays("Master");
  } else {
    FAMasterAsset.RecordClass = "M";
    FAMasterAsset.SubType = "01";
    FAMasterAsset.BookCode = "  ";
    FAMasterAsset.AssetNumber = Fixed(assetNumber, 12);
    if (keep(GetFAMasterAsset(FAFile.Slot, FAMasterAsset, "=", 0, FAKeyNumber))) RecordsToArrays("Master");
  }
  if (keep(ReadDetail(FA280FAsset, "02", FAMethAsset.Has280FRecord, bookCode, assetNumber, GetFA280FAsset)))
    RecordsToArrays("280f");
  if (keep(ReadDetail(FARetAsset, "03", FAMethAsset.HasRetRecord, bookCode, assetNumber, GetFARetAsset)))
    RecordsToArrays("ret");
  if (keep(ReadDetail(FAITCAsset, "04", FAMethAsset.HasItcRecord, bookCode, assetNumber, GetFAITCAsset)))
    RecordsToArrays("itc");
  if (keep(ReadDetail(FALaserAsset, "05", FAMethAsset.HasLaserRecord, bookCode, assetNumber, GetFALaserAsset)))
    RecordsToArrays("laser");
  if (keep(ReadDetail(FAUPAsset, "06", FAMethAsset.HasUpRecord, bookCode, assetNumber, GetFAUPAsset)))
    RecordsToArrays("uop");
  if (keep(ReadDetail(FAADRAsset, "07", FAMethAsset.HasAdrRecord, bookCode, assetNumber, GetFAADRAsset)))
    RecordsToArrays("adr");
  return failed;
}
