// The window module's boundary, from the program's side: a module is only
// a table of plain C functions of a version, so a module of another
// version is refused in one line, and what the module answers (a close, a
// lost display, the keys typed) ends or drives the program as the window
// host says. The module here is played by plain functions, without a
// display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
};
Played played;

TraxelWindow* fakeOpen(const TraxelWindowOptions* options, char*, uint32_t) {
  played.title = options->title;
  static int window;
  return reinterpret_cast<TraxelWindow*>(&window);
}
int32_t fakeShow(TraxelWindow*, const TraxelWindowPicture* picture, const TraxelWindowBand*, int32_t count) {
  if (picture->bits == nullptr || count < 1) return TRAXEL_WINDOW_FAILED;
  ++played.shows;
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
void fakeSetTitle(TraxelWindow*, const char*) {}
void fakeClose(TraxelWindow*) { played.closedByProgram = true; }

constexpr TraxelWindowInterface kFake = {TRAXEL_WINDOW_INTERFACE_VERSION, &fakeOpen, &fakeShow, &fakeWait, &fakeBeep,
                                         &fakeWake, &fakeSetTitle, &fakeClose};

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

WindowRun runInFakeWindow(TraxelWindowInterfaceOf module) {
  const auto dir = testing_support::freshDirectory("window-boundary");
  host::HostOptions options;
  options.logFile = (dir / "log.txt").string();
  host::Session session(options, kTypist);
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

}  // namespace
