#include "ring_route.h"

#include "common/directions.h"
#include "runner/cars.h"
#include "runner/railway/railway.h"

namespace bench {

namespace {

using runner::RunnerState;

constexpr int cellX(int column) { return 4 + 16 * (column - 1); }
constexpr int cellY(int row) { return 4 + 8 * (row - 1); }

int16_t stepOf(int from, int to, int unit) { return static_cast<int16_t>(from < to ? unit : (from > to ? -unit : 0)); }

// Appends node n from (x0, y0) to (x1, y1); joins are made by the caller.
void addNode(RunnerState& s, int x0, int y0, int x1, int y1) {
  const int n = ++s.nodeCount;
  if (n > 1) s.nodes[n - 1].next = static_cast<uint16_t>(n);
  runner::TrackNode& node = s.nodes[n];
  node = runner::TrackNode{};
  node.endA.x = static_cast<int16_t>(x1);
  node.endA.y = static_cast<int16_t>(y1);
  node.endB.x = static_cast<int16_t>(x0);
  node.endB.y = static_cast<int16_t>(y0);
  node.endA.dx = stepOf(x0, x1, 2);
  node.endA.dy = stepOf(y0, y1, 1);
  node.endB.dx = static_cast<int16_t>(-node.endA.dx);
  node.endB.dy = static_cast<int16_t>(-node.endA.dy);
}

// One ring of cells from (left, top) to (right, bottom); returns its first
// node. Every node is joined end to start with the next, the last with the
// first.
int addRing(RunnerState& s, int left, int top, int right, int bottom) {
  struct Corner {
    int column, row;
  };
  const Corner corners[9] = {{left + 1, top},     {right - 1, top},    {right, top + 1},  {right, bottom - 1},
                             {right - 1, bottom}, {left + 1, bottom},  {left, bottom - 1}, {left, top + 1},
                             {left + 1, top}};
  const int first = s.nodeCount + 1;
  for (int side = 0; side < 8; ++side) {
    Corner at = corners[side];
    const Corner to = corners[side + 1];
    while (at.column != to.column || at.row != to.row) {
      const int dc = to.column - at.column;
      const int dr = to.row - at.row;
      const int cells = dc != 0 ? (dc < 0 ? -dc : dc) : (dr < 0 ? -dr : dr);
      const int piece = cells < 5 ? cells : 5;
      const Corner next = {at.column + piece * (dc > 0 ? 1 : dc < 0 ? -1 : 0),
                           at.row + piece * (dr > 0 ? 1 : dr < 0 ? -1 : 0)};
      addNode(s, cellX(at.column), cellY(at.row), cellX(next.column), cellY(next.row));
      at = next;
    }
  }
  const int last = s.nodeCount;
  for (int n = first; n <= last; ++n) {
    s.nodes[n].endA.link = runner::endARef(n == last ? first : n + 1);
    s.nodes[n].endB.link = runner::endBRef(n == first ? last : n - 1);
  }
  return first;
}

// Places train t with its lead car at (x, y) and the others 10 pixels
// behind each other, on the ring's top run, heading east.
void placeTrain(RunnerState& s, pc::Pc& pc, int train, int x, int y, int firstNode) {
  const int lead = runner::kLeadCar[train];
  for (int i = 0; i < runner::kCarsInTrain[train]; ++i) {
    runner::CarEntry& car = s.cars[lead + i];
    const int cx = x - 10 * i;
    int node = firstNode;
    while (s.nodes[node].endA.x <= cx) ++node;
    car.x = static_cast<int16_t>(cx);
    car.y = static_cast<int16_t>(y);
    car.phase = static_cast<uint8_t>((cx - 4) % 8);
    car.bank = static_cast<uint8_t>(y & 1);
    car.videoOffset = static_cast<uint16_t>(car.bank * 8192 + 80 * (y / 2) + (cx - 4) / 8);
    car.endOffset = 2;
    car.targetEnd = runner::endARef(node);
    car.lastSpeed = 1;
    s.nodes[node].occupant = runner::kOccupantLoaded;
    runner::xorCarImage(pc, car);
  }
}

}  // namespace

void loadRingRoute(RunnerState& s, pc::Pc& pc, int speed) {
  s = RunnerState{};
  runner::initCarLinks(s);
  int firstNode[runner::kTrains + 1] = {};
  for (int ring = 0; ring < runner::kTrains; ++ring) {
    firstNode[runner::kTrains - ring] = addRing(s, 1 + 2 * ring, 1 + 2 * ring, 40 - 2 * ring, 24 - 2 * ring);
  }
  pc.screen().setMode(6);
  runner::clearSwitchRegistry(s);
  for (int n = 1; n <= s.nodeCount; ++n) runner::drawTrackNode(s, pc, n);
  for (int train = 1; train <= runner::kTrains; ++train) {
    const int ring = runner::kTrains - train;
    const int x = cellX(2 + 2 * ring) + 10 * runner::kCarsInTrain[train];
    placeTrain(s, pc, train, x, cellY(1 + 2 * ring), firstNode[train]);
    s.cars[runner::kLeadCar[train]].speed = static_cast<int16_t>(speed);
  }
}

void runTick(RunnerState& s, pc::Pc& pc) {
  for (int pass = 3; pass >= 1; --pass) {
    for (runner::CarRef k = runner::kLeadCar[1]; k != 0; k = s.cars[k].nextTrain) {
      runner::CarEntry& lead = s.cars[k];
      if (pass == 1) lead.movesLeft = lead.speed;
      if (lead.x != 0) runner::stepTrain(s, pc, k);
    }
  }
}

}  // namespace bench
