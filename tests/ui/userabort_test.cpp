// The user's abort inside the test process: what its own error handler
// records. The chain at its end starts a stand-in report selection program
// of the test installation, so each case runs in a child process.
#include "ui/userabort.h"

#include <filesystem>

#include "driver/chain.h"
#include "tests/driver/driver_fixture.h"

namespace fs = std::filesystem;

namespace {

class UserAbortTest : public DriverTest {};

// A report data file that cannot be deleted is recorded by the routine's
// own handler under its trace name, and the abort still chains on.
TEST_F(UserAbortTest, AFailedDeleteOfTheReportIsRecordedUnderTheRoutinesName) {
  fs::create_directories(Inst->Path("FAS/DATA/FWDSA.DAT"));  // a directory: the delete fails
  fwdtest::WriteStandInProgram(Inst->Path("FAS/PROG"), "OUTBATCH", Inst->Path("chain.log"));
  const std::string log = Inst->Path("screen.log");
  EXPECT_EXIT(
      {
        SCREENSTATE.LogPath = log;
        ScreenTestKeys("c{Enter}");
        TESTFLAG = 1000;
        ReportRequest.ReportNo = "15";
        ReportFileName = CommonFixed("C:\\FAS\\DATA\\FWDSA.DAT", 30);
        UserAbort();
      },
      ::testing::ExitedWithCode(0), "");
  const std::string shown = fwdtest::ReadFile(log);
  EXPECT_NE(shown.find("ABORTING PROCESS"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ERROR TRACE, PROC:FAUTABRT(USERABORT) 0 75"), std::string::npos) << shown;
  EXPECT_EQ(fwdtest::ReadFile(Inst->Path("chain.log")).substr(0, 9), "OUTBATCH ");
}

}  // namespace
