// Whole files written on the host under a name the user gave (a schedule,
// a spreadsheet, a web page): never half a file under that name.
//
// The file is written under a temporary name in the target's own directory
// (".<name>.<pid>.tmp", so the final rename never crosses a file system),
// flushed to the disk, and only then given its name. A target that exists
// is refused unless the caller allows replacing it; without that, a file
// that appears under the name while ours is written is not replaced either
// (the name is taken with link(), which fails on an existing name). A write
// that fails (the disk is full, the file too large, an I/O error) leaves the
// temporary file removed and the target untouched.
//
// Every write, flush and rename of these files goes through this layer, and
// HOSTFILEFAULTS lets a test make the n-th write fail or the rename fail.
//
// REQUIRES: one thread per HostFile; HOSTFILEFAULTS is shared and set only
// by tests before the files are written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct HostFile {
  std::string Target;   // the name the file gets when it is complete
  std::string Temp;     // where it is written meanwhile
  bool Replace = false; // an existing target may be replaced
  int Fd = -1;
  int Error = 0;        // first errno of the file (0 = none so far)
  std::string Buffer;   // bytes not yet written
  int64_t Bytes = 0;    // bytes handed in so far
};

// Test seam: FailWriteAt = n makes the n-th write call (counted from 1 over
// every HostFile of the process) fail with WriteErrno; FailRename makes the
// final naming fail with EIO. Writes counts the write calls made.
struct HostFileFaultsType {
  long FailWriteAt = 0;
  int WriteErrno = 28;  // ENOSPC
  bool FailRename = false;
  long Writes = 0;
};
extern HostFileFaultsType HOSTFILEFAULTS;

// Whether a file may be made at path: its directory exists and is
// writable, and the path is no existing file unless replace is set.
// 0, or an errno (EEXIST for an existing target) with reason set.
int HostFileCheck(const std::string& path, bool replace, std::string& reason);

// Creates the temporary file for path. 0, or the errno of the failure.
int HostFileCreate(HostFile& f, const std::string& path, bool replace);

// Appends bytes; written out in large pieces. The first failure is kept in
// f.Error (later appends do nothing) and returned.
int HostFileAppend(HostFile& f, std::string_view bytes);

// Writes the bytes still buffered to the file (no flush to the disk, the
// file stays open). 0, or the first failure, kept in f.Error.
int HostFileWriteOut(HostFile& f);
// Writes what is left, flushes the file to the disk, closes it and gives it
// its name. 0, or the errno of the first failure (the temporary file is then
// removed and the target left as it was).
int HostFileCommit(HostFile& f);

// Drops the file: closed and its temporary name removed.
void HostFileDiscard(HostFile& f);

// A name for a file that is written by another library in one piece (for
// example a spreadsheet library that writes at its close): the temporary
// path beside the target. HostFileAdopt then gives that file its name as
// HostFileCommit does (flushed, linked or renamed, removed on failure).
std::string HostFileTempName(const std::string& path);
int HostFileAdopt(const std::string& temp, const std::string& path, bool replace);

// Syncs a directory's entries (names made, renamed or removed in it) to the
// disk. 0, or the errno of the failure.
int HostFileSyncDirectory(const std::string& dir);

// One-line text of an errno for messages ("the disk is full", ...).
std::string HostFileErrorText(int err);
