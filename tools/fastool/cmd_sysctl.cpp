// fastool sysctl: reads and sets the items of a system control file (300
// items of 10 characters in its first 3000 bytes).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"

namespace {

const char* const kSysctlUsage =
    "usage: fastool sysctl FILE get N\n"
    "       fastool sysctl FILE set N VALUE";
const char* const kSysctlDescription =
    "Shows item N (1 to 300) of the system control file FILE without its trailing\n"
    "blanks, or stores VALUE (at most 10 characters, padded with blanks) into it.\n"
    "A missing file is created by set, with every other item blank.\n";

bool ItemNumber(const std::string& text, int& n) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  n = std::stoi(text);
  return n >= 1 && n <= 300;
}

}  // namespace

int CmdSysctl(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdSysctl%");
  auto app = CliApp("fastool sysctl", kSysctlUsage, kSysctlDescription);
  std::vector<std::string> words;
  app->add_option("FILE ACTION ITEM [VALUE]", words, "the file, get or set, the item number and the value to set");
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  const bool get = words.size() == 3 && words[1] == "get";
  const bool set = words.size() == 4 && words[1] == "set";
  int n = 0;
  if ((!get && !set) || !ItemNumber(words[2], n))
    return CliUsageError(*app, "give FILE get N or FILE set N VALUE, N from 1 to 300");
  const std::string path = HostAbsolute(words[0]);
  std::string block;
  {
    // Only a file that is not there starts blank: one that exists but
    // cannot be read is never replaced by a blank one.
    std::error_code ec;
    const bool missing = !std::filesystem::exists(path, ec) && !ec;
    std::ifstream in(path, std::ios::binary);
    if (!in && (get || !missing)) {
      ToolReason("sysctl", "cannot read " + path);
      return 1;
    }
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      if (in.bad()) {
        ToolReason("sysctl", "cannot read " + path);
        return 1;
      }
      block = ss.str();
    }
  }
  if (block.size() < 3000) block.resize(3000, ' ');
  const size_t at = static_cast<size_t>(n - 1) * 10;
  if (get) {
    std::string item = block.substr(at, 10);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    std::printf("%s\n", FromCodePage437(item).c_str());
    return 0;
  }
  std::string value = ToCodePage437(words[3]);
  // Item 8 is the entity number, written with three digits: "2" means
  // entity "002" (file FA002.BTV), not a file FA2.BTV.
  if (n == 8 && !value.empty() && value.size() < 3 && value.find_first_not_of("0123456789") == std::string::npos) {
    value = std::string(3 - value.size(), '0') + value;
    std::fprintf(stderr, "fastool sysctl: item 8 (the entity number) stored as %s\n", value.c_str());
  }
  if (value.size() > 10) return CliUsageError(*app, "an item holds at most 10 characters");
  std::string item = value;
  item.resize(10, ' ');
  block.replace(at, 10, item);
  // Written beside the file under a name of its own, synced and renamed, so
  // a failed write leaves the old one.
  if (const int err = DosWriteWhole(path, block); err != 0) {
    ToolReason("sysctl", "cannot write " + path + " (error " + std::to_string(err) + ")");
    return 1;
  }
  return 0;
}
