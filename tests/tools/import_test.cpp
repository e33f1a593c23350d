// fastool import: the current year's figures computed from the asset's first
// year, the columns and values accepted and refused, and that a refused
// import leaves the entity file exactly as it was.
#include <cmath>
#include <algorithm>
#include <fstream>
#include <random>

#include "tools_support.h"

using namespace toolstest;

namespace {

const std::string kHeader =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n";

// The published MACRS half-year percentages (IRS Publication 946, table A-1)
// by recovery period, from the engine tests' copy of the published tables.
std::map<int, std::vector<double>> HalfYearTable() {
  std::map<int, std::vector<double>> table;
  std::ifstream in(std::string(FWD_SOURCE_DIR) + "/tests/engine/reference/macrs_a1_halfyear.csv");
  std::string line;
  std::getline(in, line);
  const int periods[] = {3, 5, 7, 10, 15, 20};
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string cell;
    std::getline(ss, cell, ',');
    for (int p : periods) {
      if (!std::getline(ss, cell, ',')) break;
      if (!cell.empty()) table[p].push_back(std::strtod(cell.c_str(), nullptr));
    }
  }
  return table;
}

TEST(Import, EarlierYearsOfMacrsPropertyFollowThePublishedHalfYearTable) {
  const auto table = HalfYearTable();
  ASSERT_EQ(table.size(), 6u) << "reference table A-1";
  // Placed in service in 1990: 1995 is the sixth year. Classes A..F are the
  // 3-, 5-, 7-, 10-, 15- and 20-year classes.
  struct Case {
    const char* cls;
    int years;
  } cases[] = {{"A", 3}, {"B", 5}, {"C", 7}, {"D", 10}, {"E", 15}, {"F", 20}};
  Scratch s("macrs_table");
  MakeEntity(s, "FA1.BTV");
  std::string csv = kHeader;
  for (const Case& c : cases)
    csv += std::string("M") + c.cls + ",FD,CLASS " + c.cls + ",MCR," + c.cls + ",1245,1990-07-01," +
           std::to_string(c.years * 12) + ",100000.00\n";
  const auto r = Import(s, "FA1.BTV", csv);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  for (const Case& c : cases) {
    const std::vector<double>& pct = table.at(c.years);
    double prior = 0;
    for (int y = 0; y < 5 && y < static_cast<int>(pct.size()); ++y) prior += pct[static_cast<size_t>(y)] * 1000;
    const double year6 = pct.size() > 5 ? pct[5] * 1000 : 0;
    const std::string a = std::string("M") + c.cls;
    // The published percentages are rounded to two places (half of 0.01 %
    // is 5.00 on a cost of 100,000): at most that much a year. A year
    // missed or taken twice would be thousands off.
    EXPECT_NEAR(Num(rec, "FAMethAsset", "FD", a, "PriorAccumDepr"), prior, 5 * 5.0) << a;
    EXPECT_NEAR(Num(rec, "FAMethAsset", "FD", a, "YearDepr"), year6, 5.0) << a;
    EXPECT_EQ(Num(rec, "FAMethAsset", "FD", a, "YearInLife"), 6) << a;
    EXPECT_NEAR(Num(rec, "FAMethAsset", "FD", a, "AccumDeprEnd"), prior + year6, 6 * 5.0) << a;
  }
}

TEST(Import, GivenStateAtTheStartOfTheYearIsKeptAndOnlyTheCurrentYearCalculated) {
  Scratch s("given_state");
  MakeEntity(s, "FA1.BTV");
  // Straight line, full month, 6,000 over 60 months from 1 January 1994; the
  // row says 1,000 was taken before 1995 (as another system recorded it),
  // so no earlier year is recalculated from the dates.
  const auto r = Import(s, "FA1.BTV",
                        "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,PriorAccumDepr,"
                        "YearInLife,RemainingLifeMonths,FirstYearMonths\n"
                        "S1,FD,SLM,1,1994-01-01,60,6000,1000,2,48,12\n"
                        "S2,FD,SLM,1,1994-01-01,60,6000,,,,\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "S1", "PriorAccumDepr"), 1000);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "S1", "AccumDeprEnd"), 1000 + Num(rec, "FAMethAsset", "FD", "S1", "YearDepr"));
  // Calculated from its first year: 1,200 in 1994.
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "S2", "PriorAccumDepr"), 1200);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "S2", "YearDepr"), 1200);
}

