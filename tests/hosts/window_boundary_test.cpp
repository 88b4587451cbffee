// The window module's boundary, from the program's side: a module is only
// a table of plain C functions of a version, so a module of another
// version is refused in one line, and what the module answers (a close, a
// lost display, the keys typed) ends or drives the program as the window
// host says. The module here is played by plain functions, without a
// display.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/core/look.h"
#include "hosts/native/picture_file.h"
#include "hosts/native/settings.h"

#include "hosts/native/options.h"
#include "hosts/native/session.h"
#include "hosts/window/window.h"
#include "hosts/window/window_module.h"
#include "support/test_host.h"

namespace {

// What the played module answers and what it was given.
struct Played {
  // The events each wait hands out, one batch a wait; after the last the
  // window is closed.
  std::vector<std::vector<TraxelWindowEvent>> batches;
  size_t next = 0;
  bool lostAtWait = false;  // the display is lost at the first wait
  int shows = 0;
  bool closedByProgram = false;
  std::string title;
  std::vector<std::string> titles;  // set while running
  // How the last picture shown looked: the bright shade, and sharp.
  uint32_t brightShown = 0;
  int sharpShown = -1;
  int openedWidth = -1;  // the kept size the window was opened with
  bool readFails = false;
};
Played played;

TraxelWindow* fakeOpen(const TraxelWindowOptions* options, char*, uint32_t) {
  played.title = options->title;
  played.openedWidth = options->width;
  static int window;
  return reinterpret_cast<TraxelWindow*>(&window);
}
int32_t fakeShow(TraxelWindow*, const TraxelWindowPicture* picture, const TraxelWindowBand*, int32_t count) {
  if (picture->bits == nullptr || count < 1) return TRAXEL_WINDOW_FAILED;
  ++played.shows;
  played.brightShown = picture->shades != nullptr ? picture->shades[0xFF] : 0xFFFFFF;
  played.sharpShown = picture->sharp;
  return TRAXEL_WINDOW_OK;
}
int32_t fakeWait(TraxelWindow*, int32_t, TraxelWindowEvent* events, int32_t capacity) {
  if (played.lostAtWait) return TRAXEL_WINDOW_LOST;
  if (played.next == played.batches.size()) {
    events[0] = {TRAXEL_WINDOW_CLOSED, 0, 0, 0, 0};
    return 1;
  }
  int32_t count = 0;
  for (const TraxelWindowEvent& event : played.batches[played.next]) {
    if (count < capacity) events[count++] = event;
  }
  ++played.next;
  return count;
}
void fakeBeep(TraxelWindow*, int32_t, double) {}
void fakeWake(TraxelWindow*) {}
void fakeSetTitle(TraxelWindow*, const char* title) { played.titles.push_back(title); }
// The picture as shown: 3 x 2 pixels in the bright shade of the monitor
// given, and two others, written as a PNG.
constexpr int kShownWidth = 3;
constexpr int kShownHeight = 2;
std::vector<uint32_t> shownPixels(const TraxelWindowPicture& picture) {
  const uint32_t bright = picture.shades != nullptr ? picture.shades[0xFF] : 0xFFFFFF;
  return {bright, 0x000000, 0x123456, 0x000000, bright, 0xFEDCBA};
}
int32_t fakeSavePicture(TraxelWindow*, const TraxelWindowPicture* picture, int32_t fd, char* error,
                        uint32_t errorSize) {
  if (played.readFails) {
    std::snprintf(error, errorSize, "cannot read the picture from the window");
    return TRAXEL_WINDOW_FAILED;
  }
  std::vector<uint8_t> bytes;
  for (const uint32_t pixel : shownPixels(*picture)) {
    bytes.insert(bytes.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                               static_cast<uint8_t>(pixel)});
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kShownWidth;
  image.height = kShownHeight;
  image.format = PNG_FORMAT_RGB;
  FILE* file = fdopen(dup(fd), "wb");
  const bool written = file != nullptr && png_image_write_to_stdio(&image, file, 0, bytes.data(), 0, nullptr) != 0;
  if (file != nullptr) std::fclose(file);
  return written ? TRAXEL_WINDOW_OK : TRAXEL_WINDOW_FAILED;
}
// The pixels of a PNG file; empty when it is none.
std::vector<uint32_t> pngPixels(const std::string& path, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    pixels.push_back(uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  }
  return pixels;
}
int32_t fakePlace(TraxelWindow*, int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t* fullScreen) {
  *x = 10;
  *y = 20;
  *width = 800;
  *height = 600;
  *fullScreen = 0;
  return TRAXEL_WINDOW_OK;
}
void fakeClose(TraxelWindow*) { played.closedByProgram = true; }

constexpr TraxelWindowInterface kFake = {TRAXEL_WINDOW_INTERFACE_VERSION, &fakeOpen, &fakeShow, &fakeWait, &fakeBeep,
                                         &fakeWake, &fakeSetTitle, &fakeSavePicture, &fakePlace, &fakeClose};

const TraxelWindowInterface* fakeModule(uint32_t version) {
  return version == TRAXEL_WINDOW_INTERFACE_VERSION ? &kFake : nullptr;
}
const TraxelWindowInterface* moduleOfAnotherVersion(uint32_t) { return nullptr; }

// Types every key it is given into its screen until the window ends it.
std::vector<pc::Key> typed;
void typist(pc::Pc& pc) {
  pc.screen().setMode(pc::video::colourText80);
  for (;;) {
    typed.push_back(pc.waitKey());
    pc.screen().putChar(typed.back().ch);
  }
}
const pc::Program kTypist = {"typist", "Typist", &typist};

struct WindowRun {
  int status;
  std::string errors;
  std::string log;
};

// The person's folders for a run: the settings and the pictures, under
// the test's own folder (kept across the runs of one test).
std::filesystem::path personsFolder() {
  static std::filesystem::path folder;
  static std::string test;
  const std::string now = testing::UnitTest::GetInstance()->current_test_info()->name();
  if (now != test) {
    test = now;
    folder = testing_support::freshDirectory("person");
  }
  return folder;
}

const char* routeOfTypist() { return "A:ROUTE_1"; }

WindowRun runInFakeWindow(TraxelWindowInterfaceOf module, host::HostOptions options = {}) {
  const auto dir = testing_support::freshDirectory("window-boundary");
  const auto person = personsFolder();
  setenv("XDG_CONFIG_HOME", (person / "config").c_str(), 1);
  setenv("XDG_PICTURES_DIR", (person / "pictures").c_str(), 1);
  options.logFile = (dir / "log.txt").string();
  host::Session session(options, kTypist);
  session.setRouteName(&routeOfTypist);
  typed.clear();
  testing::internal::CaptureStderr();
  const int status = host::runWindow(session, module);
  return {status, testing::internal::GetCapturedStderr(), testing_support::readFile(dir / "log.txt")};
}

TEST(WindowBoundary, AModuleOfAnotherVersionIsNoDisplay) {
  played = {};
  const WindowRun run = runInFakeWindow(&moduleOfAnotherVersion);
  EXPECT_EQ(run.status, pc::kExitHostFault);
  EXPECT_EQ(run.errors,
            "typist: no display to open a window on (the window module has no interface of this version); "
            "run headless with --keys FILE\n");
  EXPECT_EQ(played.shows, 0);
}

// A lost display is a status the module returns, never an exception or a
// jump through its frames: the program ends at its wait point as when its
// window is closed, with a host fault's status and one line.
TEST(WindowBoundary, ALostDisplayEndsTheProgramInItsOwnFrames) {
  played = {};
  played.lostAtWait = true;
  const WindowRun run = runInFakeWindow(&fakeModule);
  EXPECT_EQ(run.status, pc::kExitHostFault);
  EXPECT_EQ(run.errors, "typist: the display was lost\n");
  EXPECT_NE(run.log.find("display lost\nexit 2\n"), std::string::npos) << run.log;
  EXPECT_EQ(played.title, "Typist");
  EXPECT_EQ(played.shows, 1);  // the first picture, before the wait
  EXPECT_TRUE(played.closedByProgram);
}

// Keys come as the PC's codes or as typed characters (which become the
// keys that type them on the PC), a close as an event; the program takes
// the keys at its wait points, its echo is shown, and it ends normally.
TEST(WindowBoundary, KeysAndACloseFromTheModule) {
  played = {};
  played.batches = {{{TRAXEL_WINDOW_TEXT, 'h', 0, 0, 0},
                     {TRAXEL_WINDOW_TEXT, 'i', 0, 1, 0},  // a repeat while 'h' waits: dropped
                     {TRAXEL_WINDOW_KEY, 0, pc::scan::f1, 0, 0}},
                    {{TRAXEL_WINDOW_CLOSED, 0, 0, 0, 0}}};
  const WindowRun run = runInFakeWindow(&fakeModule);
  EXPECT_EQ(run.status, pc::kExitNormal);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.log.find("window closed\nexit 0\n"), std::string::npos) << run.log;
  EXPECT_EQ(typed, (std::vector<pc::Key>{pc::keyForCharacter('h'), pc::functionKey(1)}));
  EXPECT_EQ(played.shows, 2);  // the first picture, and the keys' echo
  EXPECT_TRUE(played.closedByProgram);
}

