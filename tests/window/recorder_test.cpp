// Recordings made headless: frames at the ticks in which the screen
// changed, with their delays, and the --record option of the hosts.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "hosts/native/recorder.h"
#include "hosts/headless/snapshot.h"
#include "hosts/window/module/window_view.h"
#include "window/pictures.h"
#include "support/test_host.h"
#include "window/display.h"
#include "window/probe.h"

namespace {

using namespace std::chrono_literals;

struct Frame {
  int left, top, width, height, delay;
};

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<Frame> frames;
  std::vector<std::string> screens;          // the whole screen after each frame, PBM (lit = not black)
  std::vector<std::vector<uint32_t>> colours;  // the same, 640 x 200 colours 0xRRGGBB
  bool loops = false;
};

// The colour table: the adapter's black, white and light grey at 0, 1 and
// 3; entry 2 only marks pixels left as they were.
bool adapterColours(const ColorMapObject* map) {
  if (map == nullptr || map->ColorCount < 4) return false;
  const auto is = [&](int index, uint32_t rgb) {
    const GifColorType& c = map->Colors[index];
    return ((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue) == rgb;
  };
  return is(0, pc::kBlackRgb) && is(1, pc::kWhiteRgb) && is(3, pc::kLightGreyRgb);
}

Decoded decode(const std::string& path) {
  Decoded out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return out;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return out;
  }
  out.ok = true;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  const ColorMapObject* map = gif->SColorMap;
  if (!adapterColours(map)) {
    DGifCloseFile(gif, &error);
    return Decoded{};
  }
  std::vector<uint8_t> canvas(640 * 400, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        out.loops = true;
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime});
    for (int y = 0; y < d.Height && d.Top + y < 400; ++y) {
      for (int x = 0; x < d.Width && d.Left + x < 640; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;  // left as it was
        if (index == 2) return Decoded{};                // never shown
        canvas[static_cast<size_t>(d.Top + y) * 640 + d.Left + x] = static_cast<uint8_t>(index);
      }
    }
    std::string pbm = "P4\n640 200\n";
    std::vector<uint32_t> colours(640 * 200);
    for (int y = 0; y < 200; ++y) {
      for (int xb = 0; xb < 80; ++xb) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const size_t at = static_cast<size_t>(2 * y) * 640 + xb * 8 + bit;
          // Both copies of a scan line must agree.
          if (canvas[at] != canvas[at + 640]) return Decoded{};
          if (canvas[at] != 0) byte |= static_cast<uint8_t>(0x80 >> bit);
          const GifColorType& c = map->Colors[canvas[at]];
          colours[static_cast<size_t>(y) * 640 + xb * 8 + bit] =
              (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
        }
        pbm += static_cast<char>(byte);
      }
    }
    out.screens.push_back(pbm);
    out.colours.push_back(std::move(colours));
  }
  DGifCloseFile(gif, &error);
  return out;
}

