// ADR class-life depreciation: an asset under the conventions "4", "5" and
// "6" held as a vintage account (engine/adracct.h) with three portions in a
// year: the continuing portion and the portions retired by the two ADR
// retirement kinds, each with its own months. The method switch is decided
// once on the sum of the three portions; "SLS" and "SYS" run on a remaining
// life of their own, lengthened once by six months under "5" and "6".
//
// The step family runs the whole asset, kind 1, kind 2 and the continuing
// portion on the actual (business-use) track (PREADR1, ADRRET1, ADRRET2,
// NONADR1), then the same on the full basis (PREADR2, ADRRET3, ADRRET4,
// NONADR2). Every continuing value is the whole-asset value less both kinds.
#pragma once
#include "engine/adracct.h"

// Named WorkValue slots of the ADR path (slots 100 to 109; cleared for every
// asset and year with the rest of WorkValue).
namespace WV {
constexpr int AdrRetiredDepr1 = 101;     // the year's depreciation of kind 1, actual track
constexpr int AdrRetiredDepr2 = 102;     // kind 2
constexpr int AdrRetiredFull1 = 103;     // kind 1 on the full basis
constexpr int AdrRetiredFull2 = 104;     // kind 2 on the full basis
constexpr int AdrDeprBasis = 105;        // depreciable basis of the continuing portion
constexpr int AdrReserveBase = 106;      // reserve-based accumulated amount of the whole asset
constexpr int AdrLife = 107;             // life handed to the computations
constexpr int AdrMonthCount = 108;       // month count handed to the computations
constexpr int AdrAltMonthCount = 109;    // month count of the switch alternatives
}  // namespace WV

// One portion's values on one track, as the step family forms them.
struct AdrPortion {
  double CapShare = 0;      // share of the luxury-auto cap
  double BusinessCost = 0;  // cost on the track's use
  double ItcReduction = 0;  // credit basis reduction
  double ItcAddBack = 0;    // basis added back on credit recapture
  double Sec179 = 0;        // section 179 expense
  double Salvage = 0;
  double ReserveBase = 0;   // reserve-based accumulated amount (cost limit)
  double Accum = 0;         // accumulated amount excluding section 179
  double DecbalAccum = 0;   // accumulated amount seen by declining balance
  double Basis = 0;         // depreciable basis
  double AltSL = 0;         // straight-line alternative of the switch
  double AltSYD = 0;        // sum-of-the-years'-digits alternative
};

// Portions of the step family: the whole asset, the two retired kinds and
// the continuing portion.
enum AdrPortionIndex { AdrWhole = 0, AdrKind1 = 1, AdrKind2 = 2, AdrContinuing = 3 };

struct AdrStepState {
  AdrPortion Actual[4];
  AdrPortion Full[4];
};
extern AdrStepState AdrSteps;

// Clears the step family's portions (EXECADR does it for every asset and year).
void ResetAdrSteps();

// Months of the year under the ADR conventions; called by CalcDepr1 for
// MethodClass 4. Returns 0.
int CMAdrServ();

// Remaining life in months at the start of the year.
double CMRLife(double lifeMonths);

// The year's amounts of an ADR asset; called by CalcDepr2. An ADR
// retirement counts only in the tax year its date lies in; in any other
// year (and without a date) it is no retirement of the account.
void EXECADR();

void PREADR1();
void ADRRET1();
void ADRRET2();
void NONADR1();
void PREADR2();
void ADRRET3();
void ADRRET4();
void NONADR2();
