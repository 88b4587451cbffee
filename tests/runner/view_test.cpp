// The runner's view: the phase wherever a key script can stop the runner,
// the route's name, each train's speed and state (checked against what the
// next tick does), and each switch with its key, point and set route.
#include "runner/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/railway/railway.h"
#include "runner/runner.h"
#include "support/test_host.h"
#include "tests/runner/railway/railway_fixture.h"
#include "tests/runner/shell/route_files.h"

namespace {

using runner::Phase;
using runner::SwitchSide;
using runner::TrainState;
using runner::View;

// ---- Phases ----------------------------------------------------------------

struct PhaseCase {
  const char* name;
  const char* keys;
  int status;
  Phase phase;
  const char* route;
};

TEST(RunnerView, PhaseAndRouteNameWhereverTheRunnerWaits) {
  const auto dir = testing_support::freshDirectory("runner-view-phases");
  runner_testing::CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = runner_testing::placedCar(4 + 10 * k, 4, 1, 2);
  runner_testing::writeRoute(dir / "LINE.RR", runner_testing::straightLine(3), cars);
  const PhaseCase cases[] = {
      {"Menu", "", 3, Phase::menu, ""},
      {"DrivePrompt", "L", 3, Phase::drivePrompt, ""},
      {"NameAfterTheCatalogue", "LA", 3, Phase::name, ""},
      {"Name", "R", 3, Phase::name, ""},
      {"NameBeingTyped", "RLI", 3, Phase::name, ""},
      {"Running", "RLINE<Enter>", 3, Phase::running, "LINE"},
      {"RouteUnknown", "RNOSUCH<Enter>", 3, Phase::menu, "NOSUCH"},
      {"BackAtTheMenu", "RLINE<Enter><Esc>", 3, Phase::menu, "LINE"},
      {"NameAsTyped", "Rline<Enter>", 3, Phase::running, "line"},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScriptedPc machine(c.keys, runner_testing::drivesAt(dir));
    auto state = runner_testing::freshState();
    ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { runner::runRunner(*state, pc); }), c.status);
    const View v = runner::viewOf(*state);
    EXPECT_EQ(v.phase, c.phase);
    EXPECT_STREQ(v.routeName, c.route);
    EXPECT_EQ(v.trains[1].state, c.phase == Phase::running ? TrainState::stopped : TrainState::absent);
  }
}

// ---- Trains ------------------------------------------------------------------

class RunnerTrainView : public railway_test::RailwayTest {
 protected:
  // A line of three segments with dead ends at both ends: (4, 100) to
  // (244, 100). Train 1 stands on the last segment, train 2 on the first,
  // both headed east.
  void SetUp() override {
    std::vector<traxel::TrackRecord> line = {railway_test::segment(4, 100, 84, 100),
                                             railway_test::segment(84, 100, 164, 100),
                                             railway_test::segment(164, 100, 244, 100)};
    railway_test::chain(line, false);
    addNodes(line);
    drawTrack();
    placeTrain(1, 224, 100, -10, 0, 3, 2);
    placeTrain(2, 64, 100, -10, 0, 1, 2);
    s().phase = Phase::running;
  }

  runner::TrainView train(int t) { return runner::viewOf(s()).trains[t]; }

  // The view says what the next tick does: a train that runs moves, one
  // that waits, stands at a dead end or is stopped does not.
  void expectNextTickAgrees(int t) {
    const TrainState state = train(t).state;
    const railway_test::Pixel before = at(runner::kLeadCar[t]);
    tick();
    const bool moved = at(runner::kLeadCar[t]) != before;
    EXPECT_EQ(moved, state == TrainState::runs) << "train " << t << " in state " << static_cast<int>(state);
  }
};

