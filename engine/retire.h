// Retirements: the portion of an asset retired (sold, scrapped or
// transferred) during the tax year, wholly or in part. The execution stage
// (engine/exec.h) runs the whole asset, then the retired portion (RetAct on
// the business-use basis, Ret100 on the full basis), then the continuing
// portion, which is the whole less the retired portion. The retired portion
// gets its depreciation up to the retirement, its accumulated depreciation,
// the gain or loss of the disposal, the ordinary-income recapture (all
// depreciation: CMRecap45; additional depreciation of real property:
// CMRecap50) and, for the S-corporation kinds, the recognized built-in gain
// (ScorPBLT).
//
// Sign convention: a positive GainLoss is a loss, a negative one a gain;
// every recapture is negative (the sign of a gain) or 0.
#pragma once

namespace RV {
// CMGainLoss: the accumulated depreciation of the retired portion that the
// gain or loss was computed with (RetAct takes RetiredAccumDepr from it).
constexpr int GainLossAccum = 2;
}  // namespace RV

// The retired cost that the year splits off the asset: the entered retired
// cost, but 0 for a transfer ("T"), which the year does not split (the
// asset computes its whole year; the close then takes the transferred share
// out of the amounts).
double SplitRetiredCost();

// The retired portion on the business-use basis: its share of every amount
// of the whole asset, its depreciation of the year, and for a disposal the
// gain or loss and the recapture. Called by ExecDep when RetireFlag is not 0.
void RetAct();

// The retired portion on the full basis: its share of the full-basis
// amounts and RetiredFullDepr; starts FullRemainingBasis with the retired
// portion's basis left. No gain, loss or recapture. Called by ExecDep when
// RetireFlag is not 0 and RetiredEarlier is not 1.
void Ret100();

// Arguments that a routine does not change are taken by value.

// The gain (negative) or loss (positive) of a retirement; leaves the
// accumulated depreciation it used in ResultValue[RV::GainLossAccum].
double CMGainLoss(double yearDepr, double retired179, double accumOverride, double retiredCost,
                  double proceeds, double retiredItcReduction, double itcAddBack,
                  double saleExpense, double gainOverride, double transferGain,
                  double retiredAccumExcl179);

// Ordinary-income recapture of all depreciation (and credit reduction) up to
// the gain, less RecaptureExclusion; negative or 0. Negates gainLoss in
// place: a caller that still needs the gain or loss passes a copy.
double CMRecap45(double itcReduction, double accumDepr, double itcAddBack, double& gainLoss);

// Recapture of the additional depreciation of real property (beyond the
// straight line of the holding period; all of it when held 365 days or
// fewer), with the 20 % rule of the corporate kinds, up to the gain, less
// RecaptureExclusion; negative or 0. recapture45 is the ordinary-income
// recapture already computed and is negated in place.
double CMRecap50(double basis, double gainLoss, double accumDepr, double lifeMonths,
                 double& recapture45, double retireMonths);

// The recognized built-in gain (RecognizedBig) and the gain it was measured
// against (BigGain); consumes the book's NetUnrealizedBig. Called for the
// entity kinds "C2" and "C4".
void ScorPBLT();
