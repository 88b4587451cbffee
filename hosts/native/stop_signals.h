// SIGINT (Ctrl+C in the terminal), SIGTERM and SIGHUP (the terminal gone)
// end a run as closing its window does: the program leaves at its next wait
// point, no file half written, and the process ends with 128 + the signal's
// number. Headless, a handler notes the signal and the next wait point,
// never far off in virtual time, sees it. A window's host sleeps in its
// wait, so there a thread of their own takes the signals and wakes it
// (SessionHost::wake).
#pragma once

#include <atomic>

namespace host {

class SessionHost;

class StopSignals {
 public:
  // Notes the signals when they come, from now on.
  static void catchThem();
  // Takes them on a thread of their own instead: blocks them in this thread
  // and every thread started after it, so call it before any other thread
  // starts. Calls after the first do nothing.
  static void takeOnAThread();

  // The number of the first stop signal that came, or 0. A host reads it
  // at every wait point.
  static const std::atomic<int>& caught();

  // The host woken when a stop signal comes on the thread (null: none).
  // Setting it waits for a wake under way to finish, so the host can go
  // after unsetting it.
  static void wakeOnSignal(SessionHost* host);
};

}  // namespace host
