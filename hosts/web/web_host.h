// The web host: the PC shown on a web page. The page gives the host its
// clock, the keys the person types, a way to sleep until the next tick or
// key, the canvas and the speaker; the host decides, at every wait point,
// whether a key is there, a tick is due, or the page may sleep.
//
// Two clocks:
// - real time: the 18.2 Hz tick comes from absolute deadlines on the page's
//   clock, so it never drifts; between ticks and keys the page sleeps;
// - virtual time (for tests): time moves only as a key script would move
//   it. Keys, "let N ticks pass" and "take a snapshot" come from the page in
//   order, exactly as the items of a key script, and the host follows the
//   headless host's rules; where the headless host would end the program
//   because its script has ended, the page sleeps until more input comes
//   (it is idle).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/pc.h"
#include "platform/screen.h"
#include "platform/timer.h"

namespace host::web {

using pc::kTickMs;
// When the page falls further behind than this (a tab in the background,
// a laptop asleep), the missed ticks are dropped rather than run at once.
inline constexpr double kMaxLagMs = 8 * kTickMs;

// One item of input from the page, in the order it came.
struct PageInput {
  enum class Kind { key, ticks, snap };
  Kind kind = Kind::key;
  pc::Key key;         // key: the key pressed
  uint32_t ticks = 0;  // ticks (virtual time only): let this many ticks pass
  // snap (virtual time only): once every key before it has been read, the
  // page takes its snapshot of the screen.
};

enum class Clock { real, virtualTime };

// What the page does for the host. Everything here is called at wait points
// only, from the program's one thread.
class Page {
 public:
  virtual ~Page() = default;
  // The page's clock in milliseconds (monotonic).
  virtual double nowMs() = 0;
  // Appends the input that has come since the last call.
  virtual void takeInput(std::deque<PageInput>& into) = 0;
  // True once the person has asked to leave the program (the page's way
  // back, or the page being closed).
  virtual bool leaveRequested() = 0;
  // Sleeps until the page's clock reaches deadlineMs or input comes,
  // whichever is first; deadlineMs < 0 sleeps until input comes.
  virtual void sleep(double deadlineMs) = 0;
  // The screen has changed since it was last shown: its pixels, its mode,
  // or the attribute of a character cell (which sets the colour of the
  // cell's lit pixels in text mode).
  virtual void show(const pc::Screen& screen) = 0;
  // Virtual time: the moment of a snap request; the screen last shown is
  // the screen now.
  virtual void snapshot() = 0;
  // A square wave of frequencyHz for lengthMs; returns at once.
  virtual void beep(int frequencyHz, double lengthMs) = 0;
  // All open files have been closed: what was written may be saved.
  virtual void filesClosed() = 0;
  virtual void logEvent(std::string_view line) = 0;
};

class WebHost : public pc::Host {
 public:
  WebHost(Page& page, Clock clock);

  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int frequencyHz, int ticks) override;
  void logEvent(std::string_view line) override { page_.logEvent(line); }

  Clock clock() const { return clock_; }

 private:
  void showIfChanged(const pc::Screen& screen);
  void noticeClosedFiles(pc::Pc& pc);
  void waitReal(pc::Pc& pc, pc::WaitFor what);
  void waitVirtual(pc::Pc& pc, pc::WaitFor what);
  // Moves waiting keys into the keyboard buffer while it has room. In
  // virtual time a snap request waits until the buffer is empty, and a tick
  // request starts a hold and ends the delivery.
  void deliverInput(pc::Pc& pc);

  Page& page_;
  Clock clock_;
  std::deque<PageInput> input_;
  uint8_t shown_[pc::kScreenBytes] = {};
  uint8_t shownAttributes_[pc::kTextRows][pc::kTextColumns] = {};
  bool shownGraphics_ = false;
  bool shownOnce_ = false;
  int openFiles_ = 0;
  // Real time: tick n is due at tickBaseMs_ + n * kTickMs.
  bool clockStarted_ = false;
  double tickBaseMs_ = 0;
  uint64_t ticksSinceBase_ = 0;
  // Virtual time: ticks still to pass before the next input is taken.
  uint32_t holdLeft_ = 0;
  int ticksWithoutBreath_ = 0;
};

}  // namespace host::web
