// The page heading of the report and the MM/DD/YY text of report dates.
#pragma once
#include <cstdint>
#include <string>

// MMDDYYYY (seven or eight digits) as MM/DD/YY: 7311995 -> "07/31/95".
std::string FixDates(int32_t& date);

// Writes the common page heading into the report data file: form feed,
// entity, entity number and tax id, year end, books, run date and time,
// page number (Projection.PageNo) and the report title. The run date and
// time are taken from the clock at the first heading of the run and reused.
void CommonPgHdr();

// The texts of the heading, as every page prints them: the entity's name
// (50 characters), number and tax id (12), the current fiscal year end
// (MM/DD/YY), the book list (30) and the run's date and time (captured at
// the first call of the run).
struct ReportHeadingTexts {
  std::string EntityName, EntityNo, TaxId, YearEnd, Books, RunDate, RunTime;
};
ReportHeadingTexts ReportHeading();
