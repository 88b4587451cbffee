// The train motion engine: one step of a train moves every car by one step
// along its nodes, taking the onward end of each end it reaches, keeping
// out of nodes held by trains and stopping at dead ends.
#include "runner/railway/railway.h"

#include <cstring>

#include "runner/cars.h"

namespace runner {

namespace {

// Offsets of the scan lines 3 above to 3 below a car's centre line, by bank.
constexpr const auto& kLineOffset = kCarLineOffsets.offset;
static_assert(kLineOffset[0][0] == 0x1F60 && kLineOffset[1][6] == -0x1F60);

// The centre-line offsets for which every byte that one step of a car
// touches lies in the buffer: from the line three above (-50h in bank 0,
// -2050h in bank 1) to the byte after the line three below (+2050h and
// +50h), with one byte to spare either way for the move across that comes
// first in a diagonal step. The span is that of bank 1, a little narrower
// than bank 0's, so one test serves both banks.
constexpr int kLowestSafe = 0x50 + 1;
constexpr int kSafeSpan = (pc::kScreenBytes - 1 - 0x50 - 1 - 1) - (0x2050 + 1);

// A car's videoOffset as the signed 16-bit word the route file holds, so
// that a car moved off the top of the buffer by a damaged route comes back
// exactly as it went.
inline int centreOf(const CarEntry& car) { return static_cast<int16_t>(car.videoOffset); }

inline bool stepInBuffer(const CarEntry& car) {
  const int lowest = kLowestSafe + ((car.bank & 1) << 13);  // + 2000h in bank 1
  return static_cast<unsigned>(centreOf(car) - lowest) <= static_cast<unsigned>(kSafeSpan);
}

// XOR of two neighbouring bytes of the buffer at once: `left` into the
// byte at `at`, `right` into the byte after it.
inline void xorPair(uint8_t* at, uint8_t left, uint8_t right) {
  const uint8_t mask[2] = {left, right};
  uint16_t bytes;
  uint16_t bits;
  std::memcpy(&bytes, at, 2);
  std::memcpy(&bits, mask, 2);
  bytes = static_cast<uint16_t>(bytes ^ bits);
  std::memcpy(at, &bytes, 2);
}

// The same one byte at a time, leaving out bytes outside the buffer (a car
// of a damaged route).
inline void xorPairClipped(uint8_t* screen, int at, uint8_t left, uint8_t right) {
  if (static_cast<unsigned>(at) < static_cast<unsigned>(pc::kScreenBytes)) screen[at] ^= left;
  if (static_cast<unsigned>(at + 1) < static_cast<unsigned>(pc::kScreenBytes)) screen[at + 1] ^= right;
}

// The two-pixel strip at the image's left column on its five lines, in the
// byte at each line's offset and the same pixels in the byte after it.
inline void xorStrip(uint8_t* screen, const CarEntry& car, bool inside) {
  const auto strip = static_cast<uint8_t>(0xC0 >> (car.phase & 7));
  const int* offset = kLineOffset[car.bank & 1];
  if (inside) {
    uint8_t* centre = screen + centreOf(car);
    for (int line = 1; line <= 5; ++line) xorPair(centre + offset[line], strip, strip);  // centre - 2 to centre + 2
    return;
  }
  for (int line = 1; line <= 5; ++line) xorPairClipped(screen, centreOf(car) + offset[line], strip, strip);
}

// The eight-pixel row of the image's width on the line `delta` lines from
// the centre line: the high byte of the row mask at the line's offset, its
// low byte in the byte after it.
inline void xorRow(uint8_t* screen, const CarEntry& car, int delta, bool inside) {
  const auto row = static_cast<uint16_t>(0xFF00u >> (car.phase & 7));
  const int at = centreOf(car) + kLineOffset[car.bank & 1][delta + 3];
  const auto high = static_cast<uint8_t>(row >> 8);
  const auto low = static_cast<uint8_t>(row & 0xFF);
  if (inside) {
    xorPair(screen + at, high, low);
  } else {
    xorPairClipped(screen, at, high, low);
  }
}

inline void moveRight(uint8_t* screen, CarEntry& car, bool inside) {
  if (car.x + 2 >= pc::kScreenWidth) return;
  xorStrip(screen, car, inside);  // clears columns u, u + 1; lights u + 8, u + 9
  car.x = static_cast<int16_t>(car.x + 2);
  // Past bit 7 the image goes on in the next byte. The carry keeps the odd
  // phase a damaged route may give a car (the builder writes even ones).
  car.phase = static_cast<uint8_t>(car.phase + 2);
  if (car.phase >= 8) {
    car.phase = static_cast<uint8_t>(car.phase - 8);
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 1);
  }
}

inline void moveLeft(uint8_t* screen, CarEntry& car, bool inside) {
  if (car.x - 2 < 0) return;
  car.x = static_cast<int16_t>(car.x - 2);
  if (car.phase < 2) {
    car.phase = static_cast<uint8_t>(car.phase + 6);
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 1);
  } else {
    car.phase = static_cast<uint8_t>(car.phase - 2);
  }
  xorStrip(screen, car, inside);  // lights the new columns u, u + 1; clears the old u + 8, u + 9
}

