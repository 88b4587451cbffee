// The window host in a real window on a virtual X display: keys typed with
// xdotool, screenshots taken with xwd, the window closed as a window
// manager closes it. The programs are the probes (probe.h), which log what
// the PC gives them.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "hosts/headless/snapshot.h"
#include "hosts/window/module/window_png.h"
#include "platform/timer.h"
#include "support/test_host.h"
#include "window/display.h"
#include "window/probe.h"
#include "window/window_session.h"

namespace {

using namespace std::chrono_literals;
using window_testing::Child;
using window_testing::VirtualDisplay;

using window_testing::lines;

std::vector<std::string> keyLines(const std::string& log) {
  std::vector<std::string> out;
  for (const auto& line : lines(log)) {
    if (line.rfind("key ", 0) == 0) out.push_back(line);
  }
  return out;
}

// The probes in a window, with a log of what they were given.
class WindowProbe : public window_testing::WindowSession {
 protected:
  bool start(const std::string& probe, std::vector<std::string> options = {},
             std::map<std::string, std::string> env = {}) {
    std::vector<std::string> argv = {window_testing::selfPath(), "--probe", probe, "--log", log()};
    argv.insert(argv.end(), options.begin(), options.end());
    return startWindow(argv, "Traxel window probe: " + probe, env);
  }

  std::string log() const { return (dir_ / "log.txt").string(); }

  bool waitForLog(const std::function<bool(const std::string&)>& done) { return waitForFile(log(), done); }

  bool waitForKeyLines(size_t count) {
    return waitForLog([&](const std::string& log) { return keyLines(log).size() >= count; });
  }
};

struct TypedKey {
  const char* xdotool;  // X keysym name, with modifiers
  const char* logged;   // what the program receives
};

TEST_F(WindowProbe, KeysGiveThePcKeyboardsCodes) {
  ASSERT_TRUE(start("keys"));
  const TypedKey typed[] = {
      {"Escape", "key 27 1"},     {"Return", "key 13 28"},   {"BackSpace", "key 8 14"},
      {"Tab", "key 9 15"},        {"space", "key 32 57"},    {"a", "key 97 30"},
      {"shift+a", "key 65 30"},   {"colon", "key 58 39"},    {"5", "key 53 6"},
      {"KP_Enter", "key 13 28"},
      // The cursor block.
      {"Home", "key 0 71"},       {"Up", "key 0 72"},        {"Prior", "key 0 73"},
      {"Left", "key 0 75"},       {"Right", "key 0 77"},     {"End", "key 0 79"},
      {"Down", "key 0 80"},       {"Next", "key 0 81"},      {"Insert", "key 0 82"},
      {"Delete", "key 0 83"},
      // The keypad with NumLock off ...
      {"KP_Home", "key 0 71"},    {"KP_Up", "key 0 72"},     {"KP_Prior", "key 0 73"},
      {"KP_Subtract", "key 0 74"}, {"KP_Left", "key 0 75"},  {"KP_Begin", "key 0 76"},
      {"KP_Right", "key 0 77"},   {"KP_Add", "key 0 78"},    {"KP_End", "key 0 79"},
      {"KP_Down", "key 0 80"},    {"KP_Next", "key 0 81"},   {"KP_Insert", "key 0 82"},
      {"KP_Delete", "key 0 83"},
      // ... and on: the same codes, and no digit typed as well.
      {"Num_Lock", nullptr},
      {"KP_7", "key 0 71"},       {"KP_8", "key 0 72"},      {"KP_9", "key 0 73"},
      {"KP_4", "key 0 75"},       {"KP_5", "key 0 76"},      {"KP_6", "key 0 77"},
      {"KP_1", "key 0 79"},       {"KP_2", "key 0 80"},      {"KP_3", "key 0 81"},
      {"KP_0", "key 0 82"},       {"KP_Decimal", "key 0 83"}, {"KP_Subtract", "key 0 74"},
      {"KP_Add", "key 0 78"},
      {"Num_Lock", nullptr},
      // Function keys, alone and with Shift, Ctrl and Alt.
      {"F1", "key 0 59"},         {"F10", "key 0 68"},       {"shift+F1", "key 0 84"},
      {"shift+F5", "key 0 88"},   {"ctrl+F1", "key 0 94"},   {"alt+F2", "key 0 105"},
      {"alt+F10", "key 0 113"},
  };
  std::vector<std::string> names;
  std::vector<std::string> expected;
  for (const auto& t : typed) {
    names.push_back(t.xdotool);
    if (t.logged != nullptr) expected.push_back(t.logged);
  }
  ASSERT_TRUE(display_->keys(names));
  // Text typed after the keypad keys: anything the keypad left behind
  // would show up before it.
  ASSERT_TRUE(display_->type("Town1:"));
  for (const char* line : {"key 84 20", "key 111 24", "key 119 17", "key 110 49", "key 49 2", "key 58 39"}) {
    expected.push_back(line);
  }
  ASSERT_TRUE(waitForKeyLines(expected.size()));
  std::this_thread::sleep_for(200ms);  // nothing more may come
  EXPECT_EQ(keyLines(testing_support::readFile(log())), expected);
  EXPECT_EQ(endByClosing(), 0);
}

TEST_F(WindowProbe, ClosingTheWindowEndsTheProgramNormally) {
  ASSERT_TRUE(start("keys"));
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(waitForKeyLines(1));
  EXPECT_EQ(endByClosing(), 0);
  const std::vector<std::string> logged = lines(testing_support::readFile(log()));
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2], "window closed");
  EXPECT_EQ(logged.back(), "exit 0");
}