constexpr TraxelWindowEvent command(int which) { return {TRAXEL_WINDOW_COMMAND, static_cast<uint8_t>(which), 0, 0, 0}; }

std::vector<std::string> logLines(const std::string& log, const std::string& start) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < log.size()) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    if (line.rfind(start, 0) == 0) out.push_back(line);
    at = end == std::string::npos ? log.size() : end + 1;
  }
  return out;
}

// The window's own keys change how time runs and how the picture looks,
// say so in the title, and reach no program; the program's keys go on.
TEST(WindowBoundary, TheWindowsOwnKeysChangeTimeAndLookAndReachNoProgram) {
  played = {};
  played.batches = {{command(TRAXEL_WINDOW_MONITOR)},
                    {command(TRAXEL_WINDOW_PIXELS), {TRAXEL_WINDOW_TEXT, 'a', 0, 0, 0}},
                    {command(TRAXEL_WINDOW_FASTER), command(TRAXEL_WINDOW_FASTER)},
                    {command(TRAXEL_WINDOW_PAUSE)},
                    {command(TRAXEL_WINDOW_STEP), {TRAXEL_WINDOW_TEXT, 'b', 0, 0, 0}},
                    {command(TRAXEL_WINDOW_PAUSE), command(TRAXEL_WINDOW_FASTER), command(TRAXEL_WINDOW_FASTER)}};
  const WindowRun run = runInFakeWindow(&fakeModule);
  EXPECT_EQ(run.status, pc::kExitNormal);
  EXPECT_EQ(typed, (std::vector<pc::Key>{pc::keyForCharacter('a'), pc::keyForCharacter('b')}));
  const std::vector<std::string> expected = {
      "time running speed 1 look green smooth", "time running speed 1 look green sharp",
      "time running speed 2 look green sharp",  "time running speed 4 look green sharp",
      "time paused speed 4 look green sharp",   "time paused speed 4 look green sharp",
      "time running speed 4 look green sharp",  "time running speed 8 look green sharp",
      "time running speed 1 look green sharp"};
  EXPECT_EQ(logLines(run.log, "time "), expected);
  EXPECT_EQ(played.brightShown, host::monitorColours(host::Monitor::green).bright);
  EXPECT_EQ(played.sharpShown, 1);
  const auto titled = [&](const std::string& title) {
    return std::find(played.titles.begin(), played.titles.end(), title) != played.titles.end();
  };
  EXPECT_TRUE(titled("Typist - green monitor")) << testing::PrintToString(played.titles);
  EXPECT_TRUE(titled("Typist - 4 times speed, paused - sharp pixels")) << testing::PrintToString(played.titles);
  EXPECT_TRUE(titled("Typist - 8 times speed - sharp pixels")) << testing::PrintToString(played.titles);
}

