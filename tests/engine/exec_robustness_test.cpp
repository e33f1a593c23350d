// Both stages over a deterministic sweep of assets with every method and
// convention code, dates out of range, negative amounts, use percentages and
// lives out of range: no value of the asset may become an infinity or a NaN,
// whatever the stages make of the asset.
#include <gtest/gtest.h>

#include <random>

#include "exec_fixture.h"

namespace {

using exectest::Date;
using exectest::StageTest;

TEST_F(StageTest, NoInfinityOrNaNFromAnyInput) {
  std::mt19937 rng(1995);
  const char* methods[] = {"MCR", "MSL", "MDB", "ADS", "SLS", "SYS", "SLM", "SYD", "125", "150",
                           "200", "ACR", "SLA", "AMT", "UP1", "UP2", "OTH", "XX",  ""};
  const char* conventions[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                               "J", "1", "2", "3", "4", "5", "6", "",  "Z"};
  const char* types[] = {"AUTO", "LIST", "1245", "1250", "    ", ""};
  auto real = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  auto oneIn = [&](int n) { return whole(1, n) == 1; };
  int nonFinite = 0;
  for (int n = 0; n < 20000; ++n) {
    exectest::NextAsset();
    const double inService = Date(whole(0, 13), whole(0, 31), oneIn(2) ? whole(1980, 1996) : 0);
    exectest::SetAsset(methods[whole(0, 18)], conventions[whole(0, 17)], inService, whole(1984, 1996),
                       oneIn(4) ? real(-1e5, 1e5) : whole(-10, 1000000), oneIn(6) ? 0 : whole(0, 600));
    AssetText[AT::PropertyType] = types[whole(0, 5)];
    AssetText[AT::SwitchCode] = oneIn(2) ? "Y" : (oneIn(2) ? "3" : "");
    AssetText[AT::MidQuarterFlag] = oneIn(2) ? "Y" : "N";
    AssetText[AT::ManualDeprFlag] = oneIn(6) ? "X" : "";
    AssetText[AT::EntityKind] = oneIn(4) ? "ST" : (oneIn(4) ? "AC" : "C2");
    AssetText[AT::RetireKind] = oneIn(4) ? "T" : "";
    AssetValue[AV::BusinessUsePct] = oneIn(4) ? real(-10, 200) : 100;
    AssetValue[AV::QualifiedUsePct] = oneIn(4) ? real(-10, 200) : 100;
    AssetValue[AV::RemainingLifeMonths] = oneIn(2) ? 0 : real(-5, 600);
    AssetValue[AV::YearInLife] = oneIn(2) ? 0 : whole(-2, 60);
    AssetValue[AV::FirstYearMonths] = oneIn(2) ? 0 : real(-2, 14);
    AssetValue[AV::MonthsInTaxYear] = oneIn(4) ? whole(-1, 13) : 0;
    AssetValue[AV::PriorAccumDepr] = real(-1000, 200000);
    AssetValue[AV::PriorAccumFull] = real(-1000, 200000);
    AssetValue[AV::Salvage] = oneIn(3) ? real(-100, 5000) : 0;
    AssetValue[AV::Sec179Elected] = oneIn(3) ? real(-100, 50000) : 0;
    AssetValue[AV::EnteredDepr] = real(-100, 5000);
    AssetValue[AV::RetireDate] = oneIn(3) ? Date(whole(0, 13), whole(0, 31), whole(1980, 1997)) : 0;
    AssetValue[AV::RetiredCost] = real(-100, 200000);
    AssetValue[AV::TransferGain] = real(-100, 100);
    AssetValue[AV::PeriodMonths] = oneIn(4) ? whole(0, 12) : 0;
    AssetValue[AV::ExtendLifeFlag] = whole(1, 2);
    AssetValue[AV::ItcElection] = whole(0, 2);
    EntityValue[EV::MinBookThreshold] = oneIn(2) ? 0 : 100;
    exectest::RunStages();
    if (!exectest::AllFinite() && ++nonFinite <= 3)
      ADD_FAILURE() << "asset " << n << ": " << AssetText[AT::MethodCode] << " "
                    << AssetText[AT::ConventionCode];
  }
  EXPECT_EQ(nonFinite, 0);
}

}  // namespace