// The screen's colours as the window shows them, 0xRRGGBB.
std::vector<uint32_t> windowColours(const pc::Screen& screen) {
  std::vector<uint32_t> pixels(640 * 200);
  host::picturePixels(window_testing::ScreenPicture(screen).forModule(), pixels.data(), 640);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

volatile uint8_t tickFlag = 0;
void onTick(void*) { tickFlag = 1; }

// A program whose screen changes at known ticks: at tick 0 (twice, with a
// key read between), at ticks 1, 2 and 3 and at tick 8; it ends at tick 12.
struct Moments {
  std::vector<std::string> screens;  // expected screens of the frames
};

void timedProgram(pc::Pc& pc, Moments& moments) {
  pc::Screen& s = pc.screen();
  s.setMode(6);
  s.drawLine(0, 0, 639, 199, 1);
  pc.waitKey();  // a wait point in tick 0: this picture is replaced within the tick
  s.drawLine(0, 199, 639, 0, 1);
  moments.screens.push_back(host::screenPbm(s));
  pc.holdTicks();
  pc.hookTick(&onTick, nullptr);
  pc.allowTicks();
  for (int tick = 1; tick <= 12; ++tick) {
    tickFlag = 0;
    pc.waitForFlag(tickFlag);
    if (tick <= 3 || tick == 8) {
      s.setPixel(100 + tick, 50);
      s.setPixel(200, 20 + 10 * tick);
      moments.screens.push_back(host::screenPbm(s));
    }
  }
}

TEST(Recorder, OneFrameForEveryTickInWhichTheScreenChanged) {
  const auto dir = testing_support::freshDirectory("recorder-frames");
  const std::string path = (dir / "timed.gif").string();
  host::GifRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, error)) << error;
  testing_support::ScriptedPc headless("k<tick 100>");
  headless.host().setPictureWatcher(&recorder);
  Moments moments;
  EXPECT_EQ(headless.runWith([&](pc::Pc& pc) { timedProgram(pc, moments); }), 0);
  host::Band bands[host::kMostBands];
  headless.host().takePicture(headless.pc(), bands);  // the last picture, as a session takes it
  ASSERT_TRUE(recorder.finish(headless.pc().ticksElapsed()));

  const Decoded gif = decode(path);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 400);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.screens, moments.screens);
  ASSERT_EQ(gif.frames.size(), 5u);
  // Each frame stays until the next change: ticks 0 to 1, 1 to 2, 2 to 3,
  // 3 to 8 in hundredths of a second, rounded so they never drift; the
  // last one stays 2 s before the recording starts again.
  const int delays[] = {5, 6, 5, 28, 200};
  for (size_t i = 0; i < gif.frames.size(); ++i) EXPECT_EQ(gif.frames[i].delay, delays[i]) << "frame " << i;
  // The first frame is the whole screen; later ones only what changed.
  EXPECT_EQ(gif.frames[0].width, 640);
  EXPECT_EQ(gif.frames[0].height, 400);
  const Frame& third = gif.frames[2];  // pixels (102, 50) and (200, 40)
  EXPECT_EQ(third.left, 102);
  EXPECT_EQ(third.width, 200 - 102 + 1);
  EXPECT_EQ(third.top, 2 * 40);
  EXPECT_EQ(third.height, 2 * (50 - 40 + 1));
}

TEST(Recorder, AScreenThatNeverChangesIsOneFrame) {
  const auto dir = testing_support::freshDirectory("recorder-still");
  const std::string path = (dir / "still.gif").string();
  host::GifRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, error)) << error;
  pc::Screen screen;
  screen.setMode(3);
  screen.print("Still");
  window_testing::ScreenPicture shown;
  for (uint64_t tick = 0; tick <= 50; ++tick) recorder.pictureAt(shown.picture(), shown.take(screen), tick);
  ASSERT_TRUE(recorder.finish(50));
  const Decoded gif = decode(path);
  ASSERT_TRUE(gif.ok);
  ASSERT_EQ(gif.frames.size(), 1u);
  EXPECT_EQ(gif.frames[0].delay, 275);  // 50 ticks
  EXPECT_EQ(gif.screens[0], host::screenPbm(screen));
}

