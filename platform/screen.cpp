/*
 * Keeps the screen as pixel bits together with the character and attribute of each text cell. Text
 * passes from print through putChar to writeCharAtCursor, which records the cell and has drawGlyph
 * draw it at the cursor. The pixel methods change the bits alone, so the recorded characters know
 * nothing of lines and bitmaps. Scrolling and clearing must treat the bits and both cell tables
 * alike.
 */
#include "platform/screen.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/font8x8.h"

namespace pc {

void Screen::blank() {
  std::memset(buffer_, 0, sizeof buffer_);
  std::memset(chars_, ' ', sizeof chars_);
  std::memset(attributes_, kNormal, sizeof attributes_);
}

void Screen::setMode(int mode) {
  mode_ = mode;
  blank();
  cursorRow_ = 0;
  cursorColumn_ = 0;
  logEvent("mode " + std::to_string(mode));
}

void Screen::clearWindow(int top, int left, int bottom, int right) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= kTextRows) bottom = kTextRows - 1;
  if (right >= kTextColumns) right = kTextColumns - 1;
  // After clipping, a window that is reversed or wholly off the screen has nothing left to clear.
  if (top > bottom || left > right) return;
  const size_t width = static_cast<size_t>(right - left + 1);
  for (int row = top; row <= bottom; ++row) {
    std::memset(&chars_[row][left], ' ', width);
    std::memset(&attributes_[row][left], kNormal, width);
    // A text row is eight pixel lines, each found through lineOffset, so the lines need not lie
    // next to each other in the buffer.
    for (int line = 0; line < 8; ++line) std::memset(&buffer_[lineOffset(8 * row + line) + left], 0, width);
  }
}

void Screen::setCursor(int row, int column) {
  // A position off the screen leaves the cursor where it was; the cell tables are indexed by the
  // cursor without a further check.
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Screen::drawGlyph(int row, int column, uint8_t ch, uint8_t attribute) {
  const uint8_t* glyph = kFont8x8[ch];
  for (int line = 0; line < 8; ++line) {
    uint8_t& target = buffer_[lineOffset(8 * row + line) + column];
    if (graphics()) {
      const uint8_t ink = (attribute & 1) ? glyph[line] : 0;
      // With attribute bit 80h the glyph is XORed into the picture, so drawing it a second time
      // brings back what was there.
      if (attribute & 0x80) {
        target ^= ink;
      } else {
        target = ink;
      }
    } else {
      const bool foreground = (attribute & 0x0F) != 0;
      const bool background = (attribute & 0x70) != 0;
      uint8_t bits = foreground ? glyph[line] : 0;
      if (background) bits = static_cast<uint8_t>(bits ^ 0xFF);
      target = bits;
    }
  }
}

void Screen::writeCharAtCursor(uint8_t ch, uint8_t attribute) {
  chars_[cursorRow_][cursorColumn_] = ch;
  attributes_[cursorRow_][cursorColumn_] = attribute;
  drawGlyph(cursorRow_, cursorColumn_, ch, attribute);
}

void Screen::scrollUp() {
  // Source and target overlap, which memmove allows and memcpy does not.
  std::memmove(chars_[0], chars_[1], sizeof chars_ - sizeof chars_[0]);
  std::memmove(attributes_[0], attributes_[1], sizeof attributes_ - sizeof attributes_[0]);
  // Going from the top down, each line is read as a source before it is overwritten as a target.
  for (int y = 0; y < 8 * (kTextRows - 1); ++y) {
    std::memcpy(buffer_ + lineOffset(y), buffer_ + lineOffset(y + 8), kBytesPerLine);
  }
  clearWindow(kTextRows - 1, 0, kTextRows - 1, kTextColumns - 1);
}

void Screen::newLine() {
  cursorColumn_ = 0;
  if (cursorRow_ == kTextRows - 1) {
    scrollUp();
  } else {
    ++cursorRow_;
  }
}

void Screen::putChar(uint8_t ch, uint8_t attribute) {
  switch (ch) {
    case '\r':
      cursorColumn_ = 0;
      return;
    case '\n': {
      // newLine also returns to column 0, but a line feed alone keeps its column.
      const int column = cursorColumn_;
      newLine();
      cursorColumn_ = column;
      return;
    }
    case '\b':
      if (cursorColumn_ > 0) --cursorColumn_;
      return;
    default:
      break;
  }
  writeCharAtCursor(ch, attribute);
  // The wrap comes at once after the last column, so a character in the bottom right cell scrolls
  // the screen.
  if (++cursorColumn_ == kTextColumns) newLine();
}

void Screen::print(std::string_view text, uint8_t attribute) {
  for (char c : text) putChar(static_cast<uint8_t>(c), attribute);
}

void Screen::plot(int x, int y, int colour) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  uint8_t& byte = buffer_[lineOffset(y) + x / 8];
  // The leftmost pixel of a byte is its high bit: x = 10 is byte 1, mask 80h >> 2 = 20h.
  const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  if (colour) {
    byte |= bit;
  } else {
    byte &= static_cast<uint8_t>(~bit);
  }
}

void Screen::togglePixel(int x, int y) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  buffer_[lineOffset(y) + x / 8] ^= static_cast<uint8_t>(0x80 >> (x % 8));
}

int Screen::readPixel(int x, int y) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
  return (buffer_[lineOffset(y) + x / 8] >> (7 - x % 8)) & 1;
}

void Screen::drawLine(int x0, int y0, int x1, int y1, int colour) {
  // Bresenham's line from the first point to the second, both ends lit.
  const int dx = std::abs(x1 - x0);
  // Kept negative so that one error value serves both axes. From (0,0) to (3,1) dx is 3, dy is -1
  // and error starts at 2; the pixels are (0,0), (1,0), (2,1) and (3,1).
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  int x = x0;
  int y = y0;
  for (;;) {
    plot(x, y, colour);
    if (x == x1 && y == y1) break;
    // Taken once for both tests, so a single pass can step in x and y and move diagonally.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void Screen::xorBitmap(int x, int y, const SmallBitmap& bitmap) {
  for (int row = 0; row < bitmap.height && row < 16; ++row) {
    for (int column = 0; column < bitmap.width && column < 16; ++column) {
      // Bit 8000h is the left column. Pixels are toggled, so a second call at the same place
      // removes the bitmap, and togglePixel skips those off the screen.
      if (bitmap.rows[row] & (0x8000 >> column)) togglePixel(x + column, y + row);
    }
  }
}

}  // namespace pc
