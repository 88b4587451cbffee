// The window host's program side, as the module's loader and the tests
// use it.
#pragma once

#include <memory>
#include <string>

#include "hosts/core/look.h"
#include "hosts/core/picture.h"
#include "hosts/native/options.h"
#include "hosts/native/session_host.h"
#include "hosts/native/settings.h"
#include "hosts/window/window.h"
#include "hosts/window/window_module.h"
#include "platform/program.h"

namespace host {

// The picture as the window module takes it: the same memory, read in
// place, with the monitor's shades (null: the adapter's greys) and the
// pixels' way.
inline TraxelWindowPicture asWindowPicture(const Picture& picture, const MonitorShades* shades = nullptr,
                                           Pixels pixels = Pixels::smooth) {
  return {&picture.bits[0][0], &picture.litColours[0][0], picture.unlitColour,
          shades != nullptr ? shades->colour : nullptr, pixels == Pixels::sharp ? 1 : 0};
}

// What the window starts with: how it looks and where it is (the kept
// settings with the options over them), and where the name of the route
// on display comes from for a picture's file name (may be null).
struct WindowStart {
  KeptSettings look;
  const char* (*routeName)() = nullptr;
};

class WindowSessionHost : public SessionHost {
 public:
  // How the window looks and where it is now, as it is to be kept.
  virtual KeptSettings lookNow() const = 0;
  // Whether the person changed the monitor or the pixels with a key.
  virtual bool monitorChanged() const = 0;
  virtual bool pixelsChanged() const = 0;
};

// Opens the program's window through the module's interface: the host that
// presents the PC in it, or null with the reason when there is no display a
// person can see.
std::unique_ptr<WindowSessionHost> openWindowHost(const TraxelWindowInterface& module, const HostOptions& options,
                                                  const pc::Program& program, const WindowStart& start,
                                                  FrameWatcher* watcher, std::string& error);

}  // namespace host
