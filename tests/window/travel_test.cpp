// Runs and layouts that travel, in a real window worked with xdotool: a run
// saved with --save-keys plays back headless to the same recording, frame
// for frame; a share link opened with --open is stored and loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "support/test_host.h"
#include "window/display.h"
#include "window/window_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kRunner = std::string(TRAXEL_RUNNER);
const std::string kRunnerTitle = "TRAXEL Railroad";

// Runs the runner headless in dir on a key script file and more options;
// its exit status.
int runHeadless(const fs::path& dir, const fs::path& keys, const std::vector<std::string>& more = {}) {
  std::vector<std::string> argv = {kRunner, "--keys", keys.string()};
  argv.insert(argv.end(), more.begin(), more.end());
  window_testing::Child child = window_testing::startProcess(
      argv, {{"ASAN_OPTIONS", ""}}, (dir / "headless-out.txt").string(), (dir / "headless-err.txt").string(),
      dir.string());
  return window_testing::waitForExit(child, 60s);
}

// A link of the one table of share links.
std::string tableLink(const std::string& what) {
  std::ifstream in(std::string(TRAXEL_SOURCE_DIR) + "/tests/support/share_links.txt");
  for (std::string line; std::getline(in, line);) {
    if (line == "what: " + what && std::getline(in, line)) return line.substr(std::string("link: ").size());
  }
  return {};
}

class RunsThatTravel : public window_testing::WindowSession {
 protected:
  // Copies the demo route NAME.RR (the build makes it) into dir.
  void copyDemoRoute(const std::string& name, const fs::path& dir) {
    const fs::path route = fs::path(TRAXEL_DEMO_ROUTES_DIR) / name;
    ASSERT_TRUE(fs::exists(route)) << "the build did not make the demo route " << route;
    fs::create_directories(dir);
    fs::copy_file(route, dir / name, fs::copy_options::overwrite_existing);
  }
};

TEST_F(RunsThatTravel, ASavedRunPlaysBackHeadlessToTheSameRecording) {
  copyDemoRoute("MAINLINE.RR", dir_);
  const fs::path run = dir_ / "run.keys";
  const fs::path inWindow = dir_ / "window.gif";
  ASSERT_TRUE(startWindow({kRunner, "--save-keys", run.string(), "--record", inWindow.string()}, kRunnerTitle));
  // Keys at the menu, then while trains run (at most one taken a tick, the
  // rest waiting), with pauses a person makes.
  ASSERT_TRUE(display_->keys({"shift+r"}));
  ASSERT_TRUE(display_->type("MAINLINE"));
  ASSERT_TRUE(display_->keys({"Return"}));
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(display_->keys({"F1", "F1", "F2"}, 5));
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(display_->keys({"shift+a", "F1"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(display_->keys({"Escape"}));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(display_->keys({"shift+q"}));
  ASSERT_EQ(waitForEnd(), 0);

  // The keys as typed, each after the hold that brings it to its tick.
  const std::string script = testing_support::readFile(run);
  EXPECT_EQ(std::regex_replace(script, std::regex("<tick [0-9]+>|\n"), ""), "RMAINLINE<Enter><F1><F1><F2>A<F1><Esc>Q")
      << script;
  EXPECT_NE(script.find("<tick "), std::string::npos) << script;

  const fs::path headless = dir_ / "headless";
  copyDemoRoute("MAINLINE.RR", headless);
  const fs::path replayed = headless / "replay.gif";
  ASSERT_EQ(runHeadless(headless, run, {"--record", replayed.string()}), 0)
      << testing_support::readFile(headless / "headless-err.txt");
  const std::string window = testing_support::readFile(inWindow);
  ASSERT_GT(window.size(), 1000u);
  // The same frames at the same ticks: the very same file.
  EXPECT_TRUE(window == testing_support::readFile(replayed)) << "the recordings differ; the run:\n" << script;
}

TEST_F(RunsThatTravel, AShareLinkIsStoredAndLoadedInTheWindow) {
  const std::string link = tableLink("a layout");
  ASSERT_FALSE(link.empty());
  // The screen after loading FIGURE8, headless.
  const fs::path headless = dir_ / "headless";
  copyDemoRoute("FIGURE8.RR", headless);
  {
    std::ofstream(headless / "load.keys") << "RFIGURE8<Enter><snap loaded><Esc>Q";
  }
  ASSERT_EQ(runHeadless(headless, headless / "load.keys"), 0);
  const std::string loaded = testing_support::readFile(headless / "loaded.pbm");
  ASSERT_FALSE(loaded.empty());

  const fs::path run = dir_ / "run.keys";
  ASSERT_TRUE(startWindow({kRunner, "--open", link, "--save-keys", run.string()}, kRunnerTitle));
  std::string seen;
  EXPECT_TRUE(windowShows(loaded, seen)) << "the route of the link loaded";
  ASSERT_TRUE(display_->keys({"Escape", "shift+q"}));
  EXPECT_EQ(waitForEnd(), 0);
  EXPECT_EQ(testing_support::readFile(dir_ / "FIGURE8.RR"), testing_support::readFile(headless / "FIGURE8.RR"));
  EXPECT_EQ(testing_support::readFile(dir_ / "stderr.txt"), "runner: FIGURE8.RR is stored in ..\n");
  // The keys that loaded it are the run's first.
  EXPECT_EQ(testing_support::readFile(run).rfind("RFIGURE8<Enter>", 0), 0u) << testing_support::readFile(run);
}

TEST_F(RunsThatTravel, AReplayLinkPlaysItsRunInTheWindowAsTheHeadlessRunnerDoes) {
  const std::string link = tableLink("a run with its layout");
  ASSERT_FALSE(link.empty());
  // A different FIGURE8.RR in the route folder never stands in for the link's.
  { std::ofstream(dir_ / "FIGURE8.RR") << "the user's own"; }
  const fs::path inWindow = dir_ / "window.gif";
  ASSERT_TRUE(startWindow({kRunner, "--open", link, "--record", inWindow.string()}, kRunnerTitle));
  // The run ends with Q: the runner ends by itself, no key of the person's.
  EXPECT_EQ(waitForEnd(), 0) << testing_support::readFile(dir_ / "stderr.txt");
  EXPECT_EQ(testing_support::readFile(dir_ / "FIGURE8.RR"), "the user's own");

  const fs::path headless = dir_ / "headless";
  copyDemoRoute("FIGURE8.RR", headless);
  fs::copy_file(dir_ / "FIGURE82.keys", headless / "run.keys");
  const fs::path replayed = headless / "replay.gif";
  ASSERT_EQ(runHeadless(headless, headless / "run.keys", {"--record", replayed.string()}), 0);
  const std::string window = testing_support::readFile(inWindow);
  ASSERT_GT(window.size(), 1000u);
  EXPECT_TRUE(window == testing_support::readFile(replayed)) << "the recordings differ";
}

}  // namespace
