// SIGINT (Ctrl+C in the terminal), SIGTERM and SIGHUP (the terminal gone)
// end a run as closing its window does: the program leaves at its next wait
// point, no file half written, and the process ends with 128 + the signal's
// number. They are taken by a thread of their own, so a host asleep in its
// wait can be woken (SessionHost::wake), not only a host that polls.
#pragma once

#include <atomic>

namespace host {

class SessionHost;

class StopSignals {
 public:
  // Blocks the signals in this thread and every thread started after it, and
  // starts the thread that takes them. Call before any other thread starts.
  // Calls after the first do nothing.
  static void start();

  // The number of the first stop signal taken, or 0. A host reads it at
  // every wait point.
  static const std::atomic<int>& caught();

  // The host woken when a stop signal comes (null: none). Setting it waits
  // for a wake under way to finish, so the host can go after unsetting it.
  static void wakeOnSignal(SessionHost* host);
};

}  // namespace host
