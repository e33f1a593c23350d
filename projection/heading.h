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
