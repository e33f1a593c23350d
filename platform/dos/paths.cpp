// DOS paths on the host file system: drive mapping, case-insensitive
// component matching, refusal of paths that leave a drive, and the
// remote-drive query.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dosinternal.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of dir whose name equals name without regard to ASCII case: an
// exact spelling first, else the first in byte order. "" when none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  if (lstat(JoinHost(dir, name).c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (DosEqualNoCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

// Splits on both separators, dropping empty and "." components. False when a
// ".." is met.
bool SplitComponents(std::string_view rest, std::vector<std::string>& parts) {
  std::string cur;
  auto flush = [&]() {
    if (cur == "..") return false;
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    cur.clear();
    return true;
  };
  for (char c : rest) {
    if (IsSeparator(c)) {
      if (!flush()) return false;
    } else {
      cur.push_back(c);
    }
  }
  return flush();
}

// The target of the symbolic link at path, made absolute against the
// link's own directory; "" when path is not a link.
std::string LinkTarget(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return "";
  const std::string target(buf, static_cast<std::size_t>(n));
  if (target.front() == '/') return target;
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

// True when path (resolved through its deepest existing ancestor) lies
// within root. Both are made canonical, so a symbolic link that points out
// of the drive is seen for what it is; a dangling link is judged by where
// it points, since opening it would create its target.
bool StaysWithin(const std::string& root, const std::string& path, int depth = 0) {
  if (depth > 40) return false;  // a loop of links
  char rootReal[PATH_MAX];
  if (realpath(root.c_str(), rootReal) == nullptr) return false;
  std::string probe = path;
  std::string tail;
  char real[PATH_MAX];
  while (realpath(probe.c_str(), real) == nullptr) {
    struct stat st;
    if (lstat(probe.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      const std::string target = LinkTarget(probe);
      return !target.empty() && StaysWithin(root, target + tail, depth + 1);
    }
    const std::size_t slash = probe.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    tail = probe.substr(slash) + tail;
    probe.erase(slash);
  }
  const std::string r = rootReal;
  const std::string p = std::string(real) + tail;
  if (p == r) return true;
  const std::string prefix = (r == "/") ? r : r + "/";
  return p.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool DosEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string DosDriveDirectory(char drive) {
  if (drive == 0) drive = 'C';
  drive = UpperAscii(drive);
  if (drive < 'A' || drive > 'Z') return "";
  const char* map = std::getenv("FWD_DRIVES");
  if (map != nullptr) {
    // "C=/srv/fas;N=/mnt/office": the last entry for a letter wins.
    std::string found;
    std::string_view m = map;
    while (!m.empty()) {
      const std::size_t semi = m.find(';');
      std::string_view entry = m.substr(0, semi);
      m = semi == std::string_view::npos ? std::string_view() : m.substr(semi + 1);
      while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
      if (entry.size() >= 3 && UpperAscii(entry[0]) == drive && entry[1] == '=') {
        found = std::string(entry.substr(2));
        while (!found.empty() && found.back() == ' ') found.pop_back();
      }
    }
    if (!found.empty()) {
      if (found.front() != '/') found = JoinHost(CurrentDirectory(), found);
      return found;
    }
  }
  // Drive C is the current directory unless mapped elsewhere.
  return drive == 'C' ? CurrentDirectory() : "";
}

int DosMapPath(std::string_view dosPath, std::string& hostPath) {
  hostPath.clear();
  std::string_view p = dosPath;
  while (!p.empty() && (p.back() == ' ' || p.back() == '\0')) p.remove_suffix(1);
  if (p.empty() || p.find('\0') != std::string_view::npos) return DOSERR_BAD_FILE_NAME;

  std::vector<std::string> parts;
  if (p.front() == '/') {
    // A host path from the host's own environment: used as it stands.
    if (!SplitComponents(p, parts)) return DOSERR_PATH_NOT_FOUND;
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    hostPath = out.empty() ? "/" : out;
    return 0;
  }

  std::string base;
  std::string_view rest = p;
  if (p.size() >= 2 && p[1] == ':') {
    const char letter = UpperAscii(p[0]);
    if (letter < 'A' || letter > 'Z') return DOSERR_BAD_FILE_NAME;
    base = DosDriveDirectory(letter);
    rest = p.substr(2);
  } else if (IsSeparator(p.front())) {
    base = DosDriveDirectory('C');
  } else {
    base = CurrentDirectory();
  }
  if (base.empty()) return DOSERR_PATH_NOT_FOUND;
  struct stat st;
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DOSERR_PATH_NOT_FOUND;
  if (!SplitComponents(rest, parts)) return DOSERR_PATH_NOT_FOUND;

  std::string cur = base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string entry = FindEntry(cur, parts[i]);
    if (entry.empty()) {
      if (!last) return DOSERR_PATH_NOT_FOUND;
      cur = JoinHost(cur, parts[i]);  // a new file keeps the name as given
      break;
    }
    cur = JoinHost(cur, entry);
    if (!last && (stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return DOSERR_PATH_NOT_FOUND;
  }
  if (!StaysWithin(base, cur)) return DOSERR_PATH_NOT_FOUND;
  hostPath = cur;
  return 0;
}

namespace {

// File systems that are reached over a network.
bool IsNetworkFileSystem(long type) {
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFUL) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564CUL:      // NCP
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x6B414653UL:  // kAFS
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x0BD00BD0UL:  // Lustre
    case 0x47504653UL:  // GPFS
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DosDriveRemote(int drive) {
  char letter;
  if (drive == 0) {
    letter = 'C';
  } else if (drive >= 1 && drive <= 26) {
    letter = static_cast<char>('A' + drive - 1);
  } else {
    return false;
  }
  if (const char* listed = std::getenv("FWD_REMOTE_DRIVES")) {
    for (const char* c = listed; *c != '\0'; ++c) {
      if (UpperAscii(*c) == letter) return true;
    }
  }
  const std::string dir = DosDriveDirectory(letter);
  if (dir.empty()) return false;
  struct statfs fs;
  if (statfs(dir.c_str(), &fs) != 0) return false;
  return IsNetworkFileSystem(static_cast<long>(fs.f_type));
}
