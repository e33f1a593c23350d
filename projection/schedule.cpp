// The per-asset schedule: its columns, the rows of one asset, and the run
// from the first asset to the whole file.
#include "projection/schedule.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "database/runtime/trace.h"
#include "platform/screen/screen.h"
#include "util/util.h"

// Writes the figures of each projected asset to a CSV file, a workbook or the report's web page.
// ScheduleBegin picks the writer by the path's extension, ScheduleAsset passes each asset's rows
// to it, and ScheduleEnd completes the file or drops it. They share SCHEDULE, whose first error
// makes ScheduleAsset and ScheduleAddPart return at once. With worker processes, a worker calls
// ScheduleStartWorker once, then ScheduleStartPart, ScheduleAsset and ScheduleEndPart for a chunk.
// The main process passes the resulting parts to ScheduleAddPart before ScheduleEnd.
ScheduleState SCHEDULE;

// The entries must stand in the order of ScheduleColumnIndex: cells are filled by SC_ constant, so
// a column added or moved here needs the same change in the enum.
const ScheduleColumn ScheduleColumns[SC_Count] = {
    {"Asset", CellKind::Text, 12},
    {"Description", CellKind::Text, 36},
    {"Book", CellKind::Text, 6},
    {"Book role", CellKind::Text, 12},
    {"Method", CellKind::Text, 8},
    {"Convention", CellKind::Text, 10},
    {"In service", CellKind::Date, 11},
    {"Year", CellKind::Whole, 6},
    {"Year end", CellKind::Date, 11},
    {"Depreciation", CellKind::Amount, 15},
    {"Accumulated depreciation", CellKind::Amount, 15},
    {"Net book value", CellKind::Amount, 15},
    {"Section 179 expense", CellKind::Amount, 12},
    {"Difference", CellKind::Amount, 15},
    {"Temporary difference", CellKind::Amount, 15},
    {"AMT preference", CellKind::Amount, 15},
    {"AMT adjustment", CellKind::Amount, 15},
    {"Pages", CellKind::Text, 7},
    {"Note", CellKind::Text, 40},
};

