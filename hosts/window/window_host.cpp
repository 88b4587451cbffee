// The window host on the program's side of the window module: the picture,
// the clock and the typed keys are the host core's; the module shows, takes
// events and sleeps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "hosts/core/clock.h"
#include "hosts/core/real_time.h"
#include "hosts/core/typed_keys.h"
#include "hosts/core/virtual_time.h"
#include "hosts/native/picture_file.h"
#include "hosts/native/session.h"
#include "hosts/native/session_host.h"
#include "hosts/window/window.h"
#include "hosts/window/window_host.h"
#include "platform/timer.h"

namespace host {

namespace {

static_assert(TRAXEL_WINDOW_WIDTH == pc::kScreenWidth && TRAXEL_WINDOW_HEIGHT == pc::kScreenHeight &&
                  TRAXEL_WINDOW_BYTES_PER_LINE == pc::kBytesPerLine &&
                  TRAXEL_WINDOW_CELL_ROWS == pc::kTextRows && TRAXEL_WINDOW_CELL_COLUMNS == pc::kTextColumns,
              "the window module's picture is the PC's screen");
static_assert(TRAXEL_WINDOW_MOST_BANDS >= kMostBands, "the module takes every band of a picture at once");

using SteadyClock = std::chrono::steady_clock;

// Faster than the PC's rate, the picture is shown no more often than this
// (30 frames a second, under twice the PC's tick rate): the trains still
// move smoothly to the eye, and the processor's time goes to the ticks.
constexpr Milliseconds kShortestFrame{1000.0 / 30};
// How long a word in the title (where a picture went) stays.
constexpr Milliseconds kTitleMessageTime{4000};

// Joins the bands of one take to those not yet shown.
void addBands(Band (&into)[kMostBands], int& count, const Band* bands, int more) {
  for (int i = 0; i < more; ++i) {
    if (count < kMostBands) {
      into[count++] = bands[i];
      continue;
    }
    Band& last = into[kMostBands - 1];
    last = {std::min(last.top, bands[i].top), std::max(last.bottom, bands[i].bottom),
            std::min(last.left, bands[i].left), std::max(last.right, bands[i].right)};
  }
}

class WindowHost final : public WindowSessionHost, private RealTimePort, private VirtualTimePort {
 public:
  WindowHost(const TraxelWindowInterface& module, const pc::Program& program, const WindowStart& start,
             FrameWatcher* watcher)
      : module_(module),
        program_(program),
        watcher_(watcher),
        routeName_(start.routeName),
        look_(start.look),
        shades_(monitorShades(start.look.monitor)) {}
  ~WindowHost() override {
    if (window_ != nullptr) module_.close(window_);
  }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window; false with the reason when there is no display.
  bool open(const HostOptions& options, std::string& error);

  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int frequencyHz, int ticks) override {
    heardBeep();
    if (!lost_) module_.beep(window_, frequencyHz, ticks * pc::kTickSeconds);
  }
  // After a failure its message stays on display until a key or a close.
  void programEnded(pc::Pc& pc, int status) override;
  // A display lost after the last wait point (while the builder saved) is
  // said too, and the status is a host fault's.
  int statusAtEnd(int status) override;
  void wake() override { module_.wake(window_); }
  void recordKeys(RunKeys* run) override { keys_.recordInto(run); }
  // A run played in place of the person's keys: virtual time, each tick
  // let pass when it falls due in real time, so the window shows what the
  // headless host computes for the same script, at the pace it was made.
  void playRun(const KeyScript& run) override {
    run_ = std::make_unique<HeldScript>(run);
    runFeed_ = std::make_unique<ScriptFeed>(*run_);
  }
  void typeAtStart(const KeyScript& keys) override {
    for (const ScriptItem& item : keys) {
      if (item.kind == ScriptItem::Kind::key) keys_.type(item.key, false);
    }
  }

  KeptSettings lookNow() const override {
    KeptSettings now = look_;
    int32_t x = 0, y = 0, width = 0, height = 0, fullScreen = 0;
    if (!lost_ && module_.place(window_, &x, &y, &width, &height, &fullScreen) == TRAXEL_WINDOW_OK && width > 0 &&
        height > 0) {
      now.window = {x, y, width, height};
    }
    return now;
  }
  bool monitorChanged() const override { return monitorChanged_; }
  bool pixelsChanged() const override { return pixelsChanged_; }

