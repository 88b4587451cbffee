#include "hosts/window/module/window_sdl.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/window/module/window_keys.h"
#include "hosts/window/module/window_png.h"
#include "hosts/window/module/window_view.h"

namespace host {

namespace {

// SDL's video drivers that show nothing to anyone: they count as no
// display unless named on purpose in SDL_VIDEODRIVER.
constexpr const char* kInvisibleDrivers[] = {"offscreen", "dummy"};

// The longest SDL is asked to wait at once. A wait with no deadline comes
// back this often all the same: to let a silent speaker go, and to notice a
// display lost while it waits (SDL would go on waiting on the dead
// connection without end).
constexpr int kLongestWaitMs = 500;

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

// ---- A lost display ------------------------------------------------------
//
// The X library calls its handler of a lost connection from inside
// whatever call found the loss, deep in SDL's frames, and ends the process
// when the handler returns, unless an exit handler of the display's own is
// set (the X library has them since 1.7). So the handlers only note the
// loss and return: the call unwinds as any failing X call does, and every
// call of the module from then on returns TRAXEL_WINDOW_LOST without asking
// anything more of SDL's video. The program then ends as when its window
// is closed, in its own frames. Nothing is thrown or jumped across the X
// library's frames. With an X library that has no exit handlers the loss
// cannot be returned from: the one line is said and the process ends at
// once with a host fault's status (the files a program writes are replaced
// whole, so none is left half written).

std::atomic<bool> lost{false};
std::atomic<bool> returnsAfterLoss{false};
char lostMessage[160] = "the display was lost\n";

int noteLostDisplay(void* /*display*/) {
  lost = true;
  if (!returnsAfterLoss) {
    const ssize_t said = ::write(STDERR_FILENO, lostMessage, std::strlen(lostMessage));
    static_cast<void>(said);
    ::_exit(2);
  }
  return 0;
}

void returnAfterLostDisplay(void* /*display*/, void* /*context*/) {}

// ---- Errors of the X protocol ---------------------------------------------
//
// The X library's default error handler prints the error in several lines
// and ends the process with status 1, the status of a file failure. The
// module's handler says nothing and ends nothing (SDL's wake-up sent to a
// window that has just closed, at the end of a normal run, is one such
// error); a BadWindow about the program's own window (another client
// destroyed it: xdotool windowclose, a window manager's force close) means
// the window is gone, which ends the program as a closed window does.

std::atomic<unsigned long> ownWindow{0};
std::atomic<bool> windowGone{false};

// SDL lets the window's destruction by another client go by without an
// event, and a program that waits for a key asks nothing of the window
// that would fail: so a wait that finds nothing asks the X server, at most
// a few times a second, whether the window is still there.
Display* ownDisplay = nullptr;
using GetAttributes = int (*)(Display*, Window, XWindowAttributes*);
GetAttributes getAttributes = nullptr;
constexpr Uint32 kWindowCheckMs = 250;

void checkWindowThere() {
  static Uint32 checkedAt = 0;
  const Uint32 now = SDL_GetTicks();
  if (getAttributes == nullptr || ownDisplay == nullptr || now - checkedAt < kWindowCheckMs) return;
  checkedAt = now;
  XWindowAttributes attributes{};
  if (getAttributes(ownDisplay, ownWindow, &attributes) == 0) windowGone = true;
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);

int onXError(Display* /*display*/, XErrorEvent* error) {
  const unsigned long own = ownWindow;
  if (own != 0 && error->error_code == BadWindow && error->resourceid == own) windowGone = true;
  return 0;
}

// Before SDL starts its video, where there is an X server to talk to: the X
// library's handlers of errors and of a lost connection are the module's.
// SDL puts back at its end the error handler it found, so this one is
// still there when SDL closes its connections.
void catchXFaults() {
  if (SDL_getenv("DISPLAY") == nullptr) return;
  // SDL loads the X library where DISPLAY is set; kept loaded, so the
  // handlers stay.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;
  using Handler = int (*)(void*);
  auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetIOErrorHandler"));
  auto setErrorHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  if (setErrorHandler != nullptr) setErrorHandler(&onXError);
  if (setHandler != nullptr) setHandler(&noteLostDisplay);
}

// Once the window is there: the exit handler of SDL's connection, so that
// the X library returns after a lost connection (see above).
void returnAfterLoss(SDL_Window* window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;  // not on X
  using ExitHandler = void (*)(void*, void*);
  auto setExitHandler = reinterpret_cast<void (*)(void*, ExitHandler, void*)>(dlsym(x11, "XSetIOErrorExitHandler"));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (setExitHandler != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11) {
    setExitHandler(info.info.x11.display, &returnAfterLostDisplay, nullptr);
    returnsAfterLoss = true;
  }
  dlclose(x11);
}

// Once the window has its renderer (SDL makes the X window anew for
// OpenGL): the window to watch for its destruction from outside.
void watchOwnWindow(SDL_Window* window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;  // not on X
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    // Kept loaded by the handlers' own handle (catchXFaults).
    getAttributes = reinterpret_cast<GetAttributes>(dlsym(x11, "XGetWindowAttributes"));
    ownDisplay = info.info.x11.display;
    ownWindow = info.info.x11.window;
  }
  dlclose(x11);
}

}  // namespace

