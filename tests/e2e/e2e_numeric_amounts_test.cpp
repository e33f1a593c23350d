// The record buffers' amount fields keep the number of a text they have not
// built yet (database/amountfield.h). The report and the per-asset schedule
// must be byte for byte those of the plain text round trip, which the check
// switch FWD_CHECK_TEXT_AMOUNTS=1 restores: on the sample entity and on a
// generated entity of every record kind.
#include <cstdlib>

#include "e2e_generated.h"

using namespace installrun;

namespace {

struct Run {
  std::string Report;
  std::string Schedule;
};

// The report and the CSV schedule of one run, the text round trip on or off.
Run RunWith(const SampleInstallation& inst, bool textPath, const std::string& tag) {
  fs::remove(inst.Report());
  const fs::path schedule = inst.Root / (tag + (textPath ? "_text.csv" : "_numeric.csv"));
  std::map<std::string, std::string> env;
  if (textPath) env["FWD_CHECK_TEXT_AMOUNTS"] = "1";
  const auto r = inst.Outbatch({"--device", "disk", "--schedule", schedule.string()}, env);
  EXPECT_EQ(r.ExitCode, 0) << tag << (textPath ? " text" : " numeric") << ": " << r.Err;
  return {fwdtest::ReadFile(inst.Report()), fwdtest::ReadFile(schedule)};
}

void ExpectSameRuns(const SampleInstallation& inst, const std::string& tag) {
  const Run numeric = RunWith(inst, false, tag);
  const Run text = RunWith(inst, true, tag);
  ASSERT_NE(numeric.Report.find("PAGE: 3"), std::string::npos) << tag;
  ASSERT_GT(numeric.Schedule.size(), 1000u) << tag;
  EXPECT_TRUE(numeric.Report == text.Report) << tag << ": the reports differ";
  EXPECT_TRUE(numeric.Schedule == text.Schedule) << tag << ": the schedules differ";
}

TEST(NumericAmounts, TheReportAndScheduleAreThoseOfTheTextRoundTrip) {
  SampleInstallation inst("numeric_amounts");
  ExpectSameRuns(inst, "sample");
  GenerateInto(inst, 3000);
  ExpectSameRuns(inst, "generated");
}

}  // namespace
