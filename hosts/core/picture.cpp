#include "hosts/core/picture.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Nearby changed lines share a band: fewer, larger rectangles are cheaper
// to hand to a window system than many thin ones.
constexpr int kJoinLines = 8;

}  // namespace

int PictureOnDisplay::take(const pc::Screen& screen, Band (&bands)[kMostBands]) {
  const uint8_t* bytes = screen.bytes();
  const bool whole = !taken_;
  // The colours of the lit pixels: all white in graphics mode, by the
  // attribute of each cell in text mode.
  uint32_t colours[pc::kTextRows][pc::kTextColumns];
  const bool allWhite = screen.graphics();
  const bool coloursAsBefore = taken_ && allWhite && allWhite_;
  if (!coloursAsBefore) {
    for (int row = 0; row < pc::kTextRows; ++row) {
      for (int column = 0; column < pc::kTextColumns; ++column) {
        colours[row][column] = screen.litColour(8 * row, column);
      }
    }
  }
  int count = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* now = bytes + pc::lineOffset(y);
    uint8_t* shown = picture_.bits[y];
    const uint32_t* coloursNow = coloursAsBefore ? nullptr : colours[y / 8];
    const uint32_t* coloursShown = picture_.litColours[y / 8];
    const bool sameColours =
        coloursNow == nullptr || std::memcmp(coloursNow, coloursShown, sizeof colours[0]) == 0;
    if (!whole && sameColours && std::memcmp(now, shown, pc::kBytesPerLine) == 0) continue;
    int left = 0;
    int right = pc::kBytesPerLine - 1;
    if (!whole) {
      const auto differs = [&](int column) {
        return now[column] != shown[column] || (!sameColours && coloursNow[column] != coloursShown[column]);
      };
      while (!differs(left)) ++left;
      while (!differs(right)) --right;
    }
    const Band line{y, y, 8 * left, 8 * right + 7};
    Band* band = count > 0 ? &bands[count - 1] : nullptr;
    if (band != nullptr && (y - band->bottom <= kJoinLines || count == kMostBands)) {
      band->bottom = y;
      band->left = std::min(band->left, line.left);
      band->right = std::max(band->right, line.right);
    } else {
      bands[count++] = line;
    }
    std::memcpy(shown, now, pc::kBytesPerLine);
  }
  // Taken after every line has been compared with the colours shown.
  if (!coloursAsBefore) std::memcpy(picture_.litColours, colours, sizeof colours);
  taken_ = true;
  allWhite_ = allWhite;
  return count;
}

}  // namespace host
