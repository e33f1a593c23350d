// Dialog boxes: the warning box and the one-letter question.
#include "ui/dialog.h"

#include "driver/trace.h"
#include "ui/message.h"

// Temporary stand-in until the window and push-button dialogs land: the
// warning and the question are shown on the message line and wait for a key
// as the dialog would.
int DISPWARN(std::string_view message) {
  TRACEPROC("QDIALOG/DispWarn%");
  ScreenBeep();
  std::string text(message);
  for (char& c : text)
    if (c == '|') c = ' ';
  DISPMESSAGE(text);
  ScreenWaitKey();
  return 1;
}

std::string ASKOPR(std::string_view question, std::string_view allowed,
                   std::string_view defaultAnswer) {
  TRACEPROC("QDIALOG/AskOpr$");
  DISPMESSAGE(question);
  for (;;) {
    std::string key = ScreenWaitKey();
    if (key == "\r") return std::string(defaultAnswer.substr(0, 1));
    if (key.size() == 1) {
      char c = key[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (allowed.find(c) != std::string_view::npos) return std::string(1, c);
    }
    ScreenBeep();
  }
}
