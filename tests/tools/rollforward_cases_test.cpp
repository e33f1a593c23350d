// Whole runs of the report's projection over imported assets whose later
// years used to drift from what the import stores for those years: the
// investment credit's election, rate and event date, retirements and
// transfers dated in later projected years, an ADR account with a partial
// ordinary retirement, the accumulated alternative depreciation of listed
// property. Each case gives the projected years by hand and holds every
// projected year k to the import of the same row at year k.
#include <cmath>
#include <numeric>

#include "projection/rollforward.h"
#include "rollforward_support.h"

using namespace toolstest;

namespace {

struct Case {
  const char* Name;
  int CurrentYear;
  const char* Csv;  // header and one FD row of asset X1
  std::vector<double> Years;  // projected years 1, 2, ... (then 0)
  double Basis;     // what the asset recovers in all, before and in the projection
};

const Case Cases[] = {
    // Full credit (election 1) on 5-year ACRS property placed in service in
    // 1984: credit 10 % of 10,000 = 1,000, basis reduced by half of it to
    // 9,500; ACRS 15, 22, 21, 21, 21 % of 9,500 = 1,425, 2,090, 1,995 x 3.
    // Without the election carried, years 3 to 5 took 21 % of 10,000.
    {"credit election",
     1984,
     "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,itc.ItcCode,"
     "itc.ItcElection\n"
     "X1,FD,ACR,B,1245,1984-03-01,60,10000,B,1\n",
     {1425, 2090, 1995, 1995, 1995, 0},
     9500},
    // Rehabilitation credit (code 30) on 19-year real property of 200,000
    // placed in service in March 1986: credit 15 % = 30,000, the whole of it
    // off the basis, 170,000; 1995 is recovery year 10 (4.2 % = 7,140).
    {"rehabilitation credit",
     1995,
     "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,itc.ItcCode,"
     "itc.ItcElection\n"
     "X1,FD,ACR,F,1250,1986-03-01,228,200000,30,1\n",
     {7140, 7140, 7140, 7140, 7140, 7140},
     170000},
    // Straight line, 12,000 over 120 months from 1 January 1995, sold whole
    // on 30 June 1997 (projected year 3): 1,200, 1,200, then 6 months, 600.
    {"retirement in projected year 3",
     1995,
     "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,ret.RetireKind,ret.RetireDate,"
     "ret.RetiredCost\n"
     "X1,FD,SLM,1,1995-01-01,120,12000,S,1997-06-30,12000\n",
     {1200, 1200, 600, 0},
     3000},
    // The same line from 1994, transferred whole on 30 June 1996: the
    // transfer is not split, 1996 keeps its whole year, and the asset goes
    // on to its end in 2003 (1,200 taken in 1994, nine more years).
    {"whole transfer",
     1995,
     "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,ret.RetireKind,ret.RetireDate,"
     "ret.RetiredCost\n"
     "X1,FD,SLM,1,1994-01-01,120,12000,T,1996-06-30,12000\n",
     {1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 0},
     12000},
    // A quarter transferred on 30 June 1996: 1996 keeps its whole year of
    // 1,200; the close takes the quarter out (cost 9,000, accumulated 3,600
    // x 3/4 = 2,700) and 900 a year follow until 9,000 is reached in 2003.
    {"partial transfer",
     1995,
     "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,ret.RetireKind,ret.RetireDate,"
     "ret.RetiredCost\n"
     "X1,FD,SLM,1,1994-01-01,120,12000,T,1996-06-30,3000\n",
     {1200, 1200, 900, 900, 900, 900, 900, 900, 900, 0},
     1200 + 1200 + 1200 + 7 * 900},
    // ADR straight line, 10,000 over 60 months from 1 July 1994 (half-year
    // convention "4"): 1,000 in 1994. 2,000 of it retired in the ordinary
    // way on 30 June 1995 for 500: the account keeps its basis, the
    // proceeds go into the reserve (1,000 + 2,000 + 500 = 3,500 at the end
    // of 1995), 2,000 a year follow and the last 500 in 1999 bring the
    // reserve to the 10,000 basis.
    {"ADR partial ordinary retirement",
     1995,
     "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,ret.RetireKind,"
     "ret.RetireDate,ret.RetiredCost,ret.SaleProceeds,adr.SalvageOption,adr.AccountBasis\n"
     "X1,FD,SLM,4,1245,1994-07-01,60,10000,S,1995-06-30,2000,500,1,10000\n",
     {2000, 2000, 2000, 2000, 500, 0},
     9500},
};

TEST(RollForwardCases, ProjectedYearsByHandAndAsTheImportStoresThem) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    Scratch s("rollcase");
    ImportAt(s, "FA.BTV", c.CurrentYear, c.Csv);
    const RecordFields first = ReadRecords(s, "FA.BTV");
    LoadTables();
    const std::vector<double> p = Projected(s.Path("FA.BTV"), "X1", "FD");
    for (size_t y = 0; y < c.Years.size(); ++y) EXPECT_NEAR(p[y], c.Years[y], 0.005) << "year " << y + 1;
    // Never more than the basis: what was taken before the current year and
    // every projected year add up to it.
    const double before = Num(first, "FAMethAsset", "FD", "X1", "PriorAccumDepr");
    EXPECT_NEAR(before + std::accumulate(p.begin(), p.end(), 0.0), c.Basis, 0.01);
    for (int k = 2; k <= 6; ++k) {
      Scratch t("rollcase" + std::to_string(k));
      ImportAt(t, "FA.BTV", c.CurrentYear + k - 1, c.Csv);
      EXPECT_NEAR(Num(ReadRecords(t, "FA.BTV"), "FAMethAsset", "FD", "X1", "YearDepr"), p[static_cast<size_t>(k - 1)],
                  0.005)
          << "import at " << c.CurrentYear + k - 1;
    }
  }
}

