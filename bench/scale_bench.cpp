// The report on generated entities of 1,000, 10,000 and 100,000 assets in
// three books.
//
// BM_WholeRun: the program itself, started on a common block with the
// report request as the report selection program leaves it, up to the
// report data file and the chain back; wall time, CPU time and peak memory
// of the run.
//
// BM_Parts: the same work inside this process, step by step as the
// projection does it, each step timed on its own: record reads, the
// year-end roll-forward and the new tax year, the array form to the records,
// the engine load, the two engine stages, the engine results back into the
// array form, the accumulators and the report pages. Its totals are checked
// against the projection's own (GetAssetInfo) on the same entity.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "bench/benchrun.h"
#include "bench/entitygen.h"
#include "database/btrieve.h"
#include "database/entity.h"
#include "database/records.h"
#include "driver/chain.h"
#include "database/runtime/sysctl.h"
#include "engine/bookvalues.h"
#include "engine/context.h"
#include "engine/exec.h"
#include "engine/load.h"
#include "engine/verify.h"
#include "platform/chain/common.h"
#include "projection/closeyear.h"
#include "projection/output.h"
#include "projection/pages.h"
#include "projection/project.h"
#include "projection/setup.h"
#include "util/util.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An empty FWD_BENCH_DIR counts as unset. Each size gets its own directory below this one, so
// 1,000 assets go to fwd_bench_scale/1000 under the temporary directory by default.
std::string BenchRoot() {
  const char* dir = std::getenv("FWD_BENCH_DIR");
  return dir && *dir ? dir : (fs::temp_directory_path() / "fwd_bench_scale").string();
}

// The text is read as a decimal number up to the first character that is no digit, so "12x" gives
// 12 and text without digits gives 0, not the default.
uint32_t BenchSeed() {
  const char* s = std::getenv("FWD_BENCH_SEED");
  return s && *s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : GenDefaultSeed;
}

// One installation per size, generated once and kept between runs.
const BenchInstall* Install(int assets, std::string& error) {
  // Both maps live as long as the process. A size that failed is remembered too, so a later call
  // returns the same message without preparing again. Entries of a std::map do not move, so a
  // pointer handed out stays valid when other sizes are added.
  static std::map<int, BenchInstall> made;
  static std::map<int, std::string> errors;
  if (!made.count(assets) && !errors.count(assets)) {
    BenchInstall inst;
    inst.Root = (fs::path(BenchRoot()) / std::to_string(assets)).string();
    inst.BinDir = SelfDir();
    inst.Assets = assets;
    inst.Seed = BenchSeed();
    const std::string why = PrepareInstall(inst, false);
    if (why.empty()) made[assets] = inst;
    else errors[assets] = why;
  }
  if (errors.count(assets)) {
    error = errors[assets];
    return nullptr;
  }
  return &made[assets];
}

