// The picture on display of a screen, taken as a host takes it at a wait
// point, for the tests of what shows it (the window module, the recording).
#pragma once

#include "hosts/core/picture.h"
#include "hosts/window/window_host.h"
#include "platform/screen.h"

namespace window_testing {

class ScreenPicture {
 public:
  ScreenPicture() = default;
  explicit ScreenPicture(const pc::Screen& screen) { take(screen); }
  // Takes the screen's picture; whether it changed since it was last taken.
  bool take(const pc::Screen& screen) {
    host::Band bands[host::kMostBands];
    return shown_.take(screen, bands) > 0;
  }
  const host::Picture& picture() const { return shown_.picture(); }
  // The picture as the window module is given it.
  TraxelWindowPicture forModule() const { return host::asWindowPicture(shown_.picture()); }

 private:
  host::PictureOnDisplay shown_;
};

}  // namespace window_testing
