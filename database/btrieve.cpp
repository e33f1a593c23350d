// The record-manager access layer (BtrieveFar and the file table), the
// creation of record-manager files, and the DOS file table.
#include "database/btrieve.h"

#include <cstring>

#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "platform/recordmanager/recordmanager.h"
#include "ui/message.h"
#include "util/numtext.h"
#include "util/util.h"

BtrieveState BTRIEVE;

std::string (&BTVFILENAME)[BTV_SLOTS + 1] = BTRIEVE.BTVFILENAME;
std::string (&BTVPOSBLOCK)[BTV_SLOTS + 1] = BTRIEVE.BTVPOSBLOCK;
LastErrorType& LastBtrieveError = BTRIEVE.LastBtrieveError;
std::string (&DOSFILENAME)[DOS_TABLE_FILES + 1] = BTRIEVE.DOSFILENAME;
DOSFILEINFOTYPE (&DOSFILEINFO)[DOS_TABLE_FILES + 1] = BTRIEVE.DOSFILEINFO;
LastErrorType& LastDOSFileError = BTRIEVE.LastDOSFileError;

namespace {

constexpr int BTV_RETRIES = 100;

void EmptyEntry(int slot) {
  BTVFILENAME[slot].clear();
  BTVPOSBLOCK[slot].clear();
}

bool EntryFree(int slot) { return BTVPOSBLOCK[slot].empty(); }

// The open mode of an open call (steps of the mode choice).
int ChooseOpenMode(const std::string& path, int mode) {
  const std::string bio = DosEnviron("BIO");
  if (mode == 0) {
    const std::string prog = TXPROG();
    const std::string common = TXCMPG();
    const bool inProg = !prog.empty() && path.find(prog) != std::string::npos;
    const bool inCommon = !common.empty() && path.find(common) != std::string::npos;
    if (!inProg && !inCommon) {
      int drive = 0;
      if (path.size() >= 2 && path[1] == ':') {
        char d = path[0];
        if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
        if (d >= 'A' && d <= 'Z') drive = d - 'A' + 1;
      }
      const bool remote = DosDriveRemote(drive) || bio == "R";
      if (!remote) mode = -1;
      if (bio == "V") mode = -3;
      if (bio == "A") mode = -1;
      if (bio == "R" || bio == "RR") mode = 0;
    }
  }
  if (mode == -1 && bio == "RR") mode = 0;
  if (mode == -10) mode = 0;
  return mode;
}

void TraceCall(int operation, int status, int keyNumber, const std::string& keyBuffer, int slot, double started) {
  if (TESTFLAG >= 19000) {
    std::string line = "Btv(" + NumTextTrim(status) + "):" + NumTextTrim(operation) + NumText(keyNumber) + "`" +
                       keyBuffer + "'" + NumText(slot) + BTVFILENAME[slot];
    if (TESTFLAG == 19002 && status != 0 && status != 19022) {
      TESTFLAG = 19001;
      DISPMESSAGE(std::string_view(line));
      TESTFLAG = 19002;
    } else {
      DISPMESSAGE(std::string_view(line));
    }
  }
  if (TESTFLAG > -2000 && TESTFLAG <= -1990) {
    double elapsed = DosTimer() - started;
    if (elapsed < 0) elapsed += 86400.0;  // past midnight
    std::string line = "BtrieveFar:\t" + BTVFILENAME[slot] + "\tTime:" + NumTextTrim(elapsed) +
                       "\tOP:" + NumTextTrim(operation) + "\tstatus:" + NumTextTrim(status);
    DISPMESSAGE(std::string_view(line));
  }
}

void PutLE16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

void ResetBtrieveState() {
  for (int i = 1; i <= DOS_TABLE_FILES; ++i)
    if (DOSFILEINFO[i].HNDL != 0) DosClose(DOSFILEINFO[i].HNDL);
  BTRIEVE = BtrieveState{};
  ResetRMState();
}

int BtrieveFar(int operation, int16_t& slot, void* data, int16_t& dataLength, std::string& keyBuffer,
               int keyNumber) {
  TRACEPROC("TXBTRV/BtrieveFar%");
  const double started = TESTFLAG != 0 ? DosTimer() : 0.0;
  if (slot < 0 || slot > BTV_SLOTS) slot = 0;  // a damaged file variable never indexes outside the table
  bool skipCall = false;
  int status = 0;

  if (operation == BOPEN) {
    // A stale slot number that names a free entry counts as not open.
    if (slot != 0 && EntryFree(slot)) slot = 0;
    if (slot == 0) {
      for (int i = BTV_SLOTS; i >= 1; --i)
        if (!EntryFree(i) && BTVFILENAME[i] == keyBuffer) {
          slot = static_cast<int16_t>(i);
          break;
        }
    }
    if (slot != 0) {
      skipCall = true;  // already open under this name: share its position block
    } else {
      for (int i = BTV_SLOTS; i >= 1; --i)
        if (EntryFree(i)) {
          slot = static_cast<int16_t>(i);
          break;
        }
      if (slot == 0) {
        // Every entry in use: refuse rather than open a file without a slot.
        status = BSTAT_TABLE_FULL;
        LastBtrieveError.Status = status;
        LastBtrieveError.FileName = keyBuffer;
        TraceCall(operation, status, keyNumber, keyBuffer, 0, started);
        return status;
      }
      keyNumber = ChooseOpenMode(keyBuffer, keyNumber);
      TRACEPROCNAME = "TXBTRV/BtrieveFar%";  // the directory look-ups traced themselves
    }
  }

  if (operation == BRESET)
    for (int i = 0; i <= BTV_SLOTS; ++i) EmptyEntry(i);

  if (!skipCall) {
    if (operation == BOPEN || slot == 0) {
      BTVPOSBLOCK[slot] = std::string(BTV_POSBLOCK_LEN, ' ');
      BTVFILENAME[slot] = keyBuffer;
    }
    int len = dataLength;
    for (int calls = 1; calls <= BTV_RETRIES; ++calls) {
      len = dataLength;
      status = RMCall(operation, BTVPOSBLOCK[slot], data, len, keyBuffer, keyNumber);
      if (status != 0) status += 19000;
      if (status != BSTAT_FILE_LOCKED) break;
    }
    if (len >= 0 && len <= 32767) dataLength = static_cast<int16_t>(len);

    if (status != 0) {
      LastBtrieveError.Status = status;
      LastBtrieveError.FileName = BTVFILENAME[slot];
      if (operation == BOPEN) {
        EmptyEntry(slot);
        slot = 0;
      }
    }
  }

  TraceCall(operation, status, keyNumber, keyBuffer, slot, started);

  if (operation == BCLOSE || slot == 0) {
    EmptyEntry(slot);
    slot = 0;
  }
  return status;
}

int BtrieveFar(int operation, int16_t& slot, std::string& data, std::string& keyBuffer, int keyNumber) {
  int16_t len = static_cast<int16_t>(data.size() > 32767 ? 32767 : data.size());
  int status = BtrieveFar(operation, slot, data.empty() ? nullptr : data.data(), len, keyBuffer, keyNumber);
  if (len >= 0 && static_cast<size_t>(len) <= data.size()) data.resize(static_cast<size_t>(len));
  return status;
}

int CreateBtrieveFile(const std::string& fileName, const std::string& specification, int noOverwrite) {
  TRACEPROC("TXBTCREA/CreateBtrieveFile%");
  if (DosFileExists(fileName)) {
    if (noOverwrite != 0) return BSTAT_FILE_EXISTS;
    int err = DosKill(fileName);
    if (err != 0) {
      MODULEERROR(err);
      return err;
    }
  }
  int16_t slot = 0;
  std::string spec = specification;
  std::string key = fileName + " ";
  // The store itself also refuses to replace an existing file (-1).
  return BtrieveFar(BCREATE, slot, spec, key, -1);
}

std::string BuildFileSpec(int recordLength, int numberOfKeys, int keysWithDuplicates, int addRecordNumberKey,
                          int variableLength) {
  TRACEPROC("TXBTCREA/BuildFileSpec$");
  int n = recordLength + 6 + 8 * keysWithDuplicates + (variableLength == 1 ? 4 : 0);
  int pageSize = ((n + 511) / 512) * 512;
  if (pageSize < 512) pageSize = 512;
  std::string spec(16, '\0');
  PutLE16(spec, 0, recordLength);
  PutLE16(spec, 2, pageSize);
  PutLE16(spec, 4, numberOfKeys + (addRecordNumberKey == 1 ? 1 : 0));
  PutLE16(spec, 10, 8 + (variableLength == 1 ? 1 : 0));
  if (addRecordNumberKey == 1) spec += BuildKeySpec(1, 4, 0, 0, 15, 0);
  return spec;
}

std::string BuildKeySpec(int position, int length, int duplicates, int modifiable, int extendedType,
                         int segmented) {
  TRACEPROC("TXBTCREA/BuildKeySpec$");
  std::string spec(16, '\0');
  int flags = (duplicates == 1 ? 1 : 0) + (modifiable == 1 ? 2 : 0) + (segmented == 1 ? 16 : 0) +
              (extendedType != 0 ? 256 : 0);
  PutLE16(spec, 0, position);
  PutLE16(spec, 2, length);
  PutLE16(spec, 4, flags);
  if (extendedType != 0) spec[10] = static_cast<char>(extendedType & 0xFF);
  return spec;
}

namespace {

bool Quiet(const std::string& name) { return name.find("WKDSPM") != std::string::npos; }

// A run-time error inside OpenCloseDOSFile: recorded, traced unless the file
// is the display-spool work file, and returned.
int DosFileError(int err, int16_t& fileNumber, const std::string& name) {
  fileNumber = 0;
  LastDOSFileError.Status = err;
  LastDOSFileError.FileName = name;
  if (Quiet(name)) {
    MODERROR = static_cast<int16_t>(err);
    ZZLASTERR = static_cast<int16_t>(err);
    ZZLASTERL = 0;
    ZZLASTERRPROC = TRACEPROCNAME;
  } else {
    MODULEERROR(err);
  }
  return err;
}

int FindByNumber(int fileNumber) {
  if (fileNumber == 0) return 0;
  for (int i = 1; i <= DOS_TABLE_FILES; ++i)
    if (!DOSFILENAME[i].empty() && DOSFILEINFO[i].HNDL == fileNumber) return i;
  return 0;
}

int OpenDosFile(int16_t& fileNumber, std::string& fileName, int16_t& accessMode, int16_t& recordLength,
                int options) {
  for (int i = 1; i <= DOS_TABLE_FILES; ++i)
    if (!DOSFILENAME[i].empty() && DOSFILENAME[i] == fileName) {
      fileNumber = DOSFILEINFO[i].HNDL;
      accessMode = DOSFILEINFO[i].ACCESS;
      recordLength = DOSFILEINFO[i].LEN;
      if (options & 2) {
        int err = DosSeekTo(fileNumber, 1);
        if (err != 0) return DosFileError(err, fileNumber, fileName);
      }
      return 0;
    }
  const bool binary = (accessMode & DOS_BINARY) != 0;
  if (!binary && recordLength == 0) recordLength = -1;
  int entry = 0;
  for (int i = 1; i <= DOS_TABLE_FILES; ++i)
    if (DOSFILENAME[i].empty()) {
      entry = i;
      break;
    }
  if (entry == 0) return DosFileError(DOSERR_TOO_MANY_FILES, fileNumber, fileName);
  int number = DosFreeFile();
  if (number == 0) return DosFileError(DOSERR_TOO_MANY_FILES, fileNumber, fileName);
  if ((options & 1) && !DosFileExists(fileName)) return DosFileError(DOSERR_FILE_NOT_FOUND, fileNumber, fileName);
  int mode = accessMode & (DOS_INPUT | DOS_OUTPUT | DOS_RANDOM | DOS_APPEND | DOS_BINARY);
  if (mode == 0) mode = DOS_RANDOM;
  int err = DosOpen(number, fileName, mode, DOS_ACCESS_DEFAULT, recordLength);
  if (err != 0) return DosFileError(err, fileNumber, fileName);
  fileNumber = static_cast<int16_t>(number);
  DOSFILENAME[entry] = fileName;
  DOSFILEINFO[entry].HNDL = fileNumber;
  DOSFILEINFO[entry].ACCESS = accessMode;
  DOSFILEINFO[entry].LEN = recordLength;
  if ((options & 4) && binary) {
    err = DosSeekTo(number, DosLOF(number) + 1);
    if (err != 0) return DosFileError(err, fileNumber, fileName);
  }
  return 0;
}

int CloseDosFile(int action, int16_t& fileNumber, std::string& fileName) {
  int entry = FindByNumber(fileNumber);
  std::string name = entry ? DOSFILENAME[entry] : fileName;
  int err = DosClose(fileNumber);
  if (entry) {
    DOSFILENAME[entry].clear();
    DOSFILEINFO[entry] = DOSFILEINFOTYPE{};
  }
  if (err != 0) return DosFileError(err, fileNumber, name);
  fileNumber = 0;
  if (action == 2) {
    err = DosKill(name);
    if (err != 0) return DosFileError(err, fileNumber, name);
  }
  return 0;
}

}  // namespace

int OpenCloseDOSFile(int action, int16_t& fileNumber, std::string& fileName, int16_t& accessMode,
                     int16_t& recordLength, int options) {
  TRACEPROC("TXDBXXOC/OpenCloseDOSFile%");
  int result = 0;
  switch (action) {
    case 0:
      result = OpenDosFile(fileNumber, fileName, accessMode, recordLength, options);
      break;
    case 1:
    case 2:
      result = CloseDosFile(action, fileNumber, fileName);
      break;
    case 3:
      // Every DOS file, whether the table knows it or not; then the table is empty.
      DosCloseAll();
      for (int i = 1; i <= DOS_TABLE_FILES; ++i) {
        DOSFILENAME[i].clear();
        DOSFILEINFO[i] = DOSFILEINFOTYPE{};
      }
      break;
    case 4: {
      fileName.clear();
      int entry = FindByNumber(fileNumber);
      if (entry == 0) {
        result = -1;
      } else {
        fileName = DOSFILENAME[entry];
        accessMode = DOSFILEINFO[entry].ACCESS;
        recordLength = DOSFILEINFO[entry].LEN;
      }
      break;
    }
    default:
      result = 5;  // illegal function call
      break;
  }
  if (TESTFLAG >= 1500 && !Quiet(fileName)) {
    std::string line = "OCDOSFile:(" + NumTextTrim(action) + ")file=" + fileName + ";" + NumTextTrim(fileNumber) +
                       ";" + HexText(accessMode) + ";" + NumTextTrim(recordLength);
    DISPMESSAGE(std::string_view(line));
  }
  return result;
}

void ForgetInheritedBtrieveSlots() {
  for (int i = 0; i <= BTV_SLOTS; ++i) EmptyEntry(i);
  RMForgetInheritedFiles();
}

std::string RecordStatusText(int status) {
  // The record manager's statuses (19000 + its code) in words.
  struct Meaning {
    int Code;
    const char* Text;
  };
  static const Meaning kMeanings[] = {
      {RMS_INVALID_OPERATION, "an operation the record manager does not know"},
      {RMS_IO_ERROR, "a read or write error of the disk or network, or a damaged file"},
      {RMS_FILE_NOT_OPEN, "the file is not open"},
      {RMS_KEY_NOT_FOUND, "no record has that key"},
      {RMS_DUPLICATE_KEY, "a record of that key is there already"},
      {RMS_INVALID_KEY_NUMBER, "a key number the file does not have"},
      {RMS_END_OF_FILE, "the end of the file"},
      {RMS_INVALID_FILE_NAME, "a file name the system cannot use"},
      {RMS_FILE_NOT_FOUND, "the file does not exist"},
      {RMS_DISK_FULL, "the disk is full"},
      {RMS_DATA_BUFFER_SHORT, "a record longer than expected: the file may be of another version"},
      {RMS_RECORD_LENGTH, "a record of the wrong length"},
      {RMS_INVALID_SPEC, "a file description the record manager cannot use"},
      {RMS_NOT_RM_FILE, "not a record-manager file of this system, or a damaged one"},
      {RMS_ACCESS_DENIED, "access denied: the file or its directory may not be read or written"},
      {RMS_FILE_EXISTS, "a file of that name exists already"},
      {RMS_RECORD_LOCKED, "another workstation holds the record"},
      {RMS_FILE_LOCKED, "another workstation holds the file"},
  };
  std::string text = "status " + std::to_string(status);
  if (status > 19000 && status < 19100)
    for (const Meaning& m : kMeanings)
      if (status - 19000 == m.Code) return text + ": " + m.Text;
  return text;
}