void BM_WholeRun(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string error;
  const BenchInstall* inst = Install(n, error);
  if (!inst) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Peak memory and report size are taken from the last run, while CPU time is summed over the
  // runs and averaged.
  RunFigures last;
  double cpu = 0;
  for (auto _ : state) {
    last = RunReport(*inst);
    // A run that exits with 0 but leaves no report counts as failed as well.
    if (last.ExitCode != 0 || last.ReportBytes <= 0) {
      state.SkipWithError(("run failed: exit " + std::to_string(last.ExitCode)).c_str());
      return;
    }
    state.SetIterationTime(last.Seconds);
    cpu += last.CpuSeconds;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["peak_MB"] = static_cast<double>(last.PeakKb) / 1024.0;
  state.counters["cpu_s"] = cpu / runs;
  // Microseconds per asset: 2 CPU seconds in one run over 1,000 assets give 2,000.
  state.counters["cpu_us_per_asset"] = cpu / runs / n * 1e6;
  state.counters["report_bytes"] = static_cast<double>(last.ReportBytes);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WholeRun)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------
// The run's steps inside this process.

// Opens the installation's entity and loads the engine's tables as the
// start-up does.
std::string OpenForParts(const BenchInstall& inst) {
  ::setenv("FWD_DRIVES", ("C=" + inst.Root).c_str(), 1);
  ::setenv("FWD_SCREEN", "headless", 1);
  // Records and entity state are globals shared by all sizes measured in this process, so they are
  // reset before another entity is opened.
  ResetFARecords();
  ResetEntityState();
  SCARRAYBLK = std::string(3000, ' ');
  // Items are numbered from 1 and are 10 characters wide, so item 7 starts at offset 60. The value
  // is padded to the full 10, as a shorter one would shift the items behind it.
  auto put = [&](int item, const std::string& v) { SCARRAYBLK.replace((item - 1) * 10, 10, CommonFixed(v, 10)); };
  put(7, "96");
  put(8, "TST");
  // Each directory is spread over three items with the drive last: 50 to 52 give C:\FAS\PROG, 53
  // to 55 C:\FAS\ENTITY and 59 to 61 C:\FAS\DATA.
  put(50, "FAS\\");
  put(51, "PROG");
  put(52, "C");
  put(53, "FAS\\");
  put(54, "ENTITY");
  put(55, "C");
  put(59, "FAS");
  put(60, "\\DATA");
  put(61, "C");
  SCFILEREAD = 1;
  if (OpenEntity() != 0) return "entity not opened";
  if (DEPRDIMS() != 0) return "calculation tables not loaded";
  return {};
}

// Needs the entity opened by OpenForParts. It is called again before every pass over the assets,
// so that a pass does not add to what the one before left in Projection.
void StartProjection() {
  ResetProjection();
  Projection.BookCode[1] = "FD";
  Projection.BookCode[2] = "BK";
  Projection.BookCode[3] = "AM";
  Projection.BookList = CommonFixed("FD/BK/AM", 30);
  GetYears();
  CLEARENT();
  LoadEntityValues();
  SetDetailRecordKeys();
}

// Seconds summed over all assets, books and iterations; BM_Parts divides them by the number of
// runs. EngineRuns counts one for each year of an asset in a book that went through the engine.
struct StepTimes {
  double Reads = 0, Close = 0, ToRecords = 0, Load = 0, Stage1 = 0, Stage2 = 0, Back = 0, Accum = 0, Report = 0;
  long EngineRuns = 0;
};

// Returns the seconds since t and moves t to the same instant, so successive calls split the time
// without gap or overlap: with t at 10.0 and now at 10.3 it returns 0.3, and the next step counts
// from 10.3.
double Since(Clock::time_point& t) {
  const Clock::time_point now = Clock::now();
  const double s = std::chrono::duration<double>(now - t).count();
  t = now;
  return s;
}

// The year's amount as the projection takes it from the array form.
double YearAmount() {
  const double st = FAMethArr.MethodState;
  double amount = (CompareTolerant(st, 8) == 0 || CompareTolerant(st, 9) == 0) ? FA280FArr.AltYearDepr
                                                                                : FAMethArr.YearDepr;
  // The Section 179 expense belongs to the first year of life only: a year's depreciation of 1,000
  // with an expense of 17,500 gives 18,500 in year 1, and later years are taken without it.
  if (CompareTolerant(FAMethArr.YearInLife, 1) == 0) amount += FAMethArr.Sec179Expense;
  return amount;
}

// Leading zero years allowed, as the projection decides them.
int16_t LeadingZeroYears() {
  const auto& P = Projection;
  // Part 1 is the year, 2 the month and 3 the day. An asset placed in service in a year after the
  // current fiscal year end may start with zero years.
  if (CompareTolerant(P.InServiceParts[1], P.CurFyEndParts[1]) > 0) return 1;
  if (CompareTolerant(P.InServiceParts[1], P.PrevFyEndParts[1]) > 0) {
    const std::string conv = FAMethAsset.ConventionCode.substr(0, 1);
    if (conv == "3" || conv == "6") return 1;
    // Convention 1 allows it only after the 15th of the month in which the fiscal year ends: for a
    // year end of 31 December 1996, 20 December 1996 gives 1 and 15 December gives 0.
    if (conv == "1" && CompareTolerant(P.InServiceParts[3], 15) > 0 &&
        CompareTolerant(P.InServiceParts[2], P.CurFyEndParts[2]) == 0)
      return 1;
  }
  return 0;
}

// Keeps the width the field had, padding with blanks or cutting what is too long, because record
// fields have a fixed width.
void SetText(std::string& field, const std::string& value) {
  const std::size_t width = field.size();
  field = value;
  field.resize(width, ' ');
}

// One asset in one book, the steps of the projection timed one by one.
// Returns false when the asset has no record in the book.
bool ProjectBook(const std::string& book, StepTimes& t, DblArray& years) {
  auto& P = Projection;
  Clock::time_point at = Clock::now();
  // The caller reuses the array for every asset, so it is cleared before any return; years that
  // are not reached then stay 0.
  for (int y = 1; y <= ProjYears; ++y) years(y) = 0;
  SetText(FAMethAsset.BookCode, book);
  FAMethAsset.AssetNumber = FAMasterAsset.AssetNumber;
  ResetSubRecord("280f");
  ResetSubRecord("itc");
  ResetSubRecord("ret");
  ResetSubRecord("adr");
  if (GetFAMethAsset(FAFile.Slot, "=", 0, FAKeyNumber) != 0) {
    t.Reads += Since(at);
    return false;
  }
  RecordsToArrays("asset");
  // The array forms are globals. Without clearing them, an asset that has no retirement record,
  // for example, could be tested below against the retirement date of the asset before.
  FA280FArr = F280ArrayForm{};
  FARetArr = RetArrayForm{};
  FAITCArr = ITCArrayForm{};
  FALaserArr = LaserArrayForm{};
  FAUPArr = UPArrayForm{};
  FAADRArr = ADRArrayForm{};
  ReadAssetRecords(FAMethAsset.AssetNumber, book, 1);
  t.Reads += Since(at);

  const std::string conv = FAMethAsset.ConventionCode.substr(0, 1);
  P.AdrConventionFlag = (conv == "4" || conv == "5" || conv == "6") ? 1 : 0;
  SplitDateParts(FAMethAsset.InServiceDate, P.InServiceParts);
  // Every book starts again from the year end of the run. The in-service date and both year ends
  // must be split before LeadingZeroYears, which compares their parts.
  P.ProjFyEndDate = P.RunFyEndDate;
  SplitDateParts(FAHeader.LastClosedYearEnd, P.PrevFyEndParts);
  SplitDateParts(P.ProjFyEndDate, P.CurFyEndParts);
  P.StartZeroAllowed = LeadingZeroYears();
  for (int i = 1; i <= 4; ++i) P.RetireParts[i] = 0;
  if (static_cast<int32_t>(FARetArr.RetireDate) != 0) {
    SplitDateParts(static_cast<int32_t>(FARetArr.RetireDate), P.RetireParts);
    // Retired in or before the last closed year: the book counts as found, but all its years stay
    // 0 and the engine is not run.
    if (CompareTolerant(P.RetireParts[1], P.PrevFyEndParts[1]) <= 0) return true;
  }
  // Set anew for each asset and book, so that expense used by one does not count against the
  // limits of the next.
  EntityValue[EV::Sec179LimitPre1987] = 5000;
  EntityValue[EV::Sec179Limit] = 37500;
  EntityValue[EV::Sec179RegularLimit] = 17500;
  for (int s : {EV::Sec179UsedPre1987, EV::Sec179UsedPost1986, EV::StSec179UsedPre1987, EV::StSec179UsedPost1986,
                EV::StSec179RegularUsed, EV::Sec179RegularUsed})
    EntityValue[s] = 0;
  // Restarts the clock so that the preparation above is charged to no step.
  at = Clock::now();
  for (int y = 1;; ++y) {
    // Year 1 takes the amounts as stored in the records, without the engine; a projection of 64
    // years therefore makes 63 engine runs.
    if (y != 1) {
      CloseYear();
      Dates1();
      t.Close += Since(at);
      const auto& M = FAMethAsset;
      // The rolled-forward array form has to be back in the records before the engine is loaded. M
      // refers to the global record, so its flags are read after the asset record is rewritten,
      // and sub-records the asset lacks are left alone.
      ArraysToRecords("asset");
      if (M.Has280FRecord > 0) ArraysToRecords("280f");
      if (M.HasItcRecord > 0) ArraysToRecords("itc");
      if (M.HasRetRecord > 0) ArraysToRecords("ret");
      if (M.HasLaserRecord > 0) ArraysToRecords("laser");
      if (M.HasUpRecord > 0) ArraysToRecords("uop");
      if (M.HasAdrRecord > 0) ArraysToRecords("adr");
      t.ToRecords += Since(at);
      FALOAD();
      t.Load += Since(at);
      CalcDepr1();
      t.Stage1 += Since(at);
      CalcDepr2();
      t.Stage2 += Since(at);
      int16_t mode = 2;
      // Brings the results back into the array form, from which YearAmount and the next CloseYear
      // work.
      TransferAsset(mode);
      t.Back += Since(at);
      ++t.EngineRuns;
    }
    years(y) = YearAmount();
    // The first amount other than zero ends the allowance for leading zeros. With it, 0, 0, 500,
    // 300, 0 stops at year 5; without it, a zero in year 1 stops at once.
    if (CompareTolerant(years(y), 0) != 0) P.StartZeroAllowed = 0;
    if (y == ProjYears) break;
    if (CompareTolerant(years(y), 0) == 0 && P.StartZeroAllowed == 0) break;
  }
  return true;
}

// Every asset in the three books; the accumulators added as the projection
// adds them (books 2 and 3 both present in the generated entities or
// absent together with their totals).
void ProjectAll(StepTimes& t, double& total) {
  auto& P = Projection;
  // The sums work in pairs: 0 and 1 hold FD and BK for assets that have BK, 2 and 3 hold FD and AM
  // for assets that have AM. Each pair thus compares the same assets.
  DblArray fd, bk, am, sums[4];
  fd.Dim(1, ProjYears);
  bk.Dim(1, ProjYears);
  am.Dim(1, ProjYears);
  for (DblArray& a : sums) a.Dim(1, ProjYears);
  Clock::time_point at = Clock::now();
  FAMasterAsset.RecordClass = "M";
  FAMasterAsset.SubType = "01";
  FAMasterAsset.BookCode = "  ";
  FAMasterAsset.AssetNumber = std::string(12, ' ');
  // The blank asset number sorts first, so ">=" finds the first master record.
  int status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">=", 0, 1);
  t.Reads += Since(at);
  total = 0;
  while (status == 0 && FAMasterAsset.RecordClass == "M") {
    const std::string number = FAMasterAsset.AssetNumber;
    // An asset without an FD record is left out altogether; its other books are not read.
    if (ProjectBook("FD", t, fd)) {
      const bool hasBk = ProjectBook("BK", t, bk);
      const bool hasAm = ProjectBook("AM", t, am);
      at = Clock::now();
      for (int y = 1; y <= ProjYears; ++y) {
        if (hasBk) {
          sums[0](y) += fd(y);
          sums[1](y) += bk(y);
        }
        if (hasAm) {
          sums[2](y) += fd(y);
          sums[3](y) += am(y);
        }
      }
      if (hasBk) P.Book2Found = 1;
      if (hasAm) P.Book3Found = 1;
      P.Book1Found = 1;
      t.Accum += Since(at);
    }
    at = Clock::now();
    FAMasterAsset.RecordClass = "M";
    FAMasterAsset.SubType = "01";
    FAMasterAsset.BookCode = "  ";
    // The key is rebuilt from the saved number, so ">" continues right after this asset whatever
    // the steps between did to the record.
    FAMasterAsset.AssetNumber = number;
    status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">", 0, 1);
    t.Reads += Since(at);
  }
  // FD counts once for each other book the asset has: FD 100, BK 80 and AM 90 in a year add 100 +
  // 80 + 100 + 90 = 370. ProjectionTotal adds its four totals the same way.
  for (int y = 1; y <= ProjYears; ++y) total += sums[0](y) + sums[1](y) + sums[2](y) + sums[3](y);
}

