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

void AppendCell(std::string& line, const ScheduleCell& cell, CellKind kind) {
  if (cell.Empty) return;
  switch (kind) {
    case CellKind::Text:
      AppendField(line, cell.Text);
      break;
    case CellKind::Date:
      line += ScheduleIsoDate(cell.Date);
      break;
    case CellKind::Whole:
      AppendAmountText(line, cell.Value, 0);
      break;
    case CellKind::Amount:
      AppendAmountText(line, cell.Value, SCHEDULE.Places);
      break;
  }
}

std::string Text;  // the rows of one asset, reused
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

int CsvRows(const std::vector<ScheduleRow>& rows, size_t count) {
  Text.clear();
  for (size_t i = 0; i < count; ++i) {
    const ScheduleRow& row = rows[i];
    for (int c = 0; c < SC_Count; ++c) {
      if (c > 0) Text += ',';
      AppendCell(Text, row[c], ScheduleColumns[c].Kind);
    }
    Text += "\r\n";
  }
  return HostFileAppend(SCHEDULE.Csv, Text);
}

int CsvEnd() { return HostFileCommit(SCHEDULE.Csv); }
