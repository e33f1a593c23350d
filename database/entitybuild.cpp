// Building entity files (see entitybuild.h).
#include "database/entitybuild.h"

#include "database/btrieve.h"
#include "database/runtime/trace.h"

namespace {

std::string Fixed(const std::string& text, size_t len) {
  std::string out = text.substr(0, len);
  out.resize(len, ' ');
  return out;
}

template <class R>
void SetKey(R& rec, const char* recordClass, const char* subType, const std::string& bookCode,
            const std::string& assetNumber) {
  rec.RecordNumber = 0;  // assigned by the record manager
  rec.RecordClass = recordClass;
  rec.SubType = subType;
  rec.BookCode = Fixed(bookCode, 2);
  rec.AssetNumber = Fixed(assetNumber, 12);
}

template <class R>
int PutDetail(int16_t& slot, const std::optional<R>& given, R& shared, const char* subType,
              const std::string& bookCode, const std::string& assetNumber, int (*put)(int16_t&, int, int)) {
  if (!given) return 0;
  shared = *given;
  SetKey(shared, "A", subType, bookCode, assetNumber);
  return put(slot, BINSERT, FAKeyNumber);
}

}  // namespace

std::string FAFileSpecification() {
  TRACEPROC("FABUILD/FAFileSpecification$");
  return BuildFileSpec(FARecordLength, 1, 0, 1, 0) + BuildKeySpec(5, 17, 0, 1, 0, 0);
}

int CreateEntityFile(const std::string& path, int noOverwrite) {
  TRACEPROC("FABUILD/CreateEntityFile%");
  return CreateBtrieveFile(path, FAFileSpecification(), noOverwrite);
}

int PutEntityHeader(int16_t& slot, FAHeaderRec& header) {
  TRACEPROC("FABUILD/PutEntityHeader%");
  SetKey(header, "H", "01", "", "");
  DecimalPlacesSetting.clear();
  int status = PutFAHeader(slot, header, BINSERT, FAKeyNumber);
  DecimalPlacesSetting = header.WholeUnitsFlag == "Y" ? "0" : "2";
  return status;
}

int PutEntityBook(int16_t& slot, FABookRec& book, const std::string& bookCode) {
  TRACEPROC("FABUILD/PutEntityBook%");
  SetKey(book, "B", "01", bookCode, "");
  return PutFABook(slot, book, BINSERT, FAKeyNumber);
}

int PutEntityMaster(int16_t& slot, FAMasterAssetRec& master, const std::string& assetNumber) {
  TRACEPROC("FABUILD/PutEntityMaster%");
  SetKey(master, "M", "01", "", assetNumber);
  return PutFAMasterAsset(slot, master, BINSERT, FAKeyNumber);
}

int PutAssetBook(int16_t& slot, const std::string& assetNumber, const std::string& bookCode, BuildAssetBook& r) {
  TRACEPROC("FABUILD/PutAssetBook%");
  FAMethAsset = r.Meth;
  SetKey(FAMethAsset, "A", "01", bookCode, assetNumber);
  FAMethAsset.Has280FRecord = r.F280 ? 1 : 0;
  FAMethAsset.HasRetRecord = r.Ret ? 1 : 0;
  FAMethAsset.HasItcRecord = r.Itc ? 1 : 0;
  FAMethAsset.HasLaserRecord = r.Laser ? 1 : 0;
  FAMethAsset.HasUpRecord = r.Up ? 1 : 0;
  FAMethAsset.HasAdrRecord = r.Adr ? 1 : 0;
  r.Meth = FAMethAsset;
  int status = PutFAMethAsset(slot, BINSERT, FAKeyNumber);
  int s;
  if ((s = PutDetail(slot, r.F280, FA280FAsset, "02", bookCode, assetNumber, PutFA280FAsset)) && !status) status = s;
  if ((s = PutDetail(slot, r.Ret, FARetAsset, "03", bookCode, assetNumber, PutFARetAsset)) && !status) status = s;
  if ((s = PutDetail(slot, r.Itc, FAITCAsset, "04", bookCode, assetNumber, PutFAITCAsset)) && !status) status = s;
  if ((s = PutDetail(slot, r.Laser, FALaserAsset, "05", bookCode, assetNumber, PutFALaserAsset)) && !status)
    status = s;
  if ((s = PutDetail(slot, r.Up, FAUPAsset, "06", bookCode, assetNumber, PutFAUPAsset)) && !status) status = s;
  if ((s = PutDetail(slot, r.Adr, FAADRAsset, "07", bookCode, assetNumber, PutFAADRAsset)) && !status) status = s;
  return status;
}

int DeleteAssetRecords(int16_t& slot, const std::string& assetNumber, const std::vector<std::string>& books) {
  TRACEPROC("FABUILD/DeleteAssetRecords%");
  const std::string asset = Fixed(assetNumber, 12);
  std::vector<std::string> keys = {"M01  " + asset};
  for (const std::string& book : books)
    for (const char* sub : {"01", "02", "03", "04", "05", "06", "07"})
      keys.push_back("A" + std::string(sub) + Fixed(book, 2) + asset);
  for (const std::string& k : keys) {
    std::string key = k;
    std::string data(4096, '\0');
    int status = BtrieveFar(BGETEQUAL, slot, data, key, FAKeyNumber);
    if (status == BSTAT_KEY_NOT_FOUND) continue;
    if (status == 0) status = BtrieveFar(BDELETE, slot, data, key, FAKeyNumber);
    if (status != 0) return status;
  }
  return 0;
}
