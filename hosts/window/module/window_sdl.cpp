#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/window/window.h"
#include "hosts/window/module/window_keys.h"
#include "hosts/window/module/window_present.h"
#include "hosts/window/module/window_sound.h"
#include "hosts/window/module/window_view.h"
#include "platform/timer.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A program that has not waited for this long (the machine was suspended,
// the window was being dragged) takes up time from the present again rather
// than firing every missed tick at once.
constexpr auto kLongestCatchUp = std::chrono::milliseconds(250);

// SDL's video drivers that show nothing to anyone: they count as no
// display unless named on purpose in SDL_VIDEODRIVER.
constexpr const char* kInvisibleDrivers[] = {"offscreen", "dummy"};

bool namedOnPurpose(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  const std::string names(asked);
  size_t start = 0;
  while (start <= names.size()) {
    const size_t comma = std::min(names.find(',', start), names.size());
    if (SDL_strcasecmp(names.substr(start, comma - start).c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}

// The Wayland library says on standard error why it found no display
// ("XDG_RUNTIME_DIR is invalid or not set", ...) while SDL looks for one;
// the program says that in its own one line. Its later messages pass.
bool quietWayland = false;

void waylandMessage(const char* format, va_list args) {
  if (quietWayland) return;
  std::vfprintf(stderr, format, args);
}

void routeWaylandMessages() {
  void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (wayland == nullptr) return;  // kept loaded, so the handler stays
  using Handler = void (*)(const char*, va_list);
  auto setHandler = reinterpret_cast<void (*)(Handler)>(dlsym(wayland, "wl_log_set_handler_client"));
  if (setHandler != nullptr) setHandler(&waylandMessage);
}

// Thrown by the X library's handler of a lost connection, in the main
// thread, and caught where the window host called into SDL.
struct DisplayLost {};

pthread_t mainThread;
int onDisplayLost(void* /*display*/) {
  // Never returns: the X library would end the process.
  if (!pthread_equal(pthread_self(), mainThread)) pthread_exit(nullptr);
  throw DisplayLost{};
}

// The X library is loaded by SDL; its handler of a lost connection is
// ours, so that the program can end as when its window is closed.
void catchLostDisplay() {
  mainThread = pthread_self();
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using Handler = int (*)(void*);
  auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetIOErrorHandler"));
  if (setHandler != nullptr) setHandler(&onDisplayLost);
  dlclose(x11);
}

class WindowHost : public SessionHost {
 public:
  WindowHost(const HostOptions& options, const pc::Program& program, FrameWatcher* watcher)
      : options_(options), program_(program), watcher_(watcher), speaker_(this) {}
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window; false with the reason when there is no display.
  bool open(std::string& error);

  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int frequencyHz, int ticks) override { speaker_.beep(frequencyHz, ticks); }
  // After a failure its message stays on display until a key or a close.
  void programEnded(pc::Pc& pc, int status) override;
  void wake() override {
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
  }

 private:
  void waitOnDisplay(pc::Pc& pc, pc::WaitFor what);
  // Shows what changed on the screen since the frame on display (all of it
  // after the window was resized or exposed).
  void present(const pc::Screen& screen);
  // After a program ended on a failure: keeps its message on display until
  // a key is pressed or the window is closed.
  void holdUntilKeyOrClose(const pc::Screen& screen);
  void handleEvent(const SDL_Event& event);
  void handleEvents(pc::Pc* pc);
  void deliver(pc::Key key, bool repeat);
  // Moves typed keys into the PC's buffer while it has room.
  void feed(pc::Pc& pc);
  void toggleFullScreen();
  Clock::time_point nextDeadline() const { return start_ + pc::tickTime(ticksFired_ + 1); }

  const HostOptions& options_;
  const pc::Program& program_;
  FrameWatcher* watcher_;

  bool videoStarted_ = false;
  bool displayLost_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  Uint32 wakeEvent_ = SDL_USEREVENT;
  bool fullScreen_ = false;

  // The frame on display, and whether all of it must be shown again.
  ShownScreen shown_;
  bool redraw_ = true;

  bool closed_ = false;
  bool keyPressed_ = false;
  // Keys typed while the PC's buffer was full wait here, so a key pressed
  // while the program is busy is not lost. Keys the keyboard repeats by
  // itself are dropped instead when the buffer is full, as on the PC, so a
  // key held down does not go on acting after it is let go.
  static constexpr int kTypeAhead = 64;
  pc::Key typed_[kTypeAhead] = {};
  int typedHead_ = 0;
  int typedCount_ = 0;
  bool lastKeyRepeated_ = false;
  // Set by a keypad key: the text input it may bring (a digit with NumLock
  // on) is not typed as well. Any later key press clears it.
  bool dropKeypadText_ = false;

  // The clock starts when the program first waits, with its first frame up.
  bool clockStarted_ = false;
  Clock::time_point start_;
  uint64_t ticksFired_ = 0;

  Speaker speaker_;
};

WindowHost::~WindowHost() {
  // A lost display takes SDL's video state with it: nothing more is asked
  // of it, and the process ends soon after.
  if (displayLost_) return;
  speaker_.close();
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool WindowHost::open(std::string& error) {
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, program_.title);
  // SIGINT and SIGTERM are the hosts' (stop_signals.h), not a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  try {
    routeWaylandMessages();
    quietWayland = true;
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    quietWayland = false;
    if (started != 0) {
      error = SDL_GetError();
      return false;
    }
    videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* invisible : kInvisibleDrivers) {
      if (driver != nullptr && SDL_strcasecmp(driver, invisible) == 0 && !namedOnPurpose(driver)) {
        error = std::string("only SDL's '") + driver + "' video driver, which shows nothing";
        return false;
      }
    }
    catchLostDisplay();
    wakeEvent_ = SDL_RegisterEvents(1);

    SDL_Rect desktop{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &desktop);
    // Room for the window's frame and title bar.
    const int scale = firstScale(options_.scale, desktop.w - 32, desktop.h - 64);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullScreen_ = options_.fullscreen;
    window_ = SDL_CreateWindow(program_.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                               480 * scale, flags);
    if (window_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    presenter_ = makePresenter(window_, error);
    if (presenter_ == nullptr) return false;
    if (fullScreen_) SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    return true;
  } catch (const DisplayLost&) {
    displayLost_ = true;
    error = "the display was lost";
    return false;
  }
}

void WindowHost::present(const pc::Screen& screen) {
  ScreenChange changes[ShownScreen::kMaxChanges];
  if (redraw_) shown_.forget();
  const int count = shown_.take(screen, changes);
  if (count == 0 && !redraw_) return;
  if (!presenter_->show(screen, changes, count, redraw_)) {
    redraw_ = true;  // shown whole as soon as it can be
    return;
  }
  redraw_ = false;
  if (watcher_ != nullptr) watcher_->framePresented(screen, Clock::now());
}

void WindowHost::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  redraw_ = true;
}

