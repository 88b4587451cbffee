// The facts both programs share about a layout and its route file: the
// lattice, the trains and their cars, the tables' capacities, the file's
// extension and record size, how a car heads and where it stands in the
// screen buffer. Each is defined here once; the builder writes by them and
// the runner reads by them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/adapter.h"

namespace traxel {

// ---- The lattice -----------------------------------------------------------
// Cells (x, y), x from 1 to 40 and y from 1 to 24. A cell's pixel point is
// (4 + 16 (x - 1), 4 + 8 (y - 1)), from (4, 4) to (628, 188); every track
// point in a route file is such a point.
inline constexpr int kColumns = 40;
inline constexpr int kRows = 24;
inline constexpr int kCellWidth = 16;  // pixels
inline constexpr int kCellHeight = 8;  // scan lines
inline constexpr int kFirstPointX = 4;
inline constexpr int kFirstPointY = 4;

constexpr bool cellOnLattice(int x, int y) { return x >= 1 && x <= kColumns && y >= 1 && y <= kRows; }
// The pixel point of cell (x, y): cellPointX(x), cellPointY(y).
constexpr int cellPointX(int x) { return kFirstPointX + kCellWidth * (x - 1); }
constexpr int cellPointY(int y) { return kFirstPointY + kCellHeight * (y - 1); }
// True for the pixel point of a cell of the lattice.
constexpr bool pointOnLattice(int px, int py) {
  return px >= kFirstPointX && (px - kFirstPointX) % kCellWidth == 0 && (px - kFirstPointX) / kCellWidth < kColumns &&
         py >= kFirstPointY && (py - kFirstPointY) % kCellHeight == 0 && (py - kFirstPointY) / kCellHeight < kRows;
}

// ---- Trains and cars ---------------------------------------------------------
// Five trains of 4, 5, 7, 9 and 12 cars, 37 in all, numbered 1 to 37 in train
// order; the first car of a train is its lead car.
inline constexpr int kTrains = 5;
inline constexpr int kCars = 37;
inline constexpr int16_t kCarsPerTrain[kTrains + 1] = {0, 4, 5, 7, 9, 12};

struct FirstCars {
  int car[kTrains + 1] = {};
};
constexpr FirstCars firstCars() {
  FirstCars first;
  int next = 1;
  for (int t = 1; t <= kTrains; ++t) {
    first.car[t] = next;
    next += kCarsPerTrain[t];
  }
  return first;
}
// The lead car of each train (index 0 unused): 1, 5, 10, 17, 26.
inline constexpr FirstCars kFirstCar = firstCars();
static_assert(kFirstCar.car[kTrains] + kCarsPerTrain[kTrains] - 1 == kCars, "the trains take every car");

// ---- The route file ------------------------------------------------------------
// NAME.RR: the layout's name and this extension.
inline constexpr std::string_view kRouteExtension = "RR";
// The extension as a DOS name's three extension characters hold it, padded
// with blanks (the runner's file control block).
struct ExtensionField {
  char text[3];
};
constexpr ExtensionField routeExtensionField() {
  ExtensionField field{{' ', ' ', ' '}};
  for (size_t i = 0; i < kRouteExtension.size() && i < 3; ++i) field.text[i] = kRouteExtension[i];
  return field;
}
static_assert(kRouteExtension.size() <= 3, "a DOS extension has at most three characters");

// Records of 28 bytes: the track records (one a segment, numbered from 1),
// one all-zero terminator, then a car record for each of the 37 cars. The
// PC's files are told this size with every record read or written.
inline constexpr int kRecordBytes = 28;
inline constexpr int kCarRecords = kCars;
// The most track records a route holds. The builder's sketch takes 2004
// moves, which make at most 2004 links and so at most 2004 segments; the
// runner's node table has room for every one of them.
inline constexpr int kMostTrackRecords = 2004;

// A car's endOffset: the sense its train travels along the lead car's
// segment. 2 heads for the segment's end point, 20 for its start point.
inline constexpr int16_t kHeadingForEnd = 2;
inline constexpr int16_t kHeadingForStart = 20;

// Switches are lettered from "A" in the order the builder labels them.
inline constexpr uint8_t kFirstSwitchLabel = 'A';

// A placed car's videoOffset: the screen buffer's byte of the pixel
// (carX - 4, carY), the top-left corner of its image's centre line. Its
// bank is the half of the buffer that holds that line (carY odd: 1) and
// its phase the image's left column inside the byte.
constexpr int carVideoOffset(int carX, int carY) { return pc::lineOffset(carY) + (carX - 4) / 8; }
constexpr int carBank(int carY) { return carY % 2 != 0 ? 1 : 0; }
constexpr int carPhase(int carX) { return (carX - 4) % 8; }

}  // namespace traxel
