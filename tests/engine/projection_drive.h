// A fresh drive C for the engine tests that project an entity file through
// the report's own per-asset projection: a temporary directory mapped as
// C:, every record-manager, record, entity and projection state reset, and
// everything closed and removed again afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/btrieve.h"
#include "database/entity.h"
#include "database/records.h"
#include "platform/screen/screen.h"
#include "projection/project.h"

namespace enginetest {

struct ProjectionDrive {
  std::string Root;

  // Maps drive C to a new temporary directory and resets the states.
  void Open(const char* name) {
    std::string tmpl = std::string("/tmp/") + name + "XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    Root = tmpl;
    setenv("FWD_DRIVES", ("C=" + Root).c_str(), 1);
    unsetenv("BIO");
    ScreenTestReset();
    ResetBtrieveState();
    ResetFARecords();
    ResetEntityState();
    ResetProjection();
  }
  // Closes the entity file at path and removes the drive.
  void Close(const std::string& path) {
    OpenCloseFAFile(1, FAFile, path, 0);
    ResetBtrieveState();
    unsetenv("FWD_DRIVES");
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
};

}  // namespace enginetest
