// What the native hosts (headless and window) have in common: their event
// lines go to the session's log, a stop signal ends the program at its next
// wait point, and the picture on display is taken at every wait point where
// anyone looks at it (the window shows it, the recording records it).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/core/announcer.h"
#include "hosts/core/key_script.h"
#include "hosts/core/picture.h"
#include "hosts/core/run_keys.h"
#include "platform/pc.h"

namespace host {

// Sees the screen at every wait point, with the PC's tick count, before the
// clock moves on (the tests look at the PC there).
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void atWaitPoint(const pc::Screen& screen, uint64_t tick) = 0;
};

// Sees the picture on display each time it is taken: at every wait point,
// and once more when the program has ended; changed says whether it
// changed since it was last taken.
class PictureWatcher {
 public:
  virtual ~PictureWatcher() = default;
  virtual void pictureAt(const Picture& picture, bool changed, uint64_t tick) = 0;
};

class SessionHost : public pc::Host {
 public:
  void setLog(pc::EventLog* log) { log_ = log; }
  void setObserver(ScreenObserver* observer) { observer_ = observer; }
  void setPictureWatcher(PictureWatcher* watcher) { pictureWatcher_ = watcher; }
  // Sees the screen and the program's facts at every wait point and hears
  // the beeps, to say what changed (--describe, --speak).
  void setAnnouncer(Announcer* announcer) { announcer_ = announcer; }
  // Where the number of a stop signal that came is found (0 while none has;
  // see stop_signals.h).
  void setStopSignal(const std::atomic<int>* signal) { stopSignal_ = signal; }

  void logEvent(std::string_view line) override {
    if (log_ != nullptr) log_->logEvent(line);
  }

  // Takes the picture on display from the PC's screen and shows it to the
  // picture watcher; the count of bands that changed, in bands.
  int takePicture(const pc::Pc& pc, Band (&bands)[kMostBands]);
  const Picture& picture() const { return picture_.picture(); }

  // The keys a person types go into run too, as a key script (--save-keys);
  // a host whose keys come from a script takes none (null: stop).
  virtual void recordKeys(RunKeys* /*run*/) {}
  // Keys typed before the person's, as the program starts (only a host
  // whose keys a person types takes them).
  virtual void typeAtStart(const KeyScript& /*keys*/) {}
  // A run to play in place of the person's keys (only a host a person
  // watches plays one).
  virtual void playRun(const KeyScript& /*run*/) {}

  // The program has ended with this status; the PC is as it left it and its
  // picture taken. A host may keep its last picture up (the window, after
  // a failure).
  virtual void programEnded(pc::Pc& /*pc*/, int /*status*/) {}

  // The status the run ends with, after programEnded: a host may make it
  // a host fault's when it failed after the program's last wait point (the
  // window's display lost during a save).
  virtual int statusAtEnd(int status) { return status; }

  // Called from another thread when a stop signal has come: a host that
  // sleeps in its wait wakes up soon to see it. It must be safe to call
  // at any time while the host is registered for it.
  virtual void wake() {}

  // The number of the stop signal that came, or 0.
  int stopSignal() const { return stopSignal_ != nullptr ? stopSignal_->load() : 0; }

 protected:
  // Call at the start of every wait point: the observer sees the screen,
  // and the picture is taken when anyone looks at it (always, when the
  // host shows it itself). The count of bands that changed, in bands.
  int observeWaitPoint(const pc::Pc& pc, Band (&bands)[kMostBands], bool shown);
  // Call at every wait point: after a stop signal the program ends there,
  // as it does when its window is closed, with 128 + the signal's number.
  void endOnStopSignal(pc::Pc& pc);
  // Call when the program beeps.
  void heardBeep() {
    if (announcer_ != nullptr) announcer_->beeped();
  }
  Announcer* announcer() const { return announcer_; }

 private:
  pc::EventLog* log_ = nullptr;
  ScreenObserver* observer_ = nullptr;
  PictureWatcher* pictureWatcher_ = nullptr;
  Announcer* announcer_ = nullptr;
  const std::atomic<int>* stopSignal_ = nullptr;
  PictureOnDisplay picture_;
};

}  // namespace host
