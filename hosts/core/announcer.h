// What the screen says, for a person who does not see it: one source of
// announcements that every host (the window, headless runs, the page)
// says in its own way (lines on standard output, speech, the page's live
// region). They are made from the screen's character grid (the words of
// each row, never its pixels) and from the program's facts (its cursor,
// its trains, its switches), which the composition root reads from the
// program's view and hands over as lines with a topic each.
//
// Nothing is said while output goes on: what changed is said once the
// screen's words and the facts have kept still for kPauseTicks ticks of the
// PC's clock (so a run of cursor moves is said once, where it ends, and a
// headless run says the same lines every time), or after kLongestHoldTicks
// when they never keep still. Only what changed since the last lines is
// said: a row's words that are new (only the new words where typing added
// to a row), a fact whose words changed, and a beep. The animation itself
// says nothing: pixels are never read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace host {

// One thing the program shows that the screen's words do not tell, as the
// words a person is told.
struct Fact {
  std::string topic;  // what it is about ("cursor", "switch A"); unique among the facts
  std::string text;   // its words now; "" says nothing
  // A new serial says the words again even when they are the same (a key
  // that did the same thing once more).
  uint32_t serial = 0;
  // Said when it changes, not when it first appears (the line that
  // brought it, such as a route's, has told it already).
  bool quietWhenNew = false;
  // Words that go blank count as blank only once they have stayed blank
  // this many ticks: a state that comes and goes again and again (a train
  // that follows a slower one and waits for it at every few steps) is said
  // when it first comes, not each time.
  uint32_t holdTicks = 0;
};

struct Facts {
  std::vector<Fact> items;
  // Bit r set: row r's words are told by the facts (a status line whose
  // speeds the facts say), so its changes say nothing of their own.
  uint32_t quietRows = 0;

  void add(std::string topic, std::string text, uint32_t serial = 0, bool quietWhenNew = false,
           uint32_t holdTicks = 0) {
    items.push_back({std::move(topic), std::move(text), serial, quietWhenNew, holdTicks});
  }
};

// Fills facts from the view of the program running now (a composition
// root binds the program's view).
using FactsOf = void (*)(Facts& facts);

inline constexpr uint64_t kPauseTicks = 3;         // about a sixth of a second
inline constexpr uint64_t kLongestHoldTicks = 18;  // about a second

class Announcer {
 public:
  using Say = std::function<void(std::string_view line)>;

  // factsOf may be null: the screen's words alone.
  Announcer(FactsOf factsOf, Say say);

  // At every wait point: the screen and the facts now, at the PC's tick.
  void observe(const pc::Screen& screen, uint64_t tick);
  // The program beeped (a key it refused).
  void beeped() { beeps_ += 1; }
  // Something waits to be said: the host lets the ticks pass while the
  // program waits for a key, so that it is said after the pause.
  bool waiting() const { return waitingSince_.has_value() || beeps_ > 0; }
  // Says at once what waits (the program has ended, or a page's script
  // has run out and nothing more will change before the next key).
  void sayWaiting(const pc::Screen& screen);
  // Says every row's words and every fact again, as they are now (the key
  // that reads the screen again).
  void readAgain(const pc::Screen& screen);

 private:
  struct Seen {
    std::string rows[pc::kTextRows];
    Facts facts;
    bool operator==(const Seen& other) const;
  };
  Seen see(const pc::Screen& screen, uint64_t tick);
  void sayChanges(const Seen& now);

  FactsOf factsOf_;
  Say say_;
  // The last words of each fact that holds them, and the tick they were seen.
  struct Held {
    std::string topic;
    std::string text;
    uint64_t tick;
  };
  std::vector<Held> held_;
  uint64_t lastTick_ = 0;
  Seen said_;  // what the last lines told
  Seen last_;  // what the last wait point saw
  int beeps_ = 0;
  std::optional<uint64_t> waitingSince_;  // tick of the first change not yet said
  uint64_t lastChange_ = 0;
};

}  // namespace host
