// The calculation tables file: a binary file of named tables (percentage
// tables of the tax law, credit rates, calendar constants) read at start-up.
//
// Layout (1-based byte positions):
//   1-1024     directory: entries of a 19-byte upper-case name padded with
//              blanks, then a 32-bit little-endian data position (1-based);
//              unused space holds bytes 255.
//   elsewhere  table data: each table's elements back to back, 16-bit
//              little-endian integers or 64-bit IEEE doubles; two-dimensional
//              tables with the first subscript varying slowest (see
//              engine/tables.h).
//
// A table is found by a plain substring search of the whole directory for the
// upper-cased name; the 4 bytes starting 19 bytes after the first occurrence
// give its data position. The directory, once read, is cached until a read
// with an empty table name releases it (with the read buffer).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int CALCTB_DIRSIZE = 1024;
constexpr int CALCTB_NAMESIZE = 19;
constexpr int CALCTB_ENTRYSIZE = CALCTB_NAMESIZE + 4;

// Results of the readers besides 0 and the DOS run-time errors.
constexpr int CALCTB_BADFILENO = -1;   // file number below 1 (or bad action)
constexpr int CALCTB_NOTFOUND = -2;    // name not in the directory
constexpr int CALCTB_DAMAGED = -3;     // directory shorter than 1024 bytes, an
                                       // entry cut off at the directory's end,
                                       // or a table block that overlaps the
                                       // directory or runs past the end of file

// A reader's result in words for a message ("status -2: a table the file
// does not hold ..."); the DOS run-time errors as DosErrorText gives them.
std::string CalcTablesStatusText(int status);

// The start-up message for a failed load; the standard file name follows it.
extern const char* const CALCTB_ERRORMSG;

struct CalcTableFileState {
  bool dirCached = false;
  uint8_t directory[CALCTB_DIRSIZE] = {};
  std::vector<uint8_t> readBuffer;   // the last table read
};
extern CalcTableFileState CALCTBFILE;

// Standard file name: TXCMPG + "CALCTB" + system control item 7.
std::string CalcTablesFileName();

// action 0 open, 1 close; fileNo in/out (DOS file number); an empty fileName
// is replaced by the standard name. After an open of an empty file the empty
// directory (1024 bytes of 255) is written. Returns 0, the DOS error of the
// open/close, or -1 for another action.
int OpenCloseArrayFile(int action, int& fileNo, std::string& fileName);

// Copy the named table's block (count x elemSize bytes) into dest.
// An empty name releases the cached directory and read buffer and returns 0.
// Returns 0, -1 (fileNo below 1), -2 (name not found; dest untouched), -3
// (damaged file; dest untouched) or a DOS run-time error of the read.
int GetArray1(int fileNo, const std::string& name, void* dest, int count, int elemSize);
int GetArray2(int fileNo, const std::string& name, void* dest, int dim1, int dim2, int elemSize);

// ---- the writer (used by the installation tool and the tests) ----
struct CalcTableBlock {
  std::string name;              // as the engine passes it, e.g. "acr10 "
  std::vector<uint8_t> data;     // the elements, little-endian, in file order
};
// Builds the file's bytes: the directory (names upper-cased, blank-padded to
// 19 bytes, in the given order), then the blocks back to back from byte 1025.
// Returns an empty vector when the entries do not fit the directory, a name
// is longer than 19 bytes, or a block would lie beyond 2^31 bytes.
std::vector<uint8_t> BuildCalcTablesImage(const std::vector<CalcTableBlock>& blocks);

// ---- the readable sources ----
// Reads the manifest "tables.csv" of a source directory (DOS or host path)
// and every table file it names (see data/calctables/README.md for the
// format) into blocks in manifest order. Returns 0, or a non-zero status
// with message naming the file, the line and the fault.
int ReadCalcTableSources(const std::string& directory, std::vector<CalcTableBlock>& blocks,
                         std::string& message);
// Writes the file's bytes to path (replacing an existing file). Returns 0 or
// the DOS run-time error.
int WriteCalcTablesFile(const std::string& path, const std::vector<uint8_t>& image);
