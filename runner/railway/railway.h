// Railway animation: the track renderer, switches, train motion and speed
// control with its status line.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// True when the end refers to an end of a node of the route loaded: a null
// reference, or one past the last node, is never followed.
inline bool isEndInRoute(const RunnerState& s, EndRef end) {
  const int node = nodeOf(end);
  return node >= 1 && node <= s.nodeCount && node <= kNodeCapacity;
}

// The end a reference names; only for references isEndInRoute accepts.
inline TrackEnd& endAt(RunnerState& s, EndRef end) {
  TrackNode& node = s.nodes[nodeOf(end)];
  return (end & 1u) ? node.endB : node.endA;
}
inline const TrackEnd& endAt(const RunnerState& s, EndRef end) {
  const TrackNode& node = s.nodes[nodeOf(end)];
  return (end & 1u) ? node.endB : node.endA;
}

// The occupant word both ends of a node share.
inline uint16_t& occupantOf(RunnerState& s, EndRef end) { return s.nodes[nodeOf(end)].occupant; }

// Track renderer. headingOf gives the end's CellDirection 1..8 from its
// step, or 0 for an end that is not in the route.
int headingOf(const RunnerState& s, EndRef end);
void drawTrackNode(RunnerState& s, pc::Pc& pc, int node);

// Switches. The registry is emptied at every load so that it names only
// switch ends of the route on screen.
void clearSwitchRegistry(RunnerState& s);
void drawSwitch(RunnerState& s, pc::Pc& pc, EndRef end);
void throwSwitch(RunnerState& s, pc::Pc& pc, uint8_t ch);
// The switch key table: the label code a character key throws (41h to
// 65h), 0 for a character that throws none.
uint8_t switchLabelOfKey(uint8_t ch);
// The character key that throws the switch labelled `label` (the upper-case
// letter for a letter's label), 0 for a code no key throws.
char switchKeyOfLabel(uint8_t label);
// The switch end the key of `label` acts on: the one its registry slot
// names, in the route loaded; kNoEnd when the route has no such switch.
EndRef switchOfLabel(const RunnerState& s, uint8_t label);

// Motion: one step of the train whose lead car is given.
void stepTrain(RunnerState& s, pc::Pc& pc, CarRef leadCar);

// What a step of a train finds ahead, before it moves: the way is clear,
// the node beyond its front car's end is held by a train (this one too),
// its front car stands at a dead end, or a car heads for no end of the
// route (a damaged route's car: the train never moves).
enum class TrainAhead : uint8_t { clear, held, deadEnd, offRoute };
// The look-ahead of stepTrain for the train whose lead car is given, in
// the sense of its speed (lead car first for a train standing still).
TrainAhead trainAhead(const RunnerState& s, CarRef leadCar);

// The four single moves of a car: its image on screen (by XOR of only the
// pixels that change) and its position fields change together. A move that
// would take the car's point off the screen is not made.
void moveCarRight(pc::Pc& pc, CarEntry& car);
void moveCarLeft(pc::Pc& pc, CarEntry& car);
void moveCarDown(pc::Pc& pc, CarEntry& car);
void moveCarUp(pc::Pc& pc, CarEntry& car);

// Speed control: every key but Esc while trains run.
void handleKey(RunnerState& s, pc::Pc& pc, uint8_t ch, uint8_t scan);
void drawStatusLine(RunnerState& s, pc::Pc& pc);

}  // namespace runner