namespace {
// Caps only the list of names; LeftOutCount goes on counting. With 1200 assets left out the list
// holds 1000 and the count is 1200.
constexpr int MaxLeftOutListed = 1000;
// Books are numbered from 1, so entry 0 is only a filler.
const char* const BookRoles[4] = {"", "regular tax", "accounting", "AMT"};

std::string Trim(const std::string& s) { return QPTRIM(s); }

void SetText(ScheduleCell& c, const std::string& text) {
  c.Empty = false;
  c.Text.assign(text);
}
void SetText(ScheduleCell& c, const char* text) {
  c.Empty = false;
  c.Text.assign(text);
}

// The next row of the asset: a row of an earlier asset emptied, or a new one.
ScheduleRow& NextRow(std::vector<ScheduleRow>& rows, size_t& n) {
  // n counts the rows of the current asset, not the vector's size. The vector may grow here, which
  // invalidates references to rows handed out earlier.
  if (n == rows.size()) rows.emplace_back();
  ScheduleRow& row = rows[n++];
  // Only the flag is reset. The old text, number and date stay in the cell, so a reader must test
  // Empty before using them.
  for (ScheduleCell& c : row) c.Empty = true;
  return row;
}
void SetValue(ScheduleCell& c, double v) {
  c.Empty = false;
  c.Value = v;
}
void SetDate(ScheduleCell& c, int32_t date) {
  c.Empty = false;
  c.Date = date;
}

// The cells every row of the asset's book shares.
void BookCells(ScheduleRow& row, const AssetResult& asset, int b, const std::string& note) {
  // Number and description go in here as the record holds them; ScheduleRowsOf then replaces both
  // with their UTF-8 text. The note arrives already converted.
  SetText(row[SC_Asset], asset.Number);
  SetText(row[SC_Description], asset.Description);
  SetText(row[SC_Book], Trim(Projection.BookCode[b]));
  SetText(row[SC_BookRole], BookRoles[b]);
  if (!note.empty()) SetText(row[SC_Note], note);
}

// The pages a row of book b counts on.
std::string PagesOf(const AssetResult& asset, int b) {
  // Book 1 is compared on every page, book 2 on page 1 only, book 3 on pages 2 and 3. An asset
  // counted everywhere gives "1 2 3", "1" and "2 3" for the three books.
  std::string pages;
  if (asset.OnPage1 == 1 && (b == 1 || b == 2)) pages = "1";
  if (asset.OnPages23 == 1 && (b == 1 || b == 3)) pages += pages.empty() ? "2 3" : " 2 3";
  return pages;
}

// Never below 1, so a found book gets a row even when it projected no year. Books with 3, 5 and 0
// years give 5.
int LastYearOf(const AssetResult& asset) {
  int last = 1;
  for (int b = 1; b <= 3; ++b)
    if (asset.Book[b].Found == 1 && asset.Book[b].Years > last) last = asset.Book[b].Years;
  return last;
}

// The fiscal year end of year y from the book of the asset that reached it.
int32_t YearEndOf(const AssetResult& asset, int y) {
  // The books are tried in order, so book 1 decides when it reached year y. The second loop serves
  // an asset whose books projected no year but still hold a year end in entry 1.
  for (int b = 1; b <= 3; ++b)
    if (asset.Book[b].Found == 1 && asset.Book[b].Years >= y) return asset.Book[b].YearEnd[y];
  for (int b = 1; b <= 3; ++b)
    if (asset.Book[b].Found == 1 && asset.Book[b].YearEnd[1] != 0) return asset.Book[b].YearEnd[1];
  return 0;
}

void BookRows(const AssetResult& asset, int b, int lastYear, const std::string& note,
              std::vector<ScheduleRow>& rows, size_t& n) {
  const BookYears& k = asset.Book[b];
  const std::string pages = PagesOf(asset, b);
  // Differences appear only on the rows of the book compared with book 1, so the columns do not
  // count them twice.
  const bool page1Diff = b == 2 && asset.OnPage1 == 1;
  const bool page2Diff = b == 3 && asset.OnPages23 == 1;
  const bool adjustment = asset.AmtKind == "M";
  // The temporary difference is the sum of the differences since year 1 of the projection: 100, 50
  // and -30 show as 100, 150 and 120.
  double running = 0;
  // A book that ended before the asset's last year holds its last figures;
  // a book retired before the current year holds them in year 1.
  const int own = k.Years < 1 ? 1 : k.Years;
  std::string method[ProjYears + 1];
  for (int y = 1; y <= own; ++y) method[y] = Trim(k.Method[y]);
  const std::string convention = Trim(k.Convention);
  for (int y = 1; y <= lastYear; ++y) {
    ScheduleRow& row = NextRow(rows, n);
    BookCells(row, asset, b, note);
    // With 3 years of its own and a last year of 5, a book takes method, accumulated depreciation
    // and net book value for years 4 and 5 from entry 3, while depreciation and section 179 are 0
    // there.
    const int at = y <= own ? y : own;
    SetText(row[SC_Method], method[at]);
    SetText(row[SC_Convention], convention);
    if (k.InService != 0) SetDate(row[SC_InService], k.InService);
    SetValue(row[SC_Year], Projection.FirstYear + y - 1);
    const int32_t yearEnd = YearEndOf(asset, y);
    if (yearEnd != 0) SetDate(row[SC_YearEnd], yearEnd);
    SetValue(row[SC_Depreciation], y <= k.Years ? k.Depr[y] : 0);
    SetValue(row[SC_Accumulated], k.Accum[at]);
    SetValue(row[SC_NetBook], k.NetBook[at]);
    SetValue(row[SC_Sec179], y <= k.Years ? k.Sec179[y] : 0);
    if (page1Diff || page2Diff) {
      // Read at y and not at the held year: the differences belong to the asset and are taken for
      // every row, past the end of this book too.
      const double d = page1Diff ? asset.BkDiff[y] : asset.AmtDiff[y];
      running += d;
      SetValue(row[SC_Difference], d);
      SetValue(row[SC_TempDifference], running);
    }
    if (page2Diff) {
      if (adjustment) SetValue(row[SC_AmtAdjustment], asset.Adj[y]);
      else SetValue(row[SC_AmtPreference], asset.Pref[y]);
    }
    if (!pages.empty()) SetText(row[SC_Pages], pages);
  }
}

// Keeps the first failure and returns that one, which need not be err, so later errors cannot hide
// the cause.
int Fail(int err, const std::string& text) {
  if (SCHEDULE.Error == 0) {
    SCHEDULE.Error = err;
    SCHEDULE.ErrorText = text;
  }
  return SCHEDULE.Error;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char beyond ASCII may have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

ScheduleFormat ScheduleFormatOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory name, so "out.csv/report" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ScheduleFormat::None;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "csv") return ScheduleFormat::Csv;
  if (ext == "xlsx") return ScheduleFormat::Xlsx;
  if (ext == "html" || ext == "htm") return ScheduleFormat::Html;
  return ScheduleFormat::None;
}

