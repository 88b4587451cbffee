#include "hosts/web/web_host.h"

#include <cstring>

namespace host::web {

namespace {

// In virtual time a program may wait for ticks with keys in its buffer that
// it never reads; the page is then given a moment every so many ticks so
// that it stays responsive.
constexpr int kTicksBetweenBreaths = 1000;

}  // namespace

WebHost::WebHost(Page& page, Clock clock) : page_(page), clock_(clock) {}

void WebHost::wait(pc::Pc& pc, pc::WaitFor what) {
  noticeClosedFiles(pc);
  showIfChanged(pc.screen());
  if (clock_ == Clock::real) {
    waitReal(pc, what);
  } else {
    waitVirtual(pc, what);
  }
}

void WebHost::beep(int frequencyHz, int ticks) {
  page_.beep(frequencyHz, ticks * kTickMs);
}

void WebHost::showIfChanged(const pc::Screen& screen) {
  if (shownOnce_ && shownGraphics_ == screen.graphics() && std::memcmp(shown_, screen.bytes(), sizeof shown_) == 0 &&
      std::memcmp(shownAttributes_, screen.attributes(), sizeof shownAttributes_) == 0) {
    return;
  }
  std::memcpy(shown_, screen.bytes(), sizeof shown_);
  std::memcpy(shownAttributes_, screen.attributes(), sizeof shownAttributes_);
  shownGraphics_ = screen.graphics();
  shownOnce_ = true;
  page_.show(screen);
}

void WebHost::noticeClosedFiles(pc::Pc& pc) {
  const int open = pc.files().openCount();
  if (open == 0 && openFiles_ > 0) page_.filesClosed();
  openFiles_ = open;
}

void WebHost::deliverInput(pc::Pc& pc) {
  while (!input_.empty()) {
    const PageInput item = input_.front();
    switch (item.kind) {
      case PageInput::Kind::key:
        if (!pc.pushKey(item.key)) return;  // the buffer is full: the rest waits
        input_.pop_front();
        break;
      case PageInput::Kind::snap:
        // Only virtual time takes snap and tick requests; real time makes
        // its own ticks.
        if (clock_ == Clock::virtualTime) {
          if (pc.keyWaiting()) return;  // waits until every key before it is read
          page_.snapshot();
        }
        input_.pop_front();
        break;
      case PageInput::Kind::ticks:
        input_.pop_front();
        if (clock_ == Clock::virtualTime && item.ticks > 0) {
          holdLeft_ = item.ticks;
          return;
        }
        break;
    }
  }
}

void WebHost::waitReal(pc::Pc& pc, pc::WaitFor what) {
  for (;;) {
    page_.takeInput(input_);
    deliverInput(pc);
    if (page_.leaveRequested()) pc.exit(pc::kExitNormal);
    if (what == pc::WaitFor::key && pc.keyWaiting()) return;

    const double now = page_.nowMs();
    if (!clockStarted_) {
      clockStarted_ = true;
      tickBaseMs_ = now;
      ticksSinceBase_ = 0;
    }
    const double due = tickBaseMs_ + static_cast<double>(ticksSinceBase_ + 1) * kTickMs;
    if (now >= due) {
      if (now - due > kMaxLagMs) {
        // Too far behind: start counting again from now instead of running
        // every missed tick at once.
        tickBaseMs_ = now;
        ticksSinceBase_ = 0;
      } else {
        ++ticksSinceBase_;
      }
      pc.fireTick();
      return;
    }
    if (what == pc::WaitFor::key && !pc.tickHooked()) {
      // Nothing needs the tick while the program waits for a key with only
      // the BIOS's own handler in place: sleep until the key comes, and
      // count ticks afresh from then.
      page_.sleep(-1);
      clockStarted_ = false;
      continue;
    }
    page_.sleep(due);
  }
}

void WebHost::waitVirtual(pc::Pc& pc, pc::WaitFor what) {
  for (;;) {
    page_.takeInput(input_);
    if (page_.leaveRequested()) pc.exit(pc::kExitNormal);
    if (holdLeft_ == 0) deliverInput(pc);
    if (what == pc::WaitFor::key && pc.keyWaiting()) return;
    if (input_.empty() && holdLeft_ == 0 && !pc.keyWaiting()) {
      // Where a key script would have ended: idle until more input comes.
      ticksWithoutBreath_ = 0;
      page_.sleep(-1);
      continue;
    }
    if (++ticksWithoutBreath_ >= kTicksBetweenBreaths) {
      ticksWithoutBreath_ = 0;
      page_.sleep(page_.nowMs());
    }
    pc.fireTick();
    if (holdLeft_ > 0) --holdLeft_;
    return;
  }
}

}  // namespace host::web
