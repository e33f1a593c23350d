// The schedule as a workbook (libxlsxwriter): one sheet per page of the
// report with its three rows by year, the per-asset schedule (continued on
// further sheets past the format's 1,048,576 rows), and the assets left out.
// Amounts are numbers rounded to the entity's decimals and shown with them
// and thousands separators; dates are dates; every sheet's header row stays
// frozen.
//
// The library writes the whole file when the workbook is closed, under the
// temporary name beside the target; the file gets its name only when the
// close succeeded and the file has been read back whole (see WorkbookWhole:
// the library does not report a failed write of its working files). The schedule's rows are written as the assets come, in
// the library's constant-memory mode (each row goes to a temporary file of
// the library at once), so the run's memory does not grow with the entity.
#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "projection/picture.h"
#include "projection/schedule.h"
#include "util/util.h"

long XlsxSheetRows = LXW_ROW_MAX;

namespace {
struct Workbook {
  lxw_workbook* Book = nullptr;
  std::string Temp;
  std::string TmpDir;        // where the library keeps its working files
  lxw_worksheet* Pages[4] = {};
  lxw_worksheet* Schedule = nullptr;
  int Sheets = 0;            // schedule sheets so far
  lxw_row_t Row = 0;         // next row of the current schedule sheet
  lxw_format* Header = nullptr;
  lxw_format* Amount = nullptr;
  lxw_format* Date = nullptr;
  lxw_format* Whole = nullptr;
  bool Failed = false;
};
Workbook WB;

// Reading the workbook back: the library keeps each sheet's rows in a
// working file of its own and does not notice when writing that file fails
// (a full disk, a file size limit): the sheet then silently lacks rows. So
// the finished file is read back, each sheet inflated, and every schedule
// sheet must end as a sheet ends and hold the last row written to it.
struct ZipReader {
  FILE* F = nullptr;
  uint8_t In[1 << 16];
  uint8_t Out[1 << 16];
};

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Inflates the entry whose data starts at the reader's position; the last
// bytes of its text are kept in tail. False when the data is no whole
// deflate stream.
bool InflateEntry(ZipReader& z, std::string& tail, uint64_t& consumed) {
  z_stream st = {};
  if (inflateInit2(&st, -MAX_WBITS) != Z_OK) return false;
  const long start = std::ftell(z.F);
  int rc = Z_OK;
  consumed = 0;
  while (rc != Z_STREAM_END) {
    const size_t n = std::fread(z.In, 1, sizeof z.In, z.F);
    if (n == 0) break;
    st.next_in = z.In;
    st.avail_in = static_cast<uInt>(n);
    while (st.avail_in > 0 && rc != Z_STREAM_END) {
      st.next_out = z.Out;
      st.avail_out = sizeof z.Out;
      rc = inflate(&st, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) {
        inflateEnd(&st);
        return false;
      }
      tail.append(reinterpret_cast<char*>(z.Out), sizeof z.Out - st.avail_out);
      if (tail.size() > (1 << 17)) tail.erase(0, tail.size() - (1 << 16));
    }
  }
  consumed = st.total_in;
  inflateEnd(&st);
  std::fseek(z.F, start + static_cast<long>(consumed), SEEK_SET);
  return rc == Z_STREAM_END;
}

// Whether each sheet named in lastRows ("xl/worksheets/sheet4.xml") is in
// the file, ends as a sheet ends and holds its last row.
bool WorkbookWhole(const std::string& path, const std::map<std::string, unsigned long>& lastRows) {
  ZipReader z;
  z.F = std::fopen(path.c_str(), "rb");
  if (z.F == nullptr) return false;
  size_t found = 0;
  bool whole = true;
  uint8_t h[30];
  while (whole && std::fread(h, 1, 30, z.F) == 30 && Le(h, 4) == 0x04034b50) {
    const uint32_t flags = Le(h + 6, 2), method = Le(h + 8, 2);
    const uint32_t nameLen = Le(h + 26, 2), extraLen = Le(h + 28, 2);
    std::string name(nameLen, '\0');
    if (std::fread(name.data(), 1, nameLen, z.F) != nameLen || std::fseek(z.F, extraLen, SEEK_CUR) != 0) break;
    std::string tail;
    uint64_t consumed = 0;
    if (method != 8 || !InflateEntry(z, tail, consumed)) {
      whole = false;
      break;
    }
    if (flags & 8) {  // a data descriptor follows: [signature] crc, sizes of 4 or 8 bytes
      uint8_t d[24];
      const long at = std::ftell(z.F);
      if (std::fread(d, 1, 24, z.F) < 12) break;
      const int skip = Le(d, 4) == 0x08074b50 ? 4 : 0;
      const bool small = Le(d + skip + 4, 4) == static_cast<uint32_t>(consumed);
      std::fseek(z.F, at + skip + 4 + (small ? 8 : 16), SEEK_SET);
    }
    const auto it = lastRows.find(name);
    if (it == lastRows.end()) continue;
    ++found;
    const auto end = tail.find_last_not_of(" \r\n");
    const std::string ending = "</worksheet>";
    const bool closed = end != std::string::npos && end + 1 >= ending.size() &&
                        tail.compare(end + 1 - ending.size(), ending.size(), ending) == 0;
    const bool lastRow = tail.find("<row r=\"" + std::to_string(it->second) + "\"") != std::string::npos;
    whole = closed && lastRow;
  }
  std::fclose(z.F);
  return whole && found == lastRows.size();
}

const char* const PageSheetNames[4] = {"", "Page 1 BK-FD", "Page 2 FD-AMT", "Page 3 AMT items"};

void HeaderRow(lxw_worksheet* sheet, const std::vector<std::string>& names) {
  for (size_t c = 0; c < names.size(); ++c)
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), names[c].c_str(), WB.Header);
  worksheet_freeze_panes(sheet, 1, 0);
}

