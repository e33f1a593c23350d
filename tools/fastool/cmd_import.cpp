// fastool import: assets from a CSV file into an entity file.
//
// A header row names the columns by the record fields: AssetNumber,
// BookCode, the fields of the master and method records by their names, and
// the fields of the detail records by a kind prefix ("280f.", "ret.",
// "itc.", "laser.", "uop.", "adr.") and their names. One row per asset and
// book. A non-empty value in a column of a detail kind creates that record.
//
// The stored figures of the current year are computed the way the regular
// calculation stores them: unless the row gives the asset's state at the
// start of the current year (PriorAccumDepr), the asset is brought from its
// first tax year up to the current one by the report's own roll-forward
// (projection/rollforward.h: each year closed and the next calculated), so
// that a report's projected year k shows what an import at year k stores.
//
// All or nothing: every row is read and checked before anything is
// written; the entity file is held for the whole import and the records go
// into it in one transaction of the store, committed only when every record
// is in. On any fault the file is left as it was and the fault names its
// line and column.
//
// Bounded memory: the file is read through a small buffer, never whole (a
// UTF-16 file is converted once into a private temporary file, unlinked as
// soon as it is made). The rows are read one at a time, checked in file
// order and then read again, computed and written in asset order; between
// the two readings the import keeps where each row starts, its asset and
// book, and each asset's master fields in a private temporary database
// that SQLite holds in a page cache of a few megabytes and spills to disk
// beyond it (import_stream.h). Warnings go out as they come. Memory is a
// few megabytes plus what one asset needs, however many rows the file has;
// the entity store's own transaction is bounded the same way by its page
// cache.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "database/btrieve.h"
#include "database/calctables.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "engine/bookvalues.h"
#include "engine/bonus.h"
#include "engine/context.h"
#include "engine/dates.h"
#include "engine/exec.h"
#include "engine/load.h"
#include "engine/sec179.h"
#include "engine/tables.h"
#include "engine/verify.h"
#include "projection/project.h"
#include "platform/dos/dos.h"
#include "projection/rollforward.h"
#include "projection/setup.h"
#include "platform/recordmanager/rmfiles.h"
#include "tools/fastool/fastool.h"
#include "tools/fastool/import_dates.h"
#include "tools/fastool/import_checks.h"
#include "tools/fastool/import_stream.h"
#include "util/cli.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// CSV text: fields separated by commas (or the semicolons or tabs of the
// header line), "..." quoting with "" for a quote, lines ended by LF or
// CR LF, a byte-order mark ignored, blank lines skipped.

struct CsvRow {
  int Line = 0;  // line of the file on which the row starts (1 = header)
  std::vector<std::string> Fields;
  bool Ended = true;  // false for a last row the file ends inside (no line end)
};

// The next row of the text from the source's position on (blank lines
// skipped), line counting the file's lines: 1 with row set, 0 at the end
// of the text, -1 with message set for a quoted value that is not closed.
// Rows are read one at a time, so that an import holds no more of the
// file's rows than it works on.
int NextCsvRow(CsvSource& text, int& line, char separator, CsvRow& row, std::string& message) {
  TRACEPROC("FAIMPORT/NextCsvRow%");
  if (text.Pos() == text.Start()) text.SkipByteOrderMark();
  while (!text.AtEnd()) {
    row = CsvRow{};
    row.Line = line;
    std::string field;
    bool quoted = false, wasQuoted = false, endOfRow = false;
    while (!endOfRow) {
      if (text.AtEnd()) {
        if (quoted) {
          message = "line " + std::to_string(row.Line) + ": a quoted value is not closed";
          return -1;
        }
        endOfRow = true;
        row.Ended = false;
        break;
      }
      const char c = text.Get();
      if (quoted) {
        if (c == '"') {
          if (text.NextIs('"')) field += '"', text.Get();
          else quoted = false;
        } else {
          if (c == '\n') ++line;
          field += c;
        }
      } else if (c == '"' && field.empty() && !wasQuoted) {
        quoted = wasQuoted = true;
      } else if (c == separator) {
        row.Fields.push_back(field);
        field.clear();
        wasQuoted = false;
      } else if (c == '\n' || (c == '\r' && text.NextIs('\n'))) {
        if (c == '\r') text.Get();
        ++line;
        endOfRow = true;
      } else {
        field += c;
      }
    }
    row.Fields.push_back(field);
    const bool blank = row.Fields.size() == 1 && QPTRIM(row.Fields[0]).empty();
    if (!blank) return 1;
  }
  return 0;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------
// Columns.

enum ImportKind { K_MASTER, K_METH, K_280F, K_RET, K_ITC, K_LASER, K_UOP, K_ADR, K_COUNT };
const char* const KindPrefix[K_COUNT] = {"", "", "280f", "ret", "itc", "laser", "uop", "adr"};

// The kind of a column that names no record field (left out when asked).
constexpr int kUnknownColumn = -2;

struct Column {
  std::string Name;   // as the header gives it
  int Kind = -1;      // ImportKind, -1 for AssetNumber and BookCode
  int Field = -1;     // index into the kind's layout
  bool Asset = false, Book = false;
};

template <class R>
int FindField(const std::string& name) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (f.Enc == FAEnc::FIL || f.Arr == FAArr::KEY) continue;
    const std::string n = f.Name;
    // The presence flags follow from the records given.
    if (n.rfind("Has", 0) == 0 && n.size() > 9 && n.compare(n.size() - 6, 6, "Record") == 0) continue;
    if (Lower(n) == Lower(name)) return i;
  }
  return -1;
}

int FindInKind(int kind, const std::string& name) {
  switch (kind) {
    case K_MASTER: return FindField<FAMasterAssetRec>(name);
    case K_METH: return FindField<FAMethAssetRec>(name);
    case K_280F: return FindField<FA280FAssetRec>(name);
    case K_RET: return FindField<FARetAssetRec>(name);
    case K_ITC: return FindField<FAITCAssetRec>(name);
    case K_LASER: return FindField<FALaserAssetRec>(name);
    case K_UOP: return FindField<FAUPAssetRec>(name);
    case K_ADR: return FindField<FAADRAssetRec>(name);
  }
  return -1;
}

bool BindColumn(const std::string& header, Column& col, std::string& message) {
  TRACEPROC("FAIMPORT/BindColumn%");
  col.Name = Trim(header);
  const std::string n = Lower(col.Name);
  if (n == "assetnumber") return col.Asset = true;
  if (n == "bookcode") return col.Book = true;
  const size_t dot = n.find('.');
  if (dot != std::string::npos) {
    const std::string prefix = n.substr(0, dot);
    for (int k = K_280F; k < K_COUNT; ++k)
      if (prefix == KindPrefix[k]) {
        col.Kind = k;
        col.Field = FindInKind(k, col.Name.substr(dot + 1));
        if (col.Field >= 0) return true;
        message = "line 1, column " + col.Name + ": the " + prefix + " record has no field \"" +
                  col.Name.substr(dot + 1) + "\"";
        return false;
      }
    message = "line 1, column " + col.Name + ": unknown record kind \"" + col.Name.substr(0, dot) +
              "\" (280f, ret, itc, laser, uop or adr)";
    return false;
  }
  for (int k : {K_MASTER, K_METH}) {
    col.Kind = k;
    col.Field = FindInKind(k, col.Name);
    if (col.Field >= 0) return true;
  }
  message = "line 1: unknown column \"" + col.Name + "\"";
  col.Kind = kUnknownColumn;
  return false;
}

