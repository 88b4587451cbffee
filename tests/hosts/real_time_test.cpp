// A wait point in real time, as the window and the page both have it, on a
// port whose clock moves only when the host sleeps: every tick fired was
// due, and the sleeps show that nothing spins.
#include "hosts/core/real_time.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/program.h"

namespace {

using host::Milliseconds;

class FakePort : public host::RealTimePort {
 public:
  double nowMs = 0;
  std::deque<std::pair<double, pc::Key>> keysAt;  // typed at that time
  std::vector<double> sleeps;                    // deadlines asked for (-1: none)
  // Sleeps that oversleep, by that much, from a time on (a stall).
  double stallFromMs = -1;
  double stallMs = 0;
  bool leave = false;

  Milliseconds now() override { return Milliseconds(nowMs); }
  void takeInput(host::TypedKeys& keys) override {
    while (!keysAt.empty() && keysAt.front().first <= nowMs) {
      keys.type(keysAt.front().second, false);
      keysAt.pop_front();
    }
  }
  void endIfAsked(pc::Pc& pc) override {
    if (leave) pc.exit(pc::kExitNormal);
  }
  void sleep(pc::Pc&, std::optional<Milliseconds> deadline, host::TypedKeys& keys) override {
    sleeps.push_back(deadline ? deadline->count() : -1);
    double wake = deadline ? std::max(nowMs, deadline->count()) : 1e18;
    if (!keysAt.empty()) wake = std::min(wake, std::max(nowMs, keysAt.front().first));
    if (wake >= 1e18) {
      leave = true;  // nothing more will come
      return;
    }
    if (stallFromMs >= 0 && wake >= stallFromMs) {
      wake += stallMs;
      stallFromMs = -1;
    }
    nowMs = wake;
    takeInput(keys);
  }
};

class RealTimeHost : public pc::Host {
 public:
  explicit RealTimeHost(FakePort& port) : port_(port) {}
  void wait(pc::Pc& pc, pc::WaitFor what) override { host::waitInRealTime(pc, what, clock_, keys_, port_); }
  void beep(int, int) override {}
  void logEvent(std::string_view) override {}

 private:
  FakePort& port_;
  host::TickClock clock_;
  host::TypedKeys keys_;
};

volatile uint8_t tickFlag = 0;
void onTick(void*) { tickFlag = 1; }

// Runs a program that hooks the tick and waits for `ticks` of them; when
// each came.
std::vector<double> tickTimes(FakePort& port, int ticks) {
  RealTimeHost host(port);
  pc::Pc machine(host);
  std::vector<double> times;
  pc::runOnPc(machine, [&](pc::Pc& pc) {
    pc.hookTick(&onTick, nullptr);
    while (static_cast<int>(times.size()) < ticks) {
      tickFlag = 0;
      pc.waitForFlag(tickFlag);
      times.push_back(port.nowMs);
    }
  });
  return times;
}

TEST(RealTime, TicksComeAtTheirDeadlinesWithOneSleepEach) {
  FakePort port;
  port.nowMs = 250.5;
  const std::vector<double> times = tickTimes(port, 500);
  ASSERT_EQ(times.size(), 500u);
  for (size_t i = 0; i < times.size(); ++i) {
    ASSERT_NEAR(times[i], 250.5 + static_cast<double>(i + 1) * pc::kTickMs, 1e-6) << "tick " << i;
  }
  EXPECT_EQ(port.sleeps.size(), 500u);
}

// The window dragged for two seconds while trains run: after it, one tick
// and the trains go on from where they stood, at their pace.
TEST(RealTime, AStallIsNotMadeUpInABurst) {
  FakePort port;
  port.stallFromMs = 1000;
  port.stallMs = 2000;
  const std::vector<double> times = tickTimes(port, 60);
  size_t afterStall = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] - times[i - 1] > 1000) afterStall = i;
  }
  ASSERT_NE(afterStall, 0u);
  for (size_t i = afterStall + 1; i < times.size(); ++i) {
    EXPECT_NEAR(times[i] - times[i - 1], pc::kTickMs, 1e-6) << "tick " << i;
  }
}

// A shorter delay (a slow frame) is made good at once: the ticks due fire
// one after the other without a sleep, and the rate holds.
TEST(RealTime, AShortDelayIsMadeGood) {
  FakePort port;
  port.stallFromMs = 500;
  port.stallMs = 150;
  const std::vector<double> times = tickTimes(port, 40);
  EXPECT_NEAR(times.back(), 40 * pc::kTickMs, 1e-6);
  EXPECT_LT(port.sleeps.size(), 40u);  // the ticks made good took no sleep
}

// Waiting for a key with nothing on the tick, the host sleeps until the
// key, without a deadline, and then counts the ticks that fell due.
TEST(RealTime, AWaitWithNothingOnTheTickSleepsUntilTheKeyAndCountsTheTicks) {
  FakePort port;
  port.keysAt.push_back({10000, pc::keyForCharacter('k')});
  RealTimeHost host(port);
  pc::Pc machine(host);
  pc::Key key;
  pc::runOnPc(machine, [&](pc::Pc& pc) { key = pc.waitKey(); });
  EXPECT_EQ(key.ch, 'k');
  EXPECT_EQ(port.sleeps, std::vector<double>{-1});
  EXPECT_EQ(machine.ticksElapsed(), 182u);  // ten seconds
}

// Keys typed while the program is busy are taken at its next wait point,
// as many as the buffer holds; the rest at the wait points after.
TEST(RealTime, TypedKeysComeAtWaitPoints) {
  FakePort port;
  for (char ch : std::string("abcdefghijklmnopqrst")) port.keysAt.push_back({0, pc::keyForCharacter(ch)});
  RealTimeHost host(port);
  pc::Pc machine(host);
  std::string got;
  int bufferedAtFirst = 0;
  pc::runOnPc(machine, [&](pc::Pc& pc) {
    while (got.size() < 20) {
      got += static_cast<char>(pc.waitKey().ch);
      if (got.size() == 1) bufferedAtFirst = pc.keysBuffered();
    }
  });
  EXPECT_EQ(got, "abcdefghijklmnopqrst");
  EXPECT_EQ(bufferedAtFirst, pc::kKeyBufferSize - 1);
  EXPECT_TRUE(port.sleeps.empty());
  EXPECT_EQ(machine.ticksElapsed(), 0u);
}

}  // namespace
