// The picture of the projection, from the run or from a report data file.
#include "projection/picture.h"

#include <cstdlib>
#include <sstream>

#include "database/entity.h"
#include "projection/pages.h"
#include "projection/project.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {
std::string Trim(const std::string& s) { return QPTRIM(s); }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// A number of the report: digits with a sign and a point; an amount too
// large for its field has "%" in front.
bool NumberToken(std::string t, double& v) {
  if (!t.empty() && t[0] == '%') t.erase(0, 1);
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end != nullptr && *end == '\0' && t.find_first_not_of("-.0123456789") == std::string::npos;
}

bool NumberLine(const std::string& line, std::vector<double>& values, bool& decimals) {
  values.clear();
  for (const std::string& t : Tokens(line)) {
    double v = 0;
    if (!NumberToken(t, v)) return false;
    if (t.find('.') != std::string::npos) decimals = true;
    values.push_back(v);
  }
  return values.size() == 8;
}

// The text after label up to the next run of two blanks (or the line's end).
std::string FieldAfter(const std::string& line, const std::string& label, size_t width = std::string::npos) {
  const auto at = line.find(label);
  if (at == std::string::npos) return "";
  std::string rest = line.substr(at + label.size());
  if (width != std::string::npos) return rest.substr(0, width);
  const auto gap = rest.find("  ");
  return gap == std::string::npos ? rest : rest.substr(0, gap);
}

// The heading lines of a page; the page number, 0 when the lines are no
// heading.
int ReadHeading(const std::vector<std::string>& lines, size_t& i, ReportHeadingTexts& h) {
  int page = 0;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (Trim(l) == "YEAR") {
      ++i;
      return page;
    }
    if (StartsWith(l, "ENTITY: ")) h.EntityName = l.substr(8);
    if (l.find("ENTITY NO: ") != std::string::npos) h.EntityNo = Trim(FieldAfter(l, "ENTITY NO: "));
    if (l.find("TAX ID: ") != std::string::npos) h.TaxId = FieldAfter(l, "TAX ID: ", 12);
    if (l.find("DATE: ") != std::string::npos) h.RunDate = Trim(FieldAfter(l, "DATE: "));
    if (l.find("YEAR END: ") != std::string::npos) h.YearEnd = Trim(FieldAfter(l, "YEAR END: "));
    if (l.find("TIME: ") != std::string::npos) h.RunTime = Trim(FieldAfter(l, "TIME: "));
    if (StartsWith(l, "BOOK: ")) h.Books = FieldAfter(l, "BOOK: ", 30);
    if (l.find("PAGE: ") != std::string::npos) page = std::atoi(FieldAfter(l, "PAGE: ").c_str());
  }
  return 0;
}

// The legend, then the message or the blocks of one page.
bool ReadPageBody(const std::vector<std::string>& lines, size_t& i, PicturePage& page, bool& decimals) {
  std::vector<std::string> legend;
  for (; i < lines.size() && legend.size() < 4; ++i)
    if (!Trim(lines[i]).empty()) legend.push_back(Trim(lines[i]));
  if (legend.size() < 4) return false;
  page.RowNames[0] = legend[0];
  page.RowNames[1] = legend[1];
  page.RowNames[2] = legend[3];
  std::vector<double> years, r1, r2, r3;
  for (; i < lines.size() && lines[i] != "\f"; ++i) {
    const std::string t = Trim(lines[i]);
    if (t.empty()) continue;
    if (StartsWith(t, "NO ") && t.find("FOUND IN RANGE.") != std::string::npos) {
      page.Message = t;
      continue;
    }
    bool yearDecimals = false;
    if (i + 4 >= lines.size() || !NumberLine(lines[i], years, yearDecimals) || yearDecimals) return false;
    if (!NumberLine(lines[i + 1], r1, decimals) || !NumberLine(lines[i + 2], r2, decimals) ||
        !NumberLine(lines[i + 4], r3, decimals))
      return false;
    for (int j = 0; j < 8; ++j) {
      page.Years.push_back(static_cast<int>(years[j]));
      page.Rows[0].push_back(r1[j]);
      page.Rows[1].push_back(r2[j]);
      page.Rows[2].push_back(r3[j]);
    }
    i += 4;
  }
  return true;
}
}  // namespace

void FinishPicture(ReportPicture& picture) {
  for (int p = 1; p <= 3; ++p) {
    PicturePage& page = picture.Pages[p];
    page.Cumulative.clear();
    if (p == 3) continue;
    double running = 0;
    for (double d : page.Rows[2]) page.Cumulative.push_back(running += d);
  }
}

ReportPicture PictureOfRun() {
  ReportPicture pic;
  pic.Heading = ReportHeading();
  pic.Places = CompareTolerant(NumValue(DecimalPlacesSetting), 0) == 0 ? 0 : 2;
  pic.Projected = SCHEDULE.Assets > 0;
  for (int p = 1; p <= 3; ++p) {
    const PageFigures f = ReportPage(p);
    PicturePage& page = pic.Pages[p];
    page.Page = p;
    for (int k = 0; k < 3; ++k) page.RowNames[k] = f.RowNames[k];
    page.Message = f.Message;
    for (int y = 1; y <= f.Years; ++y) {
      page.Years.push_back(static_cast<int>(f.FirstYear) + y - 1);
      for (int k = 0; k < 3; ++k) page.Rows[k].push_back((*f.Row[k])(y));
    }
  }
  pic.LeftOut = SCHEDULE.LeftOut;
  pic.LeftOutCount = SCHEDULE.LeftOutCount;
  FinishPicture(pic);
  return pic;
}

int PictureOfReportText(const std::string& text, ReportPicture& picture, std::string& reason) {
  picture = ReportPicture{};
  const std::vector<std::string> lines = Lines(text);
  bool decimals = false;
  int pages = 0;
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i] != "\f") {
      ++i;
      continue;
    }
    ++i;
    if (i >= lines.size()) break;  // the final form feed
    const int n = ReadHeading(lines, i, picture.Heading);
    if (n != pages + 1 || n > 3) {
      reason = "it is not a FAS-96 projection report (page " + std::to_string(pages + 1) + " not found)";
      return 1;
    }
    PicturePage& page = picture.Pages[n];
    page.Page = n;
    if (!ReadPageBody(lines, i, page, decimals)) {
      reason = "page " + std::to_string(n) + " of the report cannot be read";
      return 1;
    }
    pages = n;
  }
  if (pages == 0) {
    reason = "the report holds no pages (no asset was in the range)";
    return 1;
  }
  if (pages != 3) {
    reason = "the report ends after page " + std::to_string(pages);
    return 1;
  }
  picture.Places = decimals ? 2 : 0;
  picture.Projected = true;
  FinishPicture(picture);
  return 0;
}