TEST(Import, RetirementsAndDetailRecordsOfEarlierYears) {
  Scratch s("retired");
  MakeEntity(s, "FA1.BTV");
  // R1 wholly retired in 1994: it keeps its retirement and takes nothing in
  // 1995. R2 a quarter retired in 1994: the retirement is closed out and the
  // remaining three quarters go on (straight line 12,000 over 60 months,
  // full month from 1 January 1993: 2,400 a year; 1994 retired share 3,000
  // at the end of June takes 300).
  const auto r = Import(s, "FA1.BTV",
                        "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,ret.RetireKind,"
                        "ret.RetireDate,ret.RetiredCost,itc.ItcCode,uop.TotalUnits\n"
                        "R1,FD,SLM,1,1993-01-01,60,12000,S,1994-06-30,12000,,\n"
                        "R2,FD,SLM,1,1993-01-01,60,12000,S,1994-06-30,3000,,\n"
                        "U1,FD,UP1,1,1995-01-01,60,1000,,,,,5000\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "R1", "YearDepr"), 0);
  EXPECT_EQ(rec.at({"FARetAsset", "FD", "R1", "RetireDate"}), "1994-06-30");
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "R2", "Cost"), 9000);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "R2", "YearDepr"), 1800);
  EXPECT_EQ(rec.at({"FARetAsset", "FD", "R2", "RetireDate"}), "0");
  // The detail kinds given create their records and presence flags.
  EXPECT_EQ(rec.count({"FAUPAsset", "FD", "U1", "TotalUnits"}), 1u);
  EXPECT_EQ(rec.count({"FAITCAsset", "FD", "U1", "ItcCode"}), 0u);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "U1", "HasUpRecord"), 1);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "U1", "HasRetRecord"), 0);
}

TEST(Import, WindowsLineEndsByteOrderMarkLatin1QuotesAndSlashDates) {
  Scratch s("formats");
  MakeEntity(s, "FA1.BTV");
  const std::string csv =
      "\xEF\xBB\xBF"
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost\r\n"
      "Q1,fd,\"CAF\xC9, \"\"NORTH\"\"\",SLM,1,01/01/1995,60,600.50\r\n"
      "\r\n";
  // Latin-1: the byte C9 is not UTF-8 (the mark then counts as Latin-1 too,
  // which is why it is taken off before the text is decoded).
  const auto r = Import(s, "FA1.BTV", csv);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  EXPECT_EQ(rec.at({"FAMasterAsset", "", "Q1", "Description"}), "CAF\xC3\x89, \"NORTH\"");
  EXPECT_EQ(rec.at({"FAMethAsset", "FD", "Q1", "InServiceDate"}), "1995-01-01");
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "Q1", "Cost"), 600.5);
}

TEST(Import, Utf16FilesAndValuesShownInTheMessageAsWritten) {
  Scratch s("utf16");
  MakeEntity(s, "FA1.BTV");
  const std::string utf8 = "AssetNumber,BookCode,Description,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost\r\n"
                           "U1,FD,GR\xC3\x9C" "N,SLM,1,1995-01-01,60,100\r\n";
  // The same text in UTF-16, little-endian, with its mark (every character
  // here is below U+0100, so each is its code and a zero byte).
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC3) c = 0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    utf16 += static_cast<char>(c);
    utf16 += '\0';
  }
  auto r = Import(s, "FA1.BTV", utf16);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(ReadRecords(s, "FA1.BTV").at({"FAMasterAsset", "", "U1", "Description"}), "GR\xC3\x9CN");
  r = Import(s, "FA1.BTV", kHeader + "U2,FD,X,SLM,1,1245,1995-01-01,60,1\xC3\xA9\n");
  EXPECT_NE(r.Err.find("\"1\xC3\xA9\" is not a plain decimal number"), std::string::npos) << r.Err;
}

