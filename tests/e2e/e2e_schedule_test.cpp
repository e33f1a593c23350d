// Whole runs with a per-asset schedule: outbatch --schedule on the sample
// installation and on a generated entity of a few thousand assets. The
// schedule's rows add up to the printed rows of every page, year by year,
// to the cent (read back by tests/e2e/tools/schedule_check.py: the CSV as
// text, the workbook with openpyxl); the report is the same with and without
// a schedule; the web page opens in headless Chromium with its charts (the
// screenshot is kept in the build's test-artifacts directory); bad paths, a
// full disk and an empty range leave no file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/entitygen.h"
#include "database/entity.h"
#include "database/records.h"
#include "projection/picture.h"
#include "tests/e2e/e2e_install_support.h"
#include "tests/e2e/e2e_report_support.h"

namespace {
using installrun::SampleInstallation;
namespace fs = std::filesystem;

std::string Checker() { return std::string(FWD_SOURCE_DIR) + "/tests/e2e/tools/schedule_check.py"; }

// Debian's python3 (with python3-openpyxl), else the first python3 on the
// PATH that has openpyxl.
std::string Python() {
  for (const std::string p : {"/usr/bin/python3", "python3"}) {
    const auto r = fwdtest::RunProgram("/usr/bin/env", {}, "/", {p, "-c", "import openpyxl"});
    if (r.ExitCode == 0) return p;
  }
  return "";
}

fwdtest::RunResult Check(const SampleInstallation& inst, const fs::path& schedule) {
  const std::string python = Python();
  EXPECT_FALSE(python.empty()) << "python3 with openpyxl (Debian python3-openpyxl, scripts/setup.sh) is needed";
  return fwdtest::RunProgram("/usr/bin/env", {}, inst.Root.string(),
                             {python, Checker(), inst.Report().string(), schedule.string()});
}

fs::path ArtifactDir() {
  const fs::path dir = fs::path(FWD_BIN_DIR).parent_path() / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

// Chromium on the PATH (Debian's chromium), "" when there is none.
std::string Chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const auto r = fwdtest::RunProgram("/usr/bin/env", {}, "/", {"sh", "-c", std::string("command -v ") + name});
    if (r.ExitCode == 0 && !r.Out.empty()) return r.Out.substr(0, r.Out.find('\n'));
  }
  return "";
}

// Opens the page in headless Chromium: its DOM after loading, and a
// screenshot at shot. Without a network and with a fresh profile; the
// sandbox is turned off only when the test runs as root, where Chromium
// refuses to start with it.
fwdtest::RunResult OpenInBrowser(const fs::path& page, const std::string& mode, const fs::path& profile) {
  const std::string chromium = Chromium();
  EXPECT_FALSE(chromium.empty()) << "chromium (scripts/setup.sh) is needed";
  std::vector<std::string> args = {"120", chromium, "--headless", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--disable-quic", "--user-data-dir=" + profile.string(), "--window-size=1240,1700",
                                   "--enable-logging=stderr", "--v=0"};
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back(mode);
  args.push_back("file://" + page.string());
  return fwdtest::RunProgram("/usr/bin/timeout", {}, "/", args);
}

void ExpectTotalsMatch(const SampleInstallation& inst, const fs::path& schedule) {
  const auto check = Check(inst, schedule);
  EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
  EXPECT_NE(check.Out.find("ok: "), std::string::npos) << check.Out;
}

// The directory holds only what it held, plus the named files: no
// temporary file is left behind.
void ExpectOnly(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".", 0) == 0 || e.path().extension() == ".csv" ||
        e.path().extension() == ".xlsx" || e.path().extension() == ".html")
      found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> want = names;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);
}
}  // namespace

