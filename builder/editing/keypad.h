// The builder's direction keys: the numeric keypad's eight arrow keys
// (NumLock off) move the sketch cursor and the placement cursor one cell in
// that direction. A key without a character gives its extended code.
#pragma once

#include <cstdint>

#include "common/directions.h"
#include "platform/keyboard.h"

namespace builder {

// The extended code of the keypad key for each direction (index 0 unused).
inline constexpr uint8_t kKeypadCode[traxel::kDirections + 1] = {
    0, pc::scan::kp6, pc::scan::kp3, pc::scan::kp2, pc::scan::kp1, pc::scan::kp4, pc::scan::kp7, pc::scan::kp8, pc::scan::kp9};

// The direction whose keypad key has this extended code, or 0.
constexpr traxel::CellDirection directionOfKeypadCode(uint8_t code) {
  for (int d = 1; d <= traxel::kDirections; ++d) {
    if (kKeypadCode[d] == code) return static_cast<traxel::CellDirection>(d);
  }
  return 0;
}

}  // namespace builder
