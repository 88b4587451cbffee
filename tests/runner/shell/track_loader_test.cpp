// The track loader and its node builder, on route files written from records.
#include <gtest/gtest.h>

#include "runner/shell/shell.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

using namespace runner_testing;
using testing_support::freshDirectory;
using testing_support::ScriptedPc;
using traxel::TrackRecord;

struct StepCase {
  const char* what;
  int16_t startX, startY, endX, endY;
  int16_t dxA, dyA;  // steps of endA; endB's are their negation
};

TEST(NodeBuilder, PointsAndStepsOfEachKindOfSegment) {
  const StepCase cases[] = {
      {"horizontal eastward", 4, 4, 84, 4, 2, 0},
      {"horizontal with startX > endX", 84, 4, 4, 4, -2, 0},
      {"vertical downward", 4, 4, 4, 44, 0, 1},
      {"vertical upward", 4, 44, 4, 4, 0, -1},
      {"diagonal south-east", 4, 4, 84, 44, 2, 1},
      {"diagonal north-west", 84, 44, 4, 4, -2, -1},
      {"diagonal north-east", 4, 44, 84, 4, 2, -1},
      // Compared as unsigned numbers: -4 reads as 65532, above 4.
      {"negative startX", -4, 4, 4, 4, -2, 0},
      {"negative endY", 4, 4, 4, -8, 0, 1},
  };
  auto state = freshState();
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    buildNode(*state, 1, trackRecord({c.startX, c.startY, c.endX, c.endY}));
    const TrackNode& node = state->nodes[1];
    EXPECT_EQ(node.endA.x, c.endX);
    EXPECT_EQ(node.endA.y, c.endY);
    EXPECT_EQ(node.endB.x, c.startX);
    EXPECT_EQ(node.endB.y, c.startY);
    EXPECT_EQ(node.endA.dx, c.dxA);
    EXPECT_EQ(node.endA.dy, c.dyA);
    EXPECT_EQ(node.endB.dx, -c.dxA);
    EXPECT_EQ(node.endB.dy, -c.dyA);
  }
}

struct LinkCase {
  const char* what;
  TrackRecord record;
  EndRef linkA, linkB, branchA, branchB;
};

TrackRecord withWords(std::initializer_list<std::pair<int16_t TrackRecord::*, int16_t>> words) {
  TrackRecord r{.startX = 4, .startY = 4, .endX = 84, .endY = 4};
  for (const auto& [field, value] : words) r.*field = value;
  return r;
}

TEST(NodeBuilder, LinksAndBranchesTakeTheFirstWordThatIsNotZero) {
  using R = TrackRecord;
  const LinkCase cases[] = {
      {"no words", withWords({}), kNoEnd, kNoEnd, kNoEnd, kNoEnd},
      // endToEnd counts only when endToStart is 0; startToStart only when startToEnd is 0.
      {"endToStart over endToEnd", withWords({{&R::endToStart, 5}, {&R::endToEnd, 7}}), endARef(5),
       kNoEnd, kNoEnd, kNoEnd},
      {"endToEnd alone", withWords({{&R::endToEnd, 7}}), endBRef(7), kNoEnd, kNoEnd, kNoEnd},
      {"startToEnd over startToStart", withWords({{&R::startToEnd, 3}, {&R::startToStart, 4}}),
       kNoEnd, endBRef(3), kNoEnd, kNoEnd},
      {"startToStart alone", withWords({{&R::startToStart, 4}}), kNoEnd, endARef(4), kNoEnd,
       kNoEnd},
      {"end branches", withWords({{&R::endBranchToStart, 6}, {&R::endBranchToEnd, 8}}), kNoEnd,
       kNoEnd, endARef(6), kNoEnd},
      {"endBranchToEnd alone", withWords({{&R::endBranchToEnd, 8}}), kNoEnd, kNoEnd, endBRef(8),
       kNoEnd},
      {"start branches", withWords({{&R::startBranchToStart, 9}, {&R::startBranchToEnd, 2}}),
       kNoEnd, kNoEnd, kNoEnd, endARef(9)},
      {"startBranchToEnd alone", withWords({{&R::startBranchToEnd, 2}}), kNoEnd, kNoEnd, kNoEnd,
       endBRef(2)},
      // Numbers the table cannot hold are no link; negative ones read as large.
      {"beyond the table", withWords({{&R::endToStart, kNodeCapacity + 1}, {&R::startToEnd, -1}}),
       kNoEnd, kNoEnd, kNoEnd, kNoEnd},
      {"last node of the table", withWords({{&R::endToStart, kNodeCapacity}}),
       endARef(kNodeCapacity), kNoEnd, kNoEnd, kNoEnd},
      {"largest word", withWords({{&R::endBranchToStart, 32767}, {&R::startBranchToStart, -32768}}),
       kNoEnd, kNoEnd, kNoEnd, kNoEnd},
  };
  auto state = freshState();
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    buildNode(*state, 3, c.record);
    const TrackNode& node = state->nodes[3];
    EXPECT_EQ(node.endA.link, c.linkA);
    EXPECT_EQ(node.endB.link, c.linkB);
    EXPECT_EQ(node.endA.branch, c.branchA);
    EXPECT_EQ(node.endB.branch, c.branchB);
  }
}

