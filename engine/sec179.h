// Section 179 expense and the luxury-auto limits: the expense allowed for an
// asset against the annual limits, the cap table of passenger automobiles by
// the date placed in service, the cap itself and the cost limit of every
// depreciation step.
#pragma once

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
