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
    // Transition property (code K) of 10,000 placed in service on 1 March
    // 1987, calendar year, full credit: 10 % = 1,000, less 35 % of it for the
    // months of the tax year from July on (6 of 12): 825, the whole of it
    // off the basis (property of 1986 on): 9,175. ACRS 15, 22, 21, 21, 21 %:
    // 1,376.25, 2,018.50, 1,926.75 x 3. The credit and its reduction belong
    // to the year placed in service, whatever year is projected.
    {"credit reduced by 35 % in 1987",
     1987,
     "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,itc.ItcCode,"
     "itc.ItcElection\n"
     "X1,FD,ACR,B,1245,1987-03-01,60,10000,K,1\n",
     {1376.25, 2018.50, 1926.75, 1926.75, 1926.75, 0},
     9175},
    // The same asset, half of it sold on 30 June 1986 (projected year 3).
    // ACRS personal property takes no depreciation in the year it is
    // disposed of, so the sold half has none in 1986; the half kept takes
    // 21 % of its 4,750 in 1986, 1987 and 1988 (997.50 each). In all:
    // 1,425 + 2,090 + 3 x 997.50 = 6,507.50; the sold half's 4,750 less its
    // 1,757.50 taken leaves with the sale.
    {"credit asset half sold",
     1984,
     "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,itc.ItcCode,"
     "itc.ItcElection,ret.RetireKind,ret.RetireDate,ret.RetiredCost,ret.SaleProceeds\n"
     "X1,FD,ACR,B,1245,1984-03-01,60,10000,B,1,S,1986-06-30,5000,3000\n",
     {1425, 2090, 997.50, 997.50, 997.50, 0},
     6507.50},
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
    // A car of 12,000 at 50 % business use placed in service on 19 May 1995
    // (caps of 1995 3,060, 4,900, 2,950, 1,775, at 50 %: 1,530, 2,450,
    // 1,475, 887.50), on the alternative straight line over 5 years of its
    // business basis of 6,000: 600 for the half year, 1,200, 1,200, then the
    // cap of 887.50 in 1998, 1999 and 2000 (the rest of the recovery period
    // would take 1,225); 337.50 are left. Half of it sold on 3 June 2001:
    // the sold half takes the 168.75 it has left, not its 300 for the half
    // year, the half kept its 168.75; in all 6,000. The sold half once took
    // its 300, 131.25 beyond the basis.
    {"car at half use half sold years later",
     1995,
     "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,BusinessUsePct,"
     "280f.ListedLifeMonths,laser.AltPriorAccum,ret.RetireKind,ret.RetireDate,ret.RetiredCost\n"
     "X1,FD,MCR,B,AUTO,1995-05-19,60,12000,50,60,0,S,2001-06-03,6000\n",
     {600, 1200, 1200, 887.50, 887.50, 887.50, 337.50, 0},
     6000},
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

// Section 179 recapture, then the later years. 10,000 of 5-year MACRS
// property placed in service on 1 July 1994 and expensed whole under
// section 179 (1994: 10,000); the row gives the state at the start of 1995,
// with the expense's would-be depreciation of 1994 (20 % of 10,000 x 40 % =
// 800). In 1995 business use is 40 % against a first-year use of 100 %: the
// expense beyond its would-be depreciation is recaptured (10,000 - 800 =
// 9,200) and 1995 depreciates the business basis of 4,000 as if there had
// been no expense (32 %: 1,280). The later years go on from an accumulated
// 800 + 1,280 = 2,080: 19.2, 11.52, 11.52 and 5.76 % of 4,000, that is
// 768, 460.80, 460.80 and 230.40, which bring it to the 4,000 basis. Before,
// the expense stayed in the accumulated amount and every later year was 0.
TEST(RollForwardCases, Sec179RecaptureThenTheRemainingDepreciation) {
  Scratch s("roll179");
  ImportAt(s, "FA.BTV", 1995,
           "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,Sec179Elected,"
           "Sec179Expense,BusinessUsePct,QualifiedUsePct,PriorAccumDepr,YearInLife,RemainingLifeMonths,"
           "FirstYearMonths,laser.AltPriorAccum\n"
           "S1,FD,MCR,B,1245,1994-07-01,60,10000,10000,10000,40,100,10000,2,54,6,800\n");
  const RecordFields stored = ReadRecords(s, "FA.BTV");
  EXPECT_NEAR(Num(stored, "FALaserAsset", "FD", "S1", "ExcessRecapture"), 9200, 0.005);
  LoadTables();
  const std::vector<double> p = Projected(s.Path("FA.BTV"), "S1", "FD");
  const double expected[] = {1280, 768, 460.80, 460.80, 230.40, 0};
  for (size_t y = 0; y < 6; ++y) EXPECT_NEAR(p[y], expected[y], 0.005) << "year " << y + 1;
  EXPECT_NEAR(800 + std::accumulate(p.begin(), p.end(), 0.0), 4000, 0.005);
}

