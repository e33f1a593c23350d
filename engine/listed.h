// Listed property and section 179 recapture.
//
// Listed property (automobiles and other property marked "AUTO" or "LIST"
// under MACRS or ACRS) keeps an alternative straight-line depreciation
// beside the regular one: "ADS" for MACRS assets, "SLA" for ACRS assets, on
// the business-use basis and on the full basis (EXEC280F). Section 179
// property keeps the depreciation that its section 179 amount would have
// earned had it been capitalised (EXEC179). When the business use falls to
// one half or less (or recapture is requested), the business-use decline
// step at the end of the execution stage measures the excess depreciation
// to recapture (BusinessUseDecline).
//
// The alternative track runs after the regular path (engine/exec.h) and
// reads what it left: the credit's years held and percentage, the switch
// decision, the section 179 expense and the luxury-auto caps.
#pragma once

// Named WorkValue slots of the alternative track (slots 170 to 189; cleared
// for every asset and year with the rest of WorkValue).
namespace WV {
constexpr int AltContinuingDepr = 170;        // this year's alternative depreciation, continuing, business use
constexpr int AltContinuingFull = 171;        // the same on the full basis
constexpr int AltFamily = 172;                // computation family: 1 straight line (MACRS), 5 ACRS table
constexpr int AltItcAddBack = 173;            // credit add-back of the business-use track
constexpr int AltRetiredItcAddBack = 174;     // its retired share
constexpr int AltFullItcReduction = 175;      // credit basis reduction on the full basis
constexpr int AltFullItcCredit = 176;         // credit on the full basis
constexpr int AltFullItcRecapture = 177;      // credit recapture on the full basis
constexpr int AltFullItcAddBack = 178;        // credit add-back on the full basis
constexpr int AltFullBasis = 179;             // alternative depreciable basis, full basis
constexpr int AltRetiredFullItcReduction = 180;
constexpr int AltRetiredFullItcAddBack = 181;
constexpr int AltRetiredFullBasis = 182;
constexpr int AltRetiredFullAccum = 183;      // retired share of AltPriorAccumFull
}  // namespace WV

// The alternative track of listed property; CalcDepr2 runs it after ExecDep
// when ExecPath is 2.
void EXEC280F();

// Its steps: the whole asset, the retired portion and the continuing portion
// on the business-use basis, then the same on the full basis.
void PRE280A();
void RET280A();
void NON280A();
void PRE2801();
void Ret2801();
void NON2801();

// The would-be depreciation of the section 179 amount (AltYearDepr); run
// after the regular path when ExecPath is 3.
void EXEC179();

// The recapture that follows a fall of business use to one half or less, or
// a requested recapture (EnterpriseZoneFlag "R"): keeps the section 179
// expense in Sec179Saved and clears it, sets ExcessRecapture and, for listed
// property, MethodState 9 (MACRS) or 8 (ACRS). The last step of CalcDepr2;
// it tests its own conditions.
void BusinessUseDecline();

// The straight-line depreciation allowable in the earlier years of a MACRS
// listed asset on the alternative method, less what the luxury-auto caps
// of those years took away. Reads the three value sets it is given
// (ScratchValue, AssetValue, WorkValue).
double CMMCRS280F(const double* scratch, const double* values, const double* work);

// The same for an ACRS listed asset, from the ACRS straight-line
// percentages of the earlier years within the caps.
double CMACRS280F();
