// The web host: the PC shown on a web page. The page gives the host its
// clock, the keys the person types, a way to sleep until a deadline or
// input, a place for the picture (a canvas) and the speaker; at every wait
// point the host shows the picture's changed bands and lets time pass by
// the rules every host shares (hosts/core/).
//
// Two clocks:
// - real time: the 18.2 Hz tick comes from absolute deadlines on the page's
//   clock, with the catch-up rule and the rule for a wait with nothing on
//   the tick of hosts/core/clock.h; between ticks and keys the page sleeps;
// - virtual time (for tests): time moves only as a key script would move
//   it. Keys, "let N ticks pass" and "take a snapshot" come from the page in
//   order, exactly as the items of a key script, and the host follows the
//   rules of virtual time (hosts/core/virtual_time.h) as the headless host
//   does; where the headless host would end the program because its script
//   has ended, the page sleeps until more input comes (it is idle).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "hosts/core/announcer.h"
#include "hosts/core/clock.h"
#include "hosts/core/picture.h"
#include "hosts/core/real_time.h"
#include "hosts/core/typed_keys.h"
#include "hosts/core/virtual_time.h"
#include "platform/pc.h"

namespace host::web {

using pc::kTickMs;

// One item of input from the page, in the order it came.
struct PageInput {
  // readAgain and text are the host's own, never the program's: the
  // screen's words said again, the screen's rows as text for the page.
  // time (real time only): how time runs, as the page's buttons set it:
  // ticks is a TimeCommand, key.ch its value (pause: 1 paused, 0 go on;
  // speed: 1, 2, 4 or 8).
  enum class Kind { key, ticks, snap, readAgain, text, time };
  Kind kind = Kind::key;
  pc::Key key;         // key: the key pressed
  uint32_t ticks = 0;  // ticks (virtual time only): let this many ticks pass
  // snap (virtual time only): once every key before it has been read, the
  // page takes its snapshot of the screen.
  bool repeat = false;  // key: the keyboard repeats a key held down
};

// paced: virtual time whose ticks pass when they fall due on the page's
// clock (a run played back: what the headless host computes for the same
// script, at the pace it was made; the page's clock may be paused or sped).
enum class Clock { real, virtualTime, paced };

enum class TimeCommand : uint32_t { pause = 1, step = 2, speed = 3 };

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
  // The picture on display has changed: count bands of it (its pixels, or
  // the colour of its lit pixels; the whole picture the first time).
  virtual void show(const Picture& picture, const Band* bands, int count) = 0;
  // Virtual time: the moment of a snap request; the picture last shown is
  // the screen now.
  virtual void snapshot() = 0;
  // A square wave of frequencyHz for lengthMs; returns at once.
  virtual void beep(int frequencyHz, double lengthMs) = 0;
  // All open files have been closed: what was written may be saved.
  virtual void filesClosed() = 0;
  virtual void logEvent(std::string_view line) = 0;
  // Announcements for a screen reader (hosts/core/announcer.h), one line
  // each.
  virtual void announce(std::string_view /*line*/) {}
  // The screen's 25 rows as text, as snapshots have them, one a line: the
  // page asked for them.
  virtual void screenText(std::string_view /*rows*/) {}
};

class WebHost : public pc::Host, private RealTimePort, private VirtualTimePort, private ScriptSource {
 public:
  WebHost(Page& page, Clock clock);

  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int frequencyHz, int ticks) override;
  void logEvent(std::string_view line) override { page_.logEvent(line); }

  Clock clock() const { return clock_; }
  // The program's facts for the announcements (a composition root binds
  // them); the page is told the announcements from the start.
  void setFacts(FactsOf facts) { announcer_ = Announcer(facts, [this](std::string_view line) { page_.announce(line); }); }
  // The keys the PC's buffer takes go into run too, as a key script (the
  // page's "Save this run"); null: stop.
  void recordKeys(RunKeys* run) {
    keys_.recordInto(run);
    script_.recordInto(run);
  }
  // The program has ended: the page is shown what changed since the last
  // wait point (nothing, maybe), once more.
  void showLastPicture(const pc::Screen& screen);

 private:
  void noticeClosedFiles(pc::Pc& pc);
  // Takes the host's own items (read again, text) out of input_.
  void takeHostItems();
  // Real time: something waits to be said, so the ticks are heard.
  bool listensToTicks() override { return announcer_.waiting(); }

  // Both clocks.
  void endIfAsked(pc::Pc& pc) override;
  // Real time.
  Milliseconds now() override { return Milliseconds(page_.nowMs()); }
  void takeInput(TypedKeys& keys) override;
  void sleep(pc::Pc& pc, std::optional<Milliseconds> deadline, TypedKeys& keys) override;
  void changeTime(const PageInput& item);
  // Virtual time: the page's items are the script.
  void takeInput() override {
    page_.takeInput(input_);
    takeHostItems();
  }
  void snapshot(pc::Pc& pc, const ScriptItem& item) override;
  void scriptRanOut(pc::Pc& pc) override;
  void beforeTick() override;
  const ScriptItem* next() override;
  void advance() override { input_.pop_front(); }

  Page& page_;
  Clock clock_;
  Announcer announcer_{nullptr, [this](std::string_view line) { page_.announce(line); }};
  pc::Pc* pc_ = nullptr;  // the PC at the wait point under way
  std::deque<PageInput> input_;
  PictureOnDisplay picture_;
  int openFiles_ = 0;
  TickClock tickClock_;
  TypedKeys keys_;
  ScriptFeed script_{*this};
  ScriptItem item_;  // the next of input_ as a script's item
  int ticksWithoutBreath_ = 0;
};

}  // namespace host::web
