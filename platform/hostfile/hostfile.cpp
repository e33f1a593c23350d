// Host files written under a temporary name and renamed when whole.
#include "platform/hostfile/hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

HostFileFaultsType HOSTFILEFAULTS;

namespace {
constexpr std::size_t PieceBytes = 1 << 16;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ++HOSTFILEFAULTS.Writes;
    if (HOSTFILEFAULTS.FailWriteAt > 0 && HOSTFILEFAULTS.Writes == HOSTFILEFAULTS.FailWriteAt)
      return HOSTFILEFAULTS.WriteErrno;
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int SyncDirectory(const std::string& path) {
  HostFileSyncDirectory(DirectoryOf(path));  // the name is given: a directory that cannot be synced is no failure
  return 0;
}

// Gives temp the name path: link() when an existing name must be kept (it
// fails with EEXIST), rename() when it may be replaced.
int NameFile(const std::string& temp, const std::string& path, bool replace) {
  if (HOSTFILEFAULTS.FailRename) return EIO;
  if (replace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) return errno;
  } else {
    if (::link(temp.c_str(), path.c_str()) != 0) {
      const int err = errno;
      // A file system without hard links: no other way to keep an existing
      // name than to look first.
      if (err != EPERM && err != EOPNOTSUPP) return err;
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0) return EEXIST;
      if (::rename(temp.c_str(), path.c_str()) != 0) return errno;
      return SyncDirectory(path);
    }
    ::unlink(temp.c_str());
  }
  return SyncDirectory(path);
}
}  // namespace

int HostFileCheck(const std::string& path, bool replace, std::string& reason) {
  if (path.empty()) {
    reason = "no file name given";
    return EINVAL;
  }
  if (path.back() == '/') {
    reason = path + " is a directory";
    return EISDIR;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      reason = path + " is a directory";
      return EISDIR;
    }
    if (!replace) {
      reason = path + " exists (--force replaces it)";
      return EEXIST;
    }
    if (!S_ISREG(st.st_mode)) {
      reason = path + " is not a plain file";
      return EINVAL;
    }
  }
  const std::string dir = DirectoryOf(path);
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    reason = "the directory " + dir + " does not exist";
    return ENOENT;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    reason = "the directory " + dir + " is not writable";
    return EACCES;
  }
  return 0;
}

std::string HostFileTempName(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  return (dir == "/" ? "" : dir) + "/." + BaseOf(path) + "." + std::to_string(::getpid()) + ".tmp";
}

int HostFileCreate(HostFile& f, const std::string& path, bool replace) {
  f = HostFile{};
  f.Target = path;
  f.Replace = replace;
  f.Temp = HostFileTempName(path);
  ::unlink(f.Temp.c_str());  // a leftover of an earlier process of the same id
  f.Fd = ::open(f.Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (f.Fd < 0) {
    f.Error = errno;
    return f.Error;
  }
  f.Buffer.reserve(PieceBytes);
  return 0;
}

int HostFileAppend(HostFile& f, std::string_view bytes) {
  if (f.Error != 0) return f.Error;
  if (f.Fd < 0) return f.Error = EBADF;
  f.Bytes += static_cast<int64_t>(bytes.size());
  f.Buffer.append(bytes);
  if (f.Buffer.size() >= PieceBytes) {
    f.Error = WriteAll(f.Fd, f.Buffer.data(), f.Buffer.size());
    f.Buffer.clear();
  }
  return f.Error;
}

int HostFileWriteOut(HostFile& f) {
  if (f.Error == 0 && f.Fd < 0) f.Error = EBADF;
  if (f.Error == 0 && !f.Buffer.empty()) f.Error = WriteAll(f.Fd, f.Buffer.data(), f.Buffer.size());
  f.Buffer.clear();
  return f.Error;
}

int HostFileCommit(HostFile& f) {
  if (f.Error == 0 && f.Fd < 0) f.Error = EBADF;
  if (f.Error == 0 && !f.Buffer.empty()) f.Error = WriteAll(f.Fd, f.Buffer.data(), f.Buffer.size());
  f.Buffer.clear();
  if (f.Error == 0 && ::fsync(f.Fd) != 0) f.Error = errno;
  if (f.Fd >= 0 && ::close(f.Fd) != 0 && f.Error == 0) f.Error = errno;
  f.Fd = -1;
  if (f.Error == 0) f.Error = NameFile(f.Temp, f.Target, f.Replace);
  if (f.Error != 0) ::unlink(f.Temp.c_str());
  f.Temp.clear();  // named or removed: nothing left to discard
  return f.Error;
}

void HostFileDiscard(HostFile& f) {
  if (f.Fd >= 0) ::close(f.Fd);
  f.Fd = -1;
  f.Buffer.clear();
  if (!f.Temp.empty()) ::unlink(f.Temp.c_str());
}

int HostFileAdopt(const std::string& temp, const std::string& path, bool replace) {
  int err = 0;
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) err = errno;
  else {
    if (::fsync(fd) != 0) err = errno;
    ::close(fd);
  }
  if (err == 0) err = NameFile(temp, path, replace);
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

int HostFileSyncDirectory(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return errno;
  const int err = ::fsync(dfd) == 0 ? 0 : errno;
  ::close(dfd);
  return err;
}

std::string HostFileErrorText(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EFBIG:
      return "the file is larger than this system allows";
    case EEXIST:
      return "a file of that name exists (--force replaces it)";
    case EACCES:
    case EPERM:
    case EROFS:
      return "permission denied";
    case ENOENT:
      return "the directory does not exist";
    default:
      return std::strerror(err);
  }
}
