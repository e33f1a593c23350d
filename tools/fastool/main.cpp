// fastool: the installation's tool. One subcommand per job; the table below
// is the whole dispatch (add a line per subcommand). Each subcommand parses
// its own arguments with the suite's command line (util/cli.h).
#include <cstdio>
#include <new>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fastool/fastool.h"
#include "ui/helpbuild.h"
#include "util/cli.h"

namespace {

const FastoolEntry kCommands[] = {
    {"calctables", CmdCalcTables, "write the calculation tables file from its readable sources"},
    {"helpfile", CmdHelpFile, "write a help file from its readable source"},
    {"init", CmdInit, "create a complete sample installation in a directory"},
    {"entity", CmdEntity, "create a new entity file with its header and books"},
    {"import", CmdImport, "import assets from a CSV file into an entity file"},
    {"delete", CmdDelete, "delete assets from an entity file"},
    {"records", CmdRecords, "list the records of a record-manager file"},
    {"copy", CmdCopy, "copy a record-manager file between disk and the database server, whole or not at all"},
    {"sysctl", CmdSysctl, "read or set an item of a system control file"},
};

void Usage(FILE* out) {
  std::fprintf(out, "usage: fastool <command> [options]   (fastool <command> --help for its options)\n");
  std::fprintf(out, "commands:\n");
  for (const FastoolEntry& e : kCommands) std::fprintf(out, "  %-12s %s\n", e.name, e.summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return EXIT_USAGE;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("%s\n", kSuiteVersion);
    return 0;
  }
  for (const FastoolEntry& e : kCommands)
    if (name == e.name) {
      // A command that runs out of memory has left its files as they were
      // (each writes through a transaction or a temporary file); it ends
      // with a reason instead of an abort.
      try {
        return e.run(std::vector<std::string>(argv + 2, argv + argc));
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fastool %s: out of memory; nothing was written\n", e.name);
        return 1;
      }
    }
  std::fprintf(stderr, "fastool: unknown command \"%s\" (see --help)\n", name.c_str());
  Usage(stderr);
  return EXIT_USAGE;
}
