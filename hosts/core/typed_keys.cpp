#include "hosts/core/typed_keys.h"

namespace host {

void TypedKeys::type(pc::Key key, bool repeat) {
  // A repeat waits only when no other key does (the PC's buffer then has
  // room for it, or gets it as soon as there is room).
  if (repeat && count_ > 0) return;
  if (count_ == kTypeAhead) return;
  keys_[(head_ + count_) % kTypeAhead] = key;
  ++count_;
}

void TypedKeys::deliver(pc::Pc& pc) {
  while (count_ > 0 && pc.pushKey(keys_[head_])) {
    if (run_ != nullptr) run_->delivered(pc.ticksElapsed(), keys_[head_]);
    head_ = (head_ + 1) % kTypeAhead;
    --count_;
  }
}

}  // namespace host
