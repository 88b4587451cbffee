/*
 * Places the picture in a window at monitor proportions and turns its bits into pixels, either one
 * to one or enlarged with blending in software. PictureScaler::fit comes first: it fixes the area
 * and works out which source pixels each output column and row mixes, with the reverse ranges.
 * After a change, levels refreshes the stored brightness, affected turns the changed band into a
 * window rectangle, and draw fills a rectangle from those levels through a colour table.
 */
#include "hosts/window/module/window_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace host {

// The largest 4:3 rectangle that fits, centred: 1920 by 1080 gives 1440 by 1080 at x 240. The
// products are 64-bit so that large sizes cannot overflow them.
ViewRect monitorArea(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  ViewRect area;
  // Compare width / height with 4 / 3 in whole numbers.
  if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
    area.h = height;
    area.w = static_cast<int>(static_cast<int64_t>(height) * 4 / 3);
  } else {
    area.w = width;
    area.h = static_cast<int>(static_cast<int64_t>(width) * 3 / 4);
  }
  area.x = (width - area.w) / 2;
  area.y = (height - area.h) / 2;
  return area;
}

Upscale integerUpscale(const ViewRect& area, int maxTexture) {
  const auto factor = [&](int size, int screenSize) {
    // Rounds up so that the enlarged screen covers the area: 1440 over 640 gives 3. The texture
    // limit may then lower it, but not below 1, which an empty area gets too.
    int n = (size + screenSize - 1) / screenSize;
    n = std::min(n, maxTexture / screenSize);
    return std::max(n, 1);
  };
  return {factor(area.w, kPictureWidth), factor(area.h, kPictureHeight)};
}

// An empty result means that no whole-number size fits, and fit then keeps the blended area. Two
// across asks for (48 + 5) / 10 = 5 down, unless the height allows fewer.
ViewRect sharpArea(const ViewRect& area) {
  const int across = area.w / kPictureWidth;
  if (across < 1 || area.h < 2 * kPictureHeight) return {};
  // 12 / 5 = 2.4, rounded to the nearest whole number.
  const int down = std::min(area.h / kPictureHeight, (across * 24 + 5) / 10);
  ViewRect sharp;
  sharp.w = kPictureWidth * across;
  sharp.h = kPictureHeight * down;
  sharp.x = area.x + (area.w - sharp.w) / 2;
  sharp.y = area.y + (area.h - sharp.h) / 2;
  return sharp;
}

// Line first lands at the start of pixels and line last is left out; pitch counts pixels, not
// bytes.
void picturePixels(const TraxelWindowPicture& picture, uint32_t* pixels, int pitch, int first, int last) {
  const uint32_t off = 0xFF000000u | shadeOf(picture, picture.unlitColour);
  for (int y = first; y < last; ++y) {
    const uint8_t* line = picture.bits + static_cast<ptrdiff_t>(y) * kPictureBytesPerLine;
    const uint32_t* colours = picture.litColours + static_cast<ptrdiff_t>(y / 8) * TRAXEL_WINDOW_CELL_COLUMNS;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(y - first) * pitch;
    for (int column = 0; column < kPictureBytesPerLine; ++column) {
      const uint32_t on = 0xFF000000u | shadeOf(picture, colours[column]);
      const uint8_t b = line[column];
      for (int bit = 0; bit < 8; ++bit) *out++ = (b & (0x80 >> bit)) != 0 ? on : off;
    }
  }
}

// An asked scale is taken even where it does not fit. Otherwise 1888 by 1016 gives 2, since 3
// would need 1920 across, and a tiny desktop still gives 1.
int firstScale(int asked, int desktopWidth, int desktopHeight) {
  if (asked > 0) return asked;
  int scale = 1;
  while (640 * (scale + 1) <= desktopWidth && 480 * (scale + 1) <= desktopHeight) ++scale;
  return scale;
}

