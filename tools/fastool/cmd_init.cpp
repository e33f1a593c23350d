// fastool init: a complete sample installation in a directory.
//
//   DIR/01fdsc                 system control file (workstation without WSID)
//   DIR/fwd.env                drive map and common block, to source
//   DIR/FAS/PROG/              program directory (C:\FAS\PROG\): links to the
//                              programs, CALCTB95, ERRHLP95, FAHLPQ95
//   DIR/FAS/ENTITY/FA001.BTV   entity 001, the sample assets
//   DIR/FAS/DATA/              data directory: report data files
//
// The installation is built in a new directory beside DIR and put in DIR's
// place only when it is complete, so a failed init leaves nothing behind.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "database/calctables.h"
#include "database/runtime/trace.h"
#include "platform/chain/program.h"
#include "platform/dos/dos.h"
#include "platform/hostfile/hostfile.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"
#include "ui/helpbuild.h"

namespace {

namespace fs = std::filesystem;

// The sample entity: its number, header and the fiscal year its assets are
// kept in.
const char* const kEntityNumber = "001";
const char* const kEntityName = "SAMPLE MANUFACTURING COMPANY";
const char* const kTaxId = "12-3456789";
const int32_t kYearEnd = 12311995;
const char* const kTablesSuffix = "95";  // tax year of the calculation tables

// The system control items of the sample installation.
struct Item {
  int No;
  const char* Value;
};
const Item kItems[] = {
    {1, "1.0"},       {6, "FA"},     {7, "95"},   {8, "001"},     {18, "FA"},
    {50, "FAS\\"},    {51, "PROG"},  {52, "C"},   {53, "FAS\\"},  {54, "ENTITY"},
    {55, "C"},        {59, "FAS"},   {60, "\\DATA"}, {61, "C"},   {151, "SAMPLE FIX"},
    {152, "ED ASSET S"}, {153, "YSTEM"},
};

const char* const kPrograms[] = {"fwdsched", "outbatch", "spoolout", "fastool"};

const char* const kInitUsage =
    "usage: fastool init DIR [--data SOURCE-DATA] [--force]";
const char* const kInitDescription =
    "Creates a complete sample installation in DIR: the system control file, the\n"
    "drive map (DIR/fwd.env, to source), the program, entity and data directories,\n"
    "the calculation tables file and the help files built from their sources, and\n"
    "the sample entity 001 imported from SOURCE-DATA/sample/assets.csv.\n"
    "SOURCE-DATA is the data folder (when not given: the installed one,\n"
    "PREFIX/share/fwdsched/data, else the source tree's). A DIR that exists and is\n"
    "not empty is refused; --force replaces it with a fresh installation, unless\n"
    "it holds entity files other than the untouched sample (a user's entities are\n"
    "never replaced).\n";

// The data folder (calctables, help, sample): installed beside the
// programs (PREFIX/share/fwdsched/data for PREFIX/bin), else the source
// tree's, searched upward from the program directory, else the source tree
// this program was built from (a build directory anywhere).
std::string FindDataDir() {
  TRACEPROC("FASTOOL/FindDataDir$");
  auto usable = [](const fs::path& d) { return fs::exists(d / "calctables" / "tables.csv"); };
  const fs::path bin = RunningProgramDirectory();
  const fs::path installed = bin.parent_path() / "share" / "fwdsched" / "data";
  if (!bin.empty() && usable(installed)) return installed.string();
  fs::path dir = bin;
  for (int up = 0; up < 5 && !dir.empty(); ++up) {
    if (usable(dir / "data")) return (dir / "data").string();
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
#ifdef FWD_SOURCE_DATA_DIR
  if (usable(FWD_SOURCE_DATA_DIR)) return FWD_SOURCE_DATA_DIR;
#endif
  return "";
}

// The mark of an installation made by init: its sample entity file is the
// one init made as long as it is not newer than the mark.
const char* const kSampleMark = ".fwd-sample";

// The entity files of dir that are not the untouched sample entity: a user's
// entities, which --force must not replace.
std::vector<std::string> UserEntities(const fs::path& dir) {
  TRACEPROC("FASTOOL/UserEntities");
  std::vector<std::string> found;
  std::error_code ec;
  const fs::path entities = dir / "FAS" / "ENTITY";
  if (!fs::is_directory(entities, ec)) return found;
  const std::string sample = std::string("FA") + kEntityNumber + ".BTV";
  const fs::path mark = dir / kSampleMark;
  for (const fs::directory_entry& e : fs::directory_iterator(entities, ec)) {
    const std::string name = e.path().filename().string();
    // Entity files end in .BTV; their lock and journal files are no entities.
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".BTV") != 0) continue;
    if (name == sample && (!fs::exists(mark, ec) || fs::last_write_time(e.path(), ec) <= fs::last_write_time(mark, ec)))
      continue;
    found.push_back(name);
  }
  return found;
}

