/*
 * Chains the car table's entries into trains by car number, and draws or erases a car by XOR
 * straight into the screen buffer.
 */
#include "runner/cars.h"

namespace runner {

void initCarLinks(RunnerState& s) {
  for (int t = 1; t <= kTrains; ++t) {
    const int lead = kLeadCar[t];
    const int tail = lead + traxel::kCarsPerTrain[t] - 1;
    for (int k = lead; k <= tail; ++k) {
      CarEntry& car = s.cars[k];
      car.nextTrain = (k == lead && t < kTrains) ? kLeadCar[t + 1] : 0;
      car.prevCar = k == lead ? 0 : static_cast<CarRef>(k - 1);
      // The tail's 0 ends a walk along nextCar, such as reverseTrain's.
      car.nextCar = k == tail ? 0 : static_cast<CarRef>(k + 1);
      car.tailCar = k == lead ? static_cast<CarRef>(tail) : 0;
      car.leadCar = k == lead ? 0 : static_cast<CarRef>(lead);
    }
  }
}

void xorCarImage(pc::Pc& pc, const CarEntry& car) {
  static constexpr uint8_t kLeft[4] = {0xFF, 0x3F, 0x0F, 0x03};
  static constexpr uint8_t kRight[4] = {0x00, 0xC0, 0xF0, 0xFC};
  // Phase 4 gives pattern 2, masks 0Fh and F0h: eight pixels across two bytes.
  const int pattern = (car.phase >> 1) & 3;
  uint8_t* screen = pc.screen().bytes();
  for (int delta = -2; delta <= 2; ++delta) {
    const int at = car.videoOffset + carLineOffset(car.bank, delta);
    // Each byte is tested alone, so a pair across the buffer's edge keeps its inside half.
    if (at >= 0 && at < pc::kScreenBytes) screen[at] ^= kLeft[pattern];
    if (at + 1 >= 0 && at + 1 < pc::kScreenBytes) screen[at + 1] ^= kRight[pattern];
  }
}

}  // namespace runner
