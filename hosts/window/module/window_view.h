// How the window shows the 640 x 200 picture: where it goes in the window,
// how far it is enlarged by whole numbers before the smooth stretch, and the
// window's pixels computed on the processor for the bands that changed.
// Nothing here touches SDL, so it can be checked without a display.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/window/window_module.h"

namespace host {

inline constexpr int kPictureWidth = TRAXEL_WINDOW_WIDTH;
inline constexpr int kPictureHeight = TRAXEL_WINDOW_HEIGHT;
inline constexpr int kPictureBytesPerLine = TRAXEL_WINDOW_BYTES_PER_LINE;
inline constexpr int kBandsAtOnce = TRAXEL_WINDOW_MOST_BANDS;
inline constexpr TraxelWindowBand kWholeBand{0, kPictureHeight - 1, 0, kPictureWidth - 1};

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

// Sharp pixels: the largest whole-number enlargement that fits the 4:3
// area, each pixel as near 2.4 times as tall as wide as whole numbers
// allow (1 x 2, 2 x 5, 3 x 7, ...), centred in the area; nothing is
// smoothed. An area too small for the screen's 640 x 200 pixels has none
// (empty), and is shown smooth.
ViewRect sharpArea(const ViewRect& area);

// The colour shown for grey level v of the picture: the monitor's shade,
// or the grey itself when the picture has no shades.
inline uint32_t shadeOf(const TraxelWindowPicture& picture, uint32_t v) {
  return picture.shades != nullptr ? picture.shades[v & 0xFF] : (v & 0xFF) * 0x010101u;
}

// The picture as 640 x 200 pixels 0xAARRGGBB (opaque) in its monitor's colours,
// pitch counted in pixels: scan lines first to last - 1 only, the line
// first at pixels[0].
void picturePixels(const TraxelWindowPicture& picture, uint32_t* pixels, int pitch, int first = 0,
                   int last = kPictureHeight);

// The window's first size as a multiple of 640 x 480: the asked one, or
// the largest that fits the usable desktop (at least 1).
int firstScale(int asked, int desktopWidth, int desktopHeight);

// The picture as it is on display in a window's drawable of
// a given size, computed on the processor exactly as the two steps a
// graphics card takes: enlarged by whole numbers with sharp pixels, then
// stretched smoothly (linear between the nearest two texels each way) to the
// 4:3 area. Each pixel of the area reads at most four screen pixels, found
// once per size, so a change to a few screen pixels is redrawn in a few
// window pixels.
class PictureScaler {
 public:
  // The drawable's size in pixels; maxTexture bounds the enlargement as a
  // graphics card's largest texture does. Sharp: the picture enlarged by
  // whole numbers only, in sharpArea() of the 4:3 area.
  void fit(int width, int height, int maxTexture, bool sharp = false);
  const ViewRect& area() const { return area_; }

  // The drawable's rectangle whose pixels read from the given band of the
  // picture (empty when the area is).
  ViewRect affected(const TraxelWindowBand& band) const;

  // Grey levels of the picture's pixels, before the monitor's shades (0 black, 0xAA light grey, 0xFF
  // white): computes the band of levels from the picture.
  static void levels(const TraxelWindowPicture& picture, const TraxelWindowBand& band,
                     uint8_t (&levels)[kPictureHeight][kPictureWidth]);

  // Draws the rectangle r of the drawable (within the area) into pixels
  // (32 bits each, pitch counted in pixels, pixel (0, 0) of the drawable
  // at pixels[0]), each grey level v as colours[v].
  void draw(const uint8_t (&levels)[kPictureHeight][kPictureWidth], const ViewRect& r, uint32_t* pixels,
            int pitch, const uint32_t (&colours)[256]) const;

 private:
  // One output pixel's sources along one axis: screen pixels a and b, and
  // b's share out of 256.
  struct Tap {
    int16_t a = 0;
    int16_t b = 0;
    uint16_t weight = 0;
  };
  static void makeTaps(int outSize, int screenSize, int factor, std::vector<Tap>& taps, std::vector<int>& first,
                       std::vector<int>& last);

  ViewRect area_;
  std::vector<Tap> columns_;  // per column of the area
  std::vector<Tap> rows_;     // per row of the area
  // Per screen column (row): the first and last column (row) of the area
  // that reads it, or first > last when none does.
  std::vector<int> firstColumn_, lastColumn_, firstRow_, lastRow_;
};

}  // namespace host
