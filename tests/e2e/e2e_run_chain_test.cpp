// Whole runs of fwdsched from start to chain on an installation without an
// entity: start-up fails, the run records its end and chains back to the
// report selection; the chain's failure paths; bad common blocks.
//
// The program is copied into <Root>/bin, so that the only suite programs
// it can find are the stand-ins a test puts there or into the program
// directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/chain/common.h"
#include "tests/support/installation.h"

namespace fs = std::filesystem;

namespace {

class RunTest : public ::testing::Test {
 protected:
  std::unique_ptr<fwdtest::Installation> Inst;
  std::string Bin;
  CommonBlock Block;

  void SetUp() override { Make({}, ""); }

  void Make(const std::map<int, std::string>& items, const std::string& wsid) {
    Inst = std::make_unique<fwdtest::Installation>(items, wsid);
    Bin = Inst->Path("bin");
    fs::create_directories(Bin);
    fs::copy_file(std::string(FWD_BIN_DIR) + "/fwdsched", Bin + "/fwdsched");
    CommonStartState(Block);
    Block.ReportRequest.ReportNo = "15";
    Block.ReportRequest.AssetFrom = CommonFixed("1", 12);
    Block.ReportRequest.AssetTo = CommonFixed("99", 12);
    Block.ReportRequest.OutputDevice = "1";
    Block.ReportRequest.Book1 = "FD";
    Block.ReportRequest.FileTag = "A";
  }

  void WriteBlock() {
    std::string error;
    ASSERT_EQ(CommonWrite(Inst->Path("COMMON.JSON"), Block, error), 0) << error;
  }

  void StandIn(const std::string& dir, const std::string& name) {
    fwdtest::WriteStandInProgram(dir, name, Inst->Path("chain.log"));
  }

  fwdtest::RunResult Run(const std::map<std::string, std::string>& extra = {}) {
    auto env = Inst->Env({{"FWD_SCREEN", "headless"}, {"FWD_SCREEN_LOG", Inst->Path("screen.log")}});
    for (const auto& [k, v] : extra) env[k] = v;
    return fwdtest::RunProgram(Bin + "/fwdsched", env, Inst->Root);
  }

  std::string ScreenLog() const { return fwdtest::ReadFile(Inst->Path("screen.log")); }
  std::string ChainLog() const { return fwdtest::ReadFile(Inst->Path("chain.log")); }

  CommonBlock HandedOn() const {
    CommonBlock b;
    std::string error;
    EXPECT_EQ(CommonRead(Inst->Path("COMMON.JSON"), b, error), 0) << error;
    return b;
  }
};

const char* const STEP4 = "***ERROR  53  chaining to next program:'OUTBATCH.EXE'";
const char* const STEP7 = "***ERROR  53  CHAINING TO FAIL-SAFE PROGRAM:'NAVSHELL.EXE'";

}  // namespace

TEST_F(RunTest, StartUpFailsAndTheRunChainsBackToTheReportSelection) {
  WriteBlock();
  StandIn(Inst->Path("FAS/PROG"), "outbatch");
  const auto r = Run();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(ScreenLog().substr(0, 18), "ONE MOMENT PLEASE\n") << ScreenLog();
  EXPECT_EQ(ChainLog(), "outbatch 0 " + Inst->Path("COMMON.JSON") + "\n");
  EXPECT_EQ(Inst->Item(106), "0");
  const CommonBlock b = HandedOn();
  EXPECT_EQ(b.ReportRequest.ReportNo, "15");
  EXPECT_EQ(b.ReportRequest.AssetTo, CommonFixed("99", 12));
  EXPECT_NE(b.SCFILEREAD, 0);
  EXPECT_EQ(b.SCFILENAME, "WSfdsc");
  EXPECT_EQ(b.SCARRAYBLK.substr(1050, 10), CommonFixed("0", 10));
  EXPECT_EQ(b.ReportTables.Titles.size(), 17u);  // entry 17 dropped
  for (int i = 1; i <= COMMON_DOS_FILES; ++i) EXPECT_EQ(b.DosFiles[i].Name, "") << i;
  EXPECT_EQ(b.DosFiles[1].Handle, 0);
}

TEST_F(RunTest, NoProgramToChainToShowsBothMessagesAndFails) {
  Block.CHAINRETURN = "NAVSHELL.EXE";
  WriteBlock();
  const auto r = Run();
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find(STEP4), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find(STEP7), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("***CANNOT CONTINUE."), std::string::npos) << r.Err;
  EXPECT_EQ(Inst->Item(106), "-1");
  EXPECT_EQ(HandedOn().SCARRAYBLK.substr(1050, 10), CommonFixed("-1", 10));
}

TEST_F(RunTest, TheFailSafeProgramStartsWhenTheNextIsMissing) {
  Block.CHAINRETURN = "NAVSHELL.EXE";
  WriteBlock();
  StandIn(Bin, "NAVSHELL");
  const auto r = Run();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find(STEP4), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("FAIL-SAFE"), std::string::npos) << r.Err;
  EXPECT_EQ(ChainLog(), "NAVSHELL 0 " + Inst->Path("COMMON.JSON") + "\n");
  EXPECT_EQ(Inst->Item(106), "-1");
}

