// The system control values the database layer needs: the program and
// common-program directories (open-mode rules), the entity data directory
// and the entity code (entity file name).
//
// Temporary stand-in until driver/sysctl.h lands: the directories answer ""
// (no program directory known) and the entity code is read from nowhere.
#pragma once
#include <string>

inline std::string SysProgramDirectory() { return ""; }
inline std::string SysCommonProgramDirectory() { return ""; }
inline std::string SysEntityDirectory() { return ""; }
inline std::string SysEntityCode() { return ""; }
