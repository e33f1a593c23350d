// Help display: one topic of a keyed help file in a framed, scrolling window.
//
// A help file is a record-manager file of 83-byte records: topic (5
// characters, blank-padded), screen number (1 byte), line number (1 byte, 0 =
// the topic's header record), 76 characters of text. The header's first four
// text characters are single-byte numbers: text width W, lines per page L,
// page count P, left column C.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int HELP_RECORD_LEN = 83;
inline constexpr int HELP_TEXT_LEN = 76;

// Shows topic until the user presses Esc. helpFile "" = the default help
// file of the installation. When the topic cannot be shown and the file name
// does not contain "HLPQ", screen receives the failing status (nothing is
// shown); a "HLPQ" file warns "Help is not available (...)" instead.
void SHOWHELPTOPIC(std::string_view topic, int& screen, std::string_view helpFile);

// The default help file name (no file named by the caller).
std::string DEFAULTHELPFILE();

// The text lines of a topic (screen 0) of a help file ("" = the default
// one), trailing blanks removed: what a program shows outside a help window
// (a run's reason on standard error). Empty when the file or the topic
// cannot be read.
std::vector<std::string> HelpTopicText(std::string_view topic, std::string_view helpFile);

// The help topic of a status on the exception screen: the status as text
// without blanks, padded on the left with "0" to five characters (53 gives
// "00053", -1 gives "000-1").
std::string HelpStatusTopic(int status);
