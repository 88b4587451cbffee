// The window host's parts that need no display: the picture's place and
// shape, the screen's colours, the key translation and the speaker's wave.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "hosts/core/look.h"
#include "hosts/window/module/window_png.h"
#include "support/test_host.h"

#include "hosts/core/picture.h"
#include "hosts/native/recorder.h"
#include "hosts/window/module/window_keys.h"
#include "hosts/window/module/window_sound.h"
#include "hosts/window/module/window_view.h"
#include "hosts/window/window_host.h"
#include "platform/timer.h"
#include "window/pictures.h"

namespace {

using host::ViewRect;

using window_testing::ScreenPicture;

}  // namespace

namespace host {
void PrintTo(const ViewRect& r, std::ostream* os) { *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}"; }
void PrintTo(const Upscale& u, std::ostream* os) { *os << "{" << u.x << ", " << u.y << "}"; }
}  // namespace host

namespace pc {
void PrintTo(const Key& k, std::ostream* os) { *os << "{" << int{k.ch} << ", " << int{k.scan} << "}"; }
}  // namespace pc

namespace {

struct AreaCase {
  int width, height;
  ViewRect expected;
};

TEST(WindowView, PictureIsTheLargestCentred4To3Area) {
  const AreaCase cases[] = {
      {640, 480, {0, 0, 640, 480}},      // the window's first size at --scale 1
      {1280, 960, {0, 0, 1280, 960}},    // --scale 2
      {1000, 500, {167, 0, 666, 500}},   // too wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},   // too tall: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},  // a full-HD monitor
      {1281, 961, {0, 0, 1281, 960}},    // a row to spare
      {0, 0, {0, 0, 0, 0}},              // minimised
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::monitorArea(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(WindowView, WholeNumberEnlargementCoversTheArea) {
  struct Case {
    ViewRect area;
    int maxTexture;
    host::Upscale expected;
  } const cases[] = {
      {{0, 0, 640, 480}, 8192, {1, 3}},    // 200 lines to 600, then down to 480
      {{0, 0, 1280, 960}, 8192, {2, 5}},
      {{0, 0, 666, 500}, 8192, {2, 3}},
      {{0, 0, 320, 240}, 8192, {1, 2}},    // smaller than the screen: never below 1
      {{0, 0, 5120, 3840}, 2048, {3, 10}},  // held within the largest texture
  };
  for (const auto& c : cases) {
    const host::Upscale got = host::integerUpscale(c.area, c.maxTexture);
    EXPECT_EQ(got, c.expected) << c.area.w << " x " << c.area.h;
    EXPECT_LE(640 * got.x, c.maxTexture);
    EXPECT_LE(200 * got.y, c.maxTexture);
  }
}

TEST(WindowView, FirstSizeFitsTheDesktop) {
  EXPECT_EQ(host::firstScale(3, 800, 600), 3);  // asked for: kept, even when larger
  EXPECT_EQ(host::firstScale(0, 1888, 950), 1);
  EXPECT_EQ(host::firstScale(0, 1920, 1000), 2);  // 1280 x 960 fits
  EXPECT_EQ(host::firstScale(0, 2560, 1440), 3);
  EXPECT_EQ(host::firstScale(0, 300, 200), 1);
}

TEST(WindowView, PixelsShowGraphicsWhiteAndTextByAttribute) {
  std::vector<uint32_t> pixels(640 * 200);
  pc::Screen screen;
  screen.setMode(6);
  screen.setPixel(0, 0);
  screen.setPixel(639, 199);
  screen.setPixel(7, 1);  // an odd line, from the second bank
  host::picturePixels(ScreenPicture(screen).forModule(), pixels.data(), 640);
  EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[640 * 199 + 639], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[640 * 1 + 7], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[1], 0xFF000000u);
  EXPECT_EQ(pixels[640 * 1 + 6], 0xFF000000u);

  screen.setMode(3);
  screen.setCursor(0, 0);
  screen.print("\xdb");  // full block, normal
  screen.setCursor(1, 1);
  screen.print("\xdb", pc::kBright);
  host::picturePixels(ScreenPicture(screen).forModule(), pixels.data(), 640);
  EXPECT_EQ(pixels[640 * 3 + 3], 0xFFAAAAAAu);  // inside the normal block
  EXPECT_EQ(pixels[640 * 11 + 11], 0xFFFFFFFFu);  // inside the bright block
  EXPECT_EQ(pixels[640 * 3 + 20], 0xFF000000u);
}

TEST(WindowView, PitchLeavesTheRestOfARowAlone) {
  std::vector<uint32_t> pixels(700 * 200, 0x12345678u);
  pc::Screen screen;
  screen.setMode(6);
  host::picturePixels(ScreenPicture(screen).forModule(), pixels.data(), 700);
  EXPECT_EQ(pixels[639], 0xFF000000u);
  EXPECT_EQ(pixels[640], 0x12345678u);
  EXPECT_EQ(pixels[700], 0xFF000000u);
}

struct KeyCase {
  SDL_Scancode scancode;
  Uint16 modifiers;
  pc::Key expected;
};

TEST(WindowKeys, PhysicalKeysGiveThePcCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, 0, {27, 1}},        {SDL_SCANCODE_RETURN, 0, {13, 28}},
      {SDL_SCANCODE_KP_ENTER, 0, {13, 28}},     {SDL_SCANCODE_BACKSPACE, 0, {8, 14}},
      {SDL_SCANCODE_TAB, 0, {9, 15}},           {SDL_SCANCODE_HOME, 0, {0, 71}},
      {SDL_SCANCODE_UP, 0, {0, 72}},            {SDL_SCANCODE_PAGEUP, 0, {0, 73}},
      {SDL_SCANCODE_LEFT, 0, {0, 75}},          {SDL_SCANCODE_RIGHT, 0, {0, 77}},
      {SDL_SCANCODE_END, 0, {0, 79}},           {SDL_SCANCODE_DOWN, 0, {0, 80}},
      {SDL_SCANCODE_PAGEDOWN, 0, {0, 81}},      {SDL_SCANCODE_INSERT, 0, {0, 82}},
      {SDL_SCANCODE_DELETE, 0, {0, 83}},
      // The keypad gives cursor codes whatever NumLock says.
      {SDL_SCANCODE_KP_7, 0, {0, 71}},          {SDL_SCANCODE_KP_8, KMOD_NUM, {0, 72}},
      {SDL_SCANCODE_KP_9, 0, {0, 73}},          {SDL_SCANCODE_KP_MINUS, KMOD_NUM, {0, 74}},
      {SDL_SCANCODE_KP_4, 0, {0, 75}},          {SDL_SCANCODE_KP_5, KMOD_NUM, {0, 76}},
      {SDL_SCANCODE_KP_5, 0, {0, 76}},          {SDL_SCANCODE_KP_6, KMOD_NUM, {0, 77}},
      {SDL_SCANCODE_KP_PLUS, 0, {0, 78}},       {SDL_SCANCODE_KP_1, KMOD_NUM, {0, 79}},
      {SDL_SCANCODE_KP_2, 0, {0, 80}},          {SDL_SCANCODE_KP_3, KMOD_NUM | KMOD_LSHIFT, {0, 81}},
      {SDL_SCANCODE_KP_0, KMOD_NUM, {0, 82}},   {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, {0, 83}},
      // Function keys alone and with Shift, Ctrl and Alt.
      {SDL_SCANCODE_F1, 0, {0, 59}},            {SDL_SCANCODE_F10, 0, {0, 68}},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, {0, 84}},  {SDL_SCANCODE_F10, KMOD_RSHIFT, {0, 93}},
      {SDL_SCANCODE_F1, KMOD_LCTRL, {0, 94}},   {SDL_SCANCODE_F10, KMOD_RCTRL, {0, 103}},
      {SDL_SCANCODE_F1, KMOD_LALT, {0, 104}},   {SDL_SCANCODE_F10, KMOD_RALT, {0, 113}},
      {SDL_SCANCODE_F5, KMOD_LALT | KMOD_LSHIFT, {0, 108}},  // Alt wins
      {SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT, {0, 98}},  // Ctrl wins over Shift
      {SDL_SCANCODE_F5, KMOD_CAPS | KMOD_NUM, {0, 63}},      // locks are no shift
  };
  for (const auto& c : cases) {
    const auto key = host::keyForScancode(c.scancode, c.modifiers);
    ASSERT_TRUE(key.has_value()) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(*key, c.expected) << SDL_GetScancodeName(c.scancode) << " mod " << c.modifiers;
  }
}

