// fastool calctables: reads the readable sources of the calculation tables
// (a manifest tables.csv and one CSV file per table) and writes the binary
// calculation tables file the program reads at start-up.
#include <cstdio>
#include <string>
#include <vector>

#include "database/calctables.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"

namespace {

const char* const kCalctablesUsage =
    "usage: fastool calctables [--source DIR] [--output FILE]";
const char* const kCalctablesDescription =
    "Writes the calculation tables file FILE (default CALCTB in the current directory)\n"
    "from the table sources in DIR (default data/calctables): the manifest tables.csv\n"
    "and the table files it names. Every value is checked against its table's type and\n"
    "shape; on any fault nothing is written and the file and line are named.\n"
    "Paths may be DOS paths (drives mapped by FWD_DRIVES) or host paths from \"/\".\n";

}  // namespace

int CmdCalcTables(const std::vector<std::string>& args) {
  auto app = CliApp("fastool calctables", kCalctablesUsage, kCalctablesDescription);
  std::string source = "data/calctables";
  std::string output = "CALCTB";
  app->add_option("--source", source, "the folder of the table sources (default data/calctables)");
  app->add_option("--output", output, "the calculation tables file to write (default CALCTB)");
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  std::vector<CalcTableBlock> blocks;
  std::string message;
  int status = ReadCalcTableSources(source, blocks, message);
  if (status != 0) {
    std::fprintf(stderr, "fastool calctables: %s\n", message.c_str());
    return 1;
  }
  const std::vector<uint8_t> image = BuildCalcTablesImage(blocks);
  if (image.empty()) {
    std::fprintf(stderr, "fastool calctables: the tables do not fit the 1024-byte directory\n");
    return 1;
  }
  status = WriteCalcTablesFile(output, image);
  if (status != 0) {
    std::fprintf(stderr, "fastool calctables: cannot write %s (error %d)\n", output.c_str(), status);
    return 1;
  }
  std::printf("%s: %zu tables, %zu bytes\n", output.c_str(), blocks.size(), image.size());
  return 0;
}