// The text stays in the system's code page; ScheduleRowsOf converts it for the rows. An empty
// result means the asset counts on every requested page, and ScheduleAsset relies on that to count
// the assets left out.
std::string LeftOutReason(const AssetResult& asset) {
  const auto& B = Projection.BookCode;
  const std::string b1 = Trim(B[1]), b2 = Trim(B[2]), b3 = Trim(B[3]);
  if (asset.LeftOut == 1) return "no record in book " + b1 + ": left out of every total";
  const std::string faults = asset.Faults.empty() ? "" : "; " + asset.Faults;
  if (asset.LeftOut == 2) {
    // A blank code is a book that was not requested. Codes X and Y give "X or Y", one alone gives
    // itself, and none leaves books empty, which selects the other sentence below.
    std::string books = b2.empty() ? b3 : b3.empty() ? b2 : b2 + " or " + b3;
    return (books.empty() ? "only book " + b1 + " requested: left out of every total"
                          : "no record in book " + books + ": left out of every total") +
           faults;
  }
  std::string note;
  if (asset.OnPage1 == 0 && !b2.empty()) note = "no record in book " + b2 + ": not on page 1";
  if (asset.OnPages23 == 0 && !b3.empty())
    note += (note.empty() ? "" : "; ") + std::string("no record in book ") + b3 + ": not on pages 2 and 3";
  if (!asset.Faults.empty()) note += (note.empty() ? "" : "; ") + asset.Faults;
  return note;
}

size_t ScheduleRowsOf(const AssetResult& asset, std::vector<ScheduleRow>& rows) {
  size_t n = 0;
  const std::string note = Utf8OfCp437(LeftOutReason(asset));
  const std::string number = Utf8OfCp437(Trim(asset.Number));
  const std::string description = Utf8OfCp437(QPRTRIM(asset.Description));
  // Without book 1 there is nothing to compare with, so books 2 and 3 get no rows even when found.
  if (asset.Book[1].Found != 1) {
    ScheduleRow& row = NextRow(rows, n);
    BookCells(row, asset, 1, note);
    row[SC_Asset].Text = number;
    row[SC_Description].Text = description;
    return n;
  }
  const int lastYear = LastYearOf(asset);
  // Every found book gets lastYear rows: two books and a last year of 5 make 10 rows.
  for (int b = 1; b <= 3; ++b) {
    if (asset.Book[b].Found != 1) continue;
    const size_t first = n;
    BookRows(asset, b, lastYear, note, rows, n);
    for (size_t i = first; i < n; ++i) {
      rows[i][SC_Asset].Text = number;
      rows[i][SC_Description].Text = description;
    }
  }
  return n;
}

