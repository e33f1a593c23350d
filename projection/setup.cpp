// Projection set-up.
#include "projection/setup.h"

#include <algorithm>

#include "database/records.h"
#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/sec179.h"
#include "projection/project.h"
#include "ui/message.h"
#include "util/numtext.h"

void GetYears() {
  TRACEPROC("FAPROENT: GetYears");
  Projection.RunFyEndDate = FAHeader.CurrentYearEnd;
  double parts[5] = {};
  SplitDateParts(Projection.RunFyEndDate, parts);
  if (CompareTolerant(parts[1], 0) > 0) Projection.FirstYear = parts[4];
  // An entity past the years of the limit tables is projected with the
  // figures of their last year: said on the message line and the screen log.
  const int last = std::min(AutoLimLastYear(), Lim179LastYear());
  if (CompareTolerant(Projection.FirstYear, last) > 0)
    DISPMESSAGE("Year " + NumTextTrim(Projection.FirstYear) + " past the tax tables (" + NumTextTrim(last) +
                "): the figures of " + NumTextTrim(last) + " are used");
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
