// The record codec (one piece of code for every record kind, driven by the
// layout tables of records.h) and the Get/Put operations.
#include "database/records.h"

#include <cstring>

#include "database/btrieve.h"
#include "database/runtime/trace.h"
#include "util/numtext.h"
#include "util/util.h"

FARecordState FARECORDS;

FAHeaderRec& FAHeader = FARECORDS.Header;
FABookRec& FABook = FARECORDS.Book;
FAMasterAssetRec& FAMasterAsset = FARECORDS.MasterAsset;
FAMethAssetRec& FAMethAsset = FARECORDS.MethAsset;
FA280FAssetRec& FA280FAsset = FARECORDS.F280FAsset;
FARetAssetRec& FARetAsset = FARECORDS.RetAsset;
FAITCAssetRec& FAITCAsset = FARECORDS.ITCAsset;
FALaserAssetRec& FALaserAsset = FARECORDS.LaserAsset;
FAUPAssetRec& FAUPAsset = FARECORDS.UPAsset;
FAADRAssetRec& FAADRAsset = FARECORDS.ADRAsset;
std::string& DecimalPlacesSetting = FARECORDS.DecimalPlacesSetting;

// ---------- layout tables ----------

#define FA_PTRS_TXT(R, Name) &R::Name, nullptr, nullptr, nullptr
#define FA_PTRS_PKD(R, Name) nullptr, nullptr, nullptr, &R::Name
#define FA_PTRS_I32(R, Name) nullptr, &R::Name, nullptr, nullptr
#define FA_PTRS_I16(R, Name) nullptr, nullptr, &R::Name, nullptr
#define FA_PTRS_FIL(R, Name) nullptr, nullptr, nullptr, nullptr
#define FA_ROW(R, Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) \
  FAField<R>{#Name, Pos, Len, FAEnc::Enc, Width, Unpacked, Places, FAArr::Arr, FA_PTRS_##Enc(R, Name)},

#define FA_ROW_HEADER(...) FA_ROW(FAHeaderRec, __VA_ARGS__)
#define FA_ROW_BOOK(...) FA_ROW(FABookRec, __VA_ARGS__)
#define FA_ROW_MASTER(...) FA_ROW(FAMasterAssetRec, __VA_ARGS__)
#define FA_ROW_METH(...) FA_ROW(FAMethAssetRec, __VA_ARGS__)
#define FA_ROW_280F(...) FA_ROW(FA280FAssetRec, __VA_ARGS__)
#define FA_ROW_RET(...) FA_ROW(FARetAssetRec, __VA_ARGS__)
#define FA_ROW_ITC(...) FA_ROW(FAITCAssetRec, __VA_ARGS__)
#define FA_ROW_LASER(...) FA_ROW(FALaserAssetRec, __VA_ARGS__)
#define FA_ROW_UP(...) FA_ROW(FAUPAssetRec, __VA_ARGS__)
#define FA_ROW_ADR(...) FA_ROW(FAADRAssetRec, __VA_ARGS__)

namespace {
const FAField<FAHeaderRec> HeaderFields[] = {FAHEADER_FIELDS(FA_ROW_HEADER)};
const FAField<FABookRec> BookFields[] = {FABOOK_FIELDS(FA_ROW_BOOK)};
const FAField<FAMasterAssetRec> MasterFields[] = {FAMASTERASSET_FIELDS(FA_ROW_MASTER)};
const FAField<FAMethAssetRec> MethFields[] = {FAMETHASSET_FIELDS(FA_ROW_METH)};
const FAField<FA280FAssetRec> F280Fields[] = {FA280FASSET_FIELDS(FA_ROW_280F)};
const FAField<FARetAssetRec> RetFields[] = {FARETASSET_FIELDS(FA_ROW_RET)};
const FAField<FAITCAssetRec> ITCFields[] = {FAITCASSET_FIELDS(FA_ROW_ITC)};
const FAField<FALaserAssetRec> LaserFields[] = {FALASERASSET_FIELDS(FA_ROW_LASER)};
const FAField<FAUPAssetRec> UPFields[] = {FAUPASSET_FIELDS(FA_ROW_UP)};
const FAField<FAADRAssetRec> ADRFields[] = {FAADRASSET_FIELDS(FA_ROW_ADR)};

template <class R, size_t N>
constexpr int CountOf(const FAField<R> (&)[N]) {
  return static_cast<int>(N);
}
}  // namespace

#define FA_LAYOUT(R, Table, Kind, Class, Sub)                                \
  template <>                                                                \
  const FALayout<R>& FALayoutOf<R>() {                                       \
    static const FALayout<R> layout{Table, CountOf(Table), Kind, Class, Sub}; \
    return layout;                                                           \
  }

FA_LAYOUT(FAHeaderRec, HeaderFields, "FAHeader", "H", "01")
FA_LAYOUT(FABookRec, BookFields, "FABook", "B", "01")
FA_LAYOUT(FAMasterAssetRec, MasterFields, "FAMasterAsset", "M", "01")
FA_LAYOUT(FAMethAssetRec, MethFields, "FAMethAsset", "A", "01")
FA_LAYOUT(FA280FAssetRec, F280Fields, "FA280FAsset", "A", "02")
FA_LAYOUT(FARetAssetRec, RetFields, "FARetAsset", "A", "03")
FA_LAYOUT(FAITCAssetRec, ITCFields, "FAITCAsset", "A", "04")
FA_LAYOUT(FALaserAssetRec, LaserFields, "FALaserAsset", "A", "05")
FA_LAYOUT(FAUPAssetRec, UPFields, "FAUPAsset", "A", "06")
FA_LAYOUT(FAADRAssetRec, ADRFields, "FAADRAsset", "A", "07")

// ---------- state ----------

void ResetFARecords() { FARECORDS = FARecordState{}; }

void SetDetailRecordKeys() {
  TRACEPROC("FARECS/SetDetailRecordKeys");
  FAMethAsset.RecordClass = "A";
  FAMethAsset.SubType = "01";
  FA280FAsset.RecordClass = "A";
  FA280FAsset.SubType = "02";
  FARetAsset.RecordClass = "A";
  FARetAsset.SubType = "03";
  FAITCAsset.RecordClass = "A";
  FAITCAsset.SubType = "04";
  FALaserAsset.RecordClass = "A";
  FALaserAsset.SubType = "05";
  FAUPAsset.RecordClass = "A";
  FAUPAsset.SubType = "06";
  FAADRAsset.RecordClass = "A";
  FAADRAsset.SubType = "07";
}

// ---------- the codec ----------

namespace {

// The setting as the packed conversions take it: its numeric value.
int SettingValue() { return static_cast<int>(NumValue(DecimalPlacesSetting)); }

std::string Fixed(const std::string& text, size_t len) {
  std::string out = text.substr(0, len);
  out.resize(len, ' ');
  return out;
}

}  // namespace

template <class R>
std::string FARecordKey(const R& rec) {
  return Fixed(rec.RecordClass, 1) + Fixed(rec.SubType, 2) + Fixed(rec.BookCode, 2) + Fixed(rec.AssetNumber, 12);
}

namespace {

int32_t Int32At(const char* p) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[b])) << (8 * b);
  return static_cast<int32_t>(v);
}
int16_t Int16At(const char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8)));
}
// A text field of Len bytes: most codes and flags are the ones the buffer
// already holds (the asset before had them too), compared without a call.
template <size_t Len>
void TextAt(const char* p, std::string& field) {
  if (field.size() == Len && std::memcmp(field.data(), p, Len) == 0) return;
  field.assign(p, Len);
}

