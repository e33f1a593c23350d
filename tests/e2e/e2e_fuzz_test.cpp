// Whole runs on random entity files: every method and detail record holds
// values that fit its fields but make little or no sense (method and
// convention codes from the engine's lists and garbage, dates with months
// 0-13, days 0-40 and years 0, 1900 or 2100, negative, zero and huge
// amounts and lives, use percentages from -50 to 250, retirements before
// the asset was placed in service, detail records present or missing
// whatever the method record's flags say, texts with NULs and high bytes).
// Each run must chain on normally with a complete report: no crash, no
// sanitizer finding, lines of at most 119 characters unless an amount
// overflowed ("%"), and no "nan" or "inf" anywhere.
//
// The seeds are fixed. FWD_FUZZ_SEEDS=N (and FWD_FUZZ_FIRST=S) run N seeds
// from S instead, for longer runs by hand; FWD_FUZZ_DUMP=DIR keeps each
// run's report and screen lines there.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <algorithm>
#include <random>

#include "database/btrieve.h"
#include "database/entitybuild.h"
#include "e2e_report_support.h"

using namespace reportfix;

namespace {

class Fuzz {
 public:
  explicit Fuzz(uint32_t seed) : Rng(seed) {}

  // 0 .. n-1.
  int Below(int n) { return static_cast<int>(Rng() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

  // A text of exactly width bytes: blanks, readable text, or bytes of any
  // value (NULs and high bytes among them). The letters of "nan" and "inf"
  // and the overflow mark "%" are left out, since the report is searched
  // for them.
  std::string Text(int width) {
    std::string s(static_cast<std::size_t>(width), ' ');
    const int kind = Below(4);
    for (char& c : s) {
      if (kind == 1) c = static_cast<char>('A' + Below(26));
      else if (kind == 2) c = static_cast<char>(Below(256));
      else if (kind == 3) c = Pick({'\0', '\xff', '\x80', '\xb3', ' ', 'Y', 'X', '1', '"', '\t'});
      if (std::strchr("nNiI%", c) && c != '\0') c = '#';
    }
    return s;
  }

  // A one-character code: mostly one the engine knows, sometimes not.
  std::string Code(const char* known) {
    if (Chance(85)) return std::string(1, known[Below(static_cast<int>(std::char_traits<char>::length(known)))]);
    return Text(1);
  }

  // MMDDYYYY with months 0-13, days 0-40 and years from 0 to 2100.
  int32_t Date() {
    if (Chance(10)) return Pick({0, -1, 99999999, 1011900, 12312100});
    static const int years[] = {0, 1900, 1970, 1981, 1985, 1986, 1987, 1990, 1993, 1994,
                                1995, 1995, 1996, 1997, 1999, 2000, 2010, 2100};
    const int month = Chance(80) ? 1 + Below(12) : Pick({0, 13});
    const int day = Chance(80) ? 1 + Below(28) : Pick({0, 29, 30, 31, 32, 40});
    return month * 1000000 + day * 10000 + Pick(years);
  }

  int16_t Small() {
    if (Chance(20)) return Pick({int16_t{-32768}, int16_t{-1}, int16_t{32767}, int16_t{999}});
    return static_cast<int16_t>(Below(20));
  }

  // A packed field's value as its text: zero, small, negative, huge (every
  // digit the field holds) or a use percentage, in the field's width.
  std::string Amount(int width, int digits, int places) {
    const int intDigits = std::max(1, std::min(digits - places, width - (places > 0 ? places + 1 : 0) - 1));
    const double top = std::pow(10.0, intDigits) - std::pow(10.0, -places);
    double v = 0;
    switch (Below(7)) {
      case 0: v = 0; break;
      case 1: v = Below(1000) / 4.0; break;
      case 2: v = -Below(1000000) / 100.0; break;
      case 3: v = Chance(50) ? top : -top; break;
      case 4: v = -50 + Below(301); break;
      case 5: v = Below(100000000) / 100.0; break;
      default: v = Below(12) * 12; break;
    }
    if (v > top) v = top;
    if (v < -top) v = -top;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, places, v);
    std::string s = buf;
    return s.size() > static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width), ' ') : s;
  }

