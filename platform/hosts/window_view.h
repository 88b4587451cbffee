// How the window shows the 640 x 200 screen: where the picture goes in the
// window, how far it is enlarged by whole numbers before the smooth stretch,
// and the screen's pixels as colours. Nothing here touches SDL, so it can be
// checked without a display.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace host {

struct ViewRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const ViewRect&) const = default;
};

// The largest 4:3 area (the PC monitor's shape) that fits a drawable of
// width x height pixels, centred; what is left over stays black.
ViewRect monitorArea(int width, int height);

// Whole-number factors that enlarge the 640 x 200 screen with sharp pixels
// to at least the size of the area (or as near as maxTexture allows); the
// result is then stretched smoothly down to the area. Rounding up keeps the
// smooth step a small reduction, so pixel edges stay crisp.
struct Upscale {
  int x = 1;
  int y = 1;
  bool operator==(const Upscale&) const = default;
};
Upscale integerUpscale(const ViewRect& area, int maxTexture);

// Colours of lit pixels, 0xRRGGBB: graphics mode and bright text (0Fh) are
// white, normal text (07h) the adapter's light grey.
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kLightGrey = 0xAAAAAA;

// The screen as 640 x 200 pixels 0xAARRGGBB (opaque), pitch counted in pixels.
void screenPixels(const pc::Screen& screen, uint32_t* pixels, int pitch);

// The window's first size as a multiple of 640 x 480: the asked one, or
// the largest that fits the usable desktop (at least 1).
int firstScale(int asked, int desktopWidth, int desktopHeight);

}  // namespace host