void WindowHost::deliver(pc::Key key, bool repeat) {
  keyPressed_ = true;
  // A repeat waits only when no other key does (the PC's buffer then has
  // room for it, or gets it as soon as there is room).
  if (repeat && typedCount_ > 0) return;
  if (typedCount_ == kTypeAhead) return;
  typed_[(typedHead_ + typedCount_) % kTypeAhead] = key;
  ++typedCount_;
}

void WindowHost::feed(pc::Pc& pc) {
  while (typedCount_ > 0 && pc.pushKey(typed_[typedHead_])) {
    typedHead_ = (typedHead_ + 1) % kTypeAhead;
    --typedCount_;
  }
}

void WindowHost::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw_ = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      presenter_->deviceReset();
      redraw_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Scancode scancode = event.key.keysym.scancode;
      const Uint16 modifiers = event.key.keysym.mod;
      dropKeypadText_ = false;
      lastKeyRepeated_ = event.key.repeat != 0;
      if (fullScreenToggle(scancode, modifiers)) {
        if (event.key.repeat == 0) toggleFullScreen();
        break;
      }
      if (const auto key = keyForScancode(scancode, modifiers)) {
        deliver(*key, lastKeyRepeated_);
        dropKeypadText_ = keypadScancode(scancode);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      if (dropKeypadText_) {
        dropKeypadText_ = false;
        break;
      }
      pc::Key keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
      const int count = keysForText(event.text.text, keys, SDL_TEXTINPUTEVENT_TEXT_SIZE);
      for (int i = 0; i < count; ++i) deliver(keys[i], lastKeyRepeated_);
      break;
    }
    default:
      break;
  }
}

