// How time runs in a window or on the page, as a person sets it, with the
// runner running trains on a demo route in real time (on a clock that
// moves only when the host sleeps): at 8 times speed the cars after N
// ticks are the cars after N ticks at the PC's own rate, only sooner;
// paused, no tick passes however long the wait; a step passes exactly one.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hosts/core/clock.h"
#include "hosts/core/real_time.h"
#include "hosts/core/typed_keys.h"
#include "platform/program.h"
#include "runner/program.h"
#include "runner/view.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

using host::Milliseconds;
using runner_testing::drivesAt;

// A person's machine whose clock moves only when the host sleeps: a sleep
// to a deadline wakes there; a sleep with none (time paused) lasts an hour
// and then the test's hook may change how time runs.
class SleepingPort : public host::RealTimePort {
 public:
  explicit SleepingPort(host::TickClock& clock) : clock_(clock) {}
  double nowMs = 0;
  std::deque<pc::Key> keys;  // typed at the start
  std::function<void(host::TickClock&, double nowMs)> afterLongSleep;
  int longSleeps = 0;
  bool leave = false;

  Milliseconds now() override { return Milliseconds(nowMs); }
  void takeInput(host::TypedKeys& typed) override {
    while (!keys.empty()) {
      typed.type(keys.front(), false);
      keys.pop_front();
    }
  }
  void endIfAsked(pc::Pc& pc) override {
    if (leave) pc.exit(pc::kExitNormal);
  }
  void sleep(pc::Pc&, std::optional<Milliseconds> deadline, host::TypedKeys& typed) override {
    if (deadline) {
      nowMs = std::max(nowMs, deadline->count());
    } else {
      nowMs += 3600 * 1000.0;
      ++longSleeps;
      if (afterLongSleep) afterLongSleep(clock_, nowMs);
      if (longSleeps > 100) leave = true;  // a test that would wait for ever
    }
    takeInput(typed);
  }

 private:
  host::TickClock& clock_;
};

// The runner in real time; at every wait point the test looks at the PC
// first (and may end the run there).
class RealTimeRunner : public pc::Host {
 public:
  using Look = std::function<void(pc::Pc&, host::TickClock&, SleepingPort&)>;
  RealTimeRunner(int speed, Look look) : port_(clock_), look_(std::move(look)) { clock_.setSpeed(speed, {}); }
  SleepingPort& port() { return port_; }
  void wait(pc::Pc& pc, pc::WaitFor what) override {
    look_(pc, clock_, port_);
    host::waitInRealTime(pc, what, clock_, keys_, port_);
  }
  void beep(int, int) override {}
  void logEvent(std::string_view) override {}

 private:
  host::TickClock clock_;
  host::TypedKeys keys_;
  SleepingPort port_;
  Look look_;
};

// MAINLINE loaded and its trains 1 and 2 started, all typed at once.
void startTrains(SleepingPort& port) {
  for (const char ch : std::string("RMAINLINE")) port.keys.push_back(pc::keyForCharacter(ch));
  port.keys.push_back(pc::kEnter);
  for (const int n : {1, 1, 1, 3, 3}) port.keys.push_back(pc::functionKey(n, pc::Shift::none));
}

struct Seen {
  std::string screen;  // the adapter's buffer
  int8_t speeds[kTrains + 1] = {};
  double atMs = 0;
};

// The screen and the trains after `ticks` ticks at this speed.
Seen afterTicks(int speed, uint64_t ticks) {
  Seen seen;
  RealTimeRunner host(speed, [&](pc::Pc& pc, host::TickClock&, SleepingPort& port) {
    if (pc.ticksElapsed() < ticks) return;
    seen.screen.assign(reinterpret_cast<const char*>(pc.screen().bytes()), pc::kScreenBytes);
    const View view = liveView();
    for (int t = 1; t <= kTrains; ++t) seen.speeds[t] = view.trains[t].speed;
    seen.atMs = port.nowMs;
    pc.exit(pc::kExitNormal);
  });
  startTrains(host.port());
  pc::Pc machine(host, drivesAt(TRAXEL_DEMO_ROUTES_DIR));
  EXPECT_EQ(pc::runProgram(machine, kProgram), pc::kExitNormal);
  EXPECT_EQ(machine.ticksElapsed(), ticks);
  return seen;
}

TEST(TimeControl, CarsAfterNTicksFastAreTheCarsAfterNTicksAtTheOwnRate) {
  constexpr uint64_t kTicks = 600;
  const Seen normal = afterTicks(1, kTicks);
  ASSERT_EQ(normal.speeds[1], 3);
  ASSERT_EQ(normal.speeds[2], 2);
  const Seen start = afterTicks(1, 2);
  EXPECT_NE(start.screen, normal.screen) << "the trains moved";
  for (const int speed : {2, 4, 8}) {
    SCOPED_TRACE(speed);
    const Seen fast = afterTicks(speed, kTicks);
    EXPECT_TRUE(fast.screen == normal.screen) << "the same cars on the same screen";
    EXPECT_EQ(std::memcmp(fast.speeds, normal.speeds, sizeof fast.speeds), 0);
    // The same ticks, only sooner.
    EXPECT_NEAR(fast.atMs, normal.atMs / speed, 1.0);
  }
}

TEST(TimeControl, PausedNoTickPassesAndAStepPassesExactlyOne) {
  constexpr uint64_t kPausedAt = 100;
  RealTimeRunner host(1, [&](pc::Pc& pc, host::TickClock& clock, SleepingPort& port) {
    if (pc.ticksElapsed() == kPausedAt && !clock.paused()) clock.setPaused(true, Milliseconds(port.nowMs));
    if (pc.ticksElapsed() == kPausedAt + 3) pc.exit(pc::kExitNormal);
  });
  pc::Pc machine(host, drivesAt(TRAXEL_DEMO_ROUTES_DIR));
  // The ticks passed at each hour of the pause; after every third hour,
  // one step.
  std::vector<uint64_t> ticksAtEachHour;
  host.port().afterLongSleep = [&](host::TickClock& clock, double nowMs) {
    ticksAtEachHour.push_back(machine.ticksElapsed());
    if (ticksAtEachHour.size() % 3 == 0) clock.step(Milliseconds(nowMs));
  };
  startTrains(host.port());
  EXPECT_EQ(pc::runProgram(machine, kProgram), pc::kExitNormal);
  EXPECT_EQ(machine.ticksElapsed(), kPausedAt + 3);
  const std::vector<uint64_t> expected = {100, 100, 100, 101, 101, 101, 102, 102, 102};
  EXPECT_EQ(ticksAtEachHour, expected);
}

}  // namespace
}  // namespace runner
