// Named WorkValue slots of the execution stage: the luxury-auto caps, the
// running remaining bases, the switch decision, the full-basis values of the
// whole asset, the retired-portion values that the continuing steps subtract,
// and the period allocation of CMMonthly. They live in WorkValue so that
// CLEARVAR clears them for every asset and year, and every engine step that
// reads or writes them (execution, section 179, retirements, listed
// property, ADR) finds them in one place.
//
// Slots 40 to 99 of WorkValue belong to this list; other engine areas keep
// their own values outside that range. Values that the context already names
// (AssetValue RetiredDepr, RetiredBusinessCost, RetiredItcReduction,
// RetiredItcCredit, RetiredSalvage, RetiredSec179, RetiredPriorAccum,
// RetiredDeprBasis, RetiredAccumDepr, ...) stay in AssetValue.
#pragma once

namespace WV {
// Luxury-auto caps of the year (set by CMSetAuto, lowered by Limit179).
constexpr int AutoCap = 40;              // cap on the business-use share
constexpr int AutoCapFull = 41;          // cap at full use
constexpr int AutoCapStart = 42;         // AutoCap as CMSetAuto set it
constexpr int AutoCapFullStart = 43;     // AutoCapFull as CMSetAuto set it
constexpr int AutoCapLeft = 44;          // cap left for the continuing portion
constexpr int RetiredAutoCap = 45;       // cap taken by the retired portion

// Remaining bases and the switch.
constexpr int RemainingBasis = 46;       // undepreciated basis left by the last CMCostLim
constexpr int FullRemainingBasis = 47;   // full-basis basis left after the year (retired + continuing)
constexpr int SwitchDecision = 48;       // 0 none, 1 straight line taken, 2 sum of the years' digits taken
constexpr int Sec179Claimed = 49;        // section 179 allowed before the luxury-auto cap

// Whole asset, actual track.
constexpr int ItcAddBack = 50;           // basis added back on credit recapture
constexpr int PriorAccumExcl179 = 51;    // PriorAccumDepr less the section 179 expense
constexpr int DecbalAccum = 52;          // accumulated amount seen by declining balance

// Whole asset, full basis (Pre100).
constexpr int FullItcReduction = 53;
constexpr int FullItcCredit = 54;
constexpr int FullItcRecapture = 55;
constexpr int FullItcAddBack = 56;
constexpr int FullAccumAmount = 57;      // PriorAccumFull less the section 179 expense
constexpr int FullDeprBasis = 58;

// Retired portion (set by the retirement steps before the continuing steps run).
constexpr int RetiredFullDepr = 59;      // full-basis depreciation of the retired portion
constexpr int RetiredItcAddBack = 60;    // ItcAddBack x RetiredFraction
constexpr int RetiredAccumExcl179 = 61;  // PriorAccumExcl179 x RetiredFraction
constexpr int RetiredDecbalAccum = 62;   // DecbalAccum x RetiredFraction
constexpr int RetiredFullCost = 63;
constexpr int RetiredFullItcReduction = 64;
constexpr int RetiredFullItcAddBack = 65;
constexpr int RetiredFullSalvage = 66;   // SalvageUsed x RetiredFraction
constexpr int RetiredFullPriorAccum = 67;  // PriorAccumFull x RetiredFraction
constexpr int RetiredFullAccumAmount = 68;
constexpr int RetiredFullDeprBasis = 69;

// Period allocation (CMMonthly): inputs set by the caller ...
constexpr int ContPriorAccum = 70;       // prior accumulated depreciation, continuing portion
constexpr int RetPriorAccum = 71;        // prior accumulated depreciation, retired portion
// ... month counts and monthly amounts ...
constexpr int MonthsBeforeInService = 72;  // a
constexpr int MonthsBeforeRetire = 73;     // r
constexpr int MonthsBeforePeriod = 74;     // p
constexpr int MonthsToPeriodEnd = 75;      // e
constexpr int ContPeriodMonths = 76;       // m
constexpr int ContMonthsBefore = 77;       // b
constexpr int ContDeprMonths = 78;         // n
constexpr int RetPeriodMonths = 79;        // m'
constexpr int RetMonthsBefore = 80;        // b'
constexpr int RetDeprMonths = 81;          // n'
constexpr int ContMonthly = 82;
constexpr int RetMonthly = 83;
// ... and the six results.
constexpr int ContPeriodDepr = 84;
constexpr int ContAccumBefore = 85;
constexpr int ContAccumEnd = 86;
constexpr int RetPeriodDepr = 87;
constexpr int RetAccumBefore = 88;
constexpr int RetAccumEnd = 89;

// An automobile's accumulated amount at full use as if there were no cap.
constexpr int FullDecbalAccum = 90;
// 1 when listed property was moved to the alternative system in its first
// year (qualified business use one half or less); the unload then stores
// the method and the life.
constexpr int AdsFromStart = 91;
}  // namespace WV
