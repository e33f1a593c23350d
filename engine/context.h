// The depreciation engine's calculation context: the 1-based arrays that
// every engine routine shares, a named constant for every named slot, the
// values that the caller provides before FALOAD, the statutory dates and the
// first stage's date blocks.
//
// All state lives in one plain struct with one instance (EngineContext). The
// array names are bound to that instance, so formulas read as written:
//
//     AssetValue[AV::YearDepr] = CMSlCalc(AssetValue[AV::DepreciableBasis], ...);
//     if (AssetText[AT::MethodCode] == "MCR") ...
//
// Every array is declared with one element more than its upper bound and
// element 0 is never used. Slots are grouped by array in one namespace each
// (AT, AV, CF, WV, SV, RV, EV, ET), so equal names of different arrays never
// clash. Slots not named here are still there; the routines that use them
// own their meaning.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

constexpr int AssetTextBound = 40;
constexpr int AssetValueBound = 200;
constexpr int CalcFlagBound = 12;
constexpr int WorkValueBound = 200;
constexpr int ScratchValueBound = 150;
constexpr int ResultValueBound = 34;
constexpr int EntityValueBound = 49;
constexpr int EntityTextBound = 10;
constexpr int Sec179MarkerBound = 1;

// A double going into an integer field or an integer variable takes the
// nearest integer, halves going to the even neighbour. Values beyond the
// field's range (and NaN) are held at the range's limit (0 for NaN) instead
// of wrapping.
inline int32_t RoundToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(std::nearbyint(v));
}
inline int16_t RoundToInt16(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int16_t>(std::nearbyint(v));
}

// One date of the first stage kept in four parts: its Julian day number and
// its month, day and year as split by CMDateComp. All 0 when cleared.
struct DateParts {
  double Julian = 0;
  double Month = 0;
  double Day = 0;
  double Year = 0;
};

// ---------------------------------------------------------------------------
// AssetText: text inputs of the asset (codes and flags). Recreated empty by
// FALOAD.
namespace AT {
constexpr int EntityKind = 1;                 // FAHeader byte 87
constexpr int AdsElectFlag = 2;               // set "1" by the first stage
constexpr int MethodCode = 3;                 // FAMethAsset byte 22
constexpr int ConventionCode = 4;             // FAMethAsset byte 25
constexpr int MidQuarterFlag = 5;             // computed by FALOAD
constexpr int PropertyType = 6;               // FAMethAsset byte 26
constexpr int ItcCode = 7;                    // FAITCAsset byte 22, trimmed
constexpr int ForeignUseFlag = 8;             // FAMethAsset byte 34
constexpr int SwitchCode = 9;                 // see FALOAD
constexpr int RetireKind = 10;                // FARetAsset byte 34
constexpr int ListedAltMethod = 11;           // FA280FAsset byte 22, trimmed
constexpr int PartialRetireFlag = 12;         // "Y" when FARetAsset byte 141 is 1
constexpr int ManualDeprFlag = 13;            // FAMethAsset byte 37
// retirement override flags, FARetAsset bytes 35 to 40
constexpr int RetSalvageFlag = 14;
constexpr int RetFlag36 = 15;
constexpr int GainOverrideFlag = 16;
constexpr int RecaptureOverrideFlag = 17;
constexpr int RetFlag39 = 18;
constexpr int BigOverrideFlag = 19;
// investment credit record flags, FAITCAsset bytes 24 to 30
constexpr int BigGainOverrideFlag = 20;
constexpr int ItcBaseFlag = 21;
constexpr int ItcFlag26 = 22;
constexpr int ItcFlag27 = 23;
constexpr int ItcFlag28 = 24;
constexpr int ItcFlag29 = 25;
constexpr int ItcFlag30 = 26;
constexpr int RecaptureBaseOverrideFlag = 27;  // FALaserAsset byte 25
// ADR override flags, FAADRAsset bytes 23 to 30
constexpr int AdrFlag23 = 28;
constexpr int AdrFlag24 = 29;
constexpr int AdrAccumOverrideFlag1 = 30;
constexpr int AdrAccumOverrideFlag2 = 31;
constexpr int AdrGainOverrideFlag1 = 32;
constexpr int AdrGainOverrideFlag2 = 33;
constexpr int AdrRecaptureOverrideFlag1 = 34;
constexpr int AdrRecaptureOverrideFlag2 = 35;
constexpr int PriorMethodCode = 36;           // FAMethAsset byte 88
constexpr int EnterpriseZoneFlag = 37;        // FAMethAsset byte 92, else FAHeader byte 183
constexpr int BonusElectOut = 39;             // FAMethAsset byte 342: "Y" elects out of the allowance
constexpr int VehicleKind = 40;               // FAMethAsset byte 343: "T" truck or van, "S" heavy SUV
}  // namespace AT

