// fastool entity: a new, empty entity file with its header and book records.
#include <cstdio>

#include "database/runtime/trace.h"
#include "tools/fastool/fastool.h"
#include "util/cli.h"

namespace {

const char* const kEntityUsage =
    "usage: fastool entity FILE --name NAME --year-end YYYY-MM-DD [--tax-id ID]\n"
    "                      [--whole-units] [--kind CODE] [--books FD,BK,AM]";
const char* const kEntityDescription =
    "Creates the entity file FILE (an entity's fixed-asset file, named FA + the\n"
    "entity number + .BTV in the entity data directory) with its header and one\n"
    "book record per book. --year-end is the end of the current fiscal year; the\n"
    "year before it counts as the last closed one. --whole-units keeps the\n"
    "entity's amounts in whole units instead of cents. An existing file is refused.\n";

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  for (char c : text + ",") {
    if (c == ',') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else if (c != ' ') {
      item += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace

int CmdEntity(const std::vector<std::string>& args) {
  TRACEPROC("FASTOOL/CmdEntity%");
  auto app = CliApp("fastool entity", kEntityUsage, kEntityDescription);
  std::string file, yearEnd, books;
  NewEntity e;
  app->add_option("FILE", file, "the entity file to create")->required();
  app->add_option("--name", e.Name, "the entity's name")->required();
  app->add_option("--year-end", yearEnd, "the end of the current fiscal year, YYYY-MM-DD");
  app->add_option("--tax-id", e.TaxId, "the entity's tax identification number");
  app->add_option("--kind", e.Kind, "the entity's kind code");
  app->add_option("--books", books, "the book codes, book 1 first (default FD,BK,AM)");
  app->add_flag("--whole-units", e.WholeUnits, "amounts in whole units instead of cents");
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  if (!ParseToolDate(yearEnd, e.YearEnd)) return CliUsageError(*app, "--year-end needs a date as YYYY-MM-DD");
  if (app->count("--books")) e.Books = SplitList(books);
  const std::string path = HostAbsolute(file);
  std::string message;
  if (CreateNewEntity(path, e, message) != 0) {
    ToolReason("entity", message);
    return 1;
  }
  std::printf("%s: entity \"%s\", fiscal year ending %s, books", path.c_str(), e.Name.c_str(),
              yearEnd.c_str());
  for (const std::string& b : e.Books) std::printf(" %s", b.c_str());
  std::printf("\n");
  return 0;
}
