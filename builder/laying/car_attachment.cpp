// Car attachment: completes the car table so that the runner can show and
// move the cars without any geometry of its own. Every placed car gets its
// place in the graphics memory and the segment it stands on, and is drawn
// over the laid track; every placed train gets the sense it travels along
// its front car's segment.
#include "builder/images.h"
#include "builder/laying/laying.h"
#include "common/directions.h"

namespace builder {

using traxel::columnStep;
using traxel::rowStep;

namespace {

// The longest straight segment spans 39 cells of 8 walk steps each.
constexpr int kMaxWalkSteps = 8 * (kColumns - 1);

// Where the car image lies in the interleaved 640 x 200 graphics memory:
// phase is the image's left column inside its video byte, bank the memory
// half that holds the car's centre line, videoOffset the byte of the pixel
// (carX - 4, carY).
void placeInVideoMemory(CarRow& car) {
  car.phaseBank = static_cast<int16_t>(256 * traxel::carBank(car.carY) + traxel::carPhase(car.carX));
  car.videoOffset = static_cast<int16_t>(traxel::carVideoOffset(car.carX, car.carY));
}

// Walks the pixel path of segment r from its start point toward its end
// point (which is not visited), attaching every unattached car that stands
// on a visited point. Returns the number of cars attached.
int attachAlong(BuilderState& s, pc::Pc& pc, int r) {
  const Segment& seg = s.segments[r];
  const int d = seg.direction;
  if (d < 1 || d > 8) return 0;
  int attached = 0;
  int x = seg.startX;
  int y = seg.startY;
  for (int step = 0; step < kMaxWalkSteps && !(x == seg.endX && y == seg.endY); ++step) {
    for (int k = 1; k <= kCars; ++k) {
      CarRow& car = s.cars[k];
      if (car.segmentNumber == 0 && car.carX == x && car.carY == y) {
        car.segmentNumber = static_cast<int16_t>(r);
        ++attached;
        xorCar(pc.screen(), car.carX, car.carY);
      }
    }
    x += 2 * columnStep[d];
    y += rowStep[d];
  }
  return attached;
}

// True when the second car lies ahead of the first in direction d, tested
// on one coordinate only.
bool secondCarAhead(int d, int dx, int dy) {
  switch (d) {
    case 2:
    case 8:
      return dx > 0;
    case 3:
      return dy > 0;
    case 4:
    case 5:
    case 6:
      return dx < 0;
    case 7:
      return dy < 0;
    default:  // east, and a front car on no segment
      return dx > 0;
  }
}

}  // namespace

void attachCars(BuilderState& s, pc::Pc& pc) {
  for (int k = 1; k <= kCars; ++k) {
    if (s.cars[k].carX != 0) placeInVideoMemory(s.cars[k]);
  }

  int attached = 0;
  for (int r = 1; r <= s.segmentCount; ++r) {
    if (attached >= kCars) break;
    attached += attachAlong(s, pc, r);
  }

  // The front car leads, away from the second car: toward the end point of
  // the front car's segment, or toward its start point.
  for (int t = 1; t <= kTrains; ++t) {
    const int first = s.firstCarRow[t];
    const int count = s.carsPerTrain[t];
    if (first < 1 || count < 2 || first + count - 1 > kCars) continue;
    const CarRow& front = s.cars[first];
    if (front.carX == 0) continue;
    const CarRow& second = s.cars[first + 1];
    const int d = front.segmentNumber != 0 ? s.segments[front.segmentNumber].direction : 1;
    const int16_t endOffset =
        secondCarAhead(d, second.carX - front.carX, second.carY - front.carY) ? traxel::kHeadingForStart
                                                                               : traxel::kHeadingForEnd;
    for (int k = first; k < first + count; ++k) s.cars[k].endOffset = endOffset;
  }
}

}  // namespace builder
