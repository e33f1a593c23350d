// Whole runs (import, then the report) of the published tax law of 1981 to
// 2000: luxury-auto caps, section 179 limits, and the other rules listed in
// docs/tax-law.md. Every expected figure is worked out in the comment beside
// it, or in tests/e2e/expected/tax_law_README.md, from the published tables.
#include <cctype>
#include <sstream>

#include "e2e_law_support.h"

using namespace installrun;
using namespace lawrun;

namespace {

const char* kHeader =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
    "BusinessUsePct,AmtItemKind\n";

// A 1990 car of 20,000 (caps 2,660 / 4,200 / 2,550 / 1,475), MACRS 5-year
// half year (Pub 946 table A-1: 20, 32, 19.2, 11.52, 11.52, 5.76 %), AMT
// 150 % declining balance (table A-14: 15, 25.5, 17.85, 16.66, 16.66,
// 8.33 %). Year 6 is 1995.
TEST(TaxLawRun, CarTakesTheSmallerOfTheTableAmountAndTheCapThenTheRestAtTheLastCap) {
  const WholeRun run = ImportAndReport("car100", std::string(kHeader) +
                                                "1,FD,CAR,MCR,B,AUTO,1990-06-01,60,20000.00,,\n"
                                                "1,BK,,SLM,2,1245,1990-06-01,60,20000.00,,\n"
                                                "1,AM,,MDB,B,AUTO,1990-06-01,60,20000.00,,M\n");
  // FD: 1990-1994 at the caps, 2,660 + 4,200 + 2,550 + 1,475 + 1,475 =
  // 12,360; 1995 the table's 5.76 % = 1,152 (below the cap); then the
  // 6,488 left at 1,475 a year: four years and 588.
  const std::vector<double> fd = {1152, 1475, 1475, 1475, 1475, 588, 0};
  // BK: straight line 4,000 a year, half in 1990 and 1995: 2,000 in 1995.
  ExpectYears(Figures(run.Report, 1, 1), {2000, 0}, "BK");
  ExpectYears(Figures(run.Report, 1, 2), fd, "FD page 1");
  ExpectYears(Figures(run.Report, 2, 1), fd, "FD page 2");
  // AM: 3,000 / 5,100 / 3,570 / 3,332 / 3,332 all above the caps: 12,360 by
  // 1994; 1995 the table's 8.33 % = 1,666 against 1,475; then 1,475 a year
  // until the 20,000 is recovered: 19,735 by 1999 and 265 in 2000.
  ExpectYears(Figures(run.Report, 2, 2), {1475, 1475, 1475, 1475, 1475, 265, 0}, "AM");
  ExpectYears(Figures(run.Report, 2, 3), {-323, 0, 0, 0, 0, 323, 0}, "FD - AM");
}

// The same car at 60 % business use: every cap and the table amount on 60 %
// of them, and never more than the business basis of 12,000.
TEST(TaxLawRun, CarAtPartBusinessUseRecoversItsBusinessBasisOnly) {
  const WholeRun run = ImportAndReport("car60", std::string(kHeader) +
                                               "1,FD,CAR,MCR,B,AUTO,1990-06-01,60,20000.00,60,\n"
                                               "1,BK,,SLM,2,1245,1990-06-01,60,20000.00,60,\n"
                                               "1,AM,,MDB,B,AUTO,1990-06-01,60,20000.00,60,M\n");
  // FD: 1990-1994 at 60 % of the caps: 1,596 + 2,520 + 1,530 + 885 + 885 =
  // 7,416; 1995 5.76 % of 12,000 = 691.20; then 885 a year (60 % of 1,475)
  // until 12,000: 3,540 by 1999 and 352.80 in 2000.
  ExpectYears(Figures(run.Report, 1, 2), {691.20, 885, 885, 885, 885, 352.80, 0}, "FD");
  // AM: 1,800 / 3,060 / 2,142 / 1,999.20 / 1,999.20 against the same caps:
  // 7,416 by 1994; 8.33 % of 12,000 = 999.60 against 885 from 1995: 885 five
  // times and the 159 left.
  ExpectYears(Figures(run.Report, 2, 2), {885, 885, 885, 885, 885, 159, 0}, "AM");
  // BK: straight line on the business share, 2,400 a year: 1,200 in 1995.
  ExpectYears(Figures(run.Report, 1, 1), {1200, 0}, "BK");
}

// A car placed in service in 1995 gets the caps of 1995 (3,060 / 4,900 /
// 2,950 / 1,775; the table used to stop at 1993's 2,860 / 4,600 / 2,750 /
// 1,675), and a straight-line MACRS car (MSL) is capped the same way.
TEST(TaxLawRun, CarsOfTheYearsAfter1993TakeTheirOwnCaps) {
  const WholeRun run = ImportAndReport("car95", std::string(kHeader) +
                                               "1,FD,CAR,MCR,B,AUTO,1995-03-01,60,30000.00,,\n"
                                               "1,BK,,SLM,2,1245,1995-03-01,60,30000.00,,\n"
                                               "1,AM,,MSL,B,AUTO,1995-03-01,60,30000.00,,M\n");
  // FD: 6,000 / 9,600 / 5,760 / 3,456 / 3,456 / 1,728 (table A-1 of 30,000)
  // against the caps: 3,060, 4,900, 2,950, 1,775, 1,775, then 1,728 (below
  // the cap), then 1,775 a year.
  ExpectYears(Figures(run.Report, 1, 2), {3060, 4900, 2950, 1775, 1775, 1728, 1775, 1775}, "FD");
  // AM: straight line, half year: 10 % of 30,000 = 3,000 in 1995 (below the
  // cap of 3,060), then 6,000 a year, each above its cap.
  ExpectYears(Figures(run.Report, 2, 2), {3000, 4900, 2950, 1775, 1775, 1775, 1775, 1775}, "AM");
}

}  // namespace