TEST(NodeBuilder, LabelWordsGiveLabelAndThrownFlagAndTheNodeStartsFree) {
  auto state = freshState();
  TrackNode& node = state->nodes[2];
  node.next = 9;
  node.occupant = 0x105;
  TrackRecord r = withWords({});
  r.endSwitchLabel = 0x0141;  // "A", thrown
  r.startSwitchLabel = 'B';
  buildNode(*state, 2, r);
  EXPECT_EQ(node.endA.label, 'A');
  EXPECT_EQ(node.endA.thrown, 1);
  EXPECT_EQ(node.endB.label, 'B');
  EXPECT_EQ(node.endB.thrown, 0);
  EXPECT_EQ(node.next, 0);
  EXPECT_EQ(node.occupant, 0);
}

class TrackLoader : public ::testing::Test {
 protected:
  // Loads the route NAME from the test's directory; the result of the track loader.
  int load(const char* name) {
    chooseRoute(*state, name);
    return loadTrack(*state, machine.pc());
  }

  fs::path dir = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<RunnerState> state = freshState();
  ScriptedPc machine{"", drivesAt(dir)};
};

TEST_F(TrackLoader, OneRecordGivesOneNodeWithNothingJoined) {
  writeRoute(dir / "ONE.RR", {trackRecord({4, 4, 84, 4})});
  ASSERT_EQ(load("ONE"), kTrackLoaded);
  EXPECT_EQ(state->nodeCount, 1);
  const TrackNode& node = state->nodes[1];
  EXPECT_EQ(node.next, 0);
  for (const TrackEnd& end : {node.endA, node.endB}) {
    EXPECT_EQ(end.link, kNoEnd);
    EXPECT_EQ(end.branch, kNoEnd);
    EXPECT_EQ(end.label, 0);
  }
  // The file stays open for the car loader, which closes it.
  EXPECT_GE(state->routeFile, 0);
  EXPECT_EQ(machine.pc().files().openCount(), 1);
  loadCars(*state, machine.pc());
  EXPECT_EQ(machine.pc().files().openCount(), 0);
  EXPECT_EQ(state->routeFile, -1);
}

TEST_F(TrackLoader, StraightLineJoinsNodesEndToStartInTableOrder) {
  writeRoute(dir / "LINE.RR", straightLine(4));
  ASSERT_EQ(load("LINE"), kTrackLoaded);
  ASSERT_EQ(state->nodeCount, 4);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const TrackNode& node = state->nodes[k];
    EXPECT_EQ(node.next, k < 4 ? k + 1 : 0);
    // Node 1 names node 2 before node 2 is read.
    EXPECT_EQ(node.endA.link, k < 4 ? endARef(k + 1) : kNoEnd);
    EXPECT_EQ(node.endB.link, k > 1 ? endBRef(k - 1) : kNoEnd);
    EXPECT_EQ(node.endB.x, 4 + 80 * (k - 1));
  }
}

TEST_F(TrackLoader, LayoutWithoutTrackStillHasNodeOneAtTheOrigin) {
  // The terminator is read as node 1; the first car record, whose third word
  // (carY) is 0, ends the track, so the car loader starts at car 2's record.
  CarRecords cars{};
  cars[2] = placedCar(100, 50, 1, 2);
  writeRoute(dir / "EMPTY.RR", {}, cars);
  ASSERT_EQ(load("EMPTY"), kTrackLoaded);
  EXPECT_EQ(state->nodeCount, 1);
  const TrackNode& node = state->nodes[1];
  EXPECT_EQ(node.next, 0);
  for (const TrackEnd& end : {node.endA, node.endB}) {
    EXPECT_EQ(end.x, 0);
    EXPECT_EQ(end.y, 0);
    EXPECT_EQ(end.dx, 0);
    EXPECT_EQ(end.dy, 0);
    EXPECT_EQ(end.link, kNoEnd);
    EXPECT_EQ(end.branch, kNoEnd);
    EXPECT_EQ(end.label, 0);
  }
  loadCars(*state, machine.pc());
  EXPECT_EQ(state->cars[1].x, 100);  // car 2's record, one record later
  EXPECT_EQ(state->cars[2].x, 0);
}

TEST_F(TrackLoader, LayoutWithoutTrackLeavesEveryCarUnplaced) {
  writeRoute(dir / "EMPTY.RR", {});
  ASSERT_EQ(load("EMPTY"), kTrackLoaded);
  loadCars(*state, machine.pc());
  for (int k = 1; k <= kCars; ++k) {
    EXPECT_EQ(state->cars[k].x, 0) << k;
    EXPECT_EQ(state->cars[k].y, 0) << k;
  }
  EXPECT_EQ(state->nodes[1].occupant, 0);
  const uint8_t* bytes = machine.screen().bytes();
  EXPECT_TRUE(std::all_of(bytes, bytes + pc::kScreenBytes, [](uint8_t b) { return b == 0; }));
}

