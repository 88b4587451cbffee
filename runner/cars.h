// The car table's fixed train structure and the car image, shared by the
// loaders and the railway.
#pragma once

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// Lead cars of trains 1..5 (index 0 unused).
inline constexpr CarRef kLeadCar[kTrains + 1] = {
    0,
    static_cast<CarRef>(traxel::kFirstCar.car[1]),
    static_cast<CarRef>(traxel::kFirstCar.car[2]),
    static_cast<CarRef>(traxel::kFirstCar.car[3]),
    static_cast<CarRef>(traxel::kFirstCar.car[4]),
    static_cast<CarRef>(traxel::kFirstCar.car[5]),
};
static_assert(kTrains == 5);

// Offsets from a car's centre-line byte to the bytes of the scan lines 3
// above to 3 below it, by bank (the line's parity): what pc::lineOffset
// gives for those lines, as a table so that a car's image needs no sum per
// line.
struct CarLineOffsets {
  int offset[2][7] = {};
};
constexpr CarLineOffsets carLineOffsets() {
  CarLineOffsets t;
  for (int bank = 0; bank < 2; ++bank) {
    const int centre = 4 + bank;  // any line with three lines above it
    for (int delta = -3; delta <= 3; ++delta) {
      t.offset[bank][delta + 3] = pc::lineOffset(centre + delta) - pc::lineOffset(centre);
    }
  }
  return t;
}
inline constexpr CarLineOffsets kCarLineOffsets = carLineOffsets();

// Sets the fixed links of the car table (nextTrain, prevCar, nextCar,
// tailCar, leadCar); nothing changes them afterwards.
void initCarLinks(RunnerState& s);

// XORs the 8 x 5 car image into the screen buffer at the car's videoOffset,
// phase and bank (five lines, two bytes each). Lines that would fall outside
// the buffer are left out.
void xorCarImage(pc::Pc& pc, const CarEntry& car);

// Offset of the scan line `delta` lines from a car's centre line (delta -3..3).
inline int carLineOffset(uint8_t bank, int delta) { return kCarLineOffsets.offset[bank & 1][delta + 3]; }

}  // namespace runner
