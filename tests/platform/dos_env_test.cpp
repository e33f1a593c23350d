// Environment, clock and command shell.
#include "tests/platform/dos_fixture.h"

namespace {

using DosEnv = DosFixture;

TEST_F(DosEnv, EnvironmentValues) {
  SetEnv("FWD_DRIVES", "C=/x");
  EXPECT_EQ(DosEnviron("FWD_DRIVES"), "C=/x");
  unsetenv("FWD_DRIVES");
  EXPECT_EQ(DosEnviron("FWD_DRIVES"), "");
  EXPECT_EQ(DosEnviron(""), "");
  EXPECT_EQ(DosEnviron("A=B"), "");
}

TEST_F(DosEnv, FixedClockAnswersEveryQuery) {
  SetEnv("FWD_CLOCK", "1996-03-15 14:30:05");
  EXPECT_TRUE(DosClockFixed());
  EXPECT_EQ(DosDate(), "03-15-1996");
  EXPECT_EQ(DosTime(), "14:30:05");
  EXPECT_EQ(DosTimer(), 14 * 3600 + 30 * 60 + 5);
  const DosDateTime t = DosNow();
  EXPECT_EQ(t.year, 1996);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 15);
  SetEnv("FWD_CLOCK", "2000-02-29");
  EXPECT_EQ(DosDate(), "02-29-2000");
  EXPECT_EQ(DosTime(), "00:00:00");
}

TEST_F(DosEnv, InvalidFixedClockIsIgnored) {
  for (const char* bad : {"1996-02-30 10:00:00", "1900-02-29", "1996-13-01", "1996-03-15 24:00:00", "tomorrow",
                          "1996-3-15", ""}) {
    SetEnv("FWD_CLOCK", bad);
    EXPECT_FALSE(DosClockFixed()) << bad;
    const DosDateTime t = DosNow();
    EXPECT_GE(t.year, 2020) << bad;  // the real clock
  }
}

TEST_F(DosEnv, RealClockIsConsistent) {
  const std::string date = DosDate();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  const double timer = DosTimer();
  EXPECT_GE(timer, 0.0);
  EXPECT_LT(timer, 86400.0);
}

TEST_F(DosEnv, ShellRunsTheHostShell) {
  const std::filesystem::path script = root / "fakeshell";
  WriteFile(script, "#!/bin/sh\necho ran > \"" + (root / "ran").string() + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  SetEnv("SHELL", script.string());
  EXPECT_EQ(DosShell(), 0);
  EXPECT_EQ(ReadFile(root / "ran"), "ran\n");
  SetEnv("SHELL", (root / "no-such-shell").string());
  EXPECT_EQ(DosShell(), DOSERR_FILE_NOT_FOUND);
}

}  // namespace
