// Help files from their readable sources.
#include "ui/helpbuild.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "database/btrieve.h"
#include "database/runtime/trace.h"
#include "platform/dos/dos.h"
#include "platform/recordmanager/rmfiles.h"
#include "platform/screen/screen.h"
#include "util/cli.h"
#include "ui/help.h"
#include "util/numtext.h"

namespace {

inline constexpr int HELP_DEFAULT_WIDTH = 60;
inline constexpr int HELP_DEFAULT_LINES = 12;

// UTF-8 text to code page 437; false at a character the code page lacks or
// at a byte sequence that is not UTF-8.
bool ToCp437(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    char32_t u = 0;
    int more = 0;
    if (b < 0x80) {
      u = b;
    } else if ((b & 0xE0) == 0xC0) {
      u = b & 0x1F;
      more = 1;
    } else if ((b & 0xF0) == 0xE0) {
      u = b & 0x0F;
      more = 2;
    } else if ((b & 0xF8) == 0xF0) {
      u = b & 0x07;
      more = 3;
    } else {
      return false;
    }
    if (more > 0 && i + static_cast<size_t>(more) >= in.size()) return false;
    for (int k = 1; k <= more; ++k) {
      unsigned char c = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      u = (u << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(more) + 1;
    if (u == '\t') u = ' ';
    if (u < 0x20 || u == 0x7F) return false;
    int cp = ScreenUnicodeToCp437(u);
    if (cp < 0) return false;
    out += static_cast<char>(cp);
  }
  return true;
}

bool ReadInt(std::istringstream& in, int& v) {
  std::string word;
  if (!(in >> word)) return false;
  if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  v = std::stoi(word);
  return true;
}

std::string Where(const std::string& sourceName, int line) {
  return sourceName + " line" + NumText(line) + ": ";
}

// Checks a finished topic and fills in its defaults.
bool FinishTopic(HelpSourceTopic& t, const std::string& where, std::string& message) {
  while (!t.Text.empty() && t.Text.back().find_first_not_of(' ') == std::string::npos)
    t.Text.pop_back();
  if (t.Lines == 0) t.Lines = std::clamp(static_cast<int>(t.Text.size()), 1, HELP_DEFAULT_LINES);
  if (t.Left == 0) t.Left = (78 - t.Width) / 2;
  int pages = std::max(1, (static_cast<int>(t.Text.size()) + t.Lines - 1) / t.Lines);
  if (t.Width < 1 || t.Width > HELP_TEXT_LEN || t.Left < 2 || t.Width + t.Left + 3 > 80 ||
      t.Lines < 1 || t.Lines + 4 > 25) {
    message = where + "topic " + t.Name + ": its window does not fit an 80 by 25 screen";
    return false;
  }
  if (static_cast<int>(t.Text.size()) > 255 || pages > 255) {
    message = where + "topic " + t.Name + ": more than 255 lines";
    return false;
  }
  return true;
}

}  // namespace

bool ParseHelpSource(const std::string& source, const std::string& sourceName,
                     std::vector<HelpSourceTopic>& topics, std::string& message) {
  const TraceToolkit trace("QHELPBLD/ParseHelpSource%");
  topics.clear();
  std::set<std::string> names;
  std::istringstream in(source);
  std::string raw;
  int lineNo = 0, topicLine = 0;
  bool inTopic = false;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.rfind("@#", 0) == 0) continue;
    if (raw.rfind("@topic", 0) == 0) {
      if (inTopic && !FinishTopic(topics.back(), Where(sourceName, topicLine), message)) return false;
      std::istringstream words(raw.substr(6));
      HelpSourceTopic t;
      if (!(words >> t.Name) || t.Name.size() > 5) {
        message = Where(sourceName, lineNo) + "a topic name of 1 to 5 characters is needed";
        return false;
      }
      if (!names.insert(t.Name).second) {
        message = Where(sourceName, lineNo) + "topic " + t.Name + " is defined twice";
        return false;
      }
      std::string word;
      while (words >> word) {
        int* target = word == "width" ? &t.Width : word == "lines" ? &t.Lines : word == "left" ? &t.Left : nullptr;
        if (target == nullptr || !ReadInt(words, *target)) {
          message = Where(sourceName, lineNo) + "expected width, lines or left with a number";
          return false;
        }
      }
      topics.push_back(t);
      inTopic = true;
      topicLine = lineNo;
      continue;
    }
    if (!inTopic) continue;  // before the first topic: comments
    std::string text;
    if (!ToCp437(raw, text)) {
      message = Where(sourceName, lineNo) + "a character that the screen cannot show";
      return false;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (static_cast<int>(text.size()) > topics.back().Width) {
      message = Where(sourceName, lineNo) + "longer than" + NumText(topics.back().Width) +
                " characters";
      return false;
    }
    topics.back().Text.push_back(text);
  }
  if (inTopic && !FinishTopic(topics.back(), Where(sourceName, topicLine), message)) return false;
  if (topics.empty()) {
    message = sourceName + ": no topic (a topic starts with @topic NAME)";
    return false;
  }
  return true;
}