 private:
  Milliseconds now() override { return SteadyClock::now().time_since_epoch(); }
  void takeInput(TypedKeys& keys) override { takeEvents(0, &keys); }
  // A run played takes no input of the page's kind (VirtualTimePort).
  using VirtualTimePort::takeInput;
  void endIfAsked(pc::Pc& pc) override;
  void sleep(pc::Pc& pc, std::optional<Milliseconds> deadline, TypedKeys& keys) override;
  bool listensToTicks() override { return announcer() != nullptr && announcer()->waiting(); }
  // F12 came: the screen's words are said again.
  void readAgainIfAsked(const pc::Screen& screen);
  // A run played (VirtualTimePort).
  void snapshot(pc::Pc&, const ScriptItem&) override {}
  void scriptRanOut(pc::Pc& pc) override;
  void beforeTick() override;

  // Shows the picture's changed bands, or all of it after the window lost
  // its picture.
  void show(const pc::Screen& screen, const Band* bands, int count);
  // Says once that the display was lost, in the log too.
  void sayLost();
  // Takes the window's events, waiting up to timeoutMs (negative: until one
  // comes); typed keys go to keys (none: they only count as a key pressed).
  void takeEvents(int timeoutMs, TypedKeys* keys);
  static void logLine(void* context, const char* line);
  // A key of the window's own.
  void command(int which);
  void savePicture();
  // The title: the program's, how time runs, and a word for a moment.
  void showTitle();
  TraxelWindowPicture shownPicture() const { return asWindowPicture(picture(), &shades_, look_.pixels); }

