// The system control values the database layer reads, under the names the
// database code uses: the program and common-program directories (open-mode
// rules), the entity data directory and the entity code (entity file name).
#pragma once
#include <string>

#include "driver/sysctl.h"

inline std::string SysProgramDirectory() { return TXPROG(); }
inline std::string SysCommonProgramDirectory() { return TXCMPG(); }
inline std::string SysEntityDirectory() { return TXFDBE(); }
inline std::string SysEntityCode() { return SYS(8); }
