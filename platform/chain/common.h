// The common block: the state that the suite's programs hand one another
// when one program replaces the next.
//
// On disk it is one JSON file, named by the environment variable FWD_COMMON
// (default COMMON.JSON in the current directory). Every group is present:
//   "format"          "FWDSCHED common block 1"
//   "SystemControl"   SCARRAYBLK (the 3000 control bytes, hex, NULs kept),
//                     SCFILEREAD, SCFILENAME
//   "Chaining"        SHELLCOMMAND, CHAINRETURN, PROGRAMCOMMON
//   "DosFiles"        20 entries {Name, Handle, Access, Length}
//   "RecordManager"   21 entries (slots 0..20) {FileName, PosBlock (hex)}
//   "ReportRequest"   the request's fields by name; fields this program does
//                     not read are carried as they came
//   "ReportTables"    Titles and Programs from entry 0; Numbers, Devices,
//                     Months, DaysPerMonth, AsOfLabels from entry 1;
//                     TextTable rows of two texts
//   "ReportFileNo", "ReportFileName"
// Texts are byte strings: each byte is written as the character of the same
// code (0-255), so that code-page-437 text and NULs survive unchanged.
//
// Reading is all or nothing: a file that cannot be read, is not JSON or has
// the wrong shape (a missing group, a wrong type, a table of impossible
// size, a control block that is not 3000 bytes, a control-file name with a
// directory part) leaves the block untouched and answers a one-line reason.
// Writing goes to a temporary file beside the target and is then renamed,
// so a failed write never leaves half a block for the next program.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int COMMON_DOS_FILES = 20;   // entries 1..20
inline constexpr int COMMON_BTV_SLOTS = 20;   // slots 0..20
inline constexpr int COMMON_SYS_BLOCK = 3000;
inline constexpr int COMMON_MAX_TABLE = 256;  // largest table accepted

// The fields of the report request (fixed-length text, blank-padded).
struct ReportRequestType {
  std::string ReportNo = std::string(2, ' ');
  std::string AssetFrom = std::string(12, ' ');
  std::string AssetTo = std::string(12, ' ');
  std::string OutputDevice = std::string(1, ' ');
  std::string Book1 = std::string(2, ' ');
  std::string AsOfKind = std::string(1, ' ');
  std::string FileTag = std::string(1, ' ');
  std::string Book2 = std::string(2, ' ');
  std::string Book3 = std::string(2, ' ');
  std::string CopiesFlag = std::string(1, ' ');
  std::map<std::string, std::string> Other;  // fields not read here, carried
};

struct CommonDosFileType {
  std::string Name;
  int16_t Handle = 0;
  int16_t Access = 0;
  int16_t Length = 0;
};

struct CommonBtvSlotType {
  std::string FileName;
  std::string PosBlock;  // 128 bytes while open, empty when free
};

// The shared report tables. Vectors are indexed by the table's own numbers:
// entry 0 of the 1-based tables is unused.
struct ReportTablesType {
  std::vector<std::string> Titles;        // 0..16 (the suite's: 0..17), 43 characters
  std::vector<std::string> Programs;      // 0..16 (the suite's: 0..17), 12 characters
  std::vector<int16_t> Numbers;           // 1..23
  std::vector<std::string> Devices;       // 1..3, 10 characters
  std::vector<std::string> Months;        // 1..12, 12 characters
  std::vector<double> DaysPerMonth;       // 1..12
  std::vector<std::string> AsOfLabels;    // 1..2, 15 characters
  std::vector<std::string> TextTable[3];  // [1] and [2]: columns, 1..25 each
};

struct CommonBlock {
  // system control
  std::string SCARRAYBLK = std::string(COMMON_SYS_BLOCK, '\0');
  int16_t SCFILEREAD = 0;
  std::string SCFILENAME;
  // chaining texts
  std::string SHELLCOMMAND;
  std::string CHAINRETURN;
  std::string PROGRAMCOMMON;
  // DOS file table (entry 0 unused) and record-manager slots
  CommonDosFileType DosFiles[COMMON_DOS_FILES + 1];
  CommonBtvSlotType BtvSlots[COMMON_BTV_SLOTS + 1];
  // report request and tables
  ReportRequestType ReportRequest;
  ReportTablesType ReportTables;
  int16_t ReportFileNo = 0;
  std::string ReportFileName = std::string(30, ' ');
};

// The one common block of the process.
extern CommonBlock COMMONBLOCK;

// The block a program has when it was started without a request: control
// file not read, empty texts and tables, the request blank, and the suite's
// report tables.
void CommonStartState(CommonBlock& block);
// The suite's report tables (titles and programs 0..17).
void CommonSuiteTables(ReportTablesType& tables);

// Host path of the common block file: FWD_COMMON, else COMMON.JSON in the
// current directory.
std::string CommonPath();

// Reads the block at hostPath into block. 0 = read; 1 = there is no such
// file (block set to the start state); 2 = refused, block untouched and
// error holds the reason.
int CommonRead(const std::string& hostPath, CommonBlock& block, std::string& error);
// Writes block to hostPath. 0 = written; otherwise error holds the reason
// and any earlier file of that name is left as it was.
int CommonWrite(const std::string& hostPath, const CommonBlock& block, std::string& error);

// The JSON text of a block, and the block of a JSON text (for tools and
// tests; CommonParse answers as CommonRead does, without 1).
std::string CommonSerialize(const CommonBlock& block);
int CommonParse(std::string_view text, CommonBlock& block, std::string& error);

// Text padded with blanks or cut to width (fixed-length assignment).
std::string CommonFixed(std::string_view text, size_t width);