// The unpacking of each kind, one statement per field, generated from its
// layout table: texts as their bytes, amounts right-justified to the
// field's width in the field's own storage, integers little-endian.
#define FA_UNPACK_TXT(Name, At, Len, Width, Unpacked, Places) TextAt<Len>(data + (At), rec.Name);
#define FA_UNPACK_PKD(Name, At, Len, Width, Unpacked, Places) \
  rec.Name.SetUnpacked(std::string_view(data + (At), Len), Unpacked, Places, setting, Width);
#define FA_UNPACK_I32(Name, At, Len, Width, Unpacked, Places) rec.Name = Int32At(data + (At));
#define FA_UNPACK_I16(Name, At, Len, Width, Unpacked, Places) rec.Name = Int16At(data + (At));
#define FA_UNPACK_FIL(Name, At, Len, Width, Unpacked, Places)
#define FA_UNPACK(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) \
  FA_UNPACK_##Enc(Name, Pos - 1, Len, Width, Unpacked, Places)
#define FA_UNPACK_KIND(R, Fields)                                               \
  void UnpackFields(const char* data, R& rec, [[maybe_unused]] int setting) { \
    Fields(FA_UNPACK)                                                         \
  }
FA_UNPACK_KIND(FAHeaderRec, FAHEADER_FIELDS)
FA_UNPACK_KIND(FABookRec, FABOOK_FIELDS)
FA_UNPACK_KIND(FAMasterAssetRec, FAMASTERASSET_FIELDS)
FA_UNPACK_KIND(FAMethAssetRec, FAMETHASSET_FIELDS)
FA_UNPACK_KIND(FA280FAssetRec, FA280FASSET_FIELDS)
FA_UNPACK_KIND(FARetAssetRec, FARETASSET_FIELDS)
FA_UNPACK_KIND(FAITCAssetRec, FAITCASSET_FIELDS)
FA_UNPACK_KIND(FALaserAssetRec, FALASERASSET_FIELDS)
FA_UNPACK_KIND(FAUPAssetRec, FAUPASSET_FIELDS)
FA_UNPACK_KIND(FAADRAssetRec, FAADRASSET_FIELDS)
}  // namespace

