// A test fixture that runs one program in a window on its own virtual
// display: start it, work it with keys, watch its screen and its log,
// and close it. Skipped, with the reason, where Xvfb cannot start.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window/display.h"

namespace window_testing {

std::vector<std::string> lines(const std::string& text);

class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts argv (argv[0] a path) in dir_ and waits for its window, titled
  // title, to show; gives it the keyboard.
  bool startWindow(const std::vector<std::string>& argv, const std::string& title,
                   const std::map<std::string, std::string>& env = {});

  // Waits until the file's content makes done true.
  bool waitForFile(const std::filesystem::path& path, const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Takes screenshots until the screen seen in the window is expectedPbm.
  bool windowShows(const std::string& expectedPbm, std::string& seen,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Asks the window to close; the program's exit status.
  int endByClosing();
  // Waits for the program to end by itself; its exit status.
  int waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  std::unique_ptr<VirtualDisplay> display_;
  std::filesystem::path dir_;  // the test's own directory, the program's working directory
  Child child_;
  unsigned long window_ = 0;
};

}  // namespace window_testing