lxw_worksheet* NewScheduleSheet() {
  ++WB.Sheets;
  const std::string name = WB.Sheets == 1 ? "Schedule" : "Schedule " + std::to_string(WB.Sheets);
  lxw_worksheet* sheet = workbook_add_worksheet(WB.Book, name.c_str());
  if (sheet == nullptr) return nullptr;
  std::vector<std::string> names;
  for (int c = 0; c < SC_Count; ++c) {
    const ScheduleColumn& col = ScheduleColumns[c];
    lxw_format* fmt = col.Kind == CellKind::Amount ? WB.Amount : col.Kind == CellKind::Date ? WB.Date : nullptr;
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), col.Width, fmt);
    names.push_back(col.Header);
  }
  HeaderRow(sheet, names);
  WB.Row = 1;
  return sheet;
}

lxw_datetime DateOf(int32_t mmddyyyy) {
  lxw_datetime d = {};
  d.year = mmddyyyy % 10000;
  d.month = mmddyyyy / 1000000;
  d.day = (mmddyyyy / 10000) % 100;
  return d;
}

double Rounded(double v, int places) {
  double r = BRound(v, places);
  return CompareTolerant(r, 0) == 0 ? 0 : r;
}

int WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const ScheduleCell& cell, CellKind kind) {
  if (cell.Empty) return 0;
  lxw_error e = LXW_NO_ERROR;
  switch (kind) {
    case CellKind::Text:
      e = worksheet_write_string(sheet, row, col, cell.Text.c_str(), nullptr);
      break;
    case CellKind::Date: {
      if (ScheduleIsoDate(cell.Date).empty()) break;  // an impossible date is left empty
      lxw_datetime d = DateOf(cell.Date);
      e = worksheet_write_datetime(sheet, row, col, &d, WB.Date);
      break;
    }
    case CellKind::Whole:
      e = worksheet_write_number(sheet, row, col, Rounded(cell.Value, 0), WB.Whole);
      break;
    case CellKind::Amount:
      e = worksheet_write_number(sheet, row, col, Rounded(cell.Value, SCHEDULE.Places), WB.Amount);
      break;
  }
  return e == LXW_NO_ERROR ? 0 : EIO;
}

void WritePageSheet(const PicturePage& page) {
  lxw_worksheet* sheet = WB.Pages[page.Page];
  worksheet_set_column(sheet, 0, 0, 8, nullptr);
  worksheet_set_column(sheet, 1, 3, 40, WB.Amount);
  HeaderRow(sheet, {"Year", page.RowNames[0], page.RowNames[1], page.RowNames[2]});
  if (!page.Message.empty()) {
    worksheet_write_string(sheet, 1, 0, page.Message.c_str(), nullptr);
    return;
  }
  for (size_t i = 0; i < page.Years.size(); ++i) {
    const lxw_row_t r = static_cast<lxw_row_t>(i + 1);
    worksheet_write_number(sheet, r, 0, page.Years[i], WB.Whole);
    for (int k = 0; k < 3; ++k)
      worksheet_write_number(sheet, r, static_cast<lxw_col_t>(k + 1), Rounded(page.Rows[k][i], SCHEDULE.Places),
                             WB.Amount);
  }
}

