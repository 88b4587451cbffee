/*
 * Writes a run's keys as key script text: for each key that has a token, holdUntil first adds the
 * ticks passed since tick_, then the token follows. Tick counts must not go backwards, since an
 * earlier one adds no hold.
 */
#include "hosts/core/run_keys.h"

#include <algorithm>

#include "platform/keyboard.h"

namespace host {

namespace {

// The longest hold one <tick N> writes.
constexpr uint64_t kLongestHold = 1000000;

}  // namespace

bool keyScriptToken(pc::Key key, std::string& token) {
  if (key.ch == '<' && key == pc::keyForCharacter('<')) {
    token = "<lt>";
    return true;
  }
  // A blank is written <Space>, so that it shows.
  if (key.ch > ' ' && key.ch < 127 && key == pc::keyForCharacter(key.ch)) {
    token.assign(1, static_cast<char>(key.ch));
    return true;
  }
  for (const pc::NamedKey& named : pc::namedKeys()) {
    if (named.key == key) {
      token = "<" + std::string(named.name) + ">";
      return true;
    }
  }
  return false;
}

void RunKeys::delivered(uint64_t tick, pc::Key key) {
  std::string token;
  if (!keyScriptToken(key, token)) {
    // tick_ stays put, so the hold before the next written key covers this time too.
    ++unwritten_;
    return;
  }
  holdUntil(tick);
  script_ += token;
  ++keys_;
}

void RunKeys::ended(uint64_t tick) {
  holdUntil(tick);
  if (!script_.empty()) script_ += '\n';
}

void RunKeys::holdUntil(uint64_t tick) {
  if (tick <= tick_) return;
  if (!script_.empty()) script_ += '\n';
  // 2500000 ticks become holds of 1000000, 1000000 and 500000.
  while (tick > tick_) {
    const uint64_t hold = std::min(tick - tick_, kLongestHold);
    script_ += "<tick " + std::to_string(hold) + ">";
    tick_ += hold;
  }
}

}  // namespace host
