/* A disk that fails at a chosen moment, for the tests of the programs as
 * they run: loaded with LD_PRELOAD, it counts the calls that change files
 * under one directory (writes, syncs, truncations, renames, links, new
 * directories and symbolic links) and makes the n-th of them fail, or kills
 * the process right before it, as a full disk, an I/O error or a power cut
 * would at that point.
 *
 *   FWD_FAULT_UNDER  the directory whose files count (nothing else does)
 *   FWD_FAULT_AT     n: the n-th counted call fails (writes with ENOSPC,
 *                    the others with EIO); 0 or unset: none
 *   FWD_FAULT_KILL   set: the process is killed (SIGKILL) at the n-th call
 *                    instead, before the call does anything
 *   FWD_FAULT_MAKE   a path: at the n-th call a file of that name appears
 *                    instead (another program's, holding "someone else's")
 *                    and the call goes on unharmed
 *   FWD_FAULT_COUNT  a file that receives the number of counted calls when
 *                    the process ends normally
 *   FWD_FAULT_LOG    a file that receives one line per counted call: the
 *                    call and its file ("fsync /d/x", "rename /d/x /d/y")
 *
 * Only for the tests; the programs never load it. One process at a time
 * counts for itself (a child started by the program counts on its own).
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

/* dlsym hands back an object pointer; POSIX makes it the function. */
#define REAL(name) (__extension__(__typeof__(&name))dlsym(RTLD_NEXT, #name))

static const char* Under;
static size_t UnderLen;
static long FailAt;
static int Kill;
static const char* Make;
static const char* CountFile;
static long Calls;
static FILE* Log;

static void WriteCount(void) {
  if (CountFile == NULL) return;
  FILE* f = fopen(CountFile, "w");
  if (f == NULL) return;
  fprintf(f, "%ld\n", Calls);
  fclose(f);
}

__attribute__((constructor)) static void Setup(void) {
  Under = getenv("FWD_FAULT_UNDER");
  UnderLen = Under ? strlen(Under) : 0;
  const char* at = getenv("FWD_FAULT_AT");
  FailAt = at ? strtol(at, NULL, 10) : 0;
  Kill = getenv("FWD_FAULT_KILL") != NULL && getenv("FWD_FAULT_KILL")[0] != '\0';
  Make = getenv("FWD_FAULT_MAKE");
  if (Make && Make[0] == '\0') Make = NULL;
  CountFile = getenv("FWD_FAULT_COUNT");
  if (CountFile && CountFile[0] == '\0') CountFile = NULL;
  const char* log = getenv("FWD_FAULT_LOG");
  if (log && log[0] != '\0') Log = fopen(log, "a");
  atexit(WriteCount);
}

/* The absolute form of path (relative to the working directory). */
static void Absolute(const char* path, char* full, size_t size) {
  full[0] = '\0';
  if (path == NULL) return;
  if (path[0] == '/') {
    snprintf(full, size, "%s", path);
    return;
  }
  if (getcwd(full, size - 1) == NULL) return;
  const size_t n = strlen(full);
  snprintf(full + n, size - n, "/%s", path);
}

static int Counts(const char* full) {
  return UnderLen > 0 && strncmp(full, Under, UnderLen) == 0 && (full[UnderLen] == '/' || full[UnderLen] == '\0');
}

static void Note(const char* call, const char* path, const char* path2) {
  if (Log == NULL) return;
  fprintf(Log, path2 ? "%s %s %s\n" : "%s %s\n", call, path, path2);
  fflush(Log);
}

/* Whether a call on the file fd counts (noted in the log when it does). */
static int FdCounts(const char* call, int fd) {
  if (UnderLen == 0 || fd < 0) return 0;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  if (!Counts(path)) return 0;
  Note(call, path, NULL);
  return 1;
}

/* Whether a call naming path (and from, for a rename or link) counts. */
static int PathCounts(const char* call, const char* from, const char* path) {
  char full[4096], fullFrom[4096];
  Absolute(path, full, sizeof full);
  if (!Counts(full)) return 0;
  if (from) Absolute(from, fullFrom, sizeof fullFrom);
  Note(call, from ? fullFrom : full, from ? full : NULL);
  return 1;
}

/* 1 when this call is to fail (errno set); kills the process when asked. */
static int Fault(int counts, int err) {
  if (!counts) return 0;
  ++Calls;
  if (FailAt <= 0 || Calls != FailAt) return 0;
  if (Kill) raise(SIGKILL);
  if (Make) {
    const int saved = errno;
    const int fd = open(Make, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      REAL(write)(fd, "someone else's", 14);
      close(fd);
    }
    errno = saved;
    return 0;
  }
  errno = err;
  return 1;
}


ssize_t write(int fd, const void* buf, size_t count) {
  if (Fault(FdCounts("write", fd), ENOSPC)) return -1;
  return REAL(write)(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  if (Fault(FdCounts("pwrite", fd), ENOSPC)) return -1;
  return REAL(pwrite)(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  if (Fault(FdCounts("pwrite64", fd), ENOSPC)) return -1;
  return REAL(pwrite64)(fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  if (Fault(FdCounts("writev", fd), ENOSPC)) return -1;
  return REAL(writev)(fd, iov, iovcnt);
}

int fsync(int fd) {
  if (Fault(FdCounts("fsync", fd), EIO)) return -1;
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  if (Fault(FdCounts("fdatasync", fd), EIO)) return -1;
  return REAL(fdatasync)(fd);
}

int ftruncate(int fd, off_t length) {
  if (Fault(FdCounts("ftruncate", fd), EIO)) return -1;
  return REAL(ftruncate)(fd, length);
}

int rename(const char* from, const char* to) {
  if (Fault(PathCounts("rename", from, to), EIO)) return -1;
  return REAL(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (Fault(toDir == AT_FDCWD && PathCounts("rename", from, to), EIO)) return -1;
  return REAL(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (Fault(toDir == AT_FDCWD && PathCounts("rename", from, to), EIO)) return -1;
  return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  if (Fault(PathCounts("link", from, to), EIO)) return -1;
  return REAL(link)(from, to);
}

int symlink(const char* target, const char* path) {
  if (Fault(PathCounts("symlink", NULL, path), EIO)) return -1;
  return REAL(symlink)(target, path);
}

int mkdir(const char* path, mode_t mode) {
  if (Fault(PathCounts("mkdir", NULL, path), ENOSPC)) return -1;
  return REAL(mkdir)(path, mode);
}
