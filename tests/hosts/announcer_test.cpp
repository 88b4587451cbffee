// The host core's announcements, on a screen and facts a test sets: when
// lines are said and which.
#include "hosts/core/announcer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The facts the test's "program" shows now.
host::Facts shownFacts;
// Each call hands over the whole of shownFacts as it is then, so a test changes the facts between
// two observe calls by editing that global.
void factsNow(host::Facts& facts) { facts = shownFacts; }

// The callback captures this, so a Heard must stay where it was built: a copy's announcer would
// still add to the first one's lines.
struct Heard {
  std::vector<std::string> lines;
  host::Announcer announcer{&factsNow, [this](std::string_view line) { lines.emplace_back(line); }};
};

void writeAt(pc::Screen& screen, int row, std::string_view text) {
  screen.setCursor(row, 0);
  screen.print(text);
}

TEST(Announcer, SaysNothingUntilOutputPauses) {
  // The facts are shared by all the tests here, so each clears them first, or it would announce
  // those of the test before.
  shownFacts = {};
  Heard heard;
  pc::Screen screen;
  writeAt(screen, 3, "Hello");
  // Stops one tick short of the pause, counted from tick 0 when the text is first seen; the
  // observe at kPauseTicks itself then says it.
  for (uint64_t tick = 0; tick < host::kPauseTicks; ++tick) heard.announcer.observe(screen, tick);
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_TRUE(heard.announcer.waiting());
  heard.announcer.observe(screen, host::kPauseTicks);
  EXPECT_EQ(heard.lines, std::vector<std::string>{"Hello"});
  EXPECT_FALSE(heard.announcer.waiting());
}

TEST(Announcer, OutputThatNeverPausesIsSaidAfterTheLongestHold) {
  shownFacts = {};
  Heard heard;
  pc::Screen screen;
  // The row changes on every tick, so only the longest hold can release it, and what is said is
  // the newest count, not the first.
  for (uint64_t tick = 0; tick <= host::kLongestHoldTicks; ++tick) {
    writeAt(screen, 0, "count " + std::to_string(tick));
    heard.announcer.observe(screen, tick);
  }
  EXPECT_EQ(heard.lines, std::vector<std::string>{"count " + std::to_string(host::kLongestHoldTicks)});
}

TEST(Announcer, QuietRowsAndFactsThatAppearQuietlyAreToldOnlyByTheirChanges) {
  shownFacts = {};
  // Bit 24 stands for row 24, where the SPD text goes; its change from +0 to +1 is never said.
  shownFacts.quietRows = 1u << 24;
  shownFacts.add("route", "Route R");
  // The true makes the fact appear quietly: "speed 0" goes unsaid, and only the change to "speed
  // 1" is heard.
  shownFacts.add("speed", "speed 0", 0, true);
  Heard heard;
  pc::Screen screen;
  writeAt(screen, 24, "SPD 1:+0");
  heard.announcer.observe(screen, 0);
  heard.announcer.observe(screen, 10);
  shownFacts.items[1].text = "speed 1";
  writeAt(screen, 24, "SPD 1:+1");
  heard.announcer.observe(screen, 11);
  heard.announcer.observe(screen, 20);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"Route R", "speed 1"}));
  // Read again: every row that is not quiet and every fact.
  heard.lines.clear();
  writeAt(screen, 2, "Top");
  // Takes no tick and waits for no pause; row 24 stays left out here too.
  heard.announcer.readAgain(screen);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"Top", "Route R", "speed 1"}));
}

TEST(Announcer, HeldWordsComingBackSoonAreNotSaidAgain) {
  shownFacts = {};
  // The 50 is how many ticks the words are held after they go blank.
  shownFacts.add("state", "waits", 0, false, 50);
  Heard heard;
  pc::Screen screen;
  heard.announcer.observe(screen, 0);
  heard.announcer.observe(screen, 5);
  shownFacts.items[0].text = "";
  heard.announcer.observe(screen, 10);
  heard.announcer.observe(screen, 20);
  // Blank from tick 10 to 30 is 20 ticks, within the 50, so the return is silent.
  shownFacts.items[0].text = "waits";
  heard.announcer.observe(screen, 30);
  heard.announcer.observe(screen, 40);
  EXPECT_EQ(heard.lines, std::vector<std::string>{"waits"});
  shownFacts.items[0].text = "";
  heard.announcer.observe(screen, 50);
  heard.announcer.observe(screen, 100);  // blank for longer than it holds
  heard.announcer.observe(screen, 105);
  // Blank since tick 50, now 56 ticks ago, so the words count as new.
  shownFacts.items[0].text = "waits";
  heard.announcer.observe(screen, 106);
  heard.announcer.observe(screen, 110);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"waits", "waits"}));
}

TEST(Announcer, ABeepIsSaidAfterThePauseAndAtTheEnd) {
  shownFacts = {};
  Heard heard;
  pc::Screen screen;
  heard.announcer.observe(screen, 0);
  heard.announcer.beeped();
  EXPECT_TRUE(heard.announcer.waiting());
  // beeped() is given no tick, so the pause is measured from this observe.
  heard.announcer.observe(screen, 1);
  heard.announcer.observe(screen, 1 + host::kPauseTicks);
  heard.announcer.beeped();
  // Says the second beep at once, with no further observe, as at a program's end.
  heard.announcer.sayWaiting(screen);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"Beep", "Beep"}));
}

}  // namespace
