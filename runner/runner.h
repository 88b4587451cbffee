// The runner: menu, catalogue, loading a route and animating its trains.
#pragma once

#include <string_view>

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// Runs the runner from its menu until Q ends it, on a zeroed state.
void runRunner(RunnerState& state, pc::Pc& pc);

// The runner's tables as it starts from a zeroed state: the car table's
// train links, no route file open, the current drive, a blank route name
// and the route file's extension.
void startRunner(RunnerState& state);

// The route's picture: the runner started afresh on a zeroed state and the
// route `name` loaded from the current drive as the menu's R loads it. True
// when it loaded; the screen then shows the route as the runner shows it
// before its first tick (track, switches, trains and route label).
bool showRoute(RunnerState& state, pc::Pc& pc, std::string_view name);

}  // namespace runner
