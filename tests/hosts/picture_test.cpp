// The picture on display and the bands of it that changed: what the window,
// the page and the recording are given instead of the adapter's buffer.
#include "hosts/core/picture.h"

#include <gtest/gtest.h>

#include "hosts/headless/snapshot.h"

namespace host {
void PrintTo(const Band& b, std::ostream* os) {
  *os << "{" << b.top << ", " << b.bottom << ", " << b.left << ", " << b.right << "}";
}
}  // namespace host

namespace {

using host::Band;

TEST(PictureOnDisplay, ChangesAreBandsAsWideAsWhatChanged) {
  pc::Screen screen;
  screen.setMode(pc::video::graphics640);
  host::PictureOnDisplay shown;
  Band changes[host::kMostBands];
  ASSERT_EQ(shown.take(screen, changes), 1);
  EXPECT_EQ(changes[0], host::kWholePicture);  // the first picture is whole
  screen.setPixel(100, 10);
  screen.setPixel(300, 12);  // two lines apart: the same band
  screen.setPixel(17, 150);  // far below: a band of its own
  ASSERT_EQ(shown.take(screen, changes), 2);
  EXPECT_EQ(changes[0], (Band{10, 12, 96, 303}));  // whole bytes: pixels 96 to 303
  EXPECT_EQ(changes[1], (Band{150, 150, 16, 23}));
  EXPECT_EQ(shown.take(screen, changes), 0) << "nothing changed since";
  // A new mode is a new picture, whole: every cell's colour changed.
  screen.setMode(pc::video::colourText80);
  ASSERT_EQ(shown.take(screen, changes), 1);
  EXPECT_EQ(changes[0], host::kWholePicture);
}

// In text mode a cell's attribute sets the colour of its lit pixels: a new
// colour is a change although no pixel changed.
TEST(PictureOnDisplay, AColourAloneIsAChange) {
  pc::Screen screen;
  screen.setMode(pc::video::colourText80);
  screen.setCursor(3, 4);
  screen.print("ab");
  host::PictureOnDisplay shown;
  Band changes[host::kMostBands];
  shown.take(screen, changes);
  EXPECT_EQ(shown.picture().litColour(24, 4), pc::kLightGreyRgb);
  screen.setCursor(3, 5);
  screen.print("b", pc::kBright);
  ASSERT_EQ(shown.take(screen, changes), 1);
  EXPECT_EQ(changes[0], (Band{24, 31, 40, 47}));  // the cell's 8 lines, its byte
  EXPECT_EQ(shown.picture().litColour(24, 5), pc::kWhiteRgb);
  EXPECT_EQ(shown.picture().litColour(24, 4), pc::kLightGreyRgb);
}

// More changed places than bands: the last band takes in the rest.
TEST(PictureOnDisplay, TheLastBandTakesWhatIsLeft) {
  pc::Screen screen;
  screen.setMode(pc::video::graphics640);
  host::PictureOnDisplay shown;
  Band changes[host::kMostBands];
  shown.take(screen, changes);
  for (int i = 0; i < 12; ++i) screen.setPixel(8 * i, 16 * i);
  ASSERT_EQ(shown.take(screen, changes), host::kMostBands);
  for (int i = 0; i + 1 < host::kMostBands; ++i) EXPECT_EQ(changes[i], (Band{16 * i, 16 * i, 8 * i, 8 * i + 7}));
  EXPECT_EQ(changes[host::kMostBands - 1], (Band{112, 176, 56, 95}));
}

// The picture's rows are the scan lines in screen order, as a snapshot
// has them, with the adapter's colours.
TEST(PictureOnDisplay, PictureIsTheScreenInScreenOrder) {
  pc::Screen screen;
  screen.setMode(pc::video::graphics640);
  screen.drawLine(0, 0, 639, 199, 1);
  screen.drawLine(3, 190, 600, 1, 1);
  host::PictureOnDisplay shown;
  Band changes[host::kMostBands];
  shown.take(screen, changes);
  EXPECT_EQ(host::picturePbm(shown.picture()), host::screenPbm(screen));
  EXPECT_TRUE(shown.picture().lit(0, 0));
  EXPECT_TRUE(shown.picture().lit(639, 199));
  EXPECT_FALSE(shown.picture().lit(0, 1));
  EXPECT_EQ(shown.picture().litColour(199, 79), pc::kWhiteRgb);
  EXPECT_EQ(shown.picture().unlitColour, pc::kBlackRgb);
  // Changes after the first take keep it so.
  screen.setPixel(5, 101);
  screen.clearPixel(0, 0);
  shown.take(screen, changes);
  EXPECT_EQ(host::picturePbm(shown.picture()), host::screenPbm(screen));
}

}  // namespace
