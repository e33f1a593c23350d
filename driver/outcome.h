// What a run of the report program tells the program that comes after it
// (outbatch after a disk-file run or a failure, spoolout after a printed or
// shown report): why the run failed, and which assets it left out of the
// totals. Both travel in fields of the report request that the suite
// carries as they came, so that the program that ends the chain can say
// them on standard error once the screen is given back.
#pragma once
#include <string>
#include <vector>

#include "platform/chain/common.h"

struct RunFailure {
  int Status = 0;
  std::string Reason;  // the warning the run showed, on one line
  std::string File;    // the DOS path of the file concerned ("" when none)
};

// Records the failure of this run in the request ("" reason: none).
void RecordRunFailure(ReportRequestType& request, const RunFailure& failure);
// The failure recorded in a request; Reason "" when the run did not fail.
RunFailure RunFailureOf(const ReportRequestType& request);

// Records the assets left out of the totals, one line each ("asset 600
// (FD): unknown method "XYZ"; left out of the totals from 1996").
void RecordLeftOut(ReportRequestType& request, const std::vector<std::string>& lines);
std::vector<std::string> LeftOutOf(const ReportRequestType& request);

// Removes what an earlier run recorded (a new request starts clean).
void ClearRunOutcome(ReportRequestType& request);

// What to do about a status, from the exception help of the installation
// (the last paragraph of the status's topic, on one line); "" when the help
// file has no topic for it.
std::string StatusAdvice(int status, const std::string& helpFile);

// The one line a program ending the chain writes for a failed run:
// "<reason> (status N, file <host path>). <what to do>".
std::string RunFailureLine(const RunFailure& failure, const std::string& hostFile, const std::string& helpFile);

// Writes the left-out lines to standard error, each after "<program>: ",
// then "<program>: N assets left out of the totals" when there are any.
void ReportLeftOutLines(const char* program, const std::vector<std::string>& lines);