TEST_F(WindowProbe, TicksComeAtThePcRateWithoutBusyWaiting) {
  ASSERT_TRUE(start("ticks"));
  std::string line;
  ASSERT_TRUE(waitForLog([&](const std::string& log) {
    for (const auto& l : lines(log)) {
      if (l.rfind("ticks ", 0) == 0) line = l;
    }
    return !line.empty();
  }));
  int ticks = 0, ms = 0, cpu = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "ticks %d ms %d cpu %d", &ticks, &ms, &cpu), 3) << line;
  // 36 ticks at the PC's rate take 1,977 ms; the time they took is held to
  // that within 1.5 %, whatever else the machine does.
  EXPECT_EQ(ticks, 36);
  const double expected = std::chrono::duration<double, std::milli>(pc::tickTime(36)).count();
  EXPECT_NEAR(ms, expected, 0.015 * expected);
  // Sleeping between ticks, not spinning or polling every millisecond: a
  // twentieth of the time taken at the most.
  EXPECT_LT(cpu, 0.05 * ms) << "processor time while waiting for 36 ticks";
  EXPECT_EQ(endByClosing(), 0);
}

// The picture probe's three screens, as the headless host shows them.
std::vector<std::string> pictureSnapshots(const std::filesystem::path& dir) {
  const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();
  testing_support::ScriptedPc headless("<snap a>x<snap b>x<snap c>", {}, dir);
  EXPECT_EQ(headless.run(window_testing::probeProgram("picture")->entry), 3);  // the script ends
  return {testing_support::readFile(a + ".pbm"), testing_support::readFile(b + ".pbm"),
          testing_support::readFile(c + ".pbm")};
}

// Both ways of presenting: the window's framebuffer (the host's choice on
// X11) and SDL's renderer on the graphics driver (OpenGL; here Mesa's, on
// the processor), which the host takes where a renderer is named.
class WindowPresentation : public WindowProbe, public testing::WithParamInterface<const char*> {};