// A refused import names the line and the column and writes nothing.
TEST(Import, BadInputIsRefusedWithItsLineAndColumnAndWritesNothing) {
  const std::string ok = "A1,FD,MACHINE,MCR,B,1245,1995-01-01,60,1000\n";
  struct Case {
    const char* what;
    std::string csv;
    const char* says;
  } cases[] = {
      {"missing required column", "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths\n",
       "line 1: the required column Cost is missing"},
      {"unknown column", "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,Colour\n",
       "line 1: unknown column \"Colour\" (--ignore-unknown-columns leaves such columns out)"},
      {"unknown kind", "AssetNumber,xyz.Cost\n", "unknown record kind \"xyz\""},
      {"unknown detail field", "AssetNumber,ret.Colour\n", "the ret record has no field \"Colour\""},
      {"column twice", "AssetNumber,BookCode,Cost,cost\n", "the column cost is given twice"},
      {"bad date", kHeader + ok + "A2,FD,X,MCR,B,1245,1995-02-30,60,1000\n", "line 3, column InServiceDate"},
      {"non-numeric amount", kHeader + ok + "A2,FD,X,MCR,B,1245,1995-02-01,60,\"1,000\"\n",
       "line 3, column Cost: \"1,000\" is not a plain decimal number"},
      {"too many decimals", kHeader + "A2,FD,X,MCR,B,1245,1995-02-01,60,10.005\n", "line 2, column Cost"},
      {"use over 100 %", "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,BusinessUsePct\n"
                         "A2,FD,SLM,1,1995-01-01,60,10,150\n",
       "line 2, column BusinessUsePct: \"150\" is not a percentage from 0 to 100"},
      {"months not whole", kHeader + "A2,FD,X,MCR,B,1245,1995-02-01,60.5,10\n", "line 2, column LifeMonths"},
      {"duplicate asset and book", kHeader + ok + ok, "line 3: asset A1 book FD is given twice (also line 2)"},
      {"duplicate after blank lines", kHeader + "\n" + ok + "\n\n" + ok,
       "line 6: asset A1 book FD is given twice (also line 3)"},
      {"unknown book", kHeader + "A2,ST,X,MCR,B,1245,1995-02-01,60,10\n", "the entity has no book ST"},
      {"required value empty", kHeader + "A2,FD,X,,B,1245,1995-02-01,60,10\n", "line 2, column MethodCode"},
      {"text too long", kHeader + "A2,FD,X,MCRX,B,1245,1995-02-01,60,10\n", "longer than 3 characters"},
      {"asset number too long", kHeader + "A234567890123,FD,X,MCR,B,1245,1995-02-01,60,10\n",
       "column AssetNumber"},
      {"too many values", kHeader + "A2,FD,X,MCR,B,1245,1995-02-01,60,10,9\n", "line 2: 10 values for 9 columns"},
      {"master differs", kHeader + ok + "A1,BK,PRESS,SLM,1,1245,1995-01-01,60,1000\n",
       "line 3, column Description: asset A1 has another value on line 2"},
      {"unclosed quote", kHeader + "A2,\"FD\n", "line 2: a quoted value is not closed"},
      {"asset already in the entity", kHeader + "OLD,FD,X,MCR,B,1245,1995-02-01,60,10\n",
       "asset OLD is already in the entity"},
      // Six good rows, then a bad amount on the seventh line of the file.
      {"error at line 7",
       kHeader + "B1,FD,X,SLM,1,,1995-01-01,60,10\nB2,FD,X,SLM,1,,1995-01-01,60,10\n"
                 "B3,FD,X,SLM,1,,1995-01-01,60,10\nB4,FD,X,SLM,1,,1995-01-01,60,10\n"
                 "B5,FD,X,SLM,1,,1995-01-01,60,10\nB6,FD,X,SLM,1,,1995-01-01,60,1O\n",
       "line 7, column Cost"},
  };
  Scratch s("bad");
  MakeEntity(s, "FA1.BTV");
  ASSERT_EQ(Import(s, "FA1.BTV", kHeader + "OLD,FD,X,MCR,B,1245,1995-02-01,60,10\n").ExitCode, 0);
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  for (const Case& c : cases) {
    const auto r = Import(s, "FA1.BTV", c.csv);
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << c.what << ": one line";
    EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << c.what << ": the entity file changed";
  }
  EXPECT_FALSE(fs::exists(s.Path("FA1.BTV.import"))) << "no copy left behind";
}

