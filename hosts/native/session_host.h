// What the native hosts (headless and window) have in common: their event
// lines go to the session's log, and the screen at every wait point is
// shown first to an observer (the recording, when there is one).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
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
  // Virtual so that a host that hands the work to another (the window
  // module's host) can pass them on.
  virtual void setLog(pc::EventLog* log) { log_ = log; }
  virtual void setObserver(ScreenObserver* observer) { observer_ = observer; }
  // Where the number of a stop signal that came is found (0 while none has;
  // see stop_signals.h).
  virtual void setStopSignal(const std::atomic<int>* signal) { stopSignal_ = signal; }

  void logEvent(std::string_view line) override {
    if (log_ != nullptr) log_->logEvent(line);
  }

  // The program has ended with this status; the PC is as it left it. A
  // host may keep its last screen up (the window, after a failure).
  virtual void programEnded(pc::Pc& /*pc*/, int /*status*/) {}

  // Called from another thread when a stop signal has come: a host that
  // sleeps in its wait wakes up soon to see it. It must be safe to call
  // at any time while the host is registered for it.
  virtual void wake() {}

  // The number of the stop signal that came, or 0.
  int stopSignal() const { return stopSignal_ != nullptr ? stopSignal_->load() : 0; }

 protected:
  // Call at the start of every wait point.
  void observeWaitPoint(const pc::Pc& pc) {
    if (observer_ != nullptr) observer_->atWaitPoint(pc.screen(), pc.ticksElapsed());
  }
  // Call at every wait point: after a stop signal the program ends there,
  // as it does when its window is closed, with 128 + the signal's number.
  void endOnStopSignal(pc::Pc& pc) {
    const int signal = stopSignal();
    if (signal == 0) return;
    logEvent("signal " + std::to_string(signal));
    pc.exit(pc::kExitBySignal + signal);
  }

 private:
  pc::EventLog* log_ = nullptr;
  ScreenObserver* observer_ = nullptr;
  const std::atomic<int>* stopSignal_ = nullptr;
};

}  // namespace host
