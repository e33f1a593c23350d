// The three pages of the FAS-96 projection report: accounting book against
// regular-tax book, regular-tax book against the AMT book, and the AMT
// preference and adjustment items, eight years to a block.
#pragma once
#include <string>

#include "util/util.h"

// One page of the report as figures, for every output that shows it (the
// report data file, the spreadsheet, the web page): the names of its three
// rows (the legend's lines 1, 2 and 4), the message that stands in for the
// blocks when the page has none, and the years its blocks print (Years, a
// multiple of 8, from FirstYear) with the accumulators they print.
struct PageFigures {
  int Page = 0;
  std::string RowNames[3];
  std::string Message;
  double FirstYear = 0;
  int Years = 0;
  const DblArray* Row[3] = {};
};

// The figures of page 1, 2 or 3 from the accumulators (sets YearLabel).
PageFigures ReportPage(int page);

// Prints the three pages into the report data file.
void PrintControl();

// Page number, common heading and legend of each page.
void Page1Hdr();
void Page2Hdr();
void Page3Hdr();

// One amount in a picture field of 13 characters: "#############" whole
// units, "##########.##" two decimals. A value that does not fit is printed
// in full with "%" in front.
std::string PictureField(double value, const std::string& field);

// The amount row of elements first..first+7 of a year array in
// Projection.AmountPicture: fields at columns 2, 17, 32, ... 107.
std::string AmountRow(const DblArray& row, int first);

// The year line of the block starting at first: each year at column
// 6 + 15 * j as a blank, its digits and a trailing blank.
std::string YearLine(int first);
