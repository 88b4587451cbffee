/*
 * Builds a small route straight into a runner state and keeps a second picture of the screen to
 * compare the real one with. Nodes must exist before drawTrack, which stores the bare track in
 * track_, and cars go on after that. From then on tick and key drive the runner itself, and key
 * folds whatever it draws into track_. The screen check can therefore rebuild the expected picture
 * from track_ and the car entries alone.
 */
#include "railway_fixture.h"

#include <algorithm>
#include <cstring>

#include "runner/shell/shell.h"

namespace railway_test {

traxel::TrackRecord segment(int startX, int startY, int endX, int endY) {
  traxel::TrackRecord r;
  r.startX = static_cast<int16_t>(startX);
  r.startY = static_cast<int16_t>(startY);
  r.endX = static_cast<int16_t>(endX);
  r.endY = static_cast<int16_t>(endY);
  return r;
}

void chain(std::vector<traxel::TrackRecord>& records, bool closed) {
  const int n = static_cast<int>(records.size());
  for (int i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    // Joins hold segment numbers counted from 1, so record i is segment i + 1 and its end meets
    // segment i + 2. With four records, record 0 gets endToStart 2 and record 3 gets 1 if closed;
    // left open, the outer joins keep the caller's values.
    if (!last || closed) records[i].endToStart = static_cast<int16_t>(last ? 1 : i + 2);
    if (i > 0 || closed) records[i].startToEnd = static_cast<int16_t>(i == 0 ? n : i);
  }
}

Pixels litPixels(const pc::Screen& screen) {
  Pixels lit;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      if (screen.readPixel(x, y)) lit.insert({x, y});
    }
  }
  return lit;
}

Buffer bufferOf(const pc::Screen& screen) {
  Buffer b;
  std::memcpy(b.data(), screen.bytes(), b.size());
  return b;
}

RailwayTest::RailwayTest() : state_(std::make_unique<runner::RunnerState>()) {
  runner::initCarLinks(s());
  screen().setMode(6);
}

void RailwayTest::startAgain() { state_ = std::make_unique<runner::RunnerState>(); }

int RailwayTest::addNode(const traxel::TrackRecord& r) {
  // Incrementing first numbers the nodes from 1, so node 1 has no predecessor to link.
  const int n = ++s().nodeCount;
  if (n > 1) s().nodes[n - 1].next = static_cast<uint16_t>(n);
  runner::buildNode(s(), n, r);
  return n;
}

void RailwayTest::addNodes(const std::vector<traxel::TrackRecord>& records) {
  for (const traxel::TrackRecord& r : records) addNode(r);
}

void RailwayTest::drawTrack() {
  screen().setMode(6);
  runner::clearSwitchRegistry(s());
  for (int n = 1; n <= s().nodeCount; ++n) runner::drawTrackNode(s(), pc(), n);
  // Taken before cars are placed: a car entry left over from earlier would no longer have its
  // image on this cleared screen.
  track_ = bufferOf(screen());
}

void RailwayTest::placeCar(int k, int x, int y, int node, int endOffset) {
  runner::CarEntry& c = car(k);
  c.x = static_cast<int16_t>(x);
  c.y = static_cast<int16_t>(y);
  c.phase = static_cast<uint8_t>(traxel::carPhase(x));
  c.bank = static_cast<uint8_t>(traxel::carBank(y));
  c.videoOffset = static_cast<uint16_t>(traxel::carVideoOffset(x, y));
  c.endOffset = static_cast<uint16_t>(endOffset);
  c.lastSpeed = 1;
  c.speed = 0;
  c.movesLeft = 0;
  c.targetEnd = runner::kNoEnd;
  runner::placeCar(s(), pc(), c, static_cast<int16_t>(node));
}

void RailwayTest::placeTrain(int train, int x, int y, int stepX, int stepY, int node, int endOffset) {
  const int first = runner::kLeadCar[train];
  for (int i = 0; i < traxel::kCarsPerTrain[train]; ++i) {
    placeCar(first + i, x + i * stepX, y + i * stepY, node, endOffset);
  }
}

void RailwayTest::tick() { runner::runPasses(s(), pc()); }

void RailwayTest::expectScreenIsTrackAndCars() {
  testing_support::ScriptedPc expected{""};
  std::memcpy(expected.pc().screen().bytes(), track_.data(), track_.size());
  for (int k = 1; k <= runner::kCars; ++k) {
    const runner::CarEntry& c = car(k);
    // A y of 0 marks an entry without a placed car, so tests cannot put a car on the top line.
    if (c.y == 0) continue;
    runner::xorCarImage(expected.pc(), c);
    EXPECT_EQ(c.phase, (c.x - 4) % 8) << "car " << k;
    EXPECT_EQ(c.bank, c.y & 1) << "car " << k;
    // A car at (36, 4) has phase 32 % 8 = 0, bank 0 and offset 0 + 80 * 2 + 4 = 164; at y = 5 the
    // bank is 1 and the offset 8356.
    EXPECT_EQ(c.videoOffset, c.bank * 8192 + 80 * (c.y / 2) + (c.x - 4) / 8) << "car " << k;
  }
  const Buffer want = bufferOf(expected.pc().screen());
  const Buffer got = bufferOf(screen());
  const auto differ = std::mismatch(want.begin(), want.end(), got.begin());
  EXPECT_TRUE(differ.first == want.end()) << "screen differs first at byte " << (differ.first - want.begin());
}

void RailwayTest::key(uint8_t ch, uint8_t scan) {
  const Buffer before = bufferOf(screen());
  runner::handleKey(s(), pc(), ch, scan);
  const Buffer after = bufferOf(screen());
  // Only the bits the key changed are flipped in the track, so car images present both before and
  // after cancel out instead of becoming part of it.
  for (size_t i = 0; i < track_.size(); ++i) track_[i] ^= static_cast<uint8_t>(before[i] ^ after[i]);
}

}  // namespace railway_test