template <class R>
void FAUnpackRecord(const char* data, R& rec) {
  UnpackFields(data, rec, SettingValue());
}

template <class R>
std::string FAPackRecord(const R& rec) {
  const FALayout<R>& layout = FALayoutOf<R>();
  const int setting = SettingValue();
  std::string buf(FARecordLength, '\0');
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    const size_t at = static_cast<size_t>(f.Pos - 1);
    const size_t len = static_cast<size_t>(f.Len);
    switch (f.Enc) {
      case FAEnc::TXT:
        buf.replace(at, len, Fixed(rec.*f.Text, len));
        break;
      case FAEnc::PKD: {
        std::string packed = PackDecimal((rec.*f.Amount).Text(), f.Width, f.Len, f.Places, setting);
        packed.resize(len, '\0');
        buf.replace(at, len, packed);
        break;
      }
      case FAEnc::I32: {
        uint32_t v = static_cast<uint32_t>(rec.*f.Int32);
        for (size_t b = 0; b < 4; ++b) buf[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
        break;
      }
      case FAEnc::I16: {
        uint16_t v = static_cast<uint16_t>(rec.*f.Int16);
        buf[at] = static_cast<char>(v & 0xFF);
        buf[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        break;
      }
      case FAEnc::FIL:
        buf.replace(at, len, std::string(len, ' '));
        break;
    }
  }
  return buf;
}

#define FA_INSTANTIATE(R)                                \
  template std::string FARecordKey<R>(const R&);         \
  template void FAUnpackRecord<R>(const char*, R&);      \
  template std::string FAPackRecord<R>(const R&);
FA_INSTANTIATE(FAHeaderRec)
FA_INSTANTIATE(FABookRec)
FA_INSTANTIATE(FAMasterAssetRec)
FA_INSTANTIATE(FAMethAssetRec)
FA_INSTANTIATE(FA280FAssetRec)
FA_INSTANTIATE(FARetAssetRec)
FA_INSTANTIATE(FAITCAssetRec)
FA_INSTANTIATE(FALaserAssetRec)
FA_INSTANTIATE(FAUPAssetRec)
FA_INSTANTIATE(FAADRAssetRec)

// ---------- Get and Put ----------

int FAGetOperation(std::string_view comparison, int lockCode) {
  std::string code(comparison);
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  int op;
  if (code == "=")
    op = 5;
  else if (code == "+")
    op = 6;
  else if (code == "-")
    op = 7;
  else if (code == ">")
    op = 8;
  else if (code == ">=" || code == "F")
    op = 9;
  else if (code == "<")
    op = 10;
  else if (code == "<=" || code == "L")
    op = 11;
  else
    return -1;
  switch (lockCode) {
    case 1: return op + 100;
    case 2: return op + 200;
    case 3: return op + 300;
    case 4: return op + 400;
    case 5: return op + 50;
    default: return op;
  }
}

namespace {

// Laser records written before the amounts at 26 and 33 existed hold blanks
// there; such an amount reads as zero. In whole-unit mode the blanks unpack
// to the digits 2020202020202; in two-place mode the raw blank bytes are
// recognised, so that these amounts read as zero in either setting.
void RepairLaserRecord(const char* data) {
  const std::string blanksAsDigits = "2020202020202";
  const std::string zero = std::string(10, ' ') + ".00";
  auto repair = [&](AmountField& field, int pos) {
    bool rawBlank = true;
    for (int b = 0; b < 7; ++b)
      if (data[pos - 1 + b] != ' ') rawBlank = false;
    if (field == blanksAsDigits || rawBlank) field = zero;
  };
  repair(FALaserAsset.Amount26, 26);
  repair(FALaserAsset.Amount33, 33);
}

template <class R>
int GetRecord(int16_t& slot, R& rec, std::string_view comparison, int lockCode, int keyNumber,
              void (*after)(const char*) = nullptr) {
  const int op = FAGetOperation(comparison, lockCode);
  if (op < 0) {
    // No caller uses another code: refused without a record-manager call.
    LastBtrieveError.Status = FAStatusBadComparison;
    LastBtrieveError.FileName = (slot >= 1 && slot <= BTV_SLOTS) ? BTVFILENAME[slot] : std::string();
    return FAStatusBadComparison;
  }
  std::string key = FARecordKey(rec);
  char data[FARecordLength];
  std::memset(data, 0, sizeof data);
  int16_t length = FARecordLength;
  int status = BtrieveFar(op, slot, data, length, key, keyNumber);
  if (status != 0 || lockCode == 5) return status;
  if (length != FARecordLength) {
    // Not a whole fixed-asset record: the buffer is left as it was.
    status = 19000 + 22;
    LastBtrieveError.Status = status;
    LastBtrieveError.FileName = (slot >= 1 && slot <= BTV_SLOTS) ? BTVFILENAME[slot] : std::string();
    return status;
  }
  FAUnpackRecord(data, rec);
  if (after) after(data);
  return 0;
}

template <class R>
int PutRecord(int16_t& slot, const R& rec, int operation, int keyNumber) {
  std::string data = FAPackRecord(rec);
  std::string key = FARecordKey(rec);
  int16_t length = FARecordLength;
  return BtrieveFar(operation, slot, data.data(), length, key, keyNumber);
}

}  // namespace

int GetFAHeader(int16_t& slot, FAHeaderRec& rec, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFAHeader%");
  return GetRecord(slot, rec, comparison, lockCode, keyNumber);
}
int GetFABook(int16_t& slot, FABookRec& rec, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFABook%");
  return GetRecord(slot, rec, comparison, lockCode, keyNumber);
}
int GetFAMasterAsset(int16_t& slot, FAMasterAssetRec& rec, std::string_view comparison, int lockCode,
                     int keyNumber) {
  TRACEPROC("FARECS/GetFAMasterAsset%");
  return GetRecord(slot, rec, comparison, lockCode, keyNumber);
}
int GetFAMethAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFAMethAsset%");
  return GetRecord(slot, FAMethAsset, comparison, lockCode, keyNumber);
}
int GetFA280FAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFA280FAsset%");
  return GetRecord(slot, FA280FAsset, comparison, lockCode, keyNumber);
}
int GetFARetAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFARetAsset%");
  return GetRecord(slot, FARetAsset, comparison, lockCode, keyNumber);
}
int GetFAITCAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFAITCAsset%");
  return GetRecord(slot, FAITCAsset, comparison, lockCode, keyNumber);
}
int GetFALaserAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFALaserAsset%");
  return GetRecord(slot, FALaserAsset, comparison, lockCode, keyNumber, RepairLaserRecord);
}
int GetFAUPAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFAUPAsset%");
  return GetRecord(slot, FAUPAsset, comparison, lockCode, keyNumber);
}
int GetFAADRAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber) {
  TRACEPROC("FARECS/GetFAADRAsset%");
  return GetRecord(slot, FAADRAsset, comparison, lockCode, keyNumber);
}