// ---------------------------------------------------------------------------
// Values into record fields.

bool IsDateField(const char* name) { return std::string(name).find("Date") != std::string::npos; }

// The decimal text of a number as the record buffer holds it, right-aligned.
std::string AmountText(double v, int places, int width) {
  if (v == 0 && places >= 0 && places < 20) {
    // The zero of every amount a new record starts with (a few dozen a
    // row): the text the formatting below gives, without formatting.
    const size_t digits = places > 0 ? static_cast<size_t>(places) + 2 : 1;
    std::string s(std::max(static_cast<size_t>(std::max(width, 0)), digits), ' ');
    char* p = s.data() + s.size() - digits;
    *p++ = '0';
    if (places > 0) {
      *p++ = '.';
      std::fill(p, p + places, '0');
    }
    return s;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  std::string s = buf;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    bool zero = s.find_first_not_of("-0.") == std::string::npos;
    if (zero) s = s.substr(1);
  }
  if (static_cast<int>(s.size()) < width) s = std::string(static_cast<size_t>(width - static_cast<int>(s.size())), ' ') + s;
  return s;
}

// Decimal places an amount of a field may carry in this entity.
int AllowedPlaces(int fieldPlaces) {
  return NumValue(DecimalPlacesSetting) == 0 ? 0 : fieldPlaces;
}

template <class R>
bool SetField(R& rec, int index, const std::string& value, std::string& problem) {
  TRACEPROC("FAIMPORT/SetField%");
  const FAField<R>& f = FALayoutOf<R>().Fields[index];
  switch (f.Enc) {
    case FAEnc::TXT: {
      if (static_cast<int>(value.size()) > f.Width) {
        problem = "\"" + value + "\" is longer than " + std::to_string(f.Width) + " characters";
        return false;
      }
      // Codes are compared exactly by the calculation: "mcr" means "MCR".
      std::string s = IsCodeField(f.Name) ? CodeInCapitals(value) : value;
      s.resize(static_cast<size_t>(f.Width), ' ');
      rec.*f.Text = s;
      return true;
    }
    case FAEnc::PKD: {
      double v = 0;
      int decimals = 0;
      if (!ParsePlainNumber(value, v, decimals)) {
        problem = "\"" + value + "\" is not a plain decimal number";
        const std::string advice = AmountAdvice(value);
        if (!advice.empty()) problem += "; " + advice;
        return false;
      }
      const int allowed = AllowedPlaces(f.Places);
      if (decimals > allowed) {
        problem = "\"" + value + "\" has more decimal places than the field holds (" + std::to_string(allowed) +
                  (allowed == 0 && f.Places > 0 ? ", the entity is kept in whole units)" : ")");
        return false;
      }
      // Use percentages are shares of the asset's use: 0 to 100.
      const std::string name = f.Name;
      if (name.size() > 6 && name.compare(name.size() - 6, 6, "UsePct") == 0 && (v < 0 || v > 100)) {
        problem = "\"" + value + "\" is not a percentage from 0 to 100";
        return false;
      }
      const std::string text = AmountText(v, std::min(decimals, allowed) > 0 ? allowed : 0, f.Width);
      // Digits beyond the packed field would be lost.
      int digits = 0;
      for (char c : text) digits += c >= '0' && c <= '9';
      const int fieldDigits = f.Len * 2 - 1;
      const int storedDigits = digits + (allowed - (std::min(decimals, allowed) > 0 ? allowed : 0));
      if (static_cast<int>(text.size()) > f.Width || storedDigits > fieldDigits) {
        problem = "\"" + value + "\" is too large for the field";
        return false;
      }
      FASetFieldText(rec, f, text);
      return true;
    }
    case FAEnc::I32:
    case FAEnc::I16: {
      if (f.Enc == FAEnc::I32 && IsDateField(f.Name)) {
        int32_t d = 0;
        if (!ParseToolDate(value, d)) {
          problem = "\"" + value + "\" is not a date (YYYY-MM-DD)";
          return false;
        }
        rec.*f.Int32 = d;
        return true;
      }
      double v = 0;
      int decimals = 0;
      const double lo = f.Enc == FAEnc::I16 ? -32768.0 : -2147483648.0;
      const double hi = f.Enc == FAEnc::I16 ? 32767.0 : 2147483647.0;
      if (!ParsePlainNumber(value, v, decimals) || decimals > 0 || v < lo || v > hi) {
        problem = "\"" + value + "\" is not a whole number the field holds";
        return false;
      }
      if (f.Enc == FAEnc::I32) rec.*f.Int32 = static_cast<int32_t>(v);
      else rec.*f.Int16 = static_cast<int16_t>(v);
      return true;
    }
    case FAEnc::FIL: break;
  }
  problem = "the field cannot be set";
  return false;
}

template <class R>
std::string FieldText(const R& rec, int index) {
  const FAField<R>& f = FALayoutOf<R>().Fields[index];
  if (f.Enc == FAEnc::TXT || f.Enc == FAEnc::PKD) return FAFieldText(rec, f);
  return std::to_string(f.Enc == FAEnc::I32 ? rec.*f.Int32 : rec.*f.Int16);
}

template <class R>
const char* FieldName(int index) {
  return FALayoutOf<R>().Fields[index].Name;
}

// ---------------------------------------------------------------------------
// Rows.

struct ImportRow {
  int Line = 0;
  std::string Asset, Book;
  FAMasterAssetRec Master;
  bool Given[K_COUNT] = {};
  std::set<std::string> Columns;  // method fields given, lower case
  BuildAssetBook Records;
};

bool SetColumn(ImportRow& row, const Column& col, const std::string& value, std::string& problem) {
  TRACEPROC("FAIMPORT/SetColumn%");
  row.Given[col.Kind] = true;
  switch (col.Kind) {
    case K_MASTER: return SetField(row.Master, col.Field, value, problem);
    case K_METH:
      row.Columns.insert(Lower(FieldName<FAMethAssetRec>(col.Field)));
      return SetField(row.Records.Meth, col.Field, value, problem);
    case K_280F:
      if (!row.Records.F280) row.Records.F280 = FA280FAssetRec{};
      return SetField(*row.Records.F280, col.Field, value, problem);
    case K_RET:
      if (!row.Records.Ret) row.Records.Ret = FARetAssetRec{};
      return SetField(*row.Records.Ret, col.Field, value, problem);
    case K_ITC:
      if (!row.Records.Itc) row.Records.Itc = FAITCAssetRec{};
      return SetField(*row.Records.Itc, col.Field, value, problem);
    case K_LASER:
      if (!row.Records.Laser) row.Records.Laser = FALaserAssetRec{};
      return SetField(*row.Records.Laser, col.Field, value, problem);
    case K_UOP:
      if (!row.Records.Up) row.Records.Up = FAUPAssetRec{};
      return SetField(*row.Records.Up, col.Field, value, problem);
    case K_ADR:
      if (!row.Records.Adr) row.Records.Adr = FAADRAssetRec{};
      return SetField(*row.Records.Adr, col.Field, value, problem);
  }
  return false;
}

