// The keys a person types on their way into the PC's buffer, as the window
// and the page both give them: type-ahead beyond the buffer, and repeats
// that never pile up.
#include "hosts/core/typed_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A PC that nothing runs on, for its keyboard buffer.
class NoHost : public pc::Host {
 public:
  void wait(pc::Pc& pc, pc::WaitFor) override { pc.exit(pc::kExitHostFault); }
  void beep(int, int) override {}
  void logEvent(std::string_view) override {}
};

std::string takeAll(pc::Pc& pc) {
  std::string got;
  while (pc.keyWaiting()) got += static_cast<char>(pc.waitKey().ch);
  return got;
}

TEST(TypedKeys, KeysBeyondTheBufferWaitInOrderUpToTheTypeAhead) {
  NoHost host;
  pc::Pc machine(host);
  host::TypedKeys keys;
  std::string typed;
  for (int i = 0; i < host::TypedKeys::kTypeAhead + 10; ++i) {
    const char ch = static_cast<char>('0' + i % 75);
    keys.type(pc::keyForCharacter(static_cast<uint8_t>(ch)), false);
    if (i < host::TypedKeys::kTypeAhead) typed += ch;  // the rest are dropped
  }
  std::string got;
  // Each wait point fills the buffer (15 keys) and the program reads them.
  while (keys.waiting() > 0) {
    keys.deliver(machine);
    EXPECT_LE(machine.keysBuffered(), pc::kKeyBufferSize);
    got += takeAll(machine);
  }
  EXPECT_EQ(got, typed);
}

// A key held down: its repeats come while the program is busy. They are
// taken only while nothing else waits, so letting the key go stops it at
// once instead of after a pile of repeats.
TEST(TypedKeys, RepeatsAreDroppedWhileOtherKeysWait) {
  NoHost host;
  pc::Pc machine(host);
  host::TypedKeys keys;
  keys.type(pc::keyForCharacter('a'), false);
  keys.type(pc::keyForCharacter('a'), true);  // dropped: 'a' waits
  keys.type(pc::keyForCharacter('a'), true);
  keys.type(pc::keyForCharacter('b'), false);  // a key pressed is never dropped
  keys.deliver(machine);
  EXPECT_EQ(takeAll(machine), "ab");
  keys.type(pc::keyForCharacter('c'), true);  // nothing waits: taken
  keys.deliver(machine);
  EXPECT_EQ(takeAll(machine), "c");
  // A full PC buffer is no reason to drop a repeat while type-ahead is empty.
  for (int i = 0; i < pc::kKeyBufferSize; ++i) machine.pushKey(pc::keyForCharacter('x'));
  keys.type(pc::keyForCharacter('d'), true);
  keys.type(pc::keyForCharacter('d'), true);  // dropped: one waits
  EXPECT_EQ(keys.waiting(), 1);
  EXPECT_EQ(takeAll(machine), std::string(pc::kKeyBufferSize, 'x'));
  keys.deliver(machine);
  EXPECT_EQ(takeAll(machine), "d");
}

}  // namespace
