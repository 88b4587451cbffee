// The builder: title, layout name, sketch, conversion, placement, laying and
// the route file, each phase once, in that order.
#pragma once

#include "builder/state.h"
#include "platform/pc.h"

namespace builder {

// Runs the builder from its first step to its exit on a zeroed state.
void runBuilder(BuilderState& state, pc::Pc& pc);

}  // namespace builder
