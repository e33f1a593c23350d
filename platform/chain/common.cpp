// The common block on disk: JSON, all groups present, texts as byte strings.
#include "platform/chain/common.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/dos/dos.h"
#include "platform/hostfile/hostfile.h"

using nlohmann::json;

CommonBlock COMMONBLOCK;

namespace {

constexpr const char* COMMON_FORMAT = "FWDSCHED common block 1";
constexpr size_t COMMON_MAX_BYTES = size_t{1} << 22;

// ---- byte strings <-> JSON text ----

std::string BytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Utf8ToBytes(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
    } else {
      return false;  // a character beyond code 255 is no byte of ours
    }
  }
  return true;
}

std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromHex(std::string_view hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// ---- reading with shape checks: each getter fails with a reason ----

struct Reader {
  std::string error;

  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
    return false;
  }

  const json* Member(const json& obj, const char* name, const std::string& where) {
    if (!obj.is_object()) {
      Fail(where, "not an object");
      return nullptr;
    }
    auto it = obj.find(name);
    if (it == obj.end()) {
      Fail(where, std::string("missing ") + name);
      return nullptr;
    }
    return &*it;
  }

  bool Text(const json& v, const std::string& where, std::string& out) {
    if (!v.is_string()) return Fail(where, "not a text");
    if (!Utf8ToBytes(v.get_ref<const std::string&>(), out)) return Fail(where, "character beyond code 255");
    return true;
  }

  bool Text(const json& obj, const char* name, const std::string& where, std::string& out) {
    const json* v = Member(obj, name, where);
    return v && Text(*v, where + "." + name, out);
  }

  bool Int16(const json& v, const std::string& where, int16_t& out) {
    if (!v.is_number_integer()) return Fail(where, "not a whole number");
    const int64_t n = v.get<int64_t>();
    if (n < -32768 || n > 32767) return Fail(where, "outside -32768..32767");
    out = static_cast<int16_t>(n);
    return true;
  }

  bool Int16(const json& obj, const char* name, const std::string& where, int16_t& out) {
    const json* v = Member(obj, name, where);
    return v && Int16(*v, where + "." + name, out);
  }

  bool Hex(const json& obj, const char* name, const std::string& where, std::string& out) {
    const json* v = Member(obj, name, where);
    if (!v) return false;
    if (!v->is_string() || !FromHex(v->get_ref<const std::string&>(), out))
      return Fail(where + "." + name, "not hexadecimal bytes");
    return true;
  }

  const json* Array(const json& obj, const char* name, const std::string& where) {
    const json* v = Member(obj, name, where);
    if (!v) return nullptr;
    if (!v->is_array()) {
      Fail(where + "." + name, "not a list");
      return nullptr;
    }
    if (v->size() > static_cast<size_t>(COMMON_MAX_TABLE)) {
      Fail(where + "." + name, "too many entries");
      return nullptr;
    }
    return v;
  }

  // A text table; firstIndex 0 or 1 (entry 0 unused for 1-based tables).
  bool TextTable(const json& obj, const char* name, const std::string& where, int firstIndex,
                 std::vector<std::string>& out) {
    const json* arr = Array(obj, name, where);
    if (!arr) return false;
    out.assign(static_cast<size_t>(firstIndex), std::string());
    for (size_t i = 0; i < arr->size(); ++i) {
      std::string s;
      if (!Text((*arr)[i], where + "." + name + "[" + std::to_string(i) + "]", s)) return false;
      out.push_back(s);
    }
    return true;
  }
};

// A bare file name: no directory, drive, "..", wildcard or control character.
bool PlainFileName(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 32 || c == 127) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  return name.find("..") == std::string_view::npos;
}

struct RequestField {
  const char* Name;
  std::string ReportRequestType::*Member;
  size_t Width;
};
const RequestField REQUEST_FIELDS[] = {
    {"ReportNo", &ReportRequestType::ReportNo, 2},         {"AssetFrom", &ReportRequestType::AssetFrom, 12},
    {"AssetTo", &ReportRequestType::AssetTo, 12},          {"OutputDevice", &ReportRequestType::OutputDevice, 1},
    {"Book1", &ReportRequestType::Book1, 2},               {"AsOfKind", &ReportRequestType::AsOfKind, 1},
    {"FileTag", &ReportRequestType::FileTag, 1},           {"Book2", &ReportRequestType::Book2, 2},
    {"Book3", &ReportRequestType::Book3, 2},               {"CopiesFlag", &ReportRequestType::CopiesFlag, 1},
};

