// The entity file (name, open, header) and the asset's array form.
#include "database/entity.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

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

// ---------- conversions ----------

namespace {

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

// The places amounts are stored with: 0 for whole units, else 2. The
// setting is one digit once the entity is open; anything else is read as
// a number, as the setting always was.
int StorePlaces() {
  const std::string& s = DecimalPlacesSetting;
  const int setting = s.size() == 1 && s[0] >= '0' && s[0] <= '9' ? s[0] - '0' : static_cast<int>(NumValue(s));
  return setting == 0 ? 0 : 2;
}

// Equal to a text of Len characters: the length is known here, so the
// comparison needs no call (the codes and flags are one to four characters).
template <size_t Len>
inline bool SameText(const std::string& a, const std::string& b) {
  return a.size() == Len && b.size() == Len && std::memcmp(a.data(), b.data(), Len) == 0;
}

// A text of the array form into its field of Len characters: cut or padded
// to the field, in the field's own storage.
void StoreText(const std::string& text, std::string& field, size_t len) {
  field.assign(text, 0, std::min(len, text.size()));
  field.resize(len, ' ');
}

inline void LoadNumber(const AmountField& field, double& arr) { arr = NumValue(field); }
inline void LoadNumber(int32_t field, double& arr) { arr = field; }
inline void LoadNumber(int16_t field, double& arr) { arr = field; }

}  // namespace

// The conversions of each kind, one statement per field, generated from the
// kind's layout table (database/records.h): the array-form rule and the
// encoding of each field pick its statement at compile time. These run for
// every record of every projected year.
//
// Record -> array form: every field but the key and NONE fields; a packed
// amount as the number its text reads as, an integer as its value, a text
// as it is; Number317 in its short text form; the ADR record's
// SalvageShareOverride0 into the retirement array's RetiredSalvage. Texts
// are compared before they are copied, both ways: most codes and flags stay
// as they are from one year to the next.
#define FA_LOAD_TXT(Name, Len) \
  if (!SameText<Len>(rec.Name, arr.Name)) arr.Name = rec.Name;
#define FA_LOAD_PKD(Name, Len) LoadNumber(rec.Name, arr.Name);
#define FA_LOAD_I32(Name, Len) LoadNumber(rec.Name, arr.Name);
#define FA_LOAD_I16(Name, Len) LoadNumber(rec.Name, arr.Name);
#define FA_LOAD_FIL(Name, Len)
#define FA_LOAD_KEY(Enc, Name, Len)
#define FA_LOAD_NONE(Enc, Name, Len)
#define FA_LOAD_LOAD(Enc, Name, Len) FA_LOAD_##Enc(Name, Len)
#define FA_LOAD_BOTH(Enc, Name, Len) FA_LOAD_##Enc(Name, Len)
#define FA_LOAD_MON0(Enc, Name, Len) FA_LOAD_##Enc(Name, Len)
#define FA_LOAD_DATE(Enc, Name, Len) FA_LOAD_##Enc(Name, Len)
#define FA_LOAD_N317(Enc, Name, Len) arr.Name = Number317Text(rec.Name);
#define FA_LOAD_SHR(Enc, Name, Len) FARetArr.RetiredSalvage = NumValue(rec.Name);
#define FA_LOAD(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) FA_LOAD_##Arr(Enc, Name, Len)

// Array form -> record: the BOTH, MON0, DATE, N317 and SHR fields (LOAD
// fields are loaded only); texts cut or padded to the field, amounts as
// their stored text rounded to the setting's places (month counts to whole
// months), integers truncated toward minus infinity within their range.
#define FA_STORE_TXT(Name, Len, Width, Places, Round) \
  if (!SameText<Len>(arr.Name, rec.Name)) StoreText(arr.Name, rec.Name, Len);
#define FA_STORE_PKD(Name, Len, Width, Places, Round) rec.Name.SetStored(arr.Name, Round, Width, Places);
#define FA_STORE_I32(Name, Len, Width, Places, Round) rec.Name = IntegerOf<int32_t>(arr.Name);
#define FA_STORE_I16(Name, Len, Width, Places, Round) rec.Name = IntegerOf<int16_t>(arr.Name);
#define FA_STORE_FIL(Name, Len, Width, Places, Round)
#define FA_STORE_KEY(Enc, Name, Len, Width, Places)
#define FA_STORE_NONE(Enc, Name, Len, Width, Places)
#define FA_STORE_LOAD(Enc, Name, Len, Width, Places)
#define FA_STORE_BOTH(Enc, Name, Len, Width, Places) FA_STORE_##Enc(Name, Len, Width, Places, amountPlaces)
#define FA_STORE_MON0(Enc, Name, Len, Width, Places) FA_STORE_##Enc(Name, Len, Width, Places, 0)
#define FA_STORE_DATE(Enc, Name, Len, Width, Places) FA_STORE_##Enc(Name, Len, Width, Places, amountPlaces)
#define FA_STORE_N317(Enc, Name, Len, Width, Places) rec.Name = IntegerOf<int16_t>(Number317Value(arr.Name));
#define FA_STORE_SHR(Enc, Name, Len, Width, Places) \
  rec.Name.SetStored(FARetArr.RetiredSalvage, amountPlaces, Width, Places);