// The projection's own totals of the same entity (the figures the report
// prints), for the check of the step-by-step run.
double ProjectionTotal() {
  StartProjection();
  FAMasterAsset.RecordClass = "M";
  FAMasterAsset.SubType = "01";
  FAMasterAsset.BookCode = "  ";
  FAMasterAsset.AssetNumber = std::string(12, ' ');
  int status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">=", 0, 1);
  while (status == 0 && FAMasterAsset.RecordClass == "M") {
    const std::string number = FAMasterAsset.AssetNumber;
    Projection.Book2Missing = 0;
    Projection.Book3Missing = 0;
    GetAssetInfo();
    FAMasterAsset.RecordClass = "M";
    FAMasterAsset.SubType = "01";
    FAMasterAsset.BookCode = "  ";
    FAMasterAsset.AssetNumber = number;
    status = GetFAMasterAsset(FAFile.Slot, FAMasterAsset, ">", 0, 1);
  }
  // Has to follow the last asset and come before the totals are read below.
  SetTotalsFromCents();
  double total = 0;
  for (int y = 1; y <= ProjYears; ++y)
    total += Projection.FdTotalBk(y) + Projection.BkTotal(y) + Projection.FdTotalAmt(y) + Projection.AmtTotal(y);
  return total;
}

void BM_Parts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string error;
  const BenchInstall* inst = Install(n, error);
  // If the installation failed, error is already set and nothing is opened, so the one test below
  // covers both cases.
  if (inst) error = OpenForParts(*inst);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The times add up over the iterations, whereas ProjectAll starts total from 0 on each call.
  StepTimes t;
  double total = 0;
  for (auto _ : state) {
    StartProjection();
    const Clock::time_point start = Clock::now();
    ProjectAll(t, total);
    // The pages of the report into a report data file of the installation.
    Clock::time_point at = Clock::now();
    ReportFileName = CommonFixed("C:\\FAS\\DATA\\FWDSBNCH.DAT", 30);
    if (OpenRptFiles() == 0) {
      PrintControl();
      CloseRptFile();
    }
    t.Report += Since(at);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // Runs outside the measured time and still needs the open entity, so the file is closed only
  // afterwards.
  const double projected = ProjectionTotal();
  OpenCloseFAFile(1, FAFile, FAFile.FullPath, 0);

  const double runs = static_cast<double>(state.iterations());
  auto per = [&](double s) { return s / runs; };
  state.counters["reads_s"] = per(t.Reads);
  state.counters["closeyear_s"] = per(t.Close);
  state.counters["to_records_s"] = per(t.ToRecords);
  state.counters["faload_s"] = per(t.Load);
  state.counters["calcdepr1_s"] = per(t.Stage1);
  state.counters["calcdepr2_s"] = per(t.Stage2);
  state.counters["unload_s"] = per(t.Back);
  state.counters["accum_s"] = per(t.Accum);
  state.counters["report_s"] = per(t.Report);
  state.counters["engine_runs"] = static_cast<double>(t.EngineRuns) / runs;
  // 0 when the step-by-step run gave the projection's own totals.
  state.counters["totals_differ"] = CompareTolerant(total, projected) == 0 ? 0 : 1;
  struct rusage use {};
  ::getrusage(RUSAGE_SELF, &use);
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far, including
  // sizes measured earlier and the check above.
  state.counters["peak_MB"] = static_cast<double>(use.ru_maxrss) / 1024.0;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Parts)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Measures the least work a run has to do: one pass over all records, and the two engine stages