bool KnownRequestField(const std::string& name) {
  for (const RequestField& f : REQUEST_FIELDS)
    if (name == f.Name) return true;
  return false;
}

// A path handed on by the suite is a DOS path: on a drive given by its
// letter, or without a drive. A host path ("/" first) or a drive that is no
// letter would lead the file out of the installation's drives.
bool SuitePath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  if (!path.empty() && path.front() == '/') return false;
  if (path.size() >= 2 && path[1] == ':') {
    const unsigned char d = static_cast<unsigned char>(path[0]);
    return (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
  }
  return true;
}

bool ParseBlock(const json& doc, CommonBlock& b, std::string& error) {
  Reader r;
  const std::string top = "common block";
  std::string format;
  if (!r.Text(doc, "format", top, format)) {
    error = r.error;
    return false;
  }
  if (format != COMMON_FORMAT) {
    error = top + ": unknown format \"" + format + "\"";
    return false;
  }
  bool ok = true;

  // system control
  if (const json* sc = r.Member(doc, "SystemControl", top)) {
    const std::string w = "SystemControl";
    ok = r.Hex(*sc, "SCARRAYBLK", w, b.SCARRAYBLK) && ok;
    if (ok && b.SCARRAYBLK.size() != static_cast<size_t>(COMMON_SYS_BLOCK))
      ok = r.Fail(w + ".SCARRAYBLK", "not 3000 bytes");
    ok = r.Int16(*sc, "SCFILEREAD", w, b.SCFILEREAD) && ok;
    ok = r.Text(*sc, "SCFILENAME", w, b.SCFILENAME) && ok;
    if (ok && !PlainFileName(b.SCFILENAME)) ok = r.Fail(w + ".SCFILENAME", "not a plain file name");
  } else {
    ok = false;
  }

  // chaining texts
  if (const json* ch = r.Member(doc, "Chaining", top)) {
    ok = r.Text(*ch, "SHELLCOMMAND", "Chaining", b.SHELLCOMMAND) && ok;
    ok = r.Text(*ch, "CHAINRETURN", "Chaining", b.CHAINRETURN) && ok;
    ok = r.Text(*ch, "PROGRAMCOMMON", "Chaining", b.PROGRAMCOMMON) && ok;
  } else {
    ok = false;
  }

  // DOS file table
  if (const json* df = r.Array(doc, "DosFiles", top)) {
    if (df->size() != static_cast<size_t>(COMMON_DOS_FILES)) {
      ok = r.Fail("DosFiles", "not 20 entries");
    } else {
      for (int i = 1; i <= COMMON_DOS_FILES && ok; ++i) {
        const json& e = (*df)[static_cast<size_t>(i - 1)];
        const std::string w = "DosFiles[" + std::to_string(i) + "]";
        ok = r.Text(e, "Name", w, b.DosFiles[i].Name) && r.Int16(e, "Handle", w, b.DosFiles[i].Handle) &&
             r.Int16(e, "Access", w, b.DosFiles[i].Access) && r.Int16(e, "Length", w, b.DosFiles[i].Length);
        if (ok && !SuitePath(b.DosFiles[i].Name)) ok = r.Fail(w + ".Name", "not a DOS path");
      }
    }
  } else {
    ok = false;
  }

  // record-manager slots
  if (const json* rm = r.Array(doc, "RecordManager", top)) {
    if (rm->size() != static_cast<size_t>(COMMON_BTV_SLOTS + 1)) {
      ok = r.Fail("RecordManager", "not 21 slots");
    } else {
      for (int i = 0; i <= COMMON_BTV_SLOTS && ok; ++i) {
        const json& e = (*rm)[static_cast<size_t>(i)];
        const std::string w = "RecordManager[" + std::to_string(i) + "]";
        ok = r.Text(e, "FileName", w, b.BtvSlots[i].FileName) && r.Hex(e, "PosBlock", w, b.BtvSlots[i].PosBlock);
        if (ok && !SuitePath(b.BtvSlots[i].FileName)) ok = r.Fail(w + ".FileName", "not a DOS path");
      }
    }
  } else {
    ok = false;
  }

  // report request
  if (const json* rq = r.Member(doc, "ReportRequest", top)) {
    if (!rq->is_object()) {
      ok = r.Fail("ReportRequest", "not an object");
    } else {
      b.ReportRequest = ReportRequestType{};
      for (const RequestField& f : REQUEST_FIELDS) {
        std::string s;
        if (!r.Text(*rq, f.Name, "ReportRequest", s)) {
          ok = false;
          break;
        }
        b.ReportRequest.*f.Member = CommonFixed(s, f.Width);
      }
      for (auto it = rq->begin(); ok && it != rq->end(); ++it) {
        if (KnownRequestField(it.key())) continue;
        std::string s;
        ok = r.Text(it.value(), "ReportRequest." + it.key(), s);
        if (ok) b.ReportRequest.Other[it.key()] = s;
      }
    }
  } else {
    ok = false;
  }

  // report tables
  if (const json* rt = r.Member(doc, "ReportTables", top)) {
    ReportTablesType& t = b.ReportTables;
    const std::string w = "ReportTables";
    ok = r.TextTable(*rt, "Titles", w, 0, t.Titles) && ok;
    ok = r.TextTable(*rt, "Programs", w, 0, t.Programs) && ok;
    ok = r.TextTable(*rt, "Devices", w, 1, t.Devices) && ok;
    ok = r.TextTable(*rt, "Months", w, 1, t.Months) && ok;
    ok = r.TextTable(*rt, "AsOfLabels", w, 1, t.AsOfLabels) && ok;
    if (const json* nums = r.Array(*rt, "Numbers", w)) {
      t.Numbers.assign(1, 0);
      for (size_t i = 0; i < nums->size() && ok; ++i) {
        int16_t n = 0;
        ok = r.Int16((*nums)[i], w + ".Numbers[" + std::to_string(i) + "]", n);
        t.Numbers.push_back(n);
      }
    } else {
      ok = false;
    }
    if (const json* days = r.Array(*rt, "DaysPerMonth", w)) {
      t.DaysPerMonth.assign(1, 0.0);
      for (size_t i = 0; i < days->size() && ok; ++i) {
        if (!(*days)[i].is_number()) ok = r.Fail(w + ".DaysPerMonth[" + std::to_string(i) + "]", "not a number");
        else t.DaysPerMonth.push_back((*days)[i].get<double>());
      }
    } else {
      ok = false;
    }
    if (const json* tt = r.Array(*rt, "TextTable", w)) {
      t.TextTable[1].assign(1, std::string());
      t.TextTable[2].assign(1, std::string());
      for (size_t i = 0; i < tt->size() && ok; ++i) {
        const json& row = (*tt)[i];
        const std::string wr = w + ".TextTable[" + std::to_string(i) + "]";
        if (!row.is_array() || row.size() != 2) {
          ok = r.Fail(wr, "not a pair of texts");
          break;
        }
        std::string a, c;
        ok = r.Text(row[0], wr, a) && r.Text(row[1], wr, c);
        t.TextTable[1].push_back(a);
        t.TextTable[2].push_back(c);
      }
    } else {
      ok = false;
    }
  } else {
    ok = false;
  }

  ok = r.Int16(doc, "ReportFileNo", top, b.ReportFileNo) && ok;
  std::string name;
  // At least 30 characters; a longer name (a long data directory) is kept whole.
  if (r.Text(doc, "ReportFileName", top, name)) b.ReportFileName = name.size() < 30 ? CommonFixed(name, 30) : name;
  else ok = false;
  if (ok && !SuitePath(name)) ok = r.Fail("ReportFileName", "not a DOS path");

  if (!ok) error = r.error.empty() ? top + ": wrong shape" : r.error;
  return ok;
}