  // One field of the record from its layout table (keys and fillers stay).
  template <class R>
  void FillField(R& rec, const FAField<R>& f, bool wholeUnits) {
    if (f.Arr == FAArr::KEY) return;
    switch (f.Enc) {
      case FAEnc::TXT: rec.*f.Text = Text(f.Width); break;
      case FAEnc::I32: rec.*f.Int32 = Chance(70) ? Date() : static_cast<int32_t>(Rng()); break;
      case FAEnc::I16: rec.*f.Int16 = Small(); break;
      case FAEnc::PKD: rec.*f.Amount = Amount(f.Width, 2 * f.Len - 1, wholeUnits ? 0 : f.Places); break;
      case FAEnc::FIL: break;
    }
  }
  // A few fields of the record, picked at random.
  template <class R>
  void Perturb(R& rec, int fields, bool wholeUnits) {
    const FALayout<R>& layout = FALayoutOf<R>();
    for (int i = 0; i < fields; ++i) FillField(rec, layout.Fields[Below(layout.Count)], wholeUnits);
  }

  // Every field of the record from its layout table, keys aside.
  template <class R>
  void Fill(R& rec, bool wholeUnits) {
    const FALayout<R>& layout = FALayoutOf<R>();
    for (int i = 0; i < layout.Count; ++i) FillField(rec, layout.Fields[i], wholeUnits);
  }

  std::mt19937 Rng;
};

const char* const kMethods[] = {"ACR", "SLA", "MCR", "MSL", "ADS", "MDB", "SLS", "SYS", "SLM",
                                "SYD", "125", "150", "200", "AMT", "UP1", "UP2", "OTH"};

// A coherent asset: a method with a convention it takes, placed in service
// before the year end, with a cost, a life and the current year's figures.
FAMethAssetRec PlausibleMethod(Fuzz& z, bool whole, int year) {
  struct Pair { const char* method; const char* conventions; };
  static const Pair pairs[] = {{"ACR", "ABCDEF"}, {"SLA", "ABCDEF"}, {"MCR", "ABCDEFGHIJ"}, {"MSL", "ABCDEFGHIJ"},
                               {"ADS", "ABCDEFGHIJ"}, {"MDB", "ABCDEF"}, {"SLS", "123456ABCDEFGHIJ"},
                               {"SYS", "123456ABCDEF"}, {"SLM", "123456"}, {"SYD", "123456"}, {"125", "123456"},
                               {"150", "123456"}, {"200", "123456"}, {"AMT", "1"}, {"UP1", "1"}, {"UP2", "1"},
                               {"OTH", "1"}};
  const Pair& p = z.Pick(pairs);
  FAMethAssetRec m;
  auto money = [&](double v, int width) { return reportfix::Amount(v, width, whole); };
  const double cost = 100.0 * (1 + z.Below(100000));
  const double life = 12.0 * (3 + z.Below(38));
  const int age = z.Below(12);
  const double accum = std::min(cost, cost * age * 12 / life);
  const double yearDepr = std::min(cost - accum, cost * 12 / life);
  m.MethodCode = p.method;
  m.ConventionCode = z.Code(p.conventions);
  m.PropertyType = z.Pick({"1245", "1250", "1231"});
  m.SwitchCode = z.Code(" 1Y");
  m.AmtItemKind = z.Code(" M");
  m.InServiceDate = (1 + z.Below(12)) * 1000000 + (1 + z.Below(28)) * 10000 + year - age;
  m.LifeMonths = money(life, 6);
  m.RemainingLifeMonths = money(std::max(0.0, life - 12.0 * age), 6);
  for (AmountField* a : {&m.Cost, &m.BusinessCost, &m.DepreciableBasis}) *a = money(cost, 13);
  m.Salvage = money(z.Chance(20) ? cost / 10 : 0, 13);
  m.YearDepr = m.ContinuingDepr = m.FullBasisYearDepr = m.FullBasisDepr = money(yearDepr, 13);
  m.AccumDeprEnd = money(accum + yearDepr, 13);
  m.PriorAccumDepr = m.AccumDeprBegin = m.PriorAccumFull = money(accum, 13);
  m.BusinessUsePct = m.InvestmentUsePct = m.QualifiedUsePct = reportfix::Amount(z.Chance(80) ? 100 : z.Below(101), 5, true);
  m.FirstYearMonths = money(1 + z.Below(12), 4);
  m.MonthsInTaxYear = 12;
  m.MonthsDepreciated = money(12, 4);
  m.YearInLife = static_cast<int16_t>(age + 1);
  z.Perturb(m, z.Below(4), whole);
  return m;
}

