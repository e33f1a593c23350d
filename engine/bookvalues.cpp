// Book-level values and the statutory dates.
#include "engine/bookvalues.h"

#include "database/runtime/trace.h"
#include "engine/context.h"
#include "engine/dates.h"

namespace {

// The effective dates of tax law that the engine compares with, in the
// order they are converted, with the context value each one fills.
struct StatDateEntry {
  double date;  // MMDDYYYY
  double EngineContextState::*slot;
};

constexpr StatDateEntry StatDates[] = {
    {1011975, &EngineContextState::StatDate19750101},
    {1011981, &EngineContextState::StatDate19810101},
    {1011983, &EngineContextState::StatDate19830101},
    {3161984, &EngineContextState::StatDate19840316},
    {6191984, &EngineContextState::StatDate19840619},
    {6231984, &EngineContextState::StatDate19840623},
    {12311984, &EngineContextState::StatDate19841231},
    {1011985, &EngineContextState::StatDate19850101},
    {4021985, &EngineContextState::StatDate19850402},
    {4031985, &EngineContextState::StatDate19850403},
    {5091985, &EngineContextState::StatDate19850509},
    {1011986, &EngineContextState::StatDate19860101},
    {12311986, &EngineContextState::StatDate19861231},
    {1011987, &EngineContextState::StatDate19870101},
    {7011987, &EngineContextState::StatDate19870701},
    {1011988, &EngineContextState::StatDate19880101},
    {12311988, &EngineContextState::StatDate19881231},
    {1011989, &EngineContextState::StatDate19890101},
    {12311990, &EngineContextState::StatDate19901231},
    {1011991, &EngineContextState::StatDate19910101},
    {1301991, &EngineContextState::StatDate19910130},
    {12311991, &EngineContextState::StatDate19911231},
    {1011992, &EngineContextState::StatDate19920101},
    {12311992, &EngineContextState::StatDate19921231},
    {1011993, &EngineContextState::StatDate19930101},
    {12311993, &EngineContextState::StatDate19931231},
};

}  // namespace

void CLEARENT() {
  TRACEPROC("FADEPR1/CLEARENT");
  for (double& v : EntityValue) v = 0;
  for (std::string& t : EntityText) t.clear();
  for (const StatDateEntry& e : StatDates) EngineContext.*e.slot = CMToJulian(e.date);
}
