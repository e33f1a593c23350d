// The outcome of a report run handed to the program after it (see
// outcome.h).
#include "driver/outcome.h"

#include <cstdio>

#include "database/runtime/trace.h"
#include "ui/help.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

const char* const kFailureReason = "RunFailure";
const char* const kFailureStatus = "RunFailureStatus";
const char* const kFailureFile = "RunFailureFile";
const char* const kLeftOut = "LeftOutOfTotals";

std::string Field(const ReportRequestType& request, const char* name) {
  const auto it = request.Other.find(name);
  return it == request.Other.end() ? std::string() : it->second;
}

}  // namespace

void RecordRunFailure(ReportRequestType& request, const RunFailure& failure) {
  TRACEPROC("FWDOUTCM/RecordRunFailure");
  request.Other[kFailureReason] = failure.Reason;
  request.Other[kFailureStatus] = NumTextTrim(failure.Status);
  request.Other[kFailureFile] = failure.File;
}

RunFailure RunFailureOf(const ReportRequestType& request) {
  RunFailure f;
  f.Reason = Field(request, kFailureReason);
  f.Status = static_cast<int>(NumValue(Field(request, kFailureStatus)));
  f.File = Field(request, kFailureFile);
  return f;
}

void RecordLeftOut(ReportRequestType& request, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  request.Other[kLeftOut] = text;
}

std::vector<std::string> LeftOutOf(const ReportRequestType& request) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : Field(request, kLeftOut)) {
    if (c != '\n') {
      line += c;
    } else if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void ClearRunOutcome(ReportRequestType& request) {
  for (const char* name : {kFailureReason, kFailureStatus, kFailureFile, kLeftOut}) request.Other.erase(name);
}

std::string StatusAdvice(int status, const std::string& helpFile) {
  TRACEPROC("FWDOUTCM/StatusAdvice$");
  const std::vector<std::string> lines = HelpTopicText(HelpStatusTopic(status), helpFile);
  // The last paragraph says what to do.
  size_t first = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].empty() && i + 1 < lines.size()) first = i + 1;
  std::string advice;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string text = QPTRIM(lines[i]);
    if (text.empty()) continue;
    if (!advice.empty()) advice += ' ';
    advice += text;
  }
  return advice;
}

std::string RunFailureLine(const RunFailure& failure, const std::string& hostFile, const std::string& helpFile) {
  std::vector<std::string> notes;
  if (failure.Status != 0) notes.push_back("status " + NumTextTrim(failure.Status));
  if (!hostFile.empty() || !failure.File.empty())
    notes.push_back("file " + (hostFile.empty() ? failure.File : hostFile));
  std::string line = failure.Reason;
  for (size_t i = 0; i < notes.size(); ++i) line += (i == 0 ? " (" : ", ") + notes[i];
  if (!notes.empty()) line += ")";
  const std::string advice = failure.Status != 0 ? StatusAdvice(failure.Status, helpFile) : std::string();
  if (!advice.empty()) line += ". " + advice;
  return line;
}

void ReportLeftOutLines(const char* program, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(stderr, "%s: %s\n", program, line.c_str());
  if (lines.empty()) return;
  std::fprintf(stderr, "%s: %zu %s left out of the totals\n", program, lines.size(),
               lines.size() == 1 ? "asset" : "assets");
}
