#include "platform/timer.h"

#include <gtest/gtest.h>

namespace {

TEST(Timer, TicksFallDueOnAbsoluteDeadlines) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(pc::tickTime(0), nanoseconds(0));
  EXPECT_EQ(pc::tickTime(1), nanoseconds(54925401));  // 65,536 / 1,193,182 s
  // 1,193,182 ticks are exactly 65,536 s: no drift however long it runs.
  EXPECT_EQ(pc::tickTime(1193182), std::chrono::seconds(65536));
  EXPECT_EQ(pc::tickTime(10 * 1193182ull), std::chrono::seconds(655360));
  // A day of ticks is a day.
  const auto day = pc::tickTime(1573040);  // 86,400 s x 18.2065 Hz
  EXPECT_NEAR(std::chrono::duration<double>(day).count(), 86400.0, 0.2);
}

}  // namespace
