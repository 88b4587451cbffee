// The builder and the runner in real windows, worked with xdotool as a
// person works them, checked against the same keys run headless: the
// builder must write the same route file, the runner must show the same
// screens.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "support/test_host.h"
#include "window/display.h"
#include "window/window_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kBuilder = std::string(TRAXEL_BUILDER);
const std::string kRunner = std::string(TRAXEL_RUNNER);
const std::string kBuilderTitle = "TRAXEL Railroad Route Builder";
const std::string kRunnerTitle = "TRAXEL Railroad";

// Runs a program headless in dir on a key script; its exit status.
int runHeadless(const std::string& program, const fs::path& dir, const std::string& script,
                const std::vector<std::string>& more = {}) {
  {
    std::ofstream keys(dir / "keys.txt", std::ios::binary);
    keys << script;
  }
  std::vector<std::string> argv = {program, "--keys", (dir / "keys.txt").string()};
  argv.insert(argv.end(), more.begin(), more.end());
  window_testing::Child child = window_testing::startProcess(
      argv, {{"ASAN_OPTIONS", ""}}, (dir / "headless-out.txt").string(), (dir / "headless-err.txt").string(),
      dir.string());
  const int status = window_testing::waitForExit(child, 30s);
  fs::remove(dir / "keys.txt");
  fs::remove(dir / "headless-out.txt");
  fs::remove(dir / "headless-err.txt");
  return status;
}

// A line east along the top, a branch south-east from its middle (a
// switch) and train 1 on the line.
const std::string kYardScript =
    "xYard<Enter>"
    "D<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>"
    "U<Left><Left><Left><Left><Left>D<PgDn><PgDn><PgDn><PgDn><Right><Right><Right>:"
    "<Right><Right>1<Down><Down><Down>2:";

class ProgramWindow : public window_testing::WindowSession {};

TEST_F(ProgramWindow, BuilderWritesTheRouteFileTheKeyScriptWrites) {
  const fs::path headless = dir_ / "headless";
  fs::create_directories(headless);
  ASSERT_EQ(runHeadless(kBuilder, headless, kYardScript), 0);
  const std::string expected = testing_support::readFile(headless / "Yard.RR");
  ASSERT_FALSE(expected.empty());

  ASSERT_TRUE(startWindow({kBuilder}, kBuilderTitle));
  // The same layout from the keyboard: the name as typed, the keypad with
  // NumLock off, then on, then the cursor block, and ':' from text input.
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(display_->type("Yard"));
  ASSERT_TRUE(display_->keys({"Return", "shift+d"}));
  std::vector<std::string> keys(10, "KP_Right");
  ASSERT_TRUE(display_->keys(keys));
  ASSERT_TRUE(display_->keys({"shift+u", "Num_Lock"}));
  ASSERT_TRUE(display_->keys({"KP_4", "KP_4", "KP_4", "KP_4", "KP_4", "shift+d"}));
  ASSERT_TRUE(display_->keys({"KP_3", "KP_3", "KP_3", "KP_3", "Num_Lock"}));
  ASSERT_TRUE(display_->keys({"Right", "Right", "Right"}));
  ASSERT_TRUE(display_->type(":"));
  // Train placement: keypad 6 twice with NumLock off, train 1; keypad 2
  // three times with NumLock on, train 2 (not on track); ':'.
  ASSERT_TRUE(display_->keys({"KP_Right", "KP_Right", "1", "Num_Lock", "KP_2", "KP_2", "KP_2", "Num_Lock", "2"}));
  ASSERT_TRUE(display_->type(":"));
  EXPECT_EQ(waitForEnd(), 0);
  EXPECT_EQ(testing_support::readFile(dir_ / "Yard.RR"), expected);
}

TEST_F(ProgramWindow, ClosingTheBuilderInTheSketchIsEscAndKeepsTheOldRoute) {
  // A route of that name is there already; Esc in the sketch leaves it whole.
  ASSERT_EQ(runHeadless(kBuilder, dir_, kYardScript), 0);
  const std::string old = testing_support::readFile(dir_ / "Yard.RR");
  ASSERT_FALSE(old.empty());
  const fs::path headless = dir_ / "headless";
  fs::create_directories(headless);
  fs::copy_file(dir_ / "Yard.RR", headless / "Yard.RR");
  ASSERT_EQ(runHeadless(kBuilder, headless, "xYard<Enter>D<Right><Right><Down><Esc>"), 0);
  ASSERT_EQ(testing_support::readFile(headless / "Yard.RR"), old);

  ASSERT_TRUE(startWindow({kBuilder}, kBuilderTitle));
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(display_->type("Yard"));
  ASSERT_TRUE(display_->keys({"Return", "shift+d", "Right", "Right", "Down"}));
  std::this_thread::sleep_for(500ms);  // the moves are on the sketch
  EXPECT_EQ(endByClosing(), 0);
  // The files left are those Esc leaves: the old route, whole.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.is_regular_file() && e.path().extension() != ".txt") left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"Yard.RR"});
  EXPECT_EQ(testing_support::readFile(dir_ / "Yard.RR"), old);
}