std::string ControlBlock() {
  TRACEPROC("FASTOOL/ControlBlock$");
  std::string block(3000, ' ');
  for (const Item& it : kItems) {
    std::string v = it.Value;
    v.resize(10, ' ');
    block.replace(static_cast<size_t>(it.No - 1) * 10, 10, v);
  }
  return block;
}

// Written whole and synced to the disk (under a name of its own, renamed).
bool WriteText(const fs::path& p, const std::string& text) { return DosWriteWhole(p.string(), text) == 0; }

// Syncs every directory of the staged tree, the deepest first, so that each
// name made in it (files, links, directories) is on the disk before the tree
// is put in place. 0, or the errno of the first failure.
int SyncTree(const fs::path& root) {
  std::error_code ec;
  std::vector<fs::path> dirs = {root};
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) dirs.push_back(it->path());
  if (ec) return ec.value();
  for (auto d = dirs.rbegin(); d != dirs.rend(); ++d)
    if (const int err = HostFileSyncDirectory(d->string()); err != 0) return err;
  return 0;
}

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Builds the installation in stage, for its final place dir.
bool Build(const fs::path& stage, const fs::path& dir, const fs::path& data, std::string& message) {
  TRACEPROC("FASTOOL/InitBuild%");
  std::error_code ec;
  for (const char* d : {"FAS/PROG", "FAS/ENTITY", "FAS/DATA"}) fs::create_directories(stage / d, ec);
  if (ec) {
    message = "cannot create the directories: " + ec.message();
    return false;
  }
  if (!WriteText(stage / "01fdsc", ControlBlock())) {
    message = "cannot write the system control file";
    return false;
  }
  const std::string env =
      "# The sample installation's environment: source it (. " + (dir / "fwd.env").string() +
      ")\n# and run the programs in " + dir.string() +
      ".\n# Drive C is this directory; the common block lies in it.\n"
      "export FWD_DRIVES=" + ShellQuoted("C=" + dir.string()) + "\nexport FWD_COMMON=" +
      ShellQuoted((dir / "COMMON.JSON").string()) + "\nexport PATH=" + ShellQuoted((dir / "FAS/PROG").string()) +
      ":\"$PATH\"\n"
      "# Its control file 01fdsc is the one of a workstation without an identifier.\nunset WSID\n";
  if (!WriteText(stage / "fwd.env", env)) {
    message = "cannot write fwd.env";
    return false;
  }
  const fs::path prog = stage / "FAS/PROG";
  // The calculation tables file.
  std::vector<CalcTableBlock> blocks;
  if (ReadCalcTableSources((data / "calctables").string(), blocks, message) != 0) return false;
  const std::vector<uint8_t> image = BuildCalcTablesImage(blocks);
  const std::string tables = (prog / (std::string("CALCTB") + kTablesSuffix)).string();
  if (image.empty() || WriteCalcTablesFile(tables, image) != 0) {
    message = "cannot write the calculation tables file";
    return false;
  }
  // The help files: the exception screen's and the dialogs'.
  struct HelpFile {
    const char* Source;
    std::string Name;
  };
  const HelpFile helps[] = {{"errhlp.txt", std::string("ERRHLP") + kTablesSuffix},
                            {"hlpq.txt", std::string("FAHLPQ") + kTablesSuffix}};
  for (const HelpFile& h : helps) {
    std::string m;
    if (BuildHelpFile((data / "help" / h.Source).string(), (prog / h.Name).string(), m) != 0) {
      message = "help file " + h.Name + ": " + m;
      return false;
    }
  }
  // Links to the programs of this build.
  const fs::path bin = RunningProgramDirectory();
  for (const char* p : kPrograms) {
    if (!fs::exists(bin / p)) {
      if (std::string(p) == "fwdsched") {
        message = "the report program fwdsched is not beside fastool in " + bin.string();
        return false;
      }
      continue;
    }
    fs::create_symlink(bin / p, prog / p, ec);
    if (ec) {
      message = std::string("cannot link ") + p + ": " + ec.message();
      return false;
    }
  }
  // The sample entity.
  const std::string entity = (stage / "FAS/ENTITY" / (std::string("FA") + kEntityNumber + ".BTV")).string();
  NewEntity e;
  e.Name = kEntityName;
  e.TaxId = kTaxId;
  e.YearEnd = kYearEnd;
  if (CreateNewEntity(entity, e, message) != 0) return false;
  ImportOptions options;
  options.TablesPath = tables;
  std::vector<std::string> warnings;
  int imported = 0;
  if (ImportAssets(entity, (data / "sample" / "assets.csv").string(), options, warnings, imported, message) != 0) {
    message = "sample assets: " + FromCodePage437(message);
    return false;
  }
  for (const std::string& w : warnings)
    std::fprintf(stderr, "fastool init: warning: %s\n", FromCodePage437(w).c_str());
  std::printf("sample entity %s: %d assets\n", kEntityNumber, imported);
  if (!WriteText(stage / kSampleMark, "made by fastool init; the sample entity is untouched while it is not newer\n")) {
    message = "cannot write " + std::string(kSampleMark);
    return false;
  }
  return true;
}

}  // namespace

