// The real-time clock every host that a person watches keeps: absolute
// deadlines, the catch-up rule, and the ticks nobody listens to.
#include "hosts/core/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::kLongestCatchUp;
using host::kTickLength;
using host::Milliseconds;
using host::TickClock;

// Ticks fired by a host that finds each wait point `late` after the tick's
// deadline, for `count` ticks from a start at 1000 ms: when each fired.
std::vector<double> ticksTakenLate(Milliseconds late, int count) {
  TickClock clock;
  clock.start(Milliseconds(1000));
  std::vector<double> fired;
  while (static_cast<int>(fired.size()) < count) {
    const Milliseconds now = clock.nextDue() + late;
    EXPECT_TRUE(clock.takeDueTick(now));
    fired.push_back(now.count());
  }
  return fired;
}

TEST(TickClock, TicksFallDueOnAbsoluteDeadlinesThatNeverDrift) {
  TickClock clock;
  EXPECT_FALSE(clock.started());
  clock.start(Milliseconds(1000.25));
  EXPECT_TRUE(clock.started());
  EXPECT_FALSE(clock.takeDueTick(Milliseconds(1000.25)));
  EXPECT_FALSE(clock.takeDueTick(Milliseconds(1000.25) + kTickLength * 0.999));
  // Every tick taken a little late (a busy machine, a sleep that overslept):
  // the deadlines stay where they were, 18.2 ticks a second from the start.
  for (int n = 1; n <= 10000; ++n) {
    const Milliseconds due = clock.nextDue();
    ASSERT_NEAR(due.count(), 1000.25 + n * pc::kTickMs, 1e-6) << "tick " << n;
    EXPECT_FALSE(clock.takeDueTick(due - Milliseconds(0.01)));
    EXPECT_TRUE(clock.takeDueTick(due + Milliseconds(n % 7 == 0 ? 40 : 3)));
  }
}

// Found late by no more than a quarter second, the ticks missed fire one
// after the other at once and the trains keep their pace; found later, the
// time nobody saw is dropped: one tick fires, and the count starts again.
TEST(TickClock, CatchUpRuleMakesGoodAShortDelayAndDropsALongOne) {
  struct Case {
    const char* what;
    double stallMs;     // the host finds its wait point this long after a tick's deadline
    int firedAtOnce;    // ticks that then fire without waiting
  } const cases[] = {
      {"a late wake", 10, 1},
      {"a slow frame", 120, 3},                     // 120 ms: ticks 1, 2 and 3 are due
      {"just within the catch-up", 240, 5},
      {"the window dragged for a second", 1000, 1},
      {"the tab hidden for a minute", 60000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickClock clock;
    clock.start(Milliseconds(0));
    const Milliseconds now = clock.nextDue() + Milliseconds(c.stallMs);
    int fired = 0;
    while (clock.takeDueTick(now)) ++fired;
    EXPECT_EQ(fired, c.firedAtOnce);
    // After the ticks that fired, the next falls due within one tick.
    EXPECT_GT(clock.nextDue(), now);
    EXPECT_LE((clock.nextDue() - now).count(), kTickLength.count() + 1e-9);
    if (c.stallMs > kLongestCatchUp.count()) {
      // The count starts again at the tick that fired: one tick from now.
      EXPECT_NEAR((clock.nextDue() - now).count(), kTickLength.count(), 1e-6);
    }
  }
}

TEST(TickClock, TicksTakenLateByLessThanATickKeepTheRate) {
  const std::vector<double> fired = ticksTakenLate(Milliseconds(30), 1000);
  EXPECT_NEAR(fired.back() - fired.front(), 999 * pc::kTickMs, 1e-6);
}

// While the program waits for a key with no handler on the tick, the host
// sleeps and later counts every tick that fell due meanwhile: the count
// stays with real time, and a handler hooked then hears its first tick
// within one tick, not a burst of the ticks gone by.
TEST(TickClock, UnheardTicksAreCountedAsTheyFellDue) {
  TickClock clock;
  clock.start(Milliseconds(500));
  EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(500)), 0u);
  EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(500) + kTickLength * 0.5), 0u);
  // Ten seconds at the menu: 182 ticks (18.2065 a second).
  EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(10500)), 182u);
  EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(10500)), 0u);
  // An hour, counted at once.
  const Milliseconds hourLater = Milliseconds(10500) + Milliseconds(3600 * 1000.0);
  EXPECT_EQ(clock.takeUnheardTicks(hourLater), pc::ticksIn(3610) - 182);
  EXPECT_GT(clock.nextDue(), hourLater);
  EXPECT_FALSE(clock.takeDueTick(hourLater));
  EXPECT_TRUE(clock.takeDueTick(clock.nextDue()));
  // Exactly at a deadline, that tick is counted.
  TickClock exact;
  exact.start(Milliseconds(0));
  EXPECT_EQ(exact.takeUnheardTicks(Milliseconds(pc::tickTime(3))), 3u);
}