TEST_F(ProgramWindow, RunnerShowsTheScreensTheKeyScriptShows) {
  // The demo route MAINLINE (the build makes it from routes/MAINLINE.keys);
  // the runner's screens on it, headless.
  const fs::path route = fs::path(TRAXEL_DEMO_ROUTES_DIR) / "MAINLINE.RR";
  ASSERT_TRUE(fs::exists(route)) << "the build did not make the demo route " << route;
  fs::copy_file(route, dir_ / "MAINLINE.RR");
  const fs::path snaps = dir_ / "snaps";
  fs::create_directories(snaps);
  const std::string a = (snaps / "a").string(), b = (snaps / "b").string(), c = (snaps / "c").string();
  // The runner works in dir_, where the snapshots' relative names start.
  ASSERT_EQ(runHeadless(kRunner, dir_, "RMAINLINE<Enter><snap snaps/a>A<snap snaps/b><Esc><snap snaps/c>Q"), 0);
  const std::string loaded = testing_support::readFile(a + ".pbm");
  const std::string thrown = testing_support::readFile(b + ".pbm");
  const std::string menu = testing_support::readFile(c + ".pbm");
  ASSERT_NE(loaded, thrown);

  ASSERT_TRUE(startWindow({kRunner, "--scale", "2"}, kRunnerTitle));
  std::string seen;
  ASSERT_TRUE(display_->keys({"shift+r"}));
  ASSERT_TRUE(display_->type("MAINLINE"));
  ASSERT_TRUE(display_->keys({"Return"}));
  EXPECT_TRUE(windowShows(loaded, seen)) << "the route drawn";
  ASSERT_TRUE(display_->keys({"shift+a"}));
  EXPECT_TRUE(windowShows(thrown, seen)) << "switch A thrown";
  ASSERT_TRUE(display_->keys({"Escape"}));
  EXPECT_TRUE(windowShows(menu, seen)) << "back at the menu";
  ASSERT_TRUE(display_->keys({"shift+q"}));
  EXPECT_EQ(waitForEnd(), 0);
}

