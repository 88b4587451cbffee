// The whole builder from a key script to the route file's bytes, and the demo
// layouts of routes/: each gives the route it is meant to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "layouts.h"
#include "support/test_host.h"

namespace laying_tests {
namespace {

namespace fs = std::filesystem;
using traxel::TrackRecord;
using traxel::TrainCarRecord;

std::string repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// Runs the builder on a zeroed state with every drive in dir; returns the
// exit status.
int runBuilder(const std::string& keys, const fs::path& dir) {
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  testing_support::ScriptedPc machine(keys, drives);
  auto s = std::make_unique<builder::BuilderState>();
  return machine.runWith([&](pc::Pc& pc) { builder::runBuilder(*s, pc); });
}

TEST(KeyScriptToRoute, LineOf20CellsWithATrainAtItsThirdCell) {
  const fs::path dir = testing_support::freshDirectory("keys-line");
  // Any key, the name, pen down and 19 moves east, then the placement cursor
  // two cells east and train 1.
  const std::string keys = "<Space>TOWN<Enter>D" + repeat("<Right>", 19) + ":" + "<Right><Right>1:";
  ASSERT_EQ(runBuilder(keys, dir), 0);
  const std::string expected =
      routeBytes({track({1, 1}, {6, 1}, {.endToStart = 2}),
                  track({6, 1}, {11, 1}, {.endToStart = 3, .startToEnd = 1}),
                  track({11, 1}, {16, 1}, {.endToStart = 4, .startToEnd = 2}),
                  track({16, 1}, {20, 1}, {.startToEnd = 3})},
                 {{1, {0, 0, 36, 4, 1, 164, 20}},
                  {2, {2, 0, 46, 4, 1, 165, 20}},
                  {3, {4, 0, 56, 4, 1, 166, 20}},
                  {4, {6, 0, 66, 4, 1, 167, 20}}});
  const std::string written = testing_support::readFile(dir / "TOWN.RR");
  EXPECT_TRUE(written == expected) << "written:\n"
                                   << describeRoute(written) << "expected:\n"
                                   << describeRoute(expected);
}

TEST(KeyScriptToRoute, TrainPlacedOnABranchBesideAnother) {
  const fs::path dir = testing_support::freshDirectory("keys-branch");
  // Row 5 from column 1 to 10, a branch from (5, 5) to (8, 8). Train 2 goes
  // east from (6, 5); train 1 at (5, 5) then finds east taken and stands on
  // the branch, its front car on the switch point.
  const std::string keys = "<Space>JUNCTION<Enter>" + repeat("<Down>", 4) + "D" +
                           repeat("<Right>", 9) + "U" + repeat("<Left>", 5) + "D" +
                           repeat("<PgDn>", 3) + ":" + repeat("<PgDn>", 4) + "<Right>2<Left>1:";
  ASSERT_EQ(runBuilder(keys, dir), 0);
  const std::string expected = routeBytes(
      {track({1, 5}, {5, 5}, {.endToStart = 2, .endBranchToStart = 3, .endSwitchLabel = 65}),
       track({5, 5}, {10, 5}, {.startToEnd = 1}), track({5, 5}, {8, 8}, {.startToEnd = 1})},
      {{1, {0, 0, 68, 36, 2, 1448, 20}},
       {2, {2, 1, 78, 41, 3, 9801, 20}},
       {3, {4, 0, 88, 46, 3, 1850, 20}},
       {4, {6, 1, 98, 51, 3, 10203, 20}},
       {5, {0, 0, 84, 36, 2, 1450, 20}},
       {6, {2, 0, 94, 36, 2, 1451, 20}},
       {7, {4, 0, 104, 36, 2, 1452, 20}},
       {8, {6, 0, 114, 36, 2, 1453, 20}},
       {9, {0, 0, 124, 36, 2, 1455, 20}}});
  const std::string written = testing_support::readFile(dir / "JUNCTION.RR");
  EXPECT_TRUE(written == expected) << "written:\n"
                                   << describeRoute(written) << "expected:\n"
                                   << describeRoute(expected);
}

// A route file read back: its track records and its 37 car records.
struct Route {
  std::vector<TrackRecord> tracks;
  std::vector<TrainCarRecord> cars;
};

Route readRoute(const std::string& bytes) {
  Route route;
  size_t at = 0;
  auto next = [&]() {
    traxel::RecordBytes b{};
    for (int i = 0; i < 28 && at + i < bytes.size(); ++i)
      b[i] = static_cast<uint8_t>(bytes[at + i]);
    at += 28;
    return b;
  };
  while (at + 28 <= bytes.size()) {
    const traxel::RecordBytes b = next();
    if (traxel::isTerminator(b)) break;
    route.tracks.push_back(traxel::decodeTrackRecord(b));
  }
  for (int k = 0; k < traxel::kCarRecords; ++k)
    route.cars.push_back(traxel::decodeTrainCarRecord(next()));
  EXPECT_EQ(bytes.size(), 28 * (route.tracks.size() + 38));
  return route;
}

Route buildDemo(const std::string& name) {
  const fs::path script = fs::path(TRAXEL_SOURCE_DIR) / "routes" / (name + ".keys");
  const std::string keys = testing_support::readFile(script);
  EXPECT_FALSE(keys.empty()) << script;
  const fs::path dir = testing_support::freshDirectory("demo-" + name);
  EXPECT_EQ(runBuilder(keys, dir), 0);
  return readRoute(testing_support::readFile(dir / (name + ".RR")));
}

int labels(const Route& route) {
  int count = 0;
  for (const TrackRecord& t : route.tracks)
    count += (t.endSwitchLabel != 0) + (t.startSwitchLabel != 0);
  return count;
}

bool noDeadEnds(const Route& route) {
  for (const TrackRecord& t : route.tracks) {
    if (t.endToStart == 0 && t.endToEnd == 0) return false;
    if (t.startToEnd == 0 && t.startToStart == 0) return false;
  }
  return true;
}

// The trains placed (first car on the track), each with every car on a segment.
int trainsOnTrack(const Route& route) {
  const int first[] = {1, 5, 10, 17, 26, 38};
  int trains = 0;
  for (int t = 0; t < 5; ++t) {
    if (route.cars[first[t] - 1].carX == 0) continue;
    ++trains;
    for (int k = first[t]; k < first[t + 1]; ++k) {
      EXPECT_NE(route.cars[k - 1].segmentNumber, 0) << "car " << k;
    }
  }
  return trains;
}

TEST(DemoRoutes, MainLineWithPassingSidings) {
  const Route route = buildDemo("MAINLINE");
  EXPECT_TRUE(noDeadEnds(route));
  EXPECT_EQ(labels(route), 6);  // a switch at each end of the three sidings
  EXPECT_EQ(trainsOnTrack(route), 3);
}

TEST(DemoRoutes, FigureOfEightThroughACrossing) {
  const Route route = buildDemo("FIGURE8");
  EXPECT_FALSE(noDeadEnds(route));  // the two sidings end in the open
  EXPECT_EQ(labels(route), 2);      // the sidings' switches; the crossing is none
  // The crossing cell (20, 12) lies inside one segment of each diagonal and
  // is the end of none: trains pass straight over it.
  const int x = 4 + 16 * 19;
  const int y = 4 + 8 * 11;
  int inside = 0;
  for (const TrackRecord& t : route.tracks) {
    EXPECT_FALSE(t.startX == x && t.startY == y);
    EXPECT_FALSE(t.endX == x && t.endY == y);
    const int stepX = 2 * ((t.endX > t.startX) - (t.endX < t.startX));
    const int stepY = (t.endY > t.startY) - (t.endY < t.startY);
    for (int px = t.startX, py = t.startY; !(px == t.endX && py == t.endY);
         px += stepX, py += stepY) {
      inside += px == x && py == y;
    }
  }
  EXPECT_EQ(inside, 2);
  EXPECT_EQ(trainsOnTrack(route), 2);
}

TEST(DemoRoutes, YardWithAReversingLoopAtEachEndAndAllFiveTrains) {
  const Route route = buildDemo("YARD");
  int reversing = 0;
  for (const TrackRecord& t : route.tracks) reversing += (t.endToEnd != 0) + (t.startToStart != 0);
  EXPECT_GE(reversing, 2);  // one join end to end (or start to start) in each balloon
  EXPECT_EQ(labels(route), 7);  // each balloon's switch, the ladder's foot and its four yard tracks
  EXPECT_EQ(trainsOnTrack(route), 5);
}

}  // namespace
}  // namespace laying_tests