// Amount fields of a new record start at zero, not blank.
template <class R>
void ZeroAmounts(R& rec) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (f.Enc == FAEnc::PKD && QPTRIM((rec.*f.Amount).Text()).empty()) (rec.*f.Amount).SetText(AmountText(0, 0, f.Width));
  }
}

template <class R>
void ZeroAmounts(std::optional<R>& rec) {
  if (rec) ZeroAmounts(*rec);
}

bool HasColumn(const ImportRow& row, const char* name) { return row.Columns.count(Lower(name)) > 0; }

double Value(const std::string& text) { return NumValue(text); }

// What the data entry fills in when the user leaves it: use percentages of
// 100, the business shares of cost and salvage, the basis.
void FillDefaults(ImportRow& row) {
  TRACEPROC("FAIMPORT/FillDefaults");
  FAMethAssetRec& m = row.Records.Meth;
  const int places = AllowedPlaces(2);
  auto amount = [&](double v, int width) { return AmountText(BRound(v, places), places, width); };
  if (!HasColumn(row, "BusinessUsePct")) m.BusinessUsePct = AmountText(100, 0, 5);
  const double use = Value(m.BusinessUsePct);
  if (!HasColumn(row, "InvestmentUsePct")) m.InvestmentUsePct = m.BusinessUsePct;
  if (!HasColumn(row, "QualifiedUsePct")) m.QualifiedUsePct = m.BusinessUsePct;
  if (!HasColumn(row, "Percent285")) m.Percent285 = m.BusinessUsePct;
  if (!HasColumn(row, "BusinessCost")) m.BusinessCost = amount(Value(m.Cost) * use / 100, 13);
  if (!HasColumn(row, "BusinessSalvage")) m.BusinessSalvage = amount(Value(m.Salvage) * use / 100, 13);
  if (!HasColumn(row, "DepreciableBasis")) m.DepreciableBasis = m.BusinessCost;
  if (HasColumn(row, "PriorAccumDepr")) {
    if (!HasColumn(row, "AccumDeprBegin")) m.AccumDeprBegin = m.PriorAccumDepr;
    if (!HasColumn(row, "PriorAccumFull")) m.PriorAccumFull = m.PriorAccumDepr;
  }
  ZeroAmounts(m);
  ZeroAmounts(row.Records.F280);
  ZeroAmounts(row.Records.Ret);
  ZeroAmounts(row.Records.Itc);
  ZeroAmounts(row.Records.Laser);
  ZeroAmounts(row.Records.Up);
  ZeroAmounts(row.Records.Adr);
}

// ---------------------------------------------------------------------------
// The calculation of one asset in one book up to the current year.

// Section 179 across the entity. The assets of one book placed in service
// in one tax year share that year's limits, in asset order: what the earlier
// assets were allowed is used up first, and the year's investment (the cost
// of all its section 179 property) lowers the limits by the phase-out. The
// year's limits themselves are set for every computed year from the
// calculation tables (CalculateYear).
struct Sec179Year {
  double Used[6] = {};  // the engine's running totals, in the order of kSec179Totals
  double Investment = 0;
};
constexpr int kSec179Totals[6] = {EV::Sec179UsedPre1987,   EV::Sec179UsedPost1986,   EV::Sec179RegularUsed,
                                  EV::StSec179UsedPre1987, EV::StSec179UsedPost1986, EV::StSec179RegularUsed};
// Book code and the calendar year in which the asset's first tax year ends.
using Sec179Key = std::pair<std::string, int>;
using Sec179Years = std::map<Sec179Key, Sec179Year>;

int FirstYearEnd(int32_t inService, int32_t currentEnd) {
  const int mdEnd = currentEnd / 10000, md = inService / 10000, year = inService % 10000;
  return md <= mdEnd ? year : year + 1;
}

Sec179Key Sec179KeyOf(const ImportRow& row, int32_t currentEnd) {
  return {row.Book, FirstYearEnd(row.Records.Meth.InServiceDate, currentEnd)};
}

// An empty use is full use, as the engine reads it.
double UseFraction(const std::string& pctText) {
  const double pct = NumValue(pctText);
  return CompareTolerant(pct, 0) > 0 ? pct / 100 : 1;
}

// Adds the row's cost to its book and year's investment when it is section
// 179 property.
void AddSec179Investment(Sec179Years& years, const ImportRow& row, int32_t currentEnd) {
  const FAMethAssetRec& m = row.Records.Meth;
  Sec179Year& year = years[Sec179KeyOf(row, currentEnd)];
  if (CountsAsSec179Property(m.MethodCode, m.ConventionCode, m.PropertyType, UseFraction(m.BusinessUsePct)))
    year.Investment += NumValue(m.Cost);
}

void UseSec179Year(const Sec179Year& year) {
  for (int i = 0; i < 6; ++i) EntityValue[kSec179Totals[i]] = year.Used[i];
  EntityValue[EV::Sec179YearInvestment] = year.Investment;
}

void KeepSec179Year(Sec179Year& year) {
  for (int i = 0; i < 6; ++i) year.Used[i] = EntityValue[kSec179Totals[i]];
}

// YYYYMMDD of an MMDDYYYY date.
int64_t Ordered(int32_t d) { return static_cast<int64_t>(d % 10000) * 10000 + d / 10000; }

// What the import says about the section 179 expense of an asset: an
// amount above the business cost, and an amount the limits of its tax year
// (or a car's first-year cap) cut.
void NoteSec179(const ImportRow& row, double elected, double allowed, int firstYearEnd, std::vector<std::string>& notes) {
  const FAMethAssetRec& m = row.Records.Meth;
  if (CompareTolerant(elected, 0) <= 0) return;
  const std::string at = "line " + std::to_string(row.Line) + ": asset " + row.Asset + " book " + row.Book + ": ";
  const double cost = NumValue(m.Cost), use = UseFraction(m.BusinessUsePct);
  const int places = DecimalPlacesSetting == "0" ? 0 : 2;
  const double requested = Sec179Requested(elected, "", cost, use, places);
  if (CompareTolerant(requested, elected) < 0)
    notes.push_back(at + "section 179 expense " + NumTextTrim(elected) + " is more than the business cost; " +
                    NumTextTrim(requested) + " is asked for");
  if (CompareTolerant(allowed, requested) >= 0 || CompareTolerant(use, 0.5) <= 0) return;
  std::string why = "the section 179 limits of the tax year ending in " + std::to_string(firstYearEnd) +
                    ", shared with the assets before it";
  if (QPTRIM(m.PropertyType) == "AUTO") why += ", or the car's first-year cap";
  notes.push_back(at + "section 179 expense " + NumTextTrim(requested) + " cut to " + NumTextTrim(allowed) + " by " +
                  why);
}

