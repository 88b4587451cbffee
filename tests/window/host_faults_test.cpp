// How the window host meets a hostile host: no display a person can see,
// the display lost while running, stop signals from the terminal or the
// system, a machine without sound. Each ends the program as closing its
// window does, or goes on quietly, and says so where a person looks.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "support/test_host.h"
#include "window/display.h"
#include "window/probe.h"
#include "window/window_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using window_testing::lines;

const std::string kBuilder = std::string(TRAXEL_BUILDER);
const std::string kRunner = std::string(TRAXEL_RUNNER);

// Without any display, in the environment a user has over ssh or in a
// service (no DISPLAY, no WAYLAND_DISPLAY, no driver forced): SDL would
// fall back to a driver that shows nothing, and the program would wait for
// ever in a window nobody sees.
TEST(WindowHost, WithoutADisplayTheProgramsNameTheKeyScriptOption) {
  const auto dir = testing_support::freshDirectory("window-no-display");
  for (const std::string& program : {kBuilder, kRunner, window_testing::selfPath()}) {
    std::vector<std::string> argv = {program};
    if (program == window_testing::selfPath()) argv = {program, "--probe", "keys"};
    window_testing::Child child = window_testing::startProcess(
        argv, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}},
        (dir / "out.txt").string(), (dir / "err.txt").string(), dir.string());
    EXPECT_EQ(window_testing::waitForExit(child, 20s), 2) << program;
    const std::vector<std::string> err = lines(testing_support::readFile(dir / "err.txt"));
    ASSERT_EQ(err.size(), 1u) << program << ": " << testing_support::readFile(dir / "err.txt");
    EXPECT_NE(err[0].find("--keys"), std::string::npos) << err[0];
  }
}

// A driver that shows nothing is used when it is named on purpose (a test
// rig may want one); such a program runs until it is stopped.
TEST(WindowHost, AnInvisibleDriverNamedOnPurposeIsUsed) {
  const auto dir = testing_support::freshDirectory("window-invisible-driver");
  for (const char* driver : {"offscreen", "dummy"}) {
    const std::string log = (dir / (std::string(driver) + ".log")).string();
    window_testing::Child child = window_testing::startProcess(
        {window_testing::selfPath(), "--probe", "keys", "--log", log},
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", driver}, {"ASAN_OPTIONS", "detect_leaks=0"}},
        (dir / "out.txt").string(), (dir / "err.txt").string(), dir.string());
    // The probe has started and waits for a key.
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
      started = testing_support::readFile(log).find("mode 3") != std::string::npos;
      if (!started) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(started) << driver << ": " << testing_support::readFile(dir / "err.txt");
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(window_testing::stillRunning(child)) << driver;
    kill(child.pid, SIGTERM);
    EXPECT_EQ(window_testing::waitForExit(child, 10s), pc::kExitBySignal + SIGTERM) << driver;
  }
}

class WindowFaults : public window_testing::WindowSession {
 protected:
  std::string log() const { return (dir_ / "log.txt").string(); }
  bool startProbe(const std::string& probe, const std::map<std::string, std::string>& env = {}) {
    return startWindow({window_testing::selfPath(), "--probe", probe, "--log", log()},
                       "Traxel window probe: " + probe, env);
  }
  std::vector<std::string> logLines() const { return lines(testing_support::readFile(log())); }
  std::string errors() const { return testing_support::readFile(dir_ / "stderr.txt"); }
};

struct StopSignal {
  int number;
  const char* name;
};
const StopSignal kStopSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// Ctrl+C in the terminal (SIGINT), a system's stop (SIGTERM) and a closed
// terminal (SIGHUP) end the program as closing its window does, with
// 128 + the signal's number: while it sleeps waiting for a key, and while
// it runs the tick.
TEST_F(WindowFaults, StopSignalsEndTheProgramWithTheirStatus) {
  for (const char* probe : {"keys", "ticks"}) {
    for (const StopSignal& signal : kStopSignals) {
      SCOPED_TRACE(std::string(probe) + ", " + signal.name);
      fs::remove(log());
      ASSERT_TRUE(startProbe(probe));
      std::this_thread::sleep_for(300ms);
      kill(child_.pid, signal.number);
      EXPECT_EQ(waitForEnd(10s), pc::kExitBySignal + signal.number);
      const std::vector<std::string> logged = logLines();
      ASSERT_GE(logged.size(), 2u);
      EXPECT_EQ(logged[logged.size() - 2], "signal " + std::to_string(signal.number));
      EXPECT_EQ(logged.back(), "exit " + std::to_string(pc::kExitBySignal + signal.number));
      EXPECT_EQ(errors(), "");
    }
  }
}

// The X server gone: one line says so, the status is a host fault's, and
// the program ends as when its window is closed.
TEST_F(WindowFaults, LosingTheDisplayEndsTheProgramWithAHostFault) {
  ASSERT_TRUE(startProbe("ticks"));
  std::this_thread::sleep_for(300ms);
  display_->stopServer();
  EXPECT_EQ(waitForEnd(10s), pc::kExitHostFault);
  const std::vector<std::string> err = lines(errors());
  ASSERT_EQ(err.size(), 1u) << errors();
  EXPECT_EQ(err[0], "probe: the display was lost");
  const std::vector<std::string> logged = logLines();
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2], "display lost");
  EXPECT_EQ(logged.back(), "exit 2");
}

