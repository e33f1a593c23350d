// The keyed-file store over SQLite (see recordmanager.h).
#include "platform/recordmanager/recordmanager.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/dos/dos.h"
#include "platform/recordmanager/pgstore.h"

RMState RMSTATE;

namespace {

constexpr int OP_OPEN = 0, OP_CLOSE = 1, OP_INSERT = 2, OP_UPDATE = 3, OP_DELETE = 4, OP_GETEQUAL = 5,
              OP_GETNEXT = 6, OP_GETPREV = 7, OP_GETGT = 8, OP_GETGE = 9, OP_GETLT = 10, OP_GETLE = 11,
              OP_GETFIRST = 12, OP_GETLAST = 13, OP_CREATE = 14, OP_BEGIN_TRANSACTION = 19,
              OP_END_TRANSACTION = 20, OP_ABORT_TRANSACTION = 21, OP_RESET = 28;
constexpr int AUTOINC_TYPE = 15;
constexpr const char POS_MAGIC[4] = {'F', 'W', 'R', 'M'};

}  // namespace

struct RMOpenFile {
  sqlite3* Db = nullptr;
  int LockFd = -1;
  // The lock file is open for writing: exclusive opens and record locks can
  // be taken. A lock file that may only be read still carries the shared
  // open lock and shows other opens' locks.
  bool LockWritable = false;
  uint32_t Generation = 0;
  std::string HostPath;
  RMFileSpec Spec;
  std::map<int, sqlite3_stmt*> Stmts;  // (key number, statement kind) -> prepared statement
  // currency
  bool HasCurrency = false;
  int CurKey = 0;
  int64_t CurRecno = 0;
  std::string CurKeyValue;  // key value of the current record along CurKey
  // locks held through this open
  int64_t SingleLock = 0;
  std::set<int64_t> MultiLocks;
  // Inside a transaction of this open (begin transaction to end or abort):
  // every read sees one snapshot, and writes join the transaction.
  bool InTransaction = false;
};

namespace {

// ---------- little helpers ----------

int16_t Get16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  return static_cast<int16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}
void Put64(std::string& s, size_t at, int64_t v) {
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

// Trailing blanks and NULs end a path passed in the key buffer.
std::string PathFromKeyBuffer(const std::string& key) {
  size_t end = key.size();
  while (end > 0 && (key[end - 1] == ' ' || key[end - 1] == '\0')) --end;
  return key.substr(0, end);
}

int StatusFromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return RMS_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return RMS_FILE_LOCKED;
    case SQLITE_FULL:
      return RMS_DISK_FULL;
    case SQLITE_NOTADB:
      return RMS_NOT_RM_FILE;
    case SQLITE_CONSTRAINT:
      return RMS_DUPLICATE_KEY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return RMS_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return RMS_FILE_NOT_FOUND;
    default:
      return RMS_IO_ERROR;
  }
}

int StatusFromDosError(int err) {
  if (err == DOSERR_BAD_FILE_NAME) return RMS_INVALID_FILE_NAME;
  return RMS_FILE_NOT_FOUND;
}

bool HostFileExists(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0;
}

// ---------- locks (open file description locks on the lock file) ----------

bool LockRange(int fd, off_t at, short type, bool wait) {
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  fl.l_pid = 0;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  if (!wait) return false;
  for (int i = 0; i < RM_LOCK_WAIT_SECONDS * 50; ++i) {
    struct timespec ts {0, 20 * 1000 * 1000};
    ::nanosleep(&ts, nullptr);
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  }
  return false;
}

