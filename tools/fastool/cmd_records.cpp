// fastool records: the records of any record-manager file, decoded by kind
// when the file is an entity's fixed-asset file.
#include <cstdio>
#include <functional>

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
    "usage: fastool records FILE [--kind K] [--csv] [--all]";
const char* const kRecordsDescription =
    "Lists the records of the record-manager file FILE in record-number order.\n"
    "Records of an entity file are decoded by kind, one field a line (blank and\n"
    "zero fields are left out unless --all is given). K keeps one kind: header,\n"
    "book, master, method, 280f, ret, itc, laser, uop or adr. --csv writes every\n"
    "field as the line \"record,kind,book,asset,field,value\" for scripts.\n"
    "Records of other files are shown as their printable text.\n";

struct Output {
  bool Csv = false;
  bool All = false;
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
      value = FromCodePage437(Trim(rec.*f.Text));
      empty = value.empty() || (f.Enc == FAEnc::PKD && CompareTolerant(NumValue(value), 0) == 0);
    } else {
      const int32_t v = f.Enc == FAEnc::I32 ? rec.*f.Int32 : rec.*f.Int16;
      value = std::to_string(v);
      empty = v == 0;
      if (!out.Csv && IsDateField(f.Name) && v != 0) value = DateText(v);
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
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  if (only == "asset") only = "method";
  static const char* const known[] = {"", "header", "book", "master", "method", "280f", "ret", "itc", "laser", "uop", "adr"};
  bool knownKind = false;
  for (const char* k : known) knownKind = knownKind || only == k;
  if (!knownKind) return CliUsageError(*app, "unknown kind \"" + only + "\"");
  const std::string path = HostAbsolute(fileArg);

  ResetFARecords();
  FAFileType file;
  int status = OpenCloseFAFile(BOPEN, file, path, 0);
  if (status != 0) {
    ToolReason("records", "cannot open " + path + " as a record-manager file (status " + std::to_string(status) + ")");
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
    ToolReason("records", "reading " + path + " stopped with status " + std::to_string(status));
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