  const TraxelWindowInterface& module_;
  const pc::Program& program_;
  FrameWatcher* watcher_;
  TraxelWindow* window_ = nullptr;
  TickClock clock_;
  TypedKeys keys_;
  bool redraw_ = false;
  bool closed_ = false;
  bool lost_ = false;
  bool lostSaid_ = false;
  bool keyPressed_ = false;
  bool readAgain_ = false;
  std::unique_ptr<HeldScript> run_;
  std::unique_ptr<ScriptFeed> runFeed_;
  const char* (*routeName_)();
  KeptSettings look_;
  MonitorShades shades_;
  bool monitorChanged_ = false;
  bool pixelsChanged_ = false;
  // Bands taken and not yet shown (faster than the PC's rate).
  Band unshown_[kMostBands] = {};
  int unshownCount_ = 0;
  Milliseconds lastShown_{-1e9};
  std::string title_;
  std::string titleMessage_;
  Milliseconds titleMessageUntil_{0};
};

bool WindowHost::open(const HostOptions& options, std::string& error) {
  const TraxelWindowOptions windowOptions{program_.title,
                                          program_.name,
                                          options.scale,
                                          options.fullscreen ? 1 : 0,
                                          look_.window.x,
                                          look_.window.y,
                                          look_.window.width,
                                          look_.window.height,
                                          &WindowHost::logLine,
                                          this};
  char why[256] = "";
  title_ = program_.title;
  window_ = module_.open(&windowOptions, why, sizeof why);
  if (window_ == nullptr) error = why;
  return window_ != nullptr;
}

void WindowHost::logLine(void* context, const char* line) {
  try {
    static_cast<WindowHost*>(context)->logEvent(line);
  } catch (...) {
    // A line that cannot be logged is let go.
  }
}

void WindowHost::show(const pc::Screen& screen, const Band* bands, int count) {
  if (lost_) return;
  if (redraw_) {
    bands = &kWholePicture;
    count = 1;
  }
  if (count == 0) return;
  const TraxelWindowPicture windowPicture = shownPicture();
  TraxelWindowBand windowBands[kMostBands];
  for (int i = 0; i < count; ++i) windowBands[i] = {bands[i].top, bands[i].bottom, bands[i].left, bands[i].right};
  switch (module_.show(window_, &windowPicture, windowBands, count)) {
    case TRAXEL_WINDOW_OK:
      redraw_ = false;
      if (watcher_ != nullptr) watcher_->framePresented(screen, SteadyClock::now());
      break;
    case TRAXEL_WINDOW_LOST:
      lost_ = true;
      break;
    default:
      redraw_ = true;  // shown whole as soon as it can be
      break;
  }
}

void WindowHost::takeEvents(int timeoutMs, TypedKeys* keys) {
  if (lost_) return;
  TraxelWindowEvent events[64];
  for (;;) {
    const int count = module_.wait(window_, timeoutMs, events, 64);
    if (count == TRAXEL_WINDOW_LOST) {
      lost_ = true;
      return;
    }
    for (int i = 0; i < count; ++i) {
      const TraxelWindowEvent& event = events[i];
      switch (event.kind) {
        case TRAXEL_WINDOW_KEY:
          keyPressed_ = true;
          if (event.ch == 0 && event.scan == pc::scan::f12) {
            readAgain_ = readAgain_ || event.repeat == 0;
          } else if (keys != nullptr) {
            keys->type({event.ch, event.scan}, event.repeat != 0);
          }
          break;
        case TRAXEL_WINDOW_TEXT:
          keyPressed_ = true;
          if (keys != nullptr) keys->type(pc::keyForCharacter(event.ch), event.repeat != 0);
          break;
        case TRAXEL_WINDOW_COMMAND:
          if (keys != nullptr) command(event.ch);
          break;
        case TRAXEL_WINDOW_CLOSED: closed_ = true; break;
        case TRAXEL_WINDOW_REDRAW: redraw_ = true; break;
        default: break;
      }
    }
    if (count < 64) return;
    timeoutMs = 0;  // more may be waiting
  }
}

void WindowHost::wait(pc::Pc& pc, pc::WaitFor what) {
  // The work since the last wait point (a tick's passes, a key's echo) is
  // shown now, once; faster than the PC's rate, at most at a screen's
  // pace, the bands between gathered.
  Band bands[kMostBands];
  const int count = observeWaitPoint(pc, bands, true);
  addBands(unshown_, unshownCount_, bands, count);
  const Milliseconds at = now();
  if (clock_.speed() == 1 || what == pc::WaitFor::key || redraw_ || at - lastShown_ >= kShortestFrame) {
    show(pc.screen(), unshown_, unshownCount_);
    unshownCount_ = 0;
    lastShown_ = at;
  }
  readAgainIfAsked(pc.screen());
  if (runFeed_ != nullptr) {
    runFeed_->wait(pc, what, *this);
    return;
  }
  waitInRealTime(pc, what, clock_, keys_, *this);
}

void WindowHost::readAgainIfAsked(const pc::Screen& screen) {
  if (!readAgain_) return;
  readAgain_ = false;
  if (announcer() != nullptr) announcer()->readAgain(screen);
}

void WindowHost::beforeTick() {
  if (!clock_.started()) clock_.start(now());
  while (!closed_ && !lost_ && stopSignal() == 0 && !clock_.takeDueTick(now())) {
    const double left = std::ceil((clock_.nextDue() - now()).count());
    takeEvents(left <= 0 ? 0 : static_cast<int>(std::min(left, 60000.0)), nullptr);
  }
}

void WindowHost::scriptRanOut(pc::Pc& pc) {
  // The run has been played: its last screen stays until a key or a close.
  const std::string title = std::string(program_.title) + " - the run has ended: press a key to close";
  module_.set_title(window_, title.c_str());
  keyPressed_ = false;
  while (!closed_ && !keyPressed_ && !lost_ && stopSignal() == 0) {
    takeEvents(-1, nullptr);
    if (redraw_) show(pc.screen(), nullptr, 0);
  }
  endIfAsked(pc);
  pc.exit(pc::kExitNormal);
}

void WindowHost::command(int which) {
  const Milliseconds at = now();
  switch (which) {
    case TRAXEL_WINDOW_PAUSE: clock_.setPaused(!clock_.paused(), at); break;
    case TRAXEL_WINDOW_STEP: clock_.step(at); break;
    case TRAXEL_WINDOW_FASTER: clock_.fasterOrBack(at); break;
    case TRAXEL_WINDOW_MONITOR:
      look_.monitor = nextMonitor(look_.monitor);
      shades_ = monitorShades(look_.monitor);
      monitorChanged_ = true;
      titleMessage_ = std::string(monitorColours(look_.monitor).name) + " monitor";
      titleMessageUntil_ = at + kTitleMessageTime;
      redraw_ = true;
      break;
    case TRAXEL_WINDOW_PIXELS:
      look_.pixels = look_.pixels == Pixels::sharp ? Pixels::smooth : Pixels::sharp;
      pixelsChanged_ = true;
      titleMessage_ = std::string(pixelsName(look_.pixels)) + " pixels";
      titleMessageUntil_ = at + kTitleMessageTime;
      redraw_ = true;
      break;
    case TRAXEL_WINDOW_SAVE_PICTURE: savePicture(); break;
    default: return;
  }
  char line[64];
  std::snprintf(line, sizeof line, "time %s speed %d look %s %s", clock_.paused() ? "paused" : "running",
                clock_.speed(), monitorColours(look_.monitor).name, pixelsName(look_.pixels));
  logEvent(line);
  showTitle();
}

void WindowHost::savePicture() {
  if (lost_) return;
  // The whole picture is shown as it is saved, the bands not yet shown too.
  unshownCount_ = 0;
  const TraxelWindowPicture windowPicture = shownPicture();
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  const char* route = routeName_ != nullptr ? routeName_() : nullptr;
  const std::string folder =
      picturesFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const PictureWriter write = [&](int fd, std::string& why) {
    char reason[256] = "";
    const int status = module_.save_picture(window_, &windowPicture, fd, reason, sizeof reason);
    if (status == TRAXEL_WINDOW_LOST) {
      lost_ = true;
      why = "the display was lost";
    } else {
      why = reason;
    }
    return status == TRAXEL_WINDOW_OK;
  };
  std::string path;
  std::string error;
  const bool saved = savePictureFile(folder, pictureFileName(program_.name, route != nullptr ? route : "", local),
                                     write, path, error);
  // Said in the title for a moment, on standard error when it failed, and
  // in the log; the program goes on either way.
  titleMessage_ = saved ? "picture saved as " + path : error;
  titleMessageUntil_ = now() + kTitleMessageTime;
  logEvent(saved ? "picture " + path : "picture failed: " + error);
  if (!saved) std::fprintf(stderr, "%s: %s\n", program_.name, error.c_str());
}

void WindowHost::showTitle() {
  std::string title = program_.title;
  const char* time = timeStatusText(clock_.state());
  if (*time != 0) title += std::string(" - ") + time;
  if (!titleMessage_.empty() && now() < titleMessageUntil_) {
    title += " - " + titleMessage_;
  } else {
    titleMessage_.clear();
  }
  if (title != title_ && !lost_) {
    title_ = title;
    module_.set_title(window_, title.c_str());
  }
}

void WindowHost::endIfAsked(pc::Pc& pc) {
  endOnStopSignal(pc);
  if (lost_) {
    // As when the window is closed, but with a host fault's status.
    sayLost();
    pc.exit(pc::kExitHostFault);
  }
  if (closed_) {
    logEvent("window closed");
    pc.exit(pc::kExitNormal);
  }
}

void WindowHost::sleep(pc::Pc& pc, std::optional<Milliseconds> deadline, TypedKeys& keys) {
  if (redraw_) show(pc.screen(), nullptr, 0);
  int timeoutMs = -1;
  if (deadline && clock_.speed() > 1) {
    // Faster than the PC's rate, the host wakes at the pace of its frames:
    // the ticks that fell due meanwhile then fire one after the other
    // (they are late by less than the catch-up allows), and a wake-up a
    // tick would cost the processor more than the ticks themselves.
    deadline = std::max(*deadline, lastShown_ + kShortestFrame);
  }
  if (deadline) {
    // Rounded up, so the tick is never found early and waited for again.
    const double left = std::ceil((*deadline - now()).count());
    timeoutMs = left <= 0 ? 0 : static_cast<int>(std::min(left, 60000.0));
  }
  // A word in the title lasts a moment: the wait is no longer than that.
  if (!titleMessage_.empty()) {
    const double left = std::ceil((titleMessageUntil_ - now()).count());
    timeoutMs = timeoutMs < 0 ? static_cast<int>(std::max(left, 0.0)) : std::min(timeoutMs, static_cast<int>(std::max(left, 0.0)));
  }
  takeEvents(timeoutMs, &keys);
  readAgainIfAsked(pc.screen());
  if (!titleMessage_.empty()) showTitle();
}

void WindowHost::sayLost() {
  if (lostSaid_) return;
  lostSaid_ = true;
  std::fprintf(stderr, "%s: the display was lost\n", program_.name);
  logEvent("display lost");
}

int WindowHost::statusAtEnd(int status) {
  // What came since the last wait point: a display lost then shows now.
  if (!lost_) takeEvents(0, nullptr);
  if (!lost_) return status;
  sayLost();
  return status == pc::kExitNormal || status == pc::kExitScriptEnded ? pc::kExitHostFault : status;
}

void WindowHost::programEnded(pc::Pc& pc, int status) {
  if (lost_ || status != pc::kExitFileFailure || pc.exitMessage().empty()) return;
  // The title tells that the program has ended and how to go on; the
  // message it ended with stays on the screen.
  const std::string title = std::string(program_.title) + " - ended: press a key to close";
  module_.set_title(window_, title.c_str());
  keyPressed_ = false;
  redraw_ = true;
  show(pc.screen(), nullptr, 0);
  while (!closed_ && !keyPressed_ && !lost_ && stopSignal() == 0) {
    takeEvents(-1, nullptr);
    if (redraw_) show(pc.screen(), nullptr, 0);
  }
}

}  // namespace

std::unique_ptr<WindowSessionHost> openWindowHost(const TraxelWindowInterface& module, const HostOptions& options,
                                                  const pc::Program& program, const WindowStart& start,
                                                  FrameWatcher* watcher, std::string& error) {
  auto window = std::make_unique<WindowHost>(module, program, start, watcher);
  if (!window->open(options, error)) return nullptr;
  return window;
}

}  // namespace host
