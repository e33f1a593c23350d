// Shared set-up of the retirement tests: an asset of a calendar tax year put
// into the context the way FALOAD leaves it (use percentages still in
// percent, the period equal to the tax year), a retirement on it, and both
// calculation stages.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/context.h"
#include "engine/exec.h"
#include "engine/exec_slots.h"
#include "engine/retire.h"
#include "engine/verify.h"
#include "engine_fixture.h"

namespace retiretest {

inline double Date(int month, int day, int year) {
  return month * 1000000.0 + day * 10000.0 + year;
}

// Clears the asset's arrays, as FALOAD does between two assets.
inline void ClearAsset() {
  for (double& v : AssetValue) v = 0;
  for (std::string& t : AssetText) t.clear();
}

// An asset of one book: method, convention, date placed in service, the tax
// year computed, cost, life in months and the depreciation accumulated
// before the year (on both tracks). Full use, no section 179, no credit.
inline void SetAsset(const std::string& method, const std::string& convention, double inService,
                     int taxYear, double cost, double lifeMonths, double priorAccum) {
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
  AssetValue[AV::PriorAccumDepr] = priorAccum;
  AssetValue[AV::PriorAccumFull] = priorAccum;
  AssetValue[AV::InvestmentUsePct] = 100;
  AssetValue[AV::BusinessUsePct] = 100;
  AssetValue[AV::QualifiedUsePct] = 100;
  AssetValue[AV::ExtendLifeFlag] = 2;
}

// A sale of part (or all) of the asset.
inline void SetSale(double retireDate, double retiredCost, double proceeds, double expense = 0) {
  AssetValue[AV::RetireDate] = retireDate;
  AssetValue[AV::RetiredCost] = retiredCost;
  AssetValue[AV::SaleProceeds] = proceeds;
  AssetValue[AV::SaleExpense] = expense;
}

inline void RunStages() {
  CalcDepr1();
  CalcDepr2();
}

// True when no value of the asset's arrays is an infinity or a NaN.
inline bool AllFinite() {
  for (double v : AssetValue)
    if (!std::isfinite(v)) return false;
  for (double v : WorkValue)
    if (!std::isfinite(v)) return false;
  for (double v : EntityValue)
    if (!std::isfinite(v)) return false;
  return true;
}

using RetireTest = enginetest::EngineTest;

}  // namespace retiretest
