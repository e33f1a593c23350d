// The first calculation stage: clearing the per-asset working arrays,
// verifying the asset's method, convention and dates, deriving the flags
// that steer the execution stage, the year in life, the months of the year
// by method class, the remaining life, and the luxury-auto caps of an
// automobile.
#pragma once
#include <string>

// Arguments that a routine does not change are taken by value (or const
// reference for texts).

// The first stage; called after FALOAD for every asset, book and year.
// Leaves WorkValue[WV::VerifyStatus] 0 (accepted) or -1 (rejected).
void CalcDepr1();

// Steps of CalcDepr1.
void CLEARVAR();
void Verify();
void SETFLAGS();

// Months of life left at the start of the year for a life of `life` months.
double CMRemLife(double life);

// The stored remaining life adjusted for the half month of the mid-month and
// mid-quarter conventions.
double CMAdjLife(const std::string& method, const std::string& convention, double remaining);

// 1 when the retirement within the year leaves the continuing portion
// without depreciation, else 0.
double CMRetChk();
