// The two small images the builder XORs onto the graphics screen.
#pragma once

#include "platform/screen.h"

namespace builder {

// The sketch and placement cursor: a 3 x 2 white block, top-left pixel at the point.
inline constexpr pc::SmallBitmap kCursorImage{3, 2, {0xE000, 0xE000}};

// A car: an 8 x 5 white block, drawn with its top-left pixel at (carX - 4, carY - 2).
inline constexpr pc::SmallBitmap kCarImage{8, 5, {0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00}};

inline void xorCar(pc::Screen& screen, int carX, int carY) {
  screen.xorBitmap(carX - 4, carY - 2, kCarImage);
}

}  // namespace builder
