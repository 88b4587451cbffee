#include "hosts/core/clock.h"

#include <cmath>

namespace host {

void TickClock::start(Milliseconds now) {
  started_ = true;
  base_ = now;
  count_ = 0;
}

bool TickClock::takeDueTick(Milliseconds now) {
  const Milliseconds due = nextDue();
  if (now < due) return false;
  if (now - due > kLongestCatchUp) {
    // The tick that fires now starts a new count.
    base_ = now;
    count_ = 0;
    return true;
  }
  ++count_;
  return true;
}

uint64_t TickClock::takeUnheardTicks(Milliseconds now) {
  if (now < nextDue()) return 0;
  // Every tick whose deadline has passed, found in one step however long
  // the wait was.
  const auto dueBy = static_cast<uint64_t>(std::floor((now - base_) / kTickLength));
  uint64_t taken = dueBy > count_ ? dueBy - count_ : 0;
  count_ += taken;
  // The division may land a hair before a deadline that has passed.
  while (nextDue() <= now) {
    ++count_;
    ++taken;
  }
  return taken;
}

}  // namespace host
