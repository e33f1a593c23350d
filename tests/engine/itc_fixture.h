// Shared set-up of the credit and listed-property tests: a fresh context
// with the statutory dates and the shipped calculation tables loaded, so
// that rates, qualifying fractions and recapture percentages are the
// published ones; helpers that place an asset for the credit functions
// called on their own, and for whole runs of both stages.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "database/btrieve.h"
#include "database/calctables.h"
#include "engine/context.h"
#include "engine/exec.h"
#include "engine/exec_slots.h"
#include "engine/itc.h"
#include "engine/listed.h"
#include "engine/tables.h"
#include "engine/verify.h"
#include "engine_fixture.h"
#include "platform/dos/dos.h"

namespace itctest {

constexpr double Date(int month, int day, int year) { return month * 1000000.0 + day * 10000.0 + year; }

class CreditTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetDosState();
    ResetBtrieveState();
    CALCTBFILE = CalcTableFileState{};
    ASSERT_EQ(BuildTblFrom(FWD_CALCTB_FILE), 0) << FWD_CALCTB_FILE;
  }
  void TearDown() override {
    ResetDosState();
    ResetBtrieveState();
  }
};

// Clears the asset's arrays, as FALOAD and the first stage do between two
// assets.
inline void ClearAsset() {
  for (double& v : AssetValue) v = 0;
  for (std::string& t : AssetText) t.clear();
  for (double& v : WorkValue) v = 0;
  for (double& v : CalcFlag) v = 0;
  for (double& v : ScratchValue) v = 0;
}

// An asset as the credit functions see it when called on their own: credit
// code, convention, life, date placed in service and election, in a
// calendar tax year (the in-service tax year is the calendar year of the
// date placed in service).
inline void SetCreditAsset(const std::string& code, const std::string& convention, double lifeMonths,
                           double inService, double election, int taxYear = 0) {
  ClearAsset();
  AssetText[AT::ItcCode] = code;
  AssetText[AT::ConventionCode] = convention;
  AssetValue[AV::LifeMonths] = lifeMonths;
  AssetValue[AV::ItcElection] = election;
  AssetValue[AV::MonthsInTaxYear] = 12;
  AssetValue[AV::InServiceDate] = inService;
  enginetest::SetParts(InServiceParts, inService);
  const int pisYear = static_cast<int>(InServiceParts.Year);
  if (taxYear == 0) taxYear = pisYear;
  enginetest::SetParts(TaxYearBeginParts, Date(1, 1, taxYear));
  enginetest::SetParts(TaxYearEndParts, Date(12, 31, taxYear));
  ItcEventParts = DateParts{};
  InServiceYearBeginJulian = CMToJulian(Date(1, 1, pisYear));
  InServiceYearEndJulian = CMToJulian(Date(12, 31, pisYear));
}

// A calendar-year asset of one book for a whole run of both stages, as
// FALOAD leaves it: use percentages still in percent, the period equal to
// the tax year.
inline void SetRunAsset(const std::string& method, const std::string& convention, double inService,
                        int taxYear, double cost, double lifeMonths) {
  ClearAsset();
  AssetText[AT::MethodCode] = method;
  AssetText[AT::ConventionCode] = convention;
  AssetText[AT::MidQuarterFlag] = "N";
  AssetText[AT::PropertyType] = "1245";
  AssetValue[AV::InServiceDate] = inService;
  AssetValue[AV::TaxYearBeginDate] = Date(1, 1, taxYear);
  AssetValue[AV::TaxYearEndDate] = Date(12, 31, taxYear);
  AssetValue[AV::PeriodBeginDate] = Date(1, 1, taxYear);
  AssetValue[AV::PeriodEndDate] = Date(12, 31, taxYear);
  AssetValue[AV::Cost] = cost;
  AssetValue[AV::LifeMonths] = lifeMonths;
  AssetValue[AV::InvestmentUsePct] = 100;
  AssetValue[AV::BusinessUsePct] = 100;
  AssetValue[AV::QualifiedUsePct] = 100;
  AssetValue[AV::ExtendLifeFlag] = 2;
}

inline void RunStages() {
  CalcDepr1();
  CalcDepr2();
}

}  // namespace itctest
