// fastool import: the rows it refuses because they would make a silently
// wrong report, each with its message; keeping them on purpose; files as
// spreadsheets write them (semicolons, tabs, thousands separators, currency
// signs, unknown columns); many faults at once; replacing and deleting an
// imported asset; the asset listing that imports again.
#include "tools_support.h"

using namespace toolstest;

namespace {

const std::string kHeader =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost\n";
const std::string kGood = "G1,FD,GOOD MACHINE,MCR,B,1995-01-01,60,1000\n";

TEST(ImportChecks, RowsThatWouldMakeASilentlyWrongReportAreRefusedWithTheirMessage) {
  // Each case is a whole CSV file, header included, because some need other columns or separators.
  // The last one has no data rows at all: the fault in its header is enough for a refusal.
  struct Case {
    const char* what;
    std::string csv;
    // Matched as a substring, so it may stop before the message ends. The negative cost case stops
    // after the amount and leaves the rest of the wording open.
    const char* says;
  } cases[] = {
      {"unknown method", kHeader + "A1,FD,X,XYZ,1,1995-01-01,60,1000\n",
       "line 2, column MethodCode: unknown method \"XYZ\" (docs/codes.md lists the codes)"},
      {"convention the method does not take", kHeader + "A1,FD,X,SLM,B,1995-01-01,60,1000\n",
       "line 2, column ConventionCode: convention \"B\" is not one method \"SLM\" takes"},
      {"life in years for a MACRS class", kHeader + "A1,FD,X,MCR,C,1995-01-01,7,1000\n",
       "line 2, column LifeMonths: a life of 7 months for MACRS class C (7-year property, 84 months) looks like the "
       "life in years: write it in months, 84"},
      {"life that contradicts the class", kHeader + "A1,FD,X,MCR,C,1995-01-01,60,1000\n",
       "line 2, column LifeMonths: a life of 60 months contradicts MACRS class C (7-year property, 84 months)"},
      {"real property life in years", kHeader + "A1,FD,X,MCR,I,1995-01-01,39,100000\n",
       "line 2, column LifeMonths: a life of 39 months for real property looks like the life in years: write it in "
       "months, 468"},
      {"negative cost", kHeader + "A1,FD,X,SLM,1,1995-01-01,60,-1000\n",
       "line 2, column Cost: a negative cost (-1000"},
      {"no life", kHeader + "A1,FD,X,SLM,1,1995-01-01,0,1000\n",
       "line 2, column LifeMonths: a depreciable asset needs a life of at least one month"},
      {"business use of 0",
       "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,BusinessUsePct\n"
       "A1,FD,SLM,1,1995-01-01,60,1000,0\n",
       "line 2, column BusinessUsePct: a business use of 0 would be taken as 100 % and depreciated in full"},
      {"file cut inside its last row", kHeader + kGood + "A1,FD,X,SLM,1,1995-01",
       "line 3: the file ends inside this row (6 of 8 values): it was cut short"},
      {"short row", kHeader + "A1,FD,X,SLM,1\n" + kGood, "line 2: 5 values for 8 columns"},
      {"asset number of control characters", kHeader + "\x07\x07,FD,X,SLM,1,1995-01-01,60,1000\n",
       "line 2, column AssetNumber: holds a control character (code 7)"},
      {"text without a code-page-437 form", kHeader + "A1,FD,CAF\xE2\x82\xAC MACHINE,SLM,1,1995-01-01,60,1000\n",
       "line 2, column Description: \"CAF? MACHINE\" holds U+20AC, a character the records (code page 437) have no "
       "place for"},
      {"thousands separators", kHeader + "A1,FD,X,SLM,1,1995-01-01,60,\"1,000.50\"\n",
       "line 2, column Cost: \"1,000.50\" is not a plain decimal number; it has thousands separators: write the "
       "amount as a plain number, 1000.50"},
      {"currency sign", kHeader + "A1,FD,X,SLM,1,1995-01-01,60,$1000\n",
       "line 2, column Cost: \"$1000\" is not a plain decimal number; it has a currency sign: write the amount as "
       "a plain number, 1000"},
      {"decimal comma in a semicolon file",
       "AssetNumber;BookCode;MethodCode;ConventionCode;InServiceDate;LifeMonths;Cost\n"
       "A1;FD;SLM;1;1995-01-01;60;1000,50\n",
       "line 2, column Cost: \"1000,50\" is not a plain decimal number; it has a decimal comma: write the amount as a "
       "plain number, 1000.50"},
      {"unknown column", "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,Colour\n",
       "line 1: unknown column \"Colour\" (--ignore-unknown-columns leaves such columns out)"},
  };
  // All cases share one entity. This works only because each import must leave it untouched, so no
  // case sees records from an earlier one.
  Scratch s("checks");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  for (const Case& c : cases) {
    const auto r = Import(s, "FA1.BTV", c.csv);
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    EXPECT_NE(r.Err.find(std::string("fastool import: ") + c.says), std::string::npos) << c.what << ": " << r.Err;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files when they
    // differ.
    EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << c.what << ": the entity file changed";
  }
}

TEST(ImportChecks, CodesInLowerCaseAreTakenInCapitals) {
  Scratch s("lower");
  MakeEntity(s, "FA1.BTV");
  const auto r = Import(s, "FA1.BTV",
                        "AssetNumber,BookCode,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n"
                        "L1,fd,mcr,b,land,1995-01-01,60,1000\n"
                        "L2,FD,slm,1,1245,1995-01-01,60,1000\n");
  // Stops the test here on failure: the lookups with at() below throw when a record is missing.
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  // A key is record type, book, asset number and field name. The book was written as "fd" in the
  // file, so finding the record under "FD" also shows that the book code was put in capitals.
  EXPECT_EQ(rec.at({"FAMethAsset", "FD", "L1", "MethodCode"}), "MCR");
  EXPECT_EQ(rec.at({"FAMethAsset", "FD", "L1", "ConventionCode"}), "B");
  EXPECT_EQ(rec.at({"FAMethAsset", "FD", "L1", "PropertyType"}), "LAND");
  // Straight line over 60 months: 200 a year.
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "L2", "YearDepr"), 200);
}