// Figures of a row that the tax law does not allow, put to the nearest
// sound figure before the calculation, each with a note (a use above 100 %
// is refused when the row is read): a car whose business use is given as 0 (the
// calculation reads an empty use as full use, so the smallest use the
// record holds is stored), salvage on MACRS property (it counts as zero),
// and dates beyond the years of the limit tables.
void CheckTaxInput(ImportRow& row, int32_t currentEnd, std::vector<std::string>& notes) {
  FAMethAssetRec& m = row.Records.Meth;
  const std::string at = "line " + std::to_string(row.Line) + ": asset " + row.Asset + " book " + row.Book + ": ";
  const std::string method = QPTRIM(m.MethodCode), conv = QPTRIM(m.ConventionCode), type = QPTRIM(m.PropertyType);
  if (type == "AUTO" && HasColumn(row, "BusinessUsePct") && CompareTolerant(NumValue(m.BusinessUsePct), 0) <= 0) {
    notes.push_back(at + "a car with no business use: an empty use would be read as full use, so 0.1 % is stored");
    for (AmountField* pct : {&m.BusinessUsePct, &m.InvestmentUsePct, &m.QualifiedUsePct, &m.Percent285})
      if (CompareTolerant(NumValue(*pct), 0) <= 0) *pct = AmountText(0.1, 1, 5);
  }
  const bool macrsMethod = method == "MCR" || method == "MSL" || method == "ADS" || method == "MDB";
  const bool macrsState = (method == "SLS" || method == "SYS") && conv.size() == 1 && conv[0] >= 'A' && conv[0] <= 'J';
  if ((macrsMethod || macrsState) && CompareTolerant(NumValue(m.Salvage), 0) > 0)
    notes.push_back(at + "salvage " + NumTextTrim(NumValue(m.Salvage)) + " of MACRS property counts as zero");
  const int32_t pis = m.InServiceDate;
  if (pis <= 0) return;
  bool beyond = false;
  if (type == "AUTO" && AutoLimRow(CMToJulian(pis), &beyond) > 0 && beyond)
    notes.push_back(at + "the luxury-auto caps end with cars placed in service in " +
                    std::to_string(AutoLimLastYear()) + "; a car placed in service in " + std::to_string(pis % 10000) +
                    " gets the caps of " + std::to_string(AutoLimLastYear()));
  if (CompareTolerant(NumValue(m.Sec179Elected), 0) > 0) {
    // The first day of the asset's first tax year.
    const int32_t firstEnd = currentEnd / 10000 * 10000 + FirstYearEnd(pis, currentEnd);
    const double begin = CMToJulian(firstEnd - 1) + 1;
    if (Lim179Row(begin, &beyond) > 0 && beyond)
      notes.push_back(at + "the section 179 limits end with tax years beginning in " +
                      std::to_string(Lim179LastYear()) + "; those of " + std::to_string(Lim179LastYear()) +
                      " are used");
  }
}

// The special allowance's inputs: an elected lower rate the law gives for
// the asset's dates, a vehicle kind the calculation knows, qualified
// improvement property as 15-year property from 2018.
void CheckAllowanceInput(const ImportRow& row, std::vector<std::string>& notes) {
  const FAMethAssetRec& m = row.Records.Meth;
  const std::string at = "line " + std::to_string(row.Line) + ": asset " + row.Asset + " book " + row.Book + ": ";
  const std::string type = QPTRIM(m.PropertyType), vehicle = QPTRIM(m.VehicleKind), out = QPTRIM(m.BonusElectOut);
  if (!vehicle.empty() && vehicle != "T" && vehicle != "S")
    notes.push_back(at + "vehicle kind \"" + vehicle + "\" is not T (truck or van) or S (heavy sport utility vehicle); "
                    "the vehicle counts as a passenger automobile");
  if (!out.empty() && out != "Y")
    notes.push_back(at + "BonusElectOut \"" + out + "\" is not Y; the special allowance is taken");
  const int32_t pis = m.InServiceDate;
  if (pis <= 0) return;
  const double placed = CMToJulian(pis);
  if (type == "QIP" && placed >= CMToJulian(1012018) && CompareTolerant(NumValue(m.LifeMonths), 180) != 0)
    notes.push_back(at + "qualified improvement property placed in service from 2018 is 15-year property "
                    "(180 months), not " + NumTextTrim(NumValue(m.LifeMonths)));
  if (m.AcquiredDate > 0 && CMToJulian(m.AcquiredDate) > placed)
    notes.push_back(at + "acquired after it was placed in service; the in-service date counts as the acquisition date");
  const double elected = NumValue(m.BonusRateElected);
  if (CompareTolerant(elected, 0) > 0) {
    const double acquired = m.AcquiredDate > 0 ? CMToJulian(m.AcquiredDate) : placed;
    const int r = BonusRow(acquired, placed);
    if (r == 0 || CompareTolerant(bonus(r, 6), elected) != 0)
      notes.push_back(at + "an elected special allowance of " + NumTextTrim(elected) +
                      " % is not one the law gives for these dates; the rate of the law is used");
  }
}

// The warning when the entity's year lies past the last year the limit
// tables know (empty when it does not).
std::string TablesEndBefore(int entityYear) {
  const int last = std::min(AutoLimLastYear(), Lim179LastYear());
  if (entityYear <= last) return "";
  return "the entity's year " + std::to_string(entityYear) + " lies past " + std::to_string(last) +
         ", the last year of the section 179 limits and car caps this release knows; the figures of " +
         std::to_string(last) + " are used";
}