FAMethAssetRec RandomMethod(Fuzz& z, bool whole, int year) {
  if (z.Chance(50)) return PlausibleMethod(z, whole, year);
  FAMethAssetRec m;
  z.Fill(m, whole);
  m.MethodCode = z.Chance(90) ? kMethods[z.Below(17)] : z.Text(3);
  m.ConventionCode = z.Code("ABCDEFGHIJ123456");
  m.PropertyType = z.Chance(80) ? z.Pick({"1245", "1250", "1231", "    "}) : z.Text(4);
  m.SwitchCode = z.Code(" 1Y0N");
  m.AmtItemKind = z.Code(" MP");
  m.MidQuarterFlag = z.Code(" YN");
  m.ManualDeprFlag = z.Code(" YN");
  m.InServiceDate = z.Date();
  m.MonthsInTaxYear = z.Chance(80) ? 12 : static_cast<int16_t>(z.Below(14));
  return m;
}

// One asset in one book; the method record's presence flags disagree with
// the detail records present now and then.
int PutFuzzAsset(Fuzz& z, const std::string& number, const std::string& book, bool whole, int year) {
  BuildAssetBook ab;
  ab.Meth = RandomMethod(z, whole, year);
  if (z.Chance(25)) z.Fill(ab.F280.emplace(), whole);
  if (z.Chance(40)) {
    FARetAssetRec& r = ab.Ret.emplace();
    z.Fill(r, whole);
    r.RetireKind = z.Code("S12TP ");
    // Retired before, on or after the in-service date.
    if (z.Chance(50)) r.RetireDate = ab.Meth.InServiceDate - z.Below(3) * 10000 + z.Below(3) - 1;
  }
  if (z.Chance(25)) z.Fill(ab.Itc.emplace(), whole);
  if (z.Chance(15)) z.Fill(ab.Laser.emplace(), whole);
  if (z.Chance(15)) z.Fill(ab.Up.emplace(), whole);
  if (z.Chance(20)) z.Fill(ab.Adr.emplace(), whole);
  int status = PutAssetBook(FAFile.Slot, number, book, ab);
  if (status != 0 || !z.Chance(25)) return status;
  if ((status = GetFAMethAsset(FAFile.Slot, "=", 0, FAKeyNumber)) != 0) return status;
  for (int16_t* flag : {&FAMethAsset.Has280FRecord, &FAMethAsset.HasRetRecord, &FAMethAsset.HasItcRecord,
                        &FAMethAsset.HasLaserRecord, &FAMethAsset.HasUpRecord, &FAMethAsset.HasAdrRecord})
    if (z.Chance(40)) *flag = z.Pick({int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{7}});
  return PutFAMethAsset(FAFile.Slot, BUPDATE, FAKeyNumber);
}

