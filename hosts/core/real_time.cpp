#include "hosts/core/real_time.h"

namespace host {

void waitInRealTime(pc::Pc& pc, pc::WaitFor what, TickClock& clock, TypedKeys& keys, RealTimePort& port) {
  port.takeInput(keys);
  if (!clock.started()) clock.start(port.now());
  for (;;) {
    port.endIfAsked(pc);
    // A program waiting for a key with no handler on the tick: nobody sees
    // the ticks, which are counted as they fell due, not woken for. They
    // are counted before the keys go into the buffer, so that a key is
    // taken at the tick count at which the program sees it (as a key
    // script's hold puts it there).
    const bool listened = what == pc::WaitFor::tick || pc.tickHooked() || port.listensToTicks();
    const Milliseconds now = port.now();
    if (!listened) {
      for (uint64_t unheard = clock.takeUnheardTicks(now); unheard > 0; --unheard) pc.fireTick();
    }
    keys.deliver(pc);
    if (what == pc::WaitFor::key && pc.keyWaiting()) return;
    if (!listened) {
      port.sleep(pc, std::nullopt, keys);
      continue;
    }
    if (clock.takeDueTick(now)) {
      pc.fireTick();
      return;
    }
    // Paused: nothing falls due until the person does something.
    port.sleep(pc, clock.stopped() ? std::nullopt : std::optional<Milliseconds>(clock.nextDue()), keys);
  }
}

}  // namespace host
