// A wait point in real time, as the window and the page have it. The host
// takes the keys typed so far; a wait for a key that has come is over; else
// time passes by the clock's rules (clock.h): a tick that is due fires, and
// until one is due, or while nothing listens to the tick, the host sleeps
// until the deadline or until the person does something. No host waits by
// spinning a processor.
#pragma once

#include <optional>

#include "hosts/core/clock.h"
#include "hosts/core/typed_keys.h"
#include "platform/pc.h"

namespace host {

// What a real-time host does for the wait: where its time, keys and sleep
// come from (a window, a page).
class RealTimePort {
 public:
  virtual ~RealTimePort() = default;
  // The host's monotonic clock.
  virtual Milliseconds now() = 0;
  // Takes the keys typed since the last look, without waiting.
  virtual void takeInput(TypedKeys& keys) = 0;
  // Ends the program (Pc::exit) when the person has asked it to end (the
  // window closed, the page left), a stop signal came or the host cannot
  // go on; else returns.
  virtual void endIfAsked(pc::Pc& pc) = 0;
  // Sleeps until the deadline or until the person does something,
  // whichever is first (no deadline: until the person does something), and
  // takes the keys typed meanwhile. It may return early.
  virtual void sleep(pc::Pc& pc, std::optional<Milliseconds> deadline, TypedKeys& keys) = 0;
  // The host itself listens to the tick while the program waits for a key
  // (its announcements wait for a pause, counted in ticks): the ticks then
  // fire as they fall due and each ends the wait point, as when a handler
  // is hooked.
  virtual bool listensToTicks() { return false; }
};

// The program waits for what (Pc::waitKey, Pc::waitForFlag): returns when a
// key is in the buffer (what == key) or a tick has fired.
void waitInRealTime(pc::Pc& pc, pc::WaitFor what, TickClock& clock, TypedKeys& keys, RealTimePort& port);

}  // namespace host
