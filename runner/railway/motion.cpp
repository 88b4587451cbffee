// The train motion engine: one step of a train moves every car by one step
// along its nodes, taking the onward end of each end it reaches, keeping
// out of nodes held by trains and stopping at dead ends.
#include "runner/railway/railway.h"

#include <cstring>

namespace runner {

namespace {

// Offsets of the scan lines 3 above to 3 below a car's centre line from
// the centre line's byte, by bank (the interleaved layout: even lines in
// bank 0, odd lines 2000h further on). The same as carLineOffset, kept
// here as a table so that a move needs no call per line.
constexpr int kLineOffset[2][7] = {
    {0x1F60, -0x50, 0x1FB0, 0, 0x2000, 0x50, 0x2050},
    {-0x2050, -0x50, -0x2000, 0, -0x1FB0, 0x50, -0x1F60},
};
// The lowest and highest of them: a car whose bytes all lie between these
// needs no test of each byte against the buffer's bounds.
constexpr int kLowestOffset[2] = {-0x50, -0x2050};
constexpr int kHighestOffset[2] = {0x2050, 0x50};

inline int lineAt(const CarEntry& car, int delta) { return car.videoOffset + kLineOffset[car.bank & 1][delta + 3]; }

// True when every byte a move of the car touches lies in the buffer.
inline bool wholeInBuffer(const CarEntry& car) {
  const int bank = car.bank & 1;
  return car.videoOffset + kLowestOffset[bank] >= 0 && car.videoOffset + kHighestOffset[bank] + 1 < pc::kScreenBytes;
}

// XOR of two neighbouring bytes of the screen buffer at once.
inline void xorPair(uint8_t* at, const uint8_t (&mask)[2]) {
  uint16_t bytes;
  uint16_t bits;
  std::memcpy(&bytes, at, 2);
  std::memcpy(&bits, mask, 2);
  bytes = static_cast<uint16_t>(bytes ^ bits);
  std::memcpy(at, &bytes, 2);
}

// XOR of one byte of the screen buffer; a byte outside the buffer (a car of
// a damaged route) is left out.
inline void xorByte(uint8_t* screen, int at, uint8_t mask) {
  if (static_cast<unsigned>(at) < static_cast<unsigned>(pc::kScreenBytes)) screen[at] ^= mask;
}

// The two-pixel strip at the image's left column on its five lines, in the
// byte at each line's offset and the same pixels in the byte after it.
inline void xorStrip(uint8_t* screen, const CarEntry& car) {
  const auto strip = static_cast<uint8_t>(0xC0 >> (car.phase & 7));
  if (wholeInBuffer(car)) {
    const int* offset = kLineOffset[car.bank & 1];
    uint8_t* centre = screen + car.videoOffset;
    const uint8_t pair[2] = {strip, strip};
    for (int line = 1; line <= 5; ++line) xorPair(centre + offset[line], pair);  // centre - 2 to centre + 2
    return;
  }
  for (int delta = -2; delta <= 2; ++delta) {
    const int at = lineAt(car, delta);
    xorByte(screen, at, strip);
    xorByte(screen, at + 1, strip);
  }
}

// The eight-pixel row of the image's width on the line `delta` lines from
// the centre line.
inline void xorRow(uint8_t* screen, const CarEntry& car, int delta) {
  const auto row = static_cast<uint16_t>(0xFF00u >> (car.phase & 7));
  const int at = lineAt(car, delta);
  if (wholeInBuffer(car)) {
    const uint8_t pair[2] = {static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row & 0xFF)};
    xorPair(screen + at, pair);
    return;
  }
  xorByte(screen, at, static_cast<uint8_t>(row >> 8));
  xorByte(screen, at + 1, static_cast<uint8_t>(row & 0xFF));
}

inline void moveRight(uint8_t* screen, CarEntry& car) {
  if (car.x + 2 >= pc::kScreenWidth) return;
  xorStrip(screen, car);  // clears columns u, u + 1; lights u + 8, u + 9
  car.x = static_cast<int16_t>(car.x + 2);
  car.phase = static_cast<uint8_t>(car.phase + 2);
  if (car.phase >= 8) {
    car.phase = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 1);
  }
}

