#include "runner/cars.h"

namespace runner {

void initCarLinks(RunnerState& s) {
  for (int t = 1; t <= kTrains; ++t) {
    const int lead = kLeadCar[t];
    const int tail = lead + kCarsInTrain[t] - 1;
    for (int k = lead; k <= tail; ++k) {
      CarEntry& car = s.cars[k];
      car.nextTrain = (k == lead && t < kTrains) ? kLeadCar[t + 1] : 0;
      car.prevCar = k == lead ? 0 : static_cast<CarRef>(k - 1);
      car.nextCar = k == tail ? 0 : static_cast<CarRef>(k + 1);
      car.tailCar = k == lead ? static_cast<CarRef>(tail) : 0;
      car.leadCar = k == lead ? 0 : static_cast<CarRef>(lead);
    }
  }
}

int carLineOffset(uint8_t bank, int delta) {
  // From the centre line's offset to the line delta lines below it, in the
  // interleaved layout: even lines in bank 0, odd lines 2000h further on.
  static constexpr int kEven[7] = {0x1F60, -0x50, 0x1FB0, 0, 0x2000, 0x50, 0x2050};
  static constexpr int kOdd[7] = {-0x2050, -0x50, -0x2000, 0, -0x1FB0, 0x50, -0x1F60};
  return bank ? kOdd[delta + 3] : kEven[delta + 3];
}

void xorCarImage(pc::Pc& pc, const CarEntry& car) {
  static constexpr uint8_t kLeft[4] = {0xFF, 0x3F, 0x0F, 0x03};
  static constexpr uint8_t kRight[4] = {0x00, 0xC0, 0xF0, 0xFC};
  const int pattern = (car.phase >> 1) & 3;
  uint8_t* screen = pc.screen().bytes();
  for (int delta = -2; delta <= 2; ++delta) {
    const int at = car.videoOffset + carLineOffset(car.bank, delta);
    if (at >= 0 && at < pc::kScreenBytes) screen[at] ^= kLeft[pattern];
    if (at + 1 >= 0 && at + 1 < pc::kScreenBytes) screen[at + 1] ^= kRight[pattern];
  }
}

}  // namespace runner
