// Depreciation formulas and the method dispatcher. Every depreciation amount
// of the engine is computed by CMCalcDep from a computation family
// (CalcFlag[CF::MethodFamily] values) and the amounts and month counts the
// caller prepares. The functions keep no state; they read only their
// arguments and the context values named at each one. Arguments are taken by
// value (none is changed for the caller).
#pragma once
#include <string>

// The year's depreciation of computation family 1 (straight line), 2 (sum of
// the years' digits), 4 (declining balance), 5 (ACRS table), 6 (units of
// production), 7 (straight line on the remaining basis) or 8 (sum of the
// years' digits on the remaining basis); 0 for any other family.
double CMCalcDep(double family, double life, double basis, double mSL, double units,
                 double mSYD, double monthsInYear, double yearInLife, const std::string& method,
                 double rate, double accumulated, double remaining);

// Straight line: basis x months / life, not below 0; 0 when life is 0.
double CMSlCalc(double basis, double life, double months);

// Declining balance: (basis - accumulated) x rate x months / life, not below
// 0; 0 when life is 0.
double CMDBCalc(double rate, double basis, double accumulated, double life, double months);

// Sum of the years' digits for a life in months (fractional years allowed).
// Reads YearInLife, FirstYearMonths and MonthsInTaxYear.
double CMSydCalc(double basis, double remaining, double months, double life);

// amount x fraction.
double CMPerCalc(double amount, double fraction);

// By SwitchCode: 0 keep declining balance, 1 take straight line, 2 take sum of
// the years' digits. An alternative equal within tolerance is taken.
int CMSwitch(double db, double sl, double syd);

// Depreciable basis: cost - s179 - other - credit - salvage + addition, not
// below 0; other is scaled by BusinessUsePct for declining balance.
double CMAdjBasis(double cost, double s179, double other, double credit, double salvage,
                  double addition);

// Declining-balance depreciation accumulated before the current year on the
// business-use basis (with the switch and the luxury-auto caps), recomputed
// year by year from the year placed in service. Keeps the credit reduction in
// ScratchValue[SV::DecbalCreditReduction].
double CMDecbal(double cost, double use, double s179, double life, double yearInLife,
                double creditFlag);
// The same without the luxury-auto caps: the accumulated amount of the
// schedule as if there were no cap, which the caps of an automobile are
// measured against (the year's table amount of its unadjusted basis).
double CMDecbalUncapped(double cost, double use, double s179, double life, double yearInLife,
                        double creditFlag);

// The retired portion's share of an entered depreciation amount: fraction f
// of the asset held m months of a year of `months` months, against the
// continuing portion held the whole year. 0 when the weights sum to 0 or
// months is 0.
double CMOvrRetDep(double entered, double f, double m, double months);