TEST_F(RunnerTrainView, SpeedAndStateFollowTheTrains) {
  EXPECT_EQ(train(1).state, TrainState::stopped);
  EXPECT_EQ(train(2).state, TrainState::stopped);
  for (int t = 3; t <= runner::kTrains; ++t) EXPECT_EQ(train(t).state, TrainState::absent) << t;

  fkey(1);  // train 1 east at speed 1
  EXPECT_EQ(train(1).speed, 1);
  EXPECT_EQ(train(1).state, TrainState::runs);
  expectNextTickAgrees(1);
  ticks(20);  // 20 pixels to the dead end at (244, 100)
  EXPECT_EQ(train(1).state, TrainState::deadEnd);
  expectNextTickAgrees(1);

  fkey(3);  // train 2 east into the middle segment, then up to train 1's
  fkey(3);
  EXPECT_EQ(train(2).speed, 2);
  EXPECT_EQ(train(2).state, TrainState::runs);
  expectNextTickAgrees(2);
  ticks(60);
  EXPECT_EQ(train(2).state, TrainState::waits);
  expectNextTickAgrees(2);

  fkey(2);  // train 1 stops, then goes back west, tail car first
  EXPECT_EQ(train(1).state, TrainState::stopped);
  expectNextTickAgrees(1);
  fkey(2);
  EXPECT_EQ(train(1).speed, -1);
  // Its tail car heads for the middle segment, held by train 2.
  EXPECT_EQ(train(1).state, TrainState::waits);
  expectNextTickAgrees(1);
}

TEST_F(RunnerTrainView, TrainWithACarOffTheRouteNeverMoves) {
  car(3).targetEnd = runner::kNoEnd;
  fkey(1);
  EXPECT_EQ(train(1).state, TrainState::offRoute);
  expectNextTickAgrees(1);
}

TEST_F(RunnerTrainView, NothingWhileTheRunnerIsNotRunning) {
  s().phase = Phase::menu;
  const View v = runner::viewOf(s());
  EXPECT_EQ(v.trains[1].state, TrainState::absent);
  EXPECT_EQ(v.switchCount, 0);
}

// ---- Switches ------------------------------------------------------------------

// Every label has the key the runner's own key table gives it: the key
// throws that label, and a letter's key is its upper case.
TEST(RunnerSwitchKeys, EveryLabelHasTheKeyThatThrowsIt) {
  for (int label = runner::kFirstLabel; label < runner::kFirstLabel + runner::kSwitchSlots; ++label) {
    const char key = runner::switchKeyOfLabel(static_cast<uint8_t>(label));
    ASSERT_NE(key, 0) << label;
    EXPECT_EQ(runner::switchLabelOfKey(static_cast<uint8_t>(key)), label) << key;
    if (label <= 'Z') {
      EXPECT_EQ(key, label);
    }
  }
  const std::string shown = "/37;4<>#";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(runner::switchKeyOfLabel(static_cast<uint8_t>(0x5E + i)), shown[i]);
  for (int outside : {0, 0x40, 0x66, 0xFF}) EXPECT_EQ(runner::switchKeyOfLabel(static_cast<uint8_t>(outside)), 0);
}

class RunnerSwitchView : public railway_test::RailwayTest {};

// The line with a south-east branch at (68, 36), labelled A (as in the
// switches' tests): it starts on the main route, east, the left-hand one.
TEST_F(RunnerSwitchView, KeyPointAndTheRouteSet) {
  std::vector<traxel::TrackRecord> r = {railway_test::segment(4, 36, 68, 36), railway_test::segment(68, 36, 148, 36),
                                        railway_test::segment(68, 36, 116, 60)};
  r[0].endToStart = 2;
  r[0].endBranchToStart = 3;
  r[0].endSwitchLabel = 'A';
  r[1].startToEnd = 1;
  r[2].startToEnd = 1;
  addNodes(r);
  drawTrack();
  s().phase = Phase::running;

  View v = runner::viewOf(s());
  ASSERT_EQ(v.switchCount, 1);
  EXPECT_EQ(v.switches[0].label, 'A');
  EXPECT_EQ(v.switches[0].key, 'A');
  EXPECT_EQ(v.switches[0].x, 68);
  EXPECT_EQ(v.switches[0].y, 36);
  EXPECT_FALSE(v.switches[0].thrown);
  EXPECT_EQ(v.switches[0].heading, 1);
  EXPECT_EQ(v.switches[0].side, SwitchSide::left);

  throwKey('a');
  v = runner::viewOf(s());
  EXPECT_TRUE(v.switches[0].thrown);
  EXPECT_EQ(v.switches[0].heading, 2);
  EXPECT_EQ(v.switches[0].side, SwitchSide::right);

  // A switch the registry no longer names (its slot emptied) is not shown.
  runner::clearSwitchRegistry(s());
  EXPECT_EQ(runner::viewOf(s()).switchCount, 0);
}

}  // namespace
