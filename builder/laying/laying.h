// Track laying and route output: the grid's links become straight segments,
// which are drawn, joined and labelled; the cars are attached and the route
// file is written. Each operation runs once, in the order declared here.
#pragma once

#include "builder/state.h"
#include "platform/pc.h"

namespace builder {

// Track laying, in this order.
void crossingPass(BuilderState& s);
void junctionPass(BuilderState& s);
void straighteningPass(BuilderState& s);
void tracingPass(BuilderState& s);

// Track drawing, segment linking and switch labels, in this order.
void drawingStep(BuilderState& s, pc::Pc& pc);
void linkingPass(BuilderState& s);
void switchPass(BuilderState& s);

// Car attachment.
void attachCars(BuilderState& s, pc::Pc& pc);

// Writes the segment table, the terminator and the 37 car records to the
// open route file. A failure of the file services ends the builder.
void writeRouteFile(BuilderState& s, pc::Pc& pc);

}  // namespace builder