TEST_P(WindowPresentation, WindowShowsTheScreenInGraphicsAndTextModes) {
  const std::vector<std::string> expected = pictureSnapshots(dir_);
  ASSERT_TRUE(start("picture", {"--scale", "1"}, {{"SDL_RENDER_DRIVER", GetParam()}}));
  std::string seen;
  EXPECT_TRUE(windowShows(expected[0], seen)) << "graphics picture";
  ASSERT_TRUE(display_->keys({"x"}));
  EXPECT_TRUE(windowShows(expected[1], seen)) << "normal and bright text";
  ASSERT_TRUE(display_->keys({"x"}));
  EXPECT_TRUE(windowShows(expected[2], seen)) << "second picture";
  // The same in a larger window, and in windows of other shapes (sizes
  // where the picture's width is a whole multiple of 640).
  struct Size {
    int width, height;
  } const sizes[] = {{1280, 960}, {1500, 960}, {1280, 1100}};
  for (const auto& size : sizes) {
    ASSERT_TRUE(display_->resize(window_, size.width, size.height));
    EXPECT_TRUE(windowShows(expected[2], seen)) << size.width << " x " << size.height;
  }
  EXPECT_EQ(endByClosing(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowPresentation, testing::Values("", "opengl"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(*info.param != 0 ? info.param : "framebuffer");
                         });

// The box around the lit pixels of a screenshot.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Box litBox(const window_testing::Image& image) {
  Box box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) <= 0x40) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST_F(WindowProbe, PictureHasTheMonitorsShapeCentredWithBlackBars) {
  // The first picture has a frame along the screen's edges, so the lit
  // pixels span the whole picture.
  ASSERT_TRUE(start("picture", {"--scale", "1"}));
  struct Size {
    int width, height;
  } const sizes[] = {{640, 480}, {1000, 500}, {600, 900}, {1283, 962}};
  for (const auto& size : sizes) {
    ASSERT_TRUE(display_->resize(window_, size.width, size.height));
    window_testing::Image image;
    std::string error;
    Box box;
    // Until the window shows the picture at its new size.
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(window_testing::screenshot(display_->name(), window_, image, error)) << error;
      box = litBox(image);
      if (image.width == size.width && image.height == size.height &&
          (box.right - box.left + 1 == size.width || box.bottom - box.top + 1 == size.height)) {
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(image.width, size.width);
    ASSERT_EQ(image.height, size.height);
    const int width = box.right - box.left + 1;
    const int height = box.bottom - box.top + 1;
    // 640 x 200 pixels, each 2.4 times as tall as wide: a 4:3 picture.
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.01) << size.width << " x " << size.height;
    EXPECT_TRUE(width == size.width || height == size.height) << "the picture fills one side";
    EXPECT_LE(std::abs(box.left - (size.width - box.right - 1)), 1) << "centred across";
    EXPECT_LE(std::abs(box.top - (size.height - box.bottom - 1)), 1) << "centred up and down";
  }
  EXPECT_EQ(endByClosing(), 0);
}

