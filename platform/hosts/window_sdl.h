// The window host: the PC shown in an SDL2 window, with the keyboard, the
// timer tick in real time and the speaker. The program runs in the main
// thread; at each wait point the host presents the screen, takes the
// window's events and sleeps until the next tick is due or an event comes.
#pragma once

#include <chrono>

#include "platform/hosts/options.h"
#include "platform/screen.h"

namespace host {

// Sees every frame the window presents (used to measure the window).
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void framePresented(const pc::Screen& screen, std::chrono::steady_clock::time_point when) = 0;
};

// runWindow with a watcher of the presented frames (may be null).
int runWindowWatched(const HostOptions& options, const ProgramInfo& program, FrameWatcher* watcher);

}  // namespace host
