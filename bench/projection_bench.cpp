// Projection of whole entities: every asset in three books, year by year
// through the year-end roll-forward and the engine, as the report run does
// it. Long-lived assets take the full 64 years (63 engine runs per book).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "database/entity.h"
#include "database/records.h"
#include "database/runtime/sysctl.h"
#include "engine/bookvalues.h"
#include "engine/load.h"
#include "projection/project.h"
#include "projection/setup.h"
#include "tests/e2e/e2e_report_entity.h"

namespace {
namespace fs = std::filesystem;

// The build's calculation tables file: <build>/data/CALCTB*.
fs::path CalcTables() {
  const fs::path data = fs::canonical("/proc/self/exe").parent_path().parent_path() / "data";
  if (fs::exists(data))
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().filename().string().rfind("CALCTB", 0) == 0) return e.path();
  return {};
}

reportfix::BookSpec LongBook(const char* book, double lifeMonths) {
  reportfix::BookSpec b;
  b.Book = book;
  b.Method = "SLM";
  b.Convention = "1";
  b.InService = 1011990;
  b.LifeMonths = lifeMonths;
  b.Cost = 120000;
  b.PriorAccum = 120000 / lifeMonths * 60;
  b.YearDepr = 120000 / lifeMonths * 12;
  b.Months = 12;
  b.FirstYearMonths = 12;
  b.YearInLife = 6;
  b.RemainingLife = lifeMonths - 60;
  return b;
}

// An installation under a temporary drive C with n assets; the entity is
// opened and the engine's tables loaded as the start-up does it.
bool SetUpEntity(int n, std::string& error) {
  const fs::path root = fs::temp_directory_path() / ("fwd_bench_projection_" + std::to_string(n));
  fs::remove_all(root);
  fs::create_directories(root / "PROG");
  const fs::path tables = CalcTables();
  if (tables.empty()) {
    error = "no calculation tables file in the build";
    return false;
  }
  fs::copy_file(tables, root / "PROG/CALCTB96");
  ::setenv("FWD_DRIVES", ("C=" + root.string()).c_str(), 1);
  // The control items as a chained-to program finds them: tables suffix 96,
  // program directory C:\PROG\.
  SCARRAYBLK = std::string(3000, ' ');
  SCARRAYBLK.replace(60, 2, "96");
  SCARRAYBLK.replace(500, 4, "PROG");
  SCARRAYBLK.replace(510, 1, "C");
  SCFILEREAD = 1;

  reportfix::EntitySpec spec;
  for (int i = 0; i < n; ++i)
    spec.Assets.push_back({"A" + std::to_string(1000 + i), "BENCH ASSET",
                           {LongBook("FD", 1200), LongBook("BK", 2400), LongBook("AM", 1800)}});
  const std::string path = "C:\\FATST.BTV";
  const int built = reportfix::BuildEntity(path, spec);
  if (built != 0 || OpenCloseFAFile(0, FAFile, path, -1) != 0) {
    error = "entity file not built: status " + std::to_string(built);
    return false;
  }
  FAHeader.RecordClass = "H";
  FAHeader.SubType = "01";
  FAHeader.BookCode = "  ";
  FAHeader.AssetNumber = std::string(12, ' ');
  DecimalPlacesSetting.clear();
  if (GetFAHeader(FAFile.Slot, FAHeader, "=", 0, 1) != 0) {
    error = "header not read";
    return false;
  }
  DecimalPlacesSetting = "2";
  if (DEPRDIMS() != 0) {
    error = "calculation tables not loaded";
    return false;
  }
  ResetProjection();
  Projection.BookCode[1] = "FD";
  Projection.BookCode[2] = "BK";
  Projection.BookCode[3] = "AM";
  GetYears();
  CLEARENT();
  LoadEntityValues();
  SetDetailRecordKeys();
  return true;
}

void BM_ProjectEntity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The library calls this function several times per argument; the entity
  // is built and opened once per size.
  static int built = 0;
  static std::string error;
  if (built != n) {
    if (built != 0) OpenCloseFAFile(1, FAFile, "C:\\FATST.BTV", 0);
    error.clear();
    if (!SetUpEntity(n, error)) error = error.empty() ? "set-up failed" : error;
    built = n;
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      FAMasterAsset.RecordClass = "M";
      FAMasterAsset.SubType = "01";
      FAMasterAsset.BookCode = "  ";
      FAMasterAsset.AssetNumber = reportfix::Fixed("A" + std::to_string(1000 + i), 12);
      GetFAMasterAsset(FAFile.Slot, FAMasterAsset, "=", 0, 1);
      GetAssetInfo();
    }
    SetTotalsFromCents();
    benchmark::DoNotOptimize(Projection.FdTotalBk(64));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["engine_runs_per_asset"] = 3 * 63;
}
BENCHMARK(BM_ProjectEntity)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
}  // namespace
