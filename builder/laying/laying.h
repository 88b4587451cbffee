// Track laying and route output: the grid's links become straight segments,
// which are drawn, joined and labelled; the cars are attached and the route
// file is written. Each operation runs once, in the order declared here.
#pragma once

#include <array>
#include <cstdint>

#include "builder/state.h"
#include "platform/pc.h"

namespace builder {

// turnClass[a][b] for the directions a and b of two segments that meet at a
// point, with k = (a - b) mod 8: 1 (continuing) when k is 0, 1 or 7, 2
// (turning back) when k is 3, 4 or 5, 0 (a right angle, no join) when k is
// 2 or 6. Row and column 0 are unused and hold 0.
using TurnClassTable = std::array<std::array<int16_t, 9>, 9>;

constexpr TurnClassTable makeTurnClass() {
  TurnClassTable table{};
  for (int a = 1; a <= 8; ++a) {
    for (int b = 1; b <= 8; ++b) {
      const int k = ((a - b) % 8 + 8) % 8;
      table[a][b] = (k == 0 || k == 1 || k == 7) ? 1 : (k == 2 || k == 6) ? 0 : 2;
    }
  }
  return table;
}

inline constexpr TurnClassTable turnClass = makeTurnClass();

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
