// Whole runs of the report program on a real terminal (a detached tmux
// pane): Esc during the asset loop brings up the question on the bottom
// lines, and the exception screen shows the help topic of its status.
// Skipped without tmux.
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/e2e/e2e_report_support.h"
#include "ui/helpbuild.h"

using namespace reportfix;

namespace {

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A run that lasts long enough for the keys of a test to reach it while it
// projects, however fast one asset goes: assets projected over the whole
// 64 years, on two worker processes whatever the machine's cores.
constexpr int LongRunAssets = 6000, LongRunLife = 960, LongRunJobs = 2;

EntitySpec ManyAssets(int count, int lifeMonths = 480) {
  EntitySpec e;
  BookSpec b;
  b.Method = "SLM";
  b.Convention = "1";
  b.InService = 1011995;
  b.LifeMonths = lifeMonths;
  b.Cost = 48000;
  b.YearDepr = 1200;
  b.Months = 12;
  b.FirstYearMonths = 12;
  b.YearInLife = 1;
  b.RemainingLife = lifeMonths;
  for (int i = 1; i <= count; ++i) {
    AssetSpec a{std::to_string(100000 + i), "BUILDING", {}};
    for (const char* book : {"FD", "BK", "AM"}) {
      b.Book = book;
      a.Books.push_back(b);
    }
    e.Assets.push_back(a);
  }
  return e;
}

const char* QUESTION = "Terminate? N=Continue, C=Current Report, R=Remaining Reports (N/C/R)";

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    session = "fwdrun" + std::to_string(::getpid());
    char tmpl[] = "/tmp/fwdrunsockXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    socketDir = tmpl;
  }
  void TearDown() override {
    if (!socketDir.empty()) {
      Shell(Tmux() + "kill-server 2>/dev/null");
      fs::remove_all(socketDir);
    }
  }
  // Starts the report program in the pane, as the report selection would.
  // rows: the window's height; the shell then reads what was left typed
  // ahead (LEFT=[...]) and says RUN ENDED.
  // jobs: the number of worker processes (0: the program's own choice).
  void Start(Installation& inst, int rows = 25, int jobs = 0) {
    CommonBlock block;
    CommonStartState(block);
    block.ReportRequest = inst.request;
    std::string error;
    const fs::path root = inst.root;
    ASSERT_EQ(CommonWrite((root / "COMMON.JSON").string(), block, error), 0) << error;
    fs::remove(root / "chain.log");
    const std::string cmd = "cd " + root.string() + " && env -u FWD_SCREEN -u FWD_KEYS -u TESTFLAG -u WSID" +
                            " LANG=C.UTF-8 SHELL=/bin/sh FWD_DRIVES=C=" + root.string() + " FWD_COMMON=" +
                            (root / "COMMON.JSON").string() + " FWD_TEST_CHAINLOG=" +
                            (root / "chain.log").string() + " FWD_CLOCK=1996-03-15 " +
                            (jobs > 0 ? "FWD_JOBS=" + std::to_string(jobs) + " " : std::string()) +
                            std::string(FWD_BIN_DIR) + "/fwdsched 2>" + (root / "err.txt").string() +
                            "; read -t 1 LEFT; echo LEFT=[\\$LEFT]; echo RUN ENDED; sleep 60";
    Shell(Tmux() + "-f /dev/null -u new-session -d -s " + session + " -x 80 -y " + std::to_string(rows) + " \"" +
          cmd + "\"");
  }
  std::string Pane() { return Shell(Tmux() + "capture-pane -p -t " + session); }
  // Up to 30 seconds: a loaded machine is slow.
  bool WaitFor(const std::string& text, bool present = true, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
      if ((Pane().find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void Keys(const std::string& args) {
    Shell(Tmux() + "send-keys -t " + session + " " + args);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::string session;
  // Each test has a tmux server of its own, on a socket in its own
  // directory, so that parallel tests never share or stop one another's.
  std::string socketDir;
  std::string Tmux() const { return "tmux -S " + socketDir + "/tmux.sock "; }
};

TEST_F(TerminalRun, EscAsksContinueThenAbandonThisReport) {
  Installation inst("tmuxabort");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(LongRunAssets, LongRunLife)), 0);
  Start(inst, 25, LongRunJobs);
  ASSERT_TRUE(WaitFor("Assets Processed")) << Pane();
  Keys("Escape");
  ASSERT_TRUE(WaitFor(QUESTION)) << Pane();
  std::string pane = Pane();
  EXPECT_NE(pane.find(std::string(QUESTION) + " N"), std::string::npos) << pane;
  EXPECT_NE(pane.find("╓────"), std::string::npos) << pane;  // the window over the bottom lines

  Keys("n");
  Keys("Enter");
  ASSERT_TRUE(WaitFor(QUESTION, false)) << Pane();  // the run goes on
  Keys("Escape");
  ASSERT_TRUE(WaitFor(QUESTION)) << Pane();
  Keys("c");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("RUN ENDED")) << Pane();
  EXPECT_EQ(ReadFile(inst.root / "chain.log"), "OUTBATCH\n");
  EXPECT_FALSE(fs::exists(inst.ReportPath()));
  // The terminal is back to normal: the shell's own output shows.
  EXPECT_EQ(Pane().find(QUESTION), std::string::npos);
}