// The recording shows the colours the window shows: normal text light
// grey, bright text and graphics white. A change of colour alone (the same
// characters written again bright) is a change of the picture.
TEST(Recorder, ColoursAreTheWindows) {
  const auto dir = testing_support::freshDirectory("recorder-colours");
  const std::string path = (dir / "colours.gif").string();
  host::GifRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, error)) << error;
  pc::Screen screen;
  window_testing::ScreenPicture shown;
  std::vector<std::vector<uint32_t>> expected;
  const auto moment = [&](uint64_t tick) {
    recorder.pictureAt(shown.picture(), shown.take(screen), tick);
    expected.push_back(windowColours(screen));
  };
  screen.setMode(pc::video::colourText80);
  screen.setCursor(2, 10);
  screen.print("Normal text \xdb\xdb");
  screen.setCursor(4, 10);
  screen.print("Bright text \xdb\xdb", pc::kBright);
  moment(0);
  screen.setCursor(2, 10);
  screen.print("Normal text \xdb\xdb", pc::kBright);
  moment(5);
  screen.setMode(pc::video::graphics640);
  screen.drawLine(0, 0, 639, 199, 1);
  screen.setCursor(12, 30);
  screen.print("In graphics");
  moment(10);
  recorder.pictureAt(shown.picture(), shown.take(screen), 15);
  ASSERT_TRUE(recorder.finish(15));

  const Decoded gif = decode(path);
  ASSERT_TRUE(gif.ok) << "not a GIF in the adapter's colours";
  ASSERT_EQ(gif.colours.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(gif.colours[i] == expected[i]) << "frame " << i << " differs from the window's colours";
  }
  // Both shades of text are there, in the first frame.
  EXPECT_NE(std::count(gif.colours[0].begin(), gif.colours[0].end(), pc::kLightGreyRgb), 0);
  EXPECT_NE(std::count(gif.colours[0].begin(), gif.colours[0].end(), pc::kWhiteRgb), 0);
}

TEST(Recorder, AFileThatCannotBeMadeIsRefused) {
  host::GifRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.open("/no-such-directory/x.gif", error));
  EXPECT_EQ(error, "cannot write recording '/no-such-directory/x.gif'");
  EXPECT_FALSE(recorder.isOpen());
}

// The --record option with --keys, as the README's picture is made.
TEST(Recorder, HeadlessRecordOption) {
  const auto dir = testing_support::freshDirectory("recorder-option");
  {
    std::ofstream keys(dir / "keys.txt");
    keys << "<tick 5>x<tick 5>x<tick 5>";
  }
  const std::string gif = (dir / "probe.gif").string();
  window_testing::Child child = window_testing::startProcess(
      {window_testing::selfPath(), "--probe", "picture", "--keys", (dir / "keys.txt").string(), "--record", gif},
      {}, (dir / "out.txt").string(), (dir / "err.txt").string());
  EXPECT_EQ(window_testing::waitForExit(child, 20s), 3);  // the script ends while the probe waits
  const Decoded decoded = decode(gif);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frames.size(), 3u);  // first picture, text, second picture
  EXPECT_EQ(decoded.frames[0].delay, 27);  // 5 ticks
  EXPECT_EQ(decoded.frames[1].delay, 28);  // 5 ticks
  EXPECT_EQ(decoded.frames[2].delay, 200);

  // A recording that cannot be written stops the program before it starts.
  child = window_testing::startProcess({window_testing::selfPath(), "--probe", "picture", "--keys",
                                        (dir / "keys.txt").string(), "--record", "/no-such-directory/x.gif"},
                                       {}, (dir / "out.txt").string(), (dir / "err.txt").string());
  EXPECT_EQ(window_testing::waitForExit(child, 20s), 2);
  EXPECT_EQ(testing_support::readFile(dir / "err.txt"),
            "probe: cannot write recording '/no-such-directory/x.gif'\n");
}

}  // namespace

namespace {

// The README shows docs/demo.gif; the build records it again from the demo
// key scripts (build/docs/demo.gif), so the picture always shows what the
// programs do.
TEST(Recorder, ReadmePictureIsWhatTheBuildRecords) {
  const std::string built = testing_support::readFile(std::string(TRAXEL_DEMO_GIF));
  ASSERT_FALSE(built.empty()) << "the build did not record build/docs/demo.gif";
  const Decoded decoded = decode(std::string(TRAXEL_DEMO_GIF));
  ASSERT_TRUE(decoded.ok);
  EXPECT_GT(decoded.frames.size(), 100u);  // trains running, not a still
  EXPECT_EQ(testing_support::readFile(std::string(TRAXEL_SOURCE_DIR) + "/docs/demo.gif"), built)
      << "docs/demo.gif differs from what the programs now show; copy build/docs/demo.gif over it";
}

}  // namespace