namespace {

const char* kHeader179 =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
    "Sec179Elected,AmtItemKind\n";

// Section 179 of a 1990 tax year: the limit is 10,000 (TRA 1986), not
// 37,500. 20,000 MACRS 5-year, 15,000 elected: 10,000 allowed, then 20 %
// of the 10,000 left = 2,000; year 1 of the report is both, 12,000.
TEST(TaxLawRun, Sec179OfTheYears1987To1992IsTenThousand) {
  const WholeRun run = ImportAndReport("s179y1990", std::string(kHeader179) +
                                                        "1,FD,PRESS,MCR,B,1245,1990-05-01,60,20000.00,15000.00,\n"
                                                        "1,BK,,SLM,2,1245,1990-05-01,60,20000.00,,\n"
                                                        "1,AM,,MCR,B,1245,1990-05-01,60,20000.00,15000.00,M\n",
                                       "1990-12-31");
  // 1991 on: 32 %, 19.2 %, 11.52 %, 11.52 %, 5.76 % of 10,000.
  const std::vector<double> fd = {12000, 3200, 1920, 1152, 1152, 576, 0};
  ExpectYears(Figures(run.Report, 1, 2), fd, "FD");
  ExpectYears(Figures(run.Report, 2, 2), fd, "AM");
  // BK: no expense, 4,000 a year, half in the first and last.
  ExpectYears(Figures(run.Report, 1, 1), {2000, 4000, 4000, 4000, 4000, 2000, 0}, "BK");
  EXPECT_NE(run.ImportOut.find("line 2: asset 1 book FD: section 179 expense 15000 cut to 10000"), std::string::npos)
      << run.ImportOut;
}

// The assets placed in service in one tax year share its limit, in asset
// order whatever the order of the file: 1994's 17,500 gives asset 1 its
// 12,000 and asset 2 the 5,500 left, and the import names asset 2.
// Each is 20,000 of MACRS 7-year property (table A-1: 14.29 %, 24.49 %):
// 1995 = 24.49 % of (8,000 + 14,500) = 5,510.20.
TEST(TaxLawRun, Sec179LimitIsSharedByTheAssetsOfTheYearInAssetOrder) {
  const WholeRun run = ImportAndReport("s179share", std::string(kHeader179) +
                                                        "2,FD,PRESS,MCR,C,1245,1994-05-01,84,20000.00,12000.00,\n"
                                                        "2,BK,,SLM,2,1245,1994-05-01,84,20000.00,,\n"
                                                        "2,AM,,MDB,C,1245,1994-05-01,84,20000.00,12000.00,M\n"
                                                        "1,FD,LATHE,MCR,C,1245,1994-02-01,84,20000.00,12000.00,\n"
                                                        "1,BK,,SLM,2,1245,1994-02-01,84,20000.00,,\n"
                                                        "1,AM,,MDB,C,1245,1994-02-01,84,20000.00,12000.00,M\n");
  ExpectYears(Figures(run.Report, 1, 2), {5510.20}, "FD");
  // AM: 150 % over 7 years: 10.71 %, then 19.13 % of 22,500 = 4,304.85.
  ExpectYears(Figures(run.Report, 2, 2), {4304.85}, "AM");
  EXPECT_NE(run.ImportOut.find("line 2: asset 2 book FD: section 179 expense 12000 cut to 5500"), std::string::npos)
      << run.ImportOut;
  EXPECT_EQ(run.ImportOut.find("asset 1 book FD: section 179"), std::string::npos) << run.ImportOut;
}

// The phase-out: 205,000 of section 179 property placed in service in
// 1995 lowers the 17,500 limit by 5,000 to 12,500; year 1 = 12,500 + 20 %
// of 192,500 = 51,000. An asset placed in service in 1997, a projected year,
// gets 1997's limit of 18,000 (SBJPA 1996; it used to be held at 17,500):
// 18,000 + 20 % of 12,000 = 20,400 in 1997, then 32 % = 3,840.
TEST(TaxLawRun, Sec179PhaseOutAndTheLimitOfAProjectedYear) {
  const WholeRun run = ImportAndReport("s179phase", std::string(kHeader179) +
                                                        "1,FD,PRESS,MCR,B,1245,1995-05-01,60,205000.00,17500.00,\n"
                                                        "1,BK,,SLM,2,1245,1995-05-01,60,205000.00,,\n"
                                                        "1,AM,,MCR,B,1245,1995-05-01,60,205000.00,17500.00,M\n"
                                                        "2,FD,TRUCK,MCR,B,1245,1997-06-01,60,30000.00,25000.00,\n"
                                                        "2,BK,,SLM,2,1245,1997-06-01,60,30000.00,,\n"
                                                        "2,AM,,MCR,B,1245,1997-06-01,60,30000.00,25000.00,M\n");
  // Asset 1: 51,000, then 32 % / 19.2 % ... of 192,500: 61,600, 36,960,
  // 22,176, 22,176, 11,088. Asset 2 from 1997: 20,400, 3,840, 2,304, 1,382.40.
  const std::vector<double> fd = {51000, 61600, 36960 + 20400, 22176 + 3840, 22176 + 2304, 11088 + 1382.40};
  ExpectYears(Figures(run.Report, 1, 2), fd, "FD");
  ExpectYears(Figures(run.Report, 2, 2), fd, "AM");
  EXPECT_NE(run.ImportOut.find("asset 1 book FD: section 179 expense 17500 cut to 12500"), std::string::npos)
      << run.ImportOut;
}

}  // namespace