TEST(Import, WholeUnitEntityTakesWholeAmountsOnly) {
  Scratch s("whole");
  MakeEntity(s, "FA1.BTV", {"--whole-units"});
  auto r = Import(s, "FA1.BTV", kHeader + "W1,FD,X,SLM,1,1245,1995-01-01,60,1000.50\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("whole units"), std::string::npos) << r.Err;
  r = Import(s, "FA1.BTV", kHeader + "W1,FD,X,SLM,1,1245,1995-07-01,60,1001\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // 1001 / 60 x 6 months = 100.1, stored in whole units.
  EXPECT_EQ(Num(ReadRecords(s, "FA1.BTV"), "FAMethAsset", "FD", "W1", "YearDepr"), 100);
}

TEST(Import, MethodTheCalculationRejectsWarnsOrStopsAsAsked) {
  Scratch s("rejected");
  MakeEntity(s, "FA1.BTV");
  // Straight line takes the conventions 1 to 6 only.
  const std::string csv = kHeader + "X1,FD,X,SLM,A,1245,1995-01-01,60,1000\nX2,FD,X,SLM,1,1245,1995-01-01,60,1000\n";
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  // Refused unless kept on purpose.
  auto r = Import(s, "FA1.BTV", csv);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("line 2, column ConventionCode: convention \"A\" is not one method \"SLM\" takes"),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before);
  r = Import(s, "FA1.BTV", csv, {"--keep-invalid", "--stop-on-warning"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("line 2: asset X1 book FD"), std::string::npos) << r.Err;
  EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before);
  r = Import(s, "FA1.BTV", csv, {"--keep-invalid"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("warning: line 2, column ConventionCode: convention \"A\" is not one method \"SLM\" takes "
                       "(docs/codes.md lists the codes) (kept as asked)"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("warning: line 2: asset X1 book FD"), std::string::npos) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "X1", "YearDepr"), 0);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "X2", "YearDepr"), 200);
}

}  // namespace

namespace {

TEST(Import, WithoutCalculationTablesNothingIsWrittenAndNoTablesFileAppears) {
  Scratch s("notables");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  fwdtest::WriteFile(s.Path("assets.csv"), kHeader + "A1,FD,X,SLM,1,1245,1995-01-01,60,1000\n");
  // No system control file here to find the installation's tables by.
  auto r = fwdtest::RunProgram(Bin("fastool"), {{"FWD_SCREEN", "headless"}, {"FWD_DRIVES", "C=" + s.Dir.string()}},
                               s.Dir.string(), {"import", s.Path("FA1.BTV"), s.Path("assets.csv")});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("no system control file"), std::string::npos) << r.Err;
  r = Fastool({"import", s.Path("FA1.BTV"), s.Path("assets.csv"), "--tables", s.Path("CALCTB95")}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("does not exist"), std::string::npos) << r.Err;
  EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before);
  for (const auto& e : fs::directory_iterator(s.Dir))
    EXPECT_EQ(e.path().filename().string().rfind("CALCTB", 0), std::string::npos) << e.path();
}