// ---------------------------------------------------------------------------
// AssetValue: numeric inputs and results of the asset. Recreated as zeros by
// FALOAD.
namespace AV {
constexpr int InServiceDate = 1;
constexpr int BusinessCost = 2;
constexpr int RetiredBusinessCost = 3;
constexpr int TaxYearBeginDate = 4;
constexpr int TaxYearEndDate = 5;
constexpr int BusinessSalvage = 6;
constexpr int PeriodBeginDate = 7;
constexpr int RetiredDepr = 8;
constexpr int AccumDeprBegin = 9;
constexpr int PeriodEndDate = 10;
constexpr int RetiredPriorAccum = 11;
constexpr int RetiredSalvage = 12;
constexpr int Cost = 13;
constexpr int Salvage = 14;
constexpr int PriorAccumDepr = 15;
constexpr int EnteredDepr = 16;
constexpr int YearDepr = 17;
constexpr int SaleExpense = 18;
constexpr int TransferGain = 19;
constexpr int LifeMonths = 20;
constexpr int DepreciableBasis = 21;
constexpr int RemainingLifeMonths = 22;
constexpr int RetiredDeprBasis = 23;
constexpr int AdrRemainingMonths = 24;
constexpr int AltBasis = 25;
constexpr int FirstYearMonths = 26;
constexpr int MonthsInTaxYear = 27;
constexpr int RetireDate = 28;
constexpr int AltRetiredBasis = 29;
constexpr int AltItcQualifiedInvestment = 30;
constexpr int AdrRetireDate1 = 31;
constexpr int ListedLifeMonths = 32;
constexpr int RetiredItcReduction = 33;
constexpr int AdrRetireDate2 = 34;
constexpr int AltItcReduction = 35;
constexpr int AltRetiredItcReduction = 36;
constexpr int SaleProceeds = 37;
constexpr int AdrProceeds1 = 38;
constexpr int AdrProceeds2 = 39;
constexpr int RetiredCost = 40;
constexpr int AdrRetiredCost1 = 41;
constexpr int AdrRetiredCost2 = 42;
constexpr int GainOverride = 43;
constexpr int GainLoss = 44;
constexpr int AdrGainOverride1 = 45;
constexpr int AdrGainLoss1 = 46;
constexpr int AdrGainOverride2 = 47;
constexpr int AdrGainLoss2 = 48;
constexpr int SalvageShareOverride0 = 49;
constexpr int SalvageShareOverride1 = 50;
constexpr int SalvageShareOverride2 = 51;
constexpr int SalvageShare0 = 52;
constexpr int SalvageShare1 = 53;
constexpr int SalvageShare2 = 54;
constexpr int AccumOverride = 55;
constexpr int AdrAccumOverride1 = 56;
constexpr int AdrAccumOverride2 = 57;
constexpr int RetiredAccumDepr = 58;
constexpr int AdrRetiredAccum1 = 59;
constexpr int AdrRetiredAccum2 = 60;
constexpr int ItcEventDateEntered = 61;
constexpr int AltRetiredItcCredit = 62;
constexpr int AltItcCredit = 63;
constexpr int ItcEventDate = 64;
constexpr int ItcBasisReduction = 65;
constexpr int ItcRecaptureAddBack = 66;
constexpr int ItcRecapturePctEntered = 67;
constexpr int ItcRecapturePct = 68;
constexpr int ItcRecaptureEntered = 69;
constexpr int ItcRecapture = 70;
constexpr int ItcYearsHeldEntered = 71;
constexpr int ItcYearsHeld = 72;
constexpr int RetiredItcCredit = 73;
constexpr int ItcCreditEntered = 74;
constexpr int ItcCredit = 75;
constexpr int ItcBaseEntered = 76;
constexpr int ItcRatePctEntered = 77;
constexpr int ItcRate = 78;                   // a fraction in the engine (0.1 = 10 %)
constexpr int InvestmentUsePct = 79;          // percent as loaded, fraction after the first stage
constexpr int BusinessUsePct = 80;
constexpr int QualifiedUsePct = 81;
constexpr int Sec179Elected = 82;
constexpr int Sec179Expense = 83;
constexpr int RecaptureExclusion = 84;
constexpr int RecaptureOverride = 85;
constexpr int Recapture = 86;
constexpr int AdrRecaptureOverride1 = 87;
constexpr int AdrRecapture1 = 88;
constexpr int AdrRecaptureOverride2 = 89;
constexpr int AdrRecapture2 = 90;
constexpr int AltItcRetireAddBack = 92;
constexpr int ListedRemainingMonths = 93;
constexpr int Sec179Carryover = 94;
constexpr int Sec179CarriedForward = 95;
constexpr int TotalUnits = 96;
constexpr int Sec179Saved = 97;
constexpr int PeriodUnits = 98;
constexpr int PriorRetired = 99;
constexpr int PriorProceeds = 100;
constexpr int AdrSwitchBase = 101;
constexpr int SalvageOption = 102;
constexpr int AdrNumber166 = 103;             // carried unchanged (FAADRAsset byte 166)
constexpr int AdrNumber273 = 104;             // carried unchanged (FAADRAsset byte 273)
constexpr int YearRatePct = 105;
constexpr int ItcElection = 106;
constexpr int PeriodMonths = 107;
constexpr int MethodState = 108;
constexpr int RetiredSec179 = 109;
constexpr int AccountBasis = 110;
constexpr int AccountSalvage = 111;
constexpr int AccountReserve = 112;
constexpr int RetiredToDate = 113;
constexpr int ProceedsToDate = 114;
constexpr int FullBasisYearDepr = 115;
constexpr int NetProceeds = 116;
constexpr int ContinuingDepr = 117;
constexpr int YearInLife = 120;
constexpr int AltItcRecapture = 121;
constexpr int RetireMonths = 122;
constexpr int ItcQualifiedInvestment = 123;
constexpr int ExtendLifeFlag = 126;
constexpr int PriorAccumFull = 127;
constexpr int AltItcCreditEntered = 128;
constexpr int FullBasisDepr = 129;
constexpr int MonthsDepreciated = 130;
constexpr int ExcessRecapture = 131;
constexpr int AltRetiredBusinessCost = 132;
constexpr int AltPriorAccum = 133;
constexpr int AltYearDepr = 134;
constexpr int AltRetiredDepr = 135;
constexpr int BuiltInGain = 136;
constexpr int AltRetiredFull = 137;
constexpr int BigEntered = 138;
constexpr int RecognizedBig = 139;
constexpr int BigGainOverride = 140;
constexpr int BigGain = 141;
constexpr int AltRetiredAccumBegin = 142;
constexpr int RecaptureBaseOverride = 143;
constexpr int AccumDeprEnd = 144;
constexpr int AltAccumEnd = 145;
constexpr int AltRetiredAccumEnd = 146;
constexpr int AltPriorAccumFull = 147;
constexpr int AltYearFull = 148;
constexpr int AltBusinessCost = 149;
constexpr int AltAccumBegin = 160;
constexpr int AdrLifeAdjusted = 161;
constexpr int AltRemainingBasis = 165;
constexpr int AcrsFlag = 167;
// The special depreciation allowance (additional first-year depreciation).
constexpr int BonusRateElected = 190;         // percent as loaded: a lower rate the taxpayer elected
constexpr int AcquiredDate = 191;             // MMDDYYYY as loaded; 0 = the in-service date
constexpr int BonusRatePct = 192;             // percent applied in the year placed in service
constexpr int BonusAmount = 193;              // the allowance on the business-use basis
constexpr int BonusFull = 194;                // the allowance on the full basis
constexpr int RetiredBonus = 195;             // the retired portion's share of BonusAmount
}  // namespace AV

