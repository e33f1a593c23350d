// DOS services on Linux: DOS paths mapped onto the host file system, numbered
// file channels, the directory search, the environment, the system date and
// time, the remote-drive query and the command shell. Nothing else in the
// system calls the operating system for files, the environment or the clock.
//
// Paths. FWD_DRIVES maps drive letters to host directories
// ("C=/srv/fas;N=/mnt/office"); unset, drive C is the current directory and
// no other drive exists. "X:\A\B" is rooted at the drive's directory; "X:A"
// is relative to the drive's root (the one current directory of a drive);
// "\A" is rooted at the current drive (C); "A\B" is relative to the current
// directory. Backslash and slash both separate components; each component is
// matched case-insensitively against the directory's entries (an exact match
// wins); a name not found is used as given (new files keep their spelling).
// A ".." component, a symbolic link that leads out of the drive's directory
// and an unmapped drive are refused with error 76 (path not found).
// A path beginning with "/" is a host path (from TMP, TEMP, SHELL and the
// like): used as it stands, with any backslash read as a separator; ".." is
// refused there too. Trailing blanks and NULs of a path are ignored; an
// embedded NUL or an empty path gives error 64 (bad file name).
//
// Errors are the DOS/BASIC run-time error numbers below; 0 is success.
#pragma once
#include <sys/types.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Run-time error numbers returned by these services.
enum : int {
  DOSERR_BAD_FILE_NUMBER = 52,  // channel outside 1..255 or not open
  DOSERR_FILE_NOT_FOUND = 53,
  DOSERR_BAD_FILE_MODE = 54,    // e.g. writing a channel opened for input
  DOSERR_FILE_ALREADY_OPEN = 55,
  DOSERR_DEVICE_IO = 57,
  DOSERR_FILE_EXISTS = 58,
  DOSERR_BAD_RECORD_LENGTH = 59,
  DOSERR_DISK_FULL = 61,
  DOSERR_INPUT_PAST_END = 62,
  DOSERR_BAD_RECORD_NUMBER = 63,
  DOSERR_BAD_FILE_NAME = 64,
  DOSERR_TOO_MANY_FILES = 67,
  DOSERR_PERMISSION_DENIED = 70,
  DOSERR_PATH_FILE_ACCESS = 75,
  DOSERR_PATH_NOT_FOUND = 76,
};

// A run-time error number in words, as a message gives it ("status 53: the
// file does not exist"); a number without words here is given bare.
std::string DosErrorText(int err);

// Open modes, with the codes a BASIC program sees for an open file.
enum : int {
  DOS_INPUT = 1,    // text, read; the file must exist (53)
  DOS_OUTPUT = 2,   // text, write; created or emptied
  DOS_RANDOM = 4,   // records of the record length, positions are record numbers
  DOS_APPEND = 8,   // text, write at the end; created when missing
  DOS_BINARY = 32,  // bytes, positions are byte numbers from 1
};

// Access for random and binary opens (text modes imply theirs).
enum : int {
  DOS_ACCESS_DEFAULT = 0,  // read-write, falling back to read when writing is refused
  DOS_ACCESS_READ = 1,
  DOS_ACCESS_WRITE = 2,
  DOS_ACCESS_READWRITE = 3,
};

// Highest file number.
inline constexpr int DOS_MAX_FILES = 255;
// Record length of random files opened with the default (-1 or 0).
inline constexpr int DOS_DEFAULT_RECLEN = 128;

// Resolves a DOS path to a host path (see the header comment). Returns 0
// with hostPath set, or 76 / 64. Only the directories on the way must exist;
// the last component is resolved when it exists and kept as given otherwise.
int DosMapPath(std::string_view dosPath, std::string& hostPath);

// The host directory of a drive ('A'..'Z', either case; 0 = current drive
// C), "" when the drive is not mapped. C is the current directory unless
// FWD_DRIVES maps it.
std::string DosDriveDirectory(char drive);

// The lowest free file number, 0 when all 255 are in use (FREEFILE).
int DosFreeFile();

// Opens a file on file number fileNo (1..255) in one of the modes above.
// recLen is the record length of random files (-1 or 0 = default 128) and is
// ignored for the other modes. Binary and random opens with write access
// create a missing file; DOS_INPUT and read-only opens of a missing file give
// 53. Errors: 52 bad number, 55 number in use, 53, 76, 64, 70, 75, 67.
// Sharing between programs is left to the record manager's and the file
// system's own rules.
int DosOpen(int fileNo, std::string_view dosPath, int mode, int access = DOS_ACCESS_DEFAULT,
            int recLen = -1);

// Closes a file number (52 when it is not open).
int DosClose(int fileNo);
// Closes every open file (CLOSE without numbers).
void DosCloseAll();

// True when fileNo is open.
bool DosIsOpen(int fileNo);
// The mode of an open file (DOS_INPUT ...), 0 when not open.
int DosFileMode(int fileNo);
// The record length of an open random file, 0 otherwise.
int DosRecordLength(int fileNo);
// The host path of an open file, "" when not open.
std::string DosFileHostPath(int fileNo);

// Length of an open file in bytes (LOF), -1 when not open.
int64_t DosLOF(int fileNo);
// The next position (SEEK): byte number from 1 for binary and text files,
// record number for random files; -1 when not open.
int64_t DosSeek(int fileNo);
// Moves to a position counted as DosSeek counts (63 when below 1).
int DosSeekTo(int fileNo, int64_t position);
// True when the next read of an input, binary or random file would find
// nothing (EOF).
bool DosEOF(int fileNo);