// Runs the engine on the row's records; the results are left in the row.
// Returns false when the calculation does not accept the asset (warning set).
// The section 179 running totals of the asset's book and first tax year are
// taken from and left in year179; notes gets what the import says about it.
bool ComputeAssetBook(ImportRow& row, int32_t currentEnd, Sec179Year& year179, std::vector<std::string>& notes,
                      std::string& warning) {
  TRACEPROC("FAIMPORT/ComputeAssetBook%");
  BuildAssetBook& r = row.Records;
  CheckTaxInput(row, currentEnd, notes);
  CheckAllowanceInput(row, notes);
  const double elected = NumValue(r.Meth.Sec179Elected);
  FAMethAsset = r.Meth;
  // The book's code, which the calculation reads (the accounting and AMT
  // books' rules), as the report sets it.
  FAMethAsset.BookCode = (row.Book + "  ").substr(0, 2);
  FAMethAsset.Has280FRecord = r.F280 ? 1 : 0;
  FAMethAsset.HasRetRecord = r.Ret ? 1 : 0;
  FAMethAsset.HasItcRecord = r.Itc ? 1 : 0;
  FAMethAsset.HasLaserRecord = r.Laser ? 1 : 0;
  FAMethAsset.HasUpRecord = r.Up ? 1 : 0;
  FAMethAsset.HasAdrRecord = r.Adr ? 1 : 0;
  FA280FAsset = FA280FAssetRec{};
  FAITCAsset = FAITCAssetRec{};
  FARetAsset = FARetAssetRec{};
  FAADRAsset = FAADRAssetRec{};
  FALaserAsset = FALaserAssetRec{};
  FAUPAsset = FAUPAssetRec{};
  ZeroAmounts(FA280FAsset);
  ZeroAmounts(FAITCAsset);
  ZeroAmounts(FARetAsset);
  ZeroAmounts(FAADRAsset);
  ZeroAmounts(FALaserAsset);
  ZeroAmounts(FAUPAsset);
  for (const char* kind : {"280f", "itc", "ret", "adr"}) ResetSubRecord(kind);
  if (r.F280) FA280FAsset = *r.F280;
  if (r.Ret) FARetAsset = *r.Ret;
  if (r.Itc) FAITCAsset = *r.Itc;
  if (r.Laser) FALaserAsset = *r.Laser;
  if (r.Up) FAUPAsset = *r.Up;
  if (r.Adr) FAADRAsset = *r.Adr;
  FAMasterAsset = row.Master;
  for (const char* kind : {"asset", "280f", "ret", "itc", "laser", "uop", "adr", "Master"}) RecordsToArrays(kind);

  const char conv = FAMethAsset.ConventionCode[0];
  Projection.AdrConventionFlag = (conv == '4' || conv == '5' || conv == '6') ? 1 : 0;
  SplitDate(FAMethAsset.InServiceDate, Projection.InServiceParts);
  const bool stateGiven = HasColumn(row, "PriorAccumDepr");
  const int earlier = stateGiven ? 0 : EarlierYears(FAMethAsset.InServiceDate, currentEnd);
  UseSec179Year(year179);
  CatchUpAsset(currentEnd, earlier);
  KeepSec179Year(year179);
  const bool accepted = CompareTolerant(WorkValue[WV::VerifyStatus], 0) == 0;
  if (accepted && !stateGiven)
    NoteSec179(row, elected, NumValue(FAMethAsset.Sec179Expense),
               FirstYearEnd(FAMethAsset.InServiceDate, currentEnd), notes);

  // The records as the calculation leaves them.
  ArraysToRecords("asset");
  // Section 179 property and listed property under ACRS or MACRS carry
  // the listed-property records, which the calculation creates when the
  // row has none: the report's later years go on from them.
  if (r.F280 || FAMethAsset.Has280FRecord > 0) ArraysToRecords("280f"), r.F280 = FA280FAsset;
  if (r.Itc) ArraysToRecords("itc"), r.Itc = FAITCAsset;
  if (r.Ret) ArraysToRecords("ret"), r.Ret = FARetAsset;
  if (r.Laser || FAMethAsset.HasLaserRecord > 0) ArraysToRecords("laser"), r.Laser = FALaserAsset;
  if (r.Up) ArraysToRecords("uop"), r.Up = FAUPAsset;
  if (r.Adr) ArraysToRecords("adr"), r.Adr = FAADRAsset;
  r.Meth = FAMethAsset;

  if (accepted) return true;
  // Not yet in service, or land: nothing to calculate, nothing to warn about.
  const bool future = Ordered(FAMethAsset.InServiceDate) > Ordered(currentEnd);
  if (future || QPTRIM(FAMethAsset.PropertyType) == "LAND") return true;
  warning = "line " + std::to_string(row.Line) + ": asset " + row.Asset + " book " + row.Book +
            ": the calculation does not accept method \"" + QPTRIM(FAMethAsset.MethodCode) + "\" with convention \"" +
            QPTRIM(FAMethAsset.ConventionCode) + "\"; its figures are stored as given";
  return false;
}

// ---------------------------------------------------------------------------
// The entity file.

struct EntityInfo {
  FAHeaderRec Header;
  std::set<std::string> Books;
  std::set<std::string> Assets;  // asset numbers already in the file (trimmed)
};

// The entity file of an import, open from the first read to the last write.
// A file of this workstation's store is held exclusively for that whole
// length (a report or another import meanwhile is refused with the record
// manager's status), so nothing changes between the checks and the writes;
// a file on the database server is shared, its transaction keeping other
// workstations' imports apart. Every record goes in inside one transaction
// of the store, committed at the end or rolled back on any fault, an
// exception included; a process killed in the middle leaves the store's
// journal, which the next open rolls back.
struct ImportFile {
  FAFileType File;
  std::string Path;
  bool Open = false, InTransaction = false;

  int OpenForImport(const std::string& path, std::string& message) {
    Path = path;
    const int status = OpenCloseFAFile(BOPEN, File, path, RMPathOnServer(path) ? 0 : -4);
    if (status == 19084 || status == 19085) {
      message = "the entity file " + path + " is in use by another workstation or program (" +
                RecordStatusText(status) + "); nothing was written";
      return 1;
    }
    if (status != 0) {
      const std::string server = RMStoreMessage();
      message = "cannot open the entity file " + path + " (" + RecordStatusText(status) + ")" +
                (server.empty() ? "" : " (" + server + ")");
      return 1;
    }
    Open = true;
    return 0;
  }
  int Transaction(int operation) {
    std::string data, key;
    const int status = BtrieveFar(operation, File.Slot, data, key, 0);
    InTransaction = operation == BBEGINTRANSACTION && status == 0;
    return status;
  }
  void Close() {
    const bool undo = InTransaction;
    if (InTransaction) Transaction(BABORTTRANSACTION);
    if (Open) OpenCloseFAFile(BCLOSE, File, Path, 0);
    // After an I/O error (a file grown past its limit, say) SQLite may leave
    // the rollback to the next open of the file, through the journal it
    // kept. That open is made here, so that the file is the old one, byte
    // for byte, when the import says nothing was written.
    if (undo && Open) {
      FAFileType again;
      if (OpenCloseFAFile(BOPEN, again, Path, -4) == 0) OpenCloseFAFile(BCLOSE, again, Path, 0);
    }
    Open = false;
  }
  ~ImportFile() noexcept {
    try {
      Close();
    } catch (...) {
      // Out of memory while closing: the journal the store keeps is rolled
      // back by the next open.
    }
  }
};

int ReadEntity(ImportFile& f, EntityInfo& info, std::string& message) {
  TRACEPROC("FAIMPORT/ReadEntity%");
  FAFileType& file = f.File;
  DecimalPlacesSetting.clear();
  FAHeaderRec& h = info.Header;
  h.RecordClass = "H";
  h.SubType = "01";
  int status = GetFAHeader(file.Slot, h, "=", 0, FAKeyNumber);
  if (status != 0) {
    message = f.Path + " holds no entity header (" + RecordStatusText(status) + ")" + StoreDetail();
    return 1;
  }
  DecimalPlacesSetting = h.WholeUnitsFlag == "Y" ? "0" : "2";
  FABookRec b;
  b.RecordClass = "B";
  b.SubType = "01";
  b.BookCode = "  ";
  for (status = GetFABook(file.Slot, b, ">=", 0, FAKeyNumber); status == 0 && b.RecordClass == "B";
       status = GetFABook(file.Slot, b, ">", 0, FAKeyNumber))
    info.Books.insert(b.BookCode);
  FAMasterAssetRec m;
  m.RecordClass = "M";
  m.SubType = "01";
  m.BookCode = "  ";
  m.AssetNumber = std::string(12, ' ');
  for (status = GetFAMasterAsset(file.Slot, m, ">=", 0, FAKeyNumber); status == 0 && m.RecordClass == "M";
       status = GetFAMasterAsset(file.Slot, m, ">", 0, FAKeyNumber))
    info.Assets.insert(QPTRIM(m.AssetNumber));
  return 0;
}

