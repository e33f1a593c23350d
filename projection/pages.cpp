// Report pages: legends, year labels, blocks of eight years, amount rows.
#include "projection/pages.h"

#include <cstdio>
#include <vector>

#include "database/entity.h"
#include "database/runtime/trace.h"
#include "projection/heading.h"
#include "projection/output.h"
#include "projection/project.h"
#include "util/numtext.h"

namespace {
constexpr const char* WholePicture = "#############";
constexpr const char* DecimalPicture = "##########.##";
constexpr int FieldColumns[8] = {2, 17, 32, 47, 62, 77, 92, 107};

// A text placed at a column of an otherwise empty line.
std::string AtColumn(int col, const std::string& text) { return std::string(col - 1, ' ') + text; }

// The legends of the three pages: texts and their columns; lines 1, 2 and 4
// name the rows of every block.
struct Legend {
  const char* Texts[4];
  int Cols[4];
};
constexpr Legend Legends[4] = {
    {},
    {{"TOTAL DEPRECIATION BY BK METHOD", "TOTAL DEPRECIATION BY FD METHOD", "---------------------------------------",
      "TOTAL DIFFERENCE"},
     {45, 45, 41, 52}},
    {{"TOTAL DEPR BY FD METHOD - AMT ASSETS", "TOTAL ALLOWABLE AMT DEPRECIATION",
      "-----------------------------------------", "COMBINED AMT PREFERENCE & ADJUSTMENT"},
     {43, 45, 41, 43}},
    {{"TOTAL AMT PREFERENCE AMOUNT", "TOTAL AMT ADJUSTMENT AMOUNT", "-----------------------------------------",
      "COMBINED AMT PREFERENCE & ADJUSTMENT"},
     {47, 47, 41, 43}},
};

void PrintLegend(const char* const texts[4], const int cols[4]) {
  for (int i = 0; i < 4; ++i) RptPrint(AtColumn(cols[i], texts[i]));
  RptPrint("");
}

void PrintNoneFound(const char* text) {
  RptPrint("");
  RptPrint("");
  RptPrint(AtColumn(10, text));
}

bool AllZeroAt(const std::vector<const DblArray*>& tested, int i) {
  for (const DblArray* a : tested)
    if (CompareTolerant((*a)(i), 0) != 0) return false;
  return true;
}

// Labels run to the end of the block of eight holding the first year whose
// tested totals are all 0, or over all 64 years when there is none.
void SetYearLabels(const std::vector<const DblArray*>& tested) {
  for (int i = 1; i <= ProjYears; ++i) Projection.YearLabel(i) = 0;
  bool zeroSeen = false;
  for (int i = 1; i <= ProjYears; ++i) {
    if (AllZeroAt(tested, i)) zeroSeen = true;
    Projection.YearLabel(i) = Projection.FirstYear + i - 1;
    if (zeroSeen && i % 8 == 0) break;
  }
}

void PrintBlocks(const DblArray& row1, const DblArray& row2, const DblArray& row3, int years) {
  std::string dashes;
  for (int j = 0; j < 8; ++j) {
    dashes.resize(FieldColumns[j] - 1, ' ');
    dashes += "-------------";
  }
  for (int first = 1; first <= years; first += 8) {
    RptPrint(YearLine(first));
    RptPrint(AmountRow(row1, first));
    RptPrint(AmountRow(row2, first));
    RptPrint(dashes);
    RptPrint(AmountRow(row3, first));
    RptPrint("");
  }
}
}  // namespace

std::string PictureField(double value, const std::string& field) {
  const bool decimals = field.find('.') != std::string::npos;
  const int places = decimals ? 2 : 0;
  double rounded = BRound(value, places);
  if (CompareTolerant(rounded, 0) == 0) rounded = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, decimals ? "%.2f" : "%.0f", rounded);
  std::string text = buf;
  if (text == "-0" || text == "-0.00") text = text.substr(1);
  const std::size_t width = field.size();
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string AmountRow(const DblArray& row, int first) {
  std::string line;
  for (int j = 0; j < 8; ++j) {
    // Each field is followed by a blank; a field that overflowed pushes the
    // rest of the row to the right instead of breaking the line.
    const int col = FieldColumns[j];
    if (static_cast<int>(line.size()) < col - 1) line.append(col - 1 - line.size(), ' ');
    line += PictureField(row(first + j), Projection.AmountPicture);
    if (j < 7) line += ' ';
  }
  return line;
}