namespace {

// Mid-quarter convention in a fiscal year from July to June: the quarters
// are those of the tax year (July-September, October-December, ...), so an
// asset placed in service on 30 September (day 92 of the year, past the
// 90 days of the table's calendar quarter) stays in the first quarter.
// MACRS 5-year, 10,000: Pub 946 table A-2 (first quarter) 35, 26, 15.6,
// 11.01, 11.01, 1.38 %; on 1 October, table A-3 (second quarter) 25, 30, 18,
// 11.37, 11.37, 4.26 %. AM 150 % over 5 years (30 % a year), switching to
// straight line: first quarter 10,000 x 30 % x 10.5 / 12 = 2,625; 7,375 x
// 30 % = 2,212.50; then the 5,162.50 left over the 37.5 months left is
// 1,652 a year (more than 30 %), and the 206.50 left in the last year.
TEST(TaxLawRun, MidQuarterQuartersAreThoseOfAFiscalYear) {
  const std::string header =
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,MidQuarterFlag,InServiceDate,"
      "LifeMonths,Cost,AmtItemKind\n";
  const WholeRun q1 = ImportAndReport("mqsep30", header +
                                                     "1,FD,PRESS,MCR,B,1245,Y,1995-09-30,60,10000.00,\n"
                                                     "1,BK,,SLM,2,1245,,1995-09-30,60,10000.00,\n"
                                                     "1,AM,,MDB,B,1245,Y,1995-09-30,60,10000.00,M\n",
                                      "1996-06-30");
  ExpectYears(Figures(q1.Report, 1, 2), {3500, 2600, 1560, 1101.18, 1101.17, 137.65, 0}, "FD, 30 September");
  ExpectYears(Figures(q1.Report, 2, 2), {2625, 2212.50, 1652, 1652, 1652, 206.50, 0}, "AM, 30 September");
  // BK: straight line, half year, 2,000 a year.
  ExpectYears(Figures(q1.Report, 1, 1), {1000, 2000, 2000, 2000, 2000, 1000, 0}, "BK");
  const WholeRun q2 = ImportAndReport("mqoct1", header +
                                                    "1,FD,PRESS,MCR,B,1245,Y,1995-10-01,60,10000.00,\n"
                                                    "1,BK,,SLM,2,1245,,1995-10-01,60,10000.00,\n"
                                                    "1,AM,,MDB,B,1245,Y,1995-10-01,60,10000.00,M\n",
                                      "1996-06-30");
  ExpectYears(Figures(q2.Report, 1, 2), {2500, 3000, 1800, 1136.84, 1136.84, 426.32, 0}, "FD, 1 October");
  // AM second quarter: 1,875 (7.5 months), 2,437.50, 1,706.25, then 1,676.32
  // a year on the 3,981.25 left over 28.5 months.
  ExpectYears(Figures(q2.Report, 2, 2), {1875, 2437.50, 1706.25, 1676.32, 1676.31, 628.62, 0}, "AM, 1 October");
}

}  // namespace