// A tables file that cannot be read says why in words, and nothing is written.
TEST(Import, AnUnreadableTablesFileIsNamedWithTheWordsOfItsStatus) {
  Scratch s("badtables");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  fwdtest::WriteFile(s.Path("assets.csv"), kHeader + "A1,FD,X,SLM,1,1245,1995-01-01,60,1000\n");
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"cut short", std::string(100, '\xFF'), "(status -3: a damaged file (its directory or a table is cut short))"},
      {"no tables", std::string(1024, '\xFF'), "(status -2: a table the file does not hold"},
  };
  for (const auto& c : cases) {
    fwdtest::WriteFile(s.Path("TABLES"), c.bytes);
    const auto r = Fastool({"import", s.Path("FA1.BTV"), s.Path("assets.csv"), "--tables", s.Path("TABLES")}, s.Dir);
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    EXPECT_NE(r.Err.find("cannot read the calculation tables file"), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_NE(r.Err.find("nothing was written"), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << c.what;
  }
}

// The file is read through a small buffer and its rows again in asset
// order, jumping about the file: the records stored do not depend on the
// order of the rows, their line ends, blank lines, quoting, a byte-order
// mark or the file being UTF-16 (either byte order). The files here are a
// few hundred kilobytes, many times the buffer, so that rows, CR LF pairs,
// doubled quotes and UTF-16 characters fall across its ends. The section
// 179 limits of 1995 are used up by asset number (A1 < A10 < A1X < B2 < É),
// not in the order of the file.
TEST(Import, RecordsDoNotDependOnTheOrderOrLayoutOfTheFile) {
  struct Row {
    std::string Asset, Book, Description, InService, Cost, Sec179;
  };
  // Assets of one to three books; an asset's description is given on its
  // last row only, which the checks must carry to its master.
  std::vector<std::vector<Row>> assets;
  std::mt19937 rng(20270103);
  const char* const books[] = {"FD", "BK", "AM"};
  for (int i = 0; i < 1800; ++i) {
    std::string asset = std::string(1, static_cast<char>('A' + i % 7)) + std::to_string(i / 7);
    if (i % 97 == 5) asset += "X";
    if (i % 211 == 3) asset = "\xC3\x89" + std::to_string(i);  // É: a byte above every letter
    const bool elects = i < 40;  // A0, B0, ..., A1, ...: placed in service in 1995, electing
    std::vector<Row> rows;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int b = 0; b < n; ++b) {
      Row r;
      r.Asset = asset;
      r.Book = books[(static_cast<size_t>(i) + static_cast<size_t>(b)) % 3];
      r.InService = elects ? "1995-03-01" : "1993-0" + std::to_string(1 + i % 9) + "-15";
      r.Cost = std::to_string(1000 + i % 50 * 17) + ".25";
      r.Sec179 = elects ? "3000" : "";
      if (elects) r.Cost = "3000";
      if (b == n - 1) r.Description = "MACHINE " + std::to_string(i) + " \"" + std::string(i % 15, 'x') + "\", NORTH";
      rows.push_back(r);
    }
    assets.push_back(rows);
  }
  const std::string header =
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost,"
      "Sec179Elected";
  auto rowText = [](const Row& r, bool quoteAll) {
    std::string d;
    for (char c : r.Description) d += c == '"' ? std::string("\"\"") : std::string(1, c);
    const std::string desc = r.Description.empty() && !quoteAll ? "" : "\"" + d + "\"";
    return r.Asset + "," + r.Book + "," + desc + ",MCR,B,1245," + r.InService + ",60," + r.Cost + "," +
           (quoteAll ? "\"" + r.Sec179 + "\"" : r.Sec179);
  };
  // In asset order (by the code page 437 bytes of the numbers), LF ends.
  std::vector<std::vector<Row>> ordered = assets;
  auto cp437 = [](const std::string& a) { return a.rfind("\xC3\x89", 0) == 0 ? "\x90" + a.substr(2) : a; };
  std::sort(ordered.begin(), ordered.end(),
            [&](const std::vector<Row>& x, const std::vector<Row>& y) { return cp437(x[0].Asset) < cp437(y[0].Asset); });
  std::string sorted = header + "\n";
  for (const auto& rows : ordered)
    for (const Row& r : rows) sorted += rowText(r, false) + "\n";
  // Shuffled, the books of an asset still in their order, with CR LF ends,
  // blank lines, every value quoted and a byte-order mark.
  std::vector<std::pair<size_t, size_t>> picks;
  for (size_t a = 0; a < assets.size(); ++a)
    for (size_t b = 0; b < assets[a].size(); ++b) picks.emplace_back(a, b);
  std::shuffle(picks.begin(), picks.end(), rng);
  std::vector<size_t> next(assets.size(), 0);
  std::string shuffled = "\xEF\xBB\xBF" + header + "\r\n";
  for (const auto& pick : picks) {
    const size_t a = pick.first;
    shuffled += rowText(assets[a][next[a]++], true) + "\r\n";
    if (rng() % 13 == 0) shuffled += "\r\n";
  }
  // The shuffled text (after its mark) in UTF-16, little- or big-endian.
  auto utf16 = [&](bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t i = 3; i < shuffled.size(); ++i) {
      unsigned c = static_cast<unsigned char>(shuffled[i]);
      if (c == 0xC3) c = 0xC0 | (static_cast<unsigned char>(shuffled[++i]) & 0x3F);
      const char lo = static_cast<char>(c & 0xFF), hi = '\0';
      out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
  };
  ASSERT_GT(sorted.size(), 200u * 1024);

  Scratch s("order");
  RecordFields expected;
  int n = 0;
  for (const std::string& csv : {sorted, shuffled, utf16(true), utf16(false)}) {
    const std::string entity = "FA" + std::to_string(++n) + ".BTV";
    MakeEntity(s, entity);
    const auto r = Import(s, entity, csv);
    ASSERT_EQ(r.ExitCode, 0) << "file " << n << ": " << r.Err;
    const RecordFields rec = ReadRecords(s, entity);
    if (n == 1) {
      expected = rec;
      continue;
    }
    EXPECT_EQ(rec.size(), expected.size()) << "file " << n;
    int differ = 0;
    for (const auto& [key, value] : expected) {
      auto it = rec.find(key);
      if (it != rec.end() && it->second == value) continue;
      if (++differ <= 5)
        ADD_FAILURE() << "file " << n << ": " << key[0] << " " << key[1] << " " << key[2] << " " << key[3] << ": "
                      << (it == rec.end() ? "missing" : it->second) << ", in asset order " << value;
    }
    EXPECT_EQ(differ, 0) << "file " << n;
  }
  // The descriptions given on an asset's last row, and the 1995 limit of
  // 17,500 used up in asset order in each book: 3,000 for each asset until
  // it runs out, then the rest, then nothing.
  for (const auto& rows : assets)
    EXPECT_EQ(expected.at({"FAMasterAsset", "", rows[0].Asset, "Description"}),
              rows.back().Description)
        << rows[0].Asset;
  for (const char* book : books) {
    double left = 17500;
    int electing = 0;
    for (const auto& rows : ordered)
      for (const Row& r : rows)
        if (r.Book == book && !r.Sec179.empty()) {
          ++electing;
          const double allowed = std::min(3000.0, left);
          left -= allowed;
          EXPECT_NEAR(Num(expected, "FAMethAsset", book, r.Asset, "Sec179Expense"), allowed, 0.005)
              << book << " " << r.Asset;
        }
    EXPECT_GT(electing, 6) << book;
  }
}

}  // namespace