void WindowHost::handleEvents(pc::Pc* pc) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handleEvent(event);
  if (pc != nullptr) feed(*pc);
}

void WindowHost::wait(pc::Pc& pc, pc::WaitFor what) {
  observeWaitPoint(pc);
  try {
    waitOnDisplay(pc, what);
  } catch (const DisplayLost&) {
    // As when the window is closed, but with a host fault's status.
    displayLost_ = true;
    std::fprintf(stderr, "%s: the display was lost\n", program_.name);
    logEvent("display lost");
    pc.exit(pc::kExitHostFault);
  }
}

void WindowHost::waitOnDisplay(pc::Pc& pc, pc::WaitFor what) {
  // The work since the last wait point (a tick's passes, a key's echo) is
  // shown now, once.
  present(pc.screen());
  speaker_.settle();
  if (!clockStarted_) {
    clockStarted_ = true;
    start_ = Clock::now();
  }
  handleEvents(&pc);
  SDL_Event event;
  for (;;) {
    endOnStopSignal(pc);
    if (closed_) {
      logEvent("window closed");
      pc.exit(pc::kExitNormal);
    }
    Clock::time_point now = Clock::now();
    if (what == pc::WaitFor::key && !pc.tickHooked()) {
      // Nothing listens to the tick: the ticks that fell due are counted
      // and the host sleeps until an event comes, not waking every tick.
      while (nextDeadline() <= now) {
        ++ticksFired_;
        pc.fireTick();
      }
      if (pc.keyWaiting()) return;
      if (redraw_) present(pc.screen());
      // Woken now and then all the same, to let a silent speaker go.
      if (SDL_WaitEventTimeout(&event, speaker_.opened() ? 500 : -1) != 0) {
        handleEvent(event);
        handleEvents(&pc);
      }
      speaker_.settle();
      continue;
    }
    Clock::time_point due = nextDeadline();
    if (now - due > kLongestCatchUp) {
      start_ = now - pc::tickTime(ticksFired_ + 1);
      due = now;
    }
    if (now >= due) {
      ++ticksFired_;
      pc.fireTick();
      return;
    }
    if (what == pc::WaitFor::key && pc.keyWaiting()) return;
    if (redraw_) present(pc.screen());
    // Sleep until the tick falls due or an event comes; rounded up, so the
    // tick is never found early and waited for again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) {
      handleEvent(event);
      handleEvents(&pc);
    }
  }
}

void WindowHost::programEnded(pc::Pc& pc, int status) {
  if (displayLost_ || status != pc::kExitFileFailure || pc.exitMessage().empty()) return;
  try {
    holdUntilKeyOrClose(pc.screen());
  } catch (const DisplayLost&) {
    displayLost_ = true;
  }
}

void WindowHost::holdUntilKeyOrClose(const pc::Screen& screen) {
  // The title tells that the program has ended and how to go on; the
  // message it ended with stays on the screen.
  const std::string title = std::string(program_.title) + " - ended: press a key to close";
  SDL_SetWindowTitle(window_, title.c_str());
  keyPressed_ = false;
  redraw_ = true;
  present(screen);
  SDL_Event event;
  while (!closed_ && !keyPressed_ && stopSignal() == 0) {
    if (SDL_WaitEvent(&event) == 0) return;
    handleEvent(event);
    if (redraw_) present(screen);
  }
}

}  // namespace

std::unique_ptr<SessionHost> openWindow(const HostOptions& options, const pc::Program& program,
                                        FrameWatcher* watcher, std::string& error) {
  auto window = std::make_unique<WindowHost>(options, program, watcher);
  if (!window->open(error)) return nullptr;
  return window;
}

}  // namespace host
