// The eight cell directions shared by both programs: 1 to 8, clockwise from
// east, with screen y growing downward. Index 0 is unused and holds 0 so the
// tables can be indexed by direction number directly.
#pragma once

#include <cstdint>

namespace traxel {

using CellDirection = int16_t;

inline constexpr int kDirections = 8;

// Cell steps on the builder's 40 x 24 lattice.
inline constexpr int16_t columnStep[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int16_t rowStep[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int16_t opposite[9] = {0, 5, 6, 7, 8, 1, 2, 3, 4};

// One pixel step of a car moving in that direction (two pixels across,
// one scan line up or down).
inline constexpr int16_t runnerStepX[9] = {0, 2, 2, 0, -2, -2, -2, 0, 2};
inline constexpr int16_t runnerStepY[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

}  // namespace traxel
