// The keys of a run saved as a key script: every key writes a token the
// script's parser reads back as that key, and a run in real time, with
// keys typed at any moment, plays back headless with every key read at
// the same tick.
#include "hosts/core/run_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hosts/core/key_script.h"
#include "hosts/core/real_time.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "support/test_host.h"

namespace {

using host::Milliseconds;

pc::Key onlyKeyOf(const std::string& token) {
  host::KeyScript script;
  std::string error;
  EXPECT_TRUE(host::parseKeyScript(token, script, error)) << token << ": " << error;
  EXPECT_EQ(script.size(), 1u) << token;
  return script.empty() ? pc::Key{} : script.begin()->key;
}

TEST(RunKeys, EveryKeyAScriptCanHoldIsWrittenAsATokenThatReadsBackAsIt) {
  std::vector<pc::Key> keys;
  for (int ch = 32; ch < 127; ++ch) keys.push_back(pc::keyForCharacter(static_cast<uint8_t>(ch)));
  for (const pc::NamedKey& named : pc::namedKeys()) keys.push_back(named.key);
  for (const pc::Key key : keys) {
    std::string token;
    ASSERT_TRUE(host::keyScriptToken(key, token)) << int(key.ch) << "," << int(key.scan);
    EXPECT_EQ(onlyKeyOf(token), key) << token;
  }
  std::string token;
  EXPECT_TRUE(host::keyScriptToken(pc::keyForCharacter('<'), token));
  EXPECT_EQ(token, "<lt>");
  EXPECT_TRUE(host::keyScriptToken(pc::keyForCharacter(' '), token));
  EXPECT_EQ(token, "<Space>");
}

TEST(RunKeys, AKeyNoScriptCanHoldIsLeftOutAndCounted) {
  const pc::Key unwritable[] = {{1, 30}, {'a', 0}, {0, 200}, {200, 0}};
  host::RunKeys run;
  for (const pc::Key key : unwritable) {
    std::string token;
    EXPECT_FALSE(host::keyScriptToken(key, token)) << int(key.ch) << "," << int(key.scan);
    run.delivered(3, key);
  }
  run.delivered(3, pc::keyForCharacter('a'));
  EXPECT_EQ(run.unwritten(), 4);
  EXPECT_EQ(run.keys(), 1);
  EXPECT_EQ(run.script(), "<tick 3>a");
}

TEST(RunKeys, HoldsBringTheScriptToEachKeysTickAndToTheEnd) {
  host::RunKeys run;
  run.delivered(0, pc::keyForCharacter('R'));
  run.delivered(0, pc::kEnter);
  run.delivered(5, pc::functionKey(1, pc::Shift::none));
  run.delivered(5, pc::keyForCharacter('<'));
  run.delivered(2000006, pc::kEsc);  // longer than one <tick N> holds
  run.ended(2000010);
  EXPECT_EQ(run.script(), "R<Enter>\n<tick 5><F1><lt>\n<tick 1000000><tick 1000000><tick 1><Esc>\n<tick 4>\n");
}

// ---- A run in real time, played back -----------------------------------------

// A window's side of real time on a clock that moves only when the host
// sleeps: keys typed at given moments, the window closed at one.
class TypedPort : public host::RealTimePort {
 public:
  std::deque<std::pair<double, pc::Key>> keysAt;
  double closeAtMs = 1e18;

  Milliseconds now() override { return Milliseconds(nowMs_); }
  void takeInput(host::TypedKeys& keys) override {
    while (!keysAt.empty() && keysAt.front().first <= nowMs_) {
      keys.type(keysAt.front().second, false);
      keysAt.pop_front();
    }
  }
  void endIfAsked(pc::Pc& pc) override {
    if (nowMs_ >= closeAtMs) pc.exit(pc::kExitNormal);
  }
  void sleep(pc::Pc&, std::optional<Milliseconds> deadline, host::TypedKeys& keys) override {
    double wake = deadline ? std::max(nowMs_, deadline->count()) : closeAtMs;
    if (!keysAt.empty()) wake = std::min(wake, std::max(nowMs_, keysAt.front().first));
    nowMs_ = std::min(wake, closeAtMs);
    takeInput(keys);
  }

 private:
  double nowMs_ = 0;
};

class WindowLikeHost : public pc::Host {
 public:
  WindowLikeHost(TypedPort& port, host::RunKeys& run) : port_(port) { keys_.recordInto(&run); }
  void wait(pc::Pc& pc, pc::WaitFor what) override { host::waitInRealTime(pc, what, clock_, keys_, port_); }
  void beep(int, int) override {}
  void logEvent(std::string_view) override {}