// Positioned read (GET) from a binary or random file. position: byte number
// (binary) or record number (random) from 1; 0 reads at the current
// position. Binary reads count bytes; random reads one record (count is
// ignored). data receives the bytes read: shorter than asked at the end of
// the file, empty past it (a random record past the end reads as NULs of the
// record length). Errors: 52, 54, 63, 57.
int DosGet(int fileNo, int64_t position, std::string& data, int count = 0);

// Positioned write (PUT) to a binary or random file, position as for DosGet.
// A random record shorter than the record length is filled with NULs; a
// longer one gives 59. Errors: 52, 54, 59, 61, 63, 70, 57.
int DosPut(int fileNo, int64_t position, std::string_view data);

// Writes text to an output, append, binary or random file at its current
// position (PRINT #), followed by CR LF when newline is true.
int DosPrint(int fileNo, std::string_view text, bool newline = true);

// Reads the next line of an input file (LINE INPUT #): the text up to CR LF,
// LF or the end of the file, without the line end. 62 at the end of the file.
int DosLineInput(int fileNo, std::string& line);

// Deletes a file (KILL): 53 when it does not exist, 75 for a directory.
int DosKill(std::string_view dosPath);
// True when the path names an existing regular file.
bool DosFileExists(std::string_view dosPath);
// True when the path names an existing directory.
bool DosDirExists(std::string_view dosPath);
// Creates a directory (MKDIR): 75 when the name exists already.
int DosMkDir(std::string_view dosPath);
// Renames a file (NAME ... AS): 53 when the old name does not exist, 58 when
// the new name exists; both names must lie on the same drive's directory tree.
int DosRename(std::string_view oldPath, std::string_view newPath);

// Writes a whole file so that a reader finds the old contents or the new
// ones, never a part: the bytes go to a name of their own beside the file,
// are synced to the disk and take the file's name by a rename. On any
// failure (a full disk, a failed rename) the old file stays as it was and
// nothing is left beside it. 0 or the run-time error number.
int DosWriteWhole(std::string_view dosPath, std::string_view bytes);
// A name beside dosPath that no other process or call uses (the path, the
// process number and a count).
std::string DosUniqueName(std::string_view dosPath);
// Renames oldPath to newPath, replacing a file of that name in one step:
// syncs oldPath to the disk first and the directory after. 0 or the
// run-time error number.
int DosReplace(std::string_view oldPath, std::string_view newPath);
// The process's file-creation mask.
mode_t DosUmask();
// Faults the tests inject into DosWriteWhole: the disk full after so many
// bytes (-1: never), every write taking half of what it is given, the
// rename failing.
struct DosWriteFaultsType {
  long FullAfter = -1;
  bool ShortWrites = false;
  bool FailRename = false;
};
extern DosWriteFaultsType DosWriteFaults;

// Directory search. The pattern's last component may hold "?" (any one
// character, or none at the end of the name or of the extension) and "*"
// (any run of characters within the name or the extension); the name and
// the extension (after the last ".") are matched separately and without
// regard to case, and a pattern without "." matches names without an
// extension only. Regular files only. Names are returned in byte order of
// their host spelling, which is the listing order.
// The first matching file name (without directory), "" when none (DIR$).
std::string DosDir(std::string_view pattern);
// Every matching file name, in listing order.
std::vector<std::string> DosDirList(std::string_view pattern);
// True when name matches a pattern of the directory search (no directory
// part in either).
bool DosNameMatches(std::string_view pattern, std::string_view name);

// Environment variable value, "" when unset (ENVIRON$).
std::string DosEnviron(std::string_view name);

// System date and time. FWD_CLOCK ("YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD")
// fixes the clock for reproducible runs: every query answers that moment and
// the timer stands still. A value that is not a valid date and time is
// ignored (DosClockFixed tells whether the setting took). Nothing may wait
// for the timer to advance: under a fixed clock it never does.
struct DosDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  double fraction = 0;  // of the current second, 0 when the clock is fixed
};
DosDateTime DosNow();
bool DosClockFixed();
// "MM-DD-YYYY" (DATE$).
std::string DosDate();
// "HH:MM:SS" (TIME$).
std::string DosTime();
// Seconds since midnight with the fraction (TIMER).
double DosTimer();

// Is the drive remote: drive 0 = current drive (C), 1 = A, 2 = B, ...
// True when the drive letter is listed in FWD_REMOTE_DRIVES (letters in any
// form: "N", "N;M", "nm") or its mapped directory lies on a network file
// system (statfs). An unmapped drive that is not listed is local. (The "BIO"
// rule is the record-manager layer's.)
bool DosDriveRemote(int drive);

// Starts an interactive command shell (the host's SHELL, else /bin/sh) and
// waits for it to end. Returns 0 when it ran, 53 when it could not be
// started. The caller suspends and restores the screen around it.
int DosShell();

// Process-wide state of the DOS layer: the file channels.
struct DosChannel {
  int fd = -1;          // host descriptor, -1 when free
  int mode = 0;         // DOS_INPUT ...
  int recLen = 0;       // random files only
  bool canRead = false;
  bool canWrite = false;
  int64_t pos = 0;      // next byte offset from 0
  std::string hostPath;
};
struct DosState {
  DosChannel channels[DOS_MAX_FILES + 1];  // entry 0 unused
};
extern DosState DOSSTATE;

// Closes every channel and resets the state (for tests and the end of a run).
void ResetDosState();
