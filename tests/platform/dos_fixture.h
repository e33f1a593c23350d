// A scratch installation for the DOS layer's tests: drive C and drive N
// mapped to fresh directories, the current directory a third one. The
// environment and the current directory are restored afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/dos/dos.h"

class DosFixture : public ::testing::Test {
 protected:
  std::filesystem::path root, c, n, work;

  void SetUp() override {
    char tmpl[] = "/tmp/fwd_dos_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    c = root / "c";
    n = root / "n";
    work = root / "work";
    std::filesystem::create_directories(c);
    std::filesystem::create_directories(n);
    std::filesystem::create_directories(work);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(work.c_str()), 0);
    for (const char* name : {"FWD_DRIVES", "FWD_REMOTE_DRIVES", "FWD_CLOCK", "SHELL"}) Save(name);
    SetEnv("FWD_DRIVES", "C=" + c.string() + ";n=" + n.string());
    unsetenv("FWD_REMOTE_DRIVES");
    unsetenv("FWD_CLOCK");
    ResetDosState();
  }

  void TearDown() override {
    ResetDosState();
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd_;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  static void SetEnv(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

  static void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  void Save(const char* name) {
    const char* v = getenv(name);
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::string oldCwd_;
  std::map<std::string, std::optional<std::string>> saved_;
};
