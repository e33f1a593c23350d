// Section 179 expense and the luxury-auto limits: the expense allowed for an
// asset against the annual limits, the cap table of passenger automobiles by
// the date placed in service, the cap itself and the cost limit of every
// depreciation step.
#pragma once
#include <string>

// Arguments are taken by value: none of these routines changes them.

// The section 179 expense allowed this year (AssetValue[AV::Sec179Expense]),
// against the book-level limits and running totals.
void Limit179();

// Sets the cap table (WorkValue[WV::AutoCapTable] ...), AutoCap, AutoCapFull
// and their start copies for an automobile placed in service on the given
// Julian day. Returns 0.
double CMSetAuto(double inServiceJulian);

// MinDbl(amount, cap).
double CMAutoLim(double amount, double cap);

// Sets WorkValue[WV::RemainingBasis] = CMAdjBasis(a1 .. a6) and returns
// MinDbl(RemainingBasis, depreciation).
double CMCostLim(double a1, double a2, double a3, double a4, double a5, double a6,
                 double depreciation);

// The row of the luxury-auto cap table (autolim) for a passenger automobile
// placed in service on the given Julian day: 0 before the first row (no
// cap); after the last row the last row, with *beyond set (when given).
int AutoLimRow(double inServiceJulian, bool* beyond = nullptr);
// The same for a kind of row of the table: 1 passenger automobile, 2 truck
// or van, 3 and 4 the same in a first year with the special allowance.
int AutoLimRowFor(double inServiceJulian, int kind, bool* beyond = nullptr);

// The row of the section 179 table (lim179) of a tax year beginning on the
// given Julian day: 0 before the first row (no expense); after the last row
// the last row, with *beyond set.
int Lim179Row(double taxYearBeginJulian, bool* beyond = nullptr);
// A date of the limit tables (YYYYMMDD) as a Julian day number, and the
// same kept with the date it was made from: the tables are read for every
// asset and year, their dates change only when a table is loaded again, and
// then the date no longer matches and is converted anew.
double TableDateJulian(double yyyymmdd);
struct JulianMemo {
  double Date = -1;
  double Julian = 0;
};
double MemoJulian(JulianMemo& memo, double yyyymmdd);

// The last year the car caps and the section 179 limits know.
int AutoLimLastYear();
// The section 179 limit of a heavy sport utility vehicle placed in service
// on the given Julian day (table limsuv); 0 = no limit of its own.
double HeavySuvLimit(double inServiceJulian);
int Lim179LastYear();

// Sets the book-level limits (Sec179Limit, Sec179RegularLimit,
// Sec179LimitPre1987) of the tax year beginning on the given Julian day,
// each lowered by the investment phase-out: `investment` is the cost of the
// section 179 property placed in service in that tax year.
void SetSec179YearLimits(double taxYearBeginJulian, double investment);

// The section 179 amount an asset asks for: the entered amount, scaled by
// business use under marker "B", the whole business cost under "X"; never
// more than the business cost. Rounded to `places`.
double Sec179Requested(double elected, const std::string& marker, double cost, double use, int places);

// Whether an asset counts as section 179 property in the investment of its
// year (the phase-out): personal property (type empty, "1245", "AUTO" or
// "LIST"; not the real-property classes of MACRS or ACRS) used for business
// more than one half (businessUse a fraction).
bool CountsAsSec179Property(const std::string& method, const std::string& convention, const std::string& type,
                            double businessUse);
