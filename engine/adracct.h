// The ADR vintage account of one asset and one tax year: an unadjusted
// basis, a salvage value and a depreciation reserve, from which the year's
// retirements are taken. Three kinds of retirement can fall in one year: the
// ordinary retirement of the asset record (kind 0) and two ADR retirements
// (kinds 1 and 2), each with its own cost, proceeds and date.
//
// CMAdrAdj rebuilds the account from the loaded values (CLADR), applies the
// year's retirements with their gains or losses and salvage shares
// (ADROVRDS) and adjusts the account when the reserve exceeds the basis less
// salvage (ADJADRCL). The ADR execution (engine/adr.h) calls it twice a
// year: before the year's depreciation and after it.
//
// Sign convention: a positive gain or loss is a loss, a negative one a gain.
// Every subtraction from the account basis, the reserve or the salvage is
// floored at 0, and every division is guarded (a basis above 0, a cost not 0).
#pragma once

namespace WV {
// 1 once a reserve adjustment has run this year; the year's depreciation is
// then nil. WorkValue is cleared for every asset and year, so it starts at 0.
constexpr int ReserveExceeded = 100;
}  // namespace WV

// Arguments are taken by value: none is changed. Returns 0.
int CMAdrAdj(double basis, double continuingDepr, double retiredDepr1, double retiredDepr2);

// The account as loaded: basis Cost, salvage Salvage, reserve PriorAccumDepr,
// the retired cost and proceeds to date of the earlier years; clears the
// year's gains, losses, shares and retired accumulated amounts. A salvage
// option of 0 counts as 1.
void CLADR();

// The year's retirements: proceeds into the reserve, the cost and
// accumulated depreciation of kinds 1 and 2 out of the account, the gain or
// loss of each kind, the salvage shares and the salvage leaving the account.
void ADROVRDS();

// The reserve adjustment when the reserve exceeds the basis less salvage:
// the salvage takes the excess first, the rest is gain of the year's
// retirements, and the reserve is cut back. Sets NetProceeds and
// ReserveExceeded.
void ADJADRCL();