// ---------------------------------------------------------------------------
// CalcFlag: flags derived per asset by the first stage. Zeroed by CLEARVAR.
namespace CF {
constexpr int MethodFamily = 1;     // 1 SL, 2 SYD, 4 DB, 5 ACRS table, 6 UOP, 7 SLS, 8 SYS, 0 none
constexpr int FirstYearFlag = 2;    // 1 placed in service within the tax year
constexpr int RetireFlag = 3;       // 1 whole asset retired in the year, 2 part of it, 0 none
constexpr int MethodClass = 4;      // 1 MACRS, 2 ACRS, 3 other, 4 ADR, 0 none
constexpr int ItcFlag = 5;
constexpr int ItcRecaptureFlag = 6;
constexpr int RetireYearFlag = 7;
constexpr int Sec179Flag = 8;
constexpr int ListedFlag = 9;
constexpr int ExecPath = 11;        // 0 none, 1 regular, 2 listed property, 3 section 179 property
constexpr int RetiredEarlier = 12;
}  // namespace CF

// ---------------------------------------------------------------------------
// WorkValue: working values of one asset's calculation. Zeroed by CLEARVAR.
namespace WV {
// The luxury-auto cap table of the asset, five values from slot 4: value 1
// the credit limit, values 2 to 5 (slots 5 to 8) the caps of recovery years
// 1, 2, 3 and 4 onward. AutoCapTable value k is WorkValue[WV::AutoCapTable + k - 1].
constexpr int AutoCapTable = 4;
constexpr int AutoCapYear1 = 5;
constexpr int AutoCapYear2 = 6;
constexpr int AutoCapYear3 = 7;
constexpr int AutoCapYear4 = 8;
constexpr int AdrDate1Julian = 23;
constexpr int AdrDate2Julian = 24;
constexpr int RetiredFraction = 26;
constexpr int AdrRetiredFraction1 = 27;
constexpr int AdrRetiredFraction2 = 28;
constexpr int DbRate = 35;               // 2.0, 1.5, 1.25; 0 for methods without one
constexpr int AdrRetireMonths1 = 126;
constexpr int AdrRetireMonths2 = 127;
constexpr int ListedMonths = 139;
constexpr int ListedRetireMonths = 140;
constexpr int SalvageUsed = 142;
constexpr int VerifyStatus = 150;        // 0 accepted, -1 rejected
}  // namespace WV

