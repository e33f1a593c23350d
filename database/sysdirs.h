// The system control values the database layer needs: the program and
// common-program directories (open-mode rules), the entity data directory
// and the entity code (entity file name).
//
// Temporary stand-in until driver/sysctl.h lands: the values come from
// SYSDIRS_STANDIN (empty unless a test sets them).
#pragma once
#include <string>

struct SysDirsStandIn {
  std::string ProgramDirectory;
  std::string CommonProgramDirectory;
  std::string EntityDirectory;
  std::string EntityCode;
};
inline SysDirsStandIn SYSDIRS_STANDIN;

inline std::string SysProgramDirectory() { return SYSDIRS_STANDIN.ProgramDirectory; }
inline std::string SysCommonProgramDirectory() { return SYSDIRS_STANDIN.CommonProgramDirectory; }
inline std::string SysEntityDirectory() { return SYSDIRS_STANDIN.EntityDirectory; }
inline std::string SysEntityCode() { return SYSDIRS_STANDIN.EntityCode; }
