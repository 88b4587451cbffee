// The runner: menu, catalogue, loading a route and animating its trains.
#pragma once

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// Runs the runner from its menu until Q ends it, on a zeroed state.
void runRunner(RunnerState& state, pc::Pc& pc);

}  // namespace runner