TEST(WindowKeys, CharacterKeysAreLeftToTextInput) {
  for (const SDL_Scancode scancode : {SDL_SCANCODE_A, SDL_SCANCODE_5, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_SPACE,
                                      SDL_SCANCODE_MINUS, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_F11,
                                      SDL_SCANCODE_LSHIFT, SDL_SCANCODE_NUMLOCKCLEAR}) {
    EXPECT_FALSE(host::keyForScancode(scancode, 0).has_value()) << SDL_GetScancodeName(scancode);
  }
}

TEST(WindowKeys, KeypadTextIsNeverTypedToo) {
  for (const SDL_Scancode scancode : {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_9,
                                      SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_PLUS}) {
    EXPECT_TRUE(host::keypadScancode(scancode)) << SDL_GetScancodeName(scancode);
  }
  for (const SDL_Scancode scancode : {SDL_SCANCODE_1, SDL_SCANCODE_HOME, SDL_SCANCODE_MINUS}) {
    EXPECT_FALSE(host::keypadScancode(scancode)) << SDL_GetScancodeName(scancode);
  }
}

TEST(WindowKeys, AltEnterIsTheFullScreenToggleNotAKey) {
  EXPECT_TRUE(host::fullScreenToggle(SDL_SCANCODE_RETURN, KMOD_LALT));
  EXPECT_TRUE(host::fullScreenToggle(SDL_SCANCODE_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(host::fullScreenToggle(SDL_SCANCODE_RETURN, 0));
  EXPECT_FALSE(host::fullScreenToggle(SDL_SCANCODE_F1, KMOD_LALT));
}

// Text typed in the window comes from the module as characters; the
// program's side gives each the key that types it on the PC.
TEST(WindowKeys, TextGivesAsciiCharactersWithUsScanCodes) {
  uint8_t characters[8];
  const auto keyAt = [&](int i) { return pc::keyForCharacter(characters[i]); };
  ASSERT_EQ(host::charactersOfText("a:Z 5", characters, 8), 5);
  EXPECT_EQ(keyAt(0), (pc::Key{'a', 30}));
  EXPECT_EQ(keyAt(1), (pc::Key{':', 39}));
  EXPECT_EQ(keyAt(2), (pc::Key{'Z', 44}));
  EXPECT_EQ(keyAt(3), (pc::Key{' ', 57}));
  EXPECT_EQ(keyAt(4), (pc::Key{'5', 6}));
  // Characters beyond ASCII have no PC key here and are skipped whole.
  EXPECT_EQ(host::charactersOfText("\xc3\xa9x\xe2\x82\xac", characters, 8), 1);
  EXPECT_EQ(keyAt(0), (pc::Key{'x', 45}));
  // Never more than the room given.
  EXPECT_EQ(host::charactersOfText("abcdef", characters, 3), 3);
  EXPECT_EQ(characters[2], 'c');
}

// The module answers only for the version of its interface it has: a
// program of another version finds no interface, never one it misreads.
TEST(WindowModule, AnswersOnlyForItsOwnVersion) {
  const TraxelWindowInterface* own = traxel_window_interface(TRAXEL_WINDOW_INTERFACE_VERSION);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->version, TRAXEL_WINDOW_INTERFACE_VERSION);
  EXPECT_EQ(traxel_window_interface(TRAXEL_WINDOW_INTERFACE_VERSION + 1), nullptr);
  EXPECT_EQ(traxel_window_interface(0), nullptr);
}

TEST(Speaker, SquareWaveHasTheAskedPitchAndLength) {
  // The builder's beep: 800 Hz for 4 ticks.
  const double seconds = 4 * pc::kTickSeconds;
  const std::vector<int16_t> wave = host::squareWave(48000, 800, seconds, 6000);
  ASSERT_EQ(wave.size(), 10546u);  // 0.2197 s at 48 kHz
  int rises = 0;
  for (size_t i = 1; i < wave.size(); ++i) {
    EXPECT_TRUE(wave[i] == 6000 || wave[i] == -6000);
    if (wave[i - 1] < 0 && wave[i] > 0) ++rises;
  }
  EXPECT_EQ(wave[0], 6000);
  EXPECT_EQ(wave[29], 6000);  // 60 samples a period: 30 high, 30 low
  EXPECT_EQ(wave[30], -6000);
  EXPECT_EQ(wave[60], 6000);
  EXPECT_EQ(rises, 175);  // 800 Hz x 0.2197 s
  EXPECT_TRUE(host::squareWave(48000, 0, 1.0, 6000).empty());
  EXPECT_TRUE(host::squareWave(48000, 800, 0.0, 6000).empty());
}

TEST(Recorder, CentisecondsFollowTheTickWithoutDrift) {
  EXPECT_EQ(host::centisecondsAt(0), 0u);
  EXPECT_EQ(host::centisecondsAt(1), 5u);
  EXPECT_EQ(host::centisecondsAt(2), 11u);
  EXPECT_EQ(host::centisecondsAt(18), 99u);
  EXPECT_EQ(host::centisecondsAt(1193182), 6553600u);
}

}  // namespace

