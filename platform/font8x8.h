// The host's 8 x 8 character font for text on the 640 x 200 screen.
#pragma once

#include <cstdint>

namespace pc {

// kFont8x8[c][r] is scan line r (0 = top) of character c; bit 7 is the
// leftmost pixel. Printable ASCII (32 to 126) and the block characters 219
// (full), 220 (lower half) and 223 (upper half) have glyphs; every other
// character code is blank.
extern const uint8_t kFont8x8[256][8];

}  // namespace pc
