/*
 * Passes the PC's screen at a wait point to the observer, then the announcer, then through the
 * picture kept here to the watcher, and turns a stop signal into the program's exit.
 */
#include "hosts/native/session_host.h"

namespace host {

int SessionHost::takePicture(const pc::Pc& pc, Band (&bands)[kMostBands]) {
  const int count = picture_.take(pc.screen(), bands);
  if (pictureWatcher_ != nullptr) pictureWatcher_->pictureAt(picture_.picture(), count > 0, pc.ticksElapsed());
  return count;
}

int SessionHost::observeWaitPoint(const pc::Pc& pc, Band (&bands)[kMostBands], bool shown) {
  if (observer_ != nullptr) observer_->atWaitPoint(pc.screen(), pc.ticksElapsed());
  if (announcer_ != nullptr) announcer_->observe(pc.screen(), pc.ticksElapsed());
  // The observer and announcer have had their turn by now, so only the taking of the picture is
  // saved; 0 then means not looked at, not unchanged.
  if (!shown && pictureWatcher_ == nullptr) return 0;
  return takePicture(pc, bands);
}

void SessionHost::endOnStopSignal(pc::Pc& pc) {
  const int signal = stopSignal();
  if (signal == 0) return;
  logEvent("signal " + std::to_string(signal));
  pc.exit(pc::kExitBySignal + signal);
}

}  // namespace host
