// SIGINT (Ctrl+C in the terminal), SIGTERM and SIGHUP (the terminal gone)
// end a run as closing its window does: the program leaves at its next wait
// point, no file half written, and the process ends with 128 + the signal's
// number. Headless, a handler notes the signal and the next wait point,
// never far off in virtual time, sees it. A window's host sleeps in its
// wait, so there a thread of their own takes the signals and wakes it
// (SessionHost::wake).
//
// The handler does not restart the system call it interrupts, so an open,
// a read or a write that waits on something that never comes (a FIFO
// nobody writes to, a pipe nobody reads) gives up at once with EINTR, and
// whoever made the call sees the signal (stopRequested). Should the
// process still be there a second after the first stop signal, wherever
// it waits, it ends then with 128 + the signal's number all the same.
#pragma once

#include <atomic>

namespace host {

class SessionHost;

class StopSignals {
 public:
  // Notes the signals when they come, from now on. Called first thing, so
  // that a signal is never the default action, even while the options'
  // files are opened.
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

// True once a stop signal has come: a loop that retries a system call
// after EINTR gives up instead.
bool stopRequested();

}  // namespace host