// taken out of a full projection. If the entity cannot be opened, the figures keep their defaults.
FloorFigures MeasureFloor(const BenchInstall& inst) {
  FloorFigures f;
  if (!OpenForParts(inst).empty()) return f;
  // Every record of the file, in key order, in one read transaction.
  const Clock::time_point start = Clock::now();
  // The transaction is ended below only if it was begun; otherwise the records are read without
  // one.
  const bool inRead = BeginEntityRead() == 0;
  char data[FARecordLength];
  // Class 1, sub-type 2, book 2 and asset number 12 characters make 17.
  std::string key(17, ' ');  // key 1: class, sub-type, book, asset number
  int16_t length = FARecordLength;
  int status = BtrieveFar(BGETFIRST, FAFile.Slot, data, length, key, 1);
  while (status == 0) {
    ++f.Records;
    // Btrieve takes the buffer size in this variable and returns the record's length in it, so it
    // is set again before each read.
    length = FARecordLength;
    status = BtrieveFar(BGETNEXT, FAFile.Slot, data, length, key, 1);
  }
  if (inRead) EndEntityRead();
  f.ReadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The engine's stages alone, timed inside the step-by-step projection.
  StepTimes t;
  double total = 0;
  StartProjection();
  ProjectAll(t, total);
  f.EngineSeconds = t.Stage1 + t.Stage2;
  f.EngineRuns = t.EngineRuns;
  OpenCloseFAFile(1, FAFile, FAFile.FullPath, 0);
  return f;
}

