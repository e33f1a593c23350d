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
#include <vector>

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
  // Keys up to a full stop (at most 60), one line each.
  std::ofstream keys(std::string(dir) + "/keys.txt");
  for (int i = 0; i < 60; ++i) {
    std::string k = ScreenWaitKey();
    for (char c : k) keys << static_cast<int>(static_cast<unsigned char>(c)) << ",";
    keys << "\n" << std::flush;
    if (k == ".") break;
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
  // env: the child's terminal and locale settings.
  // before and after: shell text around the child's command.
  void Start(int cols, int rows, const std::string& env = "LANG=C.UTF-8", const std::string& before = "",
             const std::string& after = "") {
    std::string child = before + "env -u FWD_SCREEN -u LC_ALL " + env + " FWD_TERMINAL_CHILD=" + dir + " " +
                        SelfPath() +
                        " --gtest_also_run_disabled_tests"
                        " --gtest_filter=ScreenTerminalChild.DISABLED_DrawAndReadKeys 2>" + dir +
                        "/err.txt" + after + "; sleep 30";
    Shell(Tmux() + "-f /dev/null -u new-session -d -s " + session + " -x " + std::to_string(cols) + " -y " +
        std::to_string(rows) + " \"" + child + "\"");
  }
  std::string Pane(bool escapes = false) {
    return Shell(Tmux() + "capture-pane -p " + std::string(escapes ? "-e " : "") + "-t " + session);
  }
  // Waits up to 30 seconds for text in the pane (a loaded machine is slow).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::vector<std::string> PaneLines() {
    std::vector<std::string> lines;
    std::istringstream in(Pane());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  bool WaitForFile(const std::string& name, size_t lines) {
    for (int i = 0; i < 300; ++i) {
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

  // Each row: what is typed (tmux send-keys arguments, sent at once) and the
  // PC keys that must come through, one line each.
  const struct {
    const char* Typed;
    const char* Keys;
  } cases[] = {
      {"Escape", "27,\n"},
      {"Escape Escape", "27,\n27,\n"},                  // an Esc pair: two Escs
      {"M-q", "0,16,\n"},                                // Alt+Q
      {"M-h", "0,35,\n"},                                // Alt+H
      {"M-S", "0,31,\n"},                                // Alt+S, either case
      {"M-7", "0,126,\n"},                               // Alt+7
      {"M-,", "27,\n44,\n"},                             // no Alt code: Esc and the key
      {"-l \"$(printf '\\033[99~')\"", ""},            // unknown sequence: dropped whole
      {"-l \"$(printf '\\033[')\"", ""},               // a sequence cut short: dropped ...
      {"x", "120,\n"},                                   // ... and the next key still comes
      {"C-c", "27,\n"},                                  // Ctrl-C is Esc
      {"F1", "0,59,\n"},
      {"Up", "0,72,\n"},
      {"a b Up c F1 Down e PageDown BTab Home", "97,\n98,\n0,72,\n99,\n0,59,\n0,80,\n101,\n0,81,\n0,15,\n0,71,\n"},
      {"-l abcdefghijklmnopqrstuvwxyz", ""},              // a burst: every letter, in order (below)
      {".", "46,\n"},
  };
  // Each row waits for the keys of the one before, so that a slow machine
  // never runs two rows together (an Esc and the next row's key would be
  // Alt + that key); after a row that gives no key, a pause longer than the
  // Esc wait does the same.
  std::string expected;
  for (const auto& c : cases) {
    Keys(c.Typed);
    if (std::string(c.Typed) == "-l abcdefghijklmnopqrstuvwxyz")
      for (char l = 'a'; l <= 'z'; ++l) expected += std::to_string(static_cast<int>(l)) + ",\n";
    expected += c.Keys;
    size_t lines = 0;
    for (char ch : expected) lines += ch == '\n';
    if (*c.Keys == '\0') std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(WaitForFile("keys.txt", lines)) << c.Typed << "\n" << ReadFile(dir + "/keys.txt");
  }
  EXPECT_EQ(ReadFile(dir + "/keys.txt"), expected);
  ASSERT_TRUE(WaitForFile("restored.txt", 1));
  EXPECT_EQ(ReadFile(dir + "/restored.txt"), "restored\n");
  // Back on the normal screen: the program's own output is visible again.
  EXPECT_TRUE(WaitFor("PASSED")) << Pane();
}

// Without UTF-8 (a vt100 in the C locale) the frames come from the
// terminal's own line set: shift-out, the vt100 line letters, shift-in.
TEST_F(ScreenTerminal, DrawsFramesWithTheTerminalsLineSetWithoutUtf8) {
  Start(80, 25, "TERM=vt100 LANG=C");
  ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
  std::string pane = Pane(true);
  EXPECT_NE(pane.find("\x0elqqqqqqqqqqq\x0f Title \x0eqqqqqqqqqqqk"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\x0emqqqqqqqqqqqqqqqqqqqqqqqqqqqqqj"), std::string::npos) << pane;
  EXPECT_NE(Pane().find("x Blinking"), std::string::npos) << Pane();
  EXPECT_EQ(pane.find("\xe2\x95"), std::string::npos) << "no UTF-8 frame characters: " << pane;
  Keys(".");
  ASSERT_TRUE(WaitForFile("restored.txt", 1));
  EXPECT_EQ(ReadFile(dir + "/restored.txt"), "restored\n");
}

// A terminal that cannot place the cursor: headless, with one line saying so.
TEST_F(ScreenTerminal, RunsHeadlessOnATerminalWithoutCursorAddressing) {
  Start(80, 25, "TERM=dumb LANG=C");
  ASSERT_TRUE(WaitForFile("init.txt", 1)) << ReadFile(dir + "/err.txt");
  EXPECT_EQ(ReadFile(dir + "/init.txt"), "1 1\n");
  const std::string err = ReadFile(dir + "/err.txt");
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "screen: the terminal (TERM=dumb) cannot place the cursor; running without a screen\n");
}

// 24 rows: rows 2 to 25 of the screen, so that the message line stays in
// sight; the keyboard is the program's.
TEST_F(ScreenTerminal, ShowsRows2To25On24Rows) {
  Start(80, 24);
  ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
  EXPECT_EQ(ReadFile(dir + "/init.txt"), "0 2\n");
  std::vector<std::string> lines = PaneLines();
  ASSERT_GE(lines.size(), 23u);
  EXPECT_NE(lines[3].find("Title"), std::string::npos) << Pane();         // screen row 5
  EXPECT_NE(lines[22].find(" ONE MOMENT PLEASE"), std::string::npos) << Pane();  // row 24
  Keys("Escape");
  ASSERT_TRUE(WaitForFile("keys.txt", 1));
  Keys(".");
  ASSERT_TRUE(WaitForFile("keys.txt", 2));
  EXPECT_EQ(ReadFile(dir + "/keys.txt"), "27,\n46,\n");
}

// A window made smaller during the run keeps the message line in sight; the
// full screen comes back when it grows again.
TEST_F(ScreenTerminal, AShrunkWindowKeepsTheMessageLine) {
  Start(80, 25);
  ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
  Shell(Tmux() + "resize-window -t " + session + " -y 12");
  Keys("a");  // the resize is seen with the next key
  ASSERT_TRUE(WaitFor(" ONE MOMENT PLEASE")) << Pane();
  std::vector<std::string> lines = PaneLines();
  ASSERT_GE(lines.size(), 11u) << Pane();
  EXPECT_NE(lines[10].find(" ONE MOMENT PLEASE"), std::string::npos) << Pane();  // row 24 on line 11
  Shell(Tmux() + "resize-window -t " + session + " -y 25");
  Keys("b");
  ASSERT_TRUE(WaitFor("Title")) << Pane();
  EXPECT_NE(PaneLines()[4].find("Title"), std::string::npos) << Pane();
  Keys(".");
  ASSERT_TRUE(WaitForFile("keys.txt", 3));
  EXPECT_EQ(ReadFile(dir + "/keys.txt"), "97,\n98,\n46,\n");
  ASSERT_TRUE(WaitForFile("restored.txt", 1));
  EXPECT_EQ(ReadFile(dir + "/restored.txt"), "restored\n");
}

// The terminal closed during the run (the window shut: a hang-up). Ended by
// the hang-up as any terminal program is, or, with the hang-up ignored
// (nohup) or not sent, the run goes on without the terminal: waits for keys
// answer Enter.
TEST_F(ScreenTerminal, AHangUpEndsTheRunOrLetsItGoOnWhenIgnored) {
  // "trap : HUP" keeps the shell that writes the status; its child takes
  // the hang-up as usual. "trap '' HUP" ignores it for the child too.
  for (const char* trap : {"trap : HUP; ", "trap '' HUP; "}) {
    SCOPED_TRACE(trap);
    std::remove((dir + "/keys.txt").c_str());
    std::remove((dir + "/status.txt").c_str());
    Start(80, 25, "LANG=C.UTF-8", trap, "; echo $? >" + dir + "/status.txt");
    ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
    Keys("a");
    ASSERT_TRUE(WaitForFile("keys.txt", 1));
    Shell(Tmux() + "kill-server");
    ASSERT_TRUE(WaitForFile("status.txt", 1));
    if (std::string(trap) == "trap : HUP; ") {
      // Ended by the hang-up (128 + SIGHUP) or, where only the shell was
      // signalled, by the closed terminal: never a crash.
      const std::string status = ReadFile(dir + "/status.txt");
      EXPECT_TRUE(status == "129\n" || status == "0\n") << status;
    } else {
      EXPECT_EQ(ReadFile(dir + "/status.txt"), "0\n");
      std::string keys = ReadFile(dir + "/keys.txt");
      EXPECT_EQ(keys.substr(0, 8), "97,\n13,\n") << keys;
    }
  }
}

// Ctrl-Z under an interactive shell: the program stops, the shell has the
// terminal; fg brings the program back with its screen drawn again.
TEST_F(ScreenTerminal, CtrlZSuspendsAndFgRedraws) {
  Shell(Tmux() + "-f /dev/null -u new-session -d -s " + session +
        " -x 80 -y 25 \"env PS1='$ ' bash --norc --noprofile -i\"");
  ASSERT_TRUE(WaitFor("$"));
  Keys("-l \"env -u FWD_SCREEN -u LC_ALL LANG=C.UTF-8 FWD_TERMINAL_CHILD=" + dir + " " + SelfPath() +
       " --gtest_also_run_disabled_tests --gtest_filter=ScreenTerminalChild.DISABLED_DrawAndReadKeys 2>" + dir +
       "/err.txt\"");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
  Keys("C-z");
  ASSERT_TRUE(WaitFor("Stopped")) << Pane();
  EXPECT_EQ(Pane().find("Title"), std::string::npos) << Pane();  // the shell's screen
  Keys("-l fg");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Title")) << Pane();
  EXPECT_NE(Pane().find("║ Blinking"), std::string::npos) << Pane();
  EXPECT_NE(Pane().find(" ONE MOMENT PLEASE"), std::string::npos) << Pane();
  Keys("a");
  Keys(".");
  ASSERT_TRUE(WaitForFile("keys.txt", 2));
  EXPECT_EQ(ReadFile(dir + "/keys.txt"), "97,\n46,\n");  // Ctrl-Z is no key
  ASSERT_TRUE(WaitForFile("restored.txt", 1));
  EXPECT_EQ(ReadFile(dir + "/restored.txt"), "restored\n");
}

// A larger window: the screen at its top left, the rest blank.
TEST_F(ScreenTerminal, ALargerWindowHasTheScreenAtTheTopLeft) {
  Start(100, 30);
  ASSERT_TRUE(WaitFor("Title")) << Pane() << ReadFile(dir + "/err.txt");
  std::vector<std::string> lines = PaneLines();
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[4].find("╓─────────── Title"), 9u) << Pane();  // row 5, column 10
  EXPECT_NE(lines[23].find(" ONE MOMENT PLEASE"), std::string::npos) << Pane();  // row 24
  Keys(".");
  ASSERT_TRUE(WaitForFile("restored.txt", 1));
}

TEST_F(ScreenTerminal, RefusesATerminalSmallerThan80By24) {
  Start(60, 20);
  ASSERT_TRUE(WaitForFile("init.txt", 1)) << ReadFile(dir + "/err.txt");
  EXPECT_EQ(ReadFile(dir + "/init.txt"), "1 1\n");  // refused: headless
  EXPECT_NE(ReadFile(dir + "/err.txt").find("at least 24 rows and 80 columns are needed"), std::string::npos);
}

}  // namespace