inline void moveDown(uint8_t* screen, CarEntry& car, bool inside) {
  if (car.y + 1 >= pc::kScreenHeight) return;
  xorRow(screen, car, -2, inside);  // clears the top line
  xorRow(screen, car, 3, inside);   // lights the new bottom line
  car.y = static_cast<int16_t>(car.y + 1);
  if (car.bank == 0) {
    car.bank = 1;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 0x2000);
  } else {
    car.bank = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 0x1FB0);
  }
}

inline void moveUp(uint8_t* screen, CarEntry& car, bool inside) {
  if (car.y - 1 < 0) return;
  xorRow(screen, car, 2, inside);   // clears the bottom line
  xorRow(screen, car, -3, inside);  // lights the new top line
  car.y = static_cast<int16_t>(car.y - 1);
  if (car.bank == 0) {
    car.bank = 1;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset + 0x1FB0);
  } else {
    car.bank = 0;
    car.videoOffset = static_cast<uint16_t>(car.videoOffset - 0x2000);
  }
}

// One step of a car toward an end: by its dx, then by its dy. A diagonal
// step is a move across followed by a move up or down.
inline void moveToward(uint8_t* screen, CarEntry& car, const TrackEnd& end) {
  const bool inside = stepInBuffer(car);
  if (end.dx > 0) {
    moveRight(screen, car, inside);
  } else if (end.dx < 0) {
    moveLeft(screen, car, inside);
  }
  if (end.dy > 0) {
    moveDown(screen, car, inside);
  } else if (end.dy < 0) {
    moveUp(screen, car, inside);
  }
}

// The ends of the route loaded: a null reference, or one past the last
// node, is never followed.
struct Route {
  const RunnerState& s;
  unsigned nodes;
  explicit Route(const RunnerState& state)
      : s(state), nodes(static_cast<unsigned>(state.nodeCount < kNodeCapacity ? state.nodeCount : kNodeCapacity)) {}
  bool has(EndRef e) const { return static_cast<unsigned>(nodeOf(e)) - 1u < nodes; }
  // Where a car goes on from end E: its branch when the switch there is
  // thrown, else its link; null (a dead end for the set route) when that
  // is no end of the route.
  EndRef onwardOf(EndRef e) const {
    const TrackEnd& end = endAt(s, e);
    const EndRef onward = end.thrown != 0 ? end.branch : end.link;
    return has(onward) ? onward : kNoEnd;
  }
};

inline bool standsOn(const CarEntry& car, const TrackEnd& end) { return car.x == end.x && car.y == end.y; }

