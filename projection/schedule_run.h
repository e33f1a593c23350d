// The schedule in the report run: asked for in the request of the common
// block, started with the report, finished after the pages, its outcome
// handed back to the report selection program.
//
// Request fields (ReportRequest.Other, set by outbatch --schedule/--force):
//   "ScheduleFile"    host path of the schedule; its extension picks the
//                     format (.csv, .xlsx, .html)
//   "ScheduleReplace" "Y": an existing file of that name is replaced
// Outcome field, written by the report program:
//   "ScheduleOutcome" "WRITTEN" or "FAILED: " + the one-line reason
#pragma once
#include <string>

inline constexpr const char* ScheduleFileField = "ScheduleFile";
inline constexpr const char* ScheduleReplaceField = "ScheduleReplace";
inline constexpr const char* ScheduleOutcomeField = "ScheduleOutcome";

// Starts the schedule the request asks for (none: nothing to do, 0). A
// schedule that cannot be started is shown to the user, its outcome set,
// and the start-up fails with the status returned (the report is not run).
int StartSchedule();

// Finishes the schedule after the report data file was closed (reportWhole:
// the report was written completely; otherwise the schedule is dropped as
// well). True when there was no schedule or it was written; false after the
// user was told why not.
bool FinishSchedule(bool reportWhole);

// The schedule file the request names ("" when none).
std::string ScheduleRequestedFile();

// Drops the schedule of a run the user abandoned.
void AbandonSchedule();
