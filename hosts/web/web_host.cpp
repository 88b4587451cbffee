#include "hosts/web/web_host.h"

#include <string>

#include "hosts/core/screen_text.h"

namespace host::web {

namespace {

// In virtual time a program may wait for ticks with keys in its buffer that
// it never reads; the page is then given a moment every so many ticks so
// that it stays responsive.
constexpr int kTicksBetweenBreaths = 1000;

}  // namespace

WebHost::WebHost(Page& page, Clock clock) : page_(page), clock_(clock) {}

void WebHost::wait(pc::Pc& pc, pc::WaitFor what) {
  pc_ = &pc;
  noticeClosedFiles(pc);
  Band bands[kMostBands];
  const int count = picture_.take(pc.screen(), bands);
  if (count > 0) page_.show(picture_.picture(), bands, count);
  announcer_.observe(pc.screen(), pc.ticksElapsed());
  if (clock_ == Clock::real) {
    waitInRealTime(pc, what, tickClock_, keys_, *this);
  } else {
    script_.wait(pc, what, *this);
  }
}

void WebHost::showLastPicture(const pc::Screen& screen) {
  announcer_.sayWaiting(screen);
  pc_ = nullptr;
  Band bands[kMostBands];
  const int count = picture_.take(screen, bands);
  page_.show(picture_.picture(), bands, count);
}

void WebHost::beep(int frequencyHz, int ticks) {
  announcer_.beeped();
  page_.beep(frequencyHz, ticks * kTickMs);
}

void WebHost::takeHostItems() {
  for (auto item = input_.begin(); item != input_.end();) {
    if (item->kind != PageInput::Kind::readAgain && item->kind != PageInput::Kind::text) {
      ++item;
      continue;
    }
    if (pc_ != nullptr && item->kind == PageInput::Kind::readAgain) announcer_.readAgain(pc_->screen());
    if (pc_ != nullptr && item->kind == PageInput::Kind::text) {
      std::string rows;
      for (int row = 0; row < pc::kTextRows; ++row) rows += rowText(pc_->screen(), row) + "\n";
      page_.screenText(rows);
    }
    item = input_.erase(item);
  }
}

void WebHost::noticeClosedFiles(pc::Pc& pc) {
  const int open = pc.files().openCount();
  if (open == 0 && openFiles_ > 0) page_.filesClosed();
  openFiles_ = open;
}

void WebHost::endIfAsked(pc::Pc& pc) {
  if (page_.leaveRequested()) pc.exit(pc::kExitNormal);
}

void WebHost::takeInput(TypedKeys& keys) {
  page_.takeInput(input_);
  takeHostItems();
  // Tick and snap requests are virtual time's; real time makes its own
  // ticks.
  for (const PageInput& item : input_) {
    if (item.kind == PageInput::Kind::key) keys.type(item.key, item.repeat);
    if (item.kind == PageInput::Kind::time) changeTime(item);
  }
  input_.clear();
}

void WebHost::changeTime(const PageInput& item) {
  const Milliseconds at = now();
  switch (static_cast<TimeCommand>(item.ticks)) {
    case TimeCommand::pause: tickClock_.setPaused(item.key.ch != 0, at); break;
    case TimeCommand::step: tickClock_.step(at); break;
    case TimeCommand::speed: tickClock_.setSpeed(item.key.ch, at); break;
  }
}

void WebHost::sleep(pc::Pc& /*pc*/, std::optional<Milliseconds> deadline, TypedKeys& keys) {
  page_.sleep(deadline ? deadline->count() : -1);
  takeInput(keys);
}

const ScriptItem* WebHost::next() {
  if (input_.empty()) return nullptr;
  const PageInput& input = input_.front();
  switch (input.kind) {
    case PageInput::Kind::key: item_.kind = ScriptItem::Kind::key; break;
    case PageInput::Kind::ticks: item_.kind = ScriptItem::Kind::tick; break;
    case PageInput::Kind::snap: item_.kind = ScriptItem::Kind::snap; break;
    // The host's own items never stay in input_ (takeHostItems).
    case PageInput::Kind::readAgain:
    case PageInput::Kind::text: item_.kind = ScriptItem::Kind::tick; item_.ticks = 0; return &item_;
    case PageInput::Kind::time:
      // Virtual time runs only as the page's script says.
      input_.pop_front();
      return next();
  }
  item_.key = input.key;
  item_.ticks = input.ticks;
  return &item_;
}

void WebHost::snapshot(pc::Pc& /*pc*/, const ScriptItem& /*item*/) { page_.snapshot(); }

void WebHost::scriptRanOut(pc::Pc& /*pc*/) {
  // Where a key script would have ended: idle until more input comes. What
  // waits to be said waits too: the items that come next may be keys
  // within the pause, as in a key script that goes on.
  ticksWithoutBreath_ = 0;
  page_.sleep(-1);
}

void WebHost::beforeTick() {
  if (clock_ == Clock::paced) {
    // The tick passes when it falls due; the page sleeps until then.
    if (!tickClock_.started()) tickClock_.start(now());
    while (!page_.leaveRequested() && !tickClock_.takeDueTick(now())) page_.sleep(tickClock_.nextDue().count());
    ticksWithoutBreath_ = 0;
    return;
  }
  if (++ticksWithoutBreath_ >= kTicksBetweenBreaths) {
    ticksWithoutBreath_ = 0;
    page_.sleep(page_.nowMs());
  }
}

}  // namespace host::web