// The row has the same fault as the "business use of 0" case above. With --keep-invalid, the
// refusal becomes exit code 0 and a warning that carries the same text.
TEST(ImportChecks, RowsKeptOnPurposeComeInWithAWarning) {
  Scratch s("keep");
  MakeEntity(s, "FA1.BTV");
  const auto r = Import(s, "FA1.BTV",
                        "AssetNumber,BookCode,MethodCode,ConventionCode,InServiceDate,LifeMonths,Cost,BusinessUsePct\n"
                        "K1,FD,SLM,1,1995-01-01,60,1000,0\n",
                        {"--keep-invalid"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("fastool import: warning: line 2, column BusinessUsePct: a business use of 0 would be taken as "
                       "100 %"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("(kept as asked)"), std::string::npos) << r.Err;
  // Only the presence of the record is checked here, not the figures calculated from the business
  // use of 0.
  EXPECT_EQ(ReadRecords(s, "FA1.BTV").count({"FAMethAsset", "FD", "K1", "Cost"}), 1u);
}

TEST(ImportChecks, FilesAsSpreadsheetsWriteThem) {
  Scratch s("spreadsheets");
  MakeEntity(s, "FA1.BTV");
  // Tabs, semicolons, and a column that names no field, left out as asked.
  auto r = Import(s, "FA1.BTV",
                  "AssetNumber\tBookCode\tMethodCode\tConventionCode\tInServiceDate\tLifeMonths\tCost\n"
                  "T1\tFD\tSLM\t1\t1995-01-01\t60\t1000\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // A second import into the same entity, which already holds T1. Without the option, the Colour
  // column would be refused, as in the table of cases above.
  r = Import(s, "FA1.BTV",
             "AssetNumber;BookCode;MethodCode;ConventionCode;InServiceDate;LifeMonths;Cost;Colour\n"
             "S1;FD;SLM;1;1995-01-01;60;1000;red\n",
             {"--ignore-unknown-columns"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("fastool import: warning: line 1: the column \"Colour\" names no record field; it is left out"),
            std::string::npos)
      << r.Err;
  // Read once, after both imports, so finding T1 also shows that the second import kept the first
  // one's asset.
  const RecordFields rec = ReadRecords(s, "FA1.BTV");
  // A cost of 1000 over 60 months is 1000 / 5 = 200 a year, so the cost and the life were both
  // read from the right columns.
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "T1", "YearDepr"), 200);
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "S1", "YearDepr"), 200);
}

TEST(ImportChecks, TheFirstTwentyFaultsAreNamedAtOnce) {
  Scratch s("many");
  MakeEntity(s, "FA1.BTV");
  std::string csv = kHeader;
  for (int i = 1; i <= 25; ++i) csv += "B" + std::to_string(i) + ",FD,X,SLM,1,1995-01-01,60,1O\n";
  const auto r = Import(s, "FA1.BTV", csv);
  EXPECT_EQ(r.ExitCode, 1);
  int lines = 0;
  for (char c : r.Err) lines += c == '\n';
  // Twenty fault lines and the closing summary make 21, which also means each fault takes exactly
  // one line.
  EXPECT_EQ(lines, 21) << r.Err;
  EXPECT_NE(r.Err.find("fastool import: line 2, column Cost: \"1O\" is not a plain decimal number"), std::string::npos);
  EXPECT_NE(r.Err.find("fastool import: line 21, column Cost"), std::string::npos);
  EXPECT_EQ(r.Err.find("line 22,"), std::string::npos);
  EXPECT_NE(r.Err.find("fastool import: 25 faults (the first 20 shown); nothing was written\n"), std::string::npos);
}