bool displayLost() { return lost; }

SdlWindow::SdlWindow(const TraxelWindowOptions& options)
    : title_(options.title != nullptr ? options.title : ""),
      scale_(options.scale),
      fullScreen_(options.fullScreen != 0),
      kept_{options.x, options.y, options.width, options.height},
      speaker_(SoundLog{options.log, options.logContext}) {
  if (options.programName != nullptr) {
    std::snprintf(lostMessage, sizeof lostMessage, "%s: the display was lost\n", options.programName);
  }
}

SdlWindow::~SdlWindow() {
  // A lost display takes SDL's video state with it: nothing more is asked
  // of it, and the process ends soon after. The display may be lost during
  // any step here too (each step then finds it so), and a step may fail:
  // nothing leaves a destructor.
  try {
    if (!lost) speaker_.close();
    if (!lost) presenter_.reset();
    if (!lost && window_ != nullptr) SDL_DestroyWindow(window_);
    if (!lost && videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!lost) SDL_Quit();
  } catch (...) {
    // Whatever failed, the window goes with the process.
  }
}

bool SdlWindow::open(std::string& error) {
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, title_.c_str());
  // SIGINT and SIGTERM are the program's, not a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  routeWaylandMessages();
  catchXFaults();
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
  wakeEvent_ = SDL_RegisterEvents(1);

  SDL_Rect desktop{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &desktop);
  // Room for the window's frame and title bar.
  const int scale = firstScale(scale_, desktop.w - 32, desktop.h - 64);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullScreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = 640 * scale, height = 480 * scale;
  if (scale_ == 0 && kept_.w >= 320 && kept_.h >= 240 && kept_.w <= 16384 && kept_.h <= 16384) {
    // The size kept from the last run (an asked scale goes first), and its
    // place where that is on a display now.
    width = kept_.w;
    height = kept_.h;
    const SDL_Point corner{kept_.x, kept_.y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&corner, &bounds)) {
        x = kept_.x;
        y = kept_.y;
        break;
      }
    }
  }
  window_ = SDL_CreateWindow(title_.c_str(), x, y, width, height, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  returnAfterLoss(window_);
  SDL_SetWindowMinimumSize(window_, 320, 240);
  presenter_ = makePresenter(window_, error);
  if (presenter_ == nullptr) return false;
  watchOwnWindow(window_);
  if (fullScreen_) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  if (lost) {
    error = "the display was lost";
    return false;
  }
  return true;
}

int SdlWindow::show(const TraxelWindowPicture& picture, const TraxelWindowBand* bands, int count) {
  if (lost) return TRAXEL_WINDOW_LOST;
  const bool whole = count == 1 && bands[0].top == kWholeBand.top && bands[0].bottom == kWholeBand.bottom &&
                     bands[0].left == kWholeBand.left && bands[0].right == kWholeBand.right;
  const bool shown = presenter_->show(picture, bands, std::min(count, kBandsAtOnce), whole);
  if (lost) return TRAXEL_WINDOW_LOST;
  return shown ? TRAXEL_WINDOW_OK : TRAXEL_WINDOW_FAILED;
}

void SdlWindow::push(int kind, uint8_t ch, uint8_t scan, bool repeat) {
  if (pendingCount_ == kPendingEvents) return;  // far beyond what the program's side takes ahead
  pending_[(pendingHead_ + pendingCount_) % kPendingEvents] = {kind, ch, scan, static_cast<uint8_t>(repeat), 0};
  ++pendingCount_;
}

void SdlWindow::toggleFullScreen() {
  if (!fullScreen_) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  }
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  push(TRAXEL_WINDOW_REDRAW);
}

void SdlWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      push(TRAXEL_WINDOW_CLOSED);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: push(TRAXEL_WINDOW_CLOSED); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          push(TRAXEL_WINDOW_REDRAW);
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      push(TRAXEL_WINDOW_REDRAW);
      break;
    case SDL_RENDER_DEVICE_RESET:
      presenter_->deviceReset();
      push(TRAXEL_WINDOW_REDRAW);
      break;
    case SDL_KEYDOWN: {
      const SDL_Scancode scancode = event.key.keysym.scancode;
      const Uint16 modifiers = event.key.keysym.mod;
      dropKeypadText_ = false;
      lastKeyRepeated_ = event.key.repeat != 0;
      if (const int command = commandForScancode(scancode, modifiers); command != 0) {
        // Held down, a step or a faster key repeats; the others act once.
        if (event.key.repeat == 0 || command == TRAXEL_WINDOW_STEP) push(TRAXEL_WINDOW_COMMAND, static_cast<uint8_t>(command));
        break;
      }
      if (fullScreenToggle(scancode, modifiers)) {
        if (event.key.repeat == 0) toggleFullScreen();
        break;
      }
      if (const auto key = keyForScancode(scancode, modifiers)) {
        push(TRAXEL_WINDOW_KEY, key->ch, key->scan, lastKeyRepeated_);
        dropKeypadText_ = keypadScancode(scancode);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      if (dropKeypadText_) {
        dropKeypadText_ = false;
        break;
      }
      uint8_t characters[SDL_TEXTINPUTEVENT_TEXT_SIZE];
      const int count = charactersOfText(event.text.text, characters, SDL_TEXTINPUTEVENT_TEXT_SIZE);
      for (int i = 0; i < count; ++i) push(TRAXEL_WINDOW_TEXT, characters[i], 0, lastKeyRepeated_);
      break;
    }
    default:
      break;
  }
}

int SdlWindow::wait(int timeoutMs, TraxelWindowEvent* events, int capacity) {
  if (lost) return TRAXEL_WINDOW_LOST;
  if (windowGone && !goneSaid_) {
    // Destroyed by another client: as if the person closed it, once.
    goneSaid_ = true;
    push(TRAXEL_WINDOW_CLOSED);
  }
  speaker_.settle();
  // Room for the most events one SDL event brings (a piece of text).
  const int room = kPendingEvents - SDL_TEXTINPUTEVENT_TEXT_SIZE;
  SDL_Event event;
  while (pendingCount_ < room && !lost && SDL_PollEvent(&event) != 0) handle(event);
  if (pendingCount_ == 0 && timeoutMs != 0 && !lost) {
    const int timeout = timeoutMs < 0 || timeoutMs > kLongestWaitMs ? kLongestWaitMs : timeoutMs;
    if (SDL_WaitEventTimeout(&event, timeout) != 0 && !lost) {
      handle(event);
      while (pendingCount_ < room && !lost && SDL_PollEvent(&event) != 0) handle(event);
    }
    speaker_.settle();
  }
  if (lost) return TRAXEL_WINDOW_LOST;
  if (pendingCount_ == 0 && !goneSaid_) checkWindowThere();
  if (lost) return TRAXEL_WINDOW_LOST;
  if (windowGone && !goneSaid_) {
    goneSaid_ = true;
    push(TRAXEL_WINDOW_CLOSED);
  }
  int count = 0;
  while (count < capacity && pendingCount_ > 0) {
    events[count++] = pending_[pendingHead_];
    pendingHead_ = (pendingHead_ + 1) % kPendingEvents;
    --pendingCount_;
  }
  return count;
}

void SdlWindow::wake() {
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

void SdlWindow::setTitle(const char* title) {
  if (!lost && window_ != nullptr) SDL_SetWindowTitle(window_, title);
}

int SdlWindow::savePicture(const TraxelWindowPicture& picture, int fd, std::string& error) {
  if (lost) return TRAXEL_WINDOW_LOST;
  int width = 0, height = 0;
  const bool read = presenter_->read(picture, readBack_, width, height);
  if (lost) return TRAXEL_WINDOW_LOST;
  if (!read) {
    error = "cannot read the picture from the window";
    return TRAXEL_WINDOW_FAILED;
  }
  return writePng(fd, readBack_.data(), width, height, error) ? TRAXEL_WINDOW_OK : TRAXEL_WINDOW_FAILED;
}

int SdlWindow::place(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t& fullScreen) {
  if (lost) return TRAXEL_WINDOW_LOST;
  if (window_ == nullptr) return TRAXEL_WINDOW_FAILED;
  if (!fullScreen_) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  }
  x = windowed_.x;
  y = windowed_.y;
  width = windowed_.w;
  height = windowed_.h;
  fullScreen = fullScreen_ ? 1 : 0;
  return TRAXEL_WINDOW_OK;
}

}  // namespace host
