// The keys a person types, in a window or on a page, on their way to the
// PC's keyboard buffer: they are taken into the buffer at the program's
// wait points, while it has room. Keys typed while the buffer is full wait
// here (type-ahead), so a key pressed while the program is busy is not
// lost. Keys the keyboard repeats by itself are dropped instead when any
// other key waits, as on the PC, so a key held down does not go on acting
// after it is let go.
#pragma once

#include "hosts/core/run_keys.h"
#include "platform/pc.h"

namespace host {

class TypedKeys {
 public:
  // Keys that may wait beyond the PC's own buffer; more are dropped.
  static constexpr int kTypeAhead = 64;

  // A key pressed; repeat when the keyboard repeats a key held down.
  void type(pc::Key key, bool repeat);
  // Moves the waiting keys into the PC's buffer while it has room.
  void deliver(pc::Pc& pc);
  int waiting() const { return count_; }
  // Each key moved into the PC's buffer is written there too, at the PC's
  // tick count (null: none is).
  void recordInto(RunKeys* run) { run_ = run; }

 private:
  pc::Key keys_[kTypeAhead] = {};
  int head_ = 0;
  int count_ = 0;
  RunKeys* run_ = nullptr;
};

}  // namespace host
