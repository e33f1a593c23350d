// Projection set-up.
#include "projection/setup.h"

#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/context.h"
#include "projection/project.h"
#include "util/numtext.h"

void GetYears() {
  TRACEPROC("FAPROENT: GetYears");
  Projection.RunFyEndDate = FAHeader.CurrentYearEnd;
  double parts[5] = {};
  SplitDateParts(Projection.RunFyEndDate, parts);
  if (CompareTolerant(parts[1], 0) > 0) Projection.FirstYear = parts[4];
}

void LoadEntityValues() {
  TRACEPROC("FACALCER");
  // The header was unpacked before the decimal setting was known, so the
  // one-place Percent180 arrives as its stored digits (ten times the
  // percentage); the engine expects it that way.
  EntityValue[EV::HeaderAmount120] = NumValue(FAHeader.Amount120);
  EntityValue[EV::MinBookThreshold] = NumValue(FAHeader.MinBookThreshold);
  EntityValue[EV::NetUnrealizedBig] = NumValue(FAHeader.Amount127);
  EntityValue[EV::AutoCapExtra] = NumValue(FAHeader.Percent180);
}
