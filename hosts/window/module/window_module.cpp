// The window module's one entry: the programs load this module (with SDL2
// and the display and sound libraries it brings) only when a window opens.
// Every call from the program that can end the run is caught here, so that
// no exception leaves the module (see WindowModule).
#include <string>

#include "hosts/window/window.h"

namespace {

const std::string kBuild = host::windowModuleBuild();

std::unique_ptr<host::SessionHost> open(const host::HostOptions& options, const pc::Program& program,
                                        host::FrameWatcher* watcher, std::string& error) {
  try {
    return host::openWindow(options, program, watcher, error);
  } catch (...) {
    error = "the window could not be made";
    return nullptr;
  }
}

int wait(host::SessionHost& host, pc::Pc& pc, pc::WaitFor what) {
  try {
    host.wait(pc, what);
    return host::kWaitReturned;
  } catch (const pc::ProgramExit& end) {
    return end.status;
  } catch (...) {
    return host::kWaitFailed;
  }
}

void programEnded(host::SessionHost& host, pc::Pc& pc, int status) {
  try {
    host.programEnded(pc, status);
  } catch (...) {
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::WindowModule traxel_window_module = {
    kBuild.c_str(), &open, &wait, &programEnded};
