// The schedule's part in the report run.
#include "projection/schedule_run.h"

#include "database/entity.h"
#include "database/runtime/trace.h"
#include "driver/chain.h"
#include "projection/project.h"
#include "projection/schedule.h"
#include "ui/dialog.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {
std::string RequestField(const char* name) {
  const auto& other = ReportRequest.Other;
  const auto it = other.find(name);
  return it == other.end() ? std::string() : it->second;
}

void SetOutcome(const std::string& outcome) { ReportRequest.Other[ScheduleOutcomeField] = outcome; }

// The status a failed schedule gives the start-up: the run-time error of a
// file that cannot be made.
constexpr int ScheduleStartFailed = 75;

bool Requested() { return !RequestField(ScheduleFileField).empty(); }
}  // namespace

std::string ScheduleRequestedFile() { return RequestField(ScheduleFileField); }

int StartSchedule() {
  TRACEPROC("FASCHED: StartSchedule%");
  Projection.KeepResults = 0;
  if (!Requested()) return 0;
  const int places = CompareTolerant(NumValue(DecimalPlacesSetting), 0) == 0 ? 0 : 2;
  if (ScheduleBegin(RequestField(ScheduleFileField), RequestField(ScheduleReplaceField) == "Y", places) != 0) {
    SetOutcome("FAILED: " + SCHEDULE.ErrorText);
    DISPWARN("Schedule not written:|" + SCHEDULE.ErrorText);
    return ScheduleStartFailed;
  }
  Projection.KeepResults = 1;
  return 0;
}

bool FinishSchedule(bool reportWhole) {
  TRACEPROC("FASCHED: FinishSchedule%");
  if (!Requested()) return true;
  Projection.KeepResults = 0;
  if (!reportWhole) {
    ScheduleDiscard();
    SetOutcome("FAILED: the report run did not make a whole report, so the schedule was not written either");
    return false;
  }
  if (ScheduleEnd() != 0) {
    SetOutcome("FAILED: " + SCHEDULE.ErrorText);
    DISPWARN("Schedule not written:|" + SCHEDULE.ErrorText);
    return false;
  }
  SetOutcome("WRITTEN");
  return true;
}

void AbandonSchedule() {
  if (!Requested()) return;
  Projection.KeepResults = 0;
  ScheduleDiscard();
  SetOutcome("FAILED: the report was abandoned");
}
