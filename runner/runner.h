// The runner: menu, catalogue, loading a route and animating its trains.
#pragma once

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// Runs the runner from its menu until Q ends it, on a zeroed state.
void runRunner(RunnerState& state, pc::Pc& pc);

// The runner's tables as it starts from a zeroed state: the car table's
// train links, no route file open, the current drive, a blank route name
// and the route file's extension.
void startRunner(RunnerState& state);

}  // namespace runner