TEST_F(WindowProbe, AltEnterTogglesFullScreenAndIsNoKey) {
  ASSERT_TRUE(display_->startWindowManager()) << display_->problem();
  ASSERT_TRUE(start("keys", {"--scale", "1"}));
  ASSERT_TRUE(display_->keys({"alt+Return"}));
  window_testing::Image image;
  std::string error;
  const auto sizeBecomes = [&](int width, int height) {
    for (int i = 0; i < 100; ++i) {
      if (window_testing::screenshot(display_->name(), window_, image, error) && image.width == width &&
          image.height == height) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  EXPECT_TRUE(sizeBecomes(1600, 1200)) << "full screen: " << image.width << " x " << image.height;
  ASSERT_TRUE(display_->keys({"alt+Return"}));
  EXPECT_TRUE(sizeBecomes(640, 480)) << "back in a window: " << image.width << " x " << image.height;
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(waitForKeyLines(1));
  EXPECT_EQ(keyLines(testing_support::readFile(log())), std::vector<std::string>{"key 120 45"});
  EXPECT_EQ(endByClosing(), 0);
}

TEST_F(WindowProbe, FullScreenFromTheStart) {
  ASSERT_TRUE(display_->startWindowManager()) << display_->problem();
  ASSERT_TRUE(start("keys", {"--fullscreen"}));
  window_testing::Image image;
  std::string error;
  bool full = false;
  for (int i = 0; i < 100 && !full; ++i) {
    full = window_testing::screenshot(display_->name(), window_, image, error) && image.width == 1600 &&
           image.height == 1200;
    if (!full) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(full) << image.width << " x " << image.height;
  EXPECT_EQ(endByClosing(), 0);
}

// The frames of a GIF drawn one over the other, as a viewer shows them,
// each reduced to the 640 x 200 screen (even rows; odd rows must match).
struct GifPlayback {
  int width = 0, height = 0, colours = 0;
  std::vector<std::string> screens;  // PBM of the screen after each frame
  std::vector<int> delays;           // centiseconds
  bool linesDoubled = true;
};

GifPlayback playGif(const std::string& path) {
  GifPlayback out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return out;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  // The colours shown: the adapter's black, white and light grey (a fourth
  // index, 2, marks pixels left as they were).
  if (gif->SColorMap != nullptr && gif->SColorMap->ColorCount >= 4) {
    const GifColorType* c = gif->SColorMap->Colors;
    const auto is = [&](int i, uint32_t rgb) {
      return ((uint32_t{c[i].Red} << 16) | (uint32_t{c[i].Green} << 8) | c[i].Blue) == rgb;
    };
    if (is(0, pc::kBlackRgb) && is(1, pc::kWhiteRgb) && is(3, pc::kLightGreyRgb)) out.colours = 3;
  }
  std::vector<uint8_t> canvas(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    const GifImageDesc& d = frame.ImageDesc;
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = frame.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        if (index == 2) out.colours = 0;  // the marker shown as a colour
        canvas[static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left + x] = static_cast<uint8_t>(index);
      }
    }
    out.delays.push_back(control.DelayTime);
    std::string pbm = "P4\n640 200\n";
    for (int y = 0; y < 200 && gif->SWidth == 640 && gif->SHeight == 400; ++y) {
      for (int xb = 0; xb < 80; ++xb) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const size_t at = static_cast<size_t>(2 * y) * 640 + xb * 8 + bit;
          if (canvas[at] != canvas[at + 640]) out.linesDoubled = false;
          if (canvas[at] != 0) byte |= static_cast<uint8_t>(0x80 >> bit);
        }
        pbm += static_cast<char>(byte);
      }
    }
    out.screens.push_back(pbm);
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST_F(WindowProbe, RecordingOfAWindowSessionShowsWhatTheWindowShowed) {
  const std::vector<std::string> expected = pictureSnapshots(dir_);
  const std::string gif = (dir_ / "session.gif").string();
  ASSERT_TRUE(start("picture", {"--record", gif}));
  std::string seen;
  ASSERT_TRUE(windowShows(expected[0], seen));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(windowShows(expected[1], seen));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(windowShows(expected[2], seen));
  EXPECT_EQ(endByClosing(), 0);

  const GifPlayback playback = playGif(gif);
  EXPECT_EQ(playback.width, 640);
  EXPECT_EQ(playback.height, 400);
  EXPECT_EQ(playback.colours, 3);
  EXPECT_TRUE(playback.linesDoubled);
  // The three screens, in order, each shown as long as it was on display.
  ASSERT_EQ(playback.screens.size(), 3u);
  EXPECT_EQ(playback.screens[0], expected[0]);
  EXPECT_EQ(playback.screens[1], expected[1]);
  EXPECT_EQ(playback.screens[2], expected[2]);
  EXPECT_GE(playback.delays[0], 30);
  EXPECT_GE(playback.delays[1], 30);
}

// ---- How the picture looks: the monitors and sharp pixels ----

struct MonitorCase {
  const char* name;
  uint32_t dim;     // normal text
  uint32_t bright;  // bright text, graphics
  const char* renderer;
};

// The window's picture with sharp pixels, made here from the headless
// snapshot: each screen pixel a block of whole pixels, in the monitor's
// colour (brightRow: the text row whose lit pixels are bright, -1 all of
// them), in the rectangle the sharp picture takes, black around it.
struct SharpPlace {
  int windowWidth, windowHeight;
  int x, y, across, down;
};

std::vector<uint32_t> sharpPicture(const std::string& pbm, const SharpPlace& place, const MonitorCase& monitor,
                                   int brightRow) {
  std::vector<uint32_t> out(static_cast<size_t>(place.windowWidth) * place.windowHeight, 0);
  const auto* bits = reinterpret_cast<const unsigned char*>(pbm.data()) + std::string("P4\n640 200\n").size();
  for (int sy = 0; sy < 200; ++sy) {
    for (int sx = 0; sx < 640; ++sx) {
      const bool lit = ((bits[sy * 80 + sx / 8] >> (7 - sx % 8)) & 1) != 0;
      const bool bright = brightRow < 0 || sy / 8 == brightRow;
      const uint32_t colour = !lit ? 0 : bright ? monitor.bright : monitor.dim;
      for (int dy = 0; dy < place.down; ++dy) {
        for (int dx = 0; dx < place.across; ++dx) {
          const int x = place.x + sx * place.across + dx;
          const int y = place.y + sy * place.down + dy;
          out[static_cast<size_t>(y) * place.windowWidth + x] = colour;
        }
      }
    }
  }
  return out;
}

class WindowLook : public WindowProbe, public testing::WithParamInterface<MonitorCase> {
 protected:
  // Takes screenshots until the window is exactly expected; else says the
  // first pixel that differs.
  ::testing::AssertionResult windowIs(const std::vector<uint32_t>& expected, int width, int height) {
    std::string why = "no screenshot";
    for (int i = 0; i < 100; ++i) {
      window_testing::Image image;
      std::string error;
      if (window_testing::screenshot(display_->name(), window_, image, error)) {
        if (image.width != width || image.height != height) {
          why = "the window is " + std::to_string(image.width) + " x " + std::to_string(image.height);
        } else if (image.rgb == expected) {
          return ::testing::AssertionSuccess();
        } else {
          for (size_t at = 0; at < expected.size(); ++at) {
            if (image.rgb[at] == expected[at]) continue;
            char text[128];
            std::snprintf(text, sizeof text, "pixel (%zu, %zu) is %06X, not %06X", at % width, at / width,
                          image.rgb[at], expected[at]);
            why = text;
            break;
          }
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionFailure() << why;
  }
};

TEST_P(WindowLook, SharpPixelsInTheMonitorsColoursAreTheScreenEnlargedByWholeNumbers) {
  const MonitorCase& monitor = GetParam();
  const std::vector<std::string> snapshots = pictureSnapshots(dir_);
  ASSERT_TRUE(start("picture", {"--monitor", monitor.name, "--pixels", "sharp", "--scale", "2"},
                    {{"SDL_RENDER_DRIVER", monitor.renderer}}));
  // 1280 x 960: 2 x 4 pixels a screen pixel, 1280 x 800, bars above and below.
  const SharpPlace first{1280, 960, 0, 80, 2, 4};
  EXPECT_TRUE(windowIs(sharpPicture(snapshots[0], first, monitor, -1), 1280, 960)) << "graphics, all bright";
  ASSERT_TRUE(display_->keys({"x"}));
  EXPECT_TRUE(windowIs(sharpPicture(snapshots[1], first, monitor, 4), 1280, 960)) << "normal and bright text";
  // Other sizes: as near 2.4 times as tall as wide as whole numbers come.
  const SharpPlace others[] = {{640, 480, 0, 40, 1, 2}, {1500, 1100, 110, 50, 2, 5}};
  for (const SharpPlace& place : others) {
    ASSERT_TRUE(display_->resize(window_, place.windowWidth, place.windowHeight));
    EXPECT_TRUE(windowIs(sharpPicture(snapshots[1], place, monitor, 4), place.windowWidth, place.windowHeight))
        << place.windowWidth << " x " << place.windowHeight;
  }
  // Smooth again (Ctrl+Shift+F12): the same screen, every colour between
  // the monitor's unlit black and its bright shade, none outside.
  ASSERT_TRUE(display_->keys({"ctrl+shift+F12"}));
  std::string seen;
  EXPECT_TRUE(windowShows(snapshots[1], seen));
  window_testing::Image image;
  std::string error;
  ASSERT_TRUE(window_testing::screenshot(display_->name(), window_, image, error)) << error;
  size_t outside = 0;
  for (const uint32_t pixel : image.rgb) {
    for (const int shift : {0, 8, 16}) {
      if (((pixel >> shift) & 0xFF) > ((monitor.bright >> shift) & 0xFF)) ++outside;
    }
  }
  EXPECT_EQ(outside, 0u);
  EXPECT_EQ(endByClosing(), 0);
}

INSTANTIATE_TEST_SUITE_P(Monitors, WindowLook,
                         testing::Values(MonitorCase{"adapter", 0xAAAAAA, 0xFFFFFF, ""},
                                         MonitorCase{"green", 0x22AA22, 0x33FF33, ""},
                                         MonitorCase{"amber", 0xAA7500, 0xFFB000, ""},
                                         MonitorCase{"white", 0x9EA2AA, 0xEEF3FF, ""},
                                         MonitorCase{"green", 0x22AA22, 0x33FF33, "opengl"}),
                         [](const testing::TestParamInfo<MonitorCase>& info) {
                           return std::string(info.param.name) + (*info.param.renderer != 0 ? "_opengl" : "");
                         });

// The window's own keys: time's state in the title; Shift+F12 saves the
// picture as shown, a PNG that is the window's picture; none reaches the
// program.
TEST_F(WindowProbe, TimeKeysShowInTheTitleAndAPictureIsThePictureShown) {
  ASSERT_TRUE(start("keys", {"--monitor", "amber"}));
  const std::string title = "Traxel window probe: keys";
  ASSERT_TRUE(display_->keys({"F11"}));
  EXPECT_NE(display_->findWindow(title + " - paused", 5s), 0u);
  ASSERT_TRUE(display_->keys({"ctrl+F11", "ctrl+F11"}));
  EXPECT_NE(display_->findWindow(title + " - 4 times speed, paused", 5s), 0u);
  ASSERT_TRUE(display_->keys({"F11", "ctrl+F11"}));
  EXPECT_NE(display_->findWindow(title + " - 8 times speed", 5s), 0u);
  ASSERT_TRUE(display_->keys({"ctrl+F11"}));
  EXPECT_NE(display_->findWindow(title, 5s), 0u);

  const std::filesystem::path pictures = dir_ / "pictures";
  std::filesystem::create_directories(pictures);
  ASSERT_TRUE(display_->keys({"x", "shift+F12"}));
  ASSERT_TRUE(waitForKeyLines(1));
  // The log says where once the file is written whole.
  std::string saved;
  ASSERT_TRUE(waitForLog([&](const std::string& log) {
    for (const auto& line : lines(log)) {
      if (line.rfind("picture ", 0) == 0) saved = line.substr(8);
    }
    return !saved.empty();
  }));
  EXPECT_EQ(std::filesystem::path(saved).parent_path(), pictures);
  EXPECT_EQ(std::filesystem::path(saved).filename().string().rfind("traxel-probe-", 0), 0u) << saved;
  std::vector<uint32_t> png;
  int width = 0, height = 0;
  ASSERT_TRUE(host::readPng(saved, png, width, height)) << saved;
  // A 4:3 window: the picture fills it.
  window_testing::Image image;
  std::string error;
  ASSERT_TRUE(window_testing::screenshot(display_->name(), window_, image, error)) << error;
  EXPECT_EQ(width, image.width);
  EXPECT_EQ(height, image.height);
  EXPECT_EQ(width * 3, height * 4);
  EXPECT_TRUE(png == image.rgb) << "the PNG is the window";
  size_t amber = 0;
  for (const uint32_t pixel : png) amber += pixel == 0xAA7500 ? 1 : 0;
  EXPECT_GT(amber, 0u) << "normal text in the amber monitor's dim shade";
  // The next monitor (Ctrl+F12), kept for the next start; the amber of
  // the option was for this run only.
  ASSERT_TRUE(display_->keys({"ctrl+F12"}));
  EXPECT_NE(display_->findWindow(title + " - white monitor", 5s), 0u);
  EXPECT_EQ(keyLines(testing_support::readFile(log())), std::vector<std::string>{"key 120 45"});
  EXPECT_EQ(endByClosing(), 0);
  const std::string settings = testing_support::readFile(dir_ / "config" / "traxel" / "settings");
  EXPECT_NE(settings.find("\nmonitor = white\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nwindow = "), std::string::npos) << settings;
}

}  // namespace
