// The record-manager access layer: every access to a keyed database file
// goes through BtrieveFar, which keeps the table of open files and their
// position blocks, chooses the open mode, retries calls that find the file
// locked, turns the record manager's status into the system's numbering
// (0, else 19000 + status) and remembers the last failure. Beside it:
// creation of record-manager files with their specification builders, and
// OpenCloseDOSFile, the same bookkeeping for plain DOS files.
//
// File variables: every caller owns, per file, a record whose first field is
// the 16-bit slot number in the file table (0 while not open); BtrieveFar
// reads and writes that number.
//
// When all 20 slots are in use, an open makes no record-manager call and
// returns 19086 (the record manager's "file table full"); the file variable
// stays at slot 0 and LastBtrieveError is set.
#pragma once
#include <cstdint>
#include <string>

constexpr int BTV_SLOTS = 20;  // usable entries 1..20; entry 0 is the scratch entry
constexpr int BTV_POSBLOCK_LEN = 128;
constexpr int DOS_TABLE_FILES = 20;

// Record-manager operations used by the system.
enum : int {
  BOPEN = 0,
  BCLOSE = 1,
  BINSERT = 2,
  BUPDATE = 3,
  BDELETE = 4,
  BGETEQUAL = 5,
  BGETNEXT = 6,
  BGETPREVIOUS = 7,
  BGETGREATER = 8,
  BGETGREATEROREQUAL = 9,
  BGETLESS = 10,
  BGETLESSOREQUAL = 11,
  BGETFIRST = 12,
  BGETLAST = 13,
  BCREATE = 14,
  BBEGINTRANSACTION = 19,  // on one open file: its reads see one snapshot until the end
  BENDTRANSACTION = 20,
  BABORTTRANSACTION = 21,
  BRESET = 28,
  BKEYONLY = 50,  // added to a get: key only
};

// Statuses above this layer.
enum : int {
  BSTAT_FILE_NOT_OPEN = 19003,
  BSTAT_KEY_NOT_FOUND = 19004,
  BSTAT_DUPLICATE_KEY = 19005,
  BSTAT_END_OF_FILE = 19009,
  BSTAT_FILE_NOT_FOUND = 19012,
  BSTAT_DISK_FULL = 19018,
  BSTAT_BUFFER_TOO_SHORT = 19022,
  BSTAT_NOT_RM_FILE = 19030,
  BSTAT_FILE_EXISTS = 19059,
  BSTAT_RECORD_LOCKED = 19084,
  BSTAT_FILE_LOCKED = 19085,
  BSTAT_TABLE_FULL = 19086,
};

// A status of the record layer for a message: "status 19012: the file does
// not exist" (the number alone for a status without a meaning here).
std::string RecordStatusText(int status);

// One entry of the DOS file table.
struct DOSFILEINFOTYPE {
  int16_t HNDL = 0;     // DOS file number in use, 0 when free
  int16_t ACCESS = 0;   // open mode code (32 = binary)
  int16_t LEN = 0;      // record length, -1 for the default
};

struct LastErrorType {
  int Status = 0;        // status (record manager) or run-time error number (DOS)
  std::string FileName;
};

// Process-wide state of the access layer. A worker of the asset loop
// empties its inherited copy and opens the entity file through slots of
// its own (ForgetInheritedBtrieveSlots).
struct BtrieveState {
  std::string BTVFILENAME[BTV_SLOTS + 1];  // path as passed, trailing blank included
  std::string BTVPOSBLOCK[BTV_SLOTS + 1];  // 128 bytes while open, empty when free
  LastErrorType LastBtrieveError;
  std::string DOSFILENAME[DOS_TABLE_FILES + 1];      // 1..20, empty when free
  DOSFILEINFOTYPE DOSFILEINFO[DOS_TABLE_FILES + 1];  // 1..20
  LastErrorType LastDOSFileError;
};
extern BtrieveState BTRIEVE;

extern std::string (&BTVFILENAME)[BTV_SLOTS + 1];
extern std::string (&BTVPOSBLOCK)[BTV_SLOTS + 1];
extern LastErrorType& LastBtrieveError;
extern std::string (&DOSFILENAME)[DOS_TABLE_FILES + 1];
extern DOSFILEINFOTYPE (&DOSFILEINFO)[DOS_TABLE_FILES + 1];
extern LastErrorType& LastDOSFileError;

// In a worker process just forked: the record-manager slots inherited from
// the parent are emptied without a call (RMForgetInheritedFiles drops the
// files), so that the worker's opens get slots and files of its own.
void ForgetInheritedBtrieveSlots();

// Empties both tables and the last errors, closing whatever is still open
// (for tests).
void ResetBtrieveState();

// The one entry to the record manager. slot: the file variable's slot
// (read and written); data: the data buffer of dataLength bytes (in: its
// size or the length to write; out: the length read); keyBuffer: in and out;
// keyNumber: the key number (for an open, the open mode: 0 normal,
// -1 accelerated, -3 verify, -4 exclusive, -10 normal never accelerated).
int BtrieveFar(int operation, int16_t& slot, void* data, int16_t& dataLength, std::string& keyBuffer,
               int keyNumber);
// The same with a string as data buffer: its size is the buffer length; on
// return it holds exactly the bytes the record manager returned.
int BtrieveFar(int operation, int16_t& slot, std::string& data, std::string& keyBuffer, int keyNumber);

// Creates a record-manager file from a specification (BuildFileSpec followed
// by BuildKeySpec texts). With noOverwrite set an existing file gives 19059
// and is left alone; otherwise it is replaced.
int CreateBtrieveFile(const std::string& fileName, const std::string& specification, int noOverwrite);

// The 16- or 32-character file specification (the 32-character form ends
// with the automatic record-number key, which becomes key 0).
std::string BuildFileSpec(int recordLength, int numberOfKeys, int keysWithDuplicates, int addRecordNumberKey,
                          int variableLength);
// A 16-character key specification; position counted from 1.
std::string BuildKeySpec(int position, int length, int duplicates, int modifiable, int extendedType,
                         int segmented);

// Plain DOS files through the DOS file table. action 0 open (or find the
// open file of that name), 1 close, 2 close and delete, 3 close all and empty
// the table, 4 look up by file number (returns name, mode, record length).
// accessMode: DOS_INPUT/OUTPUT/RANDOM/APPEND/BINARY of platform/dos.
// options (action 0): 1 the file must exist (53), 2 an open file is moved to
// its first byte, 4 a new binary open is positioned after its last byte.
// Returns 0, the run-time error number, or -1 when action 4 finds nothing.
// With all 20 entries in use an open returns 67 (too many files).
int OpenCloseDOSFile(int action, int16_t& fileNumber, std::string& fileName, int16_t& accessMode,
                     int16_t& recordLength, int options);