// The look-ahead of a step of the train led by leadCar, moving in the sense
// of `speed` (not 0).
inline TrainAhead lookAhead(const RunnerState& s, const Route& route, int leadCar, int speed) {
  // The cars of a train are consecutive entries of the car table, from its
  // lead car to its tail car (the table's fixed make-up).
  const int tail = s.cars[leadCar].tailCar;
  if (tail < leadCar || tail > kCars) return TrainAhead::offRoute;

  // A train moves only when every car heads for an end of the route: a car
  // placed on no node (or a damaged reference) keeps its train still.
  for (int k = leadCar; k <= tail; ++k) {
    if (!route.has(s.cars[k].targetEnd)) return TrainAhead::offRoute;
  }

  // From the front car: wait while the node beyond its end is held (by any
  // train, this one too), or at a dead end once it is there.
  const int front = speed > 0 ? leadCar : tail;
  const EndRef ahead = s.cars[front].targetEnd;
  const EndRef onward = route.onwardOf(ahead);
  if (onward != kNoEnd) return s.nodes[nodeOf(onward)].occupant != 0 ? TrainAhead::held : TrainAhead::clear;
  return standsOn(s.cars[front], endAt(s, ahead)) ? TrainAhead::deadEnd : TrainAhead::clear;
}

}  // namespace

TrainAhead trainAhead(const RunnerState& s, CarRef leadCar) {
  if (leadCar < 1 || leadCar > kCars) return TrainAhead::offRoute;
  const int speed = s.cars[leadCar].speed;
  return lookAhead(s, Route(s), leadCar, speed != 0 ? speed : 1);
}

void moveCarRight(pc::Pc& pc, CarEntry& car) { moveRight(pc.screen().bytes(), car, stepInBuffer(car)); }
void moveCarLeft(pc::Pc& pc, CarEntry& car) { moveLeft(pc.screen().bytes(), car, stepInBuffer(car)); }
void moveCarDown(pc::Pc& pc, CarEntry& car) { moveDown(pc.screen().bytes(), car, stepInBuffer(car)); }
void moveCarUp(pc::Pc& pc, CarEntry& car) { moveUp(pc.screen().bytes(), car, stepInBuffer(car)); }

void stepTrain(RunnerState& s, pc::Pc& pc, CarRef leadCar) {
  if (leadCar < 1 || leadCar > kCars) return;
  CarEntry& lead = s.cars[leadCar];
  const int speed = lead.speed;
  if (lead.movesLeft == 0 || speed == 0) return;
  const Route route(s);
  if (lookAhead(s, route, leadCar, speed) != TrainAhead::clear) return;
  const int tail = lead.tailCar;
  const int front = speed > 0 ? leadCar : tail;
  const int rear = speed > 0 ? tail : leadCar;

  // Every car from the lead car to the tail car, whatever the direction: a
  // car that takes its neighbour's end sees it already updated in this step
  // when the lead car is in front, and not yet when the tail car is.
  uint8_t* screen = pc.screen().bytes();
  const int towardFront = speed > 0 ? -1 : +1;
  // The lead car comes first and its step counts for the train; only a
  // front car that finds no way on (which the look-ahead normally rules
  // out) ends the step before the lead car has moved.
  const int16_t movesBefore = lead.movesLeft;
  lead.movesLeft = static_cast<int16_t>(movesBefore > 0 ? movesBefore - 1 : movesBefore + 1);
  for (int k = leadCar; k <= tail; ++k) {
    CarEntry& car = s.cars[k];
    const EndRef target = car.targetEnd;
    const TrackEnd* toward = &endAt(s, target);
    if (standsOn(car, *toward)) {
      // Arrival at the point of the end it was heading for.
      if (k == front) {
        const EndRef next = route.onwardOf(target);
        if (next == kNoEnd) {
          if (k == leadCar) lead.movesLeft = movesBefore;
          return;
        }
        car.targetEnd = next;
        occupantOf(s, next) = static_cast<uint16_t>(kOccupantTrainBase + leadCar);
      } else {
        car.targetEnd = s.cars[k + towardFront].targetEnd;
        if (k == rear) occupantOf(s, target) = 0;
      }
      toward = &endAt(s, car.targetEnd);
    }
    moveToward(screen, car, *toward);
  }
}

}  // namespace runner
