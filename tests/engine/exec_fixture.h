// Shared set-up of the first- and second-stage tests: an asset put into the
// context the way FALOAD leaves it (use percentages still in percent, a
// calendar tax year, the period equal to the tax year), then both stages.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/context.h"
#include "engine/exec.h"
#include "engine/exec_slots.h"
#include "engine/verify.h"
#include "engine_fixture.h"

namespace exectest {

constexpr double Date(int month, int day, int year) { return month * 1000000.0 + day * 10000.0 + year; }

// A calendar-year asset of one book: method, convention, date placed in
// service, tax year computed, cost and life in months. Everything else as
// an empty record loads: no retirement, full use, no section 179.
inline void SetAsset(const std::string& method, const std::string& convention, double inService,
                     int taxYear, double cost, double lifeMonths) {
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

// True when no value of the asset's arrays is an infinity or a NaN.
inline bool AllFinite() {
  for (double v : AssetValue)
    if (!std::isfinite(v)) return false;
  for (double v : WorkValue)
    if (!std::isfinite(v)) return false;
  for (double v : CalcFlag)
    if (!std::isfinite(v)) return false;
  return true;
}

// Clears the asset's arrays between two assets of one test, as FALOAD does.
inline void NextAsset() {
  for (double& v : AssetValue) v = 0;
  for (std::string& t : AssetText) t.clear();
}

using StageTest = enginetest::EngineTest;

// Test names of a table of cases from the cases' own name field.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace exectest