// Settings kept: what the keys chose and the window's place are there at
// the next start; an option goes first for its run and is not kept; a
// damaged file gives one line and the defaults, and is left as it was.
TEST(WindowBoundary, TheLookAndPlaceAreKeptAndAnOptionIsForOneRun) {
  played = {};
  played.batches = {{command(TRAXEL_WINDOW_MONITOR), command(TRAXEL_WINDOW_MONITOR), command(TRAXEL_WINDOW_PIXELS)}};
  EXPECT_EQ(runInFakeWindow(&fakeModule).errors, "");
  const std::filesystem::path file = personsFolder() / "config" / "traxel" / "settings";
  host::KeptSettings kept;
  std::string fault;
  ASSERT_TRUE(host::parseSettings(testing_support::readFile(file), kept, fault)) << fault;
  EXPECT_EQ(kept, (host::KeptSettings{host::Monitor::amber, host::Pixels::sharp, {10, 20, 800, 600}}));

  played = {};  // the next run: no keys
  EXPECT_EQ(runInFakeWindow(&fakeModule).errors, "");
  EXPECT_EQ(played.brightShown, host::monitorColours(host::Monitor::amber).bright);
  EXPECT_EQ(played.sharpShown, 1);
  EXPECT_EQ(played.openedWidth, 800);

  played = {};
  host::HostOptions options;
  options.monitor = host::Monitor::white;
  options.pixels = host::Pixels::smooth;
  EXPECT_EQ(runInFakeWindow(&fakeModule, options).errors, "");
  EXPECT_EQ(played.brightShown, host::monitorColours(host::Monitor::white).bright);
  EXPECT_EQ(played.sharpShown, 0);
  ASSERT_TRUE(host::parseSettings(testing_support::readFile(file), kept, fault)) << fault;
  EXPECT_EQ(kept.monitor, host::Monitor::amber) << "the option was for its run only";
  EXPECT_EQ(kept.pixels, host::Pixels::sharp);

  const std::string damaged = "monitor = amber\npixels = fuzzy\n";
  { std::ofstream(file) << damaged; }
  played = {};
  const WindowRun run = runInFakeWindow(&fakeModule);
  EXPECT_EQ(run.status, pc::kExitNormal);
  EXPECT_EQ(run.errors, "typist: the settings file " + file.string() +
                            " is damaged (line 2: pixels are smooth or sharp, not 'fuzzy'); using the defaults\n");
  EXPECT_EQ(played.brightShown, 0xFFFFFFu);
  EXPECT_EQ(played.sharpShown, 0);
  EXPECT_EQ(testing_support::readFile(file), damaged) << "a person's file is left for them to mend";
}

