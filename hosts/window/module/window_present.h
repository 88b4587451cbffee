// How the window puts the picture on display, in proportion to what changed.
// Two ways, chosen when the window opens:
//  - the window's own surface (the framebuffer): the processor computes
//    the picture of the changed parts only and hands the window system only
//    those rectangles. No graphics driver is loaded, so it starts at once,
//    and where there is no graphics card (a virtual machine, a remote or
//    virtual X display) it is by far the cheaper way.
//  - SDL's renderer (a graphics card's, or the one named in
//    SDL_RENDER_DRIVER): the changed rows go into a texture, the card
//    enlarges it by whole numbers and stretches it to the window. Used when
//    asked for by name, and where the window system's pixels are not the
//    window's (high DPI on Wayland) or it has no framebuffer of its own.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/window/module/window_view.h"

namespace host {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the changed bands of the picture, or all of it (whole: the window
  // was resized, exposed or its picture lost). False when nothing could be
  // shown; the caller then shows all of it next time.
  virtual bool show(const TraxelWindowPicture& picture, const TraxelWindowBand* bands, int count, bool whole) = 0;
  // Shows the whole picture and reads it back as it is on display: the
  // pixels 0xRRGGBB of the picture's part of the window, row after row,
  // into pixels (resized to width x height); false when it cannot be read.
  virtual bool read(const TraxelWindowPicture& picture, std::vector<uint32_t>& pixels, int& width,
                    int& height) = 0;
  // The graphics device was reset: its textures are gone.
  virtual void deviceReset() {}
  virtual const char* name() const = 0;
};

// The way for this window, as described above; null with the reason when
// neither works.
std::unique_ptr<Presenter> makePresenter(SDL_Window* window, std::string& error);

}  // namespace host
