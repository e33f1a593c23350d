// The keyed-file store behind the record-manager access layer: one SQLite
// database per record-manager file, at the mapped path of the name the system
// gives it.
//
// A file holds
//   fwd_meta(name TEXT PRIMARY KEY, value BLOB)   'format' = RM_FORMAT_MAGIC,
//                                                 'spec'   = the file and key
//                                                 specification as created
//   records(recno INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL)
// and one index per key on the key's byte ranges of data (a segmented key
// indexes its segments in order, which sorts as their concatenation), UNIQUE
// unless the key allows duplicates. Keys compare as bytes (memcmp order); an
// automatic-increment key (extended type 15) is the record number itself,
// written into its 4 bytes (little-endian) on insert when they are 0.
//
// The 128-byte position block carries the file's identity (a handle number
// and generation of this process's open-file table) and the currency: the key
// number and record number of the current record.
//
// Locks live in a lock file beside the data file (name + ".lck"), as open
// file description locks, so that they vanish when the process ends:
//   byte 0           every open holds a shared lock; an exclusive open (-4)
//                    holds it exclusively, so another open answers 85
//   byte 1 + recno   record locks of the +100..+400 get variants; a lock held
//                    through another open answers 84 to a lock request,
//                    an update or a delete. The "wait" variants retry for up
//                    to RM_LOCK_WAIT_SECONDS, then answer 84.
// SQLite busy (another workstation writing) is waited for briefly, then
// answers 85.
//
// Every SQL statement is prepared once per open file with bound parameters;
// statement texts are built only from the file's own key positions.
//
// Statuses are the record manager's own numbers (the access layer adds
// 19000): 1 invalid operation, 2 I/O error, 3 file not open, 4 key not found,
// 5 duplicate key, 6 invalid key number, 7 different key number, 8 invalid
// positioning, 9 end of file, 10 key not modifiable, 11 invalid file name,
// 12 file not found, 18 disk full, 21 key buffer too long or short,
// 22 data buffer too short, 23 position block not 128 bytes, 24 invalid
// record length, 25 invalid specification, 30 not a record-manager file,
// 46 access denied, 59 file exists, 84 record locked, 85 file locked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* RM_FORMAT_MAGIC = "FWDSCHED record manager 1";
constexpr int RM_MAX_KEYBUF = 255;
constexpr int RM_LOCK_WAIT_SECONDS = 10;

enum : int {
  RMS_OK = 0,
  RMS_INVALID_OPERATION = 1,
  RMS_IO_ERROR = 2,
  RMS_FILE_NOT_OPEN = 3,
  RMS_KEY_NOT_FOUND = 4,
  RMS_DUPLICATE_KEY = 5,
  RMS_INVALID_KEY_NUMBER = 6,
  RMS_DIFFERENT_KEY_NUMBER = 7,
  RMS_INVALID_POSITIONING = 8,
  RMS_END_OF_FILE = 9,
  RMS_KEY_NOT_MODIFIABLE = 10,
  RMS_INVALID_FILE_NAME = 11,
  RMS_FILE_NOT_FOUND = 12,
  RMS_DISK_FULL = 18,
  RMS_KEY_BUFFER = 21,
  RMS_DATA_BUFFER_SHORT = 22,
  RMS_POSBLOCK_LENGTH = 23,
  RMS_RECORD_LENGTH = 24,
  RMS_INVALID_SPEC = 25,
  RMS_NOT_RM_FILE = 30,
  RMS_ACCESS_DENIED = 46,
  RMS_FILE_EXISTS = 59,
  RMS_RECORD_LOCKED = 84,
  RMS_FILE_LOCKED = 85,
};

// One segment of a key as the specification gives it.
struct RMKeySegment {
  int Position = 1;  // from 1
  int Length = 0;
  int Flags = 0;     // 1 duplicates, 2 modifiable, 16 segmented, 256 extended type
  int ExtendedType = 0;
};
struct RMKey {
  std::vector<RMKeySegment> Segments;
  bool Duplicates = false;
  bool Modifiable = false;
  bool AutoIncrement = false;  // extended type 15
  int Length = 0;              // sum of the segment lengths
};
struct RMFileSpec {
  int RecordLength = 0;
  int PageSize = 0;
  int FileFlags = 0;
  bool VariableLength = false;
  std::vector<RMKey> Keys;
};

// Parses a file specification followed by its key specifications.
// Returns 0 or RMS_INVALID_SPEC / RMS_RECORD_LENGTH.
int RMParseSpec(const std::string& spec, RMFileSpec& out);

// One call of the record manager. posBlock must be 128 bytes; data is the
// data buffer of dataLength bytes (in: its size or the length to write; out:
// the length returned). keyBuffer is in and out; keyNumber is the key number
// (the open mode for open, -1 "fail if it exists" for create). Returns the
// record manager's status.
int RMCall(int operation, std::string& posBlock, void* data, int& dataLength, std::string& keyBuffer,
           int keyNumber);

// Faults the tests inject into RMCall, on either store (test use only):
// a get that lands on the record whose key (the 17 bytes from the fifth,
// trailing blanks aside) is ReadKey fails with ReadStatus and leaves the
// position, key buffer and data as they were, as a store that fails part
// way through a file does; an open fails with OpenStatus. The environment variable
// FWD_TEST_STORE_FAULT="status:key" sets the read fault of every process of
// a run at its first call; a worker of the asset loop sets its own open
// fault (FWD_TEST_WORKER_OPEN_FAULT, driver/workers.cpp).
struct RMTestFaultsType {
  bool Loaded = false;  // FWD_TEST_STORE_FAULT read
  int ReadStatus = 0;   // 0: no read fault
  std::string ReadKey;
  int OpenStatus = 0;   // 0: no open fault
};
extern RMTestFaultsType RMTESTFAULTS;

// Process-wide state of the store, with a few counters for tests.
struct RMOpenFile;
struct RMState {
  std::vector<RMOpenFile*> Files;  // handle - 1 -> open file, nullptr when free
  uint32_t NextGeneration = 1;
  long Calls = 0;                  // every RMCall
  long Opens = 0;                  // successful opens
  int LastOpenMode = 0;            // open mode of the last open call
  std::string LastPosBlockIn;      // position block as the last call received it
};
extern RMState RMSTATE;

// In a worker process just forked: the open files inherited from the
// parent are dropped from this process's table without being used or
// closed (closing would touch the parent's connections and locks); the
// worker opens its own.
void RMForgetInheritedFiles();

// Number of files this process has open in the store.
int RMOpenFileCount();
// Closes every open file, releases every lock and clears the counters (for
// tests; the program uses the reset operation).
void ResetRMState();
