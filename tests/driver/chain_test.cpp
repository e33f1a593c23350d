// Finding the next program, and the tables the driver keeps from the common
// block.
#include "driver/chain.h"

#include <sys/stat.h>

#include "driver/driver.h"
#include "driver_fixture.h"
#include "platform/chain/program.h"

using ChainTest = DriverTest;

TEST_F(ChainTest, FindsTheSuiteProgramByItsNames) {
  const std::string prog = Inst->Path("FAS/PROG");
  fwdtest::WriteStandInProgram(prog, "SPOOLOUT", Inst->Path("chain.log"));
  fwdtest::WriteStandInProgram(prog, "Navshell.Exe", Inst->Path("chain.log"));
  fwdtest::WriteStandInProgram(prog, "fwdsched", Inst->Path("chain.log"));
  fwdtest::WriteFile(prog + "/noexec", "data");
  chmod((prog + "/noexec").c_str(), 0644);
  const std::string beside = RunningProgramDirectory();
  const struct {
    const char* name;
    std::string dir;
    int status;
    std::string found;
  } cases[] = {
      {"SPOOLOUT.EXE", prog, 0, prog + "/SPOOLOUT"},
      {"spoolout", prog, 0, prog + "/SPOOLOUT"},
      {"NAVSHELL.EXE", prog, 0, prog + "/Navshell.Exe"},
      {"FWDSCHED.EXE", prog, 0, prog + "/fwdsched"},       // the program directory comes first
      {"FWDSCHED.EXE", "", 0, beside + "/fwdsched"},        // then the running program's
      {"NOSUCHPG.EXE", prog, DOSERR_FILE_NOT_FOUND, ""},
      {"NOEXEC.EXE", prog, DOSERR_PERMISSION_DENIED, ""},
      {"../PROG/SPOOLOUT", prog, DOSERR_BAD_FILE_NAME, ""},
      {"/bin/sh", prog, DOSERR_BAD_FILE_NAME, ""},
      {"C:SPOOLOUT.EXE", prog, DOSERR_BAD_FILE_NAME, ""},
      {"..", prog, DOSERR_BAD_FILE_NAME, ""},
      {"", prog, DOSERR_BAD_FILE_NAME, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(FindProgram(c.name, c.dir, path), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(path, c.found) << c.name;
    }
  }
}

TEST_F(ChainTest, ReceivedTablesAreKeptWithinThisProgramsBounds) {
  CommonStartState(COMMONBLOCK);
  ReportTables.Devices.resize(2);                      // a short table grows
  ReportTables.Months[1] = "JANUARY AND MORE THAN TWELVE";  // a long entry is cut
  KeepCommonTables();
  ASSERT_EQ(ReportTables.Titles.size(), 17u);  // 0..16: the suite's entry 17 is gone
  EXPECT_EQ(ReportTables.Titles[16], CommonFixed("PROPERTY TAX REPORT", 43));
  ASSERT_EQ(ReportTables.Programs.size(), 17u);
  EXPECT_EQ(ReportTables.Programs[15], "FWDSCHED.EXE");
  ASSERT_EQ(ReportTables.Devices.size(), 4u);
  EXPECT_EQ(ReportTables.Devices[1], CommonFixed("Printer", 10));
  EXPECT_EQ(ReportTables.Devices[3], std::string(10, ' '));
  EXPECT_EQ(ReportTables.Months[1], "JANUARY AND ");
  EXPECT_EQ(ReportTables.Numbers.size(), 24u);
  EXPECT_EQ(ReportTables.DaysPerMonth.size(), 13u);
  EXPECT_EQ(ReportTables.AsOfLabels.size(), 3u);
  EXPECT_EQ(ReportTables.TextTable[2].size(), 26u);
}
