// The car loader: the car table filled from the route file, the occupied
// nodes marked and the placed cars drawn.
#include <gtest/gtest.h>

#include "runner/cars.h"
#include "runner/shell/shell.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

using namespace runner_testing;
using testing_support::freshDirectory;
using testing_support::ScriptedPc;

// Sums over the whole screen rather than near the cars, so a stray pixel anywhere changes the
// count.
int litPixels(const pc::Screen& screen) {
  int lit = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) lit += screen.readPixel(x, y);
  }
  return lit;
}

// Whether train t, set going at speed 1, has moved after a few ticks'
// passes (the other trains keep their speeds).
bool trainRuns(RunnerState& s, pc::Pc& pc, int train) {
  // Changes the state it tests: the lead car keeps speed 1 afterwards, so in a test that asks
  // about several trains the earlier ones are still set going during later calls.
  CarEntry& lead = s.cars[kLeadCar[train]];
  const int16_t x = lead.x;
  const int16_t y = lead.y;
  lead.speed = 1;
  for (int tick = 0; tick < 4; ++tick) runPasses(s, pc);
  return lead.x != x || lead.y != y;
}

class CarLoader : public ::testing::Test {
 protected:
  // Loading leaves the train links alone, so they must be set before a test runs trains.
  void SetUp() override { initCarLinks(*state); }

  // Writes and loads a route of `track` and `cars`; fails the test when the
  // track does not load.
  void load(const std::vector<traxel::TrackRecord>& track, const CarRecords& cars,
            const char* name = "CARS") {
    writeRoute(dir / (std::string(name) + ".RR"), track, cars);
    chooseRoute(*state, name);
    // The car records follow the terminator in the same file, so the track is loaded first. A
    // failed ASSERT leaves only this helper: loadCars is skipped, and the calling test goes on to
    // its own checks.
    ASSERT_EQ(loadTrack(*state, machine.pc()), kTrackLoaded);
    loadCars(*state, machine.pc());
  }

  fs::path dir = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<RunnerState> state = freshState();
  // Built from dir, so dir must stay declared above it: members are initialised in the order of
  // their declaration.
  ScriptedPc machine{"", drivesAt(dir)};
};

struct ImageCase {
  int x, y;
  uint8_t left, right;  // the bytes on each of the five lines
};

TEST_F(CarLoader, CarImageBytesForEachPhaseAndBank) {
  // The x values give phases 0, 2, 4 and 6, and the two y values give both banks. At x = 102 the
  // phase is 98 % 8 = 2, so the eight lit pixels move right by two: 0xFF becomes 0x3F and the two
  // bits pushed out become 0xC0 in the next byte.
  const ImageCase cases[] = {
      {100, 50, 0xFF, 0x00}, {102, 50, 0x3F, 0xC0}, {104, 50, 0x0F, 0xF0}, {106, 50, 0x03, 0xFC},
      {100, 51, 0xFF, 0x00}, {102, 51, 0x3F, 0xC0}, {104, 51, 0x0F, 0xF0}, {106, 51, 0x03, 0xFC},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "car at (" << c.x << ", " << c.y << ")");
    // A new PC for each case, since the pixel count below would include the cars of earlier cases.
    ScriptedPc fresh{"", drivesAt(dir)};
    auto s = freshState();
    CarRecords cars{};
    cars[1] = placedCar(c.x, c.y, 1, 2);
    writeRoute(dir / "IMAGE.RR", {trackRecord({4, 4, 84, 4})}, cars);
    chooseRoute(*s, "IMAGE");
    ASSERT_EQ(loadTrack(*s, fresh.pc()), kTrackLoaded);
    loadCars(*s, fresh.pc());

    EXPECT_EQ(s->cars[1].phase, (c.x - 4) % 8);
    EXPECT_EQ(s->cars[1].bank, c.y % 2);
    const uint8_t* bytes = fresh.screen().bytes();
    const int column = (c.x - 4) / 8;
    // Neighbouring lines lie in different banks, so each image crosses between them whatever bank
    // its middle line is in.
    for (int line = c.y - 2; line <= c.y + 2; ++line) {
      EXPECT_EQ(bytes[pc::lineOffset(line) + column], c.left) << "line " << line;
      EXPECT_EQ(bytes[pc::lineOffset(line) + column + 1], c.right) << "line " << line;
    }
    // Columns x - 4 to x + 3 on lines y - 2 to y + 2, and nothing else.
    EXPECT_EQ(litPixels(fresh.screen()), 40);
    EXPECT_EQ(fresh.screen().readPixel(c.x - 4, c.y - 2), 1);
    EXPECT_EQ(fresh.screen().readPixel(c.x + 3, c.y + 2), 1);
  }
}