namespace {

// A car used 40 % for business in its first year (1995) is depreciated
// under the alternative system from the start: straight line over 5
// years, half year (10 %, 20 %, 20 %, 20 %, 20 %, 10 %) of its business
// basis of 8,000 (800, then 1,600), within 40 % of the caps of 1995
// (3,060, 4,900, 2,950, 1,775: 1,224, 1,960, 1,180, 710). MACRS 200 % would
// have given 1,600 (capped to 1,224) in 1995. After 1,600 + 800 + 1,180 +
// 710 x 3 = 5,710 by 2000, the 2,290 left goes at 710 a year: 710, 710,
// 710, 160. The AM book (150 %) takes the same alternative system.
TEST(TaxLawRun, ListedPropertyAtHalfBusinessUseOrLessUsesTheAlternativeSystemFromTheStart) {
  const WholeRun run = ImportAndReport("adsstart", std::string(kHeader) +
                                                      "1,FD,CAR,MCR,B,AUTO,1995-06-01,60,20000.00,40,\n"
                                                      "1,BK,,SLM,2,1245,1995-06-01,60,20000.00,40,\n"
                                                      "1,AM,,MDB,B,AUTO,1995-06-01,60,20000.00,40,M\n");
  const std::vector<double> fd = {800, 1600, 1180, 710, 710, 710, 710, 710};
  ExpectYears(Figures(run.Report, 1, 2), fd, "FD");
  ExpectYears(Figures(run.Report, 2, 2), fd, "AM");
  // BK: straight line on 40 % of the cost: 800, then 1,600 a year.
  ExpectYears(Figures(run.Report, 1, 1), {800, 1600, 1600, 1600, 1600, 800, 0}, "BK");
}

// Bad input gets the nearest sound figure and a warning: salvage on MACRS
// property counts as zero (MSL 5-year of 10,000 with 1,000 salvage: 1,000,
// then 2,000 a year, where BK's straight line keeps the salvage: 900, then
// 1,800); section 179 above the cost is held to the business cost (9,000
// asked of a 5,000 desk: 5,000 allowed, nothing left to depreciate); a car
// with no business use gets the smallest use the record holds (0.1 %:
// 40 % of nothing, never the full use an empty field would mean).
TEST(TaxLawRun, BadInputGetsTheNearestSoundFigureAndAWarning) {
  const WholeRun run = ImportAndReport(
      "badinput",
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,Salvage,"
      "BusinessUsePct,Sec179Elected,AmtItemKind\n"
      "1,FD,MACHINE,MSL,B,1245,1995-06-01,60,10000.00,1000.00,,,\n"
      "1,BK,,SLM,2,1245,1995-06-01,60,10000.00,1000.00,,,\n"
      "1,AM,,MSL,B,1245,1995-06-01,60,10000.00,1000.00,,,M\n"
      "2,FD,DESK,MCR,C,1245,1995-06-01,84,5000.00,,,9000.00,\n"
      "2,BK,,SLM,2,1245,1995-06-01,84,5000.00,,,,\n"
      "2,AM,,MDB,C,1245,1995-06-01,84,5000.00,,,9000.00,M\n"
      "3,FD,CAR,MCR,B,AUTO,1995-06-01,60,20000.00,,0,,\n"
      "3,BK,,SLM,2,1245,1995-06-01,60,20000.00,,100,,\n"
      "3,AM,,MDB,B,AUTO,1995-06-01,60,20000.00,,0,,M\n"
      "4,FD,CAR 2027,MCR,B,AUTO,2027-06-01,60,30000.00,,,,\n",
      // A car of no business use is refused by the import unless kept on
      // purpose: kept, the calculation gives it its nearest sound figure.
      "1995-12-31", {"--keep-invalid"});
  for (const char* said : {"line 2: asset 1 book FD: salvage 1000 of MACRS property counts as zero",
                           "line 4: asset 1 book AM: salvage 1000 of MACRS property counts as zero",
                           "line 5: asset 2 book FD: section 179 expense 9000 is more than the business cost; 5000 is "
                           "asked for",
                           "line 8: asset 3 book FD: a car with no business use",
                           "line 11: asset 4 book FD: the luxury-auto caps end with cars placed in service in 2026"})
    EXPECT_NE(run.ImportOut.find(said), std::string::npos) << said << "\n" << run.ImportOut;
  // FD 1995: asset 1 1,000 + asset 2 5,000 + the car at 0.1 % of the
  // alternative system (20,000 x 0.1 % x 10 % = 2) = 6,002; 1996: 2,000 + 4.
  // BK 1995: 900 + 357.14 (5,000 over 7 years, half) + 2,000 (the car at
  // full use in BK: 20,000 / 5 / 2).
  ExpectYears(Figures(run.Report, 1, 2), {6002, 2004}, "FD");
  ExpectYears(Figures(run.Report, 1, 1), {900 + 357.14 + 2000, 1800 + 714.29 + 4000}, "BK");
}

}  // namespace

