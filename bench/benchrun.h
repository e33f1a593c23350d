// A measuring installation: drive C under one directory with the program,
// entity and data directories, the system control file, the build's
// calculation tables file and a generated entity of a given size; and the
// whole report run on it, timed, with the run's peak memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BenchInstall {
  std::string Root;     // host directory mapped to drive C
  std::string BinDir;   // where fwdsched is
  int Assets = 0;
  uint32_t Seed = 0;
  std::string Schedule; // host path of a per-asset schedule to write too ("" = none)
  std::string Drives;   // FWD_DRIVES of the run ("" = drive C at Root only)
  int Jobs = 0;         // FWD_JOBS of the run (0 = the program's own choice)
  std::vector<int> Cpus;  // the run is pinned to these processors (empty = not pinned)
};

// Prepares (or reuses, when it was made from the same count and seed) the
// installation under root. Returns "" or the reason it could not be made.
std::string PrepareInstall(BenchInstall& inst, bool quiet);

struct RunFigures {
  int ExitCode = -1;
  double Seconds = 0;      // wall clock
  double CpuSeconds = 0;   // user + system of the run
  long PeakKb = 0;         // largest resident set of the run
  long ReportBytes = 0;    // size of the report data file
  long ScheduleBytes = 0;  // size of the schedule, when one was asked for
  std::string Report;      // host path of the report data file
};

// Writes the common block of the measured request (report 15, books
// FD/BK/AM, every asset, output to a disk file); "" or the reason it failed.
std::string WriteReportRequest(const BenchInstall& inst);

// Runs the report program on the installation (books FD/BK/AM, every asset,
// output to a disk file) and waits for it.
RunFigures RunReport(const BenchInstall& inst);

// The floor of a run: every record of the entity read in one read
// transaction, and the engine's two stages alone over the same asset-book-
// years (the rest of the projection's work left out). Seconds of each.
struct FloorFigures {
  double ReadSeconds = 0;
  long Records = 0;
  double EngineSeconds = 0;
  long EngineRuns = 0;
};
FloorFigures MeasureFloor(const BenchInstall& inst);

// fwd_bench scale: the whole run on one core, on two and on all of them,
// side by side, each repeated; with the floor and the ratio to it.
int ScaleCommand(BenchInstall& inst, int repeats);

// Directory of the running program.
std::string SelfDir();
// The build's calculation tables file ("" when there is none).
std::string BuiltCalcTables(const std::string& binDir);
