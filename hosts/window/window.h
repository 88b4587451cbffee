// The window host: the PC shown in a window, with the keyboard, the timer
// tick in real time and the speaker. The program runs in the main thread;
// at each wait point the host shows the picture's changed bands and lets
// time pass by the rules every real-time host shares (hosts/core/).
//
// The window itself (SDL2 and the display and sound libraries it brings) is
// the window module, traxel-window.so, which the programs load only when a
// window opens, so a headless run loads none of them. The module is only a
// display, a keyboard and a speaker behind a plain, versioned C interface
// (window_module.h); the clock, the keys' way into the PC and the picture
// on display stay here. Tests and benchmarks link the module's code and
// pass its interface themselves.
#pragma once

#include <chrono>

#include "hosts/window/window_module.h"
#include "platform/screen.h"

namespace host {

class Session;

// Sees every frame the window presents (used to measure the window).
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void framePresented(const pc::Screen& screen, std::chrono::steady_clock::time_point when) = 0;
};

// Runs the session's program in a window; the exit status. The window
// module's interface comes from module, or, when it is null, from the
// module traxel-window.so loaded now: next to the program (the build
// tree), or in the library folder the program was installed with. Without
// a display a person can see, or without a working window module, it says
// so in one line and returns kExitHostFault. watcher (may be null) sees
// every frame presented.
int runWindow(Session& session, TraxelWindowInterfaceOf module = nullptr, FrameWatcher* watcher = nullptr);

}  // namespace host
