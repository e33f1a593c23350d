// Numbered file channels: open in the five BASIC modes, positioned reads and
// writes, text lines, close, delete, rename, directories. Every read and
// write goes straight to the host file (no buffering), so a program that
// ends abruptly leaves complete files behind.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dosinternal.h"

DosState DOSSTATE;

int DosErrorFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return DOSERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return DOSERR_PERMISSION_DENIED;
    case EISDIR:
    case EEXIST:
      return DOSERR_PATH_FILE_ACCESS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DOSERR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return DOSERR_TOO_MANY_FILES;
    case ENAMETOOLONG:
      return DOSERR_BAD_FILE_NAME;
    case EIO:
      return DOSERR_DEVICE_IO;
    default:
      return fallback;
  }
}

namespace {

DosChannel* Channel(int fileNo) {
  if (fileNo < 1 || fileNo > DOS_MAX_FILES) return nullptr;
  DosChannel& c = DOSSTATE.channels[fileNo];
  return c.fd >= 0 ? &c : nullptr;
}

int64_t FileSize(const DosChannel& c) {
  struct stat st;
  if (fstat(c.fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// pwrite of the whole buffer; 0 or the error number.
int WriteAll(const DosChannel& c, int64_t offset, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(c.fd, data + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, DOSERR_DEVICE_IO);
    }
    if (n == 0) return DOSERR_DISK_FULL;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// pread up to size bytes; the count read (short at the end of the file) or
// -(error number).
long ReadSome(const DosChannel& c, int64_t offset, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(c.fd, data + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -DosErrorFromErrno(errno, DOSERR_DEVICE_IO);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

// Byte offset of a GET/PUT position; -1 for a bad position.
int64_t OffsetOf(const DosChannel& c, int64_t position) {
  if (position == 0) return c.pos;
  if (position < 0) return -1;
  if (c.mode == DOS_RANDOM) return (position - 1) * c.recLen;
  return position - 1;
}

}  // namespace

void ResetDosState() {
  DosWriteFaults = DosWriteFaultsType{};
  DosCloseAll();
  DOSSTATE = DosState{};
}

int DosFreeFile() {
  for (int i = 1; i <= DOS_MAX_FILES; ++i) {
    if (DOSSTATE.channels[i].fd < 0) return i;
  }
  return 0;
}

int DosOpen(int fileNo, std::string_view dosPath, int mode, int access, int recLen) {
  if (fileNo < 1 || fileNo > DOS_MAX_FILES) return DOSERR_BAD_FILE_NUMBER;
  if (DOSSTATE.channels[fileNo].fd >= 0) return DOSERR_FILE_ALREADY_OPEN;
  if (mode != DOS_INPUT && mode != DOS_OUTPUT && mode != DOS_RANDOM && mode != DOS_APPEND && mode != DOS_BINARY) {
    return DOSERR_BAD_FILE_MODE;
  }
  if (mode == DOS_RANDOM) {
    if (recLen == -1 || recLen == 0) recLen = DOS_DEFAULT_RECLEN;
    if (recLen < 1 || recLen > 32767) return DOSERR_BAD_RECORD_LENGTH;
  }
  std::string host;
  if (const int rc = DosMapPath(dosPath, host); rc != 0) return rc;
  if (IsDirectory(host)) return DOSERR_PATH_FILE_ACCESS;

  int flags = 0;
  bool canRead = false;
  bool canWrite = false;
  switch (mode) {
    case DOS_INPUT:
      flags = O_RDONLY;
      canRead = true;
      break;
    case DOS_OUTPUT:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      canWrite = true;
      break;
    case DOS_APPEND:
      flags = O_WRONLY | O_CREAT;
      canWrite = true;
      break;
    default:  // random and binary
      if (access == DOS_ACCESS_READ) {
        flags = O_RDONLY;
        canRead = true;
      } else if (access == DOS_ACCESS_WRITE) {
        flags = O_WRONLY | O_CREAT;
        canWrite = true;
      } else {
        flags = O_RDWR | O_CREAT;
        canRead = canWrite = true;
      }
      break;
  }
  int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && access == DOS_ACCESS_DEFAULT && (mode == DOS_RANDOM || mode == DOS_BINARY) &&
      (errno == EACCES || errno == EROFS) && IsRegularFile(host)) {
    // Default access on a file that may not be written: read it.
    fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    canWrite = false;
  }
  if (fd < 0 && errno == ENXIO) return DOSERR_PATH_FILE_ACCESS;  // a pipe without a reader
  if (fd < 0) return DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  // Data files are plain files. A pipe or socket where one is expected would
  // make every read or write wait for a peer that never comes: refused like
  // a file that may not be used. (The open itself does not wait: O_NONBLOCK,
  // taken off again for the plain file.)
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    return DOSERR_PATH_FILE_ACCESS;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  DosChannel& c = DOSSTATE.channels[fileNo];
  c.fd = fd;
  c.mode = mode;
  c.recLen = mode == DOS_RANDOM ? recLen : 0;
  c.canRead = canRead;
  c.canWrite = canWrite;
  c.hostPath = host;
  c.pos = 0;
  if (mode == DOS_APPEND) c.pos = FileSize(c) < 0 ? 0 : FileSize(c);
  return 0;
}

int DosClose(int fileNo) {
  DosChannel* c = Channel(fileNo);
  if (c == nullptr) return DOSERR_BAD_FILE_NUMBER;
  const int rc = close(c->fd);
  const int err = errno;
  *c = DosChannel{};
  return rc == 0 ? 0 : DosErrorFromErrno(err, DOSERR_DEVICE_IO);
}

void DosCloseAll() {
  for (int i = 1; i <= DOS_MAX_FILES; ++i) {
    if (DOSSTATE.channels[i].fd >= 0) DosClose(i);
  }
}

bool DosIsOpen(int fileNo) { return Channel(fileNo) != nullptr; }

int DosFileMode(int fileNo) {
  const DosChannel* c = Channel(fileNo);
  return c ? c->mode : 0;
}

int DosRecordLength(int fileNo) {
  const DosChannel* c = Channel(fileNo);
  return c ? c->recLen : 0;
}

std::string DosFileHostPath(int fileNo) {
  const DosChannel* c = Channel(fileNo);
  return c ? c->hostPath : std::string();
}

int64_t DosLOF(int fileNo) {
  const DosChannel* c = Channel(fileNo);
  return c ? FileSize(*c) : -1;
}

int64_t DosSeek(int fileNo) {
  const DosChannel* c = Channel(fileNo);
  if (c == nullptr) return -1;
  if (c->mode == DOS_RANDOM) return c->pos / c->recLen + 1;
  return c->pos + 1;
}

int DosSeekTo(int fileNo, int64_t position) {
  DosChannel* c = Channel(fileNo);
  if (c == nullptr) return DOSERR_BAD_FILE_NUMBER;
  if (position < 1) return DOSERR_BAD_RECORD_NUMBER;
  c->pos = c->mode == DOS_RANDOM ? (position - 1) * c->recLen : position - 1;
  return 0;
}

bool DosEOF(int fileNo) {
  const DosChannel* c = Channel(fileNo);
  if (c == nullptr) return true;
  return c->pos >= FileSize(*c);
}

int DosGet(int fileNo, int64_t position, std::string& data, int count) {
  data.clear();
  DosChannel* c = Channel(fileNo);
  if (c == nullptr) return DOSERR_BAD_FILE_NUMBER;
  if (c->mode != DOS_BINARY && c->mode != DOS_RANDOM) return DOSERR_BAD_FILE_MODE;
  if (!c->canRead) return DOSERR_PATH_FILE_ACCESS;
  const int64_t offset = OffsetOf(*c, position);
  if (offset < 0) return DOSERR_BAD_RECORD_NUMBER;
  const std::size_t want = c->mode == DOS_RANDOM ? static_cast<std::size_t>(c->recLen)
                                                 : static_cast<std::size_t>(count > 0 ? count : 0);
  data.resize(want);
  const long got = ReadSome(*c, offset, data.data(), want);
  if (got < 0) {
    data.clear();
    return static_cast<int>(-got);
  }
  if (c->mode == DOS_RANDOM) {
    // A record past the end of the file reads as NULs.
    for (std::size_t i = static_cast<std::size_t>(got); i < want; ++i) data[i] = '\0';
    c->pos = offset + static_cast<int64_t>(want);
  } else {
    data.resize(static_cast<std::size_t>(got));
    c->pos = offset + got;
  }
  return 0;
}

int DosPut(int fileNo, int64_t position, std::string_view data) {
  DosChannel* c = Channel(fileNo);
  if (c == nullptr) return DOSERR_BAD_FILE_NUMBER;
  if (c->mode != DOS_BINARY && c->mode != DOS_RANDOM) return DOSERR_BAD_FILE_MODE;
  if (!c->canWrite) return DOSERR_PATH_FILE_ACCESS;
  const int64_t offset = OffsetOf(*c, position);
  if (offset < 0) return DOSERR_BAD_RECORD_NUMBER;
  if (c->mode == DOS_RANDOM) {
    if (data.size() > static_cast<std::size_t>(c->recLen)) return DOSERR_BAD_RECORD_LENGTH;
    std::string record(data);
    record.resize(static_cast<std::size_t>(c->recLen), '\0');
    if (const int rc = WriteAll(*c, offset, record.data(), record.size()); rc != 0) return rc;
    c->pos = offset + c->recLen;
    return 0;
  }
  if (const int rc = WriteAll(*c, offset, data.data(), data.size()); rc != 0) return rc;
  c->pos = offset + static_cast<int64_t>(data.size());
  return 0;
}

int DosPrint(int fileNo, std::string_view text, bool newline) {
  DosChannel* c = Channel(fileNo);
  if (c == nullptr) return DOSERR_BAD_FILE_NUMBER;
  if (c->mode != DOS_OUTPUT && c->mode != DOS_APPEND) return DOSERR_BAD_FILE_MODE;
  std::string line(text);
  if (newline) line += "\r\n";
  if (const int rc = WriteAll(*c, c->pos, line.data(), line.size()); rc != 0) return rc;
  c->pos += static_cast<int64_t>(line.size());
  return 0;
}

int DosLineInput(int fileNo, std::string& line) {
  line.clear();
  DosChannel* c = Channel(fileNo);
  if (c == nullptr) return DOSERR_BAD_FILE_NUMBER;
  if (c->mode != DOS_INPUT) return DOSERR_BAD_FILE_MODE;
  char buf[4096];
  bool any = false;
  for (;;) {
    const long got = ReadSome(*c, c->pos, buf, sizeof buf);
    if (got < 0) return static_cast<int>(-got);
    if (got == 0) return any ? 0 : DOSERR_INPUT_PAST_END;
    any = true;
    for (long i = 0; i < got; ++i) {
      if (buf[i] == '\n' || buf[i] == '\r') {
        c->pos += i + 1;
        if (buf[i] == '\r') {
          // CR LF is one line end.
          char next;
          if (ReadSome(*c, c->pos, &next, 1) == 1 && next == '\n') c->pos += 1;
        }
        return 0;
      }
      line.push_back(buf[i]);
    }
    c->pos += got;
  }
}

int DosKill(std::string_view dosPath) {
  std::string host;
  if (const int rc = DosMapPath(dosPath, host); rc != 0) return rc;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
  if (S_ISDIR(st.st_mode)) return DOSERR_PATH_FILE_ACCESS;
  if (unlink(host.c_str()) != 0) return DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  return 0;
}

bool DosFileExists(std::string_view dosPath) {
  std::string host;
  return DosMapPath(dosPath, host) == 0 && IsRegularFile(host);
}

bool DosDirExists(std::string_view dosPath) {
  std::string host;
  return DosMapPath(dosPath, host) == 0 && IsDirectory(host);
}

int DosMkDir(std::string_view dosPath) {
  std::string host;
  if (const int rc = DosMapPath(dosPath, host); rc != 0) return rc;
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) return DOSERR_PATH_FILE_ACCESS;
  if (mkdir(host.c_str(), 0777) != 0) return DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  return 0;
}

int DosRename(std::string_view oldPath, std::string_view newPath) {
  std::string from;
  std::string to;
  if (const int rc = DosMapPath(oldPath, from); rc != 0) return rc;
  if (const int rc = DosMapPath(newPath, to); rc != 0) return rc;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return DOSERR_FILE_NOT_FOUND;
  if (lstat(to.c_str(), &st) == 0) return DOSERR_FILE_EXISTS;
  if (rename(from.c_str(), to.c_str()) != 0) return DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  return 0;
}

DosWriteFaultsType DosWriteFaults;

namespace {

// write(2) through the test seam: a disk that fills after so many bytes,
// writes that take only part of what they are given.
ssize_t SeamWrite(int fd, const char* data, size_t count, size_t& written) {
  if (DosWriteFaults.FullAfter >= 0 && written + count > static_cast<size_t>(DosWriteFaults.FullAfter)) {
    count = static_cast<size_t>(DosWriteFaults.FullAfter) > written ? DosWriteFaults.FullAfter - written : 0;
    if (count == 0) {
      errno = ENOSPC;
      return -1;
    }
  }
  if (DosWriteFaults.ShortWrites && count > 1) count = (count + 1) / 2;
  const ssize_t n = ::write(fd, data, count);
  if (n > 0) written += static_cast<size_t>(n);
  return n;
}

}  // namespace

int DosWriteWhole(std::string_view dosPath, std::string_view bytes) {
  std::string host;
  if (const int rc = DosMapPath(dosPath, host); rc != 0) return rc;
  const size_t slash = host.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  // A name of its own beside the file: two writers never share one.
  std::string temp = host + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  int err = 0;
  size_t done = 0, written = 0;
  while (err == 0 && done < bytes.size()) {
    const ssize_t n = SeamWrite(fd, bytes.data() + done, bytes.size() - done, written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = DosErrorFromErrno(n < 0 ? errno : ENOSPC, DOSERR_DEVICE_IO);
    else done += static_cast<size_t>(n);
  }
  // The old file's permissions, so that the new one is read as the old was.
  struct stat st {};
  if (err == 0 && ::stat(host.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  else if (err == 0) ::fchmod(fd, 0666 & ~DosUmask());
  if (err == 0 && ::fsync(fd) != 0) err = DosErrorFromErrno(errno, DOSERR_DEVICE_IO);
  if (::close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, DOSERR_DEVICE_IO);
  if (err == 0 && (DosWriteFaults.FailRename || ::rename(temp.c_str(), host.c_str()) != 0))
    err = DosWriteFaults.FailRename ? DOSERR_PATH_FILE_ACCESS : DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  // The rename itself reaches the disk with the directory.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

mode_t DosUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

std::string DosUniqueName(std::string_view dosPath) {
  static unsigned counter = 0;
  return std::string(dosPath) + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

int DosReplace(std::string_view oldPath, std::string_view newPath) {
  std::string from;
  std::string to;
  if (const int rc = DosMapPath(oldPath, from); rc != 0) return rc;
  if (const int rc = DosMapPath(newPath, to); rc != 0) return rc;
  // The bytes reach the disk before the name does: a crash after the
  // rename never finds the name on a file that is not whole.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, DOSERR_FILE_NOT_FOUND);
  const int synced = ::fsync(fd) == 0 ? 0 : DosErrorFromErrno(errno, DOSERR_DEVICE_IO);
  ::close(fd);
  if (synced != 0) return synced;
  if (DosWriteFaults.FailRename) return DOSERR_PATH_FILE_ACCESS;
  if (::rename(from.c_str(), to.c_str()) != 0) return DosErrorFromErrno(errno, DOSERR_PATH_FILE_ACCESS);
  const size_t slash = to.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

std::string DosErrorText(int err) {
  struct Meaning {
    int Err;
    const char* Text;
  };
  static const Meaning kMeanings[] = {
      {DOSERR_BAD_FILE_NUMBER, "a file number that is not open"},
      {DOSERR_FILE_NOT_FOUND, "the file does not exist"},
      {DOSERR_BAD_FILE_MODE, "the file is not open for that"},
      {DOSERR_FILE_ALREADY_OPEN, "the file is open already"},
      {DOSERR_DEVICE_IO, "a read or write error of the disk or network"},
      {DOSERR_FILE_EXISTS, "a file of that name exists already"},
      {DOSERR_BAD_RECORD_LENGTH, "a record of the wrong length"},
      {DOSERR_DISK_FULL, "the disk is full"},
      {DOSERR_INPUT_PAST_END, "a read past the end of the file: it is cut short"},
      {DOSERR_BAD_RECORD_NUMBER, "a record number outside the file"},
      {DOSERR_BAD_FILE_NAME, "a file name the system cannot use"},
      {DOSERR_TOO_MANY_FILES, "too many files open"},
      {DOSERR_PERMISSION_DENIED, "permission denied"},
      {DOSERR_PATH_FILE_ACCESS, "access denied: the file or its directory may not be read or written"},
      {DOSERR_PATH_NOT_FOUND, "the directory does not exist"},
  };
  const std::string text = "status " + std::to_string(err);
  for (const Meaning& m : kMeanings)
    if (m.Err == err) return text + ": " + m.Text;
  return text;
}