// Writes one computed row into the entity file, inside the import's
// transaction; the asset's master (after the records of an asset being
// replaced are gone) with its first row. 0, or the store's status with
// message naming the line.
int WriteRow(ImportFile& f, ImportRow& row, const EntityInfo& entity, bool firstOfAsset, std::string& message) {
  TRACEPROC("FAIMPORT/WriteRow%");
  int status = 0;
  if (firstOfAsset) {
    // An asset being replaced loses every record it had first.
    if (entity.Assets.count(row.Asset))
      status = DeleteAssetRecords(f.File.Slot, row.Asset,
                                  std::vector<std::string>(entity.Books.begin(), entity.Books.end()));
    if (status == 0) status = PutEntityMaster(f.File.Slot, row.Master, row.Asset);
  }
  if (status == 0) status = PutAssetBook(f.File.Slot, row.Asset, row.Book, row.Records);
  if (status != 0) message = "line " + std::to_string(row.Line) + ": ";
  return status;
}

// A write that failed: the transaction rolled back and the file closed,
// so that it is as it was. Returns 1.
int WriteFailed(ImportFile& f, int status, std::string& message) {
  f.Close();  // rolls back what is in
  const std::string server = RMStoreMessage();
  message += "the records could not be written (" + RecordStatusText(status) + ")" +
             (server.empty() ? "" : " (" + server + ")") + "; nothing was written";
  return 1;
}

const char* const kImportUsage =
    "usage: fastool import ENTITY-FILE ASSETS.csv [--tables FILE] [--stop-on-warning] [--keep-invalid]\n"
    "                      [--ignore-unknown-columns] [--replace]";
const char* const kImportDescription =
    "Adds the assets of ASSETS.csv to the entity file. The first row names the\n"
    "columns: AssetNumber, BookCode, the master and method record fields by name\n"
    "(Description, MethodCode, ConventionCode, PropertyType, InServiceDate,\n"
    "LifeMonths, Cost, Salvage, BusinessUsePct, Sec179Elected, SwitchCode, ...)\n"
    "and the detail record fields by a kind prefix: 280f., ret., itc., laser.,\n"
    "uop., adr. (ret.RetireDate, ret.RetiredCost, itc.ItcCode, uop.TotalUnits, ...).\n"
    "One row per asset and book. Required: AssetNumber, BookCode, MethodCode,\n"
    "ConventionCode, InServiceDate, LifeMonths, Cost. Dates are YYYY-MM-DD (or\n"
    "MM/DD/YYYY), amounts plain decimal numbers, percentages percents.\n"
    "Unless a row gives PriorAccumDepr, the asset is calculated from its first\n"
    "fiscal year up to the current one, closing each year, and the current\n"
    "year's figures are stored. The calculation tables come from --tables or the\n"
    "installation's system control file in the current directory.\n"
    "On any error nothing is written and the line and column are named (the first\n"
    "twenty errors at once). Codes may be in lower case. A row that would make a\n"
    "silently wrong report is an error: a method or convention the calculation does\n"
    "not take, a life that contradicts the MACRS class or is given in years, a\n"
    "negative cost, no life for a depreciable asset, a business use of 0, a row cut\n"
    "short, a control character or a character code page 437 cannot hold;\n"
    "--keep-invalid keeps such rows with a warning. A column that names no field is\n"
    "an error; --ignore-unknown-columns leaves it out with a warning. Values may be\n"
    "separated by commas, semicolons or tabs (as the header line shows). An asset\n"
    "already in the entity is an error; --replace puts the file's rows in place of\n"
    "all its records. An asset the calculation does not accept for a year is a\n"
    "warning; --stop-on-warning makes it an error.\n";

// The faults of an import: every one counted, the first twenty kept.
class ImportFaults {
 public:
  void Add(const std::string& fault) {
    if (Faults_.size() < kShown) Faults_.push_back(fault);
    ++Count_;
  }
  int Count() const { return Count_; }
  // One fault a line; more than one end with how many there were.
  std::string Message() const {
    std::string out;
    for (const std::string& f : Faults_) out += (out.empty() ? "" : "\n") + f;
    if (Count_ > 1)
      out += "\n" + std::to_string(Count_) + " faults" +
             (Count_ > static_cast<int>(kShown) ? " (the first " + std::to_string(kShown) + " shown)" : std::string()) +
             "; nothing was written";
    return out;
  }

 private:
  static constexpr size_t kShown = 20;
  std::vector<std::string> Faults_;
  int Count_ = 0;
};

}  // namespace

