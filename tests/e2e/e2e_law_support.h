// Whole runs of the tax law for the tests of the law's rules: an entity made
// with fastool, the rows imported, the report written to disk, and the
// figures of a report line read back.
#pragma once
#include <cctype>
#include <sstream>

#include "e2e_install_support.h"

namespace lawrun {

using namespace installrun;

// The figures of one line of a report page: page (1 to 3), row (1 and 2 the
// two books' totals, 3 the difference), first block of eight years.
inline std::vector<double> Figures(const std::string& report, int page, int row) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t i = 0;
  const std::string mark = "PAGE: " + std::to_string(page);
  while (i < lines.size() && lines[i].find(mark) == std::string::npos) ++i;
  auto yearsLine = [](const std::string& l) {
    return l.size() > 10 && l.compare(0, 6, "      ") == 0 && std::isdigit(static_cast<unsigned char>(l[6]));
  };
  while (i < lines.size() && !yearsLine(lines[i])) ++i;
  std::vector<double> out;
  // Row 3 comes after the dashed line.
  const size_t at = i + (row == 3 ? 4 : row);
  if (at >= lines.size()) return out;
  std::istringstream figures(lines[at]);
  for (double v; figures >> v;) out.push_back(v);
  return out;
}

// The figures against the expected ones of the years from firstYear.
inline void ExpectYears(const std::vector<double>& got, const std::vector<double>& want, const std::string& what,
                        int firstYear = 1995) {
  ASSERT_GE(got.size(), want.size()) << what;
  for (size_t y = 0; y < want.size(); ++y) EXPECT_NEAR(got[y], want[y], 0.005) << what << ", year " << firstYear + y;
}

struct WholeRun {
  std::string Report;
  std::string ImportOut;  // what the import said (its warnings)
};

// An entity of the fiscal year ending on yearEnd (1995 unless given) holding the rows, and the report of assets
// from..to in books FD, BK, AM.
inline WholeRun ImportAndReport(const std::string& name, const std::string& csv, const std::string& yearEnd = "1995-12-31",
                         const std::vector<std::string>& importOptions = {}) {
  SampleInstallation inst(name);
  fs::remove(inst.Dir / "FAS/ENTITY/FA001.BTV");
  const std::string entity = (inst.Dir / "FAS/ENTITY/FA001.BTV").string();
  auto r = inst.Fastool({"entity", entity, "--name", "TAX LAW", "--year-end", yearEnd, "--tax-id", "11-2223333"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  fwdtest::WriteFile(inst.Root / "assets.csv", csv);
  std::vector<std::string> args = {"import", entity, (inst.Root / "assets.csv").string()};
  args.insert(args.end(), importOptions.begin(), importOptions.end());
  const auto imported = inst.Fastool(args);
  EXPECT_EQ(imported.ExitCode, 0) << imported.Err;
  r = inst.Outbatch({"--device", "disk"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  return {HostText(fwdtest::ReadFile(inst.Report())), imported.Out + imported.Err};
}

}  // namespace lawrun