void UnlockRange(int fd, off_t at) {
  if (fd < 0) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

// True when another open (any process) holds a lock on the byte.
bool LockedByOther(int fd, off_t at) {
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  fl.l_pid = 0;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

off_t RecordLockByte(int64_t recno) { return static_cast<off_t>(1 + recno); }

void ReleaseSingleLock(RMOpenFile& f) {
  if (f.SingleLock != 0 && f.MultiLocks.count(f.SingleLock) == 0) UnlockRange(f.LockFd, RecordLockByte(f.SingleLock));
  f.SingleLock = 0;
}

// ---------- open-file table and position blocks ----------

RMOpenFile* FileOf(const std::string& pos) {
  if (pos.size() != 128 || std::memcmp(pos.data(), POS_MAGIC, 4) != 0) return nullptr;
  uint32_t handle = Get32(pos, 4);
  uint32_t gen = Get32(pos, 8);
  if (handle == 0 || handle > RMSTATE.Files.size()) return nullptr;
  RMOpenFile* f = RMSTATE.Files[handle - 1];
  if (f == nullptr || f->Generation != gen) return nullptr;
  return f;
}

void WritePosBlock(std::string& pos, uint32_t handle, const RMOpenFile& f) {
  pos.assign(128, '\0');
  std::memcpy(pos.data(), POS_MAGIC, 4);
  Put32(pos, 4, handle);
  Put32(pos, 8, f.Generation);
  pos[12] = static_cast<char>(f.CurKey & 0xFF);
  pos[13] = static_cast<char>((f.CurKey >> 8) & 0xFF);
  Put64(pos, 14, f.HasCurrency ? f.CurRecno : 0);
  pos[22] = f.HasCurrency ? 1 : 0;
}

void UpdateCurrencyInPosBlock(std::string& pos, const RMOpenFile& f) {
  WritePosBlock(pos, Get32(pos, 4), f);
}

void CloseFile(RMOpenFile* f) {
  if (f == nullptr) return;
  for (auto& [k, st] : f->Stmts) sqlite3_finalize(st);
  f->Stmts.clear();
  if (f->Db) sqlite3_close_v2(f->Db);
  f->Db = nullptr;
  if (f->LockFd >= 0) ::close(f->LockFd);  // releases every lock of this open
  f->LockFd = -1;
  delete f;
}

// ---------- key expressions and statements ----------

std::string SegmentExpr(const RMKey& key, size_t s) {
  if (key.AutoIncrement) return "recno";
  const RMKeySegment& seg = key.Segments[s];
  return "substr(data," + std::to_string(seg.Position) + "," + std::to_string(seg.Length) + ")";
}

size_t SegmentCount(const RMKey& key) { return key.AutoIncrement ? 1 : key.Segments.size(); }

std::string KeyTuple(const RMKey& key, bool withRecno, const char* dir) {
  std::string t;
  for (size_t s = 0; s < SegmentCount(key); ++s) {
    if (!t.empty()) t += ",";
    t += SegmentExpr(key, s);
    if (dir) t += dir;
  }
  if (withRecno && !key.AutoIncrement) {
    t += ",recno";
    if (dir) t += dir;
  }
  return t;
}

std::string Params(size_t n, size_t first = 1) {
  std::string p;
  for (size_t i = 0; i < n; ++i) {
    if (i) p += ",";
    p += "?" + std::to_string(first + i);
  }
  return p;
}

enum StmtKind {
  SK_EQUAL, SK_GT, SK_GE, SK_LT, SK_LE, SK_NEXT, SK_PREV, SK_FIRST, SK_LAST,  // per key
  SK_BYRECNO, SK_INSERT, SK_INSERT_RECNO, SK_UPDATE, SK_DELETE, SK_BEGIN, SK_COMMIT, SK_ROLLBACK,
  SK_BEGIN_DEFERRED,
};

std::string StmtText(const RMKey* key, StmtKind kind) {
  const std::string sel = "SELECT recno, data FROM records ";
  if (key) {
    // Every range names the key's first segment on its own as well, so that
    // SQLite searches the index instead of scanning it; the row value then
    // decides the exact position.
    const size_t n = SegmentCount(*key);
    const bool autoinc = key->AutoIncrement;
    const std::string first = SegmentExpr(*key, 0);
    const std::string lhs = n > 1 ? "(" + KeyTuple(*key, false, nullptr) + ")" : first;
    const std::string rhs = n > 1 ? "(" + Params(n) + ")" : "?1";
    const std::string lhsR = autoinc ? "recno" : "(" + KeyTuple(*key, true, nullptr) + ")";
    const std::string rhsR = autoinc ? "?1" : "(" + Params(n + 1) + ")";
    const std::string up = autoinc ? "" : first + " >= ?1 AND ";
    const std::string down = autoinc ? "" : first + " <= ?1 AND ";
    const std::string eq = (n > 1 ? first + " = ?1 AND " : "");
    const std::string asc = " ORDER BY " + KeyTuple(*key, true, " ASC") + " LIMIT 1";
    const std::string desc = " ORDER BY " + KeyTuple(*key, true, " DESC") + " LIMIT 1";
    switch (kind) {
      case SK_EQUAL: return sel + "WHERE " + eq + lhs + " = " + rhs + asc;
      case SK_GT: return sel + "WHERE " + up + lhs + " > " + rhs + asc;
      case SK_GE: return sel + "WHERE " + up + lhs + " >= " + rhs + asc;
      case SK_LT: return sel + "WHERE " + down + lhs + " < " + rhs + desc;
      case SK_LE: return sel + "WHERE " + down + lhs + " <= " + rhs + desc;
      case SK_NEXT: return sel + "WHERE " + up + lhsR + " > " + rhsR + asc;
      case SK_PREV: return sel + "WHERE " + down + lhsR + " < " + rhsR + desc;
      case SK_FIRST: return sel + asc;
      case SK_LAST: return sel + desc;
      default: break;
    }
  }
  switch (kind) {
    case SK_BYRECNO: return sel + "WHERE recno = ?1";
    case SK_INSERT: return "INSERT INTO records(data) VALUES(?1)";
    case SK_INSERT_RECNO: return "INSERT INTO records(recno, data) VALUES(?1, ?2)";
    case SK_UPDATE: return "UPDATE records SET data = ?2 WHERE recno = ?1";
    case SK_DELETE: return "DELETE FROM records WHERE recno = ?1";
    case SK_BEGIN: return "BEGIN IMMEDIATE";
    // Takes no lock until the first read, and then a shared one: other
    // workstations' writers wait only while a transaction is open.
    case SK_BEGIN_DEFERRED: return "BEGIN DEFERRED";
    case SK_COMMIT: return "COMMIT";
    case SK_ROLLBACK: return "ROLLBACK";
    default: return "";
  }
}

// The prepared statement of a kind (reset, bindings cleared); nullptr with
// status set when it cannot be prepared.
sqlite3_stmt* Stmt(RMOpenFile& f, int keyNumber, StmtKind kind, int& status) {
  const int id = (keyNumber + 1) * 64 + kind;
  auto it = f.Stmts.find(id);
  if (it != f.Stmts.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  const RMKey* key = keyNumber >= 0 ? &f.Spec.Keys[keyNumber] : nullptr;
  std::string sql = StmtText(key, kind);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(f.Db, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    status = StatusFromSqlite(rc);
    if (status == RMS_OK) status = RMS_IO_ERROR;
    return nullptr;
  }
  f.Stmts[id] = st;
  return st;
}

int Exec(RMOpenFile& f, StmtKind kind) {
  int status = 0;
  sqlite3_stmt* st = Stmt(f, -1, kind, status);
  if (!st) return status;
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? RMS_OK : StatusFromSqlite(rc);
}

void BindBlob(sqlite3_stmt* st, int index, const std::string& bytes) {
  if (bytes.empty())
    sqlite3_bind_zeroblob(st, index, 0);
  else
    sqlite3_bind_blob(st, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The key value of a record along a key: the segments' bytes one after the
// other (a segment beyond a short record's end is filled with NULs); for the
// automatic-increment key the record number, 4 bytes little-endian.
std::string KeyValueOf(const RMKey& key, int64_t recno, const std::string& data) {
  std::string v;
  if (key.AutoIncrement) {
    v.assign(4, '\0');
    Put32(v, 0, static_cast<uint32_t>(recno));
    return v;
  }
  for (const RMKeySegment& seg : key.Segments) {
    std::string part(static_cast<size_t>(seg.Length), '\0');
    const size_t from = static_cast<size_t>(seg.Position - 1);
    if (from < data.size()) {
      size_t n = std::min(part.size(), data.size() - from);
      std::memcpy(part.data(), data.data() + from, n);
    }
    v += part;
  }
  return v;
}

// Binds a key value (from the key buffer or the currency) to ?1.. of a
// key statement; returns the next free parameter index.
int BindKey(sqlite3_stmt* st, const RMKey& key, const std::string& value) {
  if (key.AutoIncrement) {
    std::string v = value;
    v.resize(4, '\0');
    sqlite3_bind_int64(st, 1, static_cast<int32_t>(Get32(v, 0)));
    return 2;
  }
  size_t at = 0;
  int index = 1;
  for (const RMKeySegment& seg : key.Segments) {
    std::string part(static_cast<size_t>(seg.Length), '\0');
    if (at < value.size()) {
      size_t n = std::min(part.size(), value.size() - at);
      std::memcpy(part.data(), value.data() + at, n);
    }
    at += static_cast<size_t>(seg.Length);
    BindBlob(st, index++, part);
  }
  return index;
}

// Runs a select statement that yields at most one row.
int FetchOne(sqlite3_stmt* st, bool& found, int64_t& recno, std::string& data) {
  int rc = sqlite3_step(st);
  found = false;
  if (rc == SQLITE_ROW) {
    found = true;
    recno = sqlite3_column_int64(st, 0);
    const void* p = sqlite3_column_blob(st, 1);
    int n = sqlite3_column_bytes(st, 1);
    data.assign(static_cast<const char*>(p ? p : ""), static_cast<size_t>(n));
    rc = SQLITE_DONE;
  }
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? RMS_OK : StatusFromSqlite(rc);
}

int ReadByRecno(RMOpenFile& f, int64_t recno, bool& found, std::string& data) {
  int status = 0;
  sqlite3_stmt* st = Stmt(f, -1, SK_BYRECNO, status);
  if (!st) return status;
  sqlite3_bind_int64(st, 1, recno);
  int64_t r = 0;
  return FetchOne(st, found, r, data);
}

// ---------- specification ----------

std::string SchemaSql(const RMFileSpec& spec) {
  std::string sql =
      "CREATE TABLE fwd_meta(name TEXT PRIMARY KEY, value BLOB);"
      "CREATE TABLE records(recno INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL);";
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    const RMKey& key = spec.Keys[k];
    if (key.AutoIncrement) continue;  // the record number is the table's own key
    sql += std::string("CREATE ") + (key.Duplicates ? "" : "UNIQUE ") + "INDEX key" + std::to_string(k) +
           " ON records(" + KeyTuple(key, key.Duplicates, nullptr) + ");";
  }
  return sql;
}

// ---------- operations ----------

int DoCreate(std::string& keyBuffer, const void* data, int dataLength, int keyNumber) {
  std::string dosPath = PathFromKeyBuffer(keyBuffer);
  if (dosPath.empty()) return RMS_INVALID_FILE_NAME;
  std::string host;
  int err = DosMapPath(dosPath, host);
  if (err != 0) return StatusFromDosError(err);
  if (dataLength < 16 || data == nullptr) return RMS_INVALID_SPEC;
  std::string specText(static_cast<const char*>(data), static_cast<size_t>(dataLength));
  RMFileSpec spec;
  int st = RMParseSpec(specText, spec);
  if (st != 0) return st;
  if (HostFileExists(host)) {
    if (keyNumber == -1) return RMS_FILE_EXISTS;
    if (::unlink(host.c_str()) != 0) return errno == ENOENT ? RMS_OK : RMS_ACCESS_DENIED;
  }
  ::unlink((host + "-journal").c_str());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return rc == SQLITE_CANTOPEN ? RMS_FILE_NOT_FOUND : StatusFromSqlite(rc);
  }
  std::string sql = "BEGIN;" + SchemaSql(spec);
  rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_stmt* ins = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO fwd_meta(name, value) VALUES(?1, ?2)", -1, &ins, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(ins, 1, "format", -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 2, RM_FORMAT_MAGIC, -1, SQLITE_STATIC);
      rc = sqlite3_step(ins);
      if (rc == SQLITE_DONE) {
        sqlite3_reset(ins);
        sqlite3_bind_text(ins, 1, "spec", -1, SQLITE_STATIC);
        sqlite3_bind_blob(ins, 2, specText.data(), static_cast<int>(specText.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(ins);
      }
      sqlite3_finalize(ins);
      if (rc == SQLITE_DONE) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_close_v2(db);
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    ::unlink(host.c_str());
    int s = StatusFromSqlite(rc);
    return s == RMS_OK ? RMS_IO_ERROR : s;
  }
  return RMS_OK;
}

// Reads and checks the metadata of a just opened database.
int ReadMeta(sqlite3* db, RMFileSpec& spec) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, value FROM fwd_meta WHERE name IN ('format','spec')", -1, &st,
                              nullptr);
  if (rc != SQLITE_OK) {
    int s = StatusFromSqlite(rc);
    // A database without our tables, or no database at all.
    return (s == RMS_FILE_LOCKED) ? s : RMS_NOT_RM_FILE;
  }
  std::string format, specText;
  bool haveSpec = false;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const void* p = sqlite3_column_blob(st, 1);
    int n = sqlite3_column_bytes(st, 1);
    std::string value(static_cast<const char*>(p ? p : ""), static_cast<size_t>(n));
    if (name && std::strcmp(name, "format") == 0) format = value;
    if (name && std::strcmp(name, "spec") == 0) {
      specText = value;
      haveSpec = true;
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    int s = StatusFromSqlite(rc);
    return s == RMS_FILE_LOCKED ? s : RMS_NOT_RM_FILE;
  }
  if (format != RM_FORMAT_MAGIC || !haveSpec) return RMS_NOT_RM_FILE;
  if (RMParseSpec(specText, spec) != 0) return RMS_NOT_RM_FILE;
  // The records table must be there and readable.
  rc = sqlite3_prepare_v2(db, "SELECT recno, data FROM records LIMIT 1", -1, &st, nullptr);
  if (rc != SQLITE_OK) return RMS_NOT_RM_FILE;
  rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    int s = StatusFromSqlite(rc);
    return s == RMS_FILE_LOCKED ? s : RMS_NOT_RM_FILE;
  }
  return RMS_OK;
}

// The lock file beside the data file, taken first, so that an exclusive
// open elsewhere answers 85 before the database is touched. Its name goes
// through the drive mapping like any other file: a lock file (or a link in
// its place, dangling or not) that leads out of the drive is refused. One
// that cannot be written is read: the shared open lock still works; an
// exclusive open is refused (46), as it could not keep others out. Where no
// lock file can be made at all (a directory that may not be written), only
// shared opens go on, without locks.
int OpenLockFile(const std::string& dosPath, int mode, RMOpenFile& f) {
  std::string lockHost;
  if (DosMapPath(dosPath + ".lck", lockHost) != 0) return RMS_ACCESS_DENIED;
  f.LockFd = ::open(lockHost.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  f.LockWritable = f.LockFd >= 0;
  if (f.LockFd < 0) f.LockFd = ::open(lockHost.c_str(), O_RDONLY | O_CLOEXEC);
  if (mode == -4) {
    if (!f.LockWritable) return RMS_ACCESS_DENIED;
    return LockRange(f.LockFd, 0, F_WRLCK, false) ? RMS_OK : RMS_FILE_LOCKED;
  }
  if (f.LockFd < 0) return RMS_OK;
  return LockRange(f.LockFd, 0, F_RDLCK, false) ? RMS_OK : RMS_FILE_LOCKED;
}

// A host path as an SQLite URI file name: the characters a URI gives a
// meaning to are escaped.
std::string UriOf(const std::string& host) {
  std::string uri = "file:";
  for (const char c : host) {
    if (c == '%' || c == '?' || c == '#') {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
      uri += esc;
    } else {
      uri += c;
    }
  }
  return uri;
}

// The schema entries of a file of ours: the two tables exactly as created
// and the indexes of the keys. Anything else (a view or a virtual table in
// the place of a table, a trigger, a table of another shape) makes the file
// someone else's.
bool OurSchemaEntry(const std::string& type, const std::string& name, const std::string& table,
                    const std::string& sql) {
  if (type == "table") {
    if (name == "fwd_meta") return sql == "CREATE TABLE fwd_meta(name TEXT PRIMARY KEY, value BLOB)";
    if (name == "records")
      return sql == "CREATE TABLE records(recno INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL)";
    return name == "sqlite_sequence";
  }
  if (type == "index") return (table == "records" && name.rfind("key", 0) == 0) || (table == "fwd_meta" && sql.empty());
  return false;
}

// Looks at a file before anything is opened for writing: a file that is not
// ours is never written, locked or given a lock file. Its first bytes must
// be an SQLite header in rollback-journal mode (a WAL database is never
// ours, and opening it for writing would merge its log into it); then a
// connection that cannot write (immutable while a journal lies beside the
// file, so that nothing is rolled back yet) reads the schema, whose
// entries must be ours, with every read bounded. 0, 30 or 85.
int CheckOurs(const std::string& host) {
  unsigned char header[100] = {};
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return RMS_ACCESS_DENIED;
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return RMS_NOT_RM_FILE;
  if (header[18] != 1 || header[19] != 1) return RMS_NOT_RM_FILE;  // WAL (2), or unknown
  struct stat js {};
  const bool journal = ::stat((host + "-journal").c_str(), &js) == 0 && js.st_size > 0;
  sqlite3* db = nullptr;
  const std::string uri = UriOf(host) + (journal ? "?immutable=1" : "?mode=ro");
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return RMS_NOT_RM_FILE;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 16);
  sqlite3_busy_timeout(db, 100);
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master LIMIT 65", -1, &st, nullptr);
  int status = rc == SQLITE_OK ? RMS_OK : RMS_NOT_RM_FILE;
  int entries = 0;
  bool meta = false, records = false;
  auto text = [&](int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
  };
  while (status == RMS_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const std::string type = text(0), name = text(1), table = text(2), sql = text(3);
    if (++entries > 64 || !OurSchemaEntry(type, name, table, sql)) status = RMS_NOT_RM_FILE;
    meta = meta || (type == "table" && name == "fwd_meta");
    records = records || (type == "table" && name == "records");
  }
  if (status == RMS_OK && rc != SQLITE_DONE)
    status = (StatusFromSqlite(rc) == RMS_FILE_LOCKED) ? RMS_FILE_LOCKED : RMS_NOT_RM_FILE;
  if (status == RMS_OK && !(meta && records)) status = RMS_NOT_RM_FILE;
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return status;
}

int DoOpen(std::string& posBlock, std::string& keyBuffer, int mode) {
  RMSTATE.LastOpenMode = mode;
  std::string dosPath = PathFromKeyBuffer(keyBuffer);
  if (dosPath.empty()) return RMS_INVALID_FILE_NAME;
  std::string host;
  int err = DosMapPath(dosPath, host);
  if (err != 0) return StatusFromDosError(err);
  struct stat stt {};
  if (::stat(host.c_str(), &stt) != 0 || !S_ISREG(stt.st_mode)) return RMS_FILE_NOT_FOUND;

  // A file held exclusively elsewhere (an import writing it) is in use: it
  // is not looked at meanwhile, since it may be half written.
  std::string lockHost;
  if (DosMapPath(dosPath + ".lck", lockHost) == 0) {
    const int probe = ::open(lockHost.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
      struct flock fl {};
      fl.l_type = F_RDLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 0;
      fl.l_len = 1;
      const bool held = ::fcntl(probe, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_WRLCK;
      ::close(probe);
      if (held) return RMS_FILE_LOCKED;
    }
  }
  int ours = CheckOurs(host);
  // A journal left by a writer that was killed is rolled back by the open;
  // until then the file alone may not read whole. A file with our lock file
  // beside it has been opened by this store before: the open rolls the
  // journal back and reads the file's metadata as for any other.
  struct stat seen {};
  if (ours == RMS_NOT_RM_FILE && ::stat((host + "-journal").c_str(), &seen) == 0 && !lockHost.empty() &&
      ::stat(lockHost.c_str(), &seen) == 0)
    ours = RMS_OK;
  if (ours != RMS_OK) return ours;

  auto* f = new RMOpenFile;
  f->HostPath = host;
  const int lockStatus = OpenLockFile(dosPath, mode, *f);
  if (lockStatus != RMS_OK) {
    CloseFile(f);
    return lockStatus;
  }
  int rc = sqlite3_open_v2(host.c_str(), &f->Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    int s = (rc == SQLITE_CANTOPEN) ? RMS_ACCESS_DENIED : StatusFromSqlite(rc);
    CloseFile(f);
    return s;
  }
  sqlite3_busy_timeout(f->Db, 100);
  int status = ReadMeta(f->Db, f->Spec);
  if (status != RMS_OK) {
    CloseFile(f);
    return status;
  }
  // Open modes differ in durability only. The file keeps SQLite's rollback
  // journal (never WAL, which a network drive cannot carry): every commit is
  // atomic, and a process killed in the middle leaves a journal that the
  // next open rolls back. Synchronous FULL syncs the journal and the file at
  // every commit, so a crash or power loss leaves the old or the new
  // contents; the accelerated mode of a local drive syncs less (NORMAL),
  // which still survives a killed process.
  const char* sync = mode == -1 ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
  sqlite3_exec(f->Db, sync, nullptr, nullptr, nullptr);

  f->Generation = RMSTATE.NextGeneration++;
  uint32_t handle = 0;
  for (size_t i = 0; i < RMSTATE.Files.size(); ++i)
    if (RMSTATE.Files[i] == nullptr) {
      handle = static_cast<uint32_t>(i + 1);
      break;
    }
  if (handle == 0) {
    RMSTATE.Files.push_back(nullptr);
    handle = static_cast<uint32_t>(RMSTATE.Files.size());
  }
  RMSTATE.Files[handle - 1] = f;
  WritePosBlock(posBlock, handle, *f);
  ++RMSTATE.Opens;
  return RMS_OK;
}

void DropHandle(const std::string& posBlock) {
  uint32_t handle = Get32(posBlock, 4);
  RMOpenFile* f = FileOf(posBlock);
  if (!f) return;
  RMSTATE.Files[handle - 1] = nullptr;
  CloseFile(f);
}

void SetCurrency(RMOpenFile& f, int keyNumber, int64_t recno, const std::string& keyValue) {
  f.HasCurrency = true;
  f.CurKey = keyNumber;
  f.CurRecno = recno;
  f.CurKeyValue = keyValue;
}

// Takes the record lock a get variant asks for. bias 1..4.
int TakeRecordLock(RMOpenFile& f, int bias, int64_t recno) {
  // Without a lock file open for writing no record lock can be held: the
  // request is refused as such, never answered as if another held it.
  if (!f.LockWritable) return RMS_ACCESS_DENIED;
  const bool wait = (bias == 1 || bias == 3);
  const bool single = (bias == 1 || bias == 2);
  if (single && f.SingleLock != 0 && f.SingleLock != recno) ReleaseSingleLock(f);
  if (!LockRange(f.LockFd, RecordLockByte(recno), F_WRLCK, wait)) return RMS_RECORD_LOCKED;
  if (single)
    f.SingleLock = recno;
  else
    f.MultiLocks.insert(recno);
  return RMS_OK;
}

int DoGet(RMOpenFile& f, std::string& posBlock, int base, int bias, bool keyOnly, void* data, int& dataLength,
          std::string& keyBuffer, int keyNumber) {
  if (keyNumber < 0 || keyNumber >= static_cast<int>(f.Spec.Keys.size())) return RMS_INVALID_KEY_NUMBER;
  const RMKey& key = f.Spec.Keys[keyNumber];
  StmtKind kind;
  switch (base) {
    case OP_GETEQUAL: kind = SK_EQUAL; break;
    case OP_GETNEXT: kind = SK_NEXT; break;
    case OP_GETPREV: kind = SK_PREV; break;
    case OP_GETGT: kind = SK_GT; break;
    case OP_GETGE: kind = SK_GE; break;
    case OP_GETLT: kind = SK_LT; break;
    case OP_GETLE: kind = SK_LE; break;
    case OP_GETFIRST: kind = SK_FIRST; break;
    default: kind = SK_LAST; break;
  }
  if (kind == SK_NEXT || kind == SK_PREV) {
    if (!f.HasCurrency) return RMS_INVALID_POSITIONING;
    if (f.CurKey != keyNumber) return RMS_DIFFERENT_KEY_NUMBER;
  }
  int status = 0;
  sqlite3_stmt* st = Stmt(f, keyNumber, kind, status);
  if (!st) return status;
  if (kind == SK_NEXT || kind == SK_PREV) {
    int next = BindKey(st, key, f.CurKeyValue);
    if (!key.AutoIncrement) sqlite3_bind_int64(st, next, f.CurRecno);
  } else if (kind != SK_FIRST && kind != SK_LAST) {
    BindKey(st, key, keyBuffer);
  }
  bool found = false;
  int64_t recno = 0;
  std::string rec;
  status = FetchOne(st, found, recno, rec);
  if (status != RMS_OK) return status;
  if (!found) return kind == SK_EQUAL ? RMS_KEY_NOT_FOUND : RMS_END_OF_FILE;

  if (bias >= 1 && bias <= 4) {
    status = TakeRecordLock(f, bias, recno);
    if (status != RMS_OK) return status;
  }
  std::string keyValue = KeyValueOf(key, recno, rec);
  SetCurrency(f, keyNumber, recno, keyValue);
  UpdateCurrencyInPosBlock(posBlock, f);
  keyBuffer = keyValue;
  if (keyOnly) return RMS_OK;
  // A stored record of the wrong length in a file of fixed-length records
  // is damage: report it, but keep the position so that a walk can go on.
  if (!f.Spec.VariableLength && static_cast<int>(rec.size()) != f.Spec.RecordLength) return RMS_IO_ERROR;
  int n = static_cast<int>(rec.size());
  if (n > dataLength) {
    if (data && dataLength > 0) std::memcpy(data, rec.data(), static_cast<size_t>(dataLength));
    return RMS_DATA_BUFFER_SHORT;
  }
  if (data && n > 0) std::memcpy(data, rec.data(), static_cast<size_t>(n));
  dataLength = n;
  return RMS_OK;
}

// The record to write: fixed-length files take exactly the record length.
int RecordFromBuffer(const RMOpenFile& f, const void* data, int dataLength, std::string& rec) {
  if (data == nullptr || dataLength < f.Spec.RecordLength) return RMS_DATA_BUFFER_SHORT;
  int n = f.Spec.VariableLength ? dataLength : f.Spec.RecordLength;
  rec.assign(static_cast<const char*>(data), static_cast<size_t>(n));
  return RMS_OK;
}

// True when SQLite itself has ended the caller's transaction (it rolls one
// back on a full disk, an I/O error or lack of memory): a write now would be
// committed on its own, outside the transaction the caller believes open.
bool TransactionLost(const RMOpenFile& f) { return f.InTransaction && sqlite3_get_autocommit(f.Db) != 0; }

const RMKey* AutoIncKey(const RMOpenFile& f) {
  for (const RMKey& k : f.Spec.Keys)
    if (k.AutoIncrement) return &k;
  return nullptr;
}

int DoInsert(RMOpenFile& f, std::string& posBlock, const void* data, int dataLength, std::string& keyBuffer,
             int keyNumber) {
  if (keyNumber < 0 || keyNumber >= static_cast<int>(f.Spec.Keys.size())) return RMS_INVALID_KEY_NUMBER;
  std::string rec;
  int status = RecordFromBuffer(f, data, dataLength, rec);
  if (status != RMS_OK) return status;
  const RMKey* ai = AutoIncKey(f);
  size_t aiAt = ai ? static_cast<size_t>(ai->Segments[0].Position - 1) : 0;
  int64_t given = 0;
  if (ai && aiAt + 4 <= rec.size()) given = static_cast<int32_t>(Get32(rec, aiAt));

  // Outside a transaction of the caller an insert is its own transaction;
  // inside one it becomes part of it.
  if (TransactionLost(f)) return RMS_IO_ERROR;
  const bool own = !f.InTransaction;
  if (own) {
    status = Exec(f, SK_BEGIN);
    if (status != RMS_OK) return status;
  }
  auto rollback = [&] {
    if (own) Exec(f, SK_ROLLBACK);
  };
  int64_t recno = 0;
  int rc;
  if (given != 0) {
    sqlite3_stmt* st = Stmt(f, -1, SK_INSERT_RECNO, status);
    if (!st) {
      rollback();
      return status;
    }
    sqlite3_bind_int64(st, 1, given);
    BindBlob(st, 2, rec);
    rc = sqlite3_step(st);
    sqlite3_reset(st);
    recno = given;
  } else {
    sqlite3_stmt* st = Stmt(f, -1, SK_INSERT, status);
    if (!st) {
      rollback();
      return status;
    }
    BindBlob(st, 1, rec);
    rc = sqlite3_step(st);
    sqlite3_reset(st);
    recno = sqlite3_last_insert_rowid(f.Db);
    if (rc == SQLITE_DONE && ai && aiAt + 4 <= rec.size()) {
      Put32(rec, aiAt, static_cast<uint32_t>(recno));
      sqlite3_stmt* up = Stmt(f, -1, SK_UPDATE, status);
      if (!up) {
        rollback();
        return status;
      }
      sqlite3_bind_int64(up, 1, recno);
      BindBlob(up, 2, rec);
      rc = sqlite3_step(up);
      sqlite3_reset(up);
    }
  }
  if (rc != SQLITE_DONE) {
    rollback();
    return StatusFromSqlite(rc);
  }
  if (own) {
    status = Exec(f, SK_COMMIT);
    if (status != RMS_OK) {
      rollback();
      return status;
    }
  }
  std::string keyValue = KeyValueOf(f.Spec.Keys[keyNumber], recno, rec);
  SetCurrency(f, keyNumber, recno, keyValue);
  UpdateCurrencyInPosBlock(posBlock, f);
  keyBuffer = keyValue;
  return RMS_OK;
}

int DoUpdateOrDelete(RMOpenFile& f, std::string& posBlock, bool isDelete, const void* data, int dataLength,
                     std::string& keyBuffer, int keyNumber) {
  if (!f.HasCurrency) return RMS_INVALID_POSITIONING;
  if (TransactionLost(f)) return RMS_IO_ERROR;
  if (LockedByOther(f.LockFd, RecordLockByte(f.CurRecno))) return RMS_RECORD_LOCKED;
  bool found = false;
  std::string old;
  int status = ReadByRecno(f, f.CurRecno, found, old);
  if (status != RMS_OK) return status;
  if (!found) return RMS_INVALID_POSITIONING;
  int rc;
  std::string rec;
  if (isDelete) {
    sqlite3_stmt* st = Stmt(f, -1, SK_DELETE, status);
    if (!st) return status;
    sqlite3_bind_int64(st, 1, f.CurRecno);
    rc = sqlite3_step(st);
    sqlite3_reset(st);
  } else {
    status = RecordFromBuffer(f, data, dataLength, rec);
    if (status != RMS_OK) return status;
    for (const RMKey& key : f.Spec.Keys) {
      if (key.Modifiable) continue;
      std::string before = KeyValueOf(key, f.CurRecno, old);
      std::string after = key.AutoIncrement ? before : KeyValueOf(key, f.CurRecno, rec);
      if (key.AutoIncrement) {
        size_t at = static_cast<size_t>(key.Segments[0].Position - 1);
        if (at + 4 <= rec.size()) after.assign(rec, at, 4);
      }
      if (before != after) return RMS_KEY_NOT_MODIFIABLE;
    }
    sqlite3_stmt* st = Stmt(f, -1, SK_UPDATE, status);
    if (!st) return status;
    sqlite3_bind_int64(st, 1, f.CurRecno);
    BindBlob(st, 2, rec);
    rc = sqlite3_step(st);
    sqlite3_reset(st);
  }
  if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
  ReleaseSingleLock(f);
  if (f.MultiLocks.erase(f.CurRecno)) UnlockRange(f.LockFd, RecordLockByte(f.CurRecno));
  if (isDelete) {
    // The position stays between the neighbours of the deleted record.
    return RMS_OK;
  }
  if (keyNumber >= 0 && keyNumber < static_cast<int>(f.Spec.Keys.size())) {
    std::string keyValue = KeyValueOf(f.Spec.Keys[keyNumber], f.CurRecno, rec);
    SetCurrency(f, keyNumber, f.CurRecno, keyValue);
    keyBuffer = keyValue;
  } else {
    f.CurKeyValue = KeyValueOf(f.Spec.Keys[f.CurKey], f.CurRecno, rec);
  }
  UpdateCurrencyInPosBlock(posBlock, f);
  return RMS_OK;
}

}  // namespace

namespace {

// Begin, end and abort of a transaction on one open file. A second begin
// and an end or abort without a begin are refused (1) and change nothing.
// An end after SQLite has rolled the transaction back itself answers 2 and
// leaves the file as it was before the begin.
int DoTransaction(RMOpenFile& f, int operation) {
  if ((operation == OP_BEGIN_TRANSACTION) == f.InTransaction) return RMS_INVALID_OPERATION;
  if (operation != OP_BEGIN_TRANSACTION && TransactionLost(f)) {
    f.InTransaction = false;
    return operation == OP_ABORT_TRANSACTION ? RMS_OK : RMS_IO_ERROR;
  }
  const StmtKind kind = operation == OP_BEGIN_TRANSACTION ? SK_BEGIN_DEFERRED
                        : operation == OP_END_TRANSACTION  ? SK_COMMIT
                                                           : SK_ROLLBACK;
  int status = Exec(f, kind);
  if (operation == OP_BEGIN_TRANSACTION) {
    f.InTransaction = status == RMS_OK;
  } else if (status == RMS_OK || sqlite3_get_autocommit(f.Db)) {
    f.InTransaction = false;
  }
  return status;
}

}  // namespace

int RMParseSpec(const std::string& spec, RMFileSpec& out) {
  out = RMFileSpec{};
  if (spec.size() < 16) return RMS_INVALID_SPEC;
  out.RecordLength = Get16(spec, 0);
  out.PageSize = Get16(spec, 2);
  const int nKeys = Get16(spec, 4);
  out.FileFlags = Get16(spec, 10);
  out.VariableLength = (out.FileFlags & 1) != 0;
  if (out.RecordLength < 1) return RMS_RECORD_LENGTH;
  if (nKeys < 0 || nKeys > 24) return RMS_INVALID_SPEC;
  size_t at = 16;
  for (int k = 0; k < nKeys; ++k) {
    RMKey key;
    for (;;) {
      if (at + 16 > spec.size() || key.Segments.size() >= 24) return RMS_INVALID_SPEC;
      RMKeySegment seg;
      seg.Position = Get16(spec, at);
      seg.Length = Get16(spec, at + 2);
      seg.Flags = Get16(spec, at + 4);
      seg.ExtendedType = (seg.Flags & 256) ? static_cast<uint8_t>(spec[at + 10]) : 0;
      at += 16;
      if (seg.Position < 1 || seg.Length < 1 || seg.Length > RM_MAX_KEYBUF ||
          seg.Position + seg.Length - 1 > out.RecordLength)
        return RMS_INVALID_SPEC;
      key.Segments.push_back(seg);
      key.Length += seg.Length;
      if ((seg.Flags & 16) == 0) break;
    }
    const RMKeySegment& first = key.Segments[0];
    key.Duplicates = (first.Flags & 1) != 0;
    key.Modifiable = (first.Flags & 2) != 0;
    key.AutoIncrement = first.ExtendedType == AUTOINC_TYPE;
    if (key.AutoIncrement && (key.Segments.size() != 1 || first.Length != 4 || key.Duplicates))
      return RMS_INVALID_SPEC;
    if (key.Length > RM_MAX_KEYBUF) return RMS_INVALID_SPEC;
    out.Keys.push_back(key);
  }
  return RMS_OK;
}

namespace {

int StoreCall(int operation, std::string& posBlock, void* data, int& dataLength, std::string& keyBuffer,
              int keyNumber) {
  RMSTATE.LastPosBlockIn = posBlock;
  if (operation == OP_RESET) {
    // Releases every file and lock of this process. A reset uses none of
    // its buffers: the access layer has emptied the file table before it.
    for (RMOpenFile*& f : RMSTATE.Files) {
      CloseFile(f);
      f = nullptr;
    }
    PgStoreReset();
    return RMS_OK;
  }
  if (posBlock.size() != 128) return RMS_POSBLOCK_LENGTH;
  if (keyBuffer.size() > static_cast<size_t>(RM_MAX_KEYBUF)) return RMS_KEY_BUFFER;
  if (dataLength < 0) return RMS_DATA_BUFFER_SHORT;
  // Files in a directory mapped to a database server live in the server
  // store (pgstore.h); its position blocks say so.
  const bool byPath = operation == OP_CREATE || operation == OP_OPEN;
  if (byPath ? PgStoreMapsPath(keyBuffer) : PgStoreOwns(posBlock))
    return PgStoreCall(operation, posBlock, data, dataLength, keyBuffer, keyNumber);
  if (operation == OP_CREATE) return DoCreate(keyBuffer, data, dataLength, keyNumber);
  if (operation == OP_OPEN) return DoOpen(posBlock, keyBuffer, keyNumber);

  RMOpenFile* f = FileOf(posBlock);
  if (f == nullptr) return RMS_FILE_NOT_OPEN;
  if (operation == OP_CLOSE) {
    DropHandle(posBlock);
    return RMS_OK;
  }
  if (operation == OP_BEGIN_TRANSACTION || operation == OP_END_TRANSACTION || operation == OP_ABORT_TRANSACTION)
    return DoTransaction(*f, operation);
  if (operation == OP_INSERT) return DoInsert(*f, posBlock, data, dataLength, keyBuffer, keyNumber);
  if (operation == OP_UPDATE) return DoUpdateOrDelete(*f, posBlock, false, data, dataLength, keyBuffer, keyNumber);
  if (operation == OP_DELETE) return DoUpdateOrDelete(*f, posBlock, true, data, dataLength, keyBuffer, keyNumber);

  if (operation < OP_GETEQUAL) return RMS_INVALID_OPERATION;
  const int bias = operation / 100;
  int base = operation % 100;
  bool keyOnly = false;
  if (base >= 50) {
    keyOnly = true;
    base -= 50;
  }
  if (bias > 4 || base < OP_GETEQUAL || base > OP_GETLAST) return RMS_INVALID_OPERATION;
  return DoGet(*f, posBlock, base, bias, keyOnly, data, dataLength, keyBuffer, keyNumber);
}

void LoadTestFaults() {
  RMTESTFAULTS.Loaded = true;
  const char* v = std::getenv("FWD_TEST_STORE_FAULT");
  if (v == nullptr) return;
  const std::string text = v;
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  RMTESTFAULTS.ReadStatus = std::atoi(text.substr(0, colon).c_str());
  RMTESTFAULTS.ReadKey = text.substr(colon + 1);
  while (!RMTESTFAULTS.ReadKey.empty() && RMTESTFAULTS.ReadKey.back() == ' ') RMTESTFAULTS.ReadKey.pop_back();
}

// Where the read fault's key is looked for in a record: the entity's
// records keep their key (class, sub-type, book code, asset number) from
// their fifth byte.
constexpr int FaultKeyAt = 4, FaultKeyLength = 17;

// The record's key, its trailing blanks aside, is the read fault's.
bool IsTestFaultKey(const char* at, size_t size) {
  const std::string& want = RMTESTFAULTS.ReadKey;
  const size_t n = std::min<size_t>(size, FaultKeyLength);
  if (n < want.size() || std::memcmp(at, want.data(), want.size()) != 0) return false;
  for (size_t i = want.size(); i < n; ++i)
    if (at[i] != ' ') return false;
  return true;
}

}  // namespace

RMTestFaultsType RMTESTFAULTS;

int RMCall(int operation, std::string& posBlock, void* data, int& dataLength, std::string& keyBuffer,
           int keyNumber) {
  ++RMSTATE.Calls;
  if (!RMTESTFAULTS.Loaded) LoadTestFaults();
  if (operation == OP_OPEN && RMTESTFAULTS.OpenStatus != 0) return RMTESTFAULTS.OpenStatus;
  if (RMTESTFAULTS.ReadStatus == 0) return StoreCall(operation, posBlock, data, dataLength, keyBuffer, keyNumber);
  // A failed get leaves the position, the key buffer and the data as they
  // were: a call again meets the same record.
  const std::string posBefore = posBlock, keyBefore = keyBuffer;
  const int lengthBefore = dataLength;
  std::string dataBefore;
  if (data != nullptr && dataLength > 0) dataBefore.assign(static_cast<const char*>(data), dataLength);
  const int status = StoreCall(operation, posBlock, data, dataLength, keyBuffer, keyNumber);
  const int base = operation % 100 >= 50 ? operation % 100 - 50 : operation % 100;
  if (status != RMS_OK || base < OP_GETEQUAL || base > OP_GETLAST || data == nullptr || dataLength < FaultKeyAt ||
      !IsTestFaultKey(static_cast<const char*>(data) + FaultKeyAt, static_cast<size_t>(dataLength - FaultKeyAt)))
    return status;
  posBlock = posBefore;
  keyBuffer = keyBefore;
  dataLength = lengthBefore;
  if (!dataBefore.empty()) std::memcpy(data, dataBefore.data(), dataBefore.size());
  return RMTESTFAULTS.ReadStatus;
}

int RMOpenFileCount() {
  int n = 0;
  for (RMOpenFile* f : RMSTATE.Files)
    if (f) ++n;
  return n + PgStoreOpenFileCount();
}

void ResetRMState() {
  for (RMOpenFile*& f : RMSTATE.Files) {
    CloseFile(f);
    f = nullptr;
  }
  RMSTATE.Files.clear();
  PgStoreReset();
  RMSTATE.Calls = 0;
  RMSTATE.Opens = 0;
  RMSTATE.LastOpenMode = 0;
  RMSTATE.LastPosBlockIn.clear();
  RMTESTFAULTS = RMTestFaultsType{};
}

void RMForgetInheritedFiles() {
  // The parent's connections stay allocated here, unused, until the worker
  // ends.
  for (RMOpenFile*& f : RMSTATE.Files) f = nullptr;
  PgStoreForgetInherited();
}