// ---------------------------------------------------------------------------
// ScratchValue: scratch values of the engine's functions. Zeroed by CLEARVAR.
namespace SV {
constexpr int AcrsInServiceMonth = 1;    // CMACRSCalc: month of the tax year placed in service
constexpr int AcrsAmount = 3;            // CMACRSCalc: basis x percentage
constexpr int JulianT = 20;              // CMToJulian: year + (month - 2.85) / 12
constexpr int SydWholeYears = 62;        // CMSydCalc k
constexpr int SydPartA = 63;             // CMSydCalc a
constexpr int SydPartB = 64;             // CMSydCalc b
constexpr int SydDigitSum = 65;          // CMSydCalc S
constexpr int ItcRecaptureClass = 95;    // CMITCRecap recapture class
constexpr int ItcMonthsReduced = 109;    // CMITCDed months from July to the year end
constexpr int DecbalCreditReduction = 110;  // CMDecbal credit reduction c, read by the year's execution
// slots 111 to 117 are further scratch of the formulas
}  // namespace SV

// ---------------------------------------------------------------------------
// ResultValue: secondary results handed from a function to its caller.
// Zeroed only when created.
namespace RV {
constexpr int AcrsYearPct = 1;
constexpr int ItcYearsHeldResult = 18;
constexpr int ItcRecapturePctResult = 19;
constexpr int ItcAddBackResult = 20;
constexpr int ItcCreditResult = 23;
constexpr int ItcQualifiedResult = 24;
constexpr int ItcRateIndex = 26;
constexpr int SplitMonth = 27;           // CMDateComp: month of the last date split
constexpr int SplitDay = 28;             // day
constexpr int SplitYear = 29;            // year
constexpr int ItcBaseResult = 33;
}  // namespace RV

// ---------------------------------------------------------------------------
// EntityValue: book-level totals and settings. Zeroed by CLEARENT.
namespace EV {
constexpr int HeaderValue8 = 8;          // compared by the used-property limit rule only
constexpr int Sec179LimitPre1987 = 9;
constexpr int HeaderAmount120 = 12;      // FAHeader byte 120; no engine step reads it
constexpr int Sec179YearInvestment = 20; // cost of the section 179 property placed in service in the
                                         // year computed, for the phase-out (set by the caller)
constexpr int Sec179CarryoverPool = 25;
constexpr int Sec179DisallowedPool = 27;
constexpr int Sec179Limit = 29;
constexpr int Sec179UsedPre1987 = 30;
constexpr int Sec179UsedPost1986 = 31;
constexpr int StSec179UsedPre1987 = 32;
constexpr int StSec179UsedPost1986 = 33;
constexpr int MinBookThreshold = 36;
constexpr int NetUnrealizedBig = 37;
constexpr int AutoCapExtra = 38;
constexpr int UsedPropertyLimit = 39;
constexpr int UsedPropertyCost = 40;
constexpr int StSec179RegularUsed = 43;
constexpr int Sec179RegularUsed = 44;
constexpr int Sec179RegularLimit = 47;
constexpr int Sec179UsedTotal = 48;
constexpr int StSec179UsedTotal = 49;
}  // namespace EV

