// Date and period primitives of the engine: splitting and converting the
// MMDDYYYY dates, counting months and days in a tax year that may begin in
// any month, and the year in life of an asset.
//
// Arguments are taken by value: none of these functions changes what it is
// given. Month lengths come from DaysInMonth and the quarter boundaries from
// QuarterTable, both loaded from the calculation tables (engine/tables.h).
#pragma once
#include <string>

struct DateParts;

// The date d, or -1 when its month is outside 1..12 or its year is not above
// 0. Writes the month, day and year into ResultValue[RV::SplitMonth],
// [RV::SplitDay] and [RV::SplitYear] (the year only for a valid month). The
// day is not compared with the length of the month.
double CMDateComp(double d);

// Julian day number of d (MMDDYYYY); 0 when d does not have 7 or 8 digits.
// Keeps t = year + (month - 2.85) / 12 in ScratchValue[SV::JulianT].
double CMToJulian(double d);

// CMDateComp of d and, when its result is above 0, CMToJulian of d, with
// every effect of the two calls: true and parts set to the Julian day number
// and the split month, day and year; false (parts left as they are) for a
// date CMDateComp does not take.
bool CMSplitDate(double d, DateParts& parts);

// 1 when y is divisible by 4 (no century rule: 1900 is a leap year), else 0.
int CMLeapYr(double y);

// 1 when a 29 February counted by CMDayNYr lies in the period from month m1
// of year y1 to month m2 of year y2.
int CMLeapFlg(double m1, double y1, double m2, double y2);

// Months from month a to month b, both included, wrapping over December.
int CMMnthCnt(double a, double b);

// Days from (m1, d1) to (m2, d2), both included; count is CMMnthCnt(m1, m2)
// and leap the CMLeapFlg of the period.
double CMDayNYr(double m1, double d1, double m2, double d2, double count, double leap);

// Year in life (0 or more) of an asset placed in service on pis in the tax
// year from first to last, under the convention code.
double CMYrInLife(const std::string& convention, double pis, double first, double last);

// Months of the half-year convention in the first year: MonthsInTaxYear / 2
// in the year placed in service, else 6.
double CMFirstHlf();
