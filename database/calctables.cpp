// The calculation tables file: standard name, open/close, the directory
// search and the table reads, and the writer of the file's bytes.
#include "database/calctables.h"

#include <cstring>

#include "database/btrieve.h"
#include "database/sysdirs.h"
#include "driver/trace.h"
#include "platform/dos/dos.h"

CalcTableFileState CALCTBFILE;

const char* const CALCTB_ERRORMSG =
    "Error accessing calculation tables file.|No calculations performed.||File name: ";

namespace {

// Temporary stand-in until driver/sysctl.h lands: the tax-year suffix of the
// calculation tables file (system control item 7). Until then the file name
// has no suffix.
std::string CalcTablesSuffix() { return ""; }

std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Position (0-based) of the first occurrence of name in the directory, -1
// when it does not occur. A plain byte search over all 1024 bytes.
int FindInDirectory(const std::string& name) {
  const int n = static_cast<int>(name.size());
  if (n == 0 || n > CALCTB_DIRSIZE) return -1;
  for (int i = 0; i + n <= CALCTB_DIRSIZE; ++i)
    if (std::memcmp(CALCTBFILE.directory + i, name.data(), n) == 0) return i;
  return -1;
}

int32_t ReadLE32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Reads the directory into the cache (once per load sequence).
int ReadDirectory(int fileNo) {
  std::string data;
  int err = DosGet(fileNo, 1, data, CALCTB_DIRSIZE);
  if (err != 0) {
    MODULEERROR(err);
    return err;
  }
  // A file shorter than its directory is not a calculation tables file.
  if (static_cast<int>(data.size()) < CALCTB_DIRSIZE) return CALCTB_DAMAGED;
  std::memcpy(CALCTBFILE.directory, data.data(), CALCTB_DIRSIZE);
  CALCTBFILE.dirCached = true;
  return 0;
}

int ReadTable(int fileNo, const std::string& name, void* dest, int64_t count, int elemSize) {
  if (name.empty()) {
    // Release of the cached directory and read buffer.
    CALCTBFILE.dirCached = false;
    std::memset(CALCTBFILE.directory, 0, sizeof CALCTBFILE.directory);
    CALCTBFILE.readBuffer.clear();
    CALCTBFILE.readBuffer.shrink_to_fit();
    return 0;
  }
  if (fileNo < 1) return CALCTB_BADFILENO;
  if (!CALCTBFILE.dirCached) {
    int err = ReadDirectory(fileNo);
    if (err != 0) return err;
  }
  const int at = FindInDirectory(UpperCase(name));
  if (at < 0) return CALCTB_NOTFOUND;
  // The data position follows the 19-byte name field; an occurrence too near
  // the end of the directory has no position inside it.
  if (at + CALCTB_ENTRYSIZE > CALCTB_DIRSIZE) return CALCTB_DAMAGED;
  const int64_t position = ReadLE32(CALCTBFILE.directory + at + CALCTB_NAMESIZE);
  const int64_t bytes = count * elemSize;
  if (count < 0 || elemSize < 0 || bytes > 32767) return CALCTB_DAMAGED;
  // A block inside the directory, or one that runs past the end of the file,
  // is a damaged directory entry: nothing is copied.
  if (position <= CALCTB_DIRSIZE) return CALCTB_DAMAGED;
  const int64_t length = DosLOF(fileNo);
  if (length < 0) return DOSERR_BAD_FILE_NUMBER;
  if (position - 1 + bytes > length) return CALCTB_DAMAGED;
  std::string data;
  int err = DosGet(fileNo, position, data, static_cast<int>(bytes));
  if (err != 0) {
    MODULEERROR(err);
    return err;
  }
  if (static_cast<int64_t>(data.size()) != bytes) return CALCTB_DAMAGED;
  CALCTBFILE.readBuffer.assign(data.begin(), data.end());
  if (bytes > 0) std::memcpy(dest, CALCTBFILE.readBuffer.data(), static_cast<size_t>(bytes));
  return 0;
}

}  // namespace

std::string CalcTablesFileName() {
  TRACEPROC("TXDBXXAR/CalcTablesFileName$");
  return SysCommonProgramDirectory() + "CALCTB" + CalcTablesSuffix();
}

int OpenCloseArrayFile(int action, int& fileNo, std::string& fileName) {
  TRACEPROC("TXDBXXAR/OpenCloseArrayFile%");
  if (action != 0 && action != 1) return CALCTB_BADFILENO;
  if (fileName.empty()) fileName = CalcTablesFileName();
  int16_t number = static_cast<int16_t>(fileNo);
  int16_t mode = DOS_BINARY;
  int16_t recLen = -1;
  int status = OpenCloseDOSFile(action, number, fileName, mode, recLen, 0);
  fileNo = number;
  if (status == 0 && action == 0 && DosLOF(fileNo) == 0) {
    // The open created the file: give it an empty directory.
    int err = DosPut(fileNo, 1, std::string(CALCTB_DIRSIZE, '\xFF'));
    if (err != 0) MODULEERROR(err);
  }
  return status;
}

int GetArray1(int fileNo, const std::string& name, void* dest, int count, int elemSize) {
  TRACEPROC("TXDBXXAR/GetArray1%");
  return ReadTable(fileNo, name, dest, count, elemSize);
}

int GetArray2(int fileNo, const std::string& name, void* dest, int dim1, int dim2, int elemSize) {
  TRACEPROC("TXDBXXAR/GetArray2%");
  return ReadTable(fileNo, name, dest, static_cast<int64_t>(dim1) * dim2, elemSize);
}

std::vector<uint8_t> BuildCalcTablesImage(const std::vector<CalcTableBlock>& blocks) {
  TRACEPROC("TXDBXXAR/BuildCalcTablesImage");
  if (static_cast<int64_t>(blocks.size()) * CALCTB_ENTRYSIZE > CALCTB_DIRSIZE) return {};
  std::vector<uint8_t> image(CALCTB_DIRSIZE, 0xFF);
  int64_t position = CALCTB_DIRSIZE + 1;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const std::string upper = UpperCase(blocks[b].name);
    if (upper.empty() || upper.size() > static_cast<size_t>(CALCTB_NAMESIZE)) return {};
    if (position + static_cast<int64_t>(blocks[b].data.size()) > 0x7FFFFFFF) return {};
    uint8_t* entry = image.data() + b * CALCTB_ENTRYSIZE;
    std::memset(entry, ' ', CALCTB_NAMESIZE);
    std::memcpy(entry, upper.data(), upper.size());
    const uint32_t p = static_cast<uint32_t>(position);
    for (int i = 0; i < 4; ++i) entry[CALCTB_NAMESIZE + i] = static_cast<uint8_t>(p >> (8 * i));
    image.insert(image.end(), blocks[b].data.begin(), blocks[b].data.end());
    position += static_cast<int64_t>(blocks[b].data.size());
  }
  return image;
}
