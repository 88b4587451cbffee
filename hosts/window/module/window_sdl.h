// The window module's window on SDL2: a display, a keyboard and a speaker.
// It shows the bands of a picture it is given, turns SDL's events into the
// interface's events (the PC's keys, typed characters, a close, a lost
// picture), sleeps until a deadline or an event, and beeps. What the
// program does with time and keys is decided on the program's side.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/window/module/window_present.h"
#include "hosts/window/module/window_sound.h"
#include "hosts/window/window_module.h"

namespace host {

class SdlWindow {
 public:
  explicit SdlWindow(const TraxelWindowOptions& options);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window; false with the reason when there is no display a
  // person can see.
  bool open(std::string& error);

  // The calls of the interface (window_module.h), with its statuses.
  int show(const TraxelWindowPicture& picture, const TraxelWindowBand* bands, int count);
  int wait(int timeoutMs, TraxelWindowEvent* events, int capacity);
  void beep(int frequencyHz, double seconds) { speaker_.beep(frequencyHz, seconds); }
  void wake();
  void setTitle(const char* title);
  int savePicture(const TraxelWindowPicture& picture, int fd, std::string& error);
  int place(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t& fullScreen);

 private:
  // Takes one SDL event, as events of the interface.
  void handle(const SDL_Event& event);
  void push(int kind, uint8_t ch = 0, uint8_t scan = 0, bool repeat = false);
  void toggleFullScreen();

  std::string title_;
  int scale_;
  bool fullScreen_;
  SDL_Rect kept_;  // the place and size kept from an earlier run (w 0: none)
  // The place and size out of full screen, as last seen.
  SDL_Rect windowed_{0, 0, 0, 0};
  std::vector<uint32_t> readBack_;

  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  Uint32 wakeEvent_ = SDL_USEREVENT;
  // Whether the key pressed last repeats by itself: the text it types
  // repeats with it.
  bool lastKeyRepeated_ = false;
  // Set by a keypad key: the text input it may bring (a digit with NumLock
  // on) is not typed as well. Any later key press clears it.
  bool dropKeypadText_ = false;
  // The window was destroyed from outside, and that has been handed over
  // as a close.
  bool goneSaid_ = false;

  // Events taken from SDL and not yet handed over.
  static constexpr int kPendingEvents = 128;
  TraxelWindowEvent pending_[kPendingEvents] = {};
  int pendingHead_ = 0;
  int pendingCount_ = 0;

  Speaker speaker_;
};

// True once the display has been lost; from then on nothing more is asked
// of SDL's video, and every call returns TRAXEL_WINDOW_LOST.
bool displayLost();

}  // namespace host
