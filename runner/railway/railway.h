// Railway animation: the track renderer, switches, train motion and speed
// control with its status line.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// Track renderer.
int headingOf(const RunnerState& s, EndRef end);
void drawTrackNode(RunnerState& s, pc::Pc& pc, int node);

// Switches. The registry is emptied at every load so that it names only
// switch ends of the route on screen.
void clearSwitchRegistry(RunnerState& s);
void drawSwitch(RunnerState& s, pc::Pc& pc, EndRef end);
void throwSwitch(RunnerState& s, pc::Pc& pc, uint8_t ch);

// Motion: one step of the train whose lead car is given.
void stepTrain(RunnerState& s, pc::Pc& pc, CarRef leadCar);

// Speed control: every key but Esc while trains run.
void handleKey(RunnerState& s, pc::Pc& pc, uint8_t ch, uint8_t scan);
void drawStatusLine(RunnerState& s, pc::Pc& pc);

}  // namespace runner
