/*
 * Plays a script at the program's wait points: wait lets run hand over items until one blocks,
 * then returns on a waiting key or after one tick. An item stays current until advance, so a
 * paused one is tried again later.
 */
#include "hosts/core/virtual_time.h"

namespace host {

void ScriptFeed::run(pc::Pc& pc, VirtualTimePort& port) {
  while (const ScriptItem* item = source_.next()) {
    switch (item->kind) {
      case ScriptItem::Kind::key:
        if (!pc.pushKey(item->key)) return;  // the buffer is full: the script pauses here
        if (run_ != nullptr) run_->delivered(pc.ticksElapsed(), item->key);
        break;
      case ScriptItem::Kind::snap:
        if (pc.keyWaiting()) return;  // pauses until every key before it is read
        port.snapshot(pc, *item);
        break;
      case ScriptItem::Kind::tick:
        if (item->ticks > 0) {
          holdLeft_ = item->ticks;
          // The return skips the advance below; without this one the same hold would start again.
          source_.advance();
          return;
        }
        break;
    }
    source_.advance();
  }
}

void ScriptFeed::wait(pc::Pc& pc, pc::WaitFor what, VirtualTimePort& port) {
  for (;;) {
    port.takeInput();
    port.endIfAsked(pc);
    if (holdLeft_ == 0) run(pc, port);
    if (what == pc::WaitFor::key && pc.keyWaiting()) return;
    if (ended() && !pc.keyWaiting()) {
      port.scriptRanOut(pc);
      continue;
    }
    port.beforeTick();
    pc.fireTick();
    // A hold of 2 begun in this call drops to 1 here.
    if (holdLeft_ > 0) --holdLeft_;
    return;
  }
}

}  // namespace host
