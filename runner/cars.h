// The car table's fixed train structure and the car image, shared by the
// loaders and the railway.
#pragma once

#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// Lead cars of trains 1..5 (index 0 unused) and their car counts.
inline constexpr CarRef kLeadCar[kTrains + 1] = {0, 1, 5, 10, 17, 26};
inline constexpr int kCarsInTrain[kTrains + 1] = {0, 4, 5, 7, 9, 12};

// Sets the fixed links of the car table (nextTrain, prevCar, nextCar,
// tailCar, leadCar); nothing changes them afterwards.
void initCarLinks(RunnerState& s);

// XORs the 8 x 5 car image into the screen buffer at the car's videoOffset,
// phase and bank (five lines, two bytes each). Lines that would fall outside
// the buffer are left out.
void xorCarImage(pc::Pc& pc, const CarEntry& car);

// Offset of the scan line `delta` lines from a car's centre line (delta -3..3).
int carLineOffset(uint8_t bank, int delta);

}  // namespace runner
