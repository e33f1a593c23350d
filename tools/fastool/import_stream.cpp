#include "tools/fastool/import_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "database/runtime/trace.h"
#include "platform/hostfile/hostfile.h"
#include "tools/fastool/import_checks.h"

namespace {

// A sequential read fills the whole buffer; the first read after a jump
// (the rows read again in asset order land anywhere in the file) fills only
// a few rows' worth, so that a file out of asset order is not read over and
// over in large blocks.
constexpr size_t kBufferBytes = 64 * 1024;
constexpr size_t kJumpBytes = 4 * 1024;

ssize_t ReadAt(int fd, char* to, size_t n, uint64_t at) {
  for (;;) {
    const ssize_t r = ::pread(fd, to, n, static_cast<off_t>(at));
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Appends the UTF-8 form of u.
void PutUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The UTF-16 text of in (from after its byte-order mark; little-endian
// when little) as UTF-8 into the file out. A surrogate pair is one
// character; a lone surrogate is kept as its own code; an odd last byte is
// dropped. False when out cannot be written.
bool Utf16ToUtf8(CsvSource& in, bool little, int out) {
  TRACEPROC("FAIMPORT/Utf16ToUtf8$");
  auto unit = [&](char32_t& u) {
    if (in.AtEnd()) return false;
    const unsigned a = static_cast<unsigned char>(in.Get());
    if (in.AtEnd()) return false;
    const unsigned b = static_cast<unsigned char>(in.Get());
    u = little ? a | (b << 8) : (a << 8) | b;
    return true;
  };
  std::string chunk;
  char32_t u = 0, next = 0;
  bool have = unit(u);
  while (have) {
    bool haveNext = unit(next);
    if (u >= 0xD800 && u < 0xDC00 && haveNext && next >= 0xDC00 && next < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
      haveNext = unit(next);
    }
    PutUtf8(u, chunk);
    if (chunk.size() >= kBufferBytes) {
      if (!WriteAll(out, chunk)) return false;
      chunk.clear();
    }
    u = next;
    have = haveNext;
  }
  return WriteAll(out, chunk);
}

}  // namespace

CsvSource::~CsvSource() {
  if (Fd_ >= 0) ::close(Fd_);
}

int CsvSource::Open(const std::string& csvHostPath, const std::string& tempDir, std::string& message) {
  TRACEPROC("FAIMPORT/CsvSource::Open%");
  Fd_ = ::open(csvHostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd_ < 0) {
    message = "cannot read " + csvHostPath;
    return 1;
  }
  Buf_.resize(kBufferBytes);
  char head[3] = {};
  const ssize_t got = ReadAt(Fd_, head, sizeof head, 0);
  if (got < 0) {
    message = "cannot read " + csvHostPath;
    return 1;
  }
  if (got == 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) {
    Start_ = 3;
  } else if (got >= 2 && (std::memcmp(head, "\xFF\xFE", 2) == 0 || std::memcmp(head, "\xFE\xFF", 2) == 0)) {
    // Converted once, then read like any other file.
    std::string pattern = tempDir + "/fastool-import-XXXXXX";
    const int out = ::mkstemp(pattern.data());
    if (out < 0) {
      message = "cannot make a temporary file in " + tempDir + " to read the UTF-16 file " + csvHostPath + " (" +
                HostFileErrorText(errno) + "); nothing was written";
      return 1;
    }
    ::unlink(pattern.c_str());
    Seek(2);
    const bool written = Utf16ToUtf8(*this, head[0] == '\xFF', out);
    const int err = errno;
    if (Failed_ || !written) {
      ::close(out);
      message = Failed_ ? "cannot read " + csvHostPath
                        : "cannot write the UTF-8 form of " + csvHostPath + " into a temporary file in " + tempDir +
                              " (" + HostFileErrorText(err) + "); nothing was written";
      return 1;
    }
    ::close(Fd_);
    Fd_ = out;
    BufAt_ = 0;
    Idx_ = Len_ = 0;
  }
  Seek(Start_);
  return 0;
}

bool CsvSource::Fill() {
  if (Failed_) return false;
  const uint64_t at = Pos();
  const ssize_t r = ReadAt(Fd_, Buf_.data(), Jumped_ ? kJumpBytes : Buf_.size(), at);
  BufAt_ = at;
  Idx_ = 0;
  Len_ = 0;
  Jumped_ = false;
  if (r < 0) {
    Failed_ = true;
    return false;
  }
  Len_ = static_cast<size_t>(r);
  return Len_ > 0;
}

void CsvSource::Seek(uint64_t pos) {
  if (pos >= BufAt_ && pos <= BufAt_ + Len_) {
    Idx_ = static_cast<size_t>(pos - BufAt_);
    return;
  }
  BufAt_ = pos;
  Idx_ = Len_ = 0;
  Jumped_ = true;
}

void CsvSource::SkipByteOrderMark() {
  const uint64_t at = Pos();
  static const char kMark[3] = {'\xEF', '\xBB', '\xBF'};
  for (char m : kMark) {
    if (!NextIs(m)) {
      Seek(at);
      return;
    }
    Get();
  }
}

bool StreamIsUtf8(CsvSource& source) {
  TRACEPROC("FAIMPORT/StreamIsUtf8");
  source.Seek(source.Start());
  while (!source.AtEnd()) {
    const unsigned char c = static_cast<unsigned char>(source.Get());
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) return false;
    for (int k = 0; k < extra; ++k) {
      if (source.AtEnd()) return false;
      if ((static_cast<unsigned char>(source.Get()) >> 6) != 2) return false;
    }
  }
  return true;
}

char StreamSeparator(CsvSource& source) {
  source.Seek(source.Start());
  SeparatorCount count;
  while (!source.AtEnd() && count.Add(source.Get())) {
  }
  return count.Separator();
}

// ---------------------------------------------------------------------------
// RowIndex.

namespace {

// Master values as one blob: each value's length in four bytes, then the value.
std::string PackValues(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    for (int b = 0; b < 4; ++b) out += static_cast<char>((n >> (8 * b)) & 0xFF);
    out += v;
  }
  return out;
}

std::vector<std::string> UnpackValues(const char* p, size_t size) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i + 4 <= size) {
    uint32_t n = 0;
    for (int b = 0; b < 4; ++b) n |= static_cast<uint32_t>(static_cast<unsigned char>(p[i + static_cast<size_t>(b)])) << (8 * b);
    i += 4;
    if (n > size - i) break;
    out.emplace_back(p + i, n);
    i += n;
  }
  return out;
}

