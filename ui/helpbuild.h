// Building a help file from its readable source (the installation tool's
// "helpfile" job).
//
// Source format (UTF-8 text; characters are stored in code page 437):
//   @topic NAME [width W] [lines L] [left C]
//       starts a topic of up to 5 characters; W = characters per line
//       (default 60), L = lines shown at a time (default: the topic's
//       length, at most 12), C = screen column of the first character
//       (default: the window centred on the 80 columns).
//   every following line up to the next "@topic" is one text line of the
//   topic (at most W characters; blank lines at its end are dropped);
//   a line beginning with "@#" is a comment, and so is any line before the
//   first topic.
// The number of pages is the number of lines divided by L, rounded up.
#pragma once
#include <string>
#include <vector>

// One topic of a help source.
struct HelpSourceTopic {
  std::string Name;
  int Width = 60, Lines = 0, Left = 0;
  std::vector<std::string> Text;  // CP437
};

// Reads a help source text; false with message naming the line on an error.
bool ParseHelpSource(const std::string& source, const std::string& sourceName,
                     std::vector<HelpSourceTopic>& topics, std::string& message);

// The records of a topic (header first), each HELP_RECORD_LEN bytes.
std::vector<std::string> HelpRecords(const HelpSourceTopic& topic);

// Reads the source file and writes the help file (replacing one that
// exists). Paths are DOS paths (or host paths beginning with "/"). Returns 0,
// or a run-time error / record-manager status with message set.
int BuildHelpFile(const std::string& sourcePath, const std::string& helpFileName,
                  std::string& message);

// fastool helpfile SOURCE HELPFILE: builds one help file from its source.
// Returns the exit status (0 done; 1 failed, with a one-line reason on
// stderr; 2 wrong arguments).
int CmdHelpFile(const std::vector<std::string>& args);
