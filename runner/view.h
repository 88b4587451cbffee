// What the runner shows, as plain data for a host to present in its own
// way (throttles and switch buttons on a touch screen, words for a screen
// reader): the phase it is in, the route's name, each train's speed and
// state, and each switch with its key, its point and the way it is set.
// Made from the runner's tables alone, read while the runner waits; the
// runner never reads it.
#pragma once

#include <cstdint>

#include "runner/state.h"

namespace runner {

// What a train does at its next step.
enum class TrainState : uint8_t {
  absent,    // not on the layout
  stopped,   // speed 0
  runs,      // its way is clear
  waits,     // the track ahead is held by a train
  deadEnd,   // it stands at a dead end: it can only be sent back
  offRoute,  // a car of a damaged route heads for no track: it never moves
};

struct TrainView {
  TrainState state;
  int8_t speed;  // -3 to +3: lead car first when positive, tail car first when negative
};

// Which side a switch is set to, for a train that comes to the switch
// point through the switch's own node: the route that turns to the left of
// the other (anticlockwise) or to the right; `straight` when both routes
// leave in the same direction or opposite ones.
enum class SwitchSide : uint8_t { straight, left, right };

struct SwitchView {
  uint8_t label;    // label code, 41h to 65h
  char key;         // the character key that throws it (and the symbol shown)
  int16_t x;        // the switch point on the screen
  int16_t y;
  bool thrown;      // cars take its branch; else its link (as the route starts it may be either)
  uint8_t heading;  // the direction (1 to 8) a train leaves the switch point by; 0 when no track
  SwitchSide side;
};

struct View {
  Phase phase;
  uint8_t drive;       // 0 the current drive, 1 to 4 A to D
  char routeName[9];   // as typed (blanks after it dropped), 0-terminated; empty before one is typed
  // While trains run (empty otherwise): trains 1 to 5 (index 0 unused) and
  // the switches of the route loaded, in the order of their labels.
  TrainView trains[kTrains + 1];
  uint8_t switchCount;
  SwitchView switches[kSwitchSlots];
};

View viewOf(const RunnerState& s);

// The view of the runner's run in progress (its one table of state): for
// the composition roots, which bind it to a host.
View liveView();

}  // namespace runner
