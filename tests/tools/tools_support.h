// Runs of the installation's programs on files made by the test: fastool
// subcommands on a scratch directory, entity files made by "fastool entity",
// CSV files written from rows.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/installation.h"

namespace toolstest {

namespace fs = std::filesystem;

inline std::string Bin(const std::string& program) { return std::string(FWD_BIN_DIR) + "/" + program; }

// A scratch directory, removed at the end unless the test failed.
struct Scratch {
  fs::path Dir;
  explicit Scratch(const std::string& name) {
    Dir = fs::temp_directory_path() / ("fwd_tools_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  ~Scratch() {
    if (!::testing::Test::HasFailure()) fs::remove_all(Dir);
  }
  std::string Path(const std::string& rel) const { return (Dir / rel).string(); }
};

// fastool with arguments, in dir, headless.
inline fwdtest::RunResult Fastool(const std::vector<std::string>& args, const fs::path& dir) {
  return fwdtest::RunProgram(Bin("fastool"), {{"FWD_SCREEN", "headless"}, {"TESTFLAG", ""}}, dir.string(), args);
}

// A new entity of fiscal year 1995 (books FD, BK, AM unless given).
inline void MakeEntity(const Scratch& s, const std::string& file, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"entity", s.Path(file), "--name", "TEST ENTITY", "--year-end", "1995-12-31"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = Fastool(args, s.Dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
}

// The calculation tables file of the build.
inline std::string Tables() { return FWD_CALCTB_FILE; }

// fastool import of csv text into the entity file, with the build's tables.
inline fwdtest::RunResult Import(const Scratch& s, const std::string& entity, const std::string& csv,
                                 const std::vector<std::string>& extra = {}) {
  fwdtest::WriteFile(s.Path("assets.csv"), csv);
  std::vector<std::string> args = {"import", s.Path(entity), s.Path("assets.csv"), "--tables", Tables()};
  args.insert(args.end(), extra.begin(), extra.end());
  return Fastool(args, s.Dir);
}

// One field of every record as "fastool records --csv" gives it:
// (kind, book, asset, field) -> value.
using RecordFields = std::map<std::vector<std::string>, std::string>;
inline RecordFields ReadRecords(const Scratch& s, const std::string& entity) {
  RecordFields out;
  const auto r = Fastool({"records", s.Path(entity), "--csv"}, s.Dir);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  std::stringstream in(r.Out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') cur += '"', ++i;
      else if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) f.push_back(cur), cur.clear();
      else cur += c;
    }
    f.push_back(cur);
    if (f.size() == 6 && f[0] != "record") out[{f[1], f[2], f[3], f[4]}] = f[5];
  }
  return out;
}

inline double Num(const RecordFields& r, const std::string& kind, const std::string& book, const std::string& asset,
                  const std::string& field) {
  auto it = r.find({kind, book, asset, field});
  if (it == r.end()) {
    ADD_FAILURE() << "no field " << kind << " " << book << " " << asset << " " << field;
    return -1;
  }
  return std::strtod(it->second.c_str(), nullptr);
}

}  // namespace toolstest
