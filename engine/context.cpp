// The one instance of the engine's calculation context.
#include "engine/context.h"

#include "database/runtime/trace.h"

EngineContextState EngineContext;

void ResetEngineContext() {
  TRACEPROC("FADEPR1/ResetEngineContext");
  EngineContext = EngineContextState{};
}
