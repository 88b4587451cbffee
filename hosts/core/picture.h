// The picture on display: the PC's screen as a person sees it, in screen
// order, and the bands of it that changed since it was last taken. The
// window, the page, the page's script and the recording all take this one
// picture; none of them reads the adapter's interleaved buffer or keeps a
// copy of the screen of its own to tell what changed.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace host {

// A part of the picture that changed, in screen pixels, both ends included.
// A band is a run of scan lines (nearby changed lines share one) as wide as
// what changed in it, in whole bytes of 8 pixels.
struct Band {
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
  bool operator==(const Band&) const = default;
};

inline constexpr int kMostBands = 8;
inline constexpr Band kWholePicture{0, pc::kScreenHeight - 1, 0, pc::kScreenWidth - 1};

// What is on display, as plain data a host can hand to anything that shows
// it (the window module, the page's script).
struct Picture {
  // One bit a pixel, lit = 1, the leftmost pixel in bit 7; the rows are the
  // scan lines 0 to 199 in screen order (the data of a PBM image).
  uint8_t bits[pc::kScreenHeight][pc::kBytesPerLine] = {};
  // The colour (0xRRGGBB) of the lit pixels of each character cell of 8 x 8
  // pixels: the adapter's white, or light grey for normal text.
  uint32_t litColours[pc::kTextRows][pc::kTextColumns] = {};
  // The colour of every unlit pixel.
  uint32_t unlitColour = pc::kBlackRgb;

  bool lit(int x, int y) const { return ((bits[y][x / 8] >> (7 - x % 8)) & 1) != 0; }
  // The colour of the lit pixels of byte `column` of scan line y.
  uint32_t litColour(int y, int column) const { return litColours[y / 8][column]; }
};

class PictureOnDisplay {
 public:
  // Brings the picture up to the screen. Fills bands with up to kMostBands
  // bands of what changed (its pixels, or the colour of lit pixels) and
  // returns their count: 0 when nothing changed, one band of the whole
  // picture the first time.
  int take(const pc::Screen& screen, Band (&bands)[kMostBands]);
  const Picture& picture() const { return picture_; }

 private:
  bool taken_ = false;
  // The colours were taken in graphics mode, where they are all white.
  bool allWhite_ = false;
  Picture picture_;
};

}  // namespace host
