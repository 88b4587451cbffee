// Layout editing: the builder's interactive phases, from the title screen
// to the last train put on the track. Each phase runs once, in the order
// declared here, and hands over through the BuilderState.
#pragma once

#include "builder/state.h"
#include "platform/pc.h"

namespace builder {

// ---- Title and layout name -------------------------------------------------

// Fills carsPerTrain and firstCarRow: trains of 4, 5, 7, 9 and 12 cars on
// the car rows 1-4, 5-9, 10-16, 17-25 and 26-37.
void fillTrainTables(BuilderState& s);

// The title screen; returns when any key has been pressed (the key is dropped).
void showTitle(pc::Pc& pc);

// Applies the name-entry rules to one typed line of `length` characters.
// On success the name goes to `name` (at most `length` characters, no
// terminator) with its length in `nameLength`; false means "?Redo from start".
bool acceptLayoutName(const char* line, int length, char* name, int& nameLength);

// Asks for the layout name at the bottom row until an entry is accepted.
void enterLayoutName(BuilderState& s, pc::Pc& pc);

// Opens (or creates) the route file NAME.RR; a refusal of the file services
// ends the builder with the platform's message.
void openRouteFile(BuilderState& s, pc::Pc& pc);

// ---- Sketch editor -----------------------------------------------------------

// Pixel point of cell (x, y) of the 40 x 24 lattice.
using traxel::cellPointX;
using traxel::cellPointY;

// Runs the sketch editor on the graphics screen until ":" is typed; leaves
// the move list and moveCount. Esc ends the builder (exit status 0).
void runSketchEditor(BuilderState& s, pc::Pc& pc);

// ---- Sketch-to-grid conversion ---------------------------------------------

// Replays the move list on a cleared screen, makes the grid's unit links and
// empties the move list.
void convertSketch(BuilderState& s, pc::Pc& pc);

// ---- Train placement ---------------------------------------------------------

// Cells a train of `cars` cars needs along direction d.
constexpr int runLength(int cars, int d) {
  return (d == 3 || d == 7) ? (5 * cars + 7) / 8 : (10 * cars + 15) / 16;
}

// The cell nearest to a car's point, halves rounded up.
constexpr int nearestColumn(int carX) { return (carX + 4) / 16 + 1; }
constexpr int nearestRow(int carY) { return carY / 8 + 1; }

// The first direction (1..8) in which train t fits from cell (x, y), or 0.
int fitDirection(const BuilderState& s, int t, int x, int y);

// What the key of train t does with the placement cursor on cell (x, y):
// puts the train on the track in `direction`, or nothing, because the cell
// has no track or because the train fits in no direction from it (for a
// train already on the track, its own cells count as taken).
enum class Placement : uint8_t { fits, noTrack, noRoom };
Placement placementAt(const BuilderState& s, int t, int x, int y, int& direction);

// Runs train placement until ":" is typed; leaves carX and carY of the
// placed cars, trainAt and trainPlaced.
void placeTrains(BuilderState& s, pc::Pc& pc);

}  // namespace builder
