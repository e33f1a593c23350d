// The command line of every program of the suite, on CLI11. One set of
// conventions for all of them:
//   -h, --help     the usage on standard output, exit 0;
//   --version      the suite's version on standard output, exit 0;
//   --opt value and --opt=value alike;
//   a usage error  one line "<program>: <reason> (see --help)" on standard
//                  error, exit EXIT_USAGE (2).
// A program builds its CLI::App with CliApp, adds its options and
// positionals the CLI11 way (each with a one-line description, shown by
// --help), calls CliParse and checks the values it cannot describe to CLI11
// afterwards, reporting them with CliUsageError.
#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

constexpr int EXIT_USAGE = 2;

// The suite's version, the same for every program.
extern const char* const kSuiteVersion;

// A parser with the conventions. name begins every error line ("outbatch",
// "fastool import"); usage is the "usage: ..." line or lines; description
// the prose --help shows after them (either may end without a newline).
std::unique_ptr<CLI::App> CliApp(const std::string& name, const std::string& usage, const std::string& description);

// Parses args (the arguments after the program's or subcommand's name).
// Returns -1 when the program goes on; otherwise the exit status to end
// with (0 after --help or --version, EXIT_USAGE after a usage error, whose
// line is already on standard error).
int CliParse(CLI::App& app, const std::vector<std::string>& args);
int CliParse(CLI::App& app, int argc, char** argv);

// A usage error found after parsing (a value out of range): writes the
// line and returns EXIT_USAGE.
int CliUsageError(const CLI::App& app, const std::string& reason);
