// The terminal backend under tmux: the test starts this same test program
// in a detached tmux pane (a real terminal), reads the pane with
// capture-pane and types into it with send-keys. Skipped without tmux.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ui/dialog.h"
#include "ui/message.h"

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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SelfPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The child's side: draws a window, a message and a blinking field on the
// terminal, then records the keys it reads and whether the terminal modes
// came back after the shutdown.
TEST(ScreenTerminalChild, DISABLED_DrawAndReadKeys) {
  const char* dir = std::getenv("FWD_TERMINAL_CHILD");
  if (dir == nullptr) GTEST_SKIP();
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  int init = ScreenInit();
  std::ofstream(std::string(dir) + "/init.txt") << init << " " << ScreenBackend() << "\n";
  SCREENSET();
  DISPMESSAGE("One Moment Please");
  int h = 0;
  WINDOWOP(h, 4, 5, 10, 10, 40, "Title");
  PRINTFIELDS(7, 12, 10, 5, PF_BLINK, "", "Blinking");
  ScreenRefresh();
  std::ofstream keys(std::string(dir) + "/keys.txt");
  for (int i = 0; i < 4; ++i) {
    std::string k = ScreenWaitKey();
    for (char c : k) keys << static_cast<int>(static_cast<unsigned char>(c)) << ",";
    keys << "\n" << std::flush;
  }
  ScreenShutdown();
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  bool same = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag;
  std::ofstream(std::string(dir) + "/restored.txt") << (same ? "restored" : "raw") << "\n";
}

class ScreenTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/fwdscreenXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    session = "fwdscreen" + std::to_string(getpid());
  }
  void TearDown() override {
    if (!dir.empty()) {
      Shell(Tmux() + "kill-server 2>/dev/null");
      Shell("rm -rf " + dir);
    }
  }
  void Start(int cols, int rows) {
    std::string child = "env -u FWD_SCREEN LANG=C.UTF-8 FWD_TERMINAL_CHILD=" + dir + " " + SelfPath() +
                        " --gtest_also_run_disabled_tests"
                        " --gtest_filter=ScreenTerminalChild.DISABLED_DrawAndReadKeys 2>" + dir +
                        "/err.txt; sleep 30";
    Shell(Tmux() + "-f /dev/null -u new-session -d -s " + session + " -x " + std::to_string(cols) + " -y " +
        std::to_string(rows) + " \"" + child + "\"");
  }
  std::string Pane(bool escapes = false) {
    return Shell(Tmux() + "capture-pane -p " + std::string(escapes ? "-e " : "") + "-t " + session);
  }
  // Waits up to 10 seconds for text in the pane (or a file to exist).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool WaitForFile(const std::string& name, size_t lines) {
    for (int i = 0; i < 100; ++i) {
      std::string s = ReadFile(dir + "/" + name);
      size_t n = 0;
      for (char c : s) n += c == '\n';
      if (n >= lines) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void Keys(const std::string& args) {
    Shell(Tmux() + "send-keys -t " + session + " " + args);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::string dir, session;
  // Each test has a tmux server of its own, on a socket in its own
  // directory, so that parallel tests never share or stop one another's.
  std::string Tmux() const { return "tmux -S " + dir + "/tmux.sock "; }
};

TEST_F(ScreenTerminal, ShowsFramesColoursAndReadsPcKeys) {
  Start(80, 25);
  ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
  std::string pane = Pane();
  EXPECT_NE(pane.find("╓─────────── Title ───────────╖"), std::string::npos) << pane;
  EXPECT_NE(pane.find("║ Blinking"), std::string::npos) << pane;
  EXPECT_NE(pane.find("╙─────────────────────────────╜"), std::string::npos) << pane;
  EXPECT_NE(pane.find(" ONE MOMENT PLEASE"), std::string::npos) << pane;
  // The blinking field is sent with the blink attribute.
  std::string colours = Pane(true);
  size_t at = colours.find("Blinking");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(colours.substr(at > 40 ? at - 40 : 0, 40).find("\033[5m"), std::string::npos);

  // Esc alone; an escape sequence the terminal library does not know is
  // dropped; then a letter, F1 and Up as PC codes.
  Keys("Escape");
  Keys("-l \"$(printf '\\033[99~')\"");
  Keys("x");
  Keys("F1");
  Keys("Up");
  ASSERT_TRUE(WaitForFile("keys.txt", 4)) << ReadFile(dir + "/keys.txt");
  EXPECT_EQ(ReadFile(dir + "/keys.txt"), "27,\n120,\n0,59,\n0,72,\n");
  ASSERT_TRUE(WaitForFile("restored.txt", 1));
  EXPECT_EQ(ReadFile(dir + "/restored.txt"), "restored\n");
  // Back on the normal screen: the program's own output is visible again.
  EXPECT_TRUE(WaitFor("PASSED")) << Pane();
}

TEST_F(ScreenTerminal, RefusesATerminalSmallerThan80By24) {
  Start(60, 20);
  ASSERT_TRUE(WaitForFile("init.txt", 1)) << ReadFile(dir + "/err.txt");
  EXPECT_EQ(ReadFile(dir + "/init.txt"), "1 1\n");  // refused: headless
  EXPECT_NE(ReadFile(dir + "/err.txt").find("at least 24 rows and 80 columns are needed"), std::string::npos);
}

}  // namespace
