// fastool records: the records of any record-manager file, decoded by kind
// when the file is an entity's fixed-asset file.
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/records.h"
#include "database/runtime/trace.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

const char* const kRecordsUsage =
    "usage: fastool records FILE [--kind K] [--csv] [--all]\n"
    "       fastool records ENTITY-FILE --assets";
const char* const kRecordsDescription =
    "Lists the records of the record-manager file FILE in record-number order.\n"
    "Records of an entity file are decoded by kind, one field a line (blank and\n"
    "zero fields are left out unless --all is given). K keeps one kind: header,\n"
    "book, master, method, 280f, ret, itc, laser, uop or adr. --csv writes every\n"
    "field as the line \"record,kind,book,asset,field,value\" for scripts, after a\n"
    "header row; dates are YYYY-MM-DD. --assets writes the assets of an entity\n"
    "file as fastool import reads them: a header row of the field names, then one\n"
    "row per asset and book with its master, method and detail records.\n"
    "Records of other files are shown as their printable text.\n";

struct Output {
  bool Csv = false;
  bool All = false;
  bool Assets = false;
};

std::string Trim(const std::string& s) { return QPTRIM(s); }

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

bool IsDateField(const char* name) {
  const std::string n = name;
  return n.find("Date") != std::string::npos || n.find("YearEnd") != std::string::npos;
}

std::string DateText(int32_t v) {
  const int m = v / 1000000, d = (v / 10000) % 100, y = v % 10000;
  if (v <= 0 || m < 1 || m > 12 || d < 1 || d > 31) return std::to_string(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

template <class R>
void ShowRecord(const std::string& data, long recno, const Output& out) {
  TRACEPROC("FASTOOL/ShowRecord");
  R rec;
  FAUnpackRecord(data.data(), rec);
  const FALayout<R>& layout = FALayoutOf<R>();
  const std::string book = Trim(rec.BookCode), asset = Trim(rec.AssetNumber);
  if (!out.Csv) {
    std::printf("record %ld  %s", recno, layout.KindName);
    if (!book.empty()) std::printf("  book %s", book.c_str());
    if (!asset.empty()) std::printf("  asset %s", FromCodePage437(asset).c_str());
    std::printf("\n");
  }
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (f.Enc == FAEnc::FIL || f.Arr == FAArr::KEY) continue;
    std::string value;
    bool empty = false;
    if (f.Enc == FAEnc::TXT || f.Enc == FAEnc::PKD) {
      value = FromCodePage437(Trim(FAFieldText(rec, f)));
      empty = value.empty() || (f.Enc == FAEnc::PKD && CompareTolerant(NumValue(value), 0) == 0);
    } else {
      const int32_t v = f.Enc == FAEnc::I32 ? rec.*f.Int32 : rec.*f.Int16;
      value = std::to_string(v);
      empty = v == 0;
      if (IsDateField(f.Name) && v != 0) value = DateText(v);
    }
    if (out.Csv) {
      std::printf("%ld,%s,%s,%s,%s,%s\n", recno, layout.KindName, CsvField(book).c_str(),
                  CsvField(FromCodePage437(asset)).c_str(), f.Name, CsvField(value).c_str());
    } else if (out.All || !empty) {
      std::printf("  %-26s %s\n", f.Name, value.c_str());
    }
  }
}

// The kind of an entity record from its class and sub-type; "" for none.
std::string KindOf(const std::string& data) {
  TRACEPROC("FASTOOL/KindOf$");
  if (data.size() != static_cast<size_t>(FARecordLength)) return "";
  const std::string cls = data.substr(4, 1), sub = data.substr(5, 2);
  if (cls == "H" && sub == "01") return "header";
  if (cls == "B" && sub == "01") return "book";
  if (cls == "M" && sub == "01") return "master";
  if (cls != "A") return "";
  static const char* const kinds[] = {"method", "280f", "ret", "itc", "laser", "uop", "adr"};
  for (int i = 1; i <= 7; ++i)
    if (sub == "0" + std::to_string(i)) return kinds[i - 1];
  return "";
}

void ShowKind(const std::string& kind, const std::string& data, long recno, const Output& out) {
  if (kind == "header") ShowRecord<FAHeaderRec>(data, recno, out);
  else if (kind == "book") ShowRecord<FABookRec>(data, recno, out);
  else if (kind == "master") ShowRecord<FAMasterAssetRec>(data, recno, out);
  else if (kind == "method") ShowRecord<FAMethAssetRec>(data, recno, out);
  else if (kind == "280f") ShowRecord<FA280FAssetRec>(data, recno, out);
  else if (kind == "ret") ShowRecord<FARetAssetRec>(data, recno, out);
  else if (kind == "itc") ShowRecord<FAITCAssetRec>(data, recno, out);
  else if (kind == "laser") ShowRecord<FALaserAssetRec>(data, recno, out);
  else if (kind == "uop") ShowRecord<FAUPAssetRec>(data, recno, out);
  else if (kind == "adr") ShowRecord<FAADRAssetRec>(data, recno, out);
}

void ShowRaw(const std::string& data, long recno, const Output& out) {
  TRACEPROC("FASTOOL/ShowRaw");
  std::string text;
  for (char c : data) text += (c >= 0x20 && c < 0x7F) ? c : '.';
  if (out.Csv) std::printf("%ld,,,,bytes,%s\n", recno, CsvField(text).c_str());
  else std::printf("record %ld  (%zu bytes)\n  %s\n", recno, data.size(), text.c_str());
}

// --assets: the fields the import takes as columns (no keys, fillers or
// presence flags, which follow from the records given).
template <class R>
bool IsImportColumn(const FAField<R>& f) {
  if (f.Enc == FAEnc::FIL || f.Arr == FAArr::KEY) return false;
  const std::string n = f.Name;
  return !(n.rfind("Has", 0) == 0 && n.size() > 9 && n.compare(n.size() - 6, 6, "Record") == 0);
}

template <class R>
void AddColumnNames(const std::string& prefix, std::vector<std::string>& names, std::set<std::string>& taken) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (!IsImportColumn(f)) continue;
    std::string lower = prefix + f.Name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (taken.insert(lower).second) names.push_back(prefix + f.Name);
  }
}

