// The builder's whole state: every table and scalar of one run, in one plain
// struct. A run starts from a zeroed BuilderState (the pen starts up, every
// count at 0) and nothing is allocated while it runs.
#pragma once

#include <cstdint>

#include "common/route_format.h"
#include "common/route_records.h"

namespace builder {

using traxel::kCars;
using traxel::kColumns;
using traxel::kRows;
using traxel::kTrains;
// Each move makes at most one link and so at most one segment: a full
// sketch fills the segment table and a route file's track records at most.
inline constexpr int kMoveCapacity = traxel::kMostTrackRecords;
inline constexpr int kSegmentCapacity = traxel::kMostTrackRecords;
inline constexpr int kNameCapacity = 256;

struct SketchMove {
  int16_t dx;         // -16, 0 or +16 pixels
  int16_t dy;         // -8, 0 or +8 pixels
  int16_t pen;        // 1 = down (laid track), 0 = up
  int16_t direction;  // CellDirection 1..8
};

// One cell of the LayoutGrid.
struct GridCell {
  int16_t link[9];  // link[d], d = 1..8: 0 none, n > 0 a straight link of n cells
  int16_t linkCount;
  int16_t trainAt;    // train (1..5) whose car has this as its nearest cell
  int16_t jointMark;  // 3 = stays a segment end in track laying
};

// One row of the segment table: the track record that the route file
// holds, and the direction from its start point to its end point (not
// written).
struct Segment : traxel::TrackRecord {
  int16_t direction = 0;
};

// One row of the car table, in the order of the car record's words.
struct CarRow {
  int16_t phaseBank;  // 256 x bank + phase
  int16_t carX;       // 0 = not placed
  int16_t carY;
  int16_t segmentNumber;
  int16_t videoOffset;
  int16_t endOffset;  // traxel::kHeadingForEnd or kHeadingForStart
};

// The phase the builder is in, in the order it runs them: the title
// screen, the layout name, the sketch, train placement, then laying track
// and writing the route file, when it reads no key. Kept for the hosts'
// view of the builder (builder/view.h); the builder itself never reads it.
enum class Phase : uint8_t { title, name, sketch, placing, busy };

struct BuilderState {
  Phase phase;  // title in a zeroed state

  // Train tables, indexed 1..5.
  int16_t carsPerTrain[kTrains + 1];
  int16_t firstCarRow[kTrains + 1];

  // The layout name as accepted by the name entry, case kept.
  char layoutName[kNameCapacity];
  int16_t layoutNameLength;
  int routeFile;  // the platform's handle of the open route file
  int startMode;  // the video mode current when the builder started

  // Sketch editor.
  SketchMove moves[kMoveCapacity];
  int16_t moveCount;
  int16_t cursorX;  // pixel point of the cursor
  int16_t cursorY;
  int16_t pen;

  // LayoutGrid, indexed [x][y] with x 1..40 and y 1..24.
  GridCell grid[kColumns + 1][kRows + 1];

  // Train placement; car rows 1..37.
  CarRow cars[kCars + 1];
  int16_t trainPlaced[kTrains + 1];
  int16_t selectedTrain;
  // Train keys taken so far (for the hosts' view: a key that did the same
  // as the one before still counts); wraps.
  uint16_t trainKeyCount;
  int16_t placeX;  // placement cursor cell
  int16_t placeY;
  int16_t placeCursorShown;

  // Track laying; segment rows 1..segmentCount.
  Segment segments[kSegmentCapacity + 1];
  int16_t segmentCount;
  int16_t nextLabel;
};

}  // namespace builder