// ---------------------------------------------------------------------------
// EntityText: book-level texts. Emptied by CLEARENT.
namespace ET {
constexpr int EntityTypeText = 1;        // compared with "PT" by the used-property limit rule only
constexpr int BookMidQuarterFlag = 2;    // the book's mid-quarter determination, "Y" or "N"
constexpr int EntityFlag4 = 4;           // compared with "Y" by the used-property limit rule only
constexpr int EntityZoneCode = 6;
}  // namespace ET

// ---------------------------------------------------------------------------
// Each worker of the asset loop has its own (its process's copy): the
// engine's working state changes with every asset and year.
struct EngineContextState {
  // The context arrays (element 0 unused).
  std::string AssetText[AssetTextBound + 1];
  double AssetValue[AssetValueBound + 1] = {};
  double CalcFlag[CalcFlagBound + 1] = {};
  double WorkValue[WorkValueBound + 1] = {};
  double ScratchValue[ScratchValueBound + 1] = {};
  double ResultValue[ResultValueBound + 1] = {};
  double EntityValue[EntityValueBound + 1] = {};
  std::string EntityText[EntityTextBound + 1];
  std::string Sec179Marker[Sec179MarkerBound + 1];

  // Values that the caller (the projection) sets before FALOAD.
  double TaxYearBeginDate = 0;         // MMDDYYYY, becomes AssetValue slot 4
  double TaxYearEndDate = 0;           // slot 5
  double PeriodBeginDate = 0;          // slot 7
  double PeriodEndDate = 0;            // slot 10
  double PeriodMonths = 0;             // slot 107
  double CurrentYearBeginJulian = 0;   // the book's current tax year, for its
  double CurrentYearEndJulian = 0;     //   mid-quarter determination
  double DefaultTaxYearMonths = 0;     // months of the year when the record holds none
  // Set by FALOAD itself.
  double UnitsFraction = 0;            // units of the period / total units
  int16_t RoundPlaces = 2;             // places of amounts written back: 0 whole units, else 2

  // Statutory dates as Julian day numbers, computed by CLEARENT.
  double StatDate19750101 = 0;
  double StatDate19810101 = 0;
  double StatDate19830101 = 0;
  double StatDate19840316 = 0;
  double StatDate19840619 = 0;
  double StatDate19840623 = 0;
  double StatDate19841231 = 0;
  double StatDate19850101 = 0;
  double StatDate19850402 = 0;
  double StatDate19850403 = 0;
  double StatDate19850509 = 0;
  double StatDate19860101 = 0;
  double StatDate19861231 = 0;
  double StatDate19870101 = 0;
  double StatDate19870701 = 0;
  double StatDate19880101 = 0;
  double StatDate19881231 = 0;
  double StatDate19890101 = 0;
  double StatDate19901231 = 0;
  double StatDate19910101 = 0;
  double StatDate19910130 = 0;
  double StatDate19911231 = 0;
  double StatDate19920101 = 0;
  double StatDate19921231 = 0;
  double StatDate19930101 = 0;
  double StatDate19931231 = 0;

  // The first stage's date blocks and class indicators (cleared per asset by
  // CLEARVAR and Verify; read by the months functions and the formulas).
  DateParts TaxYearBeginParts;
  DateParts TaxYearEndParts;
  DateParts InServiceParts;
  DateParts PeriodBeginParts;
  DateParts PeriodEndParts;
  DateParts RetireParts;
  DateParts ItcEventParts;
  double InServiceYearBeginJulian = 0;  // first day of the tax year placed in service
  double InServiceYearEndJulian = 0;    // its last day
  int16_t AcrsPersonal = 0;             // ACRS classes "A" to "D"
  int16_t AcrsReal = 0;                 // ACRS classes "E" and "F"
  int16_t MacrsPersonal = 0;            // MACRS personal property
  int16_t MacrsReal = 0;                // MACRS real property
  double MonthsBasis = 0;               // month count for the sum-of-years computations

  // Months functions: 1 when FirstYearMonths already held a value that the
  // modified half-year and mid-quarter paths keep.
  double OthHalfFlag = 0;
};

extern EngineContextState EngineContext;

// Puts the whole context back to its state at program start (tests; the
// run itself recreates the arrays through DEPRDIMS, FALOAD, CLEARVAR and
// CLEARENT).
void ResetEngineContext();