std::string YearLine(int first) {
  std::string line;
  for (int j = 0; j < 8; ++j) {
    RptTab(line, 6 + 15 * j);
    line += NumText(Projection.YearLabel(first) + j) + " ";
  }
  return line;
}

void Page1Hdr() {
  TRACEPROC("FAPROPRT: Page1Hdr");
  Projection.PageNo = 1;
  CommonPgHdr();
  PrintLegend(Legends[1].Texts, Legends[1].Cols);
}

void Page2Hdr() {
  TRACEPROC("FAPROPRT: Page2Hdr");
  Projection.PageNo = 2;
  CommonPgHdr();
  PrintLegend(Legends[2].Texts, Legends[2].Cols);
}

void Page3Hdr() {
  TRACEPROC("FAPROPRT: Page3Hdr");
  Projection.PageNo = 3;
  CommonPgHdr();
  PrintLegend(Legends[3].Texts, Legends[3].Cols);
}

PageFigures ReportPage(int page) {
  TRACEPROC("FAPROPRT: ReportPage");
  auto& P = Projection;
  PageFigures f;
  f.Page = page;
  f.FirstYear = P.FirstYear;
  const Legend& legend = Legends[page];
  f.RowNames[0] = legend.Texts[0];
  f.RowNames[1] = legend.Texts[1];
  f.RowNames[2] = legend.Texts[3];
  if (P.Book1Found == 0) f.Message = "NO REGULAR TAX ASSET FOUND IN RANGE.";
  else if (page == 1 && P.Book2Found == 0) f.Message = "NO ACCOUNTING BOOK ASSET FOUND IN RANGE.";
  else if (page != 1 && P.Book3Found == 0) f.Message = "NO ALT MIN ASSET FOUND IN RANGE.";
  if (page == 1) f.Row[0] = &P.BkTotal, f.Row[1] = &P.FdTotalBk, f.Row[2] = &P.BkDiff;
  else if (page == 2) f.Row[0] = &P.FdTotalAmt, f.Row[1] = &P.AmtTotal, f.Row[2] = &P.AmtDiff;
  else f.Row[0] = &P.PrefTotal, f.Row[1] = &P.AdjTotal, f.Row[2] = &P.CombinedTotal;
  if (!f.Message.empty()) return f;
  // The zero test: pages 1 and 2 look at their first two rows, page 3 at
  // all three (preferences and adjustments that cancel are no zero year).
  std::vector<const DblArray*> tested = {f.Row[0], f.Row[1]};
  if (page == 3) tested.push_back(f.Row[2]);
  SetYearLabels(tested);
  // A block whose first label is 0 ends the page.
  for (int first = 1; first <= ProjYears; first += 8) {
    if (CompareTolerant(P.YearLabel(first), 0) == 0) break;
    f.Years = first + 7;
  }
  return f;
}

void PrintControl() {
  TRACEPROC("FAPROPRT: PrintControl");
  auto& P = Projection;
  const std::string field = CompareTolerant(NumValue(DecimalPlacesSetting), 0) == 0 ? WholePicture : DecimalPicture;
  P.AmountPicture = field;

  void (*const headers[4])() = {nullptr, Page1Hdr, Page2Hdr, Page3Hdr};
  for (int page = 1; page <= 3; ++page) {
    headers[page]();
    const PageFigures f = ReportPage(page);
    if (!f.Message.empty()) PrintNoneFound(f.Message.c_str());
    else PrintBlocks(*f.Row[0], *f.Row[1], *f.Row[2], f.Years);
  }
}