// Processes whose environment names the installation's common block: the
// report program and its workers.
int ProcessesOf(const Installation& inst) {
  const std::string mark = "FWD_COMMON=" + (inst.root / "COMMON.JSON").string();
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] < '0' || name[0] > '9') continue;
    const std::string env = ReadFile(e.path() / "environ");
    for (size_t at = 0; at < env.size();) {
      const size_t end = env.find('\0', at);
      if (env.compare(at, (end == std::string::npos ? env.size() : end) - at, mark) == 0) ++n;
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return n;
}

// Esc answered "C" while workers project the assets ends the run as it ends
// one process: the same chain, messages, common block and run state, no
// report, and no worker left once the question is answered.
TEST_F(TerminalRun, EscAnsweredCurrentReportWithWorkersEndsAsOneProcess) {
  Installation inst("tmuxworkers");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(LongRunAssets, LongRunLife)), 0);
  struct End {
    std::string Chain, Common, Err, RunState;
    bool Report = true;
  };
  auto run = [&](int jobs, int processes) {
    End end;
    Start(inst, 25, jobs);
    EXPECT_TRUE(WaitFor("Assets Processed")) << Pane();
    Keys("Escape");
    EXPECT_TRUE(WaitFor(QUESTION)) << Pane();
    // The workers are there, held while the question is asked.
    EXPECT_EQ(ProcessesOf(inst), processes) << jobs;
    Keys("c");
    Keys("Enter");
    EXPECT_TRUE(WaitFor("RUN ENDED")) << Pane();
    EXPECT_EQ(ProcessesOf(inst), 0) << jobs;
    end.Chain = ReadFile(inst.root / "chain.log");
    end.Common = ReadFile(inst.root / "chain.log.common");
    end.Err = ReadFile(inst.root / "err.txt");
    end.RunState = ReadFile(inst.root / "01fdsc").substr(105 * 10, 10);
    end.Report = fs::exists(inst.ReportPath());
    Shell(Tmux() + "kill-session -t " + session + " 2>/dev/null");
    return end;
  };
  const End one = run(1, 1);
  const End three = run(3, 4);
  EXPECT_EQ(one.Chain, "OUTBATCH\n");
  EXPECT_FALSE(one.Report);
  EXPECT_EQ(three.Chain, one.Chain);
  EXPECT_EQ(three.Common, one.Common);
  EXPECT_EQ(three.Err, one.Err);
  EXPECT_EQ(three.RunState, one.RunState);
  EXPECT_FALSE(three.Report);
}

// An Esc pair during the run: the first brings up the question, the second
// is a key the question does not take; the run goes on after N.
TEST_F(TerminalRun, AnEscPairAsksOnceAndCtrlCAsksAsEscDoes) {
  Installation inst("tmuxescpair");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(LongRunAssets, LongRunLife)), 0);
  Start(inst, 25, LongRunJobs);
  ASSERT_TRUE(WaitFor("Assets Processed")) << Pane();
  Keys("Escape Escape");
  ASSERT_TRUE(WaitFor(QUESTION)) << Pane();
  Keys("n");
  Keys("Enter");
  ASSERT_TRUE(WaitFor(QUESTION, false)) << Pane();
  Keys("C-c");
  ASSERT_TRUE(WaitFor(QUESTION)) << Pane();
  Keys("c");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("RUN ENDED")) << Pane();
  EXPECT_EQ(ReadFile(inst.root / "chain.log"), "OUTBATCH\n");
  EXPECT_FALSE(fs::exists(inst.ReportPath()));
  EXPECT_NE(Pane().find("LEFT=[]"), std::string::npos) << Pane();
}

