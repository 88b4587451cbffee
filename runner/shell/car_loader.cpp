// The car loader: the 37 car records after the terminator to the car table.
#include "runner/cars.h"
#include "runner/shell/shell.h"

namespace runner {

namespace {

// Positions of endA and endB inside a track node, as car records name them.
// A car heading for its segment's end point heads for the node's endA.
constexpr int16_t kHeadsForEndA = traxel::kHeadingForEnd;
constexpr int16_t kHeadsForEndB = traxel::kHeadingForStart;

}  // namespace

void placeCar(RunnerState& s, pc::Pc& pc, CarEntry& car, int16_t segmentNumber) {
  const auto node = static_cast<uint16_t>(segmentNumber);
  const bool onTrack = node >= 1 && node <= s.nodeCount &&
                       (car.endOffset == kHeadsForEndA || car.endOffset == kHeadsForEndB);
  if (onTrack) {
    car.targetEnd = car.endOffset == kHeadsForEndA ? endARef(node) : endBRef(node);
    s.nodes[node].occupant = kOccupantLoaded;
  }
  xorCarImage(pc, car);
}

void loadCars(RunnerState& s, pc::Pc& pc) {
  // The reads are not tested: a read that finds no data leaves the buffer as
  // it was, so a file that ends early repeats its last car record (or gives
  // unplaced cars when none was read in this load).
  traxel::RecordBytes record{};
  for (int k = 1; k <= kCars; ++k) {
    pc.files().readSequential(s.routeFile, record);
    const traxel::TrainCarRecord r = traxel::decodeTrainCarRecord(record);
    CarEntry& car = s.cars[k];
    car.targetEnd = kNoEnd;
    car.x = r.carX;
    car.y = r.carY;
    car.phase = r.phase;
    car.bank = r.bank;
    car.videoOffset = static_cast<uint16_t>(r.videoOffset);
    car.endOffset = static_cast<uint16_t>(r.endOffset);
    car.lastSpeed = 1;
    car.speed = 0;
    car.movesLeft = 0;
    if (r.carY != 0) placeCar(s, pc, car, r.segmentNumber);
  }
  // The car loader is the route file's last reader in a load.
  pc.files().close(s.routeFile);
  s.routeFile = -1;
}

}  // namespace runner
