// The web page of the projection: tables and SVG charts drawn here, in one
// file that needs nothing from elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/hostfile/hostfile.h"
#include "platform/screen/screen.h"
#include "projection/picture.h"
#include "util/util.h"

namespace {
const char* const PageTitles[4] = {"", "Page 1: accounting book against regular-tax book",
                                   "Page 2: regular-tax book against AMT book", "Page 3: AMT preference and adjustment items"};

// Colours of the series: one per role, the same in every chart.
struct Series {
  std::string Name;
  const char* Colour;
  const std::vector<double>* Values;
};

// HTML text of the system's code-page-437 text (UTF-8, markup escaped).
std::string Esc(const std::string& s) {
  std::string out;
  for (char c : Utf8OfCp437(s)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about n.
double NiceStep(double span, int n) {
  if (span <= 0) return 1;
  const double raw = span / n;
  const double mag = std::pow(10, std::floor(std::log10(raw)));
  const double f = raw / mag;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

// An axis label: a short amount (1.5M, 250K, 12).
std::string ShortAmount(double v) {
  const double a = std::fabs(v);
  char buf[32];
  if (a >= 1e9) std::snprintf(buf, sizeof buf, "%gB", v / 1e9);
  else if (a >= 1e6) std::snprintf(buf, sizeof buf, "%gM", v / 1e6);
  else if (a >= 1e3) std::snprintf(buf, sizeof buf, "%gK", v / 1e3);
  else std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// One chart: bars for the bar series side by side in each year, lines for
// the line series, a zero line, amounts on the left axis and the years
// below.
std::string Chart(const std::string& id, const std::string& title, const std::vector<int>& years,
                  const std::vector<Series>& bars, const std::vector<Series>& lines, int places) {
  constexpr double W = 960, H = 320, L = 70, R = 20, T = 40, B = 50;
  std::string s = "<figure class=\"chart\"><svg id=\"" + id +
                  "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 960 320\" width=\"960\" "
                  "height=\"320\" aria-label=\"" + Esc(title) + "\">";
  s += "<text x=\"" + Num(L) + "\" y=\"22\" class=\"ct\">" + Esc(title) + "</text>";
  if (years.empty()) {
    s += "<text x=\"" + Num(W / 2) + "\" y=\"" + Num(H / 2) +
         "\" text-anchor=\"middle\" class=\"none\">No figures on this page</text></svg></figure>";
    return s;
  }
  double lo = 0, hi = 0;
  for (const auto* group : {&bars, &lines})
    for (const Series& se : *group)
      for (double v : *se.Values) lo = std::min(lo, v), hi = std::max(hi, v);
  if (hi - lo <= 0) hi = 1;
  const double step = NiceStep(hi - lo, 5);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  const double plotW = W - L - R, plotH = H - T - B;
  auto Y = [&](double v) { return T + plotH * (hi - v) / (hi - lo); };
  const double band = plotW / static_cast<double>(years.size());
  auto X = [&](size_t i) { return L + band * (static_cast<double>(i) + 0.5); };

  for (double v = lo; v <= hi + step / 2; v += step) {
    s += "<line x1=\"" + Num(L) + "\" x2=\"" + Num(W - R) + "\" y1=\"" + Num(Y(v)) + "\" y2=\"" + Num(Y(v)) +
         "\" class=\"grid\"/>";
    s += "<text x=\"" + Num(L - 6) + "\" y=\"" + Num(Y(v) + 4) + "\" text-anchor=\"end\" class=\"ax\">" +
         ShortAmount(v) + "</text>";
  }
  const size_t every = std::max<size_t>(1, (years.size() + 15) / 16);
  for (size_t i = 0; i < years.size(); i += every)
    s += "<text x=\"" + Num(X(i)) + "\" y=\"" + Num(H - B + 16) + "\" text-anchor=\"middle\" class=\"ax\">" +
         std::to_string(years[i]) + "</text>";

  const double barW = bars.empty() ? 0 : band * 0.8 / static_cast<double>(bars.size());
  for (size_t k = 0; k < bars.size(); ++k)
    for (size_t i = 0; i < years.size(); ++i) {
      const double v = (*bars[k].Values)[i];
      const double y0 = Y(std::max(0.0, v)), y1 = Y(std::min(0.0, v));
      s += "<rect class=\"bar\" x=\"" + Num(L + band * static_cast<double>(i) + band * 0.1 + barW * static_cast<double>(k)) +
           "\" y=\"" + Num(y0) + "\" width=\"" + Num(std::max(barW - 1, 1.0)) + "\" height=\"" +
           Num(std::max(y1 - y0, 0.5)) + "\" fill=\"" + bars[k].Colour + "\"><title>" + std::to_string(years[i]) +
           " " + Esc(bars[k].Name) + ": " + GroupedAmount(v, places) + "</title></rect>";
    }
  for (const Series& se : lines) {
    std::string pts;
    for (size_t i = 0; i < years.size(); ++i) pts += Num(X(i)) + "," + Num(Y((*se.Values)[i])) + " ";
    s += "<polyline class=\"line\" fill=\"none\" stroke-width=\"2.5\" stroke=\"" + std::string(se.Colour) +
         "\" points=\"" + pts + "\"/>";
  }
  s += "<line x1=\"" + Num(L) + "\" x2=\"" + Num(W - R) + "\" y1=\"" + Num(Y(0)) + "\" y2=\"" + Num(Y(0)) +
       "\" class=\"zero\"/>";
  double lx = L;
  for (const auto* group : {&bars, &lines})
    for (const Series& se : *group) {
      s += "<rect x=\"" + Num(lx) + "\" y=\"" + Num(H - 22) + "\" width=\"12\" height=\"12\" fill=\"" + se.Colour +
           "\"/><text x=\"" + Num(lx + 16) + "\" y=\"" + Num(H - 12) + "\" class=\"lg\">" + Esc(se.Name) + "</text>";
      lx += 28 + 7.6 * static_cast<double>(se.Name.size());
    }
  return s + "</svg></figure>";
}

std::string PageTables(const PicturePage& page, int places) {
  std::string s = "<section class=\"page\" id=\"page" + std::to_string(page.Page) + "\"><h2>" +
                  PageTitles[page.Page] + "</h2>";
  if (!page.Message.empty()) return s + "<p class=\"msg\">" + Esc(page.Message) + "</p></section>";
  for (size_t first = 0; first < page.Years.size(); first += 8) {
    const size_t last = std::min(first + 8, page.Years.size());
    s += "<table><thead><tr><th></th>";
    for (size_t i = first; i < last; ++i) s += "<th>" + std::to_string(page.Years[i]) + "</th>";
    s += "</tr></thead><tbody>";
    for (int k = 0; k < 3; ++k) {
      s += std::string("<tr") + (k == 2 ? " class=\"diff\"" : "") + "><th>" + Esc(page.RowNames[k]) + "</th>";
      for (size_t i = first; i < last; ++i) s += "<td>" + GroupedAmount(page.Rows[k][i], places) + "</td>";
      s += "</tr>";
    }
    s += "</tbody></table>";
  }
  return s + "</section>";
}

constexpr const char* Style =
    "body{font-family:system-ui,-apple-system,'Segoe UI',sans-serif;margin:24px;color:#222;max-width:1180px}"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:24px 0 8px}"
    "dl.head{display:grid;grid-template-columns:max-content 1fr max-content 1fr;gap:2px 12px;font-size:13px}"
    "dl.head dt{font-weight:600}dl.head dd{margin:0;white-space:pre}"
    "table{border-collapse:collapse;margin:6px 0 12px;font-size:12px;font-variant-numeric:tabular-nums}"
    "th,td{padding:3px 6px;border-bottom:1px solid #ddd}td{text-align:right;min-width:84px}"
    "thead th{text-align:right;background:#f3f3f3}tbody th{text-align:left;font-weight:500;white-space:nowrap}"
    "tr.diff td,tr.diff th{border-top:2px solid #999;font-weight:600}"
    ".msg{font-weight:600;color:#a33}.chart{margin:8px 0 16px}"
    "svg .grid{stroke:#e5e5e5}svg .zero{stroke:#555}svg .ax{font-size:11px;fill:#555}"
    "svg .ct{font-size:14px;font-weight:600}svg .lg{font-size:12px}svg .none{font-size:14px;fill:#888}"
    ".note{font-size:12px;color:#555}";
}  // namespace

std::string GroupedAmount(double value, int places) {
  const std::string plain = ScheduleAmountText(value, places);
  const bool negative = !plain.empty() && plain[0] == '-';
  const std::string digits = plain.substr(negative ? 1 : 0);
  const auto point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return (negative ? "-" : "") + grouped + (point == std::string::npos ? "" : digits.substr(point));
}

std::string PictureHtml(const ReportPicture& pic) {
  const ReportHeadingTexts& h = pic.Heading;
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>FAS-96 PROJECTION REPORT - " + Esc(QPTRIM(h.EntityName)) + "</title><style>" + Style +
      "</style></head><body>\n<h1>FAS-96 PROJECTION REPORT</h1>\n<dl class=\"head\">"
      "<dt>Entity</dt><dd>" + Esc(QPTRIM(h.EntityName)) + "</dd><dt>Entity no.</dt><dd>" + Esc(h.EntityNo) +
      "</dd><dt>Tax id</dt><dd>" + Esc(QPTRIM(h.TaxId)) + "</dd><dt>Year end</dt><dd>" + Esc(h.YearEnd) +
      "</dd><dt>Books</dt><dd>" + Esc(QPTRIM(h.Books)) + "</dd><dt>Run</dt><dd>" + Esc(h.RunDate) + " " +
      Esc(h.RunTime) + "</dd></dl>\n";
  if (!pic.Source.empty()) s += "<p class=\"note\">From the report file " + Esc(pic.Source) + "</p>\n";
  if (!pic.Projected) return s + "<p class=\"msg\">No asset of the range was projected.</p></body></html>\n";

  const PicturePage& p1 = pic.Pages[1];
  const PicturePage& p2 = pic.Pages[2];
  const PicturePage& p3 = pic.Pages[3];
  s += "<section id=\"charts\"><h2>Charts</h2>";
  s += Chart("chart-depreciation", "Book against tax depreciation by year", p1.Years,
             {{p1.RowNames[0], "#4e79a7", &p1.Rows[0]}, {p1.RowNames[1], "#f28e2b", &p1.Rows[1]}}, {},
             pic.Places);
  // The cumulative differences over the years page 1 prints (page 2's when
  // page 1 has none); page 2's line is drawn when it covers those years.
  const std::vector<int>& diffYears = p1.Years.empty() ? p2.Years : p1.Years;
  std::vector<double> amtCumulative(p2.Cumulative.begin(),
                                    p2.Cumulative.begin() + static_cast<long>(std::min(p2.Cumulative.size(), diffYears.size())));
  std::vector<Series> diffLines;
  if (!p1.Years.empty()) diffLines.push_back({"BK - FD, cumulative", "#59a14f", &p1.Cumulative});
  if (!diffYears.empty() && amtCumulative.size() == diffYears.size())
    diffLines.push_back({"FD - AMT, cumulative", "#b07aa1", &amtCumulative});
  s += Chart("chart-temporary-difference", "Cumulative temporary difference", diffYears, {}, diffLines, pic.Places);
  s += Chart("chart-amt", "AMT preference and adjustment by year", p3.Years,
             {{p3.RowNames[0], "#e15759", &p3.Rows[0]}, {p3.RowNames[1], "#76b7b2", &p3.Rows[1]}},
             {{p3.RowNames[2], "#333333", &p3.Rows[2]}}, pic.Places);
  s += "</section>\n";
  for (int p = 1; p <= 3; ++p) s += PageTables(pic.Pages[p], pic.Places) + "\n";
  if (pic.LeftOutCount > 0) {
    s += "<section id=\"left-out\"><h2>Assets left out of a total</h2><table><thead><tr><th>Asset</th>"
         "<th style=\"text-align:left\">Reason</th></tr></thead><tbody>";
    for (const LeftOutAsset& a : pic.LeftOut)
      s += "<tr><th>" + Esc(a.Number) + "</th><td style=\"text-align:left\">" + Esc(a.Reason) + "</td></tr>";
    s += "</tbody></table>";
    if (pic.LeftOutCount > static_cast<int64_t>(pic.LeftOut.size()))
      s += "<p class=\"note\">and " + std::to_string(pic.LeftOutCount - static_cast<int64_t>(pic.LeftOut.size())) +
           " more (the schedule lists every one)</p>";
    s += "</section>\n";
  }
  return s + "</body></html>\n";
}

int WritePictureFile(const ReportPicture& picture, const std::string& path, bool replace) {
  HostFile f;
  int err = HostFileCreate(f, path, replace);
  if (err == 0) err = HostFileAppend(f, PictureHtml(picture));
  if (err != 0) {
    HostFileDiscard(f);
    return err;
  }
  return HostFileCommit(f);
}

int HtmlEnd() { return WritePictureFile(PictureOfRun(), SCHEDULE.Path, SCHEDULE.Replace); }