// Listed property, 10,000 under MACRS (5-year class) from 1 July 1993 at
// 80 % business use: 8,000 on the regular track (20, 32, 19.2 %: 1,600,
// 2,560, 1,536) and 8,000 on the alternative straight line over 5 years
// (800 for the half year, then 1,600 a year). The accumulated alternative
// depreciation builds up year by year; when recapture is asked for in
// projected year 2 (1996), the recapture is the depreciation taken before
// it, 1,600 + 2,560 + 1,536 = 5,696, less the alternative 800 + 1,600 +
// 1,600 = 4,000: 1,696 (with the alternative amounts lost to the record
// reset it was all 5,696).
TEST(RollForwardCases, ListedPropertyRecapturesAgainstTheAlternativeBuiltUpOverTheYears) {
  Scratch s("rollcar");
  const std::string csv =
      "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,BusinessUsePct,"
      "280f.ListedLifeMonths,laser.AltPriorAccum\n"
      "L1,FD,MCR,B,LIST,1993-07-01,60,10000,80,60,0\n";
  ImportAt(s, "FA.BTV", 1995, csv);
  const RecordFields stored = ReadRecords(s, "FA.BTV");
  EXPECT_NEAR(Num(stored, "FALaserAsset", "FD", "L1", "AltPriorAccum"), 2400, 0.005);
  EXPECT_NEAR(Num(stored, "FAMethAsset", "FD", "L1", "PriorAccumDepr"), 4160, 0.005);
  LoadTables();
  OpenEntityFile(s.Path("FA.BTV"));
  ReadMaster("L1          ");
  bool retiredBefore = false;
  ASSERT_EQ(StartAssetBook("FD", FAHeader.CurrentYearEnd, retiredBefore), 0);
  FAMethAsset.EnterpriseZoneFlag = "R";
  RollForwardYear();
  EXPECT_NEAR(FAMethArr.PriorAccumDepr, 5696, 0.005);
  EXPECT_NEAR(FALaserArr.AltPriorAccum, 4000, 0.005);
  EXPECT_NEAR(FALaserArr.ExcessRecapture, 1696, 0.005);
  OpenCloseFAFile(1, FAFile, s.Path("FA.BTV"), 0);
}

}  // namespace
