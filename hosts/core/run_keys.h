// The keys of a run, as a key script: each key the PC's keyboard buffer
// took, after a <tick N> that brings the script to the tick count at which
// the host put it there. Played back headless (--keys), the script puts
// every key into the buffer at the same tick as in the run it came from,
// so the programs show the same screens at the same ticks.
//
// A real-time host puts a key into the buffer at a wait point, before that
// wait point's tick fires; virtual time puts the keys that follow a hold
// into the buffer at the first wait point after the hold's last tick,
// before that wait point's tick: the same moment for the program.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace host {

// The script's text for one key (a plain character, <lt> or a named key
// such as <Enter> or <F1>); false for a key no script can write.
bool keyScriptToken(pc::Key key, std::string& token);

class RunKeys {
 public:
  // The buffer took key when the PC's tick count was tick.
  void delivered(uint64_t tick, pc::Key key);

  // The run has ended at this tick: a last hold brings the script there,
  // so that a run ended by closing its window plays back to the same end.
  void ended(uint64_t tick);

  // The script so far: keys and holds, a line for each tick that brought keys.
  const std::string& script() const { return script_; }
  // Keys taken that no script can write (left out of it).
  int unwritten() const { return unwritten_; }
  int keys() const { return keys_; }

 private:
  void holdUntil(uint64_t tick);

  std::string script_;
  uint64_t tick_ = 0;  // the tick count the script has reached
  int unwritten_ = 0;
  int keys_ = 0;
};

}  // namespace host
