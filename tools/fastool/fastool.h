// The installation tool's subcommands. Each takes the arguments after its
// name and returns the process exit status (0 = done); a failure prints a
// one-line reason on stderr.
#pragma once
#include <string>
#include <vector>

using FastoolCommand = int (*)(const std::vector<std::string>& args);

struct FastoolEntry {
  const char* name;
  FastoolCommand run;
  const char* summary;  // one line for "fastool --help"
};

// fastool calctables: writes the calculation tables file from its sources.
int CmdCalcTables(const std::vector<std::string>& args);