int PutFAHeader(int16_t& slot, FAHeaderRec& rec, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFAHeader%");
  return PutRecord(slot, rec, operation, keyNumber);
}
int PutFABook(int16_t& slot, FABookRec& rec, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFABook%");
  return PutRecord(slot, rec, operation, keyNumber);
}
int PutFAMasterAsset(int16_t& slot, FAMasterAssetRec& rec, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFAMasterAsset%");
  return PutRecord(slot, rec, operation, keyNumber);
}
int PutFAMethAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFAMethAsset%");
  return PutRecord(slot, FAMethAsset, operation, keyNumber);
}
int PutFA280FAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFA280FAsset%");
  return PutRecord(slot, FA280FAsset, operation, keyNumber);
}
int PutFARetAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFARetAsset%");
  return PutRecord(slot, FARetAsset, operation, keyNumber);
}
int PutFAITCAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFAITCAsset%");
  return PutRecord(slot, FAITCAsset, operation, keyNumber);
}
int PutFALaserAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFALaserAsset%");
  return PutRecord(slot, FALaserAsset, operation, keyNumber);
}
int PutFAUPAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFAUPAsset%");
  return PutRecord(slot, FAUPAsset, operation, keyNumber);
}
int PutFAADRAsset(int16_t& slot, int operation, int keyNumber) {
  TRACEPROC("FARECS/PutFAADRAsset%");
  return PutRecord(slot, FAADRAsset, operation, keyNumber);
}
