// fastool entity: a new, empty entity file with its header and book records.
#include <cstdio>

#include "database/runtime/trace.h"
#include "tools/fastool/fastool.h"

namespace {

void Help() {
  std::printf(
      "usage: fastool entity FILE --name NAME --year-end YYYY-MM-DD [--tax-id ID]\n"
      "                      [--whole-units] [--kind CODE] [--books FD,BK,AM]\n"
      "Creates the entity file FILE (an entity's fixed-asset file, named FA + the\n"
      "entity number + .BTV in the entity data directory) with its header and one\n"
      "book record per book. --year-end is the end of the current fiscal year; the\n"
      "year before it counts as the last closed one. --whole-units keeps the\n"
      "entity's amounts in whole units instead of cents. An existing file is refused.\n");
}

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
  ToolArgs a;
  std::string message;
  if (!ParseToolArgs(args, {"--name", "--year-end", "--tax-id", "--kind", "--books"}, {"--whole-units", "--help", "-h"},
                     a, message)) {
    ToolReason("entity", message);
    return 2;
  }
  if (a.Has("--help")) {
    Help();
    return 0;
  }
  if (a.Positional.size() != 1) {
    ToolReason("entity", "give exactly one entity file (see --help)");
    return 2;
  }
  NewEntity e;
  e.Name = a.Get("--name");
  if (e.Name.empty()) {
    ToolReason("entity", "--name is required");
    return 2;
  }
  if (!ParseToolDate(a.Get("--year-end"), e.YearEnd)) {
    ToolReason("entity", "--year-end needs a date as YYYY-MM-DD");
    return 2;
  }
  e.TaxId = a.Get("--tax-id");
  e.Kind = a.Get("--kind");
  e.WholeUnits = a.Has("--whole-units");
  if (a.Options.count("--books")) e.Books = SplitList(a.Get("--books"));
  const std::string path = HostAbsolute(a.Positional[0]);
  if (CreateNewEntity(path, e, message) != 0) {
    ToolReason("entity", message);
    return 1;
  }
  std::printf("%s: entity \"%s\", fiscal year ending %s, books", path.c_str(), e.Name.c_str(),
              a.Get("--year-end").c_str());
  for (const std::string& b : e.Books) std::printf(" %s", b.c_str());
  std::printf("\n");
  return 0;
}