TEST_F(CarLoader, OnlyThePlacedTrainIsFilledMarkedAndDrawn) {
  CarRecords cars{};
  // The cars stand at x = 20 to 116, so the first four have points along segment 1 (x 4 to 84),
  // yet every record names segment 2. Node 1 must therefore stay free: marking goes by the
  // record's segment number, not by the point.
  for (int k = 10; k <= 16; ++k) cars[k] = placedCar(4 + 16 * (k - 9), 12, 2, 20);
  load(straightLine(3, 12), cars);

  for (int k = 1; k <= kCars; ++k) {
    SCOPED_TRACE(k);
    const CarEntry& car = state->cars[k];
    if (k >= 10 && k <= 16) {
      EXPECT_EQ(car.x, 4 + 16 * (k - 9));
      EXPECT_EQ(car.y, 12);
      // End offset 20 selects end B of the named node, and 2 selects end A.
      EXPECT_EQ(car.targetEnd, endBRef(2));
      EXPECT_EQ(car.endOffset, 20);
      EXPECT_EQ(car.videoOffset, 80 * 6 + (car.x - 4) / 8);
    } else {
      EXPECT_EQ(car.x, 0);
      EXPECT_EQ(car.y, 0);
      EXPECT_EQ(car.targetEnd, kNoEnd);
    }
  }
  EXPECT_EQ(state->nodes[1].occupant, 0);
  EXPECT_EQ(state->nodes[2].occupant, kOccupantLoaded);
  EXPECT_EQ(state->nodes[3].occupant, 0);
  // Must come before the trainRuns calls, which move cars on the screen. The cars are 16 pixels
  // apart and 8 wide, so no images overlap and the counts simply add up.
  EXPECT_EQ(litPixels(machine.screen()), 7 * 40);
  EXPECT_FALSE(trainRuns(*state, machine.pc(), 1));
  EXPECT_TRUE(trainRuns(*state, machine.pc(), 3));  // cars 10 to 16
  EXPECT_FALSE(trainRuns(*state, machine.pc(), 4));
}

TEST_F(CarLoader, EveryLoadRestartsSpeedsAndForgetsOldPositions) {
  CarRecords first{};
  // Gives all the cars nonzero points on two rows, so any position left over from this load shows
  // up after the second: car 29 is at (484, 20), car 30 at (20, 40).
  for (int k = 1; k <= kCars; ++k) first[k] = placedCar(20 + 16 * (k % 30), 20 + 20 * (k / 30), 1, 2);
  load(straightLine(2), first, "FIRST");
  for (CarEntry& car : state->cars) {
    car.speed = -3;
    car.lastSpeed = 2;
    car.movesLeft = 3;
  }

  CarRecords second{};
  second[1] = placedCar(20, 4, 1, 2);
  // Car 4 alone names segment 2, which shows that each car's target comes from its own record.
  for (int k = 2; k <= 4; ++k) second[k] = placedCar(20 + 16 * (k - 1), 4, k == 4 ? 2 : 1, 2);
  load(straightLine(2), second, "SECOND");
  for (int k = 1; k <= kCars; ++k) {
    SCOPED_TRACE(k);
    const CarEntry& car = state->cars[k];
    EXPECT_EQ(car.speed, 0);
    EXPECT_EQ(car.lastSpeed, 1);
    EXPECT_EQ(car.movesLeft, 0);
    if (k > 4) {
      EXPECT_EQ(car.x, 0);
      EXPECT_EQ(car.y, 0);
      EXPECT_EQ(car.targetEnd, kNoEnd);
    }
  }
  EXPECT_EQ(state->cars[4].targetEnd, endARef(2));
  // The fixed train links are untouched by loading.
  auto links = freshState();
  initCarLinks(*links);
  for (int k = 1; k <= kCars; ++k) {
    const CarEntry& car = state->cars[k];
    const CarEntry& fixed = links->cars[k];
    EXPECT_EQ(car.nextTrain, fixed.nextTrain) << k;
    EXPECT_EQ(car.prevCar, fixed.prevCar) << k;
    EXPECT_EQ(car.nextCar, fixed.nextCar) << k;
    EXPECT_EQ(car.tailCar, fixed.tailCar) << k;
    EXPECT_EQ(car.leadCar, fixed.leadCar) << k;
  }
}

struct StrayCase {
  const char* what;
  int segment;
  int endOffset;
};