TEST_F(ProgramWindow, ClosingTheRunnerWhileTrainsRunIsQ) {
  ASSERT_EQ(runHeadless(kBuilder, dir_, kYardScript), 0);
  ASSERT_TRUE(startWindow({kRunner, "--log", (dir_ / "log.txt").string()}, kRunnerTitle));
  ASSERT_TRUE(display_->keys({"shift+r"}));
  ASSERT_TRUE(display_->type("Yard"));
  ASSERT_TRUE(display_->keys({"Return", "F1"}));
  ASSERT_TRUE(waitForFile(dir_ / "log.txt", [](const std::string& log) {
    return log.find("tick hooked") != std::string::npos;
  }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(endByClosing(), 0);
  const std::vector<std::string> log = window_testing::lines(testing_support::readFile(dir_ / "log.txt"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "window closed");
  EXPECT_EQ(log.back(), "exit 0");
}

// With --describe the window says the menu once the program waits (the
// pause counted in ticks that the window lets pass for it), the route
// loaded and its switch thrown; F12 says the screen again, and never
// reaches the program.
TEST_F(ProgramWindow, RunnerDescribesWhatItShowsAndF12ReadsItAgain) {
  fs::copy_file(fs::path(TRAXEL_DEMO_ROUTES_DIR) / "FIGURE8.RR", dir_ / "FIGURE8.RR");
  const fs::path said = dir_ / "said.txt";
  ASSERT_TRUE(startWindow({kRunner, "--describe", said.string()}, kRunnerTitle));
  const auto count = [](const std::string& text, const std::string& line) {
    size_t n = 0;
    for (const std::string& each : window_testing::lines(text)) n += each == line ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(waitForFile(said, [&](const std::string& text) { return count(text, "Press \"Q\" key to quit") == 1; }));
  ASSERT_TRUE(display_->keys({"shift+r"}));
  ASSERT_TRUE(display_->type("FIGURE8"));
  ASSERT_TRUE(display_->keys({"Return"}));
  const std::string route = "Route FIGURE8: trains 1, 2; switches A, B";
  ASSERT_TRUE(waitForFile(said, [&](const std::string& text) { return count(text, route) == 1; }));
  ASSERT_TRUE(display_->keys({"shift+a"}));
  ASSERT_TRUE(waitForFile(said, [&](const std::string& text) { return count(text, "Switch A set to the right") == 1; }));
  ASSERT_TRUE(display_->keys({"F12"}));
  ASSERT_TRUE(waitForFile(said, [&](const std::string& text) { return count(text, route) == 2; }));
  ASSERT_TRUE(display_->keys({"Escape", "shift+q"}));
  EXPECT_EQ(waitForEnd(), 0);
  const std::vector<std::string> all = window_testing::lines(testing_support::readFile(said));
  // Read again: the route, its switches as they are set, its trains' speeds.
  const std::vector<std::string> again = {route, "Switch A set to the right", "Switch B set to the left",
                                          "Train 1 speed 0", "Train 2 speed 0"};
  const auto at = std::search(all.begin(), all.end(), again.begin(), again.end());
  EXPECT_NE(at, all.end()) << testing_support::readFile(said);
}

}  // namespace

namespace {

// A failure leaves its message on the screen (on DOS it stays at the
// prompt): the window stays until a key is pressed, then the program ends
// with the failure's status.
// The window's title then says that the program has ended and that a key
// closes it.
TEST_F(ProgramWindow, BuilderFailureMessageStaysUntilAKey) {
  ASSERT_TRUE(startWindow({kBuilder}, kBuilderTitle));
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(display_->type("a/b"));
  ASSERT_TRUE(display_->keys({"Return"}));
  EXPECT_TRUE(waitForFile(dir_ / "stderr.txt", [](const std::string& text) {
    return text.find("Bad file name") != std::string::npos;
  }));
  EXPECT_EQ(display_->findWindow(kBuilderTitle + " - ended: press a key to close", 5s), window_)
      << "the title does not say how to go on";
  ASSERT_TRUE(window_testing::stillRunning(child_)) << "the window closed at once";
  ASSERT_TRUE(display_->keys({"space"}));
  EXPECT_EQ(waitForEnd(), 1);
}

// The builder stopped in the sketch by a stop signal or by losing its
// display ends as closing its window does: the old route whole, no other
// file left; with 128 + the signal's number, or a host fault's status and
// one line saying why.
TEST_F(ProgramWindow, BuilderStoppedInTheSketchKeepsTheOldRoute) {
  struct Way {
    const char* name;
    int signal;  // 0: the display is lost
    int status;
    const char* error;
  } const ways[] = {
      {"SIGINT", SIGINT, pc::kExitBySignal + SIGINT, ""},
      {"SIGTERM", SIGTERM, pc::kExitBySignal + SIGTERM, ""},
      {"SIGHUP", SIGHUP, pc::kExitBySignal + SIGHUP, ""},
      {"display lost", 0, pc::kExitHostFault, "builder: the display was lost\n"},
  };
  ASSERT_EQ(runHeadless(kBuilder, dir_, kYardScript), 0);
  const std::string old = testing_support::readFile(dir_ / "Yard.RR");
  ASSERT_FALSE(old.empty());
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (way.signal == 0) {
      display_ = std::make_unique<window_testing::VirtualDisplay>();  // a display of its own to lose
      ASSERT_TRUE(display_->ready());
    }
    ASSERT_TRUE(startWindow({kBuilder}, kBuilderTitle));
    ASSERT_TRUE(display_->keys({"x"}));
    ASSERT_TRUE(display_->type("Yard"));
    ASSERT_TRUE(display_->keys({"Return", "shift+d", "Right", "Right", "Down"}));
    std::this_thread::sleep_for(500ms);  // the moves are on the sketch
    if (way.signal != 0) {
      kill(child_.pid, way.signal);
    } else {
      display_->stopServer();
    }
    EXPECT_EQ(waitForEnd(10s), way.status);
    EXPECT_EQ(testing_support::readFile(dir_ / "stderr.txt"), way.error);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.is_regular_file() && e.path().extension() != ".txt") left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"Yard.RR"});
    EXPECT_EQ(testing_support::readFile(dir_ / "Yard.RR"), old);
  }
}

}  // namespace
