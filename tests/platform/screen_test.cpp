/*
 * Checks the PC screen model down to single bytes, and the two snapshot formats made from it.
 * Pixels, lines and characters all end up in one block of screen memory, which the tests read
 * through bytes(), lineOffset and readPixel. The snapshot tests draw first and then compare the
 * output of screenPbm and screenText with strings built by hand.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/font8x8.h"
#include "hosts/headless/snapshot.h"

namespace pc {
namespace {

TEST(ScreenLayout, PixelLandsAtInterleavedByteAndBit) {
  struct Case {
    int x, y, byte;
    uint8_t bit;
  };
  // Odd lines start at 0x2000, each pair of lines takes 80 bytes further on, and the leftmost
  // pixel is the highest bit. For (36, 9) that gives 0x2000 + 4 * 80 + 36 / 8 = 4, and 36 % 8 = 4
  // gives bit 0x08.
  const Case cases[] = {
      {0, 0, 0, 0x80},         {7, 0, 0, 0x01},           {8, 0, 1, 0x80},
      {639, 0, 79, 0x01},      {0, 1, 0x2000, 0x80},      {0, 2, 80, 0x80},
      {36, 9, 0x2000 + 4 * 80 + 4, 0x08}, {639, 199, 0x2000 + 99 * 80 + 79, 0x01},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.setPixel(c.x, c.y);
    // The whole memory is compared, so a pixel that also lit a bit elsewhere fails the test.
    for (int i = 0; i < kScreenBytes; ++i) {
      ASSERT_EQ(screen.bytes()[i], i == c.byte ? c.bit : 0) << c.x << "," << c.y << " byte " << i;
    }
    EXPECT_EQ(screen.readPixel(c.x, c.y), 1);
    screen.togglePixel(c.x, c.y);
    EXPECT_EQ(screen.readPixel(c.x, c.y), 0);
  }
}

TEST(ScreenLayout, PointsOffTheScreenAreIgnored) {
  Screen screen;
  screen.setMode(6);
  // 640 and 200 are the first column and line past the edge. The last pair tries the ends of the
  // 16-bit range.
  for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 200}, {-32768, 32767}}) {
    screen.setPixel(x, y);
    screen.togglePixel(x, y);
    EXPECT_EQ(screen.readPixel(x, y), 0);
  }
  const std::vector<uint8_t> blank(kScreenBytes, 0);
  EXPECT_TRUE(std::memcmp(blank.data(), screen.bytes(), kScreenBytes) == 0);

  // A line reaching off the screen draws only its part on the screen.
  screen.drawLine(-10, 5, 700, 5, 1);
  int lit = 0;
  // Counting the bits gives the lit pixels. The line from -10 to 700 must light the 640 columns of
  // its row and nothing else, without wrapping into another line.
  for (int i = 0; i < kScreenBytes; ++i) lit += __builtin_popcount(screen.bytes()[i]);
  EXPECT_EQ(lit, 640);
  EXPECT_EQ(screen.bytes()[lineOffset(5)], 0xFF);
  EXPECT_EQ(screen.bytes()[lineOffset(5) + 79], 0xFF);
}

TEST(ScreenLines, WhiteThenBlackRestoresTheScreen) {
  Screen screen;
  screen.setMode(6);
  // Some track already on the screen, away from the lines below.
  screen.drawLine(4, 188, 628, 188, 1);
  // The bytes are copied, because bytes() shows the live memory that the drawing changes.
  const std::vector<uint8_t> before(screen.bytes(), screen.bytes() + kScreenBytes);
  // The first two are the same line drawn from either end. The others slope the other way, run
  // straight down or across, or have an uneven slope. Erasing must hit exactly the pixels that
  // drawing lit.
  const int lines[][4] = {{4, 4, 20, 12}, {20, 12, 4, 4}, {628, 4, 612, 12},
                          {100, 50, 100, 58}, {300, 100, 316, 100}, {3, 7, 250, 90}};
  for (const auto& l : lines) {
    screen.drawLine(l[0], l[1], l[2], l[3], 1);
    EXPECT_EQ(screen.readPixel(l[0], l[1]), 1);
    EXPECT_EQ(screen.readPixel(l[2], l[3]), 1);
    screen.drawLine(l[0], l[1], l[2], l[3], 0);
    EXPECT_TRUE(std::memcmp(before.data(), screen.bytes(), kScreenBytes) == 0)
        << l[0] << "," << l[1] << " to " << l[2] << "," << l[3];
  }
}

TEST(ScreenLines, DiagonalCellStepLightsOnePixelPerColumn) {
  Screen screen;
  screen.setMode(6);
  screen.drawLine(4, 4, 20, 12, 1);
  int lit = 0;
  for (int x = 0; x < 30; ++x) {
    for (int y = 0; y < 20; ++y) lit += screen.readPixel(x, y);
  }
  // Both ends are included: columns 4 to 20 are 17, with one pixel in each although the line goes
  // down only 8 rows.
  EXPECT_EQ(lit, 17);
}

TEST(ScreenText, GraphicsCellIsReplacedWhole) {
  Screen screen;
  screen.setMode(6);
  for (int y = 0; y < 8; ++y) {
    for (int x = 8; x < 16; ++x) screen.setPixel(x, y);
  }
  screen.setCursor(0, 1);
  screen.writeCharAtCursor(' ', kNormal);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(screen.bytes()[lineOffset(y) + 1], 0);
  // Writing at the cursor doesn't move it, so the 'A' lands in the cell the blank has just
  // cleared.
  screen.writeCharAtCursor('A', kNormal);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(screen.bytes()[lineOffset(y) + 1], kFont8x8[int{'A'}][y]);
  EXPECT_EQ(screen.charAt(0, 1), 'A');
}

TEST(ScreenText, TeletypeWrapsAndScrolls) {
  Screen screen;
  screen.setMode(3);
  screen.setCursor(24, 78);
  screen.print("XYZ");
  // X and Y fill row 24; Z wraps, scrolling the screen up one row.
  EXPECT_EQ(screen.charAt(23, 78), 'X');
  EXPECT_EQ(screen.charAt(23, 79), 'Y');
  EXPECT_EQ(screen.charAt(24, 0), 'Z');
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(screen.bytes()[lineOffset(8 * 23 + y) + 78], kFont8x8[int{'X'}][y]);
  }
}

TEST(Snapshot, PbmHoldsScanLinesInScreenOrder) {
  Screen screen;
  screen.setMode(6);
  screen.setPixel(0, 0);    // first byte of line 0
  screen.setPixel(9, 1);    // line 1, byte 1, bit 6
  screen.setPixel(639, 199);
  const std::string pbm = host::screenPbm(screen);
  const std::string header = "P4\n640 200\n";
  // A wrong size ends the test here, before the parts are taken out and compared.
  ASSERT_EQ(pbm.size(), header.size() + 80 * 200);
  EXPECT_EQ(pbm.substr(0, header.size()), header);
  std::string expected(80 * 200, '\0');
  expected[0] = static_cast<char>(0x80);
  expected[80 + 1] = static_cast<char>(0x40);
  expected[80 * 199 + 79] = static_cast<char>(0x01);
  EXPECT_EQ(pbm.substr(header.size()), expected);
}

TEST(Snapshot, TextGridInUtf8WithoutTrailingBlanks) {
  Screen screen;
  screen.setMode(3);
  screen.setCursor(1, 3);
  // The three codes above 0x7F must come out as block characters in UTF-8. The blanks before them
  // and between the words stay; the two at the end are dropped.
  screen.print("\xDB\xDF\xDC ab  ");
  const std::string text = host::screenText(screen);
  std::string expected = "\n   \u2588\u2580\u2584 ab\n";
  // All 25 rows end with a line break, empty or not: two are in the string above and 23 are added
  // here.
  for (int i = 2; i < 25; ++i) expected += "\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace pc