namespace {

// The 35 % reduction of TRA 1986 covers transition property (code K) too,
// and the calendar year 1987 straddles 1 July 1987: 35 % x 6 / 12 = 17.5 %
// off the 10 % credit of 10,000: 825, all of it off the basis (transition
// property placed in service from 1986), so the basis is 9,175 (it was
// 9,000 with the unreduced 1,000). 1988 is the asset's second year:
// FD MACRS 5-year 32 % x 9,175 = 2,936, then 19.2 %, 11.52 %, 11.52 %,
// 5.76 %; AM 150 %: 1,376.25 in 1987, 30 % of the 7,798.75 left = 2,339.63,
// 30 % of 5,459.12 = 1,637.74, then 3,821.38 over 2.5 years = 1,528.55.
TEST(TaxLawRun, TransitionPropertyCreditLosesThirtyFivePercentProrated) {
  const WholeRun run = ImportAndReport(
      "itc1987",
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
      "itc.ItcCode,itc.ItcElection,AmtItemKind\n"
      "1,FD,TURBINE,MCR,B,1245,1987-03-01,60,10000.00,K,1,\n"
      "1,BK,,SLM,2,1245,1987-03-01,60,10000.00,,,\n"
      "1,AM,,MDB,B,1245,1987-03-01,60,10000.00,K,1,M\n",
      "1988-12-31");
  ExpectYears(Figures(run.Report, 1, 2), {2936, 1761.60, 1056.96, 1056.96, 528.48, 0}, "FD");
  ExpectYears(Figures(run.Report, 2, 2), {2339.63, 1637.74, 1528.55, 1528.55, 764.28, 0}, "AM");
  // BK: no credit, straight line 2,000 a year.
  ExpectYears(Figures(run.Report, 1, 1), {2000, 2000, 2000, 2000, 1000, 0}, "BK");
}

}  // namespace
