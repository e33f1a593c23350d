// A picture of the projection: the report's three pages as figures, its
// heading and the assets left out, from which the web page (and the
// workbook's page sheets) are drawn. It is made either from the run itself
// (the accumulators, once the assets are projected) or from a report data
// file written earlier; the drawing code only lays out what it is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "projection/heading.h"
#include "projection/schedule.h"

struct PicturePage {
  int Page = 0;
  std::string RowNames[3];
  std::string Message;             // stands in for the figures when the page has none
  std::vector<int> Years;          // the years the page prints
  std::vector<double> Rows[3];     // the three rows, one value per year
  std::vector<double> Cumulative;  // pages 1 and 2: the running sum of the difference row
};

struct ReportPicture {
  ReportHeadingTexts Heading;
  int Places = 2;
  bool Projected = false;          // at least one asset was projected: the pages exist
  PicturePage Pages[4];            // 1..3
  std::vector<LeftOutAsset> LeftOut;
  int64_t LeftOutCount = 0;        // may exceed LeftOut.size(): the list is cut
  std::string Source;              // the report data file it was read from, or ""
};

// The picture of this run: the pages from the accumulators (ReportPage),
// the heading and the assets the schedule found left out.
ReportPicture PictureOfRun();

// The picture of a report data file's text (CR LF or LF line ends). 0, or 1
// with reason set when the text is no FAS-96 projection report or holds no
// pages.
int PictureOfReportText(const std::string& text, ReportPicture& picture, std::string& reason);

// The running sums of the difference rows (pages 1 and 2).
void FinishPicture(ReportPicture& picture);

// One self-contained HTML page: heading, the three pages as tables, three
// SVG charts (book against tax depreciation by year, the cumulative
// temporary difference, the AMT preference and adjustment) and the assets
// left out. Nothing is fetched: no script, no style sheet, no font, no image
// from elsewhere.
std::string PictureHtml(const ReportPicture& picture);

// An amount with thousands separators and the given decimals: -1234567.5 ->
// "-1,234,567.50".
std::string GroupedAmount(double value, int places);

// Writes the page to a host path (temporary name, renamed when whole). 0, or
// an errno.
int WritePictureFile(const ReportPicture& picture, const std::string& path, bool replace);
