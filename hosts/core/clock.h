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
// A person may also change how time runs (the window's keys, the page's
// buttons): pause it (no tick falls due however long the wait), let one
// tick pass at a time while it is paused, and run it at 2, 4 or 8 times
// the PC's rate (the same ticks, only sooner). The program never knows:
// it sees the same ticks in the same order. Key scripts keep their virtual
// time and none of this.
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
inline constexpr int kFastestSpeed = 8;

// How time runs, as a person set it.
struct TimeState {
  bool paused = false;
  int speed = 1;  // 1, 2, 4 or 8 times the PC's rate
  bool operator==(const TimeState&) const = default;
};

// A short status of it for a title or a label: "" at the PC's own rate
// running, else "paused" or "N times speed" (with ", paused" when both).
const char* timeStatusText(TimeState state);

class TickClock {
 public:
  bool started() const { return started_; }
  // Tick 1 falls due one tick after now.
  void start(Milliseconds now);

  // When the next tick falls due (while paused with no step asked for,
  // none does: paused() tells).
  Milliseconds nextDue() const {
    if (paused_ && stepsAsked_ > 0) return base_;
    return base_ + Milliseconds(pc::tickTime(count_ + 1)) / speed_;
  }

  // Something listens to the tick: true when a tick is due at now, which is
  // then counted (the catch-up rule above); false while the next is still
  // to come.
  bool takeDueTick(Milliseconds now);

  // Nothing listens to the tick: counts every tick that fell due by now;
  // how many.
  uint64_t takeUnheardTicks(Milliseconds now);

  // ---- How time runs ----
  TimeState state() const { return {paused_, speed_}; }
  // True while no tick falls due by itself (paused, no step asked for).
  bool stopped() const { return paused_ && stepsAsked_ == 0; }
  bool paused() const { return paused_; }
  int speed() const { return speed_; }
  // Pauses time at now, or lets it go on from now (the next tick one tick
  // after now, not all the ticks the pause held back).
  void setPaused(bool paused, Milliseconds now);
  // While paused: one more tick falls due at once. While running it
  // pauses instead, so the person can then go on a tick at a time.
  void step(Milliseconds now);
  // 1, 2, 4 or 8 (anything else is taken as the nearest of them below it,
  // at least 1); the next tick falls due one tick of the new length after
  // the last one.
  void setSpeed(int speed, Milliseconds now);
  // 1, 2, 4, 8, then 1 again.
  void fasterOrBack(Milliseconds now) { setSpeed(speed_ >= kFastestSpeed ? 1 : speed_ * 2, now); }

 private:
  // Counts from now: the next tick falls due one tick after now.
  void restartAt(Milliseconds now);

  bool started_ = false;
  Milliseconds base_{0};
  uint64_t count_ = 0;  // ticks counted since the one at base_
  bool paused_ = false;
  int speed_ = 1;
  int stepsAsked_ = 0;  // ticks to let pass while paused
};

}  // namespace host
