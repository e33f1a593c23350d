// Whole runs (import, then the report) of the law since 2001: the special
// depreciation allowance, today's section 179 limits and car caps, qualified
// improvement property. Every expected figure is worked out beside it from
// the rates of the law (docs/tax-law.md) and the MACRS schedules: 200 %
// declining balance for the 3- to 10-year classes ("A" to "D"), 150 % for the
// 15- and 20-year classes ("E", "F") and for the AMT book's "MDB", half-year
// convention, switching to straight line.
#include <cctype>
#include <sstream>

#include "e2e_law_support.h"

using namespace installrun;
using namespace lawrun;

namespace {

// The report of an entity of the given calendar year holding the rows.
WholeRun ImportAndReport(const std::string& name, int year, const std::string& csv) {
  return lawrun::ImportAndReport(name, csv, std::to_string(year) + "-12-31");
}

const char* kHeader =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
    "BusinessUsePct,AmtItemKind,Sec179Elected,BonusElectOut,AcquiredDate,BonusRateElected,VehicleKind\n";

// A 7-year machine of 100,000 placed in service on 1 March 2018, acquired
// after 27 September 2017: 100 % (TCJA), all of it in 2018 in the tax book
// and in the AMT book (the allowance counts for the AMT); the accounting
// book takes none: straight line over 7 years, half a year in 2018.
TEST(CurrentLawRun, Machine2018TakesTheWholeCostAsItsAllowance) {
  const WholeRun run = ImportAndReport("bonus2018", 2018, std::string(kHeader) +
                                  "1,FD,MACHINE,MCR,C,1245,2018-03-01,84,100000.00,,,,,,,\n"
                                  "1,BK,,SLM,2,1245,2018-03-01,84,100000.00,,,,,,,\n"
                                  "1,AM,,MDB,C,1245,2018-03-01,84,100000.00,,M,,,,,\n");
  ExpectYears(Figures(run.Report, 1, 2), {100000}, "FD", 2018);
  ExpectYears(Figures(run.Report, 1, 1), {7142.86, 14285.71, 14285.71}, "BK", 2018);
  ExpectYears(Figures(run.Report, 2, 2), {100000}, "AM", 2018);
}

// A 5-year machine of 50,000 placed in service on 1 May 2023: 80 %, 40,000;
// the 10,000 left at 20 %, 32 %, 19.2 %, 11.52 %, 11.52 %, 5.76 % (200 %
// declining balance): 42,000, 3,200, 1,920, 1,152, 1,152, 576 = 50,000.
// Property that takes the allowance has no AMT adjustment (sec.
// 168(k)(2)(G)): the AMT book's "MDB" row depreciates as the tax book, and
// page 2 shows no difference.
TEST(CurrentLawRun, Machine2023TakesEightyPercent) {
  const WholeRun run = ImportAndReport("bonus2023", 2023, std::string(kHeader) +
                                  "1,FD,MACHINE,MCR,B,1245,2023-05-01,60,50000.00,,,,,,,\n"
                                  "1,BK,,SLM,2,1245,2023-05-01,60,50000.00,,,,,,,\n"
                                  "1,AM,,MDB,B,1245,2023-05-01,60,50000.00,,M,,,,,\n");
  ExpectYears(Figures(run.Report, 1, 2), {42000, 3200, 1920, 1152, 1152, 576, 0}, "FD", 2023);
  ExpectYears(Figures(run.Report, 1, 1), {5000, 10000, 10000, 10000, 10000, 5000}, "BK", 2023);
  ExpectYears(Figures(run.Report, 2, 2), {42000, 3200, 1920, 1152, 1152, 576}, "AM", 2023);
  ExpectYears(Figures(run.Report, 2, 3), {0, 0, 0, 0, 0, 0}, "AMT adjustment", 2023);
}

// Three 5-year machines of 10,000 placed in service on 1 March 2025: one
// acquired on 10 January (before 20 January: 40 % under TCJA's phase-down,
// 4,000 and 6,000 left: 1,200 in 2025), one acquired on 1 February (P.L.
// 119-21: 100 %, 10,000) and one acquired on 1 February whose owner elected
// 40 % for the first tax year ending after 19 January 2025 (as the first).
// FD 2025: 5,200 + 10,000 + 5,200 = 20,400; then twice 32 %, 19.2 %, 11.52 %,
// 11.52 %, 5.76 % of 6,000: 3,840, 2,304, 1,382.40, 1,382.40, 691.20.
TEST(CurrentLawRun, Machines2025ByTheirAcquisitionDate) {
  const WholeRun run = ImportAndReport("bonus2025", 2025, std::string(kHeader) +
                                  "1,FD,BEFORE 20 JAN,MCR,B,1245,2025-03-01,60,10000.00,,,,,2025-01-10,,\n"
                                  "1,BK,,SLM,2,1245,2025-03-01,60,10000.00,,,,,,,\n"
                                  "2,FD,AFTER 19 JAN,MCR,B,1245,2025-03-01,60,10000.00,,,,,2025-02-01,,\n"
                                  "2,BK,,SLM,2,1245,2025-03-01,60,10000.00,,,,,,,\n"
                                  "3,FD,ELECTED 40,MCR,B,1245,2025-03-01,60,10000.00,,,,,2025-02-01,40,\n"
                                  "3,BK,,SLM,2,1245,2025-03-01,60,10000.00,,,,,,,\n");
  ExpectYears(Figures(run.Report, 1, 2), {20400, 3840, 2304, 1382.40, 1382.40, 691.20, 0}, "FD", 2025);
  EXPECT_EQ(run.ImportOut.find("is not one the law gives"), std::string::npos) << run.ImportOut;
}

// A car of 50,000 placed in service on 1 April 2024 at full business use
// (Rev. Proc. 2024-13). With the allowance (60 %): 30,000 + 20 % of the
// 20,000 left = 34,000, held at the first-year cap of 20,400; then the
// schedule on 20,000: 6,400, 3,840, 2,304, 2,304, 1,152 (all below the caps
// 19,800 / 11,900 / 7,160); then the 13,600 not yet recovered at no more
// than 7,160 a year: 7,160 and 6,440.
TEST(CurrentLawRun, Car2024WithTheAllowance) {
  const WholeRun run = ImportAndReport("car2024b", 2024, std::string(kHeader) +
                                  "1,FD,CAR,MCR,B,AUTO,2024-04-01,60,50000.00,,,,,,,\n"
                                  "1,BK,,SLM,2,1245,2024-04-01,60,50000.00,,,,,,,\n");
  ExpectYears(Figures(run.Report, 1, 2), {20400, 6400, 3840, 2304, 2304, 1152, 7160, 6440}, "FD", 2024);
}

// The same car with the allowance elected out: the cap without it is 12,400;
// 20 % of 50,000 = 10,000, then 16,000, 9,600, 5,760, 5,760, 2,880, each
// below its cap (19,800, 11,900, 7,160 a year): 50,000 in six years.
TEST(CurrentLawRun, Car2024WithoutTheAllowance) {
  const WholeRun run = ImportAndReport("car2024", 2024, std::string(kHeader) +
                                  "1,FD,CAR,MCR,B,AUTO,2024-04-01,60,50000.00,,,,Y,,,\n"
                                  "1,BK,,SLM,2,1245,2024-04-01,60,50000.00,,,,,,,\n");
  ExpectYears(Figures(run.Report, 1, 2), {10000, 16000, 9600, 5760, 5760, 2880, 0}, "FD", 2024);
}

// Section 179 in 2019 (Rev. Proc. 2018-57: 1,020,000, phase-out above
// 2,550,000): ten 7-year machines of 260,000 placed in service in 2019 are
// 2,600,000 of section 179 property, 50,000 above the threshold, so the
// limit is 970,000. Each asks for 99,000 (the most the record's field holds
// is 99,999.99 an asset) and elects out of the allowance: in asset order
// (numbers compare as text: 1, 10, 2, ..., 9) the first nine get 99,000 and
// asset 9 the 79,000 left. FD 2019: 970,000 + the bases left at
// 2/7 x 1/2: nine times 161,000 / 7 = 23,000 and 181,000 / 7 = 25,857.14.
TEST(CurrentLawRun, Sec179At2019LimitWithThePhaseOut) {
  std::string csv = kHeader;
  for (int a = 1; a <= 10; ++a) {
    const std::string n = std::to_string(a);
    csv += n + ",FD,MACHINE " + n + ",MCR,C,1245,2019-02-01,84,260000.00,,,99000.00,Y,,,\n";
    csv += n + ",BK,,SLM,2,1245,2019-02-01,84,260000.00,,,,,,,\n";
  }
  const WholeRun run = ImportAndReport("s179y2019", 2019, csv);
  ExpectYears(Figures(run.Report, 1, 2), {970000 + 9 * 23000 + 25857.14}, "FD", 2019);
  EXPECT_NE(run.ImportOut.find("asset 9 book FD: section 179 expense 99000 cut to 79000"), std::string::npos)
      << run.ImportOut;
}

// Qualified improvement property placed in service on 1 July 2020 is 15-year
// property (CARES Act): with the allowance all 300,000 in 2020; elected out,
// 150 % declining balance over 15 years: 15,000, 28,500, 25,650. Both
// together: 315,000, 28,500, 25,650.
TEST(CurrentLawRun, QualifiedImprovementProperty2020) {
  const WholeRun run = ImportAndReport("qip2020", 2020, std::string(kHeader) +
                                  "1,FD,STORE FRONT,MCR,E,QIP,2020-07-01,180,300000.00,,,,,,,\n"
                                  "1,BK,,SLM,2,1250,2020-07-01,180,300000.00,,,,,,,\n"
                                  "2,FD,STORE FRONT 2,MCR,E,QIP,2020-07-01,180,300000.00,,,,Y,,,\n"
                                  "2,BK,,SLM,2,1250,2020-07-01,180,300000.00,,,,,,,\n");
  ExpectYears(Figures(run.Report, 1, 2), {315000, 28500, 25650}, "FD", 2020);
}

// Inputs the law does not allow are named at import with the figure used.
TEST(CurrentLawRun, BadAllowanceInputIsNamed) {
  const WholeRun run = ImportAndReport("bonusbad", 2027, std::string(kHeader) +
                                  "1,FD,MACHINE,MCR,B,1245,2023-05-01,60,50000.00,,,,,,50,\n"
                                  "2,FD,STORE,MCR,I,QIP,2023-05-01,468,50000.00,,,,,,,\n"
                                  "3,FD,VAN,MCR,B,AUTO,2023-05-01,60,50000.00,,,,X,,,Q\n"
                                  "4,FD,PRESS,MCR,B,1245,2023-05-01,60,50000.00,,,,,2023-06-01,,\n");
  for (const char* said : {"line 2: asset 1 book FD: an elected special allowance of 50 % is not one the law gives",
                           "line 3: asset 2 book FD: qualified improvement property placed in service from 2018 is "
                           "15-year property (180 months), not 468",
                           "line 4: asset 3 book FD: vehicle kind \"Q\" is not T",
                           "line 4: asset 3 book FD: BonusElectOut \"X\" is not Y",
                           "line 5: asset 4 book FD: acquired after it was placed in service",
                           "the entity's year 2027 lies past 2026"})
    EXPECT_NE(run.ImportOut.find(said), std::string::npos) << said << "\n" << run.ImportOut;
}

}  // namespace
