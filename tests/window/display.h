// A virtual X display (Xvfb) for the window tests, and the tools that work
// a window on it as a person would: xdotool for keys, xwd for screenshots,
// the window manager's close request.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "x11_client.h"

namespace window_testing {

using x11_client::Child;
using x11_client::startProcess;
using x11_client::stillRunning;
using x11_client::waitForExit;

// Runs a command to its end; its exit status (-1 as above). out gets its output.
int runCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               std::string* out = nullptr, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// An Xvfb server of its own, on a free display number.
class VirtualDisplay {
 public:
  VirtualDisplay(int width = 1600, int height = 1200);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ready() const { return !name_.empty(); }
  // Why it could not start (for the skip message).
  const std::string& problem() const { return problem_; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

  // The environment a program on this display gets: DISPLAY, no sound
  // device (so no test depends on one), leak checks that know the X and
  // SDL libraries' own allocations.
  std::map<std::string, std::string> environment() const;

  // The id of the first window whose title is title, waiting for it to be
  // shown; 0 when none comes in time.
  unsigned long findWindow(const std::string& title, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // The first window titled title, by its _NET_WM_NAME or its WM_NAME,
  // whoever made it (a message box); 0 when none comes in time.
  unsigned long findTitledWindow(const std::string& title,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Gives the window the keyboard focus and puts the pointer on it.
  bool focus(unsigned long window);
  // xdotool key with these key names (X keysym names, "shift+F1", ...).
  bool keys(const std::vector<std::string>& names, int delayMs = 30);
  // xdotool type: the text as typed on the keyboard.
  bool type(const std::string& text, int delayMs = 30);
  // Asks the window to close, as a window manager's close button does.
  bool closeWindow(unsigned long window);
  // Destroys the window as another client can (xdotool windowclose, a
  // window manager's force close), with no request to close first.
  bool destroyWindow(unsigned long window);
  // Changes the window's size.
  bool resize(unsigned long window, int width, int height);
  // Starts a window manager (openbox), needed for full screen; false with
  // the reason in problem() when none starts.
  bool startWindowManager();
  // Ends the X server at once, as a display lost while programs run.
  void stopServer();

 private:
  pid_t server_ = -1;
  Child windowManager_;
  std::string name_;
  std::string problem_;
};

// A screenshot as grey levels (the green channel), and in its colours
// (0xRRGGBB), row after row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
  std::vector<uint32_t> rgb;
  uint8_t at(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
  uint32_t colourAt(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Takes a screenshot of the window with xwd; false when it fails.
bool screenshot(const std::string& display, unsigned long window, Image& image, std::string& error);
// Reads an X window dump (xwd's format, 24 or 32 bits a pixel).
bool parseXwd(const std::string& bytes, Image& image, std::string& error);

// The 640 x 200 screen seen in a screenshot of a window of any size: the
// 4:3 picture area is found as the window host places it, and each screen
// pixel is read at its centre, lit when brighter than middle grey. The
// result is a PBM (P4) image like the headless snapshots'.
std::string screenFromWindow(const Image& image);

}  // namespace window_testing