void PictureScaler::makeTaps(int outSize, int screenSize, int factor, std::vector<Tap>& taps,
                             std::vector<int>& first, std::vector<int>& last) {
  taps.assign(static_cast<size_t>(std::max(outSize, 0)), Tap{});
  // An empty range to begin with: a source pixel that no output reads, as can happen when
  // shrinking, keeps it and so adds nothing in affected.
  first.assign(static_cast<size_t>(screenSize), outSize);
  last.assign(static_cast<size_t>(screenSize), -1);
  const int64_t enlarged = static_cast<int64_t>(screenSize) * factor;
  for (int o = 0; o < outSize; ++o) {
    // The texel centre that output pixel o samples, in 1/512ths of a texel
    // of the enlarged screen: (o + 0.5) * enlarged / outSize - 0.5.
    const int64_t at = ((2 * o + 1) * enlarged * 256) / outSize - 256;
    // Ahead of the first texel centre there is nothing to blend with, so texel 0 counts alone. The
    // weight is the next texel's share in 256ths, and rounding can bring it to 256.
    int64_t texel = at >= 0 ? at / 512 : 0;
    int weight = at >= 0 ? static_cast<int>(((at % 512) + 1) / 2) : 0;
    const int64_t next = std::min(texel + 1, enlarged - 1);
    texel = std::min(texel, enlarged - 1);
    Tap tap;
    // With 640 pixels at factor 2 drawn 960 wide, output 1 has at = 768, halfway between texels 1
    // and 2, so it mixes source pixels 0 and 1 at weight 128.
    tap.a = static_cast<int16_t>(texel / factor);
    tap.b = static_cast<int16_t>(next / factor);
    tap.weight = static_cast<uint16_t>(tap.a == tap.b ? 0 : weight);
    taps[static_cast<size_t>(o)] = tap;
    // The second source counts even at weight 0, so a range may be slightly too wide but misses no
    // reader.
    for (const int source : {int{tap.a}, int{tap.b}}) {
      first[static_cast<size_t>(source)] = std::min(first[static_cast<size_t>(source)], o);
      last[static_cast<size_t>(source)] = std::max(last[static_cast<size_t>(source)], o);
    }
  }
}

void PictureScaler::fit(int width, int height, int maxTexture, bool sharp) {
  area_ = monitorArea(width, height);
  Upscale factor = integerUpscale(area_, maxTexture);
  if (sharp) {
    const ViewRect exact = sharpArea(area_);
    if (exact.w > 0) {
      // Each output pixel then reads exactly one screen pixel.
      area_ = exact;
      factor = {exact.w / kPictureWidth, exact.h / kPictureHeight};
    }
  }
  makeTaps(area_.w, kPictureWidth, factor.x, columns_, firstColumn_, lastColumn_);
  makeTaps(area_.h, kPictureHeight, factor.y, rows_, firstRow_, lastRow_);
}

// The band's bounds are inclusive and index the ranges directly, so they must lie within the
// screen.
ViewRect PictureScaler::affected(const TraxelWindowBand& change) const {
  if (area_.w <= 0 || area_.h <= 0) return {};
  int left = area_.w, right = -1, top = area_.h, bottom = -1;
  for (int x = change.left; x <= change.right; ++x) {
    left = std::min(left, firstColumn_[static_cast<size_t>(x)]);
    right = std::max(right, lastColumn_[static_cast<size_t>(x)]);
  }
  for (int y = change.top; y <= change.bottom; ++y) {
    top = std::min(top, firstRow_[static_cast<size_t>(y)]);
    bottom = std::max(bottom, lastRow_[static_cast<size_t>(y)]);
  }
  if (right < left || bottom < top) return {};
  return {area_.x + left, area_.y + top, right - left + 1, bottom - top + 1};
}