TEST_F(TrackLoader, FailuresGiveTwoOrFourAndKeepTheEarlierTable) {
  writeRoute(dir / "GOOD.RR", straightLine(3));
  writeBytes(dir / "EMPTY.RR", "");
  writeBytes(dir / "SHORT.RR", std::string(10, '\x04'));  // a partial first record
  ASSERT_EQ(load("GOOD"), kTrackLoaded);
  loadCars(*state, machine.pc());

  struct Case {
    const char* name;
    int result;
  };
  const Case cases[] = {
      {"MISSING", kRouteNotOpened},
      {"a.b", kRouteNotOpened},     // a name the file services refuse
      {"", kRouteNotOpened},        // nothing typed
      {"EMPTY", kFirstRecordUnread},
      {"SHORT", kFirstRecordUnread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.name), c.result);
    EXPECT_EQ(state->nodeCount, 3);
    EXPECT_EQ(state->nodes[1].endA.link, endARef(2));
    EXPECT_EQ(machine.pc().files().openCount(), 0);  // nothing left open
    EXPECT_EQ(state->routeFile, -1);
  }
  // Loads failing again and again never run out of files.
  EXPECT_EQ(load("GOOD"), kTrackLoaded);
}

TEST_F(TrackLoader, ReadFailureAfterTheFirstRecordEndsTheTrack) {
  const std::vector<TrackRecord> line = straightLine(3);
  std::string bytes;
  for (const TrackRecord& r : line) bytes += recordText(traxel::encodeTrackRecord(r));
  writeBytes(dir / "NOEND.RR", bytes);  // no terminator, no cars
  writeBytes(dir / "TORN.RR", bytes.substr(0, 28 * 2 + 20));  // third record partial

  ASSERT_EQ(load("NOEND"), kTrackLoaded);
  EXPECT_EQ(state->nodeCount, 3);
  loadCars(*state, machine.pc());
  EXPECT_EQ(state->cars[1].y, 0);

  ASSERT_EQ(load("TORN"), kTrackLoaded);
  EXPECT_EQ(state->nodeCount, 2);  // the partial record's bytes are not used
  EXPECT_EQ(state->nodes[2].next, 0);
}

TEST_F(TrackLoader, ReferencesBeyondTheLastNodeAreNoLinks) {
  // First a longer route, so that the table holds stale nodes past the next one.
  writeRoute(dir / "LONG.RR", straightLine(6));
  ASSERT_EQ(load("LONG"), kTrackLoaded);
  loadCars(*state, machine.pc());

  std::vector<TrackRecord> track = straightLine(2);
  track[1].endToStart = 4;  // left over from the longer route
  track[1].endBranchToEnd = 3;
  track[0].startToStart = 7;
  track[0].startBranchToEnd = 2;  // a real node: kept
  track[0].startSwitchLabel = 'A';
  writeRoute(dir / "SHORT.RR", track);
  ASSERT_EQ(load("SHORT"), kTrackLoaded);
  EXPECT_EQ(state->nodeCount, 2);
  EXPECT_EQ(state->nodes[1].endA.link, endARef(2));
  EXPECT_EQ(state->nodes[1].endB.link, kNoEnd);
  EXPECT_EQ(state->nodes[1].endB.branch, endBRef(2));
  EXPECT_EQ(state->nodes[2].endA.link, kNoEnd);
  EXPECT_EQ(state->nodes[2].endA.branch, kNoEnd);
  EXPECT_EQ(state->nodes[2].endB.link, endBRef(1));
}

TEST_F(TrackLoader, TableHoldsAtMostItsCapacityAndCarsAreStillFound) {
  // More track records than the table holds: the rest are read past, and
  // the cars after the terminator still reach the car table.
  const int records = kNodeCapacity + 6;
  std::vector<TrackRecord> track;
  for (int k = 1; k <= records; ++k) {
    TrackRecord r = trackRecord({4, 4, 20, 4});
    r.endToStart = static_cast<int16_t>(k < records ? k + 1 : 0);
    track.push_back(r);
  }
  CarRecords cars{};
  cars[1] = placedCar(12, 4, 1, 2);
  writeRoute(dir / "HUGE.RR", track, cars);
  ASSERT_EQ(load("HUGE"), kTrackLoaded);
  EXPECT_EQ(state->nodeCount, kNodeCapacity);
  EXPECT_EQ(state->nodes[kNodeCapacity].next, 0);
  EXPECT_EQ(state->nodes[kNodeCapacity - 1].endA.link, endARef(kNodeCapacity));
  EXPECT_EQ(state->nodes[kNodeCapacity].endA.link, kNoEnd);  // node 2005 is not there
  loadCars(*state, machine.pc());
  EXPECT_EQ(state->cars[1].x, 12);
  EXPECT_EQ(state->cars[1].targetEnd, endARef(1));
}

}  // namespace
}  // namespace runner