// Changes the caller's inst: Cpus and Jobs keep the values of the last core count. Returns 0 only
// if every run succeeded and all reports were identical.
int ScaleCommand(BenchInstall& inst, int repeats) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ::sched_getaffinity(0, sizeof mine, &mine);
  // Only CPUs this process may use are counted: an affinity of 0, 2 and 5 gives 3 cores.
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &mine)) cpus.push_back(c);
  const int all = static_cast<int>(cpus.size());

  const FloorFigures floor = MeasureFloor(inst);
  const double floorSeconds = floor.ReadSeconds + floor.EngineSeconds;
  // Which build's programs ran: the figures of the README are the
  // profile-optimised programs' (scripts/build-release.sh).
  std::printf("programs: %s\n", std::string_view(FWD_BUILD_PROFILE) == "use"        ? "profile-optimised build"
                                 : std::string_view(FWD_BUILD_PROFILE) == "generate" ? "instrumented build (profiling)"
                                                                                     : "plain build (no profile)");
  std::printf("entity: %d assets, %ld records; floor %.3f s (one read transaction over every record %.3f s, "
              "the engine's two stages over %ld asset-book-years %.3f s)\n",
              inst.Assets, floor.Records, floorSeconds, floor.ReadSeconds, floor.EngineRuns, floor.EngineSeconds);
  std::printf("%-6s %-5s %10s %10s %9s %9s %9s\n", "cores", "jobs", "wall s", "cpu s", "peak MB", "speed-up",
              "x floor");
  std::vector<int> counts = {1, 2, all};
  // Drops counts that would repeat or exceed the cores: 8 cores give 1, 2, 8, two give 1, 2 and
  // one gives 1.
  if (all <= 2) counts.resize(static_cast<size_t>(all));
  double one = 0;
  std::string firstReport;
  bool same = true;
  for (int k : counts) {
    inst.Cpus.assign(cpus.begin(), cpus.begin() + k);
    inst.Jobs = k;
    RunFigures best;
    for (int i = 0; i < repeats; ++i) {
      const RunFigures r = RunReport(inst);
      if (r.ExitCode != 0 || r.ReportBytes <= 0) {
        std::fprintf(stderr, "run on %d cores failed: exit %d\n", k, r.ExitCode);
        return 1;
      }
      std::ifstream in(r.Report, std::ios::binary);
      const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The first report is the reference for all later runs, across core counts too.
      if (firstReport.empty()) firstReport = report;
      same = same && report == firstReport;
      // The fastest run is kept whole, so CPU time and peak memory belong to the wall time shown.
      if (i == 0 || r.Seconds < best.Seconds) best = r;
    }
    // The count 1 comes first, so this is set before any row is printed. With 8 s on one core, a
    // best of 2 s and a floor of 0.5 s, the row shows a speed-up of 4.00 and 4.0 times the floor.
    if (k == 1) one = best.Seconds;
    std::printf("%-6d %-5d %10.3f %10.3f %9.1f %9.2f %9.1f\n", k, k, best.Seconds, best.CpuSeconds,
                best.PeakKb / 1024.0, one / best.Seconds, best.Seconds / floorSeconds);
  }
  std::printf("reports byte-identical across the runs: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
