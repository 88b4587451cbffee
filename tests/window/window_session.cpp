/*
 * Runs a program under test on a virtual X display and polls it from outside. SetUp makes the
 * display and directory that startWindow needs; startWindow then fills child_ and window_, which
 * the screenshot, closing and waiting calls use. File and screen checks poll against a
 * steady-clock deadline and report a timeout as false.
 */
#include "window/window_session.h"

#include <sstream>
#include <thread>

#include "support/test_host.h"

namespace window_testing {

using namespace std::chrono_literals;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b", and empty text gives
  // none.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void WindowSession::SetUp() {
  display_ = std::make_unique<VirtualDisplay>();
  // The skip returns from SetUp here, so dir_ stays unset; TearDown still runs, and its pid check
  // covers that case.
  if (!display_->ready()) GTEST_SKIP() << "no virtual X display, window tests skipped: " << display_->problem();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = testing_support::freshDirectory(std::string("window-") + info->test_suite_name() + "-" + info->name());
}

void WindowSession::TearDown() {
  if (child_.pid > 0) {
    display_->closeWindow(window_);
    waitForExit(child_, 5s);
  }
}

bool WindowSession::startWindow(const std::vector<std::string>& argv, const std::string& title,
                                const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> environment = display_->environment();
  // The person's settings and pictures are the test's own.
  environment["XDG_CONFIG_HOME"] = (dir_ / "config").string();
  environment["XDG_PICTURES_DIR"] = (dir_ / "pictures").string();
  // Applied last, so a caller's entry replaces the display's or the two directories above.
  for (const auto& [k, v] : env) environment[k] = v;
  child_ = startProcess(argv, environment, (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string(),
                        dir_.string());
  if (child_.pid <= 0) return false;
  window_ = display_->findWindow(title);
  if (window_ == 0) return false;
  return display_->focus(window_);
}

bool WindowSession::waitForFile(const std::filesystem::path& path,
                                const std::function<bool(const std::string&)>& done,
                                std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The deadline is tested before the read, so a zero timeout returns false without looking at the
  // file.
  while (std::chrono::steady_clock::now() < end) {
    if (done(testing_support::readFile(path))) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

bool WindowSession::windowShows(const std::string& expectedPbm, std::string& seen,
                                std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    Image image;
    std::string error;
    if (screenshot(display_->name(), window_, image, error)) {
      // seen keeps the latest successful screenshot after a timeout, and stays untouched if none
      // succeeded.
      seen = screenFromWindow(image);
      if (seen == expectedPbm) return true;
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

int WindowSession::endByClosing() {
  display_->closeWindow(window_);
  return waitForExit(child_, 10s);
}

int WindowSession::waitForEnd(std::chrono::milliseconds timeout) { return waitForExit(child_, timeout); }

}  // namespace window_testing
