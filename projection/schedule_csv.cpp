// The schedule as CSV: RFC 4180 (CR LF line ends, fields with a comma, a
// quote or a line end quoted, quotes doubled), a header row of the column
// names, dates as YYYY-MM-DD, amounts as plain decimals with the entity's
// decimals (no thousands separators, a leading minus).
#include <string>

#include "projection/schedule.h"
#include "util/numtext.h"

namespace {
void AppendField(std::string& line, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string CellText(const ScheduleCell& cell, CellKind kind) {
  if (cell.Empty) return "";
  switch (kind) {
    case CellKind::Text:
      return cell.Text;
    case CellKind::Date:
      return ScheduleIsoDate(cell.Date);
    case CellKind::Whole:
      return ScheduleAmountText(cell.Value, 0);
    case CellKind::Amount:
      return ScheduleAmountText(cell.Value, SCHEDULE.Places);
  }
  return "";
}
}  // namespace

int CsvBegin() {
  const int err = HostFileCreate(SCHEDULE.Csv, SCHEDULE.Path, SCHEDULE.Replace);
  if (err != 0) return err;
  std::string line;
  for (int c = 0; c < SC_Count; ++c) {
    if (c > 0) line += ',';
    AppendField(line, ScheduleColumns[c].Header);
  }
  line += "\r\n";
  return HostFileAppend(SCHEDULE.Csv, line);
}

int CsvRows(const std::vector<ScheduleRow>& rows) {
  std::string text;
  for (const ScheduleRow& row : rows) {
    for (int c = 0; c < SC_Count; ++c) {
      if (c > 0) text += ',';
      AppendField(text, CellText(row[c], ScheduleColumns[c].Kind));
    }
    text += "\r\n";
  }
  return HostFileAppend(SCHEDULE.Csv, text);
}

int CsvEnd() { return HostFileCommit(SCHEDULE.Csv); }
