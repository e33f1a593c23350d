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
#include <fstream>

#include "database/calctables.h"
#include "database/runtime/trace.h"
#include "platform/chain/program.h"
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
    "SOURCE-DATA is the data folder of the source tree (found from the program's\n"
    "own directory when not given). A DIR that exists and is not empty is refused;\n"
    "--force replaces it with a fresh installation.\n";

// The source tree's data folder, searched upward from the program directory.
std::string FindDataDir() {
  TRACEPROC("FASTOOL/FindDataDir$");
  fs::path dir = RunningProgramDirectory();
  for (int up = 0; up < 5 && !dir.empty(); ++up) {
    if (fs::exists(dir / "data" / "calctables" / "tables.csv")) return (dir / "data").string();
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return "";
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

bool WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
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
  fs::remove_all(old, ec);
  std::printf("sample installation in %s\n  . %s/fwd.env && cd %s && outbatch\n", dir.c_str(), dir.c_str(),
              dir.c_str());
  return 0;
}