void PictureScaler::levels(const TraxelWindowPicture& picture, const TraxelWindowBand& change,
                           uint8_t (&levels)[kPictureHeight][kPictureWidth]) {
  for (int y = change.top; y <= change.bottom; ++y) {
    const uint8_t* line = picture.bits + static_cast<ptrdiff_t>(y) * kPictureBytesPerLine;
    const uint32_t* colours = picture.litColours + static_cast<ptrdiff_t>(y / 8) * TRAXEL_WINDOW_CELL_COLUMNS;
    // Widened to whole bytes: a band from 10 to 17 rewrites pixels 8 to 23. The rest of the array
    // keeps its earlier levels, which draw may still read.
    for (int column = change.left / 8; column <= change.right / 8; ++column) {
      const uint8_t lit = static_cast<uint8_t>(colours[column] & 0xFF);
      const uint8_t b = line[column];
      uint8_t* out = &levels[y][8 * column];
      for (int bit = 0; bit < 8; ++bit) out[bit] = (b & (0x80 >> bit)) != 0 ? lit : 0;
    }
  }
}

// The rectangle is in window coordinates and must lie inside the fitted area, because it indexes
// the taps; pixels is the window's top left corner.
void PictureScaler::draw(const uint8_t (&levels)[kPictureHeight][kPictureWidth], const ViewRect& r,
                         uint32_t* pixels, int pitch, const uint32_t (&colours)[256]) const {
  // Screen lines with nothing lit, found as rows need them (-1: not yet
  // looked at): a row that reads only such lines is all the unlit colour.
  // Most of a text screen is such lines, and a first frame draws them all.
  static constexpr uint8_t kNothingLit[kPictureWidth] = {};
  int8_t unlit[kPictureHeight];
  std::fill(std::begin(unlit), std::end(unlit), int8_t{-1});
  const auto nothingLit = [&](int line) {
    if (unlit[line] < 0) unlit[line] = std::memcmp(levels[line], kNothingLit, sizeof kNothingLit) == 0 ? 1 : 0;
    return unlit[line] == 1;
  };
  const Tap* previous = nullptr;
  const uint32_t* previousOut = nullptr;
  for (int oy = r.y; oy < r.y + r.h; ++oy) {
    const Tap& row = rows_[static_cast<size_t>(oy - area_.y)];
    uint32_t* out = pixels + static_cast<ptrdiff_t>(oy) * pitch + r.x;
    // Rows that read the same screen lines alike are alike: a whole-number
    // enlargement makes several of each.
    if (previous != nullptr && previous->a == row.a && previous->b == row.b && previous->weight == row.weight) {
      std::memcpy(out, previousOut, sizeof(uint32_t) * static_cast<size_t>(r.w));
      continue;
    }
    previous = &row;
    previousOut = out;
    if (nothingLit(row.a) && (row.weight == 0 || nothingLit(row.b))) {
      std::fill_n(out, r.w, colours[0]);
      continue;
    }
    const uint8_t* upper = levels[row.a];
    const uint8_t* lower = levels[row.b];
    const Tap* column = columns_.data() + (r.x - area_.x);
    if (row.weight == 0) {
      for (int i = 0; i < r.w; ++i, ++column) {
        // Levels are blended before the colour lookup: 200 beside 0 at weight 128 gives entry 100.
        const int v = (upper[column->a] * (256 - column->weight) + upper[column->b] * column->weight) >> 8;
        out[i] = colours[v];
      }
    } else {
      const int wy = row.weight;
      for (int i = 0; i < r.w; ++i, ++column) {
        const int wx = column->weight;
        const int top = upper[column->a] * (256 - wx) + upper[column->b] * wx;
        const int bottom = lower[column->a] * (256 - wx) + lower[column->b] * wx;
        // Each pair of weights adds up to 256, so one shift by 16 undoes both and a full 255 stays
        // 255.
        out[i] = colours[(top * (256 - wy) + bottom * wy) >> 16];
      }
    }
  }
}

}  // namespace host