// The display lost while the program works between two wait points (the
// builder saving its route): the work ends, and then the loss is said in
// one line, with a host fault's status; nothing aborts on the way out.
TEST_F(WindowFaults, LosingTheDisplayBetweenWaitPointsIsSaidAfterTheWork) {
  ASSERT_TRUE(startProbe("work"));
  ASSERT_TRUE(display_->keys({"x"}));
  ASSERT_TRUE(waitForFile(log(), [](const std::string& text) { return text.find("working") != std::string::npos; }));
  display_->stopServer();
  EXPECT_EQ(waitForEnd(10s), pc::kExitHostFault);
  const std::vector<std::string> err = lines(errors());
  ASSERT_EQ(err.size(), 1u) << errors();
  EXPECT_EQ(err[0], "probe: the display was lost");
  const std::string logged = testing_support::readFile(log());
  EXPECT_NE(logged.find("worked\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("display lost\n"), std::string::npos) << logged;
}

// Another client destroys the window (xdotool windowclose, a window
// manager's force close): the program ends as when its window is closed,
// with no X error on the terminal and not with a file failure's status.
TEST_F(WindowFaults, AWindowDestroyedFromOutsideEndsAsAClosedOne) {
  struct Case {
    const char* probe;     // waiting for a key, or drawing every tick
    const char* renderer;  // SDL_RENDER_DRIVER: the framebuffer, or OpenGL (a window made anew)
  } const cases[] = {{"keys", ""}, {"trains", ""}, {"keys", "opengl"}, {"trains", "opengl"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.probe) + ", renderer '" + c.renderer + "'");
    fs::remove(log());
    ASSERT_TRUE(startProbe(c.probe, {{"SDL_RENDER_DRIVER", c.renderer}}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(display_->destroyWindow(window_));
    EXPECT_EQ(waitForEnd(10s), 0);
    EXPECT_EQ(errors(), "");
    const std::vector<std::string> logged = logLines();
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged[logged.size() - 2], "window closed");
    EXPECT_EQ(logged.back(), "exit 0");
  }
}

// Started from the applications menu (no terminal at all), a program that
// cannot start shows why in a message box as well as on standard error:
// nobody reads the standard error of a program started from a menu.
TEST_F(WindowFaults, AFailureToStartWithoutATerminalIsShownInAMessageBox) {
  // A route folder that cannot be made: its parent is a file.
  std::ofstream(dir_ / "blocked") << "a file";
  // setsid: a session of its own, without a controlling terminal.
  std::map<std::string, std::string> environment = display_->environment();
  environment["XDG_DATA_HOME"] = (dir_ / "blocked").string();
  child_ = window_testing::startProcess({"/usr/bin/setsid", kRunner, "--home"}, environment,
                                        (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string(), dir_.string());
  ASSERT_GT(child_.pid, 0);
  const unsigned long box = display_->findTitledWindow("TRAXEL Railroad: cannot start");
  EXPECT_NE(box, 0u) << "no message box: " << errors();
  EXPECT_TRUE(window_testing::stillRunning(child_)) << "the program did not wait for the box to be read";
  if (box != 0) {
    EXPECT_TRUE(display_->closeWindow(box));
  }
  EXPECT_EQ(waitForEnd(10s), pc::kExitHostFault);
  const std::vector<std::string> err = lines(errors());
  ASSERT_EQ(err.size(), 1u) << errors();
  EXPECT_EQ(err[0].rfind("runner: cannot make the route folder", 0), 0u) << err[0];
}

// A machine without sound plays nothing and says nothing on the terminal,
// in the environment a user has here (no sound card, no sound server) and
// with a sound driver that is not there; the event log tells why.
TEST_F(WindowFaults, WithoutSoundTheBeepIsSilentAndQuiet) {
  for (const char* driver : {"", "no-such-sound-driver"}) {
    SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + driver);
    fs::remove(log());
    ASSERT_TRUE(startProbe("keys", {{"SDL_AUDIODRIVER", driver}}));
    ASSERT_TRUE(display_->keys({"b", "x"}));
    ASSERT_TRUE(waitForFile(log(), [](const std::string& text) { return text.find("key 120 45") != std::string::npos; }));
    const std::string logged = testing_support::readFile(log());
    EXPECT_NE(logged.find("key 98 48\nbeep 800 4\n"), std::string::npos) << logged;
    EXPECT_EQ(endByClosing(), 0);
    EXPECT_EQ(errors(), "") << "the terminal got the sound system's complaints";
    if (logged.find("sound: none") == std::string::npos) {
      // A machine with a sound device: nothing to tell.
      EXPECT_EQ(logged.find("sound: "), std::string::npos) << logged;
    }
  }
}

}  // namespace