int ImportAssets(const std::string& entityHostPath, const std::string& csvHostPath, const ImportOptions& options,
                 std::vector<std::string>& warnings, int& assetsImported, std::string& message) {
  TRACEPROC("FAIMPORT/ImportAssets%");
  assetsImported = 0;
  ResetFARecords();
  ResetEntityState();
  ResetProjection();
  // Each warning goes out as it comes when the caller takes them so, and
  // is held otherwise.
  auto warn = [&](const std::string& w) {
    if (options.Warning) options.Warning(w);
    else warnings.push_back(w);
  };
  const char* tmp = std::getenv("TMPDIR");
  CsvSource text;
  if (text.Open(csvHostPath, tmp && *tmp ? tmp : "/tmp", message) != 0) return 1;
  auto readFailed = [&] {
    message = "cannot read " + csvHostPath + "; nothing was written";
    return 1;
  };
  // The file's encoding is judged on the whole; each value is then put into
  // code page 437 on its own, so that a character without a place there is
  // named with its line and column instead of becoming "?".
  const bool utf8 = StreamIsUtf8(text);
  const char separator = StreamSeparator(text);
  if (text.Failed()) return readFailed();
  // The file is read through once for its shape (a quoted value left open
  // is the one fault named alone), once to check every row and add up the
  // section 179 investment of each book and year, and once more, in asset
  // order, to compute and write the rows one at a time: no more than one
  // row's records are held however many rows the file has.
  CsvRow header;
  {
    text.Seek(text.Start());
    int line = 1;
    CsvRow row;
    int got = NextCsvRow(text, line, separator, header, message);
    for (int more = got; more == 1;) more = NextCsvRow(text, line, separator, row, message);
    if (!message.empty()) return 1;
    if (text.Failed()) return readFailed();
    if (got == 0) {
      message = csvHostPath + " is empty";
      return 1;
    }
  }
  // A row's values in code page 437; unmapped gets, for each value, the
  // characters the code page has no place for.
  auto toCodePage = [&](CsvRow& row, std::vector<std::vector<char32_t>>& unmapped) {
    unmapped.assign(row.Fields.size(), {});
    for (size_t c = 0; c < row.Fields.size(); ++c) row.Fields[c] = ToCodePage437As(row.Fields[c], utf8, &unmapped[c]);
  };
  std::vector<std::vector<char32_t>> unmapped;
  toCodePage(header, unmapped);
  ImportFile file;
  if (file.OpenForImport(entityHostPath, message) != 0) return 1;
  EntityInfo entity;
  if (ReadEntity(file, entity, message) != 0) return 1;
  const int32_t currentEnd = entity.Header.CurrentYearEnd;
  if (currentEnd <= 0) {
    message = "the entity header holds no current fiscal year end";
    return 1;
  }

  // Faults are gathered, so that one run names the first twenty of them.
  ImportFaults faults;
  // A fault a user may keep on purpose (--keep-invalid) becomes a warning.
  auto keepable = [&](const std::string& at, const std::string& problem) {
    if (options.KeepInvalid) warn(at + ": " + problem + " (kept as asked)");
    else faults.Add(at + ": " + problem);
  };

  // The columns.
  std::vector<Column> columns;
  std::set<std::string> seen;
  for (const std::string& h : header.Fields) {
    Column c;
    if (!BindColumn(h, c, message)) {
      if (c.Kind != kUnknownColumn) return 1;
      if (options.IgnoreUnknownColumns) {
        warn("line 1: the column \"" + c.Name + "\" names no record field; it is left out");
      } else {
        faults.Add(message + " (--ignore-unknown-columns leaves such columns out)");
      }
      message.clear();
    }
    if (!seen.insert(Lower(c.Name)).second) {
      message = "line 1: the column " + c.Name + " is given twice";
      return 1;
    }
    columns.push_back(c);
  }
  for (const char* required : {"AssetNumber", "BookCode", "MethodCode", "ConventionCode", "InServiceDate",
                               "LifeMonths", "Cost"})
    if (!seen.count(Lower(required))) {
      message = "line 1: the required column " + std::string(required) + " is missing";
      if (columns.size() == 1 && separator == ',')
        message += " (the header holds one column: are the values separated by commas?)";
      return 1;
    }
  if (faults.Count() > 0) {
    message = faults.Message();
    return 1;
  }

  // One row's values into row; false when a value cannot be used (each
  // fault added). The second reading of a checked row adds nothing.
  auto readRow = [&](const CsvRow& line, const std::vector<std::vector<char32_t>>& unmappedOf, ImportRow& row,
                     bool report) {
    const std::string at = "line " + std::to_string(line.Line);
    auto fault = [&](const std::string& f) {
      if (report) faults.Add(f);
    };
    auto keep = [&](const std::string& where, const std::string& problem) {
      if (report) keepable(where, problem);
    };
    if (line.Fields.size() > columns.size()) {
      fault(at + ": " + std::to_string(line.Fields.size()) + " values for " + std::to_string(columns.size()) +
            " columns" +
            (separator != ',' ? " (values are separated by " + SeparatorName(separator) + ")" : std::string()));
      return false;
    }
    if (line.Fields.size() < columns.size()) {
      // A short row leaves values out silently: the last row of a file that
      // was cut short, or a row of another layout.
      if (!line.Ended)
        keep(at, "the file ends inside this row (" + std::to_string(line.Fields.size()) + " of " +
                     std::to_string(columns.size()) + " values): it was cut short");
      else
        keep(at, std::to_string(line.Fields.size()) + " values for " + std::to_string(columns.size()) + " columns");
    }
    row.Line = line.Line;
    bool rowFailed = false;
    for (size_t c = 0; c < columns.size(); ++c) {
      const Column& col = columns[c];
      if (col.Kind == kUnknownColumn) continue;
      const std::string value = c < line.Fields.size() ? Trim(line.Fields[c]) : std::string();
      std::string problem;
      const std::string textFault = c < line.Fields.size() ? TextFault(value, unmappedOf[c]) : std::string();
      if (!textFault.empty()) {
        if (col.Asset || col.Book || !options.KeepInvalid) {
          fault(at + ", column " + col.Name + ": " + textFault);
          rowFailed = true;
          continue;
        }
        keep(at + ", column " + col.Name, textFault);
      }
      if (col.Asset || col.Book) {
        std::string v = value;
        if (col.Book)
          for (char& ch : v) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (v.empty()) problem = "a value is required";
        else if (col.Asset && v.size() > 12) problem = "an asset number has at most 12 characters";
        else if (col.Book && v.size() != 2) problem = "a book code has two characters";
        else (col.Asset ? row.Asset : row.Book) = v;
      } else if (value.empty()) {
        if (col.Kind == K_METH) {
          const std::string name = FieldName<FAMethAssetRec>(col.Field);
          for (const char* required : {"MethodCode", "ConventionCode", "InServiceDate", "LifeMonths", "Cost"})
            if (name == required) problem = "a value is required";
        }
      } else if (!SetColumn(row, col, value, problem)) {
        // problem set
      }
      if (!problem.empty()) {
        fault(at + ", column " + col.Name + ": " + problem);
        rowFailed = true;
      }
    }
    return !rowFailed;
  };

  // The master fields of an asset as its rows give them (empty where none
  // does) and the line of its first row: one master record per asset, its
  // fields given on any of the asset's rows, but not differently.
  struct AssetMaster {
    int Line = 0;
    std::vector<std::string> Values;  // one per master column, as given
  };
  std::vector<size_t> masterColumns;
  for (size_t c = 0; c < columns.size(); ++c)
    if (columns[c].Kind == K_MASTER) masterColumns.push_back(c);
  auto masterOf = [&](const AssetMaster& given) {
    FAMasterAssetRec master;
    std::string ignored;
    for (size_t k = 0; k < masterColumns.size() && k < given.Values.size(); ++k)
      if (!given.Values[k].empty()) SetField(master, columns[masterColumns[k]].Field, given.Values[k], ignored);
    return master;
  };

  // The rows, checked. The index keeps, for every checked row, its asset,
  // book, line and place in the file, and for every asset its master
  // values: on disk beyond a few megabytes, not in memory.
  RowIndex index;
  if (index.Open(message) != 0) return 1;
  long long placed = 0;
  Sec179Years years179;
  {
    text.Seek(text.Start());
    int lineNo = 1;
    CsvRow line;
    NextCsvRow(text, lineNo, separator, line, message);  // the header
    for (;;) {
      const uint64_t rowStart = text.Pos();
      const int rowStartLine = lineNo;
      if (NextCsvRow(text, lineNo, separator, line, message) != 1) break;
      toCodePage(line, unmapped);
      const std::string at = "line " + std::to_string(line.Line);
      ImportRow row;
      if (!readRow(line, unmapped, row, true)) continue;
      if (!entity.Books.count(row.Book)) {
        faults.Add(at + ", column BookCode: the entity has no book " + row.Book);
        continue;
      }
      int otherLine = 0;
      const int added = index.AddRow(row.Asset, row.Book, row.Line, rowStart, rowStartLine, otherLine, message);
      if (added < 0) return 1;
      if (added == 1) {
        faults.Add(at + ": asset " + row.Asset + " book " + row.Book + " is given twice (also line " +
                   std::to_string(otherLine) + ")");
        continue;
      }
      if (entity.Assets.count(row.Asset) && !options.ReplaceAssets) {
        faults.Add(at + ", column AssetNumber: asset " + row.Asset +
                   " is already in the entity (--replace puts the file's rows in place of its records)");
        continue;
      }
      AssetMaster owner;
      const int found = index.FindMaster(row.Asset, owner.Line, owner.Values, message);
      if (found < 0) return 1;
      if (found == 0) {
        owner.Line = row.Line;
        for (size_t c : masterColumns)
          owner.Values.push_back(c < line.Fields.size() ? Trim(line.Fields[c]) : std::string());
        if (index.PutMaster(row.Asset, owner.Line, owner.Values, message) != 0) return 1;
      } else if (row.Given[K_MASTER]) {
        const FAMasterAssetRec ownerMaster = masterOf(owner);
        bool differs = false, filled = false;
        for (size_t k = 0; k < masterColumns.size(); ++k) {
          const Column& col = columns[masterColumns[k]];
          const std::string mine = QPTRIM(FieldText(row.Master, col.Field));
          const std::string theirs = QPTRIM(FieldText(ownerMaster, col.Field));
          if (mine.empty()) continue;
          if (theirs.empty()) {
            owner.Values[k] = mine;
            filled = true;
          } else if (mine != theirs) {
            faults.Add(at + ", column " + col.Name + ": asset " + row.Asset + " has another value on line " +
                       std::to_string(owner.Line));
            differs = true;
          }
        }
        if (filled && index.PutMaster(row.Asset, owner.Line, owner.Values, message) != 0) return 1;
        if (differs) continue;
      }
      FillDefaults(row);
      // What the calculation would take otherwise than meant.
      for (const RowFault& f : CheckMethodRecord(row.Records.Meth, row.Columns))
        keepable(at + ", column " + f.Column, f.Problem);
      AddSec179Investment(years179, row, currentEnd);
      ++placed;
    }
  }
  if (text.Failed()) return readFailed();
  if (faults.Count() > 0) {
    message = faults.Message();
    return 1;
  }
  if (placed == 0) {
    message = csvHostPath + " holds no asset rows";
    return 1;
  }

  // The calculation tables and the book-level values. The file is looked
  // for first: opening a missing tables file would create an empty one.
  const std::string setting = DecimalPlacesSetting;
  std::string tables = options.TablesPath;
  if (tables.empty()) {
    GETSYSARRAY();
    if (SCFILEREAD == 0) {
      message = "no system control file in the current directory to find the calculation tables by; "
                "run the import in the installation directory or give --tables";
      return 1;
    }
    tables = CalcTablesFileName();
  }
  if (!DosFileExists(tables)) {
    message = "the calculation tables file " + tables + " does not exist; nothing was written";
    return 1;
  }
  ResetEngineContext();
  int status = BuildTblFrom(tables);
  if (status != 0) {
    message = "cannot read the calculation tables file " + tables + " (" + CalcTablesStatusText(status) +
              "); nothing was written";
    return 1;
  }
  FAHeader = entity.Header;
  CLEARENT();
  LoadEntityValues();
  DecimalPlacesSetting = setting;
  const std::string pastTables = TablesEndBefore(currentEnd % 10000);
  if (!pastTables.empty()) warn(pastTables);

  // The rows computed and written in asset order, inside one transaction of
  // the store: all of them or, on any failure (a full disk included), none.
  // The section 179 limits of a book and year are used up in that order:
  // by asset number, each asset's books in the order of the file.
  status = file.Transaction(BBEGINTRANSACTION);
  if (status != 0) return WriteFailed(file, status, message);
  index.Begin(message);
  IndexedRow place;
  std::string lastAsset;
  AssetMaster master;
  std::vector<std::string> notes;
  for (bool first = true;; first = false) {
    const int got = index.Next(place, message);
    if (got < 0) return 1;
    if (got == 0) break;
    // In asset order an asset's rows follow each other.
    const bool firstOfAsset = first || place.Asset != lastAsset;
    if (firstOfAsset) {
      if (index.FindMaster(place.Asset, master.Line, master.Values, message) != 1) {
        if (message.empty()) message = "the import's index of the rows lost asset " + place.Asset;
        return 1;
      }
      lastAsset = place.Asset;
    }
    text.Seek(place.Offset);
    int lineNo = place.StartLine;
    CsvRow line;
    if (NextCsvRow(text, lineNo, separator, line, message) != 1 || text.Failed()) {
      // The file changed under the import.
      if (message.empty()) message = "cannot read " + csvHostPath + " again; nothing was written";
      file.Close();
      return 1;
    }
    toCodePage(line, unmapped);
    ImportRow row;
    readRow(line, unmapped, row, false);
    row.Master = masterOf(master);
    FillDefaults(row);
    std::string warning;
    for (const std::string& w : AssetDateWarnings(row.Records, currentEnd))
      warn("line " + std::to_string(row.Line) + ": asset " + row.Asset + " book " + row.Book + ": " + w);
    notes.clear();
    const bool accepted = ComputeAssetBook(row, currentEnd, years179[Sec179KeyOf(row, currentEnd)], notes, warning);
    for (const std::string& n : notes) warn(n);
    if (!accepted) {
      if (options.StopOnWarning) {
        file.Close();  // rolls back what is in
        message = warning + " (stopped as asked; nothing was written)";
        return 1;
      }
      warn(warning);
    }
    status = WriteRow(file, row, entity, firstOfAsset, message);
    if (status != 0) return WriteFailed(file, status, message);
  }
  const long long assets = index.Assets(message);
  if (assets < 0) return 1;
  status = file.Transaction(BENDTRANSACTION);
  if (status != 0) return WriteFailed(file, status, message);
  assetsImported = static_cast<int>(assets);
  return 0;
}