namespace {

// The two steps a graphics card takes, in floating point: the screen
// enlarged by whole numbers with sharp pixels, then sampled linearly
// between the nearest texels at each window pixel's centre.
double referenceLevel(const uint8_t (&levels)[200][640], const host::ViewRect& area, host::Upscale factor, int ox,
                      int oy) {
  const auto taps = [](int o, int outSize, int screenSize, int k, int& a, int& b, double& w) {
    const int enlarged = screenSize * k;
    double u = (o + 0.5) * enlarged / outSize - 0.5;
    if (u < 0) u = 0;
    const int i0 = std::min(static_cast<int>(u), enlarged - 1);
    const int i1 = std::min(i0 + 1, enlarged - 1);
    w = u - i0;
    a = i0 / k;
    b = i1 / k;
  };
  int xa, xb, ya, yb;
  double wx, wy;
  taps(ox - area.x, area.w, 640, factor.x, xa, xb, wx);
  taps(oy - area.y, area.h, 200, factor.y, ya, yb, wy);
  const double top = levels[ya][xa] * (1 - wx) + levels[ya][xb] * wx;
  const double bottom = levels[yb][xa] * (1 - wx) + levels[yb][xb] * wx;
  return top * (1 - wy) + bottom * wy;
}

// A screen with text in both shades and graphics-like detail.
void drawTestText(pc::Screen& screen) {
  screen.setMode(pc::video::colourText80);
  screen.setCursor(1, 3);
  screen.print("Normal \xdb\xdc\xdf text");
  screen.setCursor(2, 40);
  screen.print("Bright \xdb text", pc::kBright);
}

TEST(PictureScaler, DrawsWhatTheGraphicsCardDraws) {
  pc::Screen screen;
  drawTestText(screen);
  static uint8_t levels[200][640];
  host::PictureScaler::levels(ScreenPicture(screen).forModule(), {0, 199, 0, 639}, levels);
  for (const auto& size : {std::pair{640, 480}, {1000, 500}, {1283, 962}, {800, 1000}, {333, 250}}) {
    host::PictureScaler scaler;
    scaler.fit(size.first, size.second, 16384);
    const host::ViewRect area = scaler.area();
    EXPECT_EQ(area, host::monitorArea(size.first, size.second));
    std::vector<uint32_t> pixels(static_cast<size_t>(size.first) * size.second, 0xDEADBEEF);
    uint32_t grey[256];
    for (int v = 0; v < 256; ++v) grey[v] = static_cast<uint32_t>(v);
    scaler.draw(levels, area, pixels.data(), size.first, grey);
    const host::Upscale factor = host::integerUpscale(area, 16384);
    int worst = 0;
    for (int oy = area.y; oy < area.y + area.h; ++oy) {
      for (int ox = area.x; ox < area.x + area.w; ++ox) {
        const double expected = referenceLevel(levels, area, factor, ox, oy);
        const int got = static_cast<int>(pixels[static_cast<size_t>(oy) * size.first + ox]);
        worst = std::max(worst, static_cast<int>(std::abs(got - expected) + 0.5));
      }
    }
    EXPECT_LE(worst, 2) << size.first << " x " << size.second;
    // Outside the area nothing is touched (the bars are the caller's).
    if (area.x > 0) {
      EXPECT_EQ(pixels[static_cast<size_t>(area.y) * size.first], 0xDEADBEEFu);
    }
  }
}

// Redrawing only what changed gives the picture a whole redraw gives.
TEST(PictureScaler, ChangedPartsRedrawnEqualTheWholePicture) {
  for (const auto& size : {std::pair{1280, 960}, {1000, 500}, {700, 525}}) {
    host::PictureScaler scaler;
    scaler.fit(size.first, size.second, 16384);
    uint32_t grey[256];
    for (int v = 0; v < 256; ++v) grey[v] = static_cast<uint32_t>(v);
    static uint8_t levels[200][640];
    std::vector<uint32_t> picture(static_cast<size_t>(size.first) * size.second, 0);
    pc::Screen screen;
    drawTestText(screen);
    host::PictureOnDisplay shown;
    host::Band changes[host::kMostBands];
    const TraxelWindowPicture shownPicture = host::asWindowPicture(shown.picture());
    const auto band = [](const host::Band& b) { return TraxelWindowBand{b.top, b.bottom, b.left, b.right}; };
    ASSERT_EQ(shown.take(screen, changes), 1);  // the first frame is whole
    host::PictureScaler::levels(shownPicture, band(changes[0]), levels);
    scaler.draw(levels, scaler.area(), picture.data(), size.first, grey);

    // A character, a colour alone, and far apart pixels change.
    screen.setCursor(1, 3);
    screen.print("M");
    screen.setCursor(2, 40);
    screen.print("Bright", pc::kNormal);
    screen.setCursor(20, 70);
    screen.print("x");
    const int count = shown.take(screen, changes);
    ASSERT_GE(count, 2);
    for (int i = 0; i < count; ++i) {
      host::PictureScaler::levels(shownPicture, band(changes[i]), levels);
      scaler.draw(levels, scaler.affected(band(changes[i])), picture.data(), size.first, grey);
    }
    std::vector<uint32_t> whole(picture.size(), 0);
    host::PictureScaler::levels(shownPicture, {0, 199, 0, 639}, levels);
    scaler.draw(levels, scaler.area(), whole.data(), size.first, grey);
    EXPECT_TRUE(picture == whole) << size.first << " x " << size.second;
    EXPECT_EQ(shown.take(screen, changes), 0) << "nothing changed since";
  }
}

}  // namespace