int BuildFuzzEntity(Fuzz& z, const std::string& dosPath) {
  int status = CreateEntityFile(dosPath, 0);
  if (status == 0) status = OpenCloseFAFile(0, FAFile, dosPath, -1);
  if (status != 0) return status;
  const bool whole = z.Chance(30);
  FAHeaderRec header;
  // Now and then the header's other fields hold anything as well.
  if (z.Chance(30)) {
    z.Fill(header, whole);
  } else {
    header.MinBookThreshold = reportfix::Amount(0, 13, true);
    header.Amount120 = reportfix::Amount(0, 13, true);
    header.Amount127 = reportfix::Amount(0, 13, true);
    header.Amount134 = reportfix::Amount(0, 13, true);
    header.Amount141 = reportfix::Amount(0, 13, true);
    header.Percent180 = reportfix::Amount(0, 5, true);
  }
  header.EntityName = Fixed(z.Chance(50) ? "FUZZ ENTITY" : z.Text(50), 50);
  header.TaxId = Fixed("12-3456789", 12);
  header.WholeUnitsFlag = whole ? "Y" : "N";
  // A fiscal year that ends at the end of any month.
  static const int monthEnds[] = {1310000, 2280000, 3310000, 4300000, 5310000, 6300000,
                                  7310000, 8310000, 9300000, 10310000, 11300000, 12310000};
  const int year = 1990 + z.Below(8);
  const int yearEnd = z.Pick(monthEnds);
  header.LastClosedYearEnd = yearEnd + year - 1;
  header.CurrentYearEnd = yearEnd + year;
  if ((status = PutEntityHeader(FAFile.Slot, header)) != 0) return status;
  // A book may be missing from the entity, and assets may be kept in a book
  // the report does not ask for.
  for (const char* b : {"FD", "BK", "AM", "ST"}) {
    if (z.Chance(15)) continue;
    FABookRec book;
    book.BookDescription = Fixed(std::string(b) + " BOOK", 25);
    if ((status = PutEntityBook(FAFile.Slot, book, b)) != 0) return status;
  }
  const int assets = z.Chance(10) ? 20 + z.Below(30) : 4 + z.Below(6);
  for (int a = 0; a < assets && status == 0; ++a) {
    const std::string number = "F" + std::to_string(100 + a);
    FAMasterAssetRec master;
    z.Fill(master, whole);
    if ((status = PutEntityMaster(FAFile.Slot, master, number)) != 0) break;
    for (const char* b : {"FD", "BK", "AM", "ST"})
      if (z.Chance(85) && (status = PutFuzzAsset(z, number, b, whole, year)) != 0) break;
  }
  const int closed = OpenCloseFAFile(1, FAFile, dosPath, 0);
  return status != 0 ? status : closed;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void ExpectSoundRun(uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  Installation inst("fuzz" + std::to_string(seed));
  ::setenv("FWD_DRIVES", inst.Drives().c_str(), 1);
  ResetFARecords();
  ResetEntityState();
  Fuzz z(seed);
  const int built = BuildFuzzEntity(z, "C:\\FAS\\ENTITY\\FATST.BTV");
  ResetFARecords();
  ResetEntityState();
  ASSERT_EQ(built, 0);

  inst.request.OutputDevice = "1";
  const std::string entityBefore = inst.EntitySnapshot();
  // A run that loops is stopped by its processor time limit (inherited by
  // the program started) instead of holding the test.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_CPU, &saved);
  struct rlimit limited = saved;
  struct rusage used {};
  ::getrusage(RUSAGE_SELF, &used);
  limited.rlim_cur = std::min<rlim_t>(saved.rlim_max, static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 120);
  ::setrlimit(RLIMIT_CPU, &limited);
  const RunResult r = inst.Run();
  ::setrlimit(RLIMIT_CPU, &saved);
  EXPECT_EQ(inst.EntitySnapshot(), entityBefore) << "the report leaves the entity file as it was";
  if (const char* dump = std::getenv("FWD_FUZZ_DUMP"))
    WriteFile(std::filesystem::path(dump) / ("fuzz" + std::to_string(seed) + ".txt"), r.report + "\n----\n" + r.screenLog);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.chainLog, "SPOOLOUT\n") << r.screenLog;
  EXPECT_EQ(r.sys106.substr(0, 1), "0");
  EXPECT_EQ(r.stderrText.find("runtime error"), std::string::npos) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("Sanitizer"), std::string::npos) << r.stderrText;
  ASSERT_GE(r.report.size(), 3u);
  EXPECT_EQ(r.report.substr(r.report.size() - 3), "\f\r\n") << "the report ends with its closing form feed";
  std::size_t start = 0;
  int lineNo = 0;
  while (start < r.report.size()) {
    std::size_t end = r.report.find("\r\n", start);
    if (end == std::string::npos) end = r.report.size();
    const std::string line = r.report.substr(start, end - start);
    ++lineNo;
    if (line.find('%') == std::string::npos) {
      EXPECT_LE(line.size(), 119u) << "line " << lineNo << ": " << line;
    }
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("nan"), std::string::npos) << "line " << lineNo << ": " << line;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << "line " << lineNo << ": " << line;
    start = end + 2;
  }
}

}  // namespace

TEST(ReportFuzz, RandomEntitiesGiveACompleteReport) {
  const int count = EnvInt("FWD_FUZZ_SEEDS", 8);
  const int first = EnvInt("FWD_FUZZ_FIRST", 1);
  for (int seed = first; seed < first + count; ++seed) {
    ExpectSoundRun(static_cast<uint32_t>(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}
