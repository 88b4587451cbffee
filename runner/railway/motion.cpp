// The train motion engine: one step of a train moves every car by one step
// along its nodes, taking the onward end of each end it reaches, keeping
// out of nodes held by trains and stopping at dead ends.
#include "runner/railway/railway.h"

#include "runner/cars.h"

namespace runner {

namespace {

// XOR of one byte of the screen buffer; a byte outside the buffer (a car of
// a damaged route) is left out.
inline void xorByte(uint8_t* screen, int at, uint8_t mask) {
  if (static_cast<unsigned>(at) < static_cast<unsigned>(pc::kScreenBytes)) screen[at] ^= mask;
}

// The two-pixel strip at the image's left column on its five lines, in the
// byte at each line's offset and the same pixels in the byte after it.
void xorStrip(pc::Pc& pc, const CarEntry& car) {
  uint8_t* screen = pc.screen().bytes();
  const auto strip = static_cast<uint8_t>(0xC0 >> car.phase);
  for (int delta = -2; delta <= 2; ++delta) {
    const int at = car.videoOffset + carLineOffset(car.bank, delta);
    xorByte(screen, at, strip);
    xorByte(screen, at + 1, strip);
  }
}

// The eight-pixel row of the image's width on the line `delta` lines from
// the centre line.
void xorRow(pc::Pc& pc, const CarEntry& car, int delta) {
  uint8_t* screen = pc.screen().bytes();
  const auto row = static_cast<uint16_t>(0xFF00u >> car.phase);
  const int at = car.videoOffset + carLineOffset(car.bank, delta);
  xorByte(screen, at, static_cast<uint8_t>(row >> 8));
  xorByte(screen, at + 1, static_cast<uint8_t>(row & 0xFF));
}

// A train can move only when every car heads for an end of the route.
bool carsOnRoute(const RunnerState& s, CarRef lead) {
  CarRef k = lead;
  for (int count = 0; count < kCars && k != 0; ++count) {
    if (k > kCars || !isEndInRoute(s, s.cars[k].targetEnd)) return false;
    k = s.cars[k].nextCar;
  }
  return k == 0;
}

// Where a car goes on from end E: its branch when the switch there is
// thrown, else its link; null (a dead end for the set route) when that is
// no end of the route.
EndRef onwardOf(const RunnerState& s, EndRef e) {
  const TrackEnd& end = endAt(s, e);
  const EndRef onward = end.thrown != 0 ? end.branch : end.link;
  return isEndInRoute(s, onward) ? onward : kNoEnd;
}

bool standsOn(const CarEntry& car, const TrackEnd& end) { return car.x == end.x && car.y == end.y; }

}  // namespace

void moveCarRight(pc::Pc& pc, CarEntry& car) {
  if (car.x + 2 >= pc::kScreenWidth) return;
  xorStrip(pc, car);  // clears columns u, u + 1; lights u + 8, u + 9
  car.x = static_cast<int16_t>(car.x + 2);
  car.phase = static_cast<uint8_t>(car.phase + 2);
  if (car.phase >= 8) {
    car.phase = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 1);
  }
}

void moveCarLeft(pc::Pc& pc, CarEntry& car) {
  if (car.x - 2 < 0) return;
  car.x = static_cast<int16_t>(car.x - 2);
  if (car.phase == 0) {
    car.phase = 6;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 1);
  } else {
    car.phase = static_cast<uint8_t>(car.phase - 2);
  }
  xorStrip(pc, car);  // lights the new columns u, u + 1; clears the old u + 8, u + 9
}

void moveCarDown(pc::Pc& pc, CarEntry& car) {
  if (car.y + 1 >= pc::kScreenHeight) return;
  xorRow(pc, car, -2);  // clears the top line
  xorRow(pc, car, 3);   // lights the new bottom line
  car.y = static_cast<int16_t>(car.y + 1);
  if (car.bank == 0) {
    car.bank = 1;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 0x2000);
  } else {
    car.bank = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 0x1FB0);
  }
}

void moveCarUp(pc::Pc& pc, CarEntry& car) {
  if (car.y - 1 < 0) return;
  xorRow(pc, car, 2);   // clears the bottom line
  xorRow(pc, car, -3);  // lights the new top line
  car.y = static_cast<int16_t>(car.y - 1);
  if (car.bank == 0) {
    car.bank = 1;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 0x1FB0);
  } else {
    car.bank = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 0x2000);
  }
}

void stepTrain(RunnerState& s, pc::Pc& pc, CarRef leadCar) {
  if (leadCar < 1 || leadCar > kCars) return;
  CarEntry& lead = s.cars[leadCar];
  const int speed = lead.speed;
  if (lead.movesLeft == 0 || speed == 0) return;
  if (lead.tailCar < 1 || lead.tailCar > kCars) return;
  if (!carsOnRoute(s, leadCar)) return;

  // Look-ahead from the front car: wait while the node beyond its end is
  // held (by any train, this one too), or at a dead end once it is there.
  const CarRef front = speed > 0 ? leadCar : lead.tailCar;
  const CarRef rear = speed > 0 ? lead.tailCar : leadCar;
  const EndRef ahead = s.cars[front].targetEnd;
  const EndRef onward = onwardOf(s, ahead);
  if (onward != kNoEnd) {
    if (occupantOf(s, onward) != 0) return;
  } else if (standsOn(s.cars[front], endAt(s, ahead))) {
    return;
  }

  // Every car from the lead car to the tail car, whatever the direction: a
  // car that takes its neighbour's end sees it already updated in this step
  // when the lead car is in front, and not yet when the tail car is.
  CarRef k = leadCar;
  for (int count = 0; count < kCars && k != 0; ++count) {
    CarEntry& car = s.cars[k];
    const EndRef target = car.targetEnd;
    if (standsOn(car, endAt(s, target))) {
      if (k == front) {
        const EndRef next = onwardOf(s, target);
        if (next == kNoEnd) return;
        car.targetEnd = next;
        occupantOf(s, next) = static_cast<uint16_t>(kOccupantTrainBase + leadCar);
      } else if (k == rear) {
        car.targetEnd = s.cars[k == leadCar ? car.nextCar : car.prevCar].targetEnd;
        occupantOf(s, target) = 0;
      } else {
        car.targetEnd = s.cars[speed > 0 ? car.prevCar : car.nextCar].targetEnd;
      }
    }

    const TrackEnd& toward = endAt(s, car.targetEnd);
    if (toward.dx > 0) {
      moveCarRight(pc, car);
    } else if (toward.dx < 0) {
      moveCarLeft(pc, car);
    }
    if (toward.dy > 0) {
      moveCarDown(pc, car);
    } else if (toward.dy < 0) {
      moveCarUp(pc, car);
    }

    if (k == leadCar) lead.movesLeft = static_cast<int16_t>(lead.movesLeft > 0 ? lead.movesLeft - 1 : lead.movesLeft + 1);
    k = car.nextCar;
  }
}

}  // namespace runner
