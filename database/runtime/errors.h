// The exception screen, with its "Other Information" block and the
// file-table screen, and the unattended error log.
//
// The two support telephone numbers are settings of the installation: the
// environment variables FWD_SUPPORT_PHONE_QZ (used when system control item
// 6 is "QZ") and FWD_SUPPORT_PHONE (otherwise); unset, the built-in text
// SUPPORT_PHONE_QZ and SUPPORT_PHONE below is shown in its place.
#pragma once
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* SUPPORT_PHONE_QZ = "your software supplier";
inline constexpr const char* SUPPORT_PHONE = "your software supplier";

// The support telephone number for the installation's product family.
std::string SupportPhone();

// In a worker process of the asset loop the warnings (DISPWARN) and the
// exception screens (DISPERR) are kept here, in the order they came,
// instead of being shown; the main process shows them when it joins the
// worker's range (nullptr: shown at once).
struct DeferredMessage {
  char Kind = 'W';          // 'W' a warning, 'E' an exception screen
  std::string Text;
  int Status = 0;           // 'E': status and module
  std::string Module;
};
extern std::vector<DeferredMessage>* DeferredMessages;

// Shows the exception screen for an unexpected failure and waits for Enter
// (F1 help, Esc redraw, Alt+H file tables, Alt+S command shell, Alt+Q quit);
// when system control item 98 keeps an error log, appends the error to the
// log instead and returns at once.
void DISPERR(std::string_view message, int status, std::string_view module);

// Draws the exception screen.
void PRODUCTDISPERR(std::string_view message, int status, std::string_view module,
                    std::string_view helpFile);
// The "Other Information" block from screen row r.
void DISPOTHERINFO(int row);
// The file-table screen: DOS files and record-manager files in use.
void DISPDEBUGINFO();
// Empty hook called after the file-table screen.
void PRODUCTDISPDEBUG();

// The value of the memory line of the "Other Information" block:
// far/str|str/str/stack/least stack/item 99|EMS.
std::string MemoryFigures(bool withLocalText, std::string_view noEmm);
