// How the window shows the 640 x 200 screen: where the picture goes in the
// window, how far it is enlarged by whole numbers before the smooth stretch,
// which parts of the screen changed since the frame on display, and the
// picture itself computed on the processor for those parts. Nothing here
// touches SDL, so it can be checked without a display.
#pragma once

#include <cstdint>
#include <vector>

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

// The screen as 640 x 200 pixels 0xAARRGGBB (opaque) in the adapter's
// colours, pitch counted in pixels: scan lines first to last - 1 only, the
// line first at pixels[0].
void screenPixels(const pc::Screen& screen, uint32_t* pixels, int pitch, int first = 0,
                  int last = pc::kScreenHeight);

// The window's first size as a multiple of 640 x 480: the asked one, or
// the largest that fits the usable desktop (at least 1).
int firstScale(int asked, int desktopWidth, int desktopHeight);

// A part of the screen that changed, in screen pixels, both ends included.
struct ScreenChange {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

// The frame on display, to tell what changed: the screen's bytes, its mode
// and, in text mode, the attributes that colour its characters.
class ShownScreen {
 public:
  static constexpr int kMaxChanges = 8;

  // Compares the screen with the frame on display and takes it as the new
  // one. Fills changes with up to kMaxChanges bands of scan lines (nearby
  // changed lines share a band, each band as wide as its changes) and
  // returns their count: 0 when nothing changed, and one band of the whole
  // screen when the mode changed or nothing was shown yet.
  int take(const pc::Screen& screen, ScreenChange (&changes)[kMaxChanges]);
  // Forgets the frame on display: the next take() is the whole screen.
  void forget() { shownAny_ = false; }

 private:
  bool shownAny_ = false;
  int mode_ = -1;
  uint8_t bytes_[pc::kScreenBytes] = {};
  uint8_t attributes_[pc::kTextRows][pc::kTextColumns] = {};
};

// The picture of the screen as it is on display in a window's drawable of
// a given size, computed on the processor exactly as the two steps a
// graphics card takes: enlarged by whole numbers with sharp pixels, then
// stretched smoothly (linear between the nearest two texels each way) to the
// 4:3 area. Each pixel of the area reads at most four screen pixels, found
// once per size, so a change to a few screen pixels is redrawn in a few
// window pixels.
class PictureScaler {
 public:
  // The drawable's size in pixels; maxTexture bounds the enlargement as a
  // graphics card's largest texture does.
  void fit(int width, int height, int maxTexture);
  const ViewRect& area() const { return area_; }

  // The drawable's rectangle whose pixels read from the given part of the
  // screen (empty when the area is).
  ViewRect affected(const ScreenChange& change) const;

  // Grey levels of screen pixels (0 black, 0xAA light grey, 0xFF white):
  // computes the part `change` of levels from the screen.
  static void levels(const pc::Screen& screen, const ScreenChange& change,
                     uint8_t (&levels)[pc::kScreenHeight][pc::kScreenWidth]);

  // Draws the rectangle r of the drawable (within the area) into pixels
  // (32 bits each, pitch counted in pixels, pixel (0, 0) of the drawable
  // at pixels[0]), each grey level v as colours[v].
  void draw(const uint8_t (&levels)[pc::kScreenHeight][pc::kScreenWidth], const ViewRect& r, uint32_t* pixels,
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