// The default window of 80 by 24: the exception screen, its help, the
// warning after it are all seen and answered; keys typed with the last
// answer do not reach the shell.
TEST_F(TerminalRun, AnEightyByTwentyFourWindowShowsAndAnswers) {
  Installation inst("tmux24");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(1)), 0);
  std::string message;
  ASSERT_EQ(BuildHelpFile(std::string(FWD_SOURCE_DIR) + "/data/help/errhlp.txt", "C:\\FAS\\PROG\\ERRHLP96",
                          message),
            0)
      << message;
  fs::remove_all(inst.root / "FAS/DATA");
  Start(inst, 24);
  ASSERT_TRUE(WaitFor(" HELP ")) << Pane();
  // Esc Esc: the first closes the help, the second draws the screen again.
  Keys("Escape Escape");
  ASSERT_TRUE(WaitFor("Path not found", false)) << Pane();
  std::string pane = Pane();
  EXPECT_NE(pane.find("PROGRAM EXCEPTION HAS OCCURRED"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Enter=Exit F1=Help"), std::string::npos) << pane;  // the status line, row 25
  // The routine that failed, not the drawing of the screen.
  EXPECT_NE(pane.find("LAST TRACECODE/PROC   0/FARPOPEN(OpenRptFiles%)|"), std::string::npos) << pane;
  EXPECT_NE(pane.find("/FARPOPEN(OpenRptFiles%)("), std::string::npos) << pane;  // LAST RUNTM ERR
  Keys("Enter");
  ASSERT_TRUE(WaitFor("opening report file")) << Pane();
  EXPECT_NE(Pane().find("<OK>"), std::string::npos);
  Keys("Enter x y z Enter");
  ASSERT_TRUE(WaitFor("RUN ENDED")) << Pane();
  EXPECT_EQ(ReadFile(inst.root / "chain.log"), "OUTBATCH\n");
  EXPECT_NE(Pane().find("LEFT=[]"), std::string::npos) << Pane();
}

// Alt+S on the exception screen: a command shell on the normal terminal,
// and back from it the exception screen as it was.
TEST_F(TerminalRun, AltSOpensAShellAndComesBackToTheScreen) {
  Installation inst("tmuxalts");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(1)), 0);
  fs::remove_all(inst.root / "FAS/DATA");
  Start(inst);
  ASSERT_TRUE(WaitFor("PROGRAM EXCEPTION HAS OCCURRED")) << Pane();
  Keys("M-s");
  ASSERT_TRUE(WaitFor("PROGRAM EXCEPTION HAS OCCURRED", false)) << Pane();
  Keys("-l 'echo IN-THE-SHELL'");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("IN-THE-SHELL\n")) << Pane();
  Keys("-l exit");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("PROGRAM EXCEPTION HAS OCCURRED")) << Pane();
  EXPECT_NE(Pane().find("FARPOPEN(OpenRptFiles%)"), std::string::npos) << Pane();
  EXPECT_EQ(Pane().find("IN-THE-SHELL"), std::string::npos) << Pane();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("opening report file")) << Pane();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("RUN ENDED")) << Pane();
}

// Alt+Q on the exception screen ends the program there.
TEST_F(TerminalRun, AltQLeavesTheExceptionScreen) {
  Installation inst("tmuxaltq");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(1)), 0);
  fs::remove_all(inst.root / "FAS/DATA");
  Start(inst);
  ASSERT_TRUE(WaitFor("PROGRAM EXCEPTION HAS OCCURRED")) << Pane();
  Keys("M-q");
  ASSERT_TRUE(WaitFor("RUN ENDED")) << Pane();
  EXPECT_EQ(Pane().find("opening report file"), std::string::npos) << Pane();  // not the Enter path
  EXPECT_NE(ReadFile(inst.root / "err.txt").find("ended by the user at the exception screen"), std::string::npos)
      << ReadFile(inst.root / "err.txt");
}

TEST_F(TerminalRun, ExceptionScreenShowsTheHelpOfItsStatus) {
  Installation inst("tmuxhelp");
  ASSERT_EQ(inst.BuildEntity(ManyAssets(1)), 0);
  std::string message;
  ASSERT_EQ(BuildHelpFile(std::string(FWD_SOURCE_DIR) + "/data/help/errhlp.txt", "C:\\FAS\\PROG\\ERRHLP96",
                          message),
            0)
      << message;
  // No data directory: the report data file cannot be created.
  fs::remove_all(inst.root / "FAS/DATA");
  Start(inst);
  ASSERT_TRUE(WaitFor(" HELP ")) << Pane();
  std::string pane = Pane();
  EXPECT_NE(pane.find("Path not found"), std::string::npos) << pane;
  Keys("Escape");
  ASSERT_TRUE(WaitFor("F1=Help")) << Pane();
  EXPECT_EQ(Pane().find("Path not found"), std::string::npos);
  Keys("F1");
  ASSERT_TRUE(WaitFor("Path not found")) << Pane();
  Keys("Escape");
  Keys("Enter");
  // The start-up then warns in a dialog box before it gives up.
  ASSERT_TRUE(WaitFor("opening report file")) << Pane();
  EXPECT_NE(Pane().find("<OK>"), std::string::npos);
  Keys("Enter");
  ASSERT_TRUE(WaitFor("RUN ENDED")) << Pane();
  EXPECT_EQ(ReadFile(inst.root / "chain.log"), "OUTBATCH\n");
}

}  // namespace