TEST_F(CarLoader, CarsNamingNoNodeAreDrawnButMarkNothingAndNeverRun) {
  // The track has two segments, so 3 is the first number past the last node while still inside the
  // table. The last two cases name a real node and fail on the end offset alone.
  const StrayCase cases[] = {
      {"segment 0", 0, 2},
      {"segment past the last node", 3, 2},
      {"segment past the table", kNodeCapacity + 1, 20},
      {"negative segment", -1, 2},
      {"end offset neither 2 nor 20", 1, 7},
      {"end offset 0", 2, 0},
  };
  for (const StrayCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPc fresh{"", drivesAt(dir)};
    auto s = freshState();
    initCarLinks(*s);
    CarRecords cars{};
    for (int k = 1; k <= 4; ++k) cars[k] = placedCar(20 + 16 * k, 4, 1, 2);
    // The same point the loop gave car 3 (20 + 16 * 3 = 68), so only the segment and end offset
    // set it apart from its neighbours.
    cars[3] = placedCar(68, 4, c.segment, c.endOffset);
    writeRoute(dir / "STRAY.RR", straightLine(2), cars);
    chooseRoute(*s, "STRAY");
    ASSERT_EQ(loadTrack(*s, fresh.pc()), kTrackLoaded);
    // Copied after loadTrack, so that a difference in the nodes can only come from loadCars.
    const RunnerState before = *s;
    loadCars(*s, fresh.pc());

    EXPECT_EQ(s->cars[3].x, 68);
    EXPECT_EQ(s->cars[3].targetEnd, kNoEnd);
    EXPECT_EQ(fresh.screen().readPixel(68, 4), 1);  // drawn like any placed car
    EXPECT_EQ(s->nodes[2].occupant, 0);
    for (int n = 1; n <= kNodeCapacity; ++n) {
      if (n == 1) continue;  // cars 1, 2 and 4 stand on node 1
      ASSERT_EQ(s->nodes[n].occupant, before.nodes[n].occupant) << n;
    }
    EXPECT_EQ(s->nodes[1].occupant, kOccupantLoaded);
    // Cars 1, 2 and 4 have valid ends, but one car without an end holds the whole train.
    EXPECT_FALSE(trainRuns(*s, fresh.pc(), 1));
  }
}

TEST_F(CarLoader, FileEndingEarlyRepeatsItsLastCarRecordButNeverAnEarlierLoads) {
  // The 37 reads are not tested: a read that finds no data leaves the
  // record buffer as it was.
  CarRecords cars{};
  cars[1] = placedCar(36, 4, 1, 2);
  std::string bytes = routeBytes(straightLine(1), cars);
  // Records are 28 bytes long, so 84 bytes end right after car 1; the reads for cars 2 to 37 find
  // nothing, and car 37 ends up with car 1's values.
  writeBytes(dir / "ONECAR.RR", bytes.substr(0, 28 * 3));  // track, terminator, car 1
  chooseRoute(*state, "ONECAR");
  ASSERT_EQ(loadTrack(*state, machine.pc()), kTrackLoaded);
  loadCars(*state, machine.pc());
  EXPECT_EQ(state->cars[37].x, 36);
  EXPECT_EQ(state->cars[37].targetEnd, endARef(1));

  // A file with no car record at all gives unplaced cars, whatever an
  // earlier load read.
  writeBytes(dir / "NOCARS.RR", bytes.substr(0, 28 * 2));
  chooseRoute(*state, "NOCARS");
  ASSERT_EQ(loadTrack(*state, machine.pc()), kTrackLoaded);
  loadCars(*state, machine.pc());
  for (int k = 1; k <= kCars; ++k) EXPECT_EQ(state->cars[k].y, 0) << k;
}

TEST_F(CarLoader, PhaseAndVideoOffsetComeFromTheRecordNotFromThePoint) {
  // The image is drawn where the record's byte position says.
  CarRecords cars{};
  cars[1] = placedCar(36, 10, 1, 2);
  // The point (36, 10) would give byte 80 * 5 + 4 = 404 and phase 0. The record now disagrees with
  // it on both, so the bytes checked below can only come from videoOffset and phase.
  cars[1].videoOffset = static_cast<int16_t>(pc::lineOffset(100) + 20);
  cars[1].phase = 4;
  load(straightLine(1), cars);
  EXPECT_EQ(machine.screen().bytes()[pc::lineOffset(100) + 20], 0x0F);
  EXPECT_EQ(machine.screen().bytes()[pc::lineOffset(100) + 21], 0xF0);
  EXPECT_EQ(machine.screen().readPixel(36, 10), 0);
}

}  // namespace
}  // namespace runner
