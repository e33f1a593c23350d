// Investment tax credit: the credit rate of an asset's credit property code,
// the qualified investment, the credit with its limits and reductions, the
// part of the credit that reduces the depreciable basis, and the recapture
// of the credit when the asset is disposed of early or its business use
// falls to one half or less, with the basis it adds back.
//
// The execution steps (engine/exec.h, engine/adr.h, engine/listed.h) decide
// when these run and store the results; the functions hand their secondary
// results back in ResultValue (RV::ItcRateIndex, ItcBaseResult,
// ItcCreditResult, ItcQualifiedResult, ItcYearsHeldResult,
// ItcRecapturePctResult, ItcAddBackResult). Arguments are taken by value:
// none is changed for the caller.
#pragma once

// The credit rate as a fraction: the entered rate (percent) when it is not 0,
// else the "itcPcnt" rate of the rate index found from the credit code, the
// convention or recovery class, the life and the date placed in service
// (0 when no class applies). Sets ResultValue[RV::ItcRateIndex] (0 to 30).
double CMITCRate(double enteredPct);

// The qualified investment of a credit base at a business use: the base after
// the limits of the reforestation code and of used property, times the
// qualifying fraction of the rate index ("qualPcnt", or "reducd" under the
// reduced-credit election). Sets ResultValue[RV::ItcBaseResult].
double CMITCBas(double base, double use);

// The basis reduction that the credit causes. Computes the credit (the
// entered credit when it is not 0), with the automobile credit limit and the
// reduction of credits in tax years ending after 30 June 1987. Sets
// AssetValue[AV::ItcRate] (unless a credit is entered) and
// ResultValue[RV::ItcCreditResult] and [RV::ItcQualifiedResult].
double CMITCDed(double base, double creditEntered, double use, double enteredPct,
                double yearBegin, double yearEnd);

// The part of a credit (or of a recaptured credit) that reduces (or is added
// back to) the basis: all of it or half of it by the credit code and the
// date placed in service.
double CMITC50(double credit);

// The credit recapture (the entered recapture when it is above 0). Sets
// ResultValue[RV::ItcYearsHeldResult], [RV::ItcRecapturePctResult] and
// [RV::ItcAddBackResult] (the basis added back; 0 unless the full credit
// with basis reduction was elected).
double CMITCRecap(double yearsEntered, double pctEntered, double credit, double recapEntered,
                  double use);

// The used-property limit of the credit for a tax year beginning on the
// given Julian day; half of it for an entity of type "PT" with header
// value 8 of 3 and entity flag 4 "Y". Sets
// EntityValue[EV::UsedPropertyLimit] and returns it.
double CMSetITC(double julian);
