// The keyed-file store on a database server (see pgstore.h).
#include "platform/recordmanager/pgstore.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/recordmanager/recordmanager.h"

namespace {

constexpr int OP_OPEN = 0, OP_CLOSE = 1, OP_INSERT = 2, OP_UPDATE = 3, OP_DELETE = 4, OP_GETEQUAL = 5,
              OP_GETNEXT = 6, OP_GETPREV = 7, OP_GETGT = 8, OP_GETGE = 9, OP_GETLT = 10, OP_GETLE = 11,
              OP_GETFIRST = 12, OP_GETLAST = 13, OP_CREATE = 14, OP_BEGIN_TRANSACTION = 19,
              OP_END_TRANSACTION = 20, OP_ABORT_TRANSACTION = 21, OP_RESET = 28;
constexpr const char POS_MAGIC[4] = {'F', 'W', 'P', 'G'};
constexpr size_t MAX_IDENTIFIER = 63;  // the server's longest name
constexpr Oid BYTEAOID = 17, INT8OID = 20;

using Clock = std::chrono::steady_clock;

// ---------- little helpers ----------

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
// Network byte order, as the server sends and takes binary int8.
std::string Int8Bytes(int64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[7 - i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
int64_t Int8From(const char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return static_cast<int64_t>(v);
}

std::string PathFromKeyBuffer(const std::string& key) {
  size_t end = key.size();
  while (end > 0 && (key[end - 1] == ' ' || key[end - 1] == '\0')) --end;
  return key.substr(0, end);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string LastMessage;

// Records a failure message for the caller to show (PgStoreMessage): the
// store itself writes nowhere, so that a program's screen stays whole.
void Report(const std::string& message) { LastMessage = message; }

// ---------- paths mapped to a server ----------

// A DOS path as drive letter and components in capitals; false for a path
// that no mapping can hold (host paths, relative paths) or a ".." component.
bool SplitDosPath(std::string_view p, char& drive, std::vector<std::string>& parts, bool& escapes) {
  escapes = false;
  parts.clear();
  while (!p.empty() && (p.back() == ' ' || p.back() == '\0')) p.remove_suffix(1);
  if (p.empty()) return false;
  if (p.size() >= 2 && p[1] == ':') {
    drive = Upper(p[0]);
    if (drive < 'A' || drive > 'Z') return false;
    p.remove_prefix(2);
  } else if (p.front() == '\\') {
    drive = 'C';
  } else {
    return false;
  }
  std::string cur;
  auto flush = [&] {
    if (cur == "..") escapes = true;
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    cur.clear();
  };
  for (char c : p) {
    if (c == '\\' || c == '/') flush();
    else cur += Upper(c);
  }
  flush();
  return true;
}

struct ServerDir {
  char Drive = 0;
  std::vector<std::string> Dir;
  std::string Conninfo;
};

std::vector<ServerDir> ServerDirs() {
  std::vector<ServerDir> out;
  const char* map = std::getenv("FWD_DRIVES");
  if (!map) return out;
  std::string_view m = map;
  while (!m.empty()) {
    const size_t semi = m.find(';');
    std::string_view entry = m.substr(0, semi);
    m = semi == std::string_view::npos ? std::string_view() : m.substr(semi + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos || entry.substr(eq + 1, 3) != "pg:") continue;
    ServerDir d;
    bool escapes = false;
    std::string_view where = entry.substr(0, eq);
    if (where.size() == 2) {  // "N:" alone
      if (where[1] != ':') continue;
      d.Drive = Upper(where[0]);
      if (d.Drive < 'A' || d.Drive > 'Z') continue;
    } else if (!SplitDosPath(where, d.Drive, d.Dir, escapes) || escapes || where[1] != ':') {
      continue;
    }
    d.Conninfo = std::string(entry.substr(eq + 4));
    while (!d.Conninfo.empty() && d.Conninfo.back() == ' ') d.Conninfo.pop_back();
    out.push_back(d);
  }
  return out;
}

// Where a path lies on a server: its connection string and its name there.
// 0 = not mapped; 1 = mapped; or a status for a mapped path that cannot be a
// name (RMS_FILE_NOT_FOUND for "..", RMS_INVALID_FILE_NAME).
int MapToServer(const std::string& dosPath, std::string& conninfo, std::string& name) {
  char drive = 0;
  std::vector<std::string> parts;
  bool escapes = false;
  if (!SplitDosPath(dosPath, drive, parts, escapes)) return 0;
  const ServerDir* best = nullptr;
  std::vector<ServerDir> dirs = ServerDirs();
  for (const ServerDir& d : dirs) {
    if (d.Drive != drive || d.Dir.size() > parts.size()) continue;
    if (!std::equal(d.Dir.begin(), d.Dir.end(), parts.begin())) continue;
    if (!best || d.Dir.size() >= best->Dir.size()) best = &d;
  }
  if (!best) return 0;
  if (escapes) return RMS_FILE_NOT_FOUND;
  if (parts.size() == best->Dir.size()) return RMS_INVALID_FILE_NAME;
  name.clear();
  for (size_t i = best->Dir.size(); i < parts.size(); ++i) {
    if (!name.empty()) name += '\\';
    name += parts[i];
  }
  // Names on the server are plain ASCII: no control characters, no
  // code-page letters.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return RMS_INVALID_FILE_NAME;
  if (name.size() > MAX_IDENTIFIER) return RMS_INVALID_FILE_NAME;
  conninfo = best->Conninfo;
  return 1;
}

// ---------- connections ----------

void IgnoreNotice(void*, const char*) {}

// "database server HOST:PORT database DB user USER": what a message names.
std::string ServerName(PGconn* c) {
  std::string host = PQhost(c) ? PQhost(c) : "";
  std::string port = PQport(c) ? PQport(c) : "";
  std::string db = PQdb(c) ? PQdb(c) : "";
  std::string user = PQuser(c) ? PQuser(c) : "";
  return "database server " + host + (port.empty() ? "" : ":" + port) + " database " + db + " user " + user;
}

std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

// Connects; nullptr with status set (and the message reported) on failure.
PGconn* Connect(const std::string& conninfo, int& status) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    // libpq's own text names the faulty part; a password given in the
    // string would not be repeated by it.
    Report("record manager: the connection string in FWD_DRIVES is not valid: " + FirstLine(err));
    PQfreemem(err);
    status = RMS_INVALID_FILE_NAME;
    return nullptr;
  }
  bool hasPassword = false;
  for (PQconninfoOption* o = opts; o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) hasPassword = true;
  PQconninfoFree(opts);
  if (hasPassword) {
    Report("record manager: a connection string in FWD_DRIVES holds a password; it is not used. Put the password "
           "in the password file (~/.pgpass) or the service file instead");
    status = RMS_ACCESS_DENIED;
    return nullptr;
  }
  // The user's string comes last, so it overrides these defaults.
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* vals[] = {"10", "fwdsched", conninfo.c_str(), nullptr};
  PGconn* c = PQconnectdbParams(keys, vals, 1);
  if (c == nullptr) {
    status = RMS_IO_ERROR;
    return nullptr;
  }
  if (PQstatus(c) != CONNECTION_OK) {
    const bool auth = PQconnectionNeedsPassword(c) || PQconnectionUsedPassword(c) ||
                      std::strstr(PQerrorMessage(c), "authentication") != nullptr;
    status = auth ? RMS_ACCESS_DENIED : RMS_IO_ERROR;
    Report("record manager: cannot connect to " + ServerName(c) + ": " + FirstLine(PQerrorMessage(c)));
    PQfinish(c);
    return nullptr;
  }
  PQsetNoticeProcessor(c, IgnoreNotice, nullptr);
  return c;
}

// Creating, replacing, renaming and deleting a file wait at most a few
// seconds for the table (a workstation reading it in a snapshot holds it),
// then answer 85 instead of waiting for ever.
void AdminLockTimeout(PGconn* c) { PQclear(PQexec(c, "SET lock_timeout = '5s'")); }

// The status of a failed result, with the message reported.
int StatusOf(PGconn* c, const PGresult* r, const std::string& what) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  std::string code = state ? state : "";
  int status = RMS_IO_ERROR;
  std::string why;
  if (PQstatus(c) != CONNECTION_OK) {
    why = "lost the connection";
  } else if (code == "23505") {
    return RMS_DUPLICATE_KEY;  // an ordinary answer, not a failure to report
  } else if (code == "53100") {
    status = RMS_DISK_FULL;
  } else if (code == "42501" || code == "25006") {
    status = RMS_ACCESS_DENIED;
  } else if (code == "55P03" || code == "40001" || code == "40P01") {
    status = RMS_FILE_LOCKED;
  } else if (code == "57014") {
    why = "the statement was cancelled (statement timeout)";
  } else if (code == "42P07") {
    status = RMS_FILE_EXISTS;
  } else if (code == "42P01" || code == "42703" || code == "42804") {
    status = RMS_NOT_RM_FILE;
  }
  if (why.empty()) why = FirstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
  Report("record manager: " + ServerName(c) + ", " + what + ": " + why);
  return status;
}

// ---------- open files ----------

struct Row {
  std::string Key;  // key value along the window's key
  int64_t Recno = 0;
  std::string Data;
};

// Rows of one key in key order, read in the current snapshot: every row
// from From (key, then record number) up to the last one held; Complete
// when nothing follows.
struct Window {
  std::string FromKey;
  int64_t FromRecno = INT64_MIN;
  std::vector<Row> Rows;
  bool Complete = false;
};

struct PgFile {
  PGconn* Conn = nullptr;
  uint32_t Generation = 0;
  std::string Name;   // name in the database
  std::string Ident;  // the name as a quoted identifier
  int64_t Id = 0;      // the table's object id
  RMFileSpec Spec;
  std::set<std::string> Prepared;
  bool Broken = false;  // the connection failed: every later call answers 2
  bool InTransaction = false;  // between a begin (19) and its end or abort
  bool TxWrote = false;        // the transaction has written
  // The read snapshot: a REPEATABLE READ transaction on the server that
  // every read runs in, for at most RM_PG_BATCH_MS; the batches held are
  // from it. A transaction's reads stay in one snapshot; a write outside a
  // transaction ends the snapshot first and is committed at once.
  bool Snapshot = false;
  bool SnapshotFailed = false;  // a statement failed inside it: only a rollback is left
  Clock::time_point SnapshotStart;
  int64_t SequencePast = 0;  // highest record number brought by an insert, not yet in the sequence
  // currency
  bool HasCurrency = false;
  int CurKey = 0;
  int64_t CurRecno = 0;
  std::string CurKeyValue;
  // locks held through this open
  int64_t SingleLock = 0;
  std::set<int64_t> MultiLocks;
  // read batches per key
  std::map<int, std::vector<Window>> Windows;
};

std::vector<PgFile*> Files;
uint32_t NextGeneration = 1;

int64_t LockKey(const PgFile& f, int64_t recno) { return (f.Id << 32) + recno; }

PgFile* FileOf(const std::string& pos) {
  if (pos.size() != 128 || std::memcmp(pos.data(), POS_MAGIC, 4) != 0) return nullptr;
  uint32_t handle = Get32(pos, 4);
  uint32_t gen = Get32(pos, 8);
  if (handle == 0 || handle > Files.size()) return nullptr;
  PgFile* f = Files[handle - 1];
  if (f == nullptr || f->Generation != gen) return nullptr;
  return f;
}

void WritePosBlock(std::string& pos, uint32_t handle, const PgFile& f) {
  pos.assign(128, '\0');
  std::memcpy(pos.data(), POS_MAGIC, 4);
  Put32(pos, 4, handle);
  Put32(pos, 8, f.Generation);
  pos[12] = static_cast<char>(f.CurKey & 0xFF);
  pos[13] = static_cast<char>((f.CurKey >> 8) & 0xFF);
  Put64(pos, 14, f.HasCurrency ? f.CurRecno : 0);
  pos[22] = f.HasCurrency ? 1 : 0;
}

void CloseFile(PgFile* f) {
  if (!f) return;
  // The session's end releases its locks too, but only once the server has
  // seen it go; releasing them first lets another open in at once.
  if (f->Conn && !f->Broken && PQstatus(f->Conn) == CONNECTION_OK) {
    if (f->Snapshot) PQclear(PQexec(f->Conn, "ROLLBACK"));  // a transaction not ended is not kept
    PQclear(PQexec(f->Conn, "SELECT pg_advisory_unlock_all()"));
  }
  if (f->Conn) PQfinish(f->Conn);
  delete f;
}

// ---------- statements ----------

// Runs a statement with binary parameters and binary results. Values are
// bytea (or int8 where the type says so).
struct Param {
  std::string Bytes;
  Oid Type = BYTEAOID;
};
Param Bytea(const std::string& s) { return Param{s, BYTEAOID}; }
Param Int8(int64_t v) { return Param{Int8Bytes(v), INT8OID}; }

PGresult* Run(PGconn* c, const char* stmtName, const std::string& sql, const std::vector<Param>& params) {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  std::vector<Oid> types;
  for (const Param& p : params) {
    values.push_back(p.Bytes.data());
    lengths.push_back(static_cast<int>(p.Bytes.size()));
    formats.push_back(1);
    types.push_back(p.Type);
  }
  const int n = static_cast<int>(params.size());
  if (stmtName) return PQexecPrepared(c, stmtName, n, values.data(), lengths.data(), formats.data(), 1);
  return PQexecParams(c, sql.c_str(), n, types.data(), values.data(), lengths.data(), formats.data(), 1);
}

bool Ok(const PGresult* r) {
  const ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Runs a statement of the open file, prepared once under its kind's name.
// nullptr never comes back; a failure gives a failed result.
int Exec(PgFile& f, const std::string& kind, const std::string& sql, const std::vector<Param>& params,
         PGresult*& out, const std::string& what) {
  out = nullptr;
  if (f.Broken) {
    Report("record manager: " + ServerName(f.Conn) + ", " + what + ": lost the connection earlier");
    return RMS_IO_ERROR;
  }
  if (!f.Prepared.count(kind)) {
    std::vector<Oid> types;
    for (const Param& p : params) types.push_back(p.Type);
    PGresult* pr = PQprepare(f.Conn, kind.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data());
    if (!Ok(pr)) {
      int s = StatusOf(f.Conn, pr, what);
      PQclear(pr);
      if (PQstatus(f.Conn) != CONNECTION_OK) f.Broken = true;
      return s;
    }
    PQclear(pr);
    f.Prepared.insert(kind);
  }
  out = Run(f.Conn, kind.c_str(), sql, params);
  if (!Ok(out)) {
    int s = StatusOf(f.Conn, out, what);
    if (PQstatus(f.Conn) != CONNECTION_OK) f.Broken = true;
    PQclear(out);
    out = nullptr;
    if (f.Snapshot) f.SnapshotFailed = true;
    return s;
  }
  return RMS_OK;
}

// ---------- keys ----------

size_t SegmentCount(const RMKey& key) { return key.AutoIncrement ? 1 : key.Segments.size(); }

std::string SegmentExpr(const RMKey& key, size_t s) {
  if (key.AutoIncrement) return "recno";
  const RMKeySegment& seg = key.Segments[s];
  return "substr(data," + std::to_string(seg.Position) + "," + std::to_string(seg.Length) + ")";
}

// The key's columns (segments, then recno where rows of equal key must be
// told apart), with a direction when given.
std::string KeyColumns(const RMKey& key, bool withRecno, const char* dir) {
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

std::string Placeholders(size_t n, size_t first = 1) {
  std::string p;
  for (size_t i = 0; i < n; ++i) {
    if (i) p += ",";
    p += "$" + std::to_string(first + i);
  }
  return p;
}

std::string KeyValueOf(const RMKey& key, int64_t recno, const std::string& data) {
  if (key.AutoIncrement) {
    std::string v(4, '\0');
    Put32(v, 0, static_cast<uint32_t>(recno));
    return v;
  }
  std::string v;
  for (const RMKeySegment& seg : key.Segments) {
    std::string part(static_cast<size_t>(seg.Length), '\0');
    const size_t from = static_cast<size_t>(seg.Position - 1);
    if (from < data.size()) std::memcpy(part.data(), data.data() + from, std::min(part.size(), data.size() - from));
    v += part;
  }
  return v;
}

// A key value as the statement's parameters: one bytea per segment (or the
// record number of an automatic-increment key).
std::vector<Param> KeyParams(const RMKey& key, const std::string& value) {
  std::vector<Param> ps;
  if (key.AutoIncrement) {
    std::string v = value;
    v.resize(4, '\0');
    ps.push_back(Int8(static_cast<int32_t>(Get32(v, 0))));
    return ps;
  }
  size_t at = 0;
  for (const RMKeySegment& seg : key.Segments) {
    std::string part(static_cast<size_t>(seg.Length), '\0');
    if (at < value.size()) std::memcpy(part.data(), value.data() + at, std::min(part.size(), value.size() - at));
    at += static_cast<size_t>(seg.Length);
    ps.push_back(Bytea(part));
  }
  return ps;
}

// The key value padded to the key's length, as rows carry it.
std::string FullKey(const RMKey& key, const std::string& value) {
  std::string v = value;
  v.resize(static_cast<size_t>(key.AutoIncrement ? 4 : key.Length), '\0');
  return v;
}

enum Kind { K_EQUAL, K_GT, K_GE, K_LT, K_LE, K_NEXT, K_PREV, K_FIRST, K_LAST, K_BATCH_GE, K_BATCH_AFTER };

// A select of rows along a key. Batch kinds fetch RM_PG_BATCH rows.
std::string SelectText(const PgFile& f, const RMKey& key, Kind kind) {
  const std::string sel = "SELECT recno, data FROM " + f.Ident + " ";
  const size_t n = SegmentCount(key);
  const bool byRecno = key.AutoIncrement || !key.Duplicates;  // rows of equal key are one row at most
  const std::string lhs = "(" + KeyColumns(key, false, nullptr) + ")";
  const std::string rhs = "(" + Placeholders(n) + ")";
  const std::string lhsR = byRecno ? lhs : "(" + KeyColumns(key, true, nullptr) + ")";
  const std::string rhsR = byRecno ? rhs : "(" + Placeholders(n + 1) + ")";
  const std::string one = " LIMIT 1";
  const std::string batch = " LIMIT " + std::to_string(RM_PG_BATCH);
  const std::string asc = " ORDER BY " + KeyColumns(key, !byRecno, " ASC");
  const std::string desc = " ORDER BY " + KeyColumns(key, !byRecno, " DESC");
  switch (kind) {
    case K_EQUAL: return sel + "WHERE " + lhs + " = " + rhs + asc + one;
    case K_GT: return sel + "WHERE " + lhs + " > " + rhs + asc + one;
    case K_GE: return sel + "WHERE " + lhs + " >= " + rhs + asc + one;
    case K_LT: return sel + "WHERE " + lhs + " < " + rhs + desc + one;
    case K_LE: return sel + "WHERE " + lhs + " <= " + rhs + desc + one;
    case K_NEXT: return sel + "WHERE " + lhsR + " > " + rhsR + asc + one;
    case K_PREV: return sel + "WHERE " + lhsR + " < " + rhsR + desc + one;
    case K_FIRST: return sel + asc + one;
    case K_LAST: return sel + desc + one;
    case K_BATCH_GE: return sel + "WHERE " + lhs + " >= " + rhs + asc + batch;
    case K_BATCH_AFTER: return sel + "WHERE " + lhsR + " > " + rhsR + asc + batch;
  }
  return "";
}

// Rows of a result (recno, data), with their key values along key.
std::vector<Row> RowsOf(const PGresult* r, const RMKey& key) {
  std::vector<Row> rows;
  const int n = PQntuples(r);
  rows.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Row row;
    if (PQgetlength(r, i, 0) != 8) continue;
    row.Recno = Int8From(PQgetvalue(r, i, 0));
    row.Data.assign(PQgetvalue(r, i, 1), static_cast<size_t>(PQgetlength(r, i, 1)));
    row.Key = KeyValueOf(key, row.Recno, row.Data);
    rows.push_back(std::move(row));
  }
  return rows;
}

int Select(PgFile& f, int keyNumber, Kind kind, const std::vector<Param>& params, std::vector<Row>& rows) {
  const RMKey& key = f.Spec.Keys[static_cast<size_t>(keyNumber)];
  PGresult* r = nullptr;
  int s = Exec(f, "k" + std::to_string(keyNumber) + "_" + std::to_string(kind), SelectText(f, key, kind), params, r,
               "reading " + f.Name);
  if (s != RMS_OK) return s;
  rows = RowsOf(r, key);
  PQclear(r);
  return RMS_OK;
}

// ---------- read batches ----------

// (key, recno) order of rows.
bool Before(const std::string& k1, int64_t r1, const std::string& k2, int64_t r2) {
  return k1 != k2 ? k1 < k2 : r1 < r2;
}

void DropWindows(PgFile& f) { f.Windows.clear(); }

// The window of the key that holds every row from (key, recno) on as far as
// the answer needs, or nullptr.
Window* WindowFrom(PgFile& f, int keyNumber, const std::string& k, int64_t recno) {
  auto it = f.Windows.find(keyNumber);
  if (it == f.Windows.end()) return nullptr;
  auto& list = it->second;
  for (Window& w : list) {
    if (Before(k, recno, w.FromKey, w.FromRecno)) continue;
    if (!w.Complete && (w.Rows.empty() || !Before(k, recno, w.Rows.back().Key, w.Rows.back().Recno))) continue;
    return &w;
  }
  return nullptr;
}

Window& AddWindow(PgFile& f, int keyNumber, Window w) {
  auto& list = f.Windows[keyNumber];
  if (list.size() >= RM_PG_WINDOWS) list.erase(list.begin());
  list.push_back(std::move(w));
  return list.back();
}

// The first row of the window at or after (k, recno) (after it when
// strictly); nullptr when the window holds none (then it is complete).
const Row* RowFrom(const Window& w, const std::string& k, int64_t recno, bool strictly) {
  auto it = std::lower_bound(w.Rows.begin(), w.Rows.end(), 0, [&](const Row& row, int) {
    return strictly ? !Before(k, recno, row.Key, row.Recno) : Before(row.Key, row.Recno, k, recno);
  });
  return it == w.Rows.end() ? nullptr : &*it;
}

// Reads without a lock going forward along a key, through the batches:
// equal, greater or equal, greater, and next. found false with status 0
// when there is no such row.
int BatchedRead(PgFile& f, int keyNumber, Kind kind, const std::string& k, int64_t curRecno, bool& found,
                Row& out) {
  const RMKey& key = f.Spec.Keys[static_cast<size_t>(keyNumber)];
  const bool byRecno = key.AutoIncrement || !key.Duplicates;
  // Where the answer lies: from (k, first recno) on, or after (k, recno) /
  // after every row of key k.
  int64_t from = INT64_MIN;
  bool strictly = false;
  if (kind == K_GT) {
    from = INT64_MAX;
    strictly = true;
  } else if (kind == K_NEXT) {
    from = byRecno ? INT64_MAX : curRecno;
    strictly = true;
  }
  Window* w = WindowFrom(f, keyNumber, k, from);
  const Row* row = w ? RowFrom(*w, k, from, strictly) : nullptr;
  if (w && !row && !w->Complete) w = nullptr;
  if (!w) {
    Window nw;
    nw.FromKey = k;
    nw.FromRecno = from;
    std::vector<Param> ps = KeyParams(key, k);
    Kind batchKind = K_BATCH_GE;
    if (strictly) {
      batchKind = K_BATCH_AFTER;
      if (!byRecno) ps.push_back(Int8(from));
    }
    // A greater-than on a key with duplicates passes every record number.
    int s = Select(f, keyNumber, batchKind, ps, nw.Rows);
    if (s != RMS_OK) return s;
    nw.Complete = static_cast<int>(nw.Rows.size()) < RM_PG_BATCH;
    w = &AddWindow(f, keyNumber, std::move(nw));
    row = RowFrom(*w, k, from, strictly);
  }
  found = row != nullptr && (kind != K_EQUAL || row->Key == k);
  if (found) out = *row;
  return RMS_OK;
}

// ---------- locks ----------

int AdvisoryLock(PgFile& f, const char* fn, int64_t key, bool& got) {
  PGresult* r = nullptr;
  int s = Exec(f, fn, std::string("SELECT ") + fn + "($1)", {Int8(key)}, r, "locking in " + f.Name);
  if (s != RMS_OK) return s;
  got = PQntuples(r) == 1 && PQgetlength(r, 0, 0) == 1 && PQgetvalue(r, 0, 0)[0] != 0;
  PQclear(r);
  return RMS_OK;
}

void Unlock(PgFile& f, int64_t recno) {
  bool got = false;
  AdvisoryLock(f, "pg_advisory_unlock", LockKey(f, recno), got);
}

bool HoldsLock(const PgFile& f, int64_t recno) { return f.SingleLock == recno || f.MultiLocks.count(recno); }

void ReleaseSingleLock(PgFile& f) {
  if (f.SingleLock != 0 && f.MultiLocks.count(f.SingleLock) == 0) Unlock(f, f.SingleLock);
  f.SingleLock = 0;
}

int TakeRecordLock(PgFile& f, int bias, int64_t recno) {
  const bool wait = (bias == 1 || bias == 3);
  const bool single = (bias == 1 || bias == 2);
  if (single && f.SingleLock != 0 && f.SingleLock != recno) ReleaseSingleLock(f);
  if (!HoldsLock(f, recno)) {
    bool got = false;
    for (int i = 0;; ++i) {
      int s = AdvisoryLock(f, "pg_try_advisory_lock", LockKey(f, recno), got);
      if (s != RMS_OK) return s;
      if (got || !wait || i >= RM_LOCK_WAIT_SECONDS * 50) break;
      ::usleep(20 * 1000);
    }
    if (!got) return RMS_RECORD_LOCKED;
  }
  if (single)
    f.SingleLock = recno;
  else
    f.MultiLocks.insert(recno);
  return RMS_OK;
}

// True (status 0) when another open holds the record's lock.
int LockedByOther(PgFile& f, int64_t recno, bool& locked) {
  locked = false;
  if (HoldsLock(f, recno)) return RMS_OK;
  bool got = false;
  int s = AdvisoryLock(f, "pg_try_advisory_lock", LockKey(f, recno), got);
  if (s != RMS_OK) return s;
  if (got) Unlock(f, recno);
  locked = !got;
  return RMS_OK;
}

// ---------- metadata ----------

const char* CATALOG_SQL =
    "CREATE TABLE IF NOT EXISTS fwd_files(name text PRIMARY KEY, format text NOT NULL, spec bytea NOT NULL)";

std::string Quoted(PGconn* c, const std::string& name) {
  char* q = PQescapeIdentifier(c, name.c_str(), name.size());
  std::string s = q ? q : "";
  PQfreemem(q);
  return s;
}

// Plain statement on a connection (no file yet).
int Plain(PGconn* c, const std::string& sql, const std::vector<Param>& params, PGresult*& out,
          const std::string& what) {
  out = Run(c, nullptr, sql, params);
  if (!Ok(out)) {
    int s = StatusOf(c, out, what);
    PQclear(out);
    out = nullptr;
    return s;
  }
  return RMS_OK;
}

// The table's object id (0 when there is no such table): unique in the
// database, so it names the file's locks.
int64_t TableOid(PGconn* c, const std::string& ident, int& status) {
  PGresult* r = nullptr;
  status = Plain(c, "SELECT COALESCE(to_regclass(convert_from($1, 'UTF8'))::oid::int8, 0)", {Bytea(ident)}, r,
                 "looking up a table");
  if (status != RMS_OK) return 0;
  int64_t oid = PQntuples(r) == 1 && PQgetlength(r, 0, 0) == 8 ? Int8From(PQgetvalue(r, 0, 0)) : 0;
  PQclear(r);
  return oid;
}

// The catalog row of a file: found false when there is none (or no catalog).
int ReadCatalog(PGconn* c, const std::string& name, bool& found, std::string& format, std::string& spec) {
  found = false;
  PGresult* r = nullptr;
  int s = Plain(c, "SELECT to_regclass('fwd_files') IS NOT NULL", {}, r, "looking up the file catalog");
  if (s != RMS_OK) return s;
  const bool catalog = PQgetvalue(r, 0, 0)[0] != 0;
  PQclear(r);
  if (!catalog) return RMS_OK;
  s = Plain(c, "SELECT convert_to(format, 'UTF8'), spec FROM fwd_files WHERE name = convert_from($1, 'UTF8')",
            {Bytea(name)}, r, "reading the file catalog");
  if (s != RMS_OK) return s;
  if (PQntuples(r) == 1) {
    found = true;
    format.assign(PQgetvalue(r, 0, 0), static_cast<size_t>(PQgetlength(r, 0, 0)));
    spec.assign(PQgetvalue(r, 0, 1), static_cast<size_t>(PQgetlength(r, 0, 1)));
  }
  PQclear(r);
  return RMS_OK;
}

// ---------- operations ----------

int DoCreate(const std::string& conninfo, const std::string& name, const void* data, int dataLength, int keyNumber) {
  if (dataLength < 16 || data == nullptr) return RMS_INVALID_SPEC;
  std::string specText(static_cast<const char*>(data), static_cast<size_t>(dataLength));
  RMFileSpec spec;
  int st = RMParseSpec(specText, spec);
  if (st != 0) return st;
  int status = 0;
  PGconn* c = Connect(conninfo, status);
  if (!c) return status;
  AdminLockTimeout(c);
  const std::string ident = Quoted(c, name);
  PGresult* r = nullptr;
  auto done = [&](int s) {
    if (r) PQclear(r);
    if (s != RMS_OK) {
      PGresult* rb = PQexec(c, "ROLLBACK");
      PQclear(rb);
    }
    PQfinish(c);
    return s;
  };
  if ((status = Plain(c, "BEGIN", {}, r, "creating " + name)) != RMS_OK) return done(status);
  PQclear(r);
  r = nullptr;
  if ((status = Plain(c, CATALOG_SQL, {}, r, "creating the file catalog")) != RMS_OK) return done(status);
  PQclear(r);
  r = nullptr;
  // One creator at a time per database, so that two creates of one name
  // cannot both pass the checks below.
  if ((status = Plain(c, "LOCK TABLE fwd_files IN SHARE ROW EXCLUSIVE MODE", {}, r, "creating " + name)) != RMS_OK)
    return done(status);
  PQclear(r);
  r = nullptr;
  bool ours = false;
  std::string format, oldSpec;
  if ((status = ReadCatalog(c, name, ours, format, oldSpec)) != RMS_OK) return done(status);
  const int64_t oid = TableOid(c, ident, status);
  const bool exists = oid != 0;
  if (status != RMS_OK) return done(status);
  if (exists || ours) {
    if (keyNumber == -1) return done(RMS_FILE_EXISTS);
    // Someone else's table of that name is never touched.
    if (!ours || !exists) {
      Report("record manager: " + ServerName(c) + " holds a table " + name + " that is not a record-manager file");
      return done(RMS_NOT_RM_FILE);
    }
    // Not while another workstation has it open.
    if ((status = Plain(c, "SELECT pg_try_advisory_xact_lock($1)", {Int8(oid << 32)}, r, "creating " + name)) !=
        RMS_OK)
      return done(status);
    const bool free = PQgetvalue(r, 0, 0)[0] != 0;
    PQclear(r);
    r = nullptr;
    if (!free) return done(RMS_FILE_LOCKED);
    if ((status = Plain(c, "DROP TABLE " + ident, {}, r, "replacing " + name)) != RMS_OK) return done(status);
    PQclear(r);
    r = nullptr;
    if ((status = Plain(c, "DELETE FROM fwd_files WHERE name = convert_from($1, 'UTF8')", {Bytea(name)}, r,
                        "replacing " + name)) != RMS_OK)
      return done(status);
    PQclear(r);
    r = nullptr;
  }
  std::vector<std::string> ddl = {"CREATE TABLE " + ident +
                                  "(recno bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, data bytea NOT NULL)"};
  for (const RMKey& key : spec.Keys) {
    if (key.AutoIncrement) continue;  // the record number is the table's own key
    ddl.push_back(std::string("CREATE ") + (key.Duplicates ? "" : "UNIQUE ") + "INDEX ON " + ident + " (" +
                  KeyColumns(key, key.Duplicates, nullptr) + ")");
  }
  for (const std::string& sql : ddl) {
    if ((status = Plain(c, sql, {}, r, "creating " + name)) != RMS_OK) return done(status);
    PQclear(r);
    r = nullptr;
  }
  if ((status = Plain(c,
                      "INSERT INTO fwd_files(name, format, spec) VALUES(convert_from($1, 'UTF8'), convert_from($2, "
                      "'UTF8'), $3)",
                      {Bytea(name), Bytea(RM_FORMAT_MAGIC), Bytea(specText)}, r, "creating " + name)) != RMS_OK)
    return done(status);
  PQclear(r);
  r = nullptr;
  if ((status = Plain(c, "COMMIT", {}, r, "creating " + name)) != RMS_OK) return done(status);
  PQclear(r);
  r = nullptr;
  PQfinish(c);
  return RMS_OK;
}

uint32_t AddToTable(PgFile* f) {
  for (size_t i = 0; i < Files.size(); ++i)
    if (Files[i] == nullptr) {
      Files[i] = f;
      return static_cast<uint32_t>(i + 1);
    }
  Files.push_back(f);
  return static_cast<uint32_t>(Files.size());
}

int DoOpen(const std::string& conninfo, const std::string& name, std::string& posBlock, int mode) {
  int status = 0;
  PGconn* c = Connect(conninfo, status);
  if (!c) return status;
  auto* f = new PgFile;
  f->Conn = c;
  f->Name = name;
  f->Ident = Quoted(c, name);
  auto fail = [&](int s) {
    CloseFile(f);
    return s;
  };
  bool ours = false;
  std::string format, specText;
  if ((status = ReadCatalog(c, name, ours, format, specText)) != RMS_OK) return fail(status);
  f->Id = TableOid(c, f->Ident, status);
  const bool exists = f->Id != 0;
  if (status != RMS_OK) return fail(status);
  if (!ours) {
    if (!exists) return fail(RMS_FILE_NOT_FOUND);
    Report("record manager: " + ServerName(c) + " holds a table " + name + " that is not a record-manager file");
    return fail(RMS_NOT_RM_FILE);
  }
  if (!exists || format != RM_FORMAT_MAGIC || RMParseSpec(specText, f->Spec) != 0) {
    Report("record manager: " + ServerName(c) + ": " + name + " is not a record-manager file of this system");
    return fail(RMS_NOT_RM_FILE);
  }
  // The records table must be ours in shape: recno int8 and data bytea.
  PGresult* r = nullptr;
  // (A table that is locked past a statement timeout answers that status.)
  if ((status = Plain(c, "SELECT recno, data FROM " + f->Ident + " LIMIT 0", {}, r, "opening " + name)) != RMS_OK)
    return fail(status);
  const bool shaped = PQnfields(r) == 2 && PQftype(r, 0) == INT8OID && PQftype(r, 1) == BYTEAOID;
  PQclear(r);
  if (!shaped) {
    Report("record manager: " + ServerName(c) + ": " + name + " is not a record-manager file of this system");
    return fail(RMS_NOT_RM_FILE);
  }
  bool got = false;
  status = AdvisoryLock(*f, mode == -4 ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared", LockKey(*f, 0), got);
  if (status != RMS_OK) return fail(status);
  if (!got) return fail(RMS_FILE_LOCKED);
  // Open modes differ in durability only, as in the file store; -2 reads only.
  const char* durability = mode == -1 ? "SET synchronous_commit = off"
                           : mode == -2 ? "SET default_transaction_read_only = on"
                                        : "SET synchronous_commit = on";
  if (Plain(c, durability, {}, r, "opening " + name) == RMS_OK) PQclear(r);

  f->Generation = NextGeneration++;
  WritePosBlock(posBlock, AddToTable(f), *f);
  ++RMSTATE.Opens;
  return RMS_OK;
}

// Ends the read snapshot (with what a transaction wrote in it when commit
// is set); the batches go with it.
int EndSnapshot(PgFile& f, bool commit) {
  DropWindows(f);
  if (!f.Snapshot) return RMS_OK;
  f.Snapshot = false;
  const bool failed = f.SnapshotFailed;
  f.SnapshotFailed = false;
  if (f.Broken) return RMS_IO_ERROR;
  PGresult* r = Run(f.Conn, nullptr, commit && !failed ? "COMMIT" : "ROLLBACK", {});
  int status = RMS_OK;
  if (!Ok(r)) {
    status = StatusOf(f.Conn, r, "ending a transaction on " + f.Name);
    if (PQstatus(f.Conn) != CONNECTION_OK) f.Broken = true;
  } else if (commit && (failed || std::string(PQcmdStatus(r)) != "COMMIT")) {
    status = RMS_IO_ERROR;  // the server had already rolled it back
  }
  PQclear(r);
  return status;
}

int BeginSnapshot(PgFile& f) {
  DropWindows(f);
  if (f.Broken) {
    Report("record manager: " + ServerName(f.Conn) + ", reading " + f.Name + ": lost the connection earlier");
    return RMS_IO_ERROR;
  }
  PGresult* r = Run(f.Conn, nullptr, "BEGIN ISOLATION LEVEL REPEATABLE READ", {});
  int status = RMS_OK;
  if (!Ok(r)) {
    status = StatusOf(f.Conn, r, "reading " + f.Name);
    if (PQstatus(f.Conn) != CONNECTION_OK) f.Broken = true;
  } else {
    f.Snapshot = true;
    f.SnapshotStart = Clock::now();
  }
  PQclear(r);
  return status;
}

bool SnapshotOld(const PgFile& f) {
  return Clock::now() - f.SnapshotStart > std::chrono::milliseconds(RM_PG_BATCH_MS);
}

// Before a read: a snapshot to read in. Outside a transaction an old one,
// or one that a failure has spoilt, is replaced.
int ReadInSnapshot(PgFile& f) {
  if (f.Snapshot && !f.InTransaction && (f.SnapshotFailed || SnapshotOld(f))) {
    int s = EndSnapshot(f, false);
    if (s != RMS_OK) return s;
  }
  return f.Snapshot ? RMS_OK : BeginSnapshot(f);
}

// Before a write: inside a transaction the write joins its snapshot (or
// starts one); outside, the snapshot ends and the write commits on its own.
int WriteInPlace(PgFile& f) {
  DropWindows(f);
  if (f.InTransaction) {
    f.TxWrote = true;
    return f.Snapshot ? RMS_OK : BeginSnapshot(f);
  }
  return EndSnapshot(f, false);
}

void SetCurrency(PgFile& f, int keyNumber, int64_t recno, const std::string& keyValue) {
  f.HasCurrency = true;
  f.CurKey = keyNumber;
  f.CurRecno = recno;
  f.CurKeyValue = keyValue;
}

int DoGet(PgFile& f, std::string& posBlock, int base, int bias, bool keyOnly, void* data, int& dataLength,
          std::string& keyBuffer, int keyNumber) {
  if (keyNumber < 0 || keyNumber >= static_cast<int>(f.Spec.Keys.size())) return RMS_INVALID_KEY_NUMBER;
  const RMKey& key = f.Spec.Keys[static_cast<size_t>(keyNumber)];
  Kind kind;
  switch (base) {
    case OP_GETEQUAL: kind = K_EQUAL; break;
    case OP_GETNEXT: kind = K_NEXT; break;
    case OP_GETPREV: kind = K_PREV; break;
    case OP_GETGT: kind = K_GT; break;
    case OP_GETGE: kind = K_GE; break;
    case OP_GETLT: kind = K_LT; break;
    case OP_GETLE: kind = K_LE; break;
    case OP_GETFIRST: kind = K_FIRST; break;
    default: kind = K_LAST; break;
  }
  if (kind == K_NEXT || kind == K_PREV) {
    if (!f.HasCurrency) return RMS_INVALID_POSITIONING;
    if (f.CurKey != keyNumber) return RMS_DIFFERENT_KEY_NUMBER;
  }
  int status = ReadInSnapshot(f);
  if (status != RMS_OK) return status;
  const bool locking = bias >= 1 && bias <= 4;
  const bool forward = kind == K_EQUAL || kind == K_GE || kind == K_GT || kind == K_NEXT;
  bool found = false;
  Row row;
  if (forward && !locking) {
    const std::string k = FullKey(key, kind == K_NEXT ? f.CurKeyValue : keyBuffer);
    status = BatchedRead(f, keyNumber, kind, k, f.CurRecno, found, row);
  } else {
    std::vector<Param> ps;
    if (kind == K_NEXT || kind == K_PREV) {
      ps = KeyParams(key, f.CurKeyValue);
      if (!key.AutoIncrement && key.Duplicates) ps.push_back(Int8(f.CurRecno));
    } else if (kind != K_FIRST && kind != K_LAST) {
      ps = KeyParams(key, keyBuffer);
    }
    std::vector<Row> rows;
    status = Select(f, keyNumber, kind, ps, rows);
    if (status == RMS_OK && !rows.empty()) {
      found = true;
      row = rows.front();
    }
  }
  if (status != RMS_OK) return status;
  if (!found) return kind == K_EQUAL ? RMS_KEY_NOT_FOUND : RMS_END_OF_FILE;
  if (locking) {
    status = TakeRecordLock(f, bias, row.Recno);
    if (status != RMS_OK) return status;
  }
  SetCurrency(f, keyNumber, row.Recno, row.Key);
  WritePosBlock(posBlock, Get32(posBlock, 4), f);
  keyBuffer = row.Key;
  if (keyOnly) return RMS_OK;
  // A stored record of the wrong length in a file of fixed-length records
  // is damage: report it, but keep the position so that a walk can go on.
  if (!f.Spec.VariableLength && static_cast<int>(row.Data.size()) != f.Spec.RecordLength) return RMS_IO_ERROR;
  const int n = static_cast<int>(row.Data.size());
  if (n > dataLength) {
    if (data && dataLength > 0) std::memcpy(data, row.Data.data(), static_cast<size_t>(dataLength));
    return RMS_DATA_BUFFER_SHORT;
  }
  if (data && n > 0) std::memcpy(data, row.Data.data(), static_cast<size_t>(n));
  dataLength = n;
  return RMS_OK;
}

int RecordFromBuffer(const PgFile& f, const void* data, int dataLength, std::string& rec) {
  if (data == nullptr || dataLength < f.Spec.RecordLength) return RMS_DATA_BUFFER_SHORT;
  int n = f.Spec.VariableLength ? dataLength : f.Spec.RecordLength;
  rec.assign(static_cast<const char*>(data), static_cast<size_t>(n));
  return RMS_OK;
}

// Moves the record-number sequence past the numbers that inserted records
// brought with them.
int MoveSequencePast(PgFile& f) {
  if (f.SequencePast == 0) return RMS_OK;
  PGresult* r = nullptr;
  int status = Exec(f, "seq_past",
                    "SELECT setval(q.s, GREATEST($2, COALESCE(pg_sequence_last_value(q.s), 0))) FROM (SELECT "
                    "pg_get_serial_sequence(convert_from($1, 'UTF8'), 'recno')::regclass AS s) q",
                    {Bytea(f.Ident), Int8(f.SequencePast)}, r, "inserting into " + f.Name);
  if (status == RMS_OK) PQclear(r);
  f.SequencePast = 0;
  return status;
}

// Begin, end and abort of a transaction on one open file: its reads see
// one snapshot and its writes become visible together at the end. A second
// begin, and an end or abort without a begin, are refused (1). An end that
// the server cannot commit answers its status and leaves the file as it was
// before the begin. A transaction that only reads shares the read snapshot
// with the reads and transactions before it (at most RM_PG_BATCH_MS old), so
// that a report reading one asset per transaction keeps its batches.
int DoTransaction(PgFile& f, int operation) {
  if ((operation == OP_BEGIN_TRANSACTION) == f.InTransaction) return RMS_INVALID_OPERATION;
  if (operation == OP_BEGIN_TRANSACTION) {
    int status = RMS_OK;
    if (f.Snapshot && (f.SnapshotFailed || SnapshotOld(f))) status = EndSnapshot(f, false);
    f.InTransaction = status == RMS_OK;
    f.TxWrote = false;
    f.SequencePast = 0;
    return status;
  }
  f.InTransaction = false;
  int status = RMS_OK;
  if (f.TxWrote) {
    const bool commit = operation == OP_END_TRANSACTION;
    if (commit) status = MoveSequencePast(f);
    const int ended = EndSnapshot(f, commit && status == RMS_OK);
    if (status == RMS_OK) status = ended;
  } else if (f.SnapshotFailed) {
    // A read inside failed: the end reports it; nothing was written.
    EndSnapshot(f, false);
    status = operation == OP_END_TRANSACTION ? RMS_IO_ERROR : RMS_OK;
  }
  f.TxWrote = false;
  f.SequencePast = 0;
  return operation == OP_ABORT_TRANSACTION ? RMS_OK : status;
}

const RMKey* AutoIncKey(const PgFile& f) {
  for (const RMKey& k : f.Spec.Keys)
    if (k.AutoIncrement) return &k;
  return nullptr;
}

int DoInsert(PgFile& f, std::string& posBlock, const void* data, int dataLength, std::string& keyBuffer,
             int keyNumber) {
  if (keyNumber < 0 || keyNumber >= static_cast<int>(f.Spec.Keys.size())) return RMS_INVALID_KEY_NUMBER;
  std::string rec;
  int status = RecordFromBuffer(f, data, dataLength, rec);
  if (status != RMS_OK) return status;
  if ((status = WriteInPlace(f)) != RMS_OK) return status;
  const RMKey* ai = AutoIncKey(f);
  const size_t aiAt = ai ? static_cast<size_t>(ai->Segments[0].Position - 1) : 0;
  const bool hasAi = ai && aiAt + 4 <= rec.size();
  const int64_t given = hasAi ? static_cast<int32_t>(Get32(rec, aiAt)) : 0;
  const std::string what = "inserting into " + f.Name;
  PGresult* r = nullptr;
  int64_t recno = given;
  if (given == 0 && hasAi) {
    status = Exec(f, "nextval", "SELECT nextval(pg_get_serial_sequence(convert_from($1, 'UTF8'), 'recno'))",
                  {Bytea(f.Ident)}, r, what);
    if (status != RMS_OK) return status;
    recno = Int8From(PQgetvalue(r, 0, 0));
    PQclear(r);
    Put32(rec, aiAt, static_cast<uint32_t>(recno));
  }
  // A key that exists already inserts nothing and answers 5, without
  // failing a transaction around it.
  if (recno != 0)
    status = Exec(f, "ins_recno",
                  "INSERT INTO " + f.Ident + "(recno, data) VALUES($1, $2) ON CONFLICT DO NOTHING RETURNING recno",
                  {Int8(recno), Bytea(rec)}, r, what);
  else
    status = Exec(f, "ins", "INSERT INTO " + f.Ident + "(data) VALUES($1) ON CONFLICT DO NOTHING RETURNING recno",
                  {Bytea(rec)}, r, what);
  if (status != RMS_OK) return status;
  const bool inserted = PQntuples(r) == 1;
  if (inserted) recno = Int8From(PQgetvalue(r, 0, 0));
  PQclear(r);
  if (!inserted) return RMS_DUPLICATE_KEY;
  if (given != 0) {
    // The record brought its number: the sequence moves past it (at the
    // end of a transaction, once).
    f.SequencePast = std::max(f.SequencePast, given);
    if (!f.InTransaction && (status = MoveSequencePast(f)) != RMS_OK) return status;
  }
  std::string keyValue = KeyValueOf(f.Spec.Keys[static_cast<size_t>(keyNumber)], recno, rec);
  SetCurrency(f, keyNumber, recno, keyValue);
  WritePosBlock(posBlock, Get32(posBlock, 4), f);
  keyBuffer = keyValue;
  return RMS_OK;
}

int ReadByRecno(PgFile& f, int64_t recno, bool& found, std::string& data) {
  PGresult* r = nullptr;
  int s = Exec(f, "byrecno", "SELECT recno, data FROM " + f.Ident + " WHERE recno = $1", {Int8(recno)}, r,
               "reading " + f.Name);
  if (s != RMS_OK) return s;
  found = PQntuples(r) == 1;
  if (found) data.assign(PQgetvalue(r, 0, 1), static_cast<size_t>(PQgetlength(r, 0, 1)));
  PQclear(r);
  return RMS_OK;
}

int DoUpdateOrDelete(PgFile& f, std::string& posBlock, bool isDelete, const void* data, int dataLength,
                     std::string& keyBuffer, int keyNumber) {
  if (!f.HasCurrency) return RMS_INVALID_POSITIONING;
  int status = WriteInPlace(f);
  if (status != RMS_OK) return status;
  bool locked = false;
  status = LockedByOther(f, f.CurRecno, locked);
  if (status != RMS_OK) return status;
  if (locked) return RMS_RECORD_LOCKED;
  bool found = false;
  std::string old;
  status = ReadByRecno(f, f.CurRecno, found, old);
  if (status != RMS_OK) return status;
  if (!found) return RMS_INVALID_POSITIONING;
  PGresult* r = nullptr;
  std::string rec;
  if (isDelete) {
    status = Exec(f, "del", "DELETE FROM " + f.Ident + " WHERE recno = $1", {Int8(f.CurRecno)}, r,
                  "deleting from " + f.Name);
  } else {
    status = RecordFromBuffer(f, data, dataLength, rec);
    if (status != RMS_OK) return status;
    for (const RMKey& key : f.Spec.Keys) {
      if (key.Modifiable) continue;
      std::string before = KeyValueOf(key, f.CurRecno, old);
      std::string after = KeyValueOf(key, f.CurRecno, rec);
      if (key.AutoIncrement) {
        size_t at = static_cast<size_t>(key.Segments[0].Position - 1);
        after = before;
        if (at + 4 <= rec.size()) after.assign(rec, at, 4);
      }
      if (before != after) return RMS_KEY_NOT_MODIFIABLE;
    }
    status = Exec(f, "upd", "UPDATE " + f.Ident + " SET data = $2 WHERE recno = $1", {Int8(f.CurRecno), Bytea(rec)},
                  r, "updating " + f.Name);
  }
  if (status != RMS_OK) return status;
  PQclear(r);
  ReleaseSingleLock(f);
  if (f.MultiLocks.erase(f.CurRecno)) Unlock(f, f.CurRecno);
  if (isDelete) return RMS_OK;  // the position stays between the neighbours
  if (keyNumber >= 0 && keyNumber < static_cast<int>(f.Spec.Keys.size())) {
    std::string keyValue = KeyValueOf(f.Spec.Keys[static_cast<size_t>(keyNumber)], f.CurRecno, rec);
    SetCurrency(f, keyNumber, f.CurRecno, keyValue);
    keyBuffer = keyValue;
  } else {
    f.CurKeyValue = KeyValueOf(f.Spec.Keys[static_cast<size_t>(f.CurKey)], f.CurRecno, rec);
  }
  WritePosBlock(posBlock, Get32(posBlock, 4), f);
  return RMS_OK;
}

void DropHandle(const std::string& posBlock) {
  PgFile* f = FileOf(posBlock);
  if (!f) return;
  Files[Get32(posBlock, 4) - 1] = nullptr;
  CloseFile(f);
}

}  // namespace

bool PgStoreMapsPath(const std::string& dosPath) {
  std::string conninfo, name;
  return MapToServer(PathFromKeyBuffer(dosPath), conninfo, name) != 0;
}

bool PgStoreOwns(const std::string& posBlock) {
  return posBlock.size() == 128 && std::memcmp(posBlock.data(), POS_MAGIC, 4) == 0;
}

int PgStoreCall(int operation, std::string& posBlock, void* data, int& dataLength, std::string& keyBuffer,
                int keyNumber) {
  if (operation == OP_CREATE || operation == OP_OPEN) {
    LastMessage.clear();
    if (operation == OP_OPEN) RMSTATE.LastOpenMode = keyNumber;
    std::string conninfo, name;
    int mapped = MapToServer(PathFromKeyBuffer(keyBuffer), conninfo, name);
    if (mapped != 1) return mapped == 0 ? RMS_FILE_NOT_FOUND : mapped;
    if (operation == OP_CREATE) return DoCreate(conninfo, name, data, dataLength, keyNumber);
    return DoOpen(conninfo, name, posBlock, keyNumber);
  }
  PgFile* f = FileOf(posBlock);
  if (f == nullptr) return RMS_FILE_NOT_OPEN;
  if (operation == OP_CLOSE) {
    DropHandle(posBlock);
    return RMS_OK;
  }
  if (operation == OP_INSERT) return DoInsert(*f, posBlock, data, dataLength, keyBuffer, keyNumber);
  if (operation == OP_UPDATE) return DoUpdateOrDelete(*f, posBlock, false, data, dataLength, keyBuffer, keyNumber);
  if (operation == OP_DELETE) return DoUpdateOrDelete(*f, posBlock, true, data, dataLength, keyBuffer, keyNumber);
  if (operation >= OP_BEGIN_TRANSACTION && operation <= OP_ABORT_TRANSACTION) return DoTransaction(*f, operation);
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

void PgStoreReset() {
  for (PgFile*& f : Files) {
    CloseFile(f);
    f = nullptr;
  }
  Files.clear();
}

void PgStoreForgetInherited() {
  for (PgFile*& f : Files) f = nullptr;  // left allocated, unused, until the process ends
}

int PgStoreOpenFileCount() {
  int n = 0;
  for (PgFile* f : Files)
    if (f) ++n;
  return n;
}

int PgStoreRename(const std::string& fromDosPath, const std::string& toDosPath) {
  LastMessage.clear();
  std::string ci1, from, ci2, to;
  int m1 = MapToServer(fromDosPath, ci1, from), m2 = MapToServer(toDosPath, ci2, to);
  if (m1 != 1) return m1 == 0 ? RMS_FILE_NOT_FOUND : m1;
  if (m2 != 1) return m2 == 0 ? RMS_FILE_NOT_FOUND : m2;
  if (ci1 != ci2) return RMS_INVALID_FILE_NAME;
  int status = 0;
  PGconn* c = Connect(ci1, status);
  if (!c) return status;
  AdminLockTimeout(c);
  PGresult* r = nullptr;
  const std::string what = "renaming " + from + " to " + to;
  const std::vector<std::string> steps = {
      "BEGIN", "LOCK TABLE fwd_files IN SHARE ROW EXCLUSIVE MODE",
      "ALTER TABLE " + Quoted(c, from) + " RENAME TO " + Quoted(c, to)};
  for (const std::string& sql : steps) {
    if ((status = Plain(c, sql, {}, r, what)) != RMS_OK) break;
    PQclear(r);
  }
  if (status == RMS_OK) {
    status = Plain(c,
                   "UPDATE fwd_files SET name = convert_from($2, 'UTF8') WHERE name = convert_from($1, 'UTF8')",
                   {Bytea(from), Bytea(to)}, r, what);
    if (status == RMS_OK) {
      const bool one = std::string(PQcmdTuples(r)) == "1";
      PQclear(r);
      if (!one) status = RMS_NOT_RM_FILE;
    }
  }
  if (status == RMS_OK && (status = Plain(c, "COMMIT", {}, r, what)) == RMS_OK) PQclear(r);
  if (status != RMS_OK) PQclear(PQexec(c, "ROLLBACK"));
  PQfinish(c);
  return status;
}

int PgStoreDelete(const std::string& dosPath) {
  LastMessage.clear();
  std::string ci, name;
  int m = MapToServer(dosPath, ci, name);
  if (m != 1) return m == 0 ? RMS_FILE_NOT_FOUND : m;
  int status = 0;
  PGconn* c = Connect(ci, status);
  if (!c) return status;
  AdminLockTimeout(c);
  PGresult* r = nullptr;
  const std::string what = "deleting " + name;
  bool ours = false;
  std::string format, spec;
  status = ReadCatalog(c, name, ours, format, spec);
  if (status == RMS_OK && !ours) status = RMS_FILE_NOT_FOUND;
  const int64_t oid = status == RMS_OK ? TableOid(c, Quoted(c, name), status) : 0;
  if (status == RMS_OK && (status = Plain(c, "BEGIN", {}, r, what)) == RMS_OK) PQclear(r);
  // Not while another workstation has it open.
  if (status == RMS_OK && oid != 0 &&
      (status = Plain(c, "SELECT pg_try_advisory_xact_lock($1)", {Int8(oid << 32)}, r, what)) == RMS_OK) {
    if (PQgetvalue(r, 0, 0)[0] == 0) status = RMS_FILE_LOCKED;
    PQclear(r);
  }
  if (status == RMS_OK && (status = Plain(c, "DROP TABLE IF EXISTS " + Quoted(c, name), {}, r, what)) == RMS_OK)
    PQclear(r);
  if (status == RMS_OK &&
      (status = Plain(c, "DELETE FROM fwd_files WHERE name = convert_from($1, 'UTF8')", {Bytea(name)}, r, what)) ==
          RMS_OK)
    PQclear(r);
  if (status == RMS_OK && (status = Plain(c, "COMMIT", {}, r, what)) == RMS_OK) PQclear(r);
  if (status != RMS_OK) PQclear(PQexec(c, "ROLLBACK"));
  PQfinish(c);
  return status;
}

int PgStoreReadSpec(const std::string& dosPath, std::string& spec) {
  LastMessage.clear();
  std::string ci, name;
  int m = MapToServer(dosPath, ci, name);
  if (m != 1) return m == 0 ? RMS_FILE_NOT_FOUND : m;
  int status = 0;
  PGconn* c = Connect(ci, status);
  if (!c) return status;
  bool ours = false;
  std::string format;
  status = ReadCatalog(c, name, ours, format, spec);
  const int64_t oid = status == RMS_OK ? TableOid(c, Quoted(c, name), status) : 0;
  PQfinish(c);
  if (status != RMS_OK) return status;
  if (!ours && !oid) return RMS_FILE_NOT_FOUND;
  RMFileSpec parsed;
  if (!ours || !oid || format != RM_FORMAT_MAGIC || RMParseSpec(spec, parsed) != 0) return RMS_NOT_RM_FILE;
  return RMS_OK;
}

int PgStoreExists(const std::string& dosPath) {
  LastMessage.clear();
  std::string ci, name;
  int m = MapToServer(dosPath, ci, name);
  if (m != 1) return m == 0 ? RMS_FILE_NOT_FOUND : m;
  int status = 0;
  PGconn* c = Connect(ci, status);
  if (!c) return status;
  bool ours = false;
  std::string format, spec;
  status = ReadCatalog(c, name, ours, format, spec);
  const int64_t oid = status == RMS_OK ? TableOid(c, Quoted(c, name), status) : 0;
  PQfinish(c);
  if (status != RMS_OK) return status;
  return ours || oid ? RMS_OK : RMS_FILE_NOT_FOUND;
}

const std::string& PgStoreMessage() { return LastMessage; }

void PgStoreTakeMessage(const std::string& message) { LastMessage = message; }
