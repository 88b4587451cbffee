// A wait point in virtual time, as the headless host (a key script) and the
// page under test (the same items, handed over as they come) have it: time
// does not flow by itself, it moves one tick at a time while the program
// waits. At a wait point the script runs first, unless a <tick N> hold is
// under way: in order, its keys go into the keyboard buffer while the
// buffer has room (a full buffer pauses the script there), a snapshot is
// taken only once the buffer is empty (else the script pauses there), and a
// <tick N> starts a hold of N ticks and stops the script there. Then, if the
// program still has to wait, one tick passes, and a hold under way counts
// it. When the script has ended and the buffer is empty, the host decides
// (the headless host ends the program, the page waits for more).
#pragma once

#include "hosts/core/key_script.h"
#include "hosts/core/run_keys.h"
#include "platform/pc.h"

namespace host {

// The items of a script, read in order: a key script held whole, or the
// items a page hands over as they come.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // The next item, or null when there is none (yet).
  virtual const ScriptItem* next() = 0;
  // The item next() gave has been done.
  virtual void advance() = 0;
};

// What a virtual-time host does for the wait.
class VirtualTimePort {
 public:
  virtual ~VirtualTimePort() = default;
  // Takes items that have come since the last look (a page's), without
  // waiting.
  virtual void takeInput() {}
  // Ends the program (Pc::exit) when the person asked it to end or a stop
  // signal came; else returns.
  virtual void endIfAsked(pc::Pc& pc) = 0;
  // A <snap NAME> whose turn has come: the buffer is empty.
  virtual void snapshot(pc::Pc& pc, const ScriptItem& item) = 0;
  // The script has ended and the program waits with an empty buffer: the
  // host ends the program, or returns once more items may have come.
  virtual void scriptRanOut(pc::Pc& pc) = 0;
  // One tick is about to pass.
  virtual void beforeTick() {}
};

// The script's items and the hold under way.
class ScriptFeed {
 public:
  explicit ScriptFeed(ScriptSource& source) : source_(source) {}

  // The program waits for what: returns when a key is in the buffer (what
  // == key) or a tick has passed.
  void wait(pc::Pc& pc, pc::WaitFor what, VirtualTimePort& port);

  // No item is left and no hold is under way.
  bool ended() { return holdLeft_ == 0 && source_.next() == nullptr; }

  // Each key put into the PC's buffer is written there too, at the PC's
  // tick count (null: none is).
  void recordInto(RunKeys* run) { run_ = run; }

 private:
  void run(pc::Pc& pc, VirtualTimePort& port);

  ScriptSource& source_;
  uint32_t holdLeft_ = 0;  // ticks still to pass before the script goes on
  RunKeys* run_ = nullptr;
};

// The items of a key script held whole.
class HeldScript : public ScriptSource {
 public:
  explicit HeldScript(KeyScript script) : script_(std::move(script)), position_(script_.begin()) {}
  const ScriptItem* next() override { return position_ == script_.end() ? nullptr : &*position_; }
  void advance() override { ++position_; }

 private:
  KeyScript script_;
  KeyScript::const_iterator position_;
};

}  // namespace host
