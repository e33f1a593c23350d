// The run-wide totals: added in whole cents, so that any grouping of the
// assets (one run, or ranges over workers added afterwards) gives the same
// figures, and large totals print their exact decimal value.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "projection/project.h"

namespace {

DblArray Years(double year1, double year2 = 0) {
  DblArray a;
  a.Dim(1, ProjYears);
  a(1) = year1;
  a(2) = year2;
  return a;
}

std::string Decimal(CentsTotal cents) {
  const bool negative = cents < 0;
  if (negative) cents = -cents;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", negative ? "-" : "", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buf;
}

std::string Printed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Book 1 above and below book 3, as a preference item and as an adjustment
// item: a preference counts only where book 1 exceeds book 3, an adjustment
// with its sign; the differences count with their sign either way.
TEST(Totals, PreferenceAndAdjustmentItems) {
  struct Case {
    double fd, amt;
    bool adjustment;
    const char *amtDiff, *pref, *adj, *combined;
  } cases[] = {
      {150.25, 100.00, false, "50.25", "50.25", "0.00", "50.25"},
      {100.00, 150.25, false, "-50.25", "0.00", "0.00", "0.00"},
      {150.25, 100.00, true, "50.25", "0.00", "50.25", "50.25"},
      {100.00, 150.25, true, "-50.25", "0.00", "-50.25", "-50.25"},
  };
  for (const Case& c : cases) {
    ResetProjection();
    AddAssetTotals(Projection.Totals, Years(c.fd), Years(0), Years(c.amt), true, true, c.adjustment);
    SetTotalsFromCents();
    const auto& P = Projection;
    EXPECT_EQ(Printed(P.AmtDiff(1)), c.amtDiff);
    EXPECT_EQ(Printed(P.PrefTotal(1)), c.pref);
    EXPECT_EQ(Printed(P.AdjTotal(1)), c.adj);
    EXPECT_EQ(Printed(P.CombinedTotal(1)), c.combined);
    EXPECT_EQ(Printed(P.BkDiff(1)), Printed(-c.fd));
  }
}

// Random amounts of up to 9,999,999,999.99 (the widest amount field) over
// 3,000 assets: totals of several 1e12. Summed as doubles, some of them
// print a cent off; in cents each prints its exact decimal value, and the
// assets split into ranges added afterwards give the same totals.
TEST(Totals, ExactWhateverTheGrouping) {
  std::mt19937_64 gen(20);
  constexpr int Assets = 3000;
  std::vector<DblArray> fd, bk, amt;
  CentsTotal exact[3][3] = {};
  for (int i = 0; i < Assets; ++i) {
    long long c[3][2];
    for (auto& book : c)
      for (long long& v : book) v = static_cast<long long>(gen() % 1000000000000ULL);
    fd.push_back(Years(c[0][0] / 100.0, c[0][1] / 100.0));
    bk.push_back(Years(c[1][0] / 100.0, c[1][1] / 100.0));
    amt.push_back(Years(c[2][0] / 100.0, c[2][1] / 100.0));
    for (int y = 0; y < 2; ++y) {
      exact[0][y] += c[0][y];
      exact[1][y] += c[1][y];
      exact[2][y] += c[2][y];
    }
  }
  // The same totals added as doubles, for the record: some print off.
  int drifted = 0;
  for (int y = 1; y <= 2; ++y) {
    double sums[3] = {};
    for (int i = 0; i < Assets; ++i) {
      sums[0] += fd[i](y);
      sums[1] += bk[i](y);
      sums[2] += amt[i](y);
    }
    for (int b = 0; b < 3; ++b) drifted += Printed(sums[b]) != Decimal(exact[b][y - 1]);
  }
  EXPECT_GT(drifted, 0);

  ResetProjection();
  for (int i = 0; i < Assets; ++i) AddAssetTotals(Projection.Totals, fd[i], bk[i], amt[i], true, true, true);
  const CentTotals whole = Projection.Totals;
  SetTotalsFromCents();
  for (int y = 1; y <= 2; ++y) {
    EXPECT_EQ(Printed(Projection.FdTotalBk(y)), Decimal(exact[0][y - 1]));
    EXPECT_EQ(Printed(Projection.BkTotal(y)), Decimal(exact[1][y - 1]));
    EXPECT_EQ(Printed(Projection.AmtTotal(y)), Decimal(exact[2][y - 1]));
    EXPECT_EQ(Printed(Projection.AdjTotal(y)), Decimal(exact[0][y - 1] - exact[2][y - 1]));
  }

  for (int parts : {2, 3, 8, 15}) {
    CentTotals joined;
    for (int p = 0; p < parts; ++p) {
      CentTotals part;
      for (int i = Assets * p / parts; i < Assets * (p + 1) / parts; ++i)
        AddAssetTotals(part, fd[i], bk[i], amt[i], true, true, true);
      AddCentTotals(joined, part);
    }
    for (int k = 0; k < TK_Count; ++k)
      for (int y = 1; y <= ProjYears; ++y) EXPECT_TRUE(joined.Year[k][y] == whole.Year[k][y]) << parts << " " << k;
  }
}

}  // namespace