json TextList(const std::vector<std::string>& v, size_t first) {
  json a = json::array();
  for (size_t i = first; i < v.size(); ++i) a.push_back(BytesToUtf8(v[i]));
  return a;
}

}  // namespace

std::string CommonFixed(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

void CommonSuiteTables(ReportTablesType& t) {
  static const char* const TITLES[18] = {
      "ASSET EDIT REPORT",        "JOURNAL ENTRY REPORT",           "FIXED ASSET REPORT",
      "PREFERENCE ITEM COMPARISON REPORT", "INVESTMENT TAX CREDIT REPORT", "TAX RETURN REPORT",
      "RETIRED ASSETS REPORT",    "LASER TAX FORM",                 "MID-QUARTER CONVENTION REPORT",
      "RECONCILIATION REPORT",    "ALTERNATE ASSET REPORT",         "MARKET VALUE REPORT",
      "MANAGER'S REPORT",         "LIFE TO DATE PROJECTION REPORT", "TRANSFER SUMMARY REPORT",
      "FAS-96 PROJECTION REPORT", "PROPERTY TAX REPORT",            "EXPORT ASSET DATA"};
  static const char* const PROGRAMS[18] = {
      "OUTPGM01.EXE", "OUTPGM01.EXE", "OUTPGM02.EXE", "OUTPGM03.EXE", "OUTPGM04.EXE", "OUTPGM05.EXE",
      "OUTPGM06.EXE", "OUTPGM07.EXE", "OUTPGM08.EXE", "OUTPGM09.EXE", "OUTPGM10.EXE", "OUTPGM11.EXE",
      "OUTPGM12.EXE", "OUTPGM13.EXE", "OUTPGM14.EXE", "FWDSCHED.EXE", "OUTPGM15.EXE", "OUTPGM16.EXE"};
  static const int16_t NUMBERS[23] = {34, 14, 15, 16, 9, 6, 2, 3, 4, 1, 11, 8, 6, 7, 1, 26, 27, 28, 29, 30, 31, 32, 33};
  static const char* const DEVICES[3] = {"Printer", "Disk File", "Screen"};
  static const char* const MONTHS[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  static const double DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static const char* const ASOF[2] = {"FISCAL YEAR END", "AS CALCULATED"};

  t = ReportTablesType{};
  for (const char* s : TITLES) t.Titles.push_back(CommonFixed(s, 43));
  for (const char* s : PROGRAMS) t.Programs.push_back(CommonFixed(s, 12));
  t.Numbers.assign(1, 0);
  for (int16_t n : NUMBERS) t.Numbers.push_back(n);
  t.Devices.assign(1, "");
  for (const char* s : DEVICES) t.Devices.push_back(CommonFixed(s, 10));
  t.Months.assign(1, "");
  for (const char* s : MONTHS) t.Months.push_back(CommonFixed(s, 12));
  t.DaysPerMonth.assign(1, 0.0);
  for (double d : DAYS) t.DaysPerMonth.push_back(d);
  t.AsOfLabels.assign(1, "");
  for (const char* s : ASOF) t.AsOfLabels.push_back(CommonFixed(s, 15));
  for (int c = 1; c <= 2; ++c) t.TextTable[c].assign(26, "");
}

void CommonStartState(CommonBlock& block) {
  block = CommonBlock{};
  CommonSuiteTables(block.ReportTables);
}

std::string CommonPath() {
  const std::string p = DosEnviron("FWD_COMMON");
  return p.empty() ? std::string("COMMON.JSON") : p;
}

std::string CommonSerialize(const CommonBlock& b) {
  json doc;
  doc["format"] = COMMON_FORMAT;
  doc["SystemControl"] = {{"SCARRAYBLK", ToHex(b.SCARRAYBLK)},
                          {"SCFILEREAD", b.SCFILEREAD},
                          {"SCFILENAME", BytesToUtf8(b.SCFILENAME)}};
  doc["Chaining"] = {{"SHELLCOMMAND", BytesToUtf8(b.SHELLCOMMAND)},
                     {"CHAINRETURN", BytesToUtf8(b.CHAINRETURN)},
                     {"PROGRAMCOMMON", BytesToUtf8(b.PROGRAMCOMMON)}};
  json dos = json::array();
  for (int i = 1; i <= COMMON_DOS_FILES; ++i)
    dos.push_back({{"Name", BytesToUtf8(b.DosFiles[i].Name)},
                   {"Handle", b.DosFiles[i].Handle},
                   {"Access", b.DosFiles[i].Access},
                   {"Length", b.DosFiles[i].Length}});
  doc["DosFiles"] = dos;
  json rm = json::array();
  for (int i = 0; i <= COMMON_BTV_SLOTS; ++i)
    rm.push_back({{"FileName", BytesToUtf8(b.BtvSlots[i].FileName)}, {"PosBlock", ToHex(b.BtvSlots[i].PosBlock)}});
  doc["RecordManager"] = rm;
  json rq = json::object();
  for (const auto& [k, v] : b.ReportRequest.Other) rq[k] = BytesToUtf8(v);
  for (const RequestField& f : REQUEST_FIELDS) rq[f.Name] = BytesToUtf8(b.ReportRequest.*f.Member);
  doc["ReportRequest"] = rq;
  const ReportTablesType& t = b.ReportTables;
  json rt;
  rt["Titles"] = TextList(t.Titles, 0);
  rt["Programs"] = TextList(t.Programs, 0);
  json nums = json::array();
  for (size_t i = 1; i < t.Numbers.size(); ++i) nums.push_back(t.Numbers[i]);
  rt["Numbers"] = nums;
  rt["Devices"] = TextList(t.Devices, 1);
  rt["Months"] = TextList(t.Months, 1);
  json days = json::array();
  for (size_t i = 1; i < t.DaysPerMonth.size(); ++i) days.push_back(t.DaysPerMonth[i]);
  rt["DaysPerMonth"] = days;
  rt["AsOfLabels"] = TextList(t.AsOfLabels, 1);
  json tt = json::array();
  const size_t rows = std::max(t.TextTable[1].size(), t.TextTable[2].size());
  for (size_t i = 1; i < rows; ++i) {
    const std::string a = i < t.TextTable[1].size() ? t.TextTable[1][i] : "";
    const std::string c = i < t.TextTable[2].size() ? t.TextTable[2][i] : "";
    tt.push_back({BytesToUtf8(a), BytesToUtf8(c)});
  }
  rt["TextTable"] = tt;
  doc["ReportTables"] = rt;
  doc["ReportFileNo"] = b.ReportFileNo;
  doc["ReportFileName"] = BytesToUtf8(b.ReportFileName);
  return doc.dump(1) + "\n";
}

int CommonParse(std::string_view text, CommonBlock& block, std::string& error) {
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    error = "common block: not valid JSON";
    return 2;
  }
  CommonBlock parsed;
  CommonStartState(parsed);
  try {
    if (!ParseBlock(doc, parsed, error)) return 2;
  } catch (const std::exception& e) {
    error = std::string("common block: ") + e.what();
    return 2;
  }
  block = std::move(parsed);
  return 0;
}

int CommonRead(const std::string& hostPath, CommonBlock& block, std::string& error) {
  std::error_code ec;
  const auto st = std::filesystem::status(hostPath, ec);
  if (st.type() == std::filesystem::file_type::not_found) {
    CommonStartState(block);
    return 1;
  }
  if (ec || st.type() != std::filesystem::file_type::regular) {
    error = "common block " + hostPath + ": not a readable file";
    return 2;
  }
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    error = "common block " + hostPath + ": cannot be opened";
    return 2;
  }
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > COMMON_MAX_BYTES) {
      error = "common block " + hostPath + ": too large";
      return 2;
    }
  }
  if (in.bad()) {
    error = "common block " + hostPath + ": read error";
    return 2;
  }
  const int rc = CommonParse(text, block, error);
  if (rc != 0) error = hostPath + ": " + error;
  return rc;
}

int CommonWrite(const std::string& hostPath, const CommonBlock& block, std::string& error) {
  // Written whole under a name of its own beside the block, synced to the
  // disk and then renamed over it: a crash at any moment leaves the earlier
  // block or this one, never an empty or half-written block for the next
  // program of the chain.
  const std::string text = CommonSerialize(block);
  HostFile f;
  int err = HostFileCreate(f, hostPath, true);
  if (err != 0) {
    error = "common block " + hostPath + ": cannot be created (" + HostFileErrorText(err) + ")";
    return DOSERR_PATH_FILE_ACCESS;
  }
  HostFileAppend(f, text);
  err = HostFileCommit(f);
  if (err != 0) {
    error = "common block " + hostPath + ": " + HostFileErrorText(err);
    return DOSERR_PATH_FILE_ACCESS;
  }
  return 0;
}
