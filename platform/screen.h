// The colour graphics adapter's screen: a 16,384-byte buffer in the
// interleaved layout of the 640 x 200 two-colour mode, plus the 80 x 25
// character grid that text output writes. Text is drawn into the same
// buffer with the host's 8 x 8 font in every mode, so the buffer is always
// what a person sees.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/adapter.h"
#include "platform/event_log.h"

namespace pc {

// Text attributes: 07h normal, 0Fh bright white. In graphics mode the low
// bit is the colour and bit 7 asks for XOR.
inline constexpr uint8_t kNormal = 0x07;
inline constexpr uint8_t kBright = 0x0F;
inline constexpr uint8_t kIntensityBit = 0x08;

// The adapter's colours, 0xRRGGBB, as every host shows them: an unlit pixel
// is black; a lit one is white in graphics mode and for bright text (0Fh),
// and light grey for normal text (07h).
inline constexpr uint32_t kBlackRgb = 0x000000;
inline constexpr uint32_t kLightGreyRgb = 0xAAAAAA;
inline constexpr uint32_t kWhiteRgb = 0xFFFFFF;

// A small bitmap of at most 16 x 16 pixels; bit 15 of a row is its leftmost pixel.
struct SmallBitmap {
  int width = 0;
  int height = 0;
  uint16_t rows[16] = {};
};

class Screen {
 public:
  explicit Screen(EventLog* log = nullptr) : log_(log) { blank(); }

  // One of the video modes (platform/adapter.h). Setting a mode blanks
  // the screen and homes the cursor.
  void setMode(int mode);
  int mode() const { return mode_; }
  bool graphics() const { return mode_ == video::graphics640; }

  // Clears the whole screen (text window 0,0 to 24,79) with attribute 07h;
  // the cursor does not move.
  void clear() { clearWindow(0, 0, kTextRows - 1, kTextColumns - 1); }
  // Clears the character cells of a window, rows and columns from 0.
  void clearWindow(int top, int left, int bottom, int right);

  // The function-key label line; the hosts never show it, but a program
  // that switches it off may then write on the last row.
  void setKeyLabelLine(bool on) { keyLabelLine_ = on; }
  bool keyLabelLine() const { return keyLabelLine_; }

  // ---- Text, rows and columns from 0 ------------------------------------
  void setCursor(int row, int column);
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // Writes one character at the cursor without moving it (BIOS service
  // 09h, count 1). The cell is replaced whole (XOR in graphics mode when
  // bit 7 of the attribute is set).
  void writeCharAtCursor(uint8_t ch, uint8_t attribute);
  // Teletype output: CR returns to column 0, LF moves a row down, Backspace
  // moves left; any other character is written at the cursor, which moves
  // right, wrapping to the next row. Past the last row the screen scrolls up.
  void putChar(uint8_t ch, uint8_t attribute = kNormal);
  void print(std::string_view text, uint8_t attribute = kNormal);
  // Carriage return and line feed.
  void newLine();

  uint8_t charAt(int row, int column) const { return chars_[row][column]; }
  // The colour of the lit pixels of byte `column` (0 to 79) of scan line y.
  uint32_t litColour(int y, int column) const {
    if (graphics() || (attributes_[y / 8][column] & kIntensityBit) != 0) return kWhiteRgb;
    return kLightGreyRgb;
  }
  uint8_t attributeAt(int row, int column) const { return attributes_[row][column]; }
  // The whole character grid and its attributes, row by row.
  const uint8_t (&chars() const)[kTextRows][kTextColumns] { return chars_; }
  const uint8_t (&attributes() const)[kTextRows][kTextColumns] { return attributes_; }

  // ---- Pixels (clipped: points off the screen are ignored, and read 0) ----
  void setPixel(int x, int y) { plot(x, y, 1); }
  void clearPixel(int x, int y) { plot(x, y, 0); }
  void plot(int x, int y, int colour);
  void togglePixel(int x, int y);
  int readPixel(int x, int y) const;
  // A straight line from (x0, y0) to (x1, y1), both ends included, in colour
  // 1 (white) or 0 (black). The same two points in the same order always
  // give the same pixels, so a line drawn again in black removes exactly
  // the pixels it drew in white.
  void drawLine(int x0, int y0, int x1, int y1, int colour);
  // XOR of a bitmap with its top-left pixel at (x, y).
  void xorBitmap(int x, int y, const SmallBitmap& bitmap);

  // ---- Direct byte access -------------------------------------------------
  uint8_t* bytes() { return buffer_; }
  const uint8_t* bytes() const { return buffer_; }

 private:
  void blank();
  void drawGlyph(int row, int column, uint8_t ch, uint8_t attribute);
  void scrollUp();
  void logEvent(std::string_view line) const {
    if (log_ != nullptr) log_->logEvent(line);
  }

  EventLog* log_;
  uint8_t buffer_[kScreenBytes] = {};
  uint8_t chars_[kTextRows][kTextColumns] = {};
  uint8_t attributes_[kTextRows][kTextColumns] = {};
  int mode_ = video::colourText80;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool keyLabelLine_ = true;
};

}  // namespace pc
