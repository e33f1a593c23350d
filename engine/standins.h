// Temporary stand-ins until the retirement/credit/listed-property code
// lands. Each routine here is called by the execution stages (CalcDepr1,
// CalcDepr2, ExecDep) and by the formulas; each does nothing and changes no
// value, so an asset computes as if it had no retirement, no credit, no
// alternative track. The engineer who builds the real
// routine deletes its two lines here (declaration and definition) and
// publishes it in the area's own header:
//   investment credit CMITCDed, CMITCRecap              -> engine/itc.h
//   listed property   EXEC280F, EXEC179,
//                     BusinessUseDecline                -> engine/listed.h
#pragma once

// ---- investment credit (temporary stand-in until the credit code lands) ----
#if !__has_include("engine/itc.h")
// Basis reduction for the credit (0 here); the real routine also leaves the
// credit and the qualified investment in ResultValue.
double CMITCDed(double base, double creditEntered, double use, double ratePctEntered,
                double yearBeginJulian, double yearEndJulian);
// Credit recapture (0 here); the real routine also leaves the years held,
// the percentage and the basis add-back in ResultValue.
double CMITCRecap(double yearsHeldEntered, double pctEntered, double credit,
                  double recaptureEntered, double use);
#endif

// ---- listed property (temporary stand-in until the listed-property code lands) ----
#if !__has_include("engine/listed.h")
void EXEC280F();            // alternative track of listed property
void EXEC179();             // would-be depreciation of the section 179 amount
void BusinessUseDecline();  // recapture when business use falls to one half or less
#endif
