// The window host: the PC shown in a window, with the keyboard, the timer
// tick in real time and the speaker. The program runs in the main thread;
// at each wait point the host presents the screen, takes the window's
// events and sleeps until the next tick is due or an event comes.
#pragma once

#include <chrono>

#include "platform/screen.h"

namespace host {

class Session;

// Sees every frame the window presents (used to measure the window).
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void framePresented(const pc::Screen& screen, std::chrono::steady_clock::time_point when) = 0;
};

// Runs the session's program in a window; the exit status. Without a
// display (or where no window host is built) it says so in one line and
// returns kExitHostFault.
int runWindow(Session& session);
// runWindow with a watcher of the presented frames (may be null).
int runWindowWatched(Session& session, FrameWatcher* watcher);

}  // namespace host
