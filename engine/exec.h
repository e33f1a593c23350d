// The execution stage: the year's amounts of one asset after the first
// stage (engine/verify.h), with the regular path in full, the method state
// after a switch, the basis ceiling, the spreading of the year over a
// shorter projection period and the minimum-book rule.
#pragma once

// The second stage; called right after CalcDepr1.
void CalcDepr2();

// The regular path and its steps (whole asset and continuing portion on the
// actual and the full-basis track).
void ExecDep();
void PREAct();
void Pre100();
void NONAct();
void NON100();

// Arguments that a routine does not change are taken by value.

// Spreads the continuing and the retired amount of the year over the
// depreciable months and keeps the months of the projection period. The
// caller sets WorkValue[WV::ContPriorAccum] and [WV::RetPriorAccum] first;
// the results are WorkValue[WV::ContPeriodDepr] ... [WV::RetAccumEnd].
// Returns 0.
double CMMonthly(double continuingDepr, double retiredDepr, double lifeCap, double retiredCap);

// The depreciation to take, with a remainder not above the minimum-book
// threshold written off at once; lowers remainingBasis by the depreciation.
double CMMinBook(double& remainingBasis, double depreciation);
