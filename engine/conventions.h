// Recovery conventions and ACRS percentages: the months of depreciation of
// the year (FirstYearMonths, MonthsDepreciated, RetireMonths) for MACRS, ACRS
// and the other methods, and the statutory ACRS percentages read from the
// calculation tables (engine/tables.h, loaded by BuildTbl).
//
// The months functions read the first stage's date blocks (InServiceParts,
// TaxYearBeginParts, TaxYearEndParts, RetireParts) and flags (CalcFlag) of
// the context and set AssetValue slots.
#pragma once
#include <string>

// FirstYearMonths in whole months from the in-service month.
void FIRSTACT();

// RetireMonths and MonthsDepreciated in whole months; pm the in-service month,
// rm the retirement month, fm the tax year's first month. Returns 0.
int CMActServ(double pm, double rm, double fm);

// Modified half-year months of the first year.
void OTHHALF();

// Months from QuarterTable for the quarter of day number `day` of the tax
// year: row 2 for kind "A" (year placed in service), row 3 for kind "D" (year
// of disposition); 0 for a day outside the year or another kind.
double CMMidQtr1(double day, const std::string& kind);

// Months of the year for MACRS (half-year, mid-quarter, mid-month). Returns 0.
int CMMCRServ();

// Months of the year for ACRS; midMonthStart is StatDate19840623. Returns 0,
// or -1 for an asset in neither ACRS class.
int CMACRServ(double pisJulian, double midMonthStart);

// Months of the year for the other methods (conventions "1", "2", "3").
// Returns CMActServ's result for convention "1", else 0.
int CMOthServ();

// The ACRS depreciation of the year; leaves the percentage (a fraction) in
// ResultValue[RV::AcrsYearPct].
double CMACRSCalc(double life, const std::string& method, double months, double basis,
                  double year);

// The ACRS straight-line percentage as a fraction. pm (month of the tax year
// placed in service) is set to 12 for real property when it lies outside
// 1..12.
double CMACRSL(double life, double& pm, double year);