inline void moveLeft(uint8_t* screen, CarEntry& car) {
  if (car.x - 2 < 0) return;
  car.x = static_cast<int16_t>(car.x - 2);
  if (car.phase == 0) {
    car.phase = 6;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 1);
  } else {
    car.phase = static_cast<uint8_t>(car.phase - 2);
  }
  xorStrip(screen, car);  // lights the new columns u, u + 1; clears the old u + 8, u + 9
}

inline void moveDown(uint8_t* screen, CarEntry& car) {
  if (car.y + 1 >= pc::kScreenHeight) return;
  xorRow(screen, car, -2);  // clears the top line
  xorRow(screen, car, 3);   // lights the new bottom line
  car.y = static_cast<int16_t>(car.y + 1);
  if (car.bank == 0) {
    car.bank = 1;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 0x2000);
  } else {
    car.bank = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 0x1FB0);
  }
}

inline void moveUp(uint8_t* screen, CarEntry& car) {
  if (car.y - 1 < 0) return;
  xorRow(screen, car, 2);   // clears the bottom line
  xorRow(screen, car, -3);  // lights the new top line
  car.y = static_cast<int16_t>(car.y - 1);
  if (car.bank == 0) {
    car.bank = 1;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 0x1FB0);
  } else {
    car.bank = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 0x2000);
  }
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

void moveCarRight(pc::Pc& pc, CarEntry& car) { moveRight(pc.screen().bytes(), car); }
void moveCarLeft(pc::Pc& pc, CarEntry& car) { moveLeft(pc.screen().bytes(), car); }
void moveCarDown(pc::Pc& pc, CarEntry& car) { moveDown(pc.screen().bytes(), car); }
void moveCarUp(pc::Pc& pc, CarEntry& car) { moveUp(pc.screen().bytes(), car); }

void stepTrain(RunnerState& s, pc::Pc& pc, CarRef leadCar) {
  if (leadCar < 1 || leadCar > kCars) return;
  CarEntry& lead = s.cars[leadCar];
  const int speed = lead.speed;
  if (lead.movesLeft == 0 || speed == 0) return;
  // The cars of a train are consecutive entries of the car table, from its
  // lead car to its tail car (the table's fixed make-up).
  const CarRef tail = lead.tailCar;
  if (tail < leadCar || tail > kCars) return;

  // A train moves only when every car heads for an end of the route: a car
  // placed on no node (or a damaged reference) keeps its train still.
  for (int k = leadCar; k <= tail; ++k) {
    if (!isEndInRoute(s, s.cars[k].targetEnd)) return;
  }

  // Look-ahead from the front car: wait while the node beyond its end is
  // held (by any train, this one too), or at a dead end once it is there.
  const int front = speed > 0 ? leadCar : tail;
  const int rear = speed > 0 ? tail : leadCar;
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
  uint8_t* screen = pc.screen().bytes();
  const int towardFront = speed > 0 ? -1 : +1;
  for (int k = leadCar; k <= tail; ++k) {
    CarEntry& car = s.cars[k];
    const EndRef target = car.targetEnd;
    if (standsOn(car, endAt(s, target))) {
      if (k == front) {
        const EndRef next = onwardOf(s, target);
        if (next == kNoEnd) return;
        car.targetEnd = next;
        occupantOf(s, next) = static_cast<uint16_t>(kOccupantTrainBase + leadCar);
      } else {
        car.targetEnd = s.cars[k + towardFront].targetEnd;
        if (k == rear) occupantOf(s, target) = 0;
      }
    }

    const TrackEnd& toward = endAt(s, car.targetEnd);
    if (toward.dx > 0) {
      moveRight(screen, car);
    } else if (toward.dx < 0) {
      moveLeft(screen, car);
    }
    if (toward.dy > 0) {
      moveDown(screen, car);
    } else if (toward.dy < 0) {
      moveUp(screen, car);
    }
    if (k == leadCar) lead.movesLeft = static_cast<int16_t>(lead.movesLeft > 0 ? lead.movesLeft - 1 : lead.movesLeft + 1);
  }
}

}  // namespace runner
