// A large route for the benchmarks: five closed rings, one inside the
// other, each an octagon of straight runs cut into segments of at most
// five cells, with one train on each ring (the longest train outside).
#pragma once

#include "platform/pc.h"
#include "runner/state.h"

namespace bench {

// Builds the node table as the track loader would, draws it, places the
// five trains on the top runs of their rings heading east and sets every
// train's speed to `speed`.
void loadRingRoute(runner::RunnerState& s, pc::Pc& pc, int speed);

// One timer tick's passes as the main loop makes them.
void runTick(runner::RunnerState& s, pc::Pc& pc);

}  // namespace bench
