// The demo routes as a newcomer first tries them: each train, started alone
// with its faster key, runs for more than a minute (1,100 ticks of the
// 18.2 Hz timer) before it meets anything. The other trains stand still, so
// a train that is held once (by a train ahead, a dead end or its own tail)
// stays held: a screen that no longer changes from one tick to the next
// shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "runner/runner.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using runner_testing::drivesAt;
using runner_testing::freshState;
using testing_support::freshDirectory;
using testing_support::readFile;
using testing_support::ScriptedPc;

constexpr int kTicks = 1100;  // a minute at about 18.2 ticks a second
constexpr int kEvery = 100;   // a look at the train every so many ticks

struct AloneRun {
  const char* route;
  int train;    // 1 to 5
  int presses;  // of the train's faster key: the speed it runs at
};

std::string caseName(const AloneRun& run) {
  return std::string(run.route) + "_train" + std::to_string(run.train) + "_speed" + std::to_string(run.presses);
}

void PrintTo(const AloneRun& run, std::ostream* out) { *out << caseName(run); }

class DemoTrainAlone : public ::testing::TestWithParam<AloneRun> {};

TEST_P(DemoTrainAlone, RunsAMinuteWithoutMeetingAnything) {
  const AloneRun& run = GetParam();
  const fs::path dir = freshDirectory("demo-alone-" + caseName(run));
  const std::string faster = "<F" + std::to_string(2 * run.train - 1) + ">";
  std::string script = "R" + std::string(run.route) + "<Enter>";
  for (int i = 0; i < run.presses; ++i) script += faster;
  // A pair of snapshots one tick apart at every look.
  std::vector<int> looks;
  for (int t = kEvery; t <= kTicks; t += kEvery) {
    looks.push_back(t);
    const std::string at = std::to_string(t);
    script += "<tick " + std::to_string(kEvery - 1) + "><snap a" + at + "><tick 1><snap b" + at + ">";
  }
  script += "<Esc>Q";

  // The demo routes are read where the build made them; the runner only reads.
  ScriptedPc machine(script, drivesAt(TRAXEL_DEMO_ROUTES_DIR), dir);
  auto state = freshState();
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { runRunner(*state, pc); }), 0);

  const std::string status = "SPD " + std::to_string(run.train) + ":+" + std::to_string(run.presses);
  for (int t : looks) {
    const std::string at = std::to_string(t);
    const std::string before = readFile(dir / ("a" + at + ".pbm"));
    const std::string after = readFile(dir / ("b" + at + ".pbm"));
    ASSERT_FALSE(before.empty()) << "no snapshot at tick " << t;
    EXPECT_NE(before, after) << run.route << ": train " << run.train << " stands still by tick " << t;
    EXPECT_NE(readFile(dir / ("b" + at + ".txt")).find(status), std::string::npos)
        << "the status line lacks " << status << " at tick " << t;
    if (before == after) break;
  }
}

// Every train of every demo route, at the slowest speed and the fastest.
std::vector<AloneRun> everyTrain() {
  std::vector<AloneRun> runs;
  const std::pair<const char*, int> routes[] = {{"MAINLINE", 3}, {"FIGURE8", 2}, {"YARD", 5}};
  for (const auto& [route, trains] : routes) {
    for (int train = 1; train <= trains; ++train) {
      for (int presses : {1, 3}) runs.push_back({route, train, presses});
    }
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(DemoRoutes, DemoTrainAlone, ::testing::ValuesIn(everyTrain()),
                         [](const ::testing::TestParamInfo<AloneRun>& info) { return caseName(info.param); });

// The look the test above relies on does see a held train.
TEST(DemoTrainAloneCheck, AHeldTrainLeavesTheScreenUnchanged) {
  const fs::path dir = freshDirectory("demo-alone-held");
  // YARD's train 1 sent the other way (F2) runs tail first to the dead end of
  // its yard track and stops there for good.
  const std::string a = (dir / "a").string(), b = (dir / "b").string();
  ScriptedPc machine("RYARD<Enter><F2><tick 400><snap a><tick 1><snap b><Esc>Q", drivesAt(TRAXEL_DEMO_ROUTES_DIR),
                     dir);
  auto state = freshState();
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { runRunner(*state, pc); }), 0);
  EXPECT_EQ(readFile(a + ".pbm"), readFile(b + ".pbm"));
  EXPECT_NE(readFile(b + ".txt").find("SPD 1:-1"), std::string::npos);
}

}  // namespace
}  // namespace runner
