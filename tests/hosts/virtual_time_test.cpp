// The headless host's virtual time, seen from small programs that hook the
// timer tick the way the runner does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/snapshot.h"
#include "support/test_host.h"

namespace {

using testing_support::ScriptedPc;

struct TickProgram {
  volatile uint8_t flag = 0;
  std::vector<std::pair<uint64_t, char>> keys;  // tick of arrival, character

  static void onTick(void* self) { static_cast<TickProgram*>(self)->flag = 1; }

  // Reads at most one key per tick until 'q'; draws a pixel in column n at tick n.
  void run(pc::Pc& pc) {
    pc.holdTicks();
    pc.hookTick(&TickProgram::onTick, this);
    pc.allowTicks();
    for (;;) {
      pc.waitForFlag(flag);
      pc.screen().setPixel(static_cast<int>(pc.ticksElapsed()), 0);
      if (pc.keyWaiting()) {
        const pc::Key key = pc.waitKey();
        keys.emplace_back(pc.ticksElapsed(), static_cast<char>(key.ch));
        if (key.ch == 'q') return;
      }
      flag = 0;
    }
  }
};

TEST(VirtualTime, HeldKeysArriveAtTheStatedTick) {
  ScriptedPc machine("a<tick 5>b<tick 3>q");
  TickProgram program;
  EXPECT_EQ(machine.runWith([&](pc::Pc& pc) { program.run(pc); }), 0);
  const std::vector<std::pair<uint64_t, char>> expected = {{1, 'a'}, {6, 'b'}, {9, 'q'}};
  EXPECT_EQ(program.keys, expected);
  EXPECT_NE(machine.log().find("tick hooked"), std::string::npos);
}

TEST(VirtualTime, SnapshotShowsTheStatedMoment) {
  const auto dir = testing_support::freshDirectory("virtual-time-snap");
  ScriptedPc machine("<tick 4><snap four>q", {}, dir);
  TickProgram program;
  EXPECT_EQ(machine.runWith([&](pc::Pc& pc) { program.run(pc); }), 0);
  const std::string pbm = testing_support::readFile(dir / "four.pbm");
  ASSERT_EQ(pbm.size(), 11u + 16000u);
  // Pixels 1 to 4 of line 0 are lit: the screen after the work of tick 4.
  EXPECT_EQ(static_cast<uint8_t>(pbm[11]), 0x78);
  EXPECT_NE(machine.log().find("snap four"), std::string::npos);
}

TEST(VirtualTime, ScriptEndingWhileTheProgramWaitsEndsItWithStatus3) {
  {
    ScriptedPc machine("ab");
    std::string got;
    EXPECT_EQ(machine.runWith([&](pc::Pc& pc) {
      for (;;) got += static_cast<char>(pc.waitKey().ch);
    }),
              3);
    EXPECT_EQ(got, "ab");
    EXPECT_NE(machine.log().find("exit 3"), std::string::npos);
  }
  {
    ScriptedPc machine("<tick 2>");
    TickProgram program;
    EXPECT_EQ(machine.runWith([&](pc::Pc& pc) { program.run(pc); }), 3);
    EXPECT_EQ(machine.pc().ticksElapsed(), 2u);
  }
}

TEST(VirtualTime, KeysWaitInTheScriptWhileTheBufferIsFull) {
  ScriptedPc machine("abcdefghijklmnopqrst");
  std::string got;
  int bufferedAfterFirst = -1;
  machine.runWith([&](pc::Pc& pc) {
    while (got.size() < 20) {
      got += static_cast<char>(pc.waitKey().ch);
      if (got.size() == 1) bufferedAfterFirst = pc.keysBuffered();
    }
  });
  EXPECT_EQ(got, "abcdefghijklmnopqrst");
  EXPECT_EQ(bufferedAfterFirst, 14);  // the buffer held 15 keys
  EXPECT_EQ(machine.pc().ticksElapsed(), 0u);  // keys alone let no time pass
}

TEST(VirtualTime, SnapshotWaitsUntilEveryKeyBeforeItIsRead) {
  const auto dir = testing_support::freshDirectory("virtual-time-keys");
  ScriptedPc machine("ab<snap s>", {}, dir);
  machine.runWith([&](pc::Pc& pc) {
    for (;;) pc.screen().putChar(pc.waitKey().ch);
  });
  EXPECT_EQ(testing_support::readFile(dir / "s.txt").substr(0, 3), "ab\n");
}

TEST(VirtualTime, TestingForAKeyLetsNoTimePass) {
  ScriptedPc machine("x");
  machine.runWith([&](pc::Pc& pc) {
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(pc.keyWaiting());
  });
  EXPECT_EQ(machine.pc().ticksElapsed(), 0u);
}

TEST(LineInput, EchoesEditsAndRefusesPastCapacity) {
  ScriptedPc machine("abc<Backspace>d<Left>efghijk<Enter>");
  char text[9] = {};
  int count = -1;
  machine.runWith([&](pc::Pc& pc) { count = pc.readLine(text, 9); });
  EXPECT_EQ(count, 8);
  EXPECT_EQ(std::string(text, 8), "abdefghi");
  EXPECT_EQ(host::screenText(machine.screen()).substr(0, 9), "abdefghi\n");
  // The ninth and tenth characters were refused with a beep each.
  EXPECT_EQ(machine.log(), "beep 800 1\nbeep 800 1\nexit 0\n");
}

}  // namespace