// A saved picture is a new PNG in the pictures folder, named after the
// program, the route and the time, that decodes to the picture as the
// window showed it; the title says where. One that cannot be written is
// said, and the program goes on.
TEST(WindowBoundary, APictureIsSavedAsShownOrTheFaultIsSaid) {
  played = {};
  const std::filesystem::path pictures = personsFolder() / "pictures";
  std::filesystem::create_directories(pictures);
  played.batches = {{command(TRAXEL_WINDOW_MONITOR), command(TRAXEL_WINDOW_SAVE_PICTURE)},
                    {command(TRAXEL_WINDOW_SAVE_PICTURE), {TRAXEL_WINDOW_TEXT, 'k', 0, 0, 0}}};
  const WindowRun run = runInFakeWindow(&fakeModule);
  EXPECT_EQ(run.status, pc::kExitNormal);
  EXPECT_EQ(run.errors, "");
  std::vector<std::filesystem::path> saved;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) saved.push_back(entry.path());
  std::sort(saved.begin(), saved.end());
  ASSERT_EQ(saved.size(), 2u) << "two pictures, neither written over the other";
  const uint32_t green = host::monitorColours(host::Monitor::green).bright;
  for (const auto& path : saved) {
    EXPECT_EQ(path.filename().string().rfind("traxel-typist-ROUTE1-", 0), 0u) << path;
    EXPECT_EQ(path.extension(), ".png");
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = pngPixels(path.string(), width, height);
    EXPECT_EQ(width, kShownWidth);
    EXPECT_EQ(height, kShownHeight);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{green, 0x000000, 0x123456, 0x000000, green, 0xFEDCBA}));
  }
  const auto said = std::find_if(played.titles.begin(), played.titles.end(), [&](const std::string& title) {
    return title.find("Typist - picture saved as " + pictures.string() + "/traxel-typist-ROUTE1-") == 0;
  });
  EXPECT_NE(said, played.titles.end()) << testing::PrintToString(played.titles);
  EXPECT_EQ(logLines(run.log, "picture ").size(), 2u);

  // A folder that is not there, and a window that cannot be read.
  std::filesystem::remove_all(pictures);
  played = {};
  played.batches = {{command(TRAXEL_WINDOW_SAVE_PICTURE), {TRAXEL_WINDOW_TEXT, 'k', 0, 0, 0}}};
  const WindowRun missing = runInFakeWindow(&fakeModule);
  EXPECT_EQ(missing.status, pc::kExitNormal);
  EXPECT_EQ(missing.errors, "typist: cannot save the picture in " + pictures.string() + ": No such file or directory\n");
  EXPECT_EQ(typed, std::vector<pc::Key>{pc::keyForCharacter('k')}) << "the program goes on";
  EXPECT_NE(std::find(played.titles.begin(), played.titles.end(),
                      "Typist - cannot save the picture in " + pictures.string() + ": No such file or directory"),
            played.titles.end());
  std::filesystem::create_directories(pictures);
  played = {};
  played.readFails = true;
  played.batches = {{command(TRAXEL_WINDOW_SAVE_PICTURE)}};
  const WindowRun unread = runInFakeWindow(&fakeModule);
  EXPECT_EQ(unread.errors.rfind("typist: cannot save the picture as " + pictures.string(), 0), 0u) << unread.errors;
  EXPECT_NE(unread.errors.find(": cannot read the picture from the window\n"), std::string::npos) << unread.errors;
  EXPECT_TRUE(std::filesystem::is_empty(pictures)) << "nothing left";
}

}  // namespace
