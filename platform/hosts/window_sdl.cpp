#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/hosts/session.h"
#include "platform/hosts/window.h"
#include "platform/hosts/window_keys.h"
#include "platform/timer.h"
#include "platform/hosts/window_sound.h"
#include "platform/hosts/window_view.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A program that has not waited for this long (the machine was suspended,
// the window was being dragged) takes up time from the present again rather
// than firing every missed tick at once.
constexpr auto kLongestCatchUp = std::chrono::milliseconds(250);

class WindowHost : public SessionHost {
 public:
  WindowHost(const HostOptions& options, const pc::Program& program, FrameWatcher* watcher)
      : options_(options), program_(program), watcher_(watcher) {}
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window; false with the reason when there is no display.
  bool open(std::string& error);

  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int frequencyHz, int ticks) override { speaker_.beep(frequencyHz, ticks); }
  // After a failure its message stays on display until a key or a close.
  void programEnded(pc::Pc& pc, int status) override {
    if (status == pc::kExitFileFailure && !pc.exitMessage().empty()) holdUntilKeyOrClose(pc.screen());
  }

  // Shows the screen when it differs from the frame on display (or always
  // when force is set).
  void present(const pc::Screen& screen, bool force);
  // After a program ended on a failure: keeps its message on display until
  // a key is pressed or the window is closed.
  void holdUntilKeyOrClose(const pc::Screen& screen);

 private:
  void handleEvent(const SDL_Event& event);
  void deliver(pc::Key key, bool repeat);
  // Moves typed keys into the PC's buffer while it has room.
  void feed(pc::Pc& pc);
  void toggleFullScreen();
  bool createTextures();
  void destroyTextures();
  void fitUpscaled();
  Clock::time_point nextDeadline() const { return start_ + pc::tickTime(ticksFired_ + 1); }

  const HostOptions& options_;
  const pc::Program& program_;
  FrameWatcher* watcher_;

  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;  // 640 x 200, one texel a pixel
  SDL_Texture* upscaled_ = nullptr;       // the screen enlarged by whole numbers
  bool targetsSupported_ = false;
  int maxTexture_ = 4096;
  ViewRect area_;
  Upscale upscale_;
  bool fullScreen_ = false;

  // The frame on display.
  bool shownAny_ = false;
  int shownMode_ = -1;
  uint8_t shownBytes_[pc::kScreenBytes] = {};
  uint8_t shownAttributes_[pc::kTextRows][pc::kTextColumns] = {};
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
  speaker_.close();
  destroyTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool WindowHost::open(std::string& error) {
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, program_.title);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  videoStarted_ = true;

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
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
    maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  if (!createTextures()) {
    error = SDL_GetError();
    return false;
  }
  if (fullScreen_) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return true;
}

bool WindowHost::createTextures() {
  screenTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     pc::kScreenWidth, pc::kScreenHeight);
  if (screenTexture_ == nullptr) return false;
  SDL_SetTextureScaleMode(screenTexture_, SDL_ScaleModeNearest);
  shownAny_ = false;  // the new texture holds nothing yet
  area_ = {};
  return true;
}

void WindowHost::destroyTextures() {
  if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
  if (screenTexture_ != nullptr) SDL_DestroyTexture(screenTexture_);
  upscaled_ = nullptr;
  screenTexture_ = nullptr;
}

// Finds the 4:3 area of the window's drawable and, when its size changed,
// makes the texture that holds the screen enlarged by whole numbers.
void WindowHost::fitUpscaled() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const ViewRect area = monitorArea(width, height);
  if (area.w == area_.w && area.h == area_.h && (upscaled_ != nullptr || !targetsSupported_)) {
    area_ = area;
    return;
  }
  area_ = area;
  if (!targetsSupported_) return;
  const Upscale upscale = integerUpscale(area, maxTexture_);
  if (upscaled_ != nullptr && upscale == upscale_) return;
  if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
  upscale_ = upscale;
  upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                pc::kScreenWidth * upscale.x, pc::kScreenHeight * upscale.y);
  if (upscaled_ != nullptr) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
}

void WindowHost::present(const pc::Screen& screen, bool force) {
  bool changed = !shownAny_ || screen.mode() != shownMode_ ||
                 std::memcmp(screen.bytes(), shownBytes_, sizeof shownBytes_) != 0;
  if (!changed && !screen.graphics()) {
    for (int row = 0; row < pc::kTextRows && !changed; ++row) {
      for (int column = 0; column < pc::kTextColumns; ++column) {
        if (screen.attributeAt(row, column) != shownAttributes_[row][column]) {
          changed = true;
          break;
        }
      }
    }
  }
  if (!changed && !force && !redraw_) return;
  if (changed) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screenTexture_, nullptr, &pixels, &pitch) == 0) {
      screenPixels(screen, static_cast<uint32_t*>(pixels), pitch / 4);
      SDL_UnlockTexture(screenTexture_);
    }
    std::memcpy(shownBytes_, screen.bytes(), sizeof shownBytes_);
    for (int row = 0; row < pc::kTextRows; ++row) {
      for (int column = 0; column < pc::kTextColumns; ++column) {
        shownAttributes_[row][column] = screen.attributeAt(row, column);
      }
    }
    shownMode_ = screen.mode();
    shownAny_ = true;
  }
  fitUpscaled();
  const SDL_Rect destination{area_.x, area_.y, area_.w, area_.h};
  if (upscaled_ != nullptr) {
    // Sharp pixels first, then the smooth stretch to the monitor's shape.
    SDL_SetRenderTarget(renderer_, upscaled_);
    SDL_RenderCopy(renderer_, screenTexture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, upscaled_ != nullptr ? upscaled_ : screenTexture_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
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
      destroyTextures();
      createTextures();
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

void WindowHost::wait(pc::Pc& pc, pc::WaitFor what) {
  observeWaitPoint(pc);
  // The work since the last wait point (a tick's passes, a key's echo) is
  // shown now, once.
  present(pc.screen(), false);
  speaker_.settle();
  if (!clockStarted_) {
    clockStarted_ = true;
    start_ = Clock::now();
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handleEvent(event);
  feed(pc);
  for (;;) {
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
      if (redraw_) present(pc.screen(), true);
      // Woken now and then all the same, to let a silent speaker go.
      if (SDL_WaitEventTimeout(&event, speaker_.opened() ? 500 : -1) != 0) {
        handleEvent(event);
        while (SDL_PollEvent(&event) != 0) handleEvent(event);
        feed(pc);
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
    if (redraw_) present(pc.screen(), true);
    // Sleep until the tick falls due or an event comes; rounded up, so the
    // tick is never found early and waited for again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) {
      handleEvent(event);
      while (SDL_PollEvent(&event) != 0) handleEvent(event);
      feed(pc);
    }
  }
}

void WindowHost::holdUntilKeyOrClose(const pc::Screen& screen) {
  keyPressed_ = false;
  present(screen, true);
  SDL_Event event;
  while (!closed_ && !keyPressed_) {
    if (SDL_WaitEvent(&event) == 0) return;
    handleEvent(event);
    if (redraw_) present(screen, true);
  }
}

}  // namespace

int runWindowWatched(Session& session, FrameWatcher* watcher) {
  WindowHost window(session.options(), session.program(), watcher);
  std::string error;
  if (!window.open(error)) {
    session.report("no display to open a window on (" + error + "); run headless with --keys FILE");
    return pc::kExitHostFault;
  }
  if (!session.open()) return pc::kExitHostFault;
  return session.run(window);
}

int runWindow(Session& session) { return runWindowWatched(session, nullptr); }

}  // namespace host
