// The window host on the program's side of the window module: the picture,
// the clock and the typed keys are the host core's; the module shows, takes
// events and sleeps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "hosts/core/clock.h"
#include "hosts/core/real_time.h"
#include "hosts/core/typed_keys.h"
#include "hosts/core/virtual_time.h"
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

class WindowHost final : public SessionHost, private RealTimePort, private VirtualTimePort {
 public:
  WindowHost(const TraxelWindowInterface& module, const pc::Program& program, FrameWatcher* watcher)
      : module_(module), program_(program), watcher_(watcher) {}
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

 private:
  Milliseconds now() override { return SteadyClock::now().time_since_epoch(); }
  void takeInput(TypedKeys& keys) override { takeEvents(0, &keys); }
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
};

bool WindowHost::open(const HostOptions& options, std::string& error) {
  const TraxelWindowOptions windowOptions{program_.title, program_.name, options.scale, options.fullscreen ? 1 : 0,
                                          &WindowHost::logLine, this};
  char why[256] = "";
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
  const Picture& shown = picture();
  const TraxelWindowPicture windowPicture = asWindowPicture(shown);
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
  // shown now, once.
  Band bands[kMostBands];
  const int count = observeWaitPoint(pc, bands, true);
  show(pc.screen(), bands, count);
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
  if (deadline) {
    // Rounded up, so the tick is never found early and waited for again.
    const double left = std::ceil((*deadline - now()).count());
    timeoutMs = left <= 0 ? 0 : static_cast<int>(std::min(left, 60000.0));
  }
  takeEvents(timeoutMs, &keys);
  readAgainIfAsked(pc.screen());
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

std::unique_ptr<SessionHost> openWindowHost(const TraxelWindowInterface& module, const HostOptions& options,
                                            const pc::Program& program, FrameWatcher* watcher, std::string& error) {
  auto window = std::make_unique<WindowHost>(module, program, watcher);
  if (!window->open(options, error)) return nullptr;
  return window;
}

}  // namespace host
