// Gain or loss of a retirement, the two recapture rules and the recognized
// built-in gain, each on its own with the context values it reads.
#include <cmath>
#include <string>

#include "engine/formulas.h"
#include "engine/retire.h"
#include "retire_fixture.h"

using enginetest::SetParts;
using retiretest::Date;
using retiretest::RetireTest;

namespace {

TEST_F(RetireTest, GainOrLossOfSalesTransfersAndOverrides) {
  struct Case {
    const char* what;
    const char* kind;          // RetireKind
    const char* overrideFlag;  // GainOverrideFlag
    double yearDepr, retired179, accumOverride, retiredCost, proceeds, itcReduction, itcAddBack,
        expense, gainOverride, transferGain, priorAccum;
    double gainLoss, accumUsed;
  };
  const Case cases[] = {
      // Equipment of cost 10,000 with 6,000 accumulated at the retirement.
      {"sale at 7,000 is a gain of 3,000", "", "", 2000, 0, 0, 10000, 7000, 0, 0, 0, 0, 0, 4000,
       -3000, 6000},
      {"sale at 3,000 is a loss of 1,000", "", "", 2000, 0, 0, 10000, 3000, 0, 0, 0, 0, 0, 4000,
       1000, 6000},
      {"credit reduction, add-back, expense and section 179", "", "", 2000, 1000, 0, 10000, 7000,
       500, 200, 300, 0, 0, 4000, -4000, 7000},
      {"entered accumulated depreciation", "", "", 2000, 0, 6500, 10000, 7000, 0, 0, 0, 0, 0, 4000,
       -3500, 6500},
      {"an entered accumulated amount below 0 is not used", "", "", 2000, 0, -100, 10000, 7000, 0, 0,
       0, 0, 0, 4000, -3000, 6000},
      {"entered gain", "", "", 2000, 0, 0, 10000, 7000, 0, 0, 0, -1234, 0, 4000, -1234, 6000},
      {"entered gain of 0 marked X", "", "X", 2000, 0, 0, 10000, 7000, 0, 0, 0, 0, 0, 4000, 0, 6000},
      {"transfer with a gain of 500", "T", "", 2000, 0, 0, 10000, 0, 0, 0, 0, 0, 500, 4000, 0, 0},
      {"transfer with a loss of 500", "T", "", 2000, 0, 0, 10000, 0, 0, 0, 0, 0, -500, 4000, -500,
       0},
      {"transfer with an entered gain", "T", "", 2000, 0, 6500, 10000, 0, 0, 0, 0, 250, -500, 4000,
       250, 0},
      {"negative proceeds", "", "", 2000, 0, 0, 10000, -1000, 0, 0, 0, 0, 0, 4000, 5000, 6000},
      {"negative expense", "", "", 2000, 0, 0, 10000, 7000, 0, 0, -300, 0, 0, 4000, -3300, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetText[AT::RetireKind] = c.kind;
    AssetText[AT::GainOverrideFlag] = c.overrideFlag;
    ResultValue[RV::GainLossAccum] = -1;
    EXPECT_DOUBLE_EQ(CMGainLoss(c.yearDepr, c.retired179, c.accumOverride, c.retiredCost,
                                c.proceeds, c.itcReduction, c.itcAddBack, c.expense,
                                c.gainOverride, c.transferGain, c.priorAccum),
                     c.gainLoss);
    EXPECT_DOUBLE_EQ(ResultValue[RV::GainLossAccum], c.accumUsed);
  }
}

TEST_F(RetireTest, OrdinaryIncomeRecaptureIsLimitedToTheGain) {
  struct Case {
    const char* what;
    double itcReduction, accum, itcAddBack, gainLoss, exclusion;
    double recapture;
  };
  const Case cases[] = {
      {"depreciation 6,000 limited to the gain of 3,000", 0, 6000, 0, -3000, 0, -3000},
      {"gain above the depreciation", 0, 6000, 0, -8000, 0, -6000},
      {"a loss recaptures nothing", 0, 6000, 0, 1000, 0, 0},
      {"credit reduction less its add-back", 500, 6000, 200, -10000, 0, -6300},
      {"exclusion of 1,000", 0, 6000, 0, -3000, 1000, -2000},
      {"exclusion above the recapture", 0, 6000, 0, -3000, 5000, 0},
      {"add-back above the depreciation", 0, 100, 500, -1000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetValue[AV::RecaptureExclusion] = c.exclusion;
    double gainLoss = c.gainLoss;
    const double r = CMRecap45(c.itcReduction, c.accum, c.itcAddBack, gainLoss);
    EXPECT_DOUBLE_EQ(r, c.recapture);
    if (c.recapture == 0) {
      EXPECT_FALSE(std::signbit(r));  // no recapture is a plain 0
    }
  }
  // The caller's gain or loss comes back negated.
  AssetValue[AV::RecaptureExclusion] = 0;
  double gainLoss = -3000;
  CMRecap45(0, 6000, 0, gainLoss);
  EXPECT_DOUBLE_EQ(gainLoss, 3000);
}

// Real property held from inService to retired: basis 400,000 over 480
// months, 12 months in the first year and 12 up to the retirement, so the
// straight line of a fourth-year retirement is 10,000 x 4 = 40,000.
void SetHolding(double inService, double retired, double yearInLife) {
  SetParts(InServiceParts, inService);
  SetParts(RetireParts, retired);
  AssetValue[AV::FirstYearMonths] = 12;
  AssetValue[AV::YearInLife] = yearInLife;
}

TEST_F(RetireTest, AdditionalDepreciationOfRealProperty) {
  struct Case {
    const char* what;
    const char* kind;
    double inService, retired, yearInLife, accum, gainLoss, recapture45, exclusion;
    double recapture;
  };
  const double pis = Date(1, 1, 2019), sold = Date(12, 31, 2022);
  const Case cases[] = {
      {"corporation: 10,000 + 20 % of (50,000 - 10,000)", "C0", pis, sold, 4, 50000, -100000,
       -50000, 0, -18000},
      {"corporate kind C1", "C1", pis, sold, 4, 50000, -100000, -50000, 0, -18000},
      {"corporate kind C4", "C4", pis, sold, 4, 50000, -100000, -50000, 0, -18000},
      {"individual: the additional depreciation alone", "", pis, sold, 4, 50000, -100000, 0, 0,
       -10000},
      {"S corporation C2 is not corporate here", "C2", pis, sold, 4, 50000, -100000, -50000, 0,
       -10000},
      {"limited to the gain", "C0", pis, sold, 4, 50000, -5000, -5000, 0, -5000},
      {"exclusion of 1,000", "C0", pis, sold, 4, 50000, -100000, -50000, 1000, -17000},
      {"exclusion above the recapture", "C0", pis, sold, 4, 50000, -100000, -50000, 20000, 0},
      {"less than the straight line: none", "C0", pis, sold, 4, 30000, -100000, -30000, 0, 0},
      // Held 365 days or fewer: all accumulated depreciation is additional,
      // without the corporate rule.
      {"held 305 days", "", Date(3, 1, 2022), sold, 1, 1000, -1500, 0, 0, -1000},
      {"held 305 days, corporation", "C0", Date(3, 1, 2022), sold, 1, 1000, -1500, -1000, 0, -1000},
      {"held exactly 365 days", "", Date(1, 1, 2022), Date(1, 1, 2023), 2, 1000, -1500, 0, 0, -1000},
      {"retired before placed in service", "", sold, pis, 1, 1000, -1500, 0, 0, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetText[AT::EntityKind] = c.kind;
    AssetValue[AV::RecaptureExclusion] = c.exclusion;
    SetHolding(c.inService, c.retired, c.yearInLife);
    double r45 = c.recapture45;
    const double r = CMRecap50(400000, c.gainLoss, c.accum, 480, r45, 12);
    EXPECT_DOUBLE_EQ(r, c.recapture);
    if (c.recapture == 0) {
      EXPECT_FALSE(std::signbit(r));
    }
    EXPECT_DOUBLE_EQ(r45, -c.recapture45);  // negated in place
  }
  // One day more than a year: the straight line of the holding period is
  // taken off (first year 12 months, retirement year 12 months).
  AssetText[AT::EntityKind] = "";
  AssetValue[AV::RecaptureExclusion] = 0;
  SetHolding(Date(1, 1, 2022), Date(1, 2, 2023), 2);
  double r45 = 0;
  EXPECT_DOUBLE_EQ(CMRecap50(400000, -100000, 25000, 480, r45, 12), -5000);
}

TEST_F(RetireTest, RecognizedBuiltInGain) {
  struct Case {
    const char* what;
    double unrealized, builtIn, gainLoss, bigGainOverride;
    const char* bigGainFlag;
    double entered;
    const char* enteredFlag;
    double recognized, bigGain, unrealizedAfter;
  };
  const Case cases[] = {
      {"net unrealized gain used up", 5000, 8000, -6000, 0, "", 1, "", 5000, 6000, 0},
      {"the gain below the net unrealized gain", 10000, 8000, -6000, 0, "", 1, "", 6000, 6000,
       4000},
      {"the asset's built-in gain below the gain", 10000, 3000, -6000, 0, "", 1, "", 3000, 6000,
       7000},
      {"nothing left to recognize", 0, 8000, -6000, 0, "", 1, "", 0, 6000, 0},
      {"a loss recognizes nothing", 5000, 8000, 1000, 0, "", 1, "", 0, 0, 5000},
      {"entered gain for the test", 5000, 8000, 1000, 4000, "", 1, "", 4000, 4000, 1000},
      {"entered gain of 0 marked X", 5000, 8000, -6000, 0, "X", 1, "", 0, 0, 5000},
      {"entered recognized gain marked X", 5000, 8000, -6000, 0, "", 2500, "X", 2500, 6000, 5000},
      {"no entered recognized gain", 5000, 8000, -6000, 0, "", 0, "", 0, 6000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntityValue[EV::NetUnrealizedBig] = c.unrealized;
    AssetValue[AV::BuiltInGain] = c.builtIn;
    AssetValue[AV::GainLoss] = c.gainLoss;
    AssetValue[AV::BigGainOverride] = c.bigGainOverride;
    AssetText[AT::BigGainOverrideFlag] = c.bigGainFlag;
    AssetValue[AV::BigEntered] = c.entered;
    AssetText[AT::BigOverrideFlag] = c.enteredFlag;
    AssetValue[AV::RecognizedBig] = -1;
    AssetValue[AV::BigGain] = -1;
    ScorPBLT();
    EXPECT_DOUBLE_EQ(AssetValue[AV::RecognizedBig], c.recognized);
    EXPECT_DOUBLE_EQ(AssetValue[AV::BigGain], c.bigGain);
    EXPECT_DOUBLE_EQ(EntityValue[EV::NetUnrealizedBig], c.unrealizedAfter);
  }
}

}  // namespace
