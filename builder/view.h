// What the builder shows, as plain data for a host to present in its own
// way (a marker on the cursor's cell, buttons that fit the phase, words for
// a screen reader): the phase it is in, its cursor and pen, the trains it
// has placed and what the selected train's key would do. Made from the
// builder's tables alone, read while the builder waits; the builder never
// reads it.
#pragma once

#include <cstdint>

#include "builder/editing/editing.h"
#include "builder/state.h"

namespace builder {

// Where a placed train stands: the cell nearest its lead car.
struct TrainPlace {
  bool placed;
  int8_t column;  // 1..40, 0 when not placed
  int8_t row;     // 1..24, 0 when not placed
};

struct View {
  Phase phase;
  // The cursor: the sketch cursor while sketching, the placement cursor
  // while placing trains; 0 in the other phases. Its cell and that cell's
  // pixel point on the screen.
  int8_t cursorColumn;
  int8_t cursorRow;
  int16_t cursorX;
  int16_t cursorY;
  // Sketching: whether a move lays track, and the moves made.
  bool penDown;
  int16_t moves;
  // Placing trains: the train of the last train key (0 before one), and
  // what that key would do at the cursor now. After a key that placed its
  // train the train stands at the cursor; after one that did nothing the
  // tables are as they were, so `selectedPlacement` says why.
  int8_t selectedTrain;
  Placement selectedPlacement;
  // The train keys taken so far (wraps): a new count is a new
  // key, even one that did what the one before did.
  uint16_t trainKeys;
  TrainPlace trains[kTrains + 1];  // trains 1..5; index 0 unused
  // Placing trains: the cells that have track, one word a row (rows 1..24;
  // index 0 unused), bit c - 1 for column c; 0 in the other phases.
  uint64_t trackRows[kRows + 1];
  // From the sketch on: the layout name as accepted (case and any drive
  // prefix kept), 0-terminated; empty before it is accepted.
  char layoutName[kNameCapacity + 1];
};

View viewOf(const BuilderState& s);

// The view of the builder's run in progress (its one table of state): for
// the composition roots, which bind it to a host.
View liveView();

}  // namespace builder
