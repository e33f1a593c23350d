// The suite's command-line conventions on CLI11 (see cli.h).
#include "util/cli.h"

#include <cstdio>

const char* const kSuiteVersion = "FWDSCHED 1.0";

namespace {

// --help: the program's own usage lines and prose, then the options and
// positionals CLI11 knows, each with its description.
class SuiteFormatter : public CLI::Formatter {
 public:
  SuiteFormatter(std::string usage, std::string description)
      : Usage_(std::move(usage)), Description_(std::move(description)) {}

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
    std::string out = Usage_;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += Description_;
    if (!Description_.empty() && out.back() != '\n') out += '\n';
    const std::string positionals = make_positionals(app);
    const std::string groups = make_groups(app, mode);
    if (!positionals.empty() || !groups.empty()) out += positionals + groups;
    return out;
  }

 private:
  std::string Usage_, Description_;
};

// The option name an error message of CLI11 begins with ("--device: ...").
std::string LeadingName(const std::string& what) {
  const size_t colon = what.find(':');
  return colon == std::string::npos ? std::string() : what.substr(0, colon);
}

// The reason of a parse error in the suite's words.
std::string ReasonOf(const CLI::ParseError& e) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    const std::string name = LeadingName(what);
    if (!name.empty() && name.rfind("-", 0) == 0) return "option " + name + " needs a value";
  }
  return what;
}

}  // namespace

std::unique_ptr<CLI::App> CliApp(const std::string& name, const std::string& usage, const std::string& description) {
  auto app = std::make_unique<CLI::App>(description, name);
  app->formatter(std::make_shared<SuiteFormatter>(usage, description));
  app->set_version_flag("--version", kSuiteVersion, "the suite's version");
  app->set_help_flag("-h,--help", "this text");
  // Unknown arguments are named by CliParse in the suite's words.
  app->allow_extras();
  return app;
}

int CliUsageError(const CLI::App& app, const std::string& reason) {
  std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), reason.c_str());
  return EXIT_USAGE;
}

int CliParse(CLI::App& app, const std::vector<std::string>& args) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", kSuiteVersion);
    return 0;
  } catch (const CLI::ParseError& e) {
    return CliUsageError(app, ReasonOf(e));
  }
  const std::vector<std::string> extra = app.remaining();
  if (!extra.empty()) {
    const std::string& first = extra.front();
    if (first.size() > 1 && first[0] == '-')
      return CliUsageError(app, "unknown option \"" + first.substr(0, first.find('=')) + "\"");
    return CliUsageError(app, "unexpected argument \"" + first + "\"");
  }
  return -1;
}

int CliParse(CLI::App& app, int argc, char** argv) {
  return CliParse(app, std::vector<std::string>(argv + 1, argv + argc));
}
