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

void PrintBlocks(const DblArray& row1, const DblArray& row2, const DblArray& row3,
                 const std::vector<const DblArray*>& tested) {
  SetYearLabels(tested);
  std::string dashes;
  for (int j = 0; j < 8; ++j) {
    dashes.resize(FieldColumns[j] - 1, ' ');
    dashes += "-------------";
  }
  for (int k = 1; k <= 8; ++k) {
    const int first = (k - 1) * 8 + 1;
    if (CompareTolerant(Projection.YearLabel(first), 0) == 0) return;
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
  static const char* const texts[4] = {"TOTAL DEPRECIATION BY BK METHOD", "TOTAL DEPRECIATION BY FD METHOD",
                                       "---------------------------------------", "TOTAL DIFFERENCE"};
  static const int cols[4] = {45, 45, 41, 52};
  PrintLegend(texts, cols);
}

void Page2Hdr() {
  TRACEPROC("FAPROPRT: Page2Hdr");
  Projection.PageNo = 2;
  CommonPgHdr();
  static const char* const texts[4] = {"TOTAL DEPR BY FD METHOD - AMT ASSETS", "TOTAL ALLOWABLE AMT DEPRECIATION",
                                       "-----------------------------------------",
                                       "COMBINED AMT PREFERENCE & ADJUSTMENT"};
  static const int cols[4] = {43, 45, 41, 43};
  PrintLegend(texts, cols);
}

void Page3Hdr() {
  TRACEPROC("FAPROPRT: Page3Hdr");
  Projection.PageNo = 3;
  CommonPgHdr();
  static const char* const texts[4] = {"TOTAL AMT PREFERENCE AMOUNT", "TOTAL AMT ADJUSTMENT AMOUNT",
                                       "-----------------------------------------",
                                       "COMBINED AMT PREFERENCE & ADJUSTMENT"};
  static const int cols[4] = {47, 47, 41, 43};
  PrintLegend(texts, cols);
}

void PrintControl() {
  TRACEPROC("FAPROPRT: PrintControl");
  auto& P = Projection;
  const std::string field = CompareTolerant(NumValue(DecimalPlacesSetting), 0) == 0 ? WholePicture : DecimalPicture;
  P.AmountPicture = field;

  Page1Hdr();
  if (P.Book1Found == 0) PrintNoneFound("NO REGULAR TAX ASSET FOUND IN RANGE.");
  else if (P.Book2Found == 0) PrintNoneFound("NO ACCOUNTING BOOK ASSET FOUND IN RANGE.");
  else PrintBlocks(P.BkTotal, P.FdTotalBk, P.BkDiff, {&P.BkTotal, &P.FdTotalBk});

  Page2Hdr();
  if (P.Book1Found == 0) PrintNoneFound("NO REGULAR TAX ASSET FOUND IN RANGE.");
  else if (P.Book3Found == 0) PrintNoneFound("NO ALT MIN ASSET FOUND IN RANGE.");
  else PrintBlocks(P.FdTotalAmt, P.AmtTotal, P.AmtDiff, {&P.FdTotalAmt, &P.AmtTotal});

  Page3Hdr();
  if (P.Book1Found == 0) PrintNoneFound("NO REGULAR TAX ASSET FOUND IN RANGE.");
  else if (P.Book3Found == 0) PrintNoneFound("NO ALT MIN ASSET FOUND IN RANGE.");
  else PrintBlocks(P.PrefTotal, P.AdjTotal, P.CombinedTotal, {&P.PrefTotal, &P.AdjTotal, &P.CombinedTotal});
}
