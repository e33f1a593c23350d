// The special depreciation allowance (additional first-year depreciation of
// qualified property, IRC sec. 168(k)).
//
// In the tax year an asset is placed in service the allowance takes a
// percentage of the basis left after the section 179 expense; the regular
// depreciation of that year and of every later year then runs on the basis
// left after both. The percentage comes from the calculation table `bonus`
// by the dates the asset was acquired and placed in service. Property placed
// in service before 11 September 2001 never takes it, so that every result
// of the earlier law stays as it was.
#pragma once

// The allowance's fraction (0.3 = 30 %) for the asset and book being
// computed; 0 when the asset does not qualify, the book takes none or the
// taxpayer elected out.
double SpecialAllowanceRate();

// Year placed in service: sets AssetValue BonusRatePct, BonusAmount (on the
// business-use basis) and BonusFull (on the full basis) after Limit179. In a
// later year the loaded amounts stand.
void SpecialAllowance();

// Whether the asset and book being computed have no AMT adjustment of their
// depreciation because the asset took the allowance (IRC sec. 168(k)(2)(G)):
// the AMT book of a 200 % class ("A" to "D"), whose "MDB" then runs at the
// regular 200 %, before and after its switch to straight line.
bool NoAmtAdjustmentApplies();

// What the basis loses before its depreciation: the section 179 expense and
// the allowance, on the business-use and on the full basis.
double FirstYearAllowance();
double FullFirstYearAllowance();
// The retired portion's share of them.
double RetiredFirstYearAllowance();
double RetiredFullFirstYearAllowance();

// The allowance the continuing portion takes this year: `amount` (already
// the continuing portion's) in the year placed in service, else 0.
double YearOneAllowance(double amount);

// The row of the table `bonus` for an acquisition and an in-service date
// (Julian day numbers); 0 when none applies.
int BonusRow(double acquiredJulian, double inServiceJulian);
