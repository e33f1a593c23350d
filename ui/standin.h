// Temporary stand-in until driver/sysctl.h and the test-flag handler land:
// weak references to the driver's control-file services, so that the toolkit
// links before they exist. An absent service reads as an empty item.
#pragma once
#include <string>
#include <string_view>

std::string SYS(int item) __attribute__((weak));
void DOTESTFLAGSTUFF(std::string_view tag, std::string_view message) __attribute__((weak));
std::string TXPROG() __attribute__((weak));
std::string TXCMPG() __attribute__((weak));
bool USINGCOMMONSOFTWARE() __attribute__((weak));

inline std::string UiSys(int item) { return SYS ? SYS(item) : std::string(); }
inline std::string UiTxProg() { return TXPROG ? TXPROG() : std::string(); }
inline std::string UiTxCmpg() { return TXCMPG ? TXCMPG() : std::string(); }
inline bool UiUsingCommonSoftware() { return USINGCOMMONSOFTWARE ? USINGCOMMONSOFTWARE() : false; }
inline void UiTestFlagStuff(std::string_view tag, std::string_view message) {
  if (DOTESTFLAGSTUFF) DOTESTFLAGSTUFF(tag, message);
}
