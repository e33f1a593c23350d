// Directory search for file names matching a pattern with "?" and "*".
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dosinternal.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part (name or extension). "?" matches one character, or nothing when
// only "?" and "*" follow it (the blank padding of a DOS name); "*" matches
// any run.
bool MatchPart(std::string_view pat, std::string_view name) {
  if (pat.empty()) return name.empty();
  const char p = pat.front();
  if (p == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (MatchPart(pat.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  if (name.empty()) {
    return p == '?' && MatchPart(pat.substr(1), name);
  }
  if (p == '?' || UpperAscii(p) == UpperAscii(name.front())) return MatchPart(pat.substr(1), name.substr(1));
  return false;
}

void SplitExtension(std::string_view s, std::string_view& base, std::string_view& ext) {
  const std::size_t dot = s.find_last_of('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = std::string_view();
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool DosNameMatches(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  SplitExtension(pattern, pb, pe);
  SplitExtension(name, nb, ne);
  return MatchPart(pb, nb) && MatchPart(pe, ne);
}

std::vector<std::string> DosDirList(std::string_view pattern) {
  std::vector<std::string> names;
  std::string_view p = pattern;
  while (!p.empty() && (p.back() == ' ' || p.back() == '\0')) p.remove_suffix(1);
  if (p.empty() || p.find('\0') != std::string_view::npos) return names;

  // The directory part: up to the last separator, or a bare "X:".
  const std::size_t sep = p.find_last_of("\\/");
  std::string_view dirPart;
  std::string_view namePattern = p;
  if (sep != std::string_view::npos) {
    dirPart = p.substr(0, sep + 1);
    namePattern = p.substr(sep + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dirPart = p.substr(0, 2);
    namePattern = p.substr(2);
  }
  if (namePattern.empty()) return names;

  std::string dir;
  if (dirPart.empty()) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return names;
    dir = buf;
  } else if (DosMapPath(dirPart, dir) != 0) {
    return names;
  }

  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.empty() || entry.front() == '.') continue;
    if (!DosNameMatches(namePattern, entry)) continue;
    struct stat st;
    const std::string full = dir.back() == '/' ? dir + entry : dir + "/" + entry;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(entry);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string DosDir(std::string_view pattern) {
  std::vector<std::string> names = DosDirList(pattern);
  return names.empty() ? std::string() : names.front();
}
