// Tests of the run-time services inside the test process: a fresh
// installation entered (current directory, drive C, WSID), every state of
// the layers reset, the headless screen.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/btrieve.h"
#include "database/runtime/sysctl.h"
#include "database/runtime/trace.h"
#include "platform/chain/common.h"
#include "platform/dos/dos.h"
#include "platform/screen/screen.h"
#include "tests/support/installation.h"
#include "ui/message.h"
#include "util/numtext.h"

class DriverTest : public ::testing::Test {
 protected:
  std::unique_ptr<fwdtest::Installation> Inst;

  // A new installation with items over the defaults (and no control file
  // when write is false), entered with extra environment.
  void Install(const std::map<int, std::string>& items = {}, const std::string& wsid = "",
               const std::map<std::string, std::string>& env = {}, bool write = true) {
    Inst.reset();
    Inst = std::make_unique<fwdtest::Installation>(items, wsid, write);
    Inst->Enter(env);
    ResetStates();
  }

  static void ResetStates() {
    ResetDosState();
    ResetBtrieveState();
    CommonStartState(COMMONBLOCK);
    ResetTraceState();
    ScreenTestReset();
    ResetUiMessageState();
  }

  void SetUp() override { Install(); }
  void TearDown() override {
    ResetStates();
    Inst.reset();
  }

  // The message line as the screen holds it, trailing blanks removed.
  static std::string MessageLine() {
    std::string s = ScreenTestRow(SCREENLINES - 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string Row(int row) {
    std::string s = ScreenTestRow(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};
