// The first calculation stage: clearing the per-asset working arrays,
// verifying the asset's method, convention and dates, deriving the flags
// that steer the execution stage, the year in life, the months of the year
// by method class, the remaining life, and the luxury-auto caps of an
// automobile.
#pragma once
#include <string>
#include <vector>

// Arguments that a routine does not change are taken by value (or const
// reference for texts).

// The first stage; called after FALOAD for every asset, book and year.
// Leaves WorkValue[WV::VerifyStatus] 0 (accepted) or -1 (rejected).
void CalcDepr1();

// Why the last verification rejected the asset, for the user ("unknown
// method \"XYZ\""); "" when it was accepted, or when it is not computed on
// purpose (land, an asset not yet in service).
extern std::string VerifyRejectReason;

// True when the calculation takes the method code with the convention code
// (the verification's method table; codes are compared exactly).
bool MethodAcceptsConvention(const std::string& method, const std::string& convention);
// Why the calculation does not take the method with the convention ("unknown
// method \"XYZ\"", "convention \"B\" is not one method \"SLM\" takes"); "" when
// it does.
std::string MethodFault(const std::string& method, const std::string& convention);
// Why the calculation cannot compute an asset of these codes and in-service
// date (MMDDYYYY) in any year: MethodFault, no in-service date, or one that
// is not a date; "" when nothing stands in its way.
std::string AssetDataFault(const std::string& method, const std::string& convention, double inServiceDate);

// The method table itself: each method code and the conventions it takes as
// ranges of one character ("16AJ": 1 to 6 and A to J; "": any).
struct MethodConventionRule {
  std::string Method, Ranges;
};
std::vector<MethodConventionRule> MethodConventionTable();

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
