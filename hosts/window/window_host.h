// The window host's program side, as the module's loader and the tests
// use it.
#pragma once

#include <memory>
#include <string>

#include "hosts/core/picture.h"
#include "hosts/native/options.h"
#include "hosts/native/session_host.h"
#include "hosts/window/window.h"
#include "hosts/window/window_module.h"
#include "platform/program.h"

namespace host {

// The picture as the window module takes it: the same memory, read in place.
inline TraxelWindowPicture asWindowPicture(const Picture& picture) {
  return {&picture.bits[0][0], &picture.litColours[0][0], picture.unlitColour};
}

// Opens the program's window through the module's interface: the host that
// presents the PC in it, or null with the reason when there is no display a
// person can see.
std::unique_ptr<SessionHost> openWindowHost(const TraxelWindowInterface& module, const HostOptions& options,
                                            const pc::Program& program, FrameWatcher* watcher, std::string& error);

}  // namespace host