int CmdInit(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdInit%");
  auto app = CliApp("fastool init", kInitUsage, kInitDescription);
  std::string dirArg, dataArg;
  bool force = false;
  app->add_option("DIR", dirArg, "the installation directory to create")->required();
  app->add_option("--data", dataArg, "the source data folder (calctables, help, sample)");
  app->add_flag("--force", force, "replace a DIR that is not empty");
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  std::string message;
  const fs::path dir = HostAbsolute(dirArg);
  std::error_code ec;
  const bool exists = fs::exists(dir, ec);
  if (exists && !fs::is_directory(dir, ec)) {
    ToolReason("init", dir.string() + " exists and is not a directory");
    return 1;
  }
  const bool empty = !exists || fs::is_empty(dir, ec);
  if (!empty && !force) {
    ToolReason("init", dir.string() + " exists and is not empty (--force replaces it)");
    return 1;
  }
  // A user's own entities are never replaced, not even with --force.
  const std::vector<std::string> own = UserEntities(dir);
  if (!own.empty()) {
    std::string names;
    for (const std::string& n : own) names += (names.empty() ? "" : ", ") + n;
    ToolReason("init", dir.string() + " holds entity files that are not the untouched sample (" + names +
                           "); it is not replaced. Keep your entities in an installation of your own "
                           "(fastool init OTHER-DIR), or move them away first");
    return 1;
  }
  const fs::path data = !dataArg.empty() ? fs::path(HostAbsolute(dataArg)) : fs::path(FindDataDir());
  if (data.empty() || !fs::exists(data / "calctables" / "tables.csv")) {
    ToolReason("init", "the source data folder (calctables, help, sample) was not found; give it with --data");
    return 1;
  }
  fs::create_directories(dir.parent_path(), ec);
  const fs::path stage = dir.string() + ".init-new";
  const fs::path old = dir.string() + ".init-old";
  fs::remove_all(stage, ec);
  fs::remove_all(old, ec);
  if (!Build(stage, dir, data, message)) {
    fs::remove_all(stage, ec);
    ToolReason("init", message + "; nothing was installed");
    return 1;
  }
  if (const int err = SyncTree(stage); err != 0) {
    fs::remove_all(stage, ec);
    ToolReason("init", "cannot write the installation to the disk (" + HostFileErrorText(err) +
                           "); nothing was installed");
    return 1;
  }
  // Into place: the old directory (if any) aside first, then the new one in.
  if (exists) fs::rename(dir, old, ec);
  if (!ec) fs::rename(stage, dir, ec);
  if (ec) {
    const std::string reason = ec.message();
    if (exists && !fs::exists(dir)) fs::rename(old, dir, ec);
    fs::remove_all(stage, ec);
    ToolReason("init", "cannot put the installation in place: " + reason);
    return 1;
  }
  // The renames reach the disk with the parent directory; the old tree is
  // removed only after that.
  HostFileSyncDirectory(dir.parent_path().string());
  fs::remove_all(old, ec);
  std::printf("sample installation in %s\n  . %s/fwd.env && cd %s && outbatch\n", dir.c_str(), dir.c_str(),
              dir.c_str());
  return 0;
}
