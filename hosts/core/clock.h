// The PC's timer tick in real time, as every host that a person watches
// keeps it (the window and the page alike). Tick n falls due n ticks after
// the clock started, an absolute deadline, so the ticks never drift however
// late one of them is taken. Two rules decide what a person sees:
//
//  - Catch-up: a tick found late by at most kLongestCatchUp fires at once
//    (the ticks it was late by follow as fast as the program takes them,
//    so the trains keep their pace). Found later than that (the window was
//    dragged or hidden, the tab was in the background, the machine slept),
//    the ticks missed are dropped: one tick fires now and the count starts
//    again from there, so nothing on the screen jumps ahead to make up the
//    time nobody saw.
//  - Nothing on the tick: while the program waits for a key and no handler
//    is hooked on the tick, nobody sees the ticks go by; the host sleeps
//    until a key comes and then counts every tick that fell due meanwhile,
//    so the PC's tick count (and a recording's timing) stays with real time.
//
// The clock only decides; the host reads the time and sleeps.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/timer.h"

namespace host {

// A host's monotonic clock in milliseconds (the page's performance.now(),
// the window's steady clock); any origin.
using Milliseconds = std::chrono::duration<double, std::milli>;

inline constexpr Milliseconds kTickLength{pc::kTickMs};
inline constexpr Milliseconds kLongestCatchUp{250};

class TickClock {
 public:
  bool started() const { return started_; }
  // Tick 1 falls due one tick after now.
  void start(Milliseconds now);

  // When the next tick falls due.
  Milliseconds nextDue() const { return base_ + Milliseconds(pc::tickTime(count_ + 1)); }

  // Something listens to the tick: true when a tick is due at now, which is
  // then counted (the catch-up rule above); false while the next is still
  // to come.
  bool takeDueTick(Milliseconds now);

  // Nothing listens to the tick: counts every tick that fell due by now;
  // how many.
  uint64_t takeUnheardTicks(Milliseconds now);

 private:
  bool started_ = false;
  Milliseconds base_{0};
  uint64_t count_ = 0;  // ticks counted since the one at base_
};

}  // namespace host