void BindBlob(sqlite3_stmt* q, int index, const std::string& value) {
  // A zero-length blob, not NULL, for an empty value.
  sqlite3_bind_blob(q, index, value.empty() ? "" : value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

std::string ColumnBlob(sqlite3_stmt* q, int index) {
  const void* p = sqlite3_column_blob(q, index);
  const int n = sqlite3_column_bytes(q, index);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The page cache of the index: what it holds beyond this goes to its
// temporary file.
constexpr const char* kIndexSetup =
    "PRAGMA cache_size=-4096;"  // 4 MB
    "PRAGMA temp_store=FILE;"
    "PRAGMA journal_mode=OFF;"
    "PRAGMA synchronous=OFF;"
    // Rows by asset and line, which is the asset order (the file's order of
    // an asset's rows); one row per asset and book.
    "CREATE TABLE rows(asset BLOB NOT NULL, line INTEGER NOT NULL, book BLOB NOT NULL, offset INTEGER NOT NULL,"
    " start_line INTEGER NOT NULL, PRIMARY KEY(asset, line)) WITHOUT ROWID;"
    "CREATE UNIQUE INDEX rows_book ON rows(asset, book);"
    "CREATE TABLE masters(asset BLOB PRIMARY KEY, line INTEGER NOT NULL, vals BLOB NOT NULL) WITHOUT ROWID;"
    // One transaction for the whole import, never committed: a small
    // index stays in the page cache and never reaches the disk.
    "BEGIN;";

}  // namespace

RowIndex::~RowIndex() {
  for (sqlite3_stmt* q : {AddRow_, FindRow_, FindMaster_, PutMaster_, Ordered_}) sqlite3_finalize(q);
  if (Db_) sqlite3_close(Db_);
}

int RowIndex::Fail(std::string& message) {
  message = std::string("the import's index of the rows, kept in a temporary file, failed (") +
            (Db_ ? sqlite3_errmsg(Db_) : "out of memory") + "); nothing was written";
  return -1;
}

int RowIndex::Open(std::string& message) {
  TRACEPROC("FAIMPORT/RowIndex::Open%");
  // An empty name is a private temporary database on disk.
  if (sqlite3_open_v2("", &Db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_exec(Db_, kIndexSetup, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(message);
    return 1;
  }
  struct {
    sqlite3_stmt** Stmt;
    const char* Sql;
  } const statements[] = {
      // A second row of an asset and book is left out, not an error: a
      // statement that fails would be undone through a journal the index
      // does not keep.
      {&AddRow_, "INSERT OR IGNORE INTO rows(asset, book, line, offset, start_line) VALUES(?1, ?2, ?3, ?4, ?5)"},
      {&FindRow_, "SELECT line FROM rows WHERE asset = ?1 AND book = ?2"},
      {&FindMaster_, "SELECT line, vals FROM masters WHERE asset = ?1"},
      {&PutMaster_, "INSERT OR REPLACE INTO masters(asset, line, vals) VALUES(?1, ?2, ?3)"},
      {&Ordered_, "SELECT offset, start_line, asset FROM rows ORDER BY asset, line"},
  };
  for (const auto& s : statements)
    if (sqlite3_prepare_v2(Db_, s.Sql, -1, s.Stmt, nullptr) != SQLITE_OK) {
      Fail(message);
      return 1;
    }
  return 0;
}

int RowIndex::AddRow(const std::string& asset, const std::string& book, int line, uint64_t offset, int startLine,
                     int& otherLine, std::string& message) {
  BindBlob(AddRow_, 1, asset);
  BindBlob(AddRow_, 2, book);
  sqlite3_bind_int(AddRow_, 3, line);
  sqlite3_bind_int64(AddRow_, 4, static_cast<sqlite3_int64>(offset));
  sqlite3_bind_int(AddRow_, 5, startLine);
  const int rc = sqlite3_step(AddRow_);
  sqlite3_reset(AddRow_);
  if (rc != SQLITE_DONE) return Fail(message);
  if (sqlite3_changes(Db_) == 1) return 0;
  BindBlob(FindRow_, 1, asset);
  BindBlob(FindRow_, 2, book);
  const int found = sqlite3_step(FindRow_);
  if (found == SQLITE_ROW) otherLine = sqlite3_column_int(FindRow_, 0);
  sqlite3_reset(FindRow_);
  // The key (asset, line) cannot repeat: lines only grow.
  return found == SQLITE_ROW ? 1 : Fail(message);
}

int RowIndex::FindMaster(const std::string& asset, int& line, std::vector<std::string>& values, std::string& message) {
  BindBlob(FindMaster_, 1, asset);
  const int rc = sqlite3_step(FindMaster_);
  if (rc == SQLITE_ROW) {
    line = sqlite3_column_int(FindMaster_, 0);
    const std::string packed = ColumnBlob(FindMaster_, 1);
    values = UnpackValues(packed.data(), packed.size());
  }
  sqlite3_reset(FindMaster_);
  if (rc == SQLITE_ROW) return 1;
  return rc == SQLITE_DONE ? 0 : Fail(message);
}

int RowIndex::PutMaster(const std::string& asset, int line, const std::vector<std::string>& values,
                        std::string& message) {
  BindBlob(PutMaster_, 1, asset);
  sqlite3_bind_int(PutMaster_, 2, line);
  BindBlob(PutMaster_, 3, PackValues(values));
  const int rc = sqlite3_step(PutMaster_);
  sqlite3_reset(PutMaster_);
  return rc == SQLITE_DONE ? 0 : Fail(message);
}

long long RowIndex::Assets(std::string& message) {
  sqlite3_stmt* q = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(Db_, "SELECT count(*) FROM masters", -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    n = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  if (n < 0) Fail(message);
  return n;
}

int RowIndex::Begin(std::string&) {
  sqlite3_reset(Ordered_);
  return 0;
}

int RowIndex::Next(IndexedRow& row, std::string& message) {
  const int rc = sqlite3_step(Ordered_);
  if (rc == SQLITE_DONE) return 0;
  if (rc != SQLITE_ROW) return Fail(message);
  row.Offset = static_cast<uint64_t>(sqlite3_column_int64(Ordered_, 0));
  row.StartLine = sqlite3_column_int(Ordered_, 1);
  row.Asset = ColumnBlob(Ordered_, 2);
  return 1;
}