// The values of a record by column name: texts trimmed, dates as YYYY-MM-DD
// (none: empty), amounts and counts as stored.
template <class R>
void AddColumnValues(const std::string& data, const std::string& prefix, std::map<std::string, std::string>& values) {
  R rec;
  FAUnpackRecord(data.data(), rec);
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (!IsImportColumn(f)) continue;
    std::string value;
    if (f.Enc == FAEnc::TXT || f.Enc == FAEnc::PKD) {
      value = FromCodePage437(Trim(FAFieldText(rec, f)));
      if (f.Enc == FAEnc::PKD && value.empty()) value = "0";  // a blank amount reads as 0
    } else {
      const int32_t v = f.Enc == FAEnc::I32 ? rec.*f.Int32 : rec.*f.Int16;
      value = IsDateField(f.Name) ? (v == 0 ? std::string() : DateText(v)) : std::to_string(v);
    }
    values.emplace(prefix + f.Name, value);
  }
}

std::string AssetOf(const std::string& data) { return Trim(data.substr(9, 12)); }
std::string BookOf(const std::string& data) { return Trim(data.substr(7, 2)); }

void WriteAssets(const std::vector<std::string>& records) {
  TRACEPROC("FASTOOL/WriteAssets");
  std::vector<std::string> names = {"AssetNumber", "BookCode"};
  std::set<std::string> taken = {"assetnumber", "bookcode"};
  AddColumnNames<FAMasterAssetRec>("", names, taken);
  AddColumnNames<FAMethAssetRec>("", names, taken);
  AddColumnNames<FA280FAssetRec>("280f.", names, taken);
  AddColumnNames<FARetAssetRec>("ret.", names, taken);
  AddColumnNames<FAITCAssetRec>("itc.", names, taken);
  AddColumnNames<FALaserAssetRec>("laser.", names, taken);
  AddColumnNames<FAUPAssetRec>("uop.", names, taken);
  AddColumnNames<FAADRAssetRec>("adr.", names, taken);
  std::map<std::string, std::string> masters;
  std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> rows;
  for (const std::string& r : records) {
    const std::string kind = KindOf(r);
    if (kind == "master") masters[AssetOf(r)] = r;
  }
  for (const std::string& r : records) {
    const std::string kind = KindOf(r);
    if (kind.empty() || kind == "header" || kind == "book" || kind == "master") continue;
    std::map<std::string, std::string>& values = rows[{AssetOf(r), BookOf(r)}];
    if (kind == "method") AddColumnValues<FAMethAssetRec>(r, "", values);
    else if (kind == "280f") AddColumnValues<FA280FAssetRec>(r, "280f.", values);
    else if (kind == "ret") AddColumnValues<FARetAssetRec>(r, "ret.", values);
    else if (kind == "itc") AddColumnValues<FAITCAssetRec>(r, "itc.", values);
    else if (kind == "laser") AddColumnValues<FALaserAssetRec>(r, "laser.", values);
    else if (kind == "uop") AddColumnValues<FAUPAssetRec>(r, "uop.", values);
    else if (kind == "adr") AddColumnValues<FAADRAssetRec>(r, "adr.", values);
  }
  std::string line;
  for (const std::string& n : names) line += (line.empty() ? "" : ",") + CsvField(n);
  std::printf("%s\n", line.c_str());
  for (auto& [key, values] : rows) {
    if (!values.count("MethodCode")) continue;  // detail records without a method record
    const auto master = masters.find(key.first);
    if (master != masters.end()) AddColumnValues<FAMasterAssetRec>(master->second, "", values);
    values["AssetNumber"] = FromCodePage437(key.first);
    values["BookCode"] = key.second;
    line.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      const auto v = values.find(names[i]);
      line += (i == 0 ? "" : ",") + CsvField(v == values.end() ? std::string() : v->second);
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int CmdRecords(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdRecords%");
  auto app = CliApp("fastool records", kRecordsUsage, kRecordsDescription);
  std::string fileArg, only;
  Output out;
  app->add_option("FILE", fileArg, "the record-manager file to list")->required();
  app->add_option("--kind", only, "keep one kind of record");
  app->add_flag("--csv", out.Csv, "one line \"record,kind,book,asset,field,value\" per field");
  app->add_flag("--all", out.All, "show blank and zero fields too");
  app->add_flag("--assets", out.Assets, "the assets as fastool import reads them");
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  if (only == "asset") only = "method";
  static const char* const known[] = {"",    "header", "book",  "master", "method", "280f",
                                      "ret", "itc",    "laser", "uop",    "adr"};
  bool knownKind = false;
  for (const char* k : known) knownKind = knownKind || only == k;
  if (!knownKind) return CliUsageError(*app, "unknown kind \"" + only + "\"");
  const std::string path = HostAbsolute(fileArg);

  ResetFARecords();
  FAFileType file;
  int status = OpenCloseFAFile(BOPEN, file, path, 0);
  if (status != 0) {
    ToolReason("records", "cannot open " + path + " as a record-manager file (" + RecordStatusText(status) + ")" +
                              StoreDetail());
    return 1;
  }
  // Every record in record-number order (key 0).
  std::vector<std::string> records;
  std::string key(255, ' ');
  std::string data(4096, '\0');
  status = BtrieveFar(BGETFIRST, file.Slot, data, key, 0);
  while (status == 0) {
    records.push_back(data);
    data.assign(4096, '\0');
    status = BtrieveFar(BGETNEXT, file.Slot, data, key, 0);
  }
  OpenCloseFAFile(BCLOSE, file, path, 0);
  if (status != 19009) {
    ToolReason("records", "reading " + path + " stopped (" + RecordStatusText(status) + ")");
    return 1;
  }
  // The header fixes how the amounts of an entity are read.
  for (const std::string& r : records)
    if (KindOf(r) == "header") {
      DecimalPlacesSetting.clear();
      FAHeaderRec h;
      FAUnpackRecord(r.data(), h);
      DecimalPlacesSetting = h.WholeUnitsFlag == "Y" ? "0" : "2";
      break;
    }
  if (out.Assets) {
    WriteAssets(records);
    return 0;
  }
  if (out.Csv) std::printf("record,kind,book,asset,field,value\n");
  long recno = 0;
  for (const std::string& r : records) {
    ++recno;
    const std::string kind = KindOf(r);
    if (!only.empty() && kind != only) continue;
    // The header is stored without a decimal setting.
    const std::string setting = DecimalPlacesSetting;
    if (kind == "header") DecimalPlacesSetting.clear();
    if (kind.empty()) ShowRaw(r, recno, out);
    else ShowKind(kind, r, recno, out);
    DecimalPlacesSetting = setting;
  }
  return 0;
}