int CmdImport(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdImport%");
  auto app = CliApp("fastool import", kImportUsage, kImportDescription);
  std::string entityArg, csvArg, tablesArg;
  ImportOptions options;
  app->add_option("ENTITY-FILE", entityArg, "the entity file to import into")->required();
  app->add_option("ASSETS-CSV", csvArg, "the CSV file of the assets")->required();
  app->add_option("--tables", tablesArg, "the calculation tables file (default: the installation's)");
  app->add_flag("--stop-on-warning", options.StopOnWarning,
                "an asset the calculation does not accept fails the import");
  app->add_flag("--keep-invalid", options.KeepInvalid,
                "keep rows that would make a silently wrong report, each with a warning");
  app->add_flag("--ignore-unknown-columns", options.IgnoreUnknownColumns,
                "leave out columns that name no record field, with a warning");
  app->add_flag("--replace", options.ReplaceAssets, "assets already in the entity are replaced by the file's rows");
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  if (!tablesArg.empty()) options.TablesPath = HostAbsolute(tablesArg);
  // Warnings are printed as they come, before the reason of a failure.
  options.Warning = [](const std::string& w) {
    std::fprintf(stderr, "fastool import: warning: %s\n", FromCodePage437(w).c_str());
  };
  std::vector<std::string> warnings;
  int imported = 0;
  std::string message;
  const std::string entity = HostAbsolute(entityArg);
  const int status = ImportAssets(entity, HostAbsolute(csvArg), options, warnings, imported, message);
  if (status != 0) {
    // One line a fault.
    std::string line;
    for (char c : message + "\n") {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (!line.empty()) ToolReason("import", FromCodePage437(line));
      line.clear();
    }
    return 1;
  }
  std::printf("%s: %d assets imported\n", entity.c_str(), imported);
  return 0;
}
