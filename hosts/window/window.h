// The window host: the PC shown in a window, with the keyboard, the timer
// tick in real time and the speaker. The program runs in the main thread;
// at each wait point the host presents what changed on the screen, takes
// the window's events and sleeps until the next tick is due or an event
// comes.
//
// The window host and the display and sound libraries it needs live in a
// module of their own (traxel-window.so) that the programs load only when
// a window opens, so a headless run loads none of them. Tests and
// benchmarks link the window host itself and pass openWindow.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "hosts/native/options.h"
#include "hosts/native/session_host.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace host {

class Session;

// Sees every frame the window presents (used to measure the window).
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void framePresented(const pc::Screen& screen, std::chrono::steady_clock::time_point when) = 0;
};

// Opens the program's window: the host that presents the PC in it, or null
// with the reason when no display a person can see is there.
using WindowOpener = std::unique_ptr<SessionHost> (*)(const HostOptions& options, const pc::Program& program,
                                                      FrameWatcher* watcher, std::string& error);

// The window host itself (window_sdl.cpp).
std::unique_ptr<SessionHost> openWindow(const HostOptions& options, const pc::Program& program,
                                        FrameWatcher* watcher, std::string& error);

// What the window module exports under the name kWindowModuleEntry.
//
// The programs carry their own C++ runtime and the module uses the shared
// one, so no exception crosses between them: the module's calls that may
// end the program (a closed window, a stop signal, a lost display all end
// it with Pc::exit) catch that end in the module and return its status,
// and the program's side ends the run itself.
struct WindowModule {
  const char* build;  // windowModuleBuild() of the module's build
  // openWindow; null with the reason on any failure.
  WindowOpener open;
  // host.wait(pc, what): kWaitReturned when it returned, the exit status
  // when the program ended there (the PC has closed its files and logged
  // the exit), or kWaitFailed when the host failed in another way.
  int (*wait)(SessionHost& host, pc::Pc& pc, pc::WaitFor what);
  // host.programEnded(pc, status); a failure in it is let go.
  void (*programEnded)(SessionHost& host, pc::Pc& pc, int status);
};
inline constexpr int kWaitReturned = -1;
inline constexpr int kWaitFailed = -2;
inline constexpr const char* kWindowModuleEntry = "traxel_window_module";
inline constexpr const char* kWindowModuleFile = "traxel-window.so";

// Tells builds apart whose objects could not work together: a module is
// used only by programs of its own build.
inline std::string windowModuleBuild() {
  return std::string(TRAXEL_VERSION) + " pc " + std::to_string(sizeof(pc::Pc)) + " options " +
         std::to_string(sizeof(HostOptions)) + " host " + std::to_string(sizeof(SessionHost));
}

// Runs the session's program in a window; the exit status. Without a
// display a person can see, or without a working window module, it says so
// in one line and returns kExitHostFault. A null opener loads the module.
int runWindow(Session& session, WindowOpener opener = nullptr);
// runWindow with a watcher of the presented frames (may be null).
int runWindowWatched(Session& session, FrameWatcher* watcher, WindowOpener opener = nullptr);

}  // namespace host