// Bad dates and amounts: the import names each, and no projected year of
// such an asset recovers more than its cost, none is NaN, and every
// projection ends (straight line, 10,000 over 60 months, unless named).
TEST(RollForwardCases, BadDatesAndAmountsWarnAndNeverRecoverMoreThanTheCost) {
  struct Bad {
    const char* Asset;
    const char* Row;  // the columns after AssetNumber,BookCode
    const char* Warning;
  } cases[] = {
      {"B1", "SLM,1,1245,1993-01-01,60,10000,S,1990-06-30,5000,,,,,,,",
       "the retirement date 1990-06-30 is before the date placed in service 1993-01-01"},
      {"B2", "SLM,1,1245,1993-01-01,60,10000,S,2090-06-30,5000,,,,,,,",
       "the retirement date 2090-06-30 is after 2058, the last year a projection reaches"},
      {"B3", "SLM,1,1245,1993-01-01,60,10000,S,1996-06-30,15000,,,,,,,",
       "the retired cost 15000 is more than the cost 10000"},
      {"B4", "SLM,1,1245,1994-01-01,60,10000,T,1990-06-30,10000,,,,,,,",
       "the transfer date 1990-06-30 is before the date placed in service 1994-01-01"},
      {"B5", "ACR,B,1245,1984-01-01,60,10000,,,,B,1,1980-01-01,,,,",
       "the credit event date 1980-01-01 is before the date placed in service 1984-01-01"},
      {"B6", "SLM,1,1245,1995-01-01,60,10000,,,,,,,5000,,,", "the units-of-production record is not used by method SLM"},
      {"B7", "UP1,1,1245,1995-01-01,60,10000,,,,,,,,,,", "method UP1 has no units-of-production record"},
      {"B8", "SLM,4,1245,1994-01-01,60,10000,,,,,,,,,,", "convention 4 keeps an ADR account and the asset has no ADR record"},
      {"B9", "SLM,4,1245,1994-01-01,60,10000,,,,,,,,10000,15000,1990-01-01",
       "the ADR retired cost 1 15000 is more than the cost 10000"},
      {"B10", "SLM,1,1245,1995-01-01,60,0,S,1996-06-30,5000,,,,,,,", "the retired cost 5000 is more than the cost 0"},
      {"B11", "SLM,1,1245,1993-01-01,60,10000,S,1996-06-30,-5000,,,,,,,", "the retired cost -5000 is below 0"},
      {"B12", "SLM,1,1245,1993-01-01,60,10000,S,2030-06-30,5000,,,2031-01-01,,,,", ""},
  };
  std::string csv =
      "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,ret.RetireKind,"
      "ret.RetireDate,ret.RetiredCost,itc.ItcCode,itc.ItcElection,itc.ItcEventDate,uop.TotalUnits,adr.AccountBasis,"
      "adr.AdrRetiredCost1,adr.AdrRetireDate1\n";
  for (const Bad& b : cases) csv += std::string(b.Asset) + ",FD," + b.Row + "\n";
  Scratch s("rollbad");
  const auto e = Fastool({"entity", s.Path("FA.BTV"), "--name", "BAD", "--year-end", "1995-12-31"}, s.Dir);
  ASSERT_EQ(e.ExitCode, 0) << e.Err;
  const auto r = Import(s, "FA.BTV", csv);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields stored = ReadRecords(s, "FA.BTV");
  LoadTables();
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.Asset);
    if (*b.Warning) EXPECT_NE(r.Err.find(std::string("asset ") + b.Asset + " book FD: " + b.Warning), std::string::npos) << r.Err;
    const std::vector<double> p = Projected(s.Path("FA.BTV"), b.Asset, "FD");
    double all = Num(stored, "FAMethAsset", "FD", b.Asset, "PriorAccumDepr");
    for (double v : p) {
      ASSERT_FALSE(std::isnan(v));
      EXPECT_GE(v, -0.005);
      all += v;
    }
    const double cost = std::string(b.Asset) == "B10" ? 0 : 10000;
    EXPECT_LE(all, cost + 0.005);
  }
  // Dates within the years a projection reaches and after the asset give
  // no warning.
  EXPECT_EQ(r.Err.find("asset B12 "), std::string::npos) << r.Err;
}

}  // namespace