namespace {

// The window's PNG: what is written decodes to the pixels given, every
// colour a monitor shows among them; a file that cannot take it says so.
TEST(WindowPng, APictureWrittenDecodesToItsPixels) {
  const auto dir = testing_support::freshDirectory("png");
  std::vector<uint32_t> pixels;
  for (int v = 0; v < 256; ++v) {
    for (int m = 0; m < host::kMonitorCount; ++m) {
      pixels.push_back(host::monitorShades(static_cast<host::Monitor>(m)).colour[v]);
    }
  }
  pixels.push_back(0x010203);
  const int width = 33, height = static_cast<int>(pixels.size()) / 33;
  pixels.resize(static_cast<size_t>(width * height));
  const std::string path = (dir / "p.png").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string error;
  EXPECT_TRUE(host::writePng(fd, pixels.data(), width, height, error)) << error;
  EXPECT_EQ(::write(fd, "", 0), 0) << "the file stays open";
  ::close(fd);
  std::vector<uint32_t> read;
  int readWidth = 0, readHeight = 0;
  ASSERT_TRUE(host::readPng(path, read, readWidth, readHeight));
  EXPECT_EQ(readWidth, width);
  EXPECT_EQ(readHeight, height);
  EXPECT_EQ(read, pixels);

  // A file open only for reading cannot take it: said, nothing thrown.
  const int readOnly = ::open(path.c_str(), O_RDONLY);
  EXPECT_FALSE(host::writePng(readOnly, pixels.data(), width, height, error));
  EXPECT_FALSE(error.empty());
  ::close(readOnly);
  EXPECT_FALSE(host::writePng(-1, pixels.data(), width, height, error));
  EXPECT_FALSE(host::writePng(1, pixels.data(), 0, 0, error));
  EXPECT_EQ(error, "there is no picture to save");
}

}  // namespace