TEST(ImportChecks, AnImportedAssetIsReplacedOrDeletedWithoutRebuildingTheEntity) {
  Scratch s("replace");
  MakeEntity(s, "FA1.BTV");
  // R1 is entered in two books, FD and BK, while the file imported later has only its FD row. R2
  // is there to show that replacing R1 leaves other assets alone.
  ASSERT_EQ(Import(s, "FA1.BTV", kHeader + "R1,FD,FIRST,SLM,1,1995-01-01,60,1000\nR1,BK,,SLM,1,1995-01-01,60,1000\n" +
                                     "R2,FD,OTHER,SLM,1,1995-01-01,60,500\n")
                .ExitCode,
            0);
  // Imported again: refused unless it is to replace the asset.
  const std::string again = kHeader + "R1,FD,SECOND,SLM,1,1995-01-01,60,3000\n";
  auto r = Import(s, "FA1.BTV", again);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("asset R1 is already in the entity (--replace puts the file's rows in place of its records)"),
            std::string::npos)
      << r.Err;
  r = Import(s, "FA1.BTV", again, {"--replace"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  RecordFields rec = ReadRecords(s, "FA1.BTV");
  // The description is kept in the asset's master record, which belongs to no book, hence the
  // empty second part of the key.
  EXPECT_EQ(rec.at({"FAMasterAsset", "", "R1", "Description"}), "SECOND");
  // The new cost gives 3000 / 5 = 600 a year; the old cost of 1000 would have given 200.
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "R1", "YearDepr"), 600);
  EXPECT_EQ(rec.count({"FAMethAsset", "BK", "R1", "Cost"}), 0u) << "the book the file leaves out is gone";
  EXPECT_EQ(Num(rec, "FAMethAsset", "FD", "R2", "YearDepr"), 100) << "another asset is untouched";

  // Deleted: every record of the asset; an asset not there deletes nothing.
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  // R2 exists and NOSUCH does not. One missing asset refuses the whole command, so R2 must survive
  // it, although it is named first.
  r = Fastool({"delete", s.Path("FA1.BTV"), "R2", "NOSUCH"}, s.Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("fastool delete: asset NOSUCH is not in the entity; nothing was deleted"), std::string::npos)
      << r.Err;
  EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before);
  r = Fastool({"delete", s.Path("FA1.BTV"), "R2"}, s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  rec = ReadRecords(s, "FA1.BTV");
  for (const auto& [key, value] : rec) EXPECT_NE(key[2], "R2") << key[0] << " " << key[3];
  // The loop above would also pass if no records were left, so this makes sure that R1 is still
  // there.
  EXPECT_EQ(rec.count({"FAMasterAsset", "", "R1", "Description"}), 1u);
}

TEST(ImportChecks, TheAssetListingImportsAgainIntoTheSameRecords) {
  Scratch s("roundtrip");
  const std::string data = std::string(FWD_SOURCE_DIR) + "/data";
  ASSERT_EQ(Fastool({"init", s.Path("inst"), "--data", data}, s.Dir).ExitCode, 0);
  const std::string sample = s.Path("inst/FAS/ENTITY/FA001.BTV");
  const auto listing = Fastool({"records", sample, "--assets"}, s.Dir);
  ASSERT_EQ(listing.ExitCode, 0) << listing.Err;
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // listing begins with these columns.
  EXPECT_EQ(listing.Out.rfind("AssetNumber,BookCode,Description,", 0), 0u);
  fwdtest::WriteFile(s.Dir / "assets.csv", listing.Out);
  ASSERT_EQ(Fastool({"entity", s.Path("FA2.BTV"), "--name", "SAMPLE MANUFACTURING COMPANY", "--year-end",
                     "1995-12-31", "--tax-id", "12-3456789"},
                    s.Dir)
                .ExitCode,
            0);
  // Calls the program directly to name the tables of the installation created above.
  const auto r = Fastool({"import", s.Path("FA2.BTV"), s.Path("assets.csv"), "--tables",
                          s.Path("inst/FAS/PROG/CALCTB95")},
                         s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Every field of every record, the stored figures included.
  const RecordFields original = ReadRecords(s, "inst/FAS/ENTITY/FA001.BTV");
  const RecordFields imported = ReadRecords(s, "FA2.BTV");
  // Equal sizes, together with every original key being found below, mean that the two sets of
  // keys are the same. The loop alone would miss extra fields in the imported entity.
  EXPECT_EQ(original.size(), imported.size());
  for (const auto& [key, value] : original) {
    const auto it = imported.find(key);
    // Must stop the test when the key is missing, because the next line dereferences the iterator.
    ASSERT_NE(it, imported.end()) << key[0] << " " << key[1] << " " << key[2] << " " << key[3];
    EXPECT_EQ(it->second, value) << key[0] << " " << key[1] << " " << key[2] << " " << key[3];
  }
}

TEST(ImportChecks, TheTemplateImports) {
  Scratch s("template");
  MakeEntity(s, "FA1.BTV");
  const auto r = Import(s, "FA1.BTV", fwdtest::ReadFile(std::string(FWD_SOURCE_DIR) + "/data/assets-template.csv"));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // Warnings go to the error output even when the exit code is 0, so an empty one means the
  // template imports without any.
  EXPECT_EQ(r.Err, "");
}

}  // namespace
