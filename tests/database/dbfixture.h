// A small temporary installation for the database tests: a fresh directory
// mapped as drive C, and every state of the record layers reset.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"
#include "database/runtime/sysctl.h"
#include "platform/recordmanager/recordmanager.h"
#include "platform/screen/screen.h"

class DbTest : public ::testing::Test {
 protected:
  std::string Root;  // host directory of drive C

  void SetUp() override {
    char tmpl[] = "/tmp/fwddbXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    setenv("FWD_DRIVES", ("C=" + Root).c_str(), 1);
    unsetenv("BIO");
    unsetenv("FWD_REMOTE_DRIVES");
    ScreenTestReset();
    SCREENSTATE.LogPath = Host("screen.log");
    ScreenTestSnapshots(true);
    ResetBtrieveState();
    ResetFARecords();
    ResetEntityState();
    ResetSysCtl();
  }
  void TearDown() override {
    ResetBtrieveState();
    ResetSysCtl();
    unsetenv("BIO");
    unsetenv("FWD_REMOTE_DRIVES");
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }

  // System control items as a control file would hold them (the file
  // counts as read).
  static void SetSys(int item, const std::string& value) {
    if (SCFILEREAD == 0) SCFILEREAD = 1;
    PUTSYS(item, value, "");
  }
  // The program directory C:\FAS\PROG\ and the entity directory
  // C:\<first><second>\ with the entity code.
  static void SetEntityItems(const std::string& first, const std::string& second, const std::string& code) {
    SetSys(18, "UT");
    SetSys(50, "FAS");
    SetSys(51, "PROG");
    SetSys(52, "C");
    SetSys(53, first);
    SetSys(54, second);
    SetSys(55, "C");
    SetSys(8, code);
  }

  std::string Host(const std::string& name) const { return Root + "/" + name; }
  // Every message-line text shown so far.
  std::string MessageLog() const { return ReadHostFile(Host("screen.log")); }
  // What the user has been shown: the message-line log and the screen rows,
  // in capitals (the message line shows capitals, dialog boxes keep case).
  std::string Shown() const {
    std::string all = MessageLog();
    for (int r = 1; r <= SCREENSTATE.Lines; ++r) all += "\n" + ScreenTestRow(r);
    for (int i = 0; i < ScreenTestSnapshotCount(); ++i)
      for (int r = 1; r <= SCREENSTATE.Lines; ++r) all += "\n" + ScreenTestSnapshotRow(i, r);
    for (char& c : all)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return all;
  }

  static std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

// Runs body in a child process that holds on until the parent has done its
// part: the child writes one byte when ready, then waits for one byte.
struct ChildProcess {
  pid_t Pid = -1;
  int ToParent[2] = {-1, -1};
  int ToChild[2] = {-1, -1};

  template <class F>
  bool Start(F body) {
    if (pipe(ToParent) != 0 || pipe(ToChild) != 0) return false;
    Pid = fork();
    if (Pid < 0) return false;
    if (Pid == 0) {
      char ok = body() ? 'y' : 'n';
      if (write(ToParent[1], &ok, 1) != 1) _exit(2);
      char c;
      if (read(ToChild[0], &c, 1) != 1) _exit(3);
      _exit(0);
    }
    char c = 0;
    if (read(ToParent[0], &c, 1) != 1) return false;
    return c == 'y';
  }
  void Finish() {
    if (Pid <= 0) return;
    char c = 'x';
    if (write(ToChild[1], &c, 1) != 1) {
    }
    int st = 0;
    waitpid(Pid, &st, 0);
    for (int fd : {ToParent[0], ToParent[1], ToChild[0], ToChild[1]})
      if (fd >= 0) close(fd);
    Pid = -1;
  }
  ~ChildProcess() { Finish(); }
};