void AppendAmountText(std::string& out, double value, int places) {
  double rounded = BRound(value, places);
  if (CompareTolerant(rounded, 0) == 0) rounded = 0;  // no "-0"
  // The largest double has 309 digits before the point, so 400 characters leave room for sign,
  // point and 89 decimals. If the text did not fit, nothing would be appended. to_chars ignores
  // the locale, so the decimal sign is always a point.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, places);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

std::string ScheduleAmountText(double value, int places) {
  std::string text;
  AppendAmountText(text, value, places);
  return text;
}

std::string Utf8OfCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == 0) continue;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    // Code page 437 maps to characters below U+10000, so three bytes are enough. Byte 0x82 is
    // U+00E9 and becomes C3 A9; a line character such as U+2500 becomes E2 94 80.
    const char32_t u = ScreenCp437ToUnicode(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::string ScheduleIsoDate(int32_t date) {
  if (date <= 0) return "";
  // The month's leading zero is lost in the number: 3152024 splits into year 2024, day 15 and
  // month 3, giving "2024-03-15".
  const int year = date % 10000;
  const int day = (date / 10000) % 100;
  const int month = date / 1000000;
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

void ResetSchedule() {
  // Must come before the state is replaced, which would otherwise lose the handle of a CSV file
  // still open.
  ScheduleDiscard();
  SCHEDULE = ScheduleState{};
}

int ScheduleBegin(const std::string& path, bool replace, int places) {
  TRACEPROC("FASCHED: ScheduleBegin%");
  ResetSchedule();
  SCHEDULE.Path = path;
  SCHEDULE.Replace = replace;
  SCHEDULE.Places = places;
  // Set before the checks, so that after a failed start the recorded error still makes
  // ScheduleAsset skip its assets and ScheduleEnd return the errno.
  SCHEDULE.Format = ScheduleFormatOf(path);
  if (SCHEDULE.Format == ScheduleFormat::None)
    return Fail(EINVAL, "the schedule " + path + " is neither .csv, .xlsx nor .html");
  std::string reason;
  const int err = HostFileCheck(path, replace, reason);
  if (err != 0) return Fail(err, "the schedule cannot be written: " + reason);
  int status = 0;
  // The web page has no step here: its writer is called only from ScheduleEnd.
  if (SCHEDULE.Format == ScheduleFormat::Csv) status = CsvBegin();
  else if (SCHEDULE.Format == ScheduleFormat::Xlsx) status = XlsxBegin();
  if (status != 0) return Fail(status, "the schedule " + path + " cannot be created: " + HostFileErrorText(status));
  return 0;
}

void ScheduleAsset(const AssetResult& asset) {
  auto& S = SCHEDULE;
  if (S.Format == ScheduleFormat::None || S.Error != 0) return;
  ++S.Assets;
  const std::string reason = LeftOutReason(asset);
  if (!reason.empty()) {
    ++S.LeftOutCount;
    if (S.LeftOut.size() < MaxLeftOutListed) S.LeftOut.push_back({Trim(asset.Number), reason});
  }
  // The web page takes only the counts and the list of assets left out, both updated above.
  if (S.Format == ScheduleFormat::Html) return;
  const size_t n = ScheduleRowsOf(asset, S.AssetRows);
  const int err = S.Format == ScheduleFormat::Csv ? CsvRows(S.AssetRows, n) : XlsxRows(S.AssetRows, n);
  if (err != 0) Fail(err, "the schedule " + S.Path + " could not be written: " + HostFileErrorText(err));
  S.Rows += static_cast<int64_t>(n);
}

bool ScheduleTakesWorkers() {
  return SCHEDULE.Format == ScheduleFormat::Csv || SCHEDULE.Format == ScheduleFormat::Html;
}

namespace {
SchedulePart PART;  // in a worker: the counts of its chunk so far
// Offset in the worker's CSV file at which the current chunk starts, set by ScheduleStartPart and
// read by ScheduleEndPart.
int64_t PartFrom = 0;
}  // namespace

void ScheduleStartWorker(int fd) {
  auto& S = SCHEDULE;
  // The main process's file (and its buffered header) stays the main
  // process's.
  S.Csv = HostFile{};
  S.Csv.Fd = fd;
}

// The error is cleared too, as it was already handed back with the previous part. Csv.Bytes runs
// on over the chunks: if one ends at 5000, the next part has From 5000.
void ScheduleStartPart() {
  auto& S = SCHEDULE;
  S.Assets = 0;
  S.Rows = 0;
  S.LeftOutCount = 0;
  S.LeftOut.clear();
  S.Error = 0;
  S.ErrorText.clear();
  S.Csv.Error = 0;
  PartFrom = S.Csv.Bytes;
}

SchedulePart ScheduleEndPart() {
  auto& S = SCHEDULE;
  if (S.Format == ScheduleFormat::Csv && S.Error == 0) {
    // The main process reads these rows from the file itself, so they must leave the buffer before
    // the part is handed back.
    const int err = HostFileWriteOut(S.Csv);
    if (err != 0) Fail(err, "the schedule " + S.Path + " could not be written: " + HostFileErrorText(err));
  }
  SchedulePart p;
  p.Assets = S.Assets;
  p.Rows = S.Rows;
  p.LeftOutCount = S.LeftOutCount;
  p.LeftOut = S.LeftOut;
  p.Error = S.Error;
  p.ErrorText = S.ErrorText;
  p.From = PartFrom;
  p.Bytes = S.Csv.Bytes - PartFrom;
  return p;
}

// Rows are appended in the order of the calls, so the parts must come in chunk order.
void ScheduleAddPart(const SchedulePart& part, int fd) {
  auto& S = SCHEDULE;
  if (S.Format == ScheduleFormat::None || S.Error != 0) return;
  S.Assets += part.Assets;
  S.Rows += part.Rows;
  S.LeftOutCount += part.LeftOutCount;
  // Each part may bring a full list, so the cap is applied again here; taken in order, the first
  // 1000 of the run remain.
  for (const LeftOutAsset& a : part.LeftOut)
    if (S.LeftOut.size() < MaxLeftOutListed) S.LeftOut.push_back(a);
  if (part.Error != 0) {
    Fail(part.Error, part.ErrorText);
    return;
  }
  if (S.Format != ScheduleFormat::Csv) return;
  std::string piece;
  for (int64_t done = 0; done < part.Bytes && S.Error == 0;) {
    // Copies at most 1 MiB at a time: 2,500,000 bytes take two full pieces and one of 402,848. A
    // short read is fine, as the next read starts after the bytes received.
    piece.resize(static_cast<size_t>(std::min<int64_t>(part.Bytes - done, 1 << 20)));
    const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(part.From + done));
    if (got <= 0) {
      // A read of 0 bytes means the file ends before the part does. It sets no errno, so EIO
      // stands in.
      const int err = got < 0 ? errno : EIO;
      Fail(err, "the schedule " + S.Path + " could not be written: " + HostFileErrorText(err));
      break;
    }
    piece.resize(static_cast<size_t>(got));
    const int err = HostFileAppend(S.Csv, piece);
    if (err != 0) Fail(err, "the schedule " + S.Path + " could not be written: " + HostFileErrorText(err));
    done += got;
  }
}

int ScheduleEnd() {
  TRACEPROC("FASCHED: ScheduleEnd%");
  auto& S = SCHEDULE;
  // Reached when no schedule was begun, when the extension was refused (its errno is returned), or
  // on a second call after success, which returns 0.
  if (S.Format == ScheduleFormat::None) return S.Error;
  // An empty run counts as a failure, so an existing file at the target is not replaced by one
  // without assets.
  if (S.Error == 0 && S.Assets == 0)
    Fail(ENODATA, "no asset of the range was projected: the schedule " + S.Path + " was not written");
  if (S.Error != 0) {
    ScheduleDiscard();
    return S.Error;
  }
  int err = 0;
  if (S.Format == ScheduleFormat::Csv) err = CsvEnd();
  else if (S.Format == ScheduleFormat::Xlsx) err = XlsxEnd();
  else err = HtmlEnd();
  if (err != 0) {
    ScheduleDiscard();
    return Fail(err, "the schedule " + S.Path + " could not be written: " + HostFileErrorText(err));
  }
  // Closes the schedule to further assets, while the counts and the list of assets left out stay
  // readable.
  S.Format = ScheduleFormat::None;
  return 0;
}

// Runs whatever the format and also when nothing is open, as ResetSchedule calls it before each
// start. Error and ErrorText are left alone, so ScheduleEnd can still return them afterwards.
void ScheduleDiscard() {
  HostFileDiscard(SCHEDULE.Csv);
  XlsxDiscard();
}
