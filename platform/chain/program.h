// The change of program and the figures of the running process.
//
// A suite program name such as "SPOOLOUT.EXE" is found as spoolout,
// SPOOLOUT, spoolout.exe (any letter case) in the program directory, then in
// the directory of the running program. Only a bare program name is looked
// up: a name with a path separator, a drive colon, ".." or a control
// character is refused (error 64), so a name taken from the common block can
// never start a program outside those directories.
//
// The program is started by replacing this process (exec, no shell, no
// arguments, the same environment); the screen backend is shut down first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Exit statuses of the suite's programs.
enum : int {
  EXIT_CHAIN_FAILED = 1,    // neither the next nor the fail-safe program started
  EXIT_BAD_COMMON = 2,      // the common block could not be read or has the wrong shape
  EXIT_CONTROL_FILE = 3,    // the system control file could not be read or written
  EXIT_ENDED = 4,           // ended by the user (debug prompt, exception screen)
};

// Finds the host file of a suite program name in programDir (a host
// directory, "" for none), then beside the running program. 0 with hostPath
// set; 53 when not found; 64 when the name is refused; 70 when the file
// found is not executable.
int FindProgram(std::string_view name, const std::string& programDir, std::string& hostPath);

// Shuts the screen down and replaces the process by the program at
// hostPath. Returns only when that failed: the run-time error number (53 no
// such file, 70 permission denied, 75 any other failure); the screen is
// open again then.
int ExecProgram(const std::string& hostPath);

// Writes the run's profile counts in a profiling build (before an exec or
// an _exit, which skip the normal exit); nothing in any other build.
void WriteRunProfile();

// The directory of the running program ("" when unknown).
std::string RunningProgramDirectory();

// Ends the process with status: the screen is shut down, reason (when not
// empty) goes to standard error as one line.
[[noreturn]] void ProgramExit(int status, std::string_view reason);

// One line to standard error (the reason of a failed job).
void ProgramReason(std::string_view reason);

// Figures of the running process, in bytes (0 when unknown).
struct ProcessFigures {
  int64_t MemAvailable = 0;  // memory the system can still give
  int64_t HeapInUse = 0;     // allocated from the heap
  int64_t HeapFree = 0;      // free inside the heap
  int64_t Resident = 0;      // resident size
  int64_t StackLimit = 0;    // largest stack the process may grow
};
ProcessFigures ReadProcessFigures();

// Free stack: bytes between the current stack position and the lowest
// address the stack may grow to. The first call fixes the stack's top.
int64_t FreeStackBytes();