// How time runs, as a person sets it: paused, no tick falls due however
// long the wait; a step lets exactly one pass; faster, the same ticks come
// sooner, each at its own absolute deadline.
TEST(TickClock, PausedNoTickFallsDueHoweverLongTheWait) {
  TickClock clock;
  clock.start(Milliseconds(0));
  ASSERT_TRUE(clock.takeDueTick(clock.nextDue()));
  clock.setPaused(true, Milliseconds(100));
  EXPECT_TRUE(clock.stopped());
  for (const double later : {100.0, 1000.0, 3.6e6, 1e9}) {
    EXPECT_FALSE(clock.takeDueTick(Milliseconds(later))) << later;
    EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(later)), 0u) << later;
  }
  // Going on, the next tick is one tick from then, not a burst of those
  // the pause held back.
  clock.setPaused(false, Milliseconds(1e9));
  EXPECT_FALSE(clock.stopped());
  EXPECT_NEAR((clock.nextDue() - Milliseconds(1e9)).count(), kTickLength.count(), 1e-6);
  EXPECT_FALSE(clock.takeDueTick(Milliseconds(1e9)));
  EXPECT_TRUE(clock.takeDueTick(clock.nextDue()));
}

TEST(TickClock, AStepWhilePausedLetsExactlyOneTickPass) {
  TickClock clock;
  clock.start(Milliseconds(0));
  clock.step(Milliseconds(10));  // running: a step pauses
  EXPECT_TRUE(clock.paused());
  EXPECT_FALSE(clock.takeDueTick(Milliseconds(5000)));
  for (int n = 1; n <= 3; ++n) {
    clock.step(Milliseconds(5000.0 * n));
    EXPECT_FALSE(clock.stopped());
    EXPECT_LE(clock.nextDue().count(), 5000.0 * n);
    EXPECT_TRUE(clock.takeDueTick(Milliseconds(5000.0 * n)));
    EXPECT_FALSE(clock.takeDueTick(Milliseconds(5000.0 * n + 1e6))) << "step " << n;
    EXPECT_TRUE(clock.stopped());
  }
  // With nothing on the tick a step is one tick counted.
  clock.step(Milliseconds(30000));
  EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(90000)), 1u);
  EXPECT_EQ(clock.takeUnheardTicks(Milliseconds(190000)), 0u);
  // Steps asked for faster than they are taken: a few wait their turn,
  // no more.
  for (int i = 0; i < 20; ++i) clock.step(Milliseconds(200000));
  int passed = 0;
  while (clock.takeDueTick(Milliseconds(200000))) ++passed;
  EXPECT_EQ(passed, 4);
}

TEST(TickClock, FasterTicksComeSoonerOnDeadlinesThatNeverDrift) {
  for (const int speed : {1, 2, 4, 8}) {
    SCOPED_TRACE(speed);
    TickClock clock;
    clock.start(Milliseconds(0));
    clock.setSpeed(speed, Milliseconds(0));
    EXPECT_EQ(clock.speed(), speed);
    for (int n = 1; n <= 1000; ++n) {
      const Milliseconds due = clock.nextDue();
      ASSERT_NEAR(due.count(), n * pc::kTickMs / speed, 1e-6) << "tick " << n;
      EXPECT_FALSE(clock.takeDueTick(due - Milliseconds(0.01)));
      EXPECT_TRUE(clock.takeDueTick(due + Milliseconds(2)));
    }
    // Unheard ticks are counted at the same pace: ten seconds at the menu.
    TickClock menu;
    menu.start(Milliseconds(0));
    menu.setSpeed(speed, Milliseconds(0));
    EXPECT_EQ(menu.takeUnheardTicks(Milliseconds(10000)), 182u * static_cast<unsigned>(speed));
  }
}

TEST(TickClock, ChangingSpeedStartsTheNewPaceFromTheLastTick) {
  TickClock clock;
  clock.start(Milliseconds(0));
  ASSERT_TRUE(clock.takeDueTick(clock.nextDue()));
  const double last = pc::kTickMs;
  clock.setSpeed(8, Milliseconds(last + 1));
  EXPECT_NEAR(clock.nextDue().count(), last + pc::kTickMs / 8, 1e-6);
  // 1, 2, 4, 8 and back; other numbers are taken as the nearest below.
  int seen[5] = {};
  for (int i = 0; i < 5; ++i) {
    clock.fasterOrBack(Milliseconds(100));
    seen[i] = clock.speed();
  }
  EXPECT_EQ(std::vector<int>(seen, seen + 5), (std::vector<int>{1, 2, 4, 8, 1}));
  clock.setSpeed(5, Milliseconds(100));
  EXPECT_EQ(clock.speed(), 4);
  clock.setSpeed(100, Milliseconds(100));
  EXPECT_EQ(clock.speed(), 8);
  clock.setSpeed(0, Milliseconds(100));
  EXPECT_EQ(clock.speed(), 1);
}

TEST(TickClock, TimeStatusSaysPausedAndSpeed) {
  EXPECT_STREQ(host::timeStatusText({false, 1}), "");
  EXPECT_STREQ(host::timeStatusText({true, 1}), "paused");
  EXPECT_STREQ(host::timeStatusText({false, 4}), "4 times speed");
  EXPECT_STREQ(host::timeStatusText({true, 8}), "8 times speed, paused");
}

}  // namespace
