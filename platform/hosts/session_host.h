// What the native hosts (headless and window) have in common: their event
// lines go to the session's log, and the screen at every wait point is
// shown first to an observer (the recording, when there is one).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace host {

// Sees the screen at every wait point, with the PC's tick count, before the
// clock moves on.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void atWaitPoint(const pc::Screen& screen, uint64_t tick) = 0;
};

class SessionHost : public pc::Host {
 public:
  void setLog(pc::EventLog* log) { log_ = log; }
  void setObserver(ScreenObserver* observer) { observer_ = observer; }

  void logEvent(std::string_view line) override {
    if (log_ != nullptr) log_->logEvent(line);
  }

  // The program has ended with this status; the PC is as it left it. A
  // host may keep its last screen up (the window, after a failure).
  virtual void programEnded(pc::Pc& /*pc*/, int /*status*/) {}

 protected:
  // Call at the start of every wait point.
  void observeWaitPoint(const pc::Pc& pc) {
    if (observer_ != nullptr) observer_->atWaitPoint(pc.screen(), pc.ticksElapsed());
  }

 private:
  pc::EventLog* log_ = nullptr;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace host