TEST_F(RunTest, WithoutFailSafeTheProgramEndsAfterTheFirstMessage) {
  WriteBlock();  // CHAINRETURN empty
  const auto r = Run();
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find(STEP4), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("FAIL-SAFE"), std::string::npos) << r.Err;
}

TEST_F(RunTest, AFailSafeNameWithAPathIsNotStarted) {
  Block.CHAINRETURN = "../FAS/PROG/navshell";
  WriteBlock();
  StandIn(Inst->Path("FAS/PROG"), "navshell");
  const auto r = Run();
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("***ERROR  64  CHAINING TO FAIL-SAFE PROGRAM:"), std::string::npos) << r.Err;
  EXPECT_EQ(ChainLog(), "");
}

TEST_F(RunTest, StartedWithoutCommonBlockOrControlFile) {
  fs::remove(Inst->Path(Inst->Control));
  StandIn(Bin, "outbatch");  // no control file: no program directory, the program's own
  const auto r = Run();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(ChainLog(), "outbatch 0 " + Inst->Path("COMMON.JSON") + "\n");
  const CommonBlock b = HandedOn();
  EXPECT_EQ(b.SCFILEREAD, 0);
  EXPECT_EQ(b.ReportRequest.ReportNo, "  ");
  // Nothing was written but the common block (and the logs of the test).
  for (const auto& e : fs::recursive_directory_iterator(Inst->Root)) {
    if (!e.is_regular_file()) continue;
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "COMMON.JSON" || n == "screen.log" || n == "chain.log" || n == "fwdsched" || n == "outbatch")
        << e.path();
  }
}

TEST_F(RunTest, AWorkstationIdentifierWithAPathReadsNoControlFile) {
  WriteBlock();
  StandIn(Bin, "outbatch");
  const auto r = Run({{"WSID", "/../WSfdsc"}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(HandedOn().SCFILENAME, "");
}

TEST_F(RunTest, ABadCommonBlockEndsTheRunBeforeAnythingIsDone) {
  const std::string good = CommonSerialize(Block);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not JSON", "this is no common block"},
      {"truncated", good.substr(0, good.size() - 40)},
      {"wrong shape", "{\"format\": \"FWDSCHED common block 1\"}"},
      {"control file elsewhere", [&] {
         std::string s = good;
         const std::string from = "\"SCFILENAME\": \"\"";
         s.replace(s.find(from), from.size(), "\"SCFILENAME\": \"/etc/hostname\"");
         return s;
       }()},
  };
  StandIn(Inst->Path("FAS/PROG"), "outbatch");
  const std::string control = Inst->ControlBytes();
  for (const auto& c : cases) {
    fwdtest::WriteFile(Inst->Path("COMMON.JSON"), c.text);
    const auto r = Run();
    EXPECT_EQ(r.ExitCode, 2) << c.what;
    EXPECT_NE(r.Err.find("common block"), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_EQ(fwdtest::ReadFile(Inst->Path("COMMON.JSON")), c.text) << c.what;
    EXPECT_EQ(Inst->ControlBytes(), control) << c.what;
    EXPECT_EQ(ChainLog(), "") << c.what;
  }
}

TEST_F(RunTest, TimeLineBeforeTheChainBetweenMinus2000AndMinus1500) {
  StandIn(Inst->Path("FAS/PROG"), "outbatch");
  const struct {
    const char* flag;
    bool shown;
  } cases[] = {{"-1700", true}, {"-1501", true}, {"-1500", false}, {"-2000", false}};
  for (const auto& c : cases) {
    WriteBlock();
    fs::remove(Inst->Path("screen.log"));
    const auto r = Run({{"TESTFLAG", c.flag}});
    EXPECT_EQ(r.ExitCode, 0) << c.flag << r.Err;
    EXPECT_EQ(ScreenLog().find("TIME= 36000 CHAINING:OUTBATCH.EXE") != std::string::npos, c.shown)
        << c.flag << ": " << ScreenLog();
  }
}

TEST_F(RunTest, VersionAndHelp) {
  for (const char* arg : {"--version", "--help"}) {
    const auto r = fwdtest::RunProgram(Bin + "/fwdsched", {}, Inst->Root, {arg});
    EXPECT_EQ(r.ExitCode, 0) << arg;
    EXPECT_FALSE(r.Out.empty()) << arg;
  }
  EXPECT_NE(fwdtest::RunProgram(Bin + "/fwdsched", {}, Inst->Root, {"--bad"}).ExitCode, 0);
}

TEST_F(RunTest, ADriveMappedToAMissingDirectoryOnlyFailsTheStartUp) {
  WriteBlock();
  StandIn(Bin, "outbatch");  // the program directory lies on the missing drive
  const auto r = Run({{"FWD_DRIVES", "C=" + Inst->Path("nowhere")}});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(ChainLog(), "outbatch 0 " + Inst->Path("COMMON.JSON") + "\n");
  EXPECT_EQ(Inst->Item(106), "0");
  EXPECT_FALSE(fs::exists(Inst->Path("nowhere")));
}
