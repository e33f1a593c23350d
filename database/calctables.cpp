// The calculation tables file: standard name, open/close, the directory
// search and the table reads, and the writer of the file's bytes.
#include "database/calctables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "database/btrieve.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"

CalcTableFileState CALCTBFILE;

const char* const CALCTB_ERRORMSG =
    "Error accessing calculation tables file.|No calculations performed.||File name: ";

namespace {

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

std::string CalcTablesStatusText(int status) {
  const std::string text = "status " + std::to_string(status);
  switch (status) {
    case CALCTB_BADFILENO: return text + ": a file number the reader cannot use";
    case CALCTB_NOTFOUND: return text + ": a table the file does not hold (a file of another release?)";
    case CALCTB_DAMAGED: return text + ": a damaged file (its directory or a table is cut short)";
  }
  return DosErrorText(status);
}

std::string CalcTablesFileName() {
  TRACEPROC("TXDBXXAR/CalcTablesFileName$");
  // The common-program directory, "CALCTB" and the tax-year suffix of
  // system control item 7, with no extension.
  // An item never written holds NULs, which name nothing.
  std::string suffix = SYS(7);
  while (!suffix.empty() && suffix.back() == '\0') suffix.pop_back();
  return TXCMPG() + "CALCTB" + suffix;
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

// ---------------------------------------------------------------- sources
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// A line without its comment ("#" to the end) and surrounding blanks.
std::string Content(const std::string& line) {
  size_t hash = line.find('#');
  return Trim(hash == std::string::npos ? line : line.substr(0, hash));
}

// A decimal number ("-12", "8.8", ".5") or a fraction of two ("200/3").
bool ParseValue(const std::string& text, double& value) {
  const std::string t = Trim(text);
  const size_t slash = t.find('/');
  if (slash != std::string::npos) {
    double a = 0, b = 0;
    if (!ParseValue(t.substr(0, slash), a) || !ParseValue(t.substr(slash + 1), b) || b == 0) return false;
    value = a / b;
    return true;
  }
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  value = std::strtod(t.c_str(), nullptr);
  return true;
}

bool ParseInt(const std::string& text, long& value) {
  double v = 0;
  if (!ParseValue(text, v) || v != static_cast<double>(static_cast<long>(v))) return false;
  value = static_cast<long>(v);
  return true;
}

// Reads the lines of a text file through the DOS layer.
int ReadLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  const int fileNo = DosFreeFile();
  if (fileNo == 0) return DOSERR_TOO_MANY_FILES;
  int err = DosOpen(fileNo, path, DOS_INPUT);
  if (err != 0) return err;
  std::string line;
  while (!DosEOF(fileNo)) {
    err = DosLineInput(fileNo, line);
    if (err != 0) break;
    lines.push_back(line);
  }
  DosClose(fileNo);
  return err == DOSERR_INPUT_PAST_END ? 0 : err;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  const char last = dir.back();
  return (last == '/' || last == '\\' || last == ':') ? dir + file : dir + "/" + file;
}

constexpr int kSourceError = 1;

int ReadOneTable(const std::string& path, const std::string& file, const std::string& type, long dim1,
                 long dim2, long scale, CalcTableBlock& block, std::string& message) {
  std::vector<std::string> lines;
  int err = ReadLines(path, lines);
  if (err != 0) {
    message = file + ": cannot be read (error " + std::to_string(err) + ")";
    return err;
  }
  const bool isInt = (type == "int16");
  const long perRow = dim2 == 0 ? 1 : dim2;
  long row = 0;
  block.data.clear();
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string where = file + ":" + std::to_string(n + 1) + ": ";
    const std::string c = Content(lines[n]);
    if (c.empty()) continue;
    if (row >= dim1) {
      message = where + "more lines than the table's " + std::to_string(dim1);
      return kSourceError;
    }
    std::vector<std::string> f = SplitFields(c);
    long subscript = 0;
    if (!ParseInt(f[0], subscript) || subscript != row + 1) {
      message = where + "expected subscript " + std::to_string(row + 1) + " first";
      return kSourceError;
    }
    if (static_cast<long>(f.size()) - 1 != perRow) {
      message = where + "expected " + std::to_string(perRow) + " values, found " + std::to_string(f.size() - 1);
      return kSourceError;
    }
    for (long j = 1; j <= perRow; ++j) {
      double v = 0;
      if (!ParseValue(f[j], v)) {
        message = where + "value " + std::to_string(j) + " is not a number: \"" + Trim(f[j]) + "\"";
        return kSourceError;
      }
      v *= static_cast<double>(scale);
      if (isInt) {
        const double r = std::floor(v + 0.5);
        if (std::fabs(v - r) > 1e-6 || r < -32768 || r > 32767) {
          message = where + "value " + std::to_string(j) + " does not fit a 16-bit table in its unit";
          return kSourceError;
        }
        const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(r));
        block.data.push_back(static_cast<uint8_t>(u & 0xFF));
        block.data.push_back(static_cast<uint8_t>(u >> 8));
      } else {
        uint64_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof v);
        for (int b = 0; b < 8; ++b) block.data.push_back(static_cast<uint8_t>(bits >> (8 * b)));
      }
    }
    ++row;
  }
  if (row != dim1) {
    message = file + ": expected " + std::to_string(dim1) + " lines of values, found " + std::to_string(row);
    return kSourceError;
  }
  return 0;
}

}  // namespace