TEST(E2eSchedule, TheSampleInstallationsScheduleAddsUpToItsReport) {
  SampleInstallation inst("schedule_sample");
  auto r = inst.Outbatch({"--device", "disk"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string plain = fwdtest::ReadFile(inst.Report());

  for (const char* name : {"sample.csv", "sample.xlsx"}) {
    const fs::path schedule = inst.Root / name;
    r = inst.Outbatch({"--device", "disk", "--schedule", schedule.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("the schedule was written to " + schedule.string()), std::string::npos) << r.Out;
    // The schedule is made in the same pass and changes nothing in the report.
    EXPECT_EQ(fwdtest::ReadFile(inst.Report()), plain) << name;
    ExpectTotalsMatch(inst, schedule);
  }
  // On the screen: the run goes on to the print utility, the schedule is written.
  const fs::path onScreen = inst.Root / "screen.csv";
  r = inst.Outbatch({"--schedule", onScreen.string()});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("FAS-96 PROJECTION REPORT"), std::string::npos) << "the report on standard output";
  EXPECT_EQ(fwdtest::ReadFile(onScreen), fwdtest::ReadFile(inst.Root / "sample.csv"));
  ExpectOnly(inst.Root, {"sample.csv", "sample.xlsx", "screen.csv"});
}

TEST(E2eSchedule, TheWebPageOpensInABrowserWithItsCharts) {
  SampleInstallation inst("schedule_html");
  const fs::path page = inst.Root / "sample.html";
  auto r = inst.Outbatch({"--device", "disk", "--schedule", page.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The same picture from the report file of that run, by the print utility.
  const fs::path again = inst.Root / "again.html";
  r = fwdtest::RunProgram((inst.Dir / "FAS/PROG/spoolout").string(), inst.Env(), inst.Dir.string(),
                          {"--html", again.string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;

  for (const fs::path& p : {page, again}) {
    const std::string html = fwdtest::ReadFile(p);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos) << "nothing is fetched";
    EXPECT_NE(html.find("145,444.05"), std::string::npos) << "amounts with thousands separators";
    EXPECT_NE(html.find("TOTAL DEPRECIATION BY BK METHOD"), std::string::npos) << "row labels";

    const fs::path profile = inst.Root / ("profile_" + p.stem().string());
    const auto dom = OpenInBrowser(p, "--dump-dom", profile);
    ASSERT_EQ(dom.ExitCode, 0) << dom.Err;
    for (const char* id : {"chart-depreciation", "chart-temporary-difference", "chart-amt"})
      EXPECT_NE(dom.Out.find(std::string("<svg id=\"") + id + "\""), std::string::npos) << id;
    EXPECT_NE(dom.Out.find("<rect class=\"bar\""), std::string::npos);
    EXPECT_NE(dom.Out.find("<polyline class=\"line\""), std::string::npos);
    EXPECT_NE(dom.Out.find("</table>"), std::string::npos);
    for (const char* bad : {"Refused to", "Uncaught", "ERR_FILE_NOT_FOUND", "Failed to load resource"})
      EXPECT_EQ(dom.Err.find(bad), std::string::npos) << bad << "\n" << dom.Err;

    const fs::path shot = ArtifactDir() / ("schedule_" + p.stem().string() + ".png");
    fs::remove(shot);
    const auto pic = OpenInBrowser(p, "--screenshot=" + shot.string(), profile);
    ASSERT_EQ(pic.ExitCode, 0) << pic.Err;
    const std::string png = fwdtest::ReadFile(shot);
    ASSERT_GT(png.size(), 20000u) << "a screenshot with something on it";
    EXPECT_EQ(png.substr(1, 3), "PNG");
  }
}

TEST(E2eSchedule, AGeneratedEntityOfThreeThousandAssets) {
  SampleInstallation inst("schedule_generated");
  fs::remove(inst.Dir / "FAS/ENTITY/FA001.BTV");
  ::setenv("FWD_DRIVES", ("C=" + inst.Dir.string()).c_str(), 1);
  ResetFARecords();
  ResetEntityState();
  GenSummary summary;
  const int built = GenerateEntity("C:\\FAS\\ENTITY\\FA001.BTV", 3000, GenDefaultSeed, summary);
  ResetFARecords();
  ResetEntityState();
  ::unsetenv("FWD_DRIVES");
  ASSERT_EQ(built, 0);

  for (const char* name : {"gen.csv", "gen.xlsx"}) {
    const fs::path schedule = inst.Root / name;
    const auto r = inst.Outbatch({"--device", "disk", "--schedule", schedule.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ExpectTotalsMatch(inst, schedule);
  }
  // Every asset of the entity is in the schedule, in key order.
  const std::string csv = fwdtest::ReadFile(inst.Root / "gen.csv");
  std::vector<std::string> assets;
  size_t at = csv.find("\r\n") + 2;
  while (at < csv.size()) {
    const std::string number = csv.substr(at, csv.find(',', at) - at);
    if (assets.empty() || assets.back() != number) assets.push_back(number);
    at = csv.find("\r\n", at) + 2;
  }
  EXPECT_EQ(assets.size(), 3000u);
  EXPECT_TRUE(std::is_sorted(assets.begin(), assets.end()));
}

TEST(E2eSchedule, AmountsBeyondTheReportsPicturesKeepTheirFullValue) {
  SampleInstallation inst("schedule_overflow");
  const std::string header =
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,MidQuarterFlag,InServiceDate,"
      "LifeMonths,Cost,Salvage,BusinessUsePct,Sec179Elected,SwitchCode,AmtItemKind\n";
  // Twelve assets at the largest cost a record holds: each year's amounts
  // fit the record, their totals do not fit the report's 13 characters.
  std::string csv = header;
  for (int n = 9001; n <= 9012; ++n)
    for (const char* b : {"FD", "BK", "AM"})
      csv += std::to_string(n) + "," + b + ",HUGE PLANT,SLM,2,1250,,1995-01-01,24,9999999999.99,,,,,\n";
  inst.ReplaceEntity(csv);
  for (const char* name : {"huge.csv", "huge.xlsx", "huge.html"}) {
    const fs::path schedule = inst.Root / name;
    const auto r = inst.Outbatch({"--device", "disk", "--schedule", schedule.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string report = fwdtest::ReadFile(inst.Report());
    EXPECT_NE(report.find(" %"), std::string::npos) << "the report's picture overflows";
    if (fs::path(name).extension() == ".html") {
      // The page shows the totals in full, grouped.
      ReportPicture pic;
      std::string reason;
      ASSERT_EQ(PictureOfReportText(report, pic, reason), 0) << reason;
      EXPECT_GT(pic.Pages[1].Rows[0][0], 1e10);
      EXPECT_NE(fwdtest::ReadFile(schedule).find(GroupedAmount(pic.Pages[1].Rows[0][0], 2)), std::string::npos);
    } else {
      ExpectTotalsMatch(inst, schedule);
    }
  }
}

TEST(E2eSchedule, PathsAndRunsThatGiveNoSchedule) {
  SampleInstallation inst("schedule_bad");
  const fs::path existing = inst.Root / "old.csv";
  fwdtest::WriteFile(existing, "earlier work");

  // An existing file: refused before the run, kept as it was.
  auto r = inst.Outbatch({"--device", "disk", "--schedule", existing.string()});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Err.find("exists (--force replaces it)"), std::string::npos) << r.Err;
  EXPECT_EQ(fwdtest::ReadFile(existing), "earlier work");
  // ... replaced with --force.
  r = inst.Outbatch({"--device", "disk", "--schedule", existing.string(), "--force"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(fwdtest::ReadFile(existing).rfind("Asset,Description,", 0), 0u);

  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  };
  const std::string missingDir = (inst.Root / "no/such/dir/s.csv").string();
  const Case cases[] = {
      {"missing directory", {"--schedule", missingDir}, 2, "does not exist"},
      {"unknown format", {"--schedule", (inst.Root / "s.txt").string()}, 2, ".csv, .xlsx or .html"},
      {"--force alone", {"--force"}, 2, "--force goes with --schedule"},
      {"no asset in the range",
       {"--from", "ZZZZ", "--to", "ZZZZZ", "--schedule", (inst.Root / "none.csv").string()},
       1,
       "no asset of the range was projected"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--device", "disk"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    r = inst.Outbatch(args);
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Name << ": " << r.Out << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Name << ": " << r.Err;
  }

  // The disk fills while the schedule is written (a file size limit stands
  // in for it: the report fits, the schedule does not): no schedule, no
  // temporary file, a reason, and a non-zero exit.
  for (const char* name : {"full.csv", "full.xlsx", "full.html"}) {
    const fs::path full = inst.Root / name;
    const std::string outbatch = (inst.Dir / "FAS/PROG/outbatch").string();
    r = fwdtest::RunProgram("/bin/bash", inst.Env(), inst.Dir.string(),
                            {"-c", "ulimit -f 40; trap '' XFSZ; exec \"$0\" --device disk --schedule \"$1\"",
                             outbatch, full.string()});
    EXPECT_EQ(r.ExitCode, 1) << name << ": " << r.Out << r.Err;
    EXPECT_NE(r.Err.find(" could not be written: "), std::string::npos) << name << ": " << r.Err;
    EXPECT_FALSE(fs::exists(full)) << name;
  }
  // The user abandons the report with Esc: the schedule goes with it.
  for (const char* name : {"abandoned.csv", "abandoned.xlsx"}) {
    r = inst.Outbatch({"--device", "disk", "--schedule", (inst.Root / name).string()},
                      {{"FWD_KEYS", "{Esc}c{Enter}"}});
    EXPECT_EQ(r.ExitCode, 1) << name << ": " << r.Out << r.Err;
    EXPECT_NE(r.Err.find("the report was abandoned"), std::string::npos) << name << ": " << r.Err;
  }
  ExpectOnly(inst.Root, {"old.csv"});
}

TEST(E2eSchedule, AssetsLeftOutAreListedWithTheirReason) {
  SampleInstallation inst("schedule_left_out");
  inst.ReplaceEntity(
      "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n"
      "10,FD,CAF\xC3\x89 MACHINE \x01,MCR,B,1245,1994-03-01,60,10000.00\n"
      "10,BK,,SLM,2,1245,1994-03-01,60,10000.00\n"
      "600,FD,UNKNOWN METHOD,XYZ,1,1245,1995-01-01,60,5000.00\n"
      "600,BK,,XYZ,1,1245,1995-01-01,60,5000.00\n"
      "800,BK,ACCOUNTING ONLY,SLM,2,1245,1995-01-01,60,5000.00\n"
      "900,FD,TAX ONLY,SLM,2,1245,1995-01-01,60,5000.00\n",
      {"--keep-invalid"});  // the unknown method is kept on purpose
  for (const char* name : {"left.csv", "left.html", "left.xlsx"}) {
    const fs::path schedule = inst.Root / name;
    const auto r = inst.Outbatch({"--device", "disk", "--schedule", schedule.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    if (fs::path(name).extension() == ".xlsx") {
      // Record texts in the code page become UTF-8 the workbook can hold.
      ExpectTotalsMatch(inst, schedule);
      continue;
    }
    const std::string text = fwdtest::ReadFile(schedule);
    if (fs::path(name).extension() == ".csv")
      EXPECT_NE(text.find("CAF\xC3\x89 MACHINE \xE2\x98\xBA"), std::string::npos) << text.substr(0, 400);
    for (const char* reason : {"book FD left out from 1996: unknown method", "no record in book FD: left out of every total",
                               "no record in book BK or AM: left out of every total",
                               "no record in book AM: not on pages 2 and 3"})
      EXPECT_NE(text.find(reason), std::string::npos) << name << ": " << reason;
    if (fs::path(name).extension() == ".csv") {
      EXPECT_NE(text.find("\r\n800,ACCOUNTING ONLY,FD,regular tax,,,,,,,,,,,,,,,no record in book FD"), std::string::npos);
      ExpectTotalsMatch(inst, schedule);
    }
  }
}

// The report program's own checks, for a request that did not come through
// outbatch's (or a file that appeared after them): the run fails before
// projecting, says why, returns to the report selection and leaves nothing.
TEST(E2eSchedule, TheReportProgramRefusesAScheduleItCannotMake) {
  reportfix::Installation inst("schedule_refused");
  reportfix::EntitySpec e;
  reportfix::BookSpec b;
  b.Method = "SLM";
  b.Convention = "1";
  b.InService = 1011995;
  b.LifeMonths = 60;
  b.Cost = 6000;
  b.YearDepr = 1200;
  b.Months = 12;
  b.FirstYearMonths = 12;
  b.YearInLife = 1;
  b.RemainingLife = 60;
  reportfix::AssetSpec a{"300", "FURNITURE", {}};
  for (const char* book : {"FD", "BK", "AM"}) {
    b.Book = book;
    a.Books.push_back(b);
  }
  e.Assets.push_back(a);
  ASSERT_EQ(inst.BuildEntity(e), 0);
  const fs::path existing = inst.root / "taken.csv";
  fwdtest::WriteFile(existing, "someone else's");
  struct Case {
    std::string Path;
    const char* Outcome;
  };
  const Case cases[] = {
      {(inst.root / "gone/s.csv").string(), "FAILED: the schedule cannot be written: the directory"},
      {existing.string(), "FAILED: the schedule cannot be written: " },
      {(inst.root / "s.pdf").string(), "FAILED: the schedule "},
  };
  for (const Case& c : cases) {
    inst.request.Other["ScheduleFile"] = c.Path;
    inst.request.Other["ScheduleReplace"] = "N";
    const reportfix::RunResult r = inst.Run();
    EXPECT_EQ(r.chainLog, "OUTBATCH\n") << c.Path << r.stderrText;
    const auto& other = r.handedOn.ReportRequest.Other;
    ASSERT_TRUE(other.count("ScheduleOutcome")) << c.Path;
    EXPECT_EQ(other.at("ScheduleOutcome").rfind(c.Outcome, 0), 0u) << other.at("ScheduleOutcome");
    EXPECT_NE(r.screenLog.find("WARNING: Schedule not written: "), std::string::npos) << r.screenLog;
  }
  EXPECT_EQ(fwdtest::ReadFile(existing), "someone else's");
  EXPECT_FALSE(fs::exists(inst.root / "gone"));
  EXPECT_FALSE(fs::exists(inst.root / "s.pdf"));
}