#define FA_STORE(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) FA_STORE_##Arr(Enc, Name, Len, Width, Places)

#define FA_CONVERSIONS(Kind, Fields, Rec, Arr)           \
  void Kind##ToArrays() {                                \
    [[maybe_unused]] const auto& rec = Rec;              \
    [[maybe_unused]] auto& arr = Arr;                    \
    Fields(FA_LOAD)                                      \
  }                                                      \
  void Kind##ToRecords() {                               \
    [[maybe_unused]] auto& rec = Rec;                    \
    [[maybe_unused]] const auto& arr = Arr;              \
    [[maybe_unused]] const int amountPlaces = StorePlaces(); \
    Fields(FA_STORE)                                     \
  }

namespace {

FA_CONVERSIONS(Master, FAMASTERASSET_FIELDS, FAMasterAsset, FAMasterArr)
FA_CONVERSIONS(Meth, FAMETHASSET_FIELDS, FAMethAsset, FAMethArr)
FA_CONVERSIONS(F280, FA280FASSET_FIELDS, FA280FAsset, FA280FArr)
FA_CONVERSIONS(Ret, FARETASSET_FIELDS, FARetAsset, FARetArr)
FA_CONVERSIONS(ITC, FAITCASSET_FIELDS, FAITCAsset, FAITCArr)
FA_CONVERSIONS(Laser, FALASERASSET_FIELDS, FALaserAsset, FALaserArr)
FA_CONVERSIONS(UP, FAUPASSET_FIELDS, FAUPAsset, FAUPArr)
FA_CONVERSIONS(ADR, FAADRASSET_FIELDS, FAADRAsset, FAADRArr)

void MethAndDateToArrays() {
  MethToArrays();
  double parts[5] = {0, 0, 0, 0, 0};
  SplitDate(FAMethAsset.InServiceDate, parts);
  FAMethArr.InServiceMonth = parts[2];
  FAMethArr.InServiceDay = parts[3];
  FAMethArr.InServiceYear = parts[4];
}

struct KindEntry {
  std::string_view Name;
  void (*ToArrays)();
  void (*ToRecords)();
};

// In the order of FAKind.
const KindEntry Kinds[] = {
    {"Master", MasterToArrays, MasterToRecords},  // every field load only: stores nothing
    {"asset", MethAndDateToArrays, MethToRecords},
    {"280f", F280ToArrays, F280ToRecords},
    {"ret", RetToArrays, RetToRecords},
    {"itc", ITCToArrays, ITCToRecords},
    {"laser", LaserToArrays, LaserToRecords},
    {"uop", UPToArrays, UPToRecords},
    {"adr", ADRToArrays, ADRToRecords},
};
static_assert(std::size(Kinds) == static_cast<size_t>(FAKind::Adr) + 1);

const KindEntry* FindKind(std::string_view kind) {
  for (const KindEntry& k : Kinds)
    if (kind == k.Name) return &k;
  return nullptr;
}

const KindEntry& KindOf(FAKind kind) { return Kinds[static_cast<size_t>(kind)]; }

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

void RecordsToArrays(FAKind kind) {
  TRACEPROC("FAENTITY/RecordsToArrays");
  KindOf(kind).ToArrays();
}

void ArraysToRecords(FAKind kind) {
  TRACEPROC("FAENTITY/ArraysToRecords");
  KindOf(kind).ToRecords();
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
    RecordsToArrays(FAKind::Master);
  } else {
    FAMasterAsset.RecordClass = "M";
    FAMasterAsset.SubType = "01";
    FAMasterAsset.BookCode = "  ";
    FAMasterAsset.AssetNumber = Fixed(assetNumber, 12);
    if (keep(GetFAMasterAsset(FAFile.Slot, FAMasterAsset, "=", 0, FAKeyNumber))) RecordsToArrays(FAKind::Master);
  }
  if (keep(ReadDetail(FA280FAsset, "02", FAMethAsset.Has280FRecord, bookCode, assetNumber, GetFA280FAsset)))
    RecordsToArrays(FAKind::F280);
  if (keep(ReadDetail(FARetAsset, "03", FAMethAsset.HasRetRecord, bookCode, assetNumber, GetFARetAsset)))
    RecordsToArrays(FAKind::Ret);
  if (keep(ReadDetail(FAITCAsset, "04", FAMethAsset.HasItcRecord, bookCode, assetNumber, GetFAITCAsset)))
    RecordsToArrays(FAKind::Itc);
  if (keep(ReadDetail(FALaserAsset, "05", FAMethAsset.HasLaserRecord, bookCode, assetNumber, GetFALaserAsset)))
    RecordsToArrays(FAKind::Laser);
  if (keep(ReadDetail(FAUPAsset, "06", FAMethAsset.HasUpRecord, bookCode, assetNumber, GetFAUPAsset)))
    RecordsToArrays(FAKind::Uop);
  if (keep(ReadDetail(FAADRAsset, "07", FAMethAsset.HasAdrRecord, bookCode, assetNumber, GetFAADRAsset)))
    RecordsToArrays(FAKind::Adr);
  return failed;
}
