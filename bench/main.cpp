// The benchmark program: Google Benchmark's options, or one of two commands
// that make and run a measuring installation outside the library's timing:
//   fwd_bench generate --assets N [--seed S] --root DIR
//       writes an installation with a generated entity of N assets under DIR
//       (drive C); the same N and S always give the same entity
//   fwd_bench run --assets N [--seed S] --root DIR [--schedule FILE] [--jobs J]
//       the same, then one whole report run on it (J worker processes, by
//       default one per core): seconds, CPU seconds, peak memory and the
//       report data file
//   fwd_bench scale --assets N [--seed S] --root DIR [--repeat R]
//       the whole run on one core, two cores and every core the process may
//       use, side by side (the best of R runs each, default 3), with the
//       floor (one read transaction over every record, the engine's stages
//       alone) and each run's ratio to it (and the per-asset schedule,
//       .csv, .xlsx or .html, written in the same run)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchrun.h"
#include "bench/entitygen.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: fwd_bench generate|run|scale --assets N [--seed S] --root DIR [--schedule FILE] [--repeat R]\n"
               "                 [--jobs J]\n"
               "       fwd_bench [benchmark options]\n");
  return 2;
}

int Command(int argc, char** argv) {
  BenchInstall inst;
  inst.BinDir = SelfDir();
  inst.Seed = GenDefaultSeed;
  int repeats = 3;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    char* end = nullptr;
    if (opt == "--assets") {
      const long n = std::strtol(value, &end, 10);
      if (*end != '\0' || n < 1 || n > 10000000) return Usage();
      inst.Assets = static_cast<int>(n);
    } else if (opt == "--seed") {
      const unsigned long s = std::strtoul(value, &end, 10);
      if (*end != '\0') return Usage();
      inst.Seed = static_cast<uint32_t>(s);
    } else if (opt == "--repeat") {
      const long n = std::strtol(value, &end, 10);
      if (*end != '\0' || n < 1 || n > 100) return Usage();
      repeats = static_cast<int>(n);
    } else if (opt == "--jobs") {
      const long n = std::strtol(value, &end, 10);
      if (*end != '\0' || n < 1 || n > 256) return Usage();
      inst.Jobs = static_cast<int>(n);
    } else if (opt == "--root") {
      inst.Root = value;
    } else if (opt == "--schedule") {
      inst.Schedule = value;
    } else {
      return Usage();
    }
  }
  if (inst.Assets == 0 || inst.Root.empty()) return Usage();
  const std::string error = PrepareInstall(inst, false);
  if (!error.empty()) {
    std::fprintf(stderr, "fwd_bench: %s\n", error.c_str());
    return 1;
  }
  if (std::strcmp(argv[1], "generate") == 0) return 0;
  if (std::strcmp(argv[1], "scale") == 0) return ScaleCommand(inst, repeats);
  const RunFigures r = RunReport(inst);
  std::printf("assets %d  exit %d  seconds %.3f  cpu %.3f  peak %.1f MB  report %ld bytes (%s)\n", inst.Assets,
              r.ExitCode, r.Seconds, r.CpuSeconds, r.PeakKb / 1024.0, r.ReportBytes, r.Report.c_str());
  if (!inst.Schedule.empty()) std::printf("schedule %ld bytes (%s)\n", r.ScheduleBytes, inst.Schedule.c_str());
  return r.ExitCode == 0 && r.ReportBytes > 0 && (inst.Schedule.empty() || r.ScheduleBytes > 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "generate") == 0 || std::strcmp(argv[1], "run") == 0 ||
                    std::strcmp(argv[1], "scale") == 0))
    return Command(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
