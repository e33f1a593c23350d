// The installation tool's subcommands. Each takes the arguments after its
// name and returns the process exit status (0 = done; 1 = the job failed,
// with a one-line reason on stderr; 2 = wrong arguments). Each parses its
// arguments with the suite's command line (util/cli.h).
//
// File arguments are host paths (relative ones to the current directory).
// The tool works on the host side of an installation, so it reaches host
// files and directories directly; the record-manager files it reads and
// writes go through the record layer like the program's own.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using FastoolCommand = int (*)(const std::vector<std::string>& args);

struct FastoolEntry {
  const char* name;
  FastoolCommand run;
  const char* summary;  // one line for "fastool --help"
};

// fastool calctables: writes the calculation tables file from its sources.
int CmdCalcTables(const std::vector<std::string>& args);
// fastool init DIR: a complete sample installation.
int CmdInit(const std::vector<std::string>& args);
// fastool entity FILE --name NAME --year-end DATE ...: a new entity file.
int CmdEntity(const std::vector<std::string>& args);
// fastool import ENTITY-FILE ASSETS.csv: assets from a CSV file.
int CmdImport(const std::vector<std::string>& args);
// fastool copy SOURCE DEST: a record-manager file into the other store.
int CmdCopy(const std::vector<std::string>& args);
// fastool records FILE [--kind K] [--csv]: the records of a record-manager file.
int CmdRecords(const std::vector<std::string>& args);
// fastool sysctl FILE get N | set N VALUE: system control items.
int CmdSysctl(const std::vector<std::string>& args);
// fastool delete ENTITY-FILE ASSET...: assets out of an entity file.
int CmdDelete(const std::vector<std::string>& args);

// ---------------------------------------------------------------------------
// Shared pieces of the subcommands (cmd_common.cpp).

// The absolute host path of a path given on the command line. The record
// layer takes host paths beginning with "/" as they stand. A DOS path with a
// drive letter ("C:\FAS\ENTITY\FA002.BTV") is kept as it is, for the record
// layer to map through FWD_DRIVES (to a host directory or a database server).
std::string HostAbsolute(const std::string& path);

// A date as YYYY-MM-DD (or MM/DD/YYYY) into MMDDYYYY; false when it is not
// a calendar date (years 1900..2099).
bool ParseToolDate(const std::string& text, int32_t& mmddyyyy);
// A plain decimal number ("-1234.5", "12"); false for anything else.
// decimals receives the number of digits after the point.
bool ParsePlainNumber(const std::string& text, double& value, int& decimals);

// Text from the command line or a CSV file (UTF-8; any byte sequence that is
// not UTF-8 is read as Latin-1) in code page 437, the records' character
// set; a character without a place there becomes "?".
std::string ToCodePage437(const std::string& text);
// The same for a part of a larger text whose encoding was judged on the
// whole (utf8: IsUtf8 of the whole); the characters without a place in code
// page 437 are added to unmapped (when given).
bool IsUtf8(const std::string& text);
std::string ToCodePage437As(const std::string& text, bool utf8, std::vector<char32_t>* unmapped);
// Code-page-437 text of a record as UTF-8 for the terminal.
std::string FromCodePage437(const std::string& text);

// The record manager's own words about its last failure, as " (...)" to
// add to a reason (the database server's store names the server), or "".
std::string StoreDetail();

// One line to stderr: "fastool <command>: <reason>".
void ToolReason(const std::string& command, const std::string& reason);

// The description of a book code in a new entity ("FD" federal tax ...).
std::string BookDescriptionOf(const std::string& bookCode);

// Creates an entity file with its header and book records (the "entity"
// subcommand's job, also used by "init"). yearEnd is MMDDYYYY. 0, or 1 with
// message set; an existing file is refused.
struct NewEntity {
  std::string Name;
  int32_t YearEnd = 0;
  std::string TaxId;
  bool WholeUnits = false;
  std::string Kind;
  std::vector<std::string> Books = {"FD", "BK", "AM"};
};
int CreateNewEntity(const std::string& hostPath, const NewEntity& entity, std::string& message);

// Imports the assets of a CSV file into an entity file (the "import"
// subcommand's job, also used by "init"). tablesPath is the calculation
// tables file ("" = the installation's, through the system control file).
// 0 when imported; 1 with message naming the line and the column, nothing
// written. The message and the warnings hold code-page-437 text (values
// from the file as stored); FromCodePage437 makes them fit for a terminal.
// Warnings (assets the calculation does not accept, rows kept or columns
// left out as asked) go to warnings; with stopOnWarning they fail the
// import. The message names up to the first twenty faults, one a line.
struct ImportOptions {
  std::string TablesPath;
  bool StopOnWarning = false;
  // Rows that would make a silently wrong report (codes the calculation
  // does not take, a life that contradicts the class, a negative cost, a
  // business use of 0, a row cut short, text that cannot be stored as
  // given) are kept, each with a warning, instead of failing the import.
  bool KeepInvalid = false;
  // Columns that name no record field are left out with a warning instead
  // of failing the import.
  bool IgnoreUnknownColumns = false;
  // An asset already in the entity is replaced by the file's rows: all its
  // records go, the rows' records come in.
  bool ReplaceAssets = false;
  bool Quiet = false;
  // When set, each warning is handed to it as it comes instead of being
  // added to warnings: an import of many rows then holds none of them.
  std::function<void(const std::string&)> Warning;
};
int ImportAssets(const std::string& entityHostPath, const std::string& csvHostPath, const ImportOptions& options,
                 std::vector<std::string>& warnings, int& assetsImported, std::string& message);