void WriteLeftOutSheet(const ReportPicture& pic) {
  lxw_worksheet* sheet = workbook_add_worksheet(WB.Book, "Left out");
  if (sheet == nullptr) return;
  worksheet_set_column(sheet, 0, 0, 14, nullptr);
  worksheet_set_column(sheet, 1, 1, 70, nullptr);
  HeaderRow(sheet, {"Asset", "Reason"});
  lxw_row_t r = 1;
  for (const LeftOutAsset& a : pic.LeftOut) {
    worksheet_write_string(sheet, r, 0, Utf8OfCp437(a.Number).c_str(), nullptr);
    worksheet_write_string(sheet, r, 1, Utf8OfCp437(a.Reason).c_str(), nullptr);
    ++r;
  }
  if (pic.LeftOutCount > static_cast<int64_t>(pic.LeftOut.size())) {
    const std::string more = "and " + std::to_string(pic.LeftOutCount - static_cast<int64_t>(pic.LeftOut.size())) +
                             " more (see the schedule's notes)";
    worksheet_write_string(sheet, r, 0, more.c_str(), nullptr);
  }
}
}  // namespace

int XlsxBegin() {
  WB = Workbook{};
  WB.Temp = HostFileTempName(SCHEDULE.Path);
  std::remove(WB.Temp.c_str());
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  // The library's working files go on the disk the workbook is written to.
  const auto slash = SCHEDULE.Path.rfind('/');
  WB.TmpDir = slash == std::string::npos ? "." : slash == 0 ? "/" : SCHEDULE.Path.substr(0, slash);
  options.tmpdir = WB.TmpDir.data();
  WB.Book = workbook_new_opt(WB.Temp.c_str(), &options);
  if (WB.Book == nullptr) return ENOMEM;
  WB.Header = workbook_add_format(WB.Book);
  format_set_bold(WB.Header);
  format_set_text_wrap(WB.Header);
  WB.Amount = workbook_add_format(WB.Book);
  format_set_num_format(WB.Amount, SCHEDULE.Places == 0 ? "#,##0" : "#,##0.00");
  WB.Date = workbook_add_format(WB.Book);
  format_set_num_format(WB.Date, "yyyy-mm-dd");
  WB.Whole = workbook_add_format(WB.Book);
  format_set_num_format(WB.Whole, "0");
  for (int p = 1; p <= 3; ++p) {
    WB.Pages[p] = workbook_add_worksheet(WB.Book, PageSheetNames[p]);
    if (WB.Pages[p] == nullptr) return ENOMEM;
  }
  WB.Schedule = NewScheduleSheet();
  return WB.Schedule == nullptr ? ENOMEM : 0;
}

int XlsxRows(const std::vector<ScheduleRow>& rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ScheduleRow& row = rows[i];
    if (WB.Row >= static_cast<lxw_row_t>(XlsxSheetRows)) {
      WB.Schedule = NewScheduleSheet();
      if (WB.Schedule == nullptr) return ENOMEM;
    }
    for (int c = 0; c < SC_Count; ++c)
      if (WriteCell(WB.Schedule, WB.Row, static_cast<lxw_col_t>(c), row[c], ScheduleColumns[c].Kind) != 0)
        return EIO;
    ++WB.Row;
  }
  return 0;
}

int XlsxEnd() {
  const ReportPicture pic = PictureOfRun();
  for (int p = 1; p <= 3; ++p) WritePageSheet(pic.Pages[p]);
  WriteLeftOutSheet(pic);
  const lxw_error closed = workbook_close(WB.Book);
  WB.Book = nullptr;
  // Sheets 1 to 3 are the pages; the schedule's sheets follow in order.
  std::map<std::string, unsigned long> lastRows;
  for (int k = 1; k <= WB.Sheets; ++k)
    lastRows["xl/worksheets/sheet" + std::to_string(3 + k) + ".xml"] =
        k < WB.Sheets ? static_cast<unsigned long>(XlsxSheetRows) : static_cast<unsigned long>(WB.Row);
  if (closed == LXW_NO_ERROR && !WorkbookWhole(WB.Temp, lastRows)) {
    std::remove(WB.Temp.c_str());
    return ENOSPC;
  }
  if (closed != LXW_NO_ERROR) {
    std::remove(WB.Temp.c_str());
    // The library reports a file it could not write completely as an error
    // of creating the file; a full disk is the usual cause.
    return closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_ZIP_FILE_OPERATION ? ENOSPC : EIO;
  }
  const int err = HostFileAdopt(WB.Temp, SCHEDULE.Path, SCHEDULE.Replace);
  WB.Temp.clear();  // named or removed
  return err;
}

void XlsxDiscard() {
  if (WB.Book != nullptr) {
    // The library has no way to drop a workbook without writing it: it is
    // closed into the temporary name and removed.
    workbook_close(WB.Book);
    WB.Book = nullptr;
  }
  if (!WB.Temp.empty()) std::remove(WB.Temp.c_str());
  WB.Temp.clear();
}