// The context's names, bound to the one instance. References stay valid
// across ResetEngineContext, which assigns the instance in place.
inline auto& AssetText = EngineContext.AssetText;
inline auto& AssetValue = EngineContext.AssetValue;
inline auto& CalcFlag = EngineContext.CalcFlag;
inline auto& WorkValue = EngineContext.WorkValue;
inline auto& ScratchValue = EngineContext.ScratchValue;
inline auto& ResultValue = EngineContext.ResultValue;
inline auto& EntityValue = EngineContext.EntityValue;
inline auto& EntityText = EngineContext.EntityText;
inline auto& Sec179Marker = EngineContext.Sec179Marker;

inline double& TaxYearBeginDate = EngineContext.TaxYearBeginDate;
inline double& TaxYearEndDate = EngineContext.TaxYearEndDate;
inline double& PeriodBeginDate = EngineContext.PeriodBeginDate;
inline double& PeriodEndDate = EngineContext.PeriodEndDate;
inline double& PeriodMonths = EngineContext.PeriodMonths;
inline double& CurrentYearBeginJulian = EngineContext.CurrentYearBeginJulian;
inline double& CurrentYearEndJulian = EngineContext.CurrentYearEndJulian;
inline double& DefaultTaxYearMonths = EngineContext.DefaultTaxYearMonths;
inline double& UnitsFraction = EngineContext.UnitsFraction;
inline int16_t& RoundPlaces = EngineContext.RoundPlaces;

inline double& StatDate19750101 = EngineContext.StatDate19750101;
inline double& StatDate19810101 = EngineContext.StatDate19810101;
inline double& StatDate19830101 = EngineContext.StatDate19830101;
inline double& StatDate19840316 = EngineContext.StatDate19840316;
inline double& StatDate19840619 = EngineContext.StatDate19840619;
inline double& StatDate19840623 = EngineContext.StatDate19840623;
inline double& StatDate19841231 = EngineContext.StatDate19841231;
inline double& StatDate19850101 = EngineContext.StatDate19850101;
inline double& StatDate19850402 = EngineContext.StatDate19850402;
inline double& StatDate19850403 = EngineContext.StatDate19850403;
inline double& StatDate19850509 = EngineContext.StatDate19850509;
inline double& StatDate19860101 = EngineContext.StatDate19860101;
inline double& StatDate19861231 = EngineContext.StatDate19861231;
inline double& StatDate19870101 = EngineContext.StatDate19870101;
inline double& StatDate19870701 = EngineContext.StatDate19870701;
inline double& StatDate19880101 = EngineContext.StatDate19880101;
inline double& StatDate19881231 = EngineContext.StatDate19881231;
inline double& StatDate19890101 = EngineContext.StatDate19890101;
inline double& StatDate19901231 = EngineContext.StatDate19901231;
inline double& StatDate19910101 = EngineContext.StatDate19910101;
inline double& StatDate19910130 = EngineContext.StatDate19910130;
inline double& StatDate19911231 = EngineContext.StatDate19911231;
inline double& StatDate19920101 = EngineContext.StatDate19920101;
inline double& StatDate19921231 = EngineContext.StatDate19921231;
inline double& StatDate19930101 = EngineContext.StatDate19930101;
inline double& StatDate19931231 = EngineContext.StatDate19931231;

inline DateParts& TaxYearBeginParts = EngineContext.TaxYearBeginParts;
inline DateParts& TaxYearEndParts = EngineContext.TaxYearEndParts;
inline DateParts& InServiceParts = EngineContext.InServiceParts;
inline DateParts& PeriodBeginParts = EngineContext.PeriodBeginParts;
inline DateParts& PeriodEndParts = EngineContext.PeriodEndParts;
inline DateParts& RetireParts = EngineContext.RetireParts;
inline DateParts& ItcEventParts = EngineContext.ItcEventParts;
inline double& InServiceYearBeginJulian = EngineContext.InServiceYearBeginJulian;
inline double& InServiceYearEndJulian = EngineContext.InServiceYearEndJulian;
inline int16_t& AcrsPersonal = EngineContext.AcrsPersonal;
inline int16_t& AcrsReal = EngineContext.AcrsReal;
inline int16_t& MacrsPersonal = EngineContext.MacrsPersonal;
inline int16_t& MacrsReal = EngineContext.MacrsReal;
inline double& MonthsBasis = EngineContext.MonthsBasis;
inline double& OthHalfFlag = EngineContext.OthHalfFlag;
