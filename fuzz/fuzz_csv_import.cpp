// The asset import: any bytes as the CSV file, into an entity of three
// books; a success or a refusal with a reason, never a crash, and a refused
// import leaves the entity as it was.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/entity.h"
#include "database/entitybuild.h"
#include "fuzz_support.h"
#include "tools/fastool/fastool.h"

namespace {
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& drive = fwdfuzz::Drive();
  static const std::string tables = std::getenv("FWD_FUZZ_TABLES") ? std::getenv("FWD_FUZZ_TABLES") : "";
  static const std::string empty = [&] {
    const std::string path = drive + "/FAEMPTY.BTV";
    std::remove(path.c_str());
    NewEntity e;
    e.Name = "FUZZ ENTITY";
    e.YearEnd = 12311995;
    e.Books = {"FD", "BK", "AM"};
    std::string message;
    if (CreateNewEntity(path, e, message) != 0) __builtin_trap();
    return ReadHost(path);
  }();
  const std::string entity = drive + "/FA1.BTV";
  fwdfuzz::WriteHost(entity, reinterpret_cast<const uint8_t*>(empty.data()), empty.size());
  fwdfuzz::WriteHost(drive + "/assets.csv", data, size);
  ImportOptions options;
  options.TablesPath = tables;
  std::vector<std::string> warnings;
  int imported = 0;
  std::string message;
  if (ImportAssets(entity, drive + "/assets.csv", options, warnings, imported, message) != 0 &&
      ReadHost(entity) != empty)
    __builtin_trap();  // a refused import changed the entity
  return 0;
}
