/*
 * Works out where the picture sits in the window and turns the screen's bits into 32-bit colours.
 * The area from monitorArea goes on to integerUpscale, while screenPixels fills the picture at its
 * plain size. No state is kept between calls.
 */
#include "platform/hosts/window_view.h"

#include <algorithm>
#include <cstddef>

namespace host {

ViewRect monitorArea(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  ViewRect area;
  // Compare width / height with 4 / 3 in whole numbers.
  if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
    // Too wide, so the height decides: 1920 x 1080 gives 1440 x 1080 with x = 240.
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
    // Rounds up: a 1440 wide area gives (1440 + 639) / 640 = 3.
    int n = (size + screenSize - 1) / screenSize;
    n = std::min(n, maxTexture / screenSize);
    // An empty area or a small texture limit would give 0.
    return std::max(n, 1);
  };
  return {factor(area.w, pc::kScreenWidth), factor(area.h, pc::kScreenHeight)};
}

void screenPixels(const pc::Screen& screen, uint32_t* pixels, int pitch) {
  const uint8_t* bytes = screen.bytes();
  const bool text = !screen.graphics();
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* line = bytes + pc::lineOffset(y);
    uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int column = 0; column < pc::kBytesPerLine; ++column) {
      uint32_t lit = kWhite;
      // Eight pixel lines share one text row, and attribute bit 08h makes its character bright.
      if (text && (screen.attributeAt(y / 8, column) & 0x08) == 0) lit = kLightGrey;
      const uint32_t on = 0xFF000000u | lit;
      const uint32_t off = 0xFF000000u;
      const uint8_t b = line[column];
      for (int bit = 0; bit < 8; ++bit) *out++ = (b & (0x80 >> bit)) != 0 ? on : off;
    }
  }
}

int firstScale(int asked, int desktopWidth, int desktopHeight) {
  if (asked > 0) return asked;
  // A 1920 x 1080 desktop gives 2, as 3 would need 1440 lines.
  int scale = 1;
  while (640 * (scale + 1) <= desktopWidth && 480 * (scale + 1) <= desktopHeight) ++scale;
  return scale;
}

}  // namespace host
