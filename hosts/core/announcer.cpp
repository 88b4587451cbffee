/*
 * Turns a changing text screen and a program's facts into spoken phrases. observe takes a snapshot
 * at a tick and waits until the changes pause or have waited long enough; sayChanges then says how
 * the snapshot differs from the one last said, which it replaces. sayWaiting skips the wait, and
 * readAgain speaks what is on show without touching either snapshot. Since last seen and last said
 * are kept apart, words that come and go within one wait are not spoken.
 */
#include "hosts/core/announcer.h"

#include <algorithm>
#include <utility>

#include "hosts/core/screen_text.h"

namespace host {

namespace {

bool sameFacts(const Facts& a, const Facts& b) {
  if (a.quietRows != b.quietRows || a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const Fact& x = a.items[i];
    const Fact& y = b.items[i];
    if (x.topic != y.topic || x.text != y.text || x.serial != y.serial) return false;
  }
  return true;
}

const Fact* factOf(const Facts& facts, const std::string& topic) {
  for (const Fact& fact : facts.items) {
    if (fact.topic == topic) return &fact;
  }
  return nullptr;
}

// The words typing added to a row: what follows `before` in `after`, when
// `after` begins with it.
std::string_view typedOnto(const std::string& before, const std::string& after) {
  // "RUN" grown to "RUN 5" gives "5". An empty result makes the caller say the whole row.
  if (before.empty() || after.size() <= before.size() || after.compare(0, before.size(), before) != 0) return {};
  std::string_view added(after);
  added.remove_prefix(before.size());
  while (!added.empty() && added.front() == ' ') added.remove_prefix(1);
  return added;
}

}  // namespace

bool Announcer::Seen::operator==(const Seen& other) const {
  for (int row = 0; row < pc::kTextRows; ++row) {
    if (rows[row] != other.rows[row]) return false;
  }
  return sameFacts(facts, other.facts);
}

Announcer::Announcer(FactsOf factsOf, Say say) : factsOf_(factsOf), say_(std::move(say)) {}

Announcer::Seen Announcer::see(const pc::Screen& screen, uint64_t tick) {
  Seen seen;
  if (factsOf_ != nullptr) factsOf_(seen.facts);
  for (Fact& fact : seen.facts.items) {
    if (fact.holdTicks == 0) continue;
    auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.topic == fact.topic; });
    if (held == held_.end()) held = held_.insert(held_.end(), {fact.topic, {}, 0});
    // Keeps a fact's words for a while after they vanish: with holdTicks 10 and words last seen at
    // tick 100, an empty text is filled in up to tick 109 and stays empty from 110.
    if (!fact.text.empty()) {
      held->text = fact.text;
      held->tick = tick;
    } else if (!held->text.empty() && tick - held->tick < fact.holdTicks) {
      fact.text = held->text;
    } else {
      held->text.clear();
    }
  }
  for (int row = 0; row < pc::kTextRows; ++row) {
    // A quiet row stays empty in the snapshot, so its words neither start a wait nor get said.
    if ((seen.facts.quietRows & (uint32_t{1} << row)) == 0) seen.rows[row] = rowWords(screen, row);
  }
  return seen;
}

void Announcer::observe(const pc::Screen& screen, uint64_t tick) {
  // sayWaiting is given no tick and measures held facts by this one.
  lastTick_ = tick;
  Seen now = see(screen, tick);
  if (!(now == last_)) {
    last_ = std::move(now);
    lastChange_ = tick;
    // Only the first change sets this, while lastChange_ moves with each one. Steady typing thus
    // puts off the pause but not the limit of kLongestHoldTicks.
    if (!waitingSince_) waitingSince_ = tick;
  } else if (beeps_ > 0 && !waitingSince_) {
    waitingSince_ = tick;
    lastChange_ = tick;
  }
  if (!waitingSince_) return;
  if (tick - lastChange_ >= kPauseTicks || tick - *waitingSince_ >= kLongestHoldTicks) {
    const Seen current = last_;
    sayChanges(current);
  }
}

void Announcer::sayWaiting(const pc::Screen& screen) {
  last_ = see(screen, lastTick_);
  // The comparison catches a change made since the last observe, for which no wait has begun.
  if (waiting() || !(last_ == said_)) sayChanges(last_);
}

void Announcer::sayChanges(const Seen& now) {
  // Several beeps in one wait are told as one, ahead of the words.
  if (beeps_ > 0) say_("Beep");
  beeps_ = 0;
  waitingSince_.reset();

  // The rows: those whose words the last lines did not tell, in reading
  // order. A row that only moved (the screen scrolled) is matched with its
  // words before, by the longest run of rows the two screens have in
  // common, in order.
  int before[pc::kTextRows];
  int after[pc::kTextRows];
  int beforeCount = 0;
  int afterCount = 0;
  for (int row = 0; row < pc::kTextRows; ++row) {
    if (!said_.rows[row].empty()) before[beforeCount++] = row;
    if (!now.rows[row].empty()) after[afterCount++] = row;
  }
  // common[i][j] is the longest match between before from i on and after from j on. It is filled
  // from the end because each entry needs those after it; the extra zero row and column stand for
  // nothing left.
  int common[pc::kTextRows + 1][pc::kTextRows + 1] = {};
  for (int i = beforeCount - 1; i >= 0; --i) {
    for (int j = afterCount - 1; j >= 0; --j) {
      common[i][j] = said_.rows[before[i]] == now.rows[after[j]] ? common[i + 1][j + 1] + 1
                                                                    : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  bool kept[pc::kTextRows] = {};
  // Rows A, B, C scrolled to B, C, D: skipping A leaves a match of 2, skipping B only 1, so A is
  // passed over, B and C are kept, and only D is said.
  for (int i = 0, j = 0; i < beforeCount && j < afterCount;) {
    if (said_.rows[before[i]] == now.rows[after[j]]) {
      kept[after[j]] = true;
      ++i;
      ++j;
    } else if (common[i + 1][j] >= common[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  for (int j = 0; j < afterCount; ++j) {
    const int row = after[j];
    if (kept[row]) continue;
    const std::string_view added = typedOnto(said_.rows[row], now.rows[row]);
    if (!added.empty()) {
      say_(added);
    } else {
      say_(now.rows[row]);
    }
  }

  // The facts whose words changed (or came again), in the program's order.
  for (const Fact& fact : now.facts.items) {
    // An emptied fact is silent but still goes into said_, so the same words are said again when
    // they return.
    if (fact.text.empty()) continue;
    const Fact* was = factOf(said_.facts, fact.topic);
    // quietWhenNew silences only a topic absent from said_. For a known topic a new serial is
    // enough to repeat unchanged words.
    if (was == nullptr ? !fact.quietWhenNew : (was->text != fact.text || was->serial != fact.serial)) say_(fact.text);
  }
  said_ = now;
}

void Announcer::readAgain(const pc::Screen& screen) {
  // Asks for the facts directly rather than through see, so held words are not filled in here.
  Facts facts;
  if (factsOf_ != nullptr) factsOf_(facts);
  for (int row = 0; row < pc::kTextRows; ++row) {
    if ((facts.quietRows & (uint32_t{1} << row)) != 0) continue;
    const std::string words = rowWords(screen, row);
    if (!words.empty()) say_(words);
  }
  for (const Fact& fact : facts.items) {
    if (!fact.text.empty()) say_(fact.text);
  }
}

}  // namespace host