std::vector<std::string> HelpRecords(const HelpSourceTopic& t) {
  std::vector<std::string> records;
  std::string key = t.Name;
  key.resize(5, ' ');
  key += '\0';  // screen number 0
  int pages = std::max(1, (static_cast<int>(t.Text.size()) + t.Lines - 1) / t.Lines);
  std::string header = key + '\0';
  header += static_cast<char>(t.Width);
  header += static_cast<char>(t.Lines);
  header += static_cast<char>(pages);
  header += static_cast<char>(t.Left);
  header.resize(HELP_RECORD_LEN, ' ');
  records.push_back(header);
  for (size_t i = 0; i < t.Text.size(); ++i) {
    std::string r = key + static_cast<char>(i + 1) + t.Text[i];
    r.resize(HELP_RECORD_LEN, ' ');
    records.push_back(r);
  }
  return records;
}

int BuildHelpFile(const std::string& sourcePath, const std::string& helpFileName,
                  std::string& message) {
  const TraceToolkit trace("QHELPBLD/BuildHelpFile%");
  int fileNo = DosFreeFile();
  int err = fileNo == 0 ? DOSERR_TOO_MANY_FILES : DosOpen(fileNo, sourcePath, DOS_INPUT);
  if (err != 0) {
    message = sourcePath + ": cannot be read (error" + NumText(err) + ")";
    return err;
  }
  std::string source, line;
  while (DosLineInput(fileNo, line) == 0) source += line + "\n";
  DosClose(fileNo);

  std::vector<HelpSourceTopic> topics;
  if (!ParseHelpSource(source, sourcePath, topics, message)) return DOSERR_BAD_RECORD_LENGTH;

  // The file is built under a name of its own beside the old one and put
  // in its place whole, so that a failure (a full disk) leaves the old help
  // file; on the database server, where a file is a table, it is made in
  // place.
  const bool beside = !RMPathOnServer(helpFileName);
  const std::string target = beside ? DosUniqueName(helpFileName) : helpFileName;
  std::string spec = BuildFileSpec(HELP_RECORD_LEN, 1, 0, 0, 0) + BuildKeySpec(1, 7, 0, 0, 0, 0);
  int status = CreateBtrieveFile(target, spec, beside ? 1 : 0);
  if (status != 0) {
    message = helpFileName + ": cannot be created (status" + NumText(status) + ")";
    if (beside) DosKill(target);
    return status;
  }
  int16_t slot = 0;
  std::string openKey = target + " ";
  std::string none;
  status = BtrieveFar(BOPEN, slot, none, openKey, 0);
  for (const HelpSourceTopic& t : topics)
    for (std::string r : HelpRecords(t)) {
      if (status != 0) break;
      std::string key = r.substr(0, 7);
      status = BtrieveFar(BINSERT, slot, r, key, 0);
    }
  if (status != 0) message = helpFileName + ": cannot be written (status" + NumText(status) + ")";
  if (slot != 0) {
    std::string closeKey;
    BtrieveFar(BCLOSE, slot, none, closeKey, 0);
  }
  if (beside) {
    if (status == 0) {
      status = DosReplace(target, helpFileName);
      if (status != 0) message = helpFileName + ": cannot be replaced (error" + NumText(status) + ")";
    }
    if (status != 0) {
      DosKill(target);
      DosKill(target + "-journal");  // of a write that failed part way
    }
    DosKill(target + ".lck");  // the lock file of the name it was built under
  }
  return status;
}

int CmdHelpFile(const std::vector<std::string>& args) {
  const TraceToolkit trace("QHELPBLD/CmdHelpFile%");
  auto app = CliApp("fastool helpfile", "usage: fastool helpfile SOURCE HELPFILE",
                    "Builds the help file HELPFILE (a DOS path, or a host path beginning with /)\n"
                    "from the readable source SOURCE (see data/help/*.txt).\n");
  std::string source, helpFile;
  app->add_option("SOURCE", source, "the readable source")->required();
  app->add_option("HELPFILE", helpFile, "the help file to write")->required();
  const int parsed = CliParse(*app, args);
  if (parsed >= 0) return parsed;
  std::string message;
  if (BuildHelpFile(source, helpFile, message) != 0) {
    std::fprintf(stderr, "fastool helpfile: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
