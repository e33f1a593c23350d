// Finding and starting the next program; ending this one; process figures.
#include "platform/chain/program.h"

#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/screen/screen.h"

extern char** environ;

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool BareProgramName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c < 32 || c == 127) return false;
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  return name.find("..") == std::string_view::npos;
}

// Looks in one directory for base or base.exe (any case). 0 found, 53 none,
// 70 found but not executable.
int FindIn(const std::string& dir, const std::string& base, std::string& hostPath) {
  if (dir.empty()) return DOSERR_FILE_NOT_FOUND;
  DIR* d = opendir(dir.c_str());
  if (!d) return DOSERR_FILE_NOT_FOUND;
  std::vector<std::string> plain, withExe;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    const std::string l = Lower(n);
    if (l == base) plain.push_back(n);
    else if (l == base + ".exe") withExe.push_back(n);
  }
  closedir(d);
  // The spellings in the order the suite's names are tried.
  std::string upper = base;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  auto rank = [&](const std::string& n) { return n == base ? 0 : (n == upper ? 1 : 2); };
  std::sort(plain.begin(), plain.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  std::sort(withExe.begin(), withExe.end());
  plain.insert(plain.end(), withExe.begin(), withExe.end());
  int result = DOSERR_FILE_NOT_FOUND;
  for (const std::string& n : plain) {
    const std::string p = dir + (dir.back() == '/' ? "" : "/") + n;
    struct stat st{};
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (access(p.c_str(), X_OK) != 0) {
      result = DOSERR_PERMISSION_DENIED;
      continue;
    }
    hostPath = p;
    return 0;
  }
  return result;
}

// Address near the top of the main stack, fixed at the first measure.
uintptr_t StackTop = 0;
uintptr_t StackLow = 0;

void FixStack() {
  if (StackTop != 0) return;
  volatile char here = 0;
  StackTop = reinterpret_cast<uintptr_t>(&here);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr)
      StackLow = reinterpret_cast<uintptr_t>(addr);
    pthread_attr_destroy(&attr);
  }
  if (StackLow == 0 || StackLow >= StackTop) {
    rlimit rl{};
    size_t size = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) size = rl.rlim_cur;
    StackLow = StackTop > size ? StackTop - size : 0;
  }
}

}  // namespace

std::string RunningProgramDirectory() {
  char buf[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "";
  std::string p(buf, static_cast<size_t>(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

int FindProgram(std::string_view name, const std::string& programDir, std::string& hostPath) {
  if (!BareProgramName(name)) return DOSERR_BAD_FILE_NAME;
  std::string base = Lower(name);
  if (base.size() > 4 && base.substr(base.size() - 4) == ".exe") base.resize(base.size() - 4);
  if (base.empty()) return DOSERR_BAD_FILE_NAME;
  const int first = FindIn(programDir, base, hostPath);
  if (first == 0) return 0;
  const int second = FindIn(RunningProgramDirectory(), base, hostPath);
  if (second == 0) return 0;
  return first == DOSERR_PERMISSION_DENIED || second == DOSERR_PERMISSION_DENIED ? DOSERR_PERMISSION_DENIED
                                                                                 : DOSERR_FILE_NOT_FOUND;
}

int ExecProgram(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  std::string arg0 = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  std::fflush(nullptr);
  ScreenShutdown();
  char* argv[] = {arg0.data(), nullptr};
  WriteRunProfile();
  execve(hostPath.c_str(), argv, environ);
  const int e = errno;
  ScreenInit();
  if (e == ENOENT || e == ENOTDIR) return DOSERR_FILE_NOT_FOUND;
  if (e == EACCES || e == EPERM) return DOSERR_PERMISSION_DENIED;
  return DOSERR_PATH_FILE_ACCESS;
}

namespace {
// Reasons given while the terminal shows the screen wait for the end of the
// program: written at once they would scroll the screen away.
std::vector<std::string> PendingReasons;

void WriteReason(std::string_view reason) {
  std::fprintf(stderr, "fwdsched: %.*s\n", static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
}
}  // namespace

void ProgramReason(std::string_view reason) {
  if (reason.empty()) return;
  if (SCREENSTATE.Backend == SCREEN_BACKEND_TERMINAL) PendingReasons.emplace_back(reason);
  else WriteReason(reason);
}

void ProgramExit(int status, std::string_view reason) {
  ScreenShutdown();
  for (const std::string& r : PendingReasons) WriteReason(r);
  PendingReasons.clear();
  ProgramReason(reason);
  std::fflush(nullptr);
  std::exit(status);
}

ProcessFigures ReadProcessFigures() {
  ProcessFigures f;
  {
    std::ifstream mi("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    std::string unit;
    while (mi >> key >> kb) {
      std::getline(mi, unit);
      if (key == "MemAvailable:") {
        f.MemAvailable = kb * 1024;
        break;
      }
    }
  }
  {
    std::ifstream st("/proc/self/statm");
    int64_t size = 0, resident = 0;
    if (st >> size >> resident) f.Resident = resident * sysconf(_SC_PAGESIZE);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  f.HeapInUse = static_cast<int64_t>(m.uordblks);
  f.HeapFree = static_cast<int64_t>(m.fordblks);
#endif
  rlimit rl{};
  if (getrlimit(RLIMIT_STACK, &rl) == 0)
    f.StackLimit = rl.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<int64_t>(rl.rlim_cur);
  return f;
}

int64_t FreeStackBytes() {
  FixStack();
  volatile char here = 0;
  const uintptr_t sp = reinterpret_cast<uintptr_t>(&here);
  return sp > StackLow ? static_cast<int64_t>(sp - StackLow) : 0;
}