 private:
  TypedPort& port_;
  host::TickClock clock_;
  host::TypedKeys keys_;
};

// What the program saw: each key with the tick count it was read at, and
// each tick of its running loop with whether a key was waiting.
using Seen = std::vector<std::tuple<uint64_t, int, int>>;

volatile uint8_t tickFlag = 0;
void onTick(void*) { tickFlag = 1; }

// As the runner has it: keys at a menu with nothing on the tick, then a
// loop on the tick that takes at most one key a tick, then the menu again.
void menuAndRunning(pc::Pc& pc, Seen& seen) {
  for (;;) {
    const pc::Key key = pc.waitKey();
    seen.emplace_back(pc.ticksElapsed(), key.ch, key.scan);
    if (key.ch == 'g') break;
  }
  pc.hookTick(&onTick, nullptr);
  for (;;) {
    tickFlag = 0;
    pc.waitForFlag(tickFlag);
    seen.emplace_back(pc.ticksElapsed(), -1, pc.keyWaiting() ? 1 : 0);
    if (pc.keyWaiting()) {
      const pc::Key key = pc.waitKey();
      seen.emplace_back(pc.ticksElapsed(), key.ch, key.scan);
      if (key.ch == pc::ascii::esc) break;
    }
  }
  pc.hookTick(nullptr, nullptr);
  for (;;) {
    const pc::Key key = pc.waitKey();
    seen.emplace_back(pc.ticksElapsed(), key.ch, key.scan);
    if (key.ch == 'q') pc.exit(pc::kExitNormal);
  }
}

struct TypedRun {
  std::string name;
  std::vector<std::pair<double, pc::Key>> typed;  // ms, key
  double closeAtMs;
};

TEST(RunKeys, ARunTypedInRealTimePlaysBackHeadlessWithEveryKeyAtItsTick) {
  const pc::Key f1 = pc::functionKey(1, pc::Shift::none);
  const pc::Key left{0, pc::scan::kp4};
  const auto ch = [](char c) { return pc::keyForCharacter(static_cast<uint8_t>(c)); };
  const std::vector<TypedRun> runs = {
      // Two keys within a tick at the menu; keys after a long idle (ticks
      // nobody heard); a burst of keys while running, read one a tick; Q.
      {"ended by its keys",
       {{100, ch('a')}, {101, ch('b')}, {2000, ch('g')}, {2500, f1}, {2600, ch('1')}, {2601, ch('2')},
        {2602, ch('3')}, {4000, left}, {5000, pc::kEsc}, {9000, ch('x')}, {9100, ch('q')}},
       1e18},
      {"typed at once, before the first tick", {{0, ch('g')}, {0, pc::kEsc}, {0, ch('q')}}, 1e18},
      // Closed while trains run, and while the menu waits for a key.
      {"closed while running", {{300, ch('g')}, {700, f1}}, 3000},
      {"closed at the menu", {{300, ch('g')}, {400, pc::kEsc}, {500, ch('a')}}, 7777},
  };
  for (const TypedRun& r : runs) {
    SCOPED_TRACE(r.name);
    TypedPort port;
    port.keysAt.assign(r.typed.begin(), r.typed.end());
    port.closeAtMs = r.closeAtMs;
    host::RunKeys run;
    WindowLikeHost window(port, run);
    pc::Pc typed(window);
    Seen inWindow;
    EXPECT_EQ(pc::runOnPc(typed, [&](pc::Pc& pc) { menuAndRunning(pc, inWindow); }), 0);
    run.ended(typed.ticksElapsed());
    EXPECT_EQ(run.keys(), static_cast<int>(r.typed.size()));

    testing_support::ScriptedPc replay(run.script());
    Seen headless;
    const int status = replay.runWith([&](pc::Pc& pc) { menuAndRunning(pc, headless); });
    // A run the window's close ended plays back to the same tick, where
    // the script ends.
    EXPECT_EQ(status, r.closeAtMs < 1e18 ? pc::kExitScriptEnded : pc::kExitNormal);
    EXPECT_EQ(headless, inWindow) << run.script();
    EXPECT_EQ(replay.pc().ticksElapsed(), typed.ticksElapsed()) << run.script();
    EXPECT_GT(inWindow.size(), r.typed.size()) << "the run reached its running loop";
  }
}

}  // namespace
