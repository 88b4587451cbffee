#include "hosts/core/clock.h"

#include <cmath>

namespace host {

void TickClock::start(Milliseconds now) {
  started_ = true;
  base_ = now;
  count_ = 0;
}

const char* timeStatusText(TimeState state) {
  if (state.speed <= 1) return state.paused ? "paused" : "";
  switch (state.speed) {
    case 2: return state.paused ? "2 times speed, paused" : "2 times speed";
    case 4: return state.paused ? "4 times speed, paused" : "4 times speed";
    default: return state.paused ? "8 times speed, paused" : "8 times speed";
  }
}

void TickClock::restartAt(Milliseconds now) {
  base_ = now;
  count_ = 0;
}

void TickClock::setPaused(bool paused, Milliseconds now) {
  if (paused == paused_) return;
  paused_ = paused;
  stepsAsked_ = 0;
  if (!paused_) restartAt(now);
}

void TickClock::step(Milliseconds now) {
  if (!paused_) {
    setPaused(true, now);
    return;
  }
  // Steps asked for faster than the program takes them wait their turn;
  // a person holding the key down gets ticks as fast as they come, not a
  // run of them long after letting go.
  if (stepsAsked_ < 4) ++stepsAsked_;
  base_ = now;
}

void TickClock::setSpeed(int speed, Milliseconds now) {
  int fitting = 1;
  while (fitting * 2 <= speed && fitting < kFastestSpeed) fitting *= 2;
  if (fitting == speed_) return;
  if (started_ && !paused_) {
    // The tick counted last is where the new pace starts from.
    const Milliseconds last = base_ + Milliseconds(pc::tickTime(count_)) / speed_;
    restartAt(last < now ? last : now);
  }
  speed_ = fitting;
}

bool TickClock::takeDueTick(Milliseconds now) {
  if (paused_) {
    if (stepsAsked_ == 0) return false;
    --stepsAsked_;
    return true;
  }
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
  if (paused_) {
    const auto asked = static_cast<uint64_t>(stepsAsked_);
    stepsAsked_ = 0;
    return asked;
  }
  if (now < nextDue()) return 0;
  // Every tick whose deadline has passed, found in one step however long
  // the wait was.
  const auto dueBy = static_cast<uint64_t>(std::floor((now - base_) * speed_ / kTickLength));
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
