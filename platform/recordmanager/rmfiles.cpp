// Whole-file jobs in either store (see rmfiles.h).
#include "platform/recordmanager/rmfiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/hostfile/hostfile.h"
#include "platform/recordmanager/pgstore.h"
#include "platform/recordmanager/recordmanager.h"

namespace {

int HostOf(const std::string& path, std::string& host) {
  const int err = DosMapPath(path, host);
  if (err == 0) return RMS_OK;
  return err == DOSERR_BAD_FILE_NAME ? RMS_INVALID_FILE_NAME : RMS_FILE_NOT_FOUND;
}

bool HostExists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

// The stored specification of a SQLite file of ours, read without writing.
int SqliteSpec(const std::string& host, std::string& spec) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return RMS_NOT_RM_FILE;
  }
  sqlite3_stmt* st = nullptr;
  int status = RMS_NOT_RM_FILE;
  std::string format;
  bool haveSpec = false;
  if (sqlite3_prepare_v2(db, "SELECT name, value FROM fwd_meta WHERE name IN ('format','spec')", -1, &st,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const void* p = sqlite3_column_blob(st, 1);
      std::string value(static_cast<const char*>(p ? p : ""), static_cast<size_t>(sqlite3_column_bytes(st, 1)));
      if (name && std::strcmp(name, "format") == 0) format = value;
      if (name && std::strcmp(name, "spec") == 0) {
        spec = value;
        haveSpec = true;
      }
    }
    RMFileSpec parsed;
    if (format == RM_FORMAT_MAGIC && haveSpec && RMParseSpec(spec, parsed) == 0) status = RMS_OK;
  }
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return status;
}

}  // namespace

bool RMPathOnServer(const std::string& path) { return PgStoreMapsPath(path); }

int RMReadSpec(const std::string& path, std::string& spec) {
  spec.clear();
  if (RMPathOnServer(path)) return PgStoreReadSpec(path, spec);
  std::string host;
  int status = HostOf(path, host);
  if (status != RMS_OK) return status;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return RMS_FILE_NOT_FOUND;
  if (!S_ISREG(st.st_mode)) return RMS_NOT_RM_FILE;
  return SqliteSpec(host, spec);
}

int RMFileExists(const std::string& path) {
  if (RMPathOnServer(path)) return PgStoreExists(path);
  std::string host;
  int status = HostOf(path, host);
  if (status != RMS_OK) return status;
  return HostExists(host) ? RMS_OK : RMS_FILE_NOT_FOUND;
}

int RMRenameFile(const std::string& from, const std::string& to) {
  const bool server = RMPathOnServer(from);
  if (server != RMPathOnServer(to)) return RMS_INVALID_FILE_NAME;  // across stores is a copy
  if (server) return PgStoreRename(from, to);
  std::string a, b;
  int status = HostOf(from, a);
  if (status == RMS_OK) status = HostOf(to, b);
  if (status != RMS_OK) return status;
  // The file's bytes reach the disk before its new name does, so that the
  // name never stands for a file a crash could leave half written.
  const int fd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? RMS_FILE_NOT_FOUND : RMS_ACCESS_DENIED;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return RMS_IO_ERROR;
  // Never over an existing file.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? RMS_FILE_EXISTS : errno == ENOENT ? RMS_FILE_NOT_FOUND : RMS_ACCESS_DENIED;
  ::unlink((a + ".lck").c_str());
  // The rename itself reaches the disk with its directory.
  const size_t slash = b.find_last_of('/');
  HostFileSyncDirectory(slash == std::string::npos ? "." : slash == 0 ? "/" : b.substr(0, slash));
  return RMS_OK;
}

int RMDeleteFile(const std::string& path) {
  if (RMPathOnServer(path)) return PgStoreDelete(path);
  std::string host;
  int status = HostOf(path, host);
  if (status != RMS_OK) return status;
  std::string spec;
  status = SqliteSpec(host, spec);
  if (!HostExists(host)) return RMS_FILE_NOT_FOUND;
  if (status != RMS_OK) return status;  // not ours: left alone
  if (::unlink(host.c_str()) != 0) return RMS_ACCESS_DENIED;
  for (const char* extra : {".lck", "-journal", "-wal", "-shm"}) ::unlink((host + extra).c_str());
  return RMS_OK;
}

std::string RMStoreMessage() { return PgStoreMessage(); }

void RMTakeStoreMessage(const std::string& message) { PgStoreTakeMessage(message); }