int ReadCalcTableSources(const std::string& directory, std::vector<CalcTableBlock>& blocks,
                         std::string& message) {
  TRACEPROC("TXDBXXAR/ReadCalcTableSources%");
  blocks.clear();
  message.clear();
  std::vector<std::string> lines;
  int err = ReadLines(JoinPath(directory, "tables.csv"), lines);
  if (err != 0) {
    message = "tables.csv: cannot be read (error " + std::to_string(err) + ")";
    return err;
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string where = "tables.csv:" + std::to_string(n + 1) + ": ";
    const std::string c = Content(lines[n]);
    if (c.empty()) continue;
    std::vector<std::string> f = SplitFields(c);
    if (Trim(f[0]) == "name") continue;  // the heading
    long dim1 = 0, dim2 = 0, scale = 0;
    if (f.size() != 6 || !ParseInt(f[3], dim1) || !ParseInt(f[4], dim2) || !ParseInt(f[5], scale) || dim1 < 1 ||
        dim2 < 0 || (scale != 1 && scale != 10)) {
      message = where + "expected name,file,type,dim1,dim2,scale";
      return kSourceError;
    }
    const std::string type = Trim(f[2]);
    if (type != "int16" && type != "double") {
      message = where + "type must be int16 or double";
      return kSourceError;
    }
    CalcTableBlock block;
    block.name = f[0];  // quoted names keep their blanks
    if (block.name.empty() || block.name.size() > static_cast<size_t>(CALCTB_NAMESIZE)) {
      message = where + "a table name has 1 to 19 characters";
      return kSourceError;
    }
    const std::string file = Trim(f[1]);
    if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
        file.find("..") != std::string::npos) {
      message = where + "the table file must be a plain file name in the same directory";
      return kSourceError;
    }
    err = ReadOneTable(JoinPath(directory, file), file, type, dim1, dim2, scale, block, message);
    if (err != 0) return err;
    blocks.push_back(std::move(block));
  }
  if (blocks.empty()) {
    message = "tables.csv: no tables listed";
    return kSourceError;
  }
  return 0;
}

int WriteCalcTablesFile(const std::string& path, const std::vector<uint8_t>& image) {
  TRACEPROC("TXDBXXAR/WriteCalcTablesFile%");
  // A failed write (a full disk) leaves the tables file as it was.
  return DosWriteWhole(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}
