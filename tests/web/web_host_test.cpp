// The web host's decisions at wait points, on a page whose clock, keys and
// sleep are played by the test: virtual time gives what the headless host
// gives for the same key script; real time keeps absolute tick deadlines,
// sleeps instead of spinning, and leaves a program as closing the window does.
#include "hosts/web/web_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/core/key_script.h"
#include "platform/program.h"
#include "hosts/headless/snapshot.h"
#include "support/test_host.h"

namespace {

using host::web::Clock;
using host::web::kTickMs;
using host::web::PageInput;

// A record of the route file's length, as the builder writes them.
constexpr int kRecordBytes = 28;

PageInput keyInput(char ch) { return {PageInput::Kind::key, pc::keyForCharacter(static_cast<uint8_t>(ch)), 0}; }

// The page as a test plays it. Virtual time: input comes in batches, the
// next one each time the host goes idle, as a browser test hands over the
// keys typed up to each tick or snap request. Real time: keys come at given
// times on a clock that moves only when the host sleeps.
class FakePage : public host::web::Page {
 public:
  double now = 0;
  std::deque<std::vector<PageInput>> batches;
  std::deque<std::pair<double, PageInput>> timedKeys;
  std::deque<PageInput> ready;
  bool leave = false;
  // When the host sleeps, the clock may run late by this much once (a tab
  // in the background).
  double lateOnce = 0;
  double lateAfterMs = 0;

  std::vector<double> sleeps;  // deadlines asked for (-1: until input)
  std::vector<std::string> snapshots;
  const host::Picture* lastShown = nullptr;
  int shows = 0;
  int filesClosedCount = 0;
  std::vector<std::string> events;

  double nowMs() override { return now; }

  void takeInput(std::deque<PageInput>& into) override {
    while (!timedKeys.empty() && timedKeys.front().first <= now) {
      into.push_back(timedKeys.front().second);
      timedKeys.pop_front();
    }
    while (!ready.empty()) {
      into.push_back(ready.front());
      ready.pop_front();
    }
  }

  bool leaveRequested() override { return leave; }

  void sleep(double deadlineMs) override {
    sleeps.push_back(deadlineMs);
    if (deadlineMs < 0) {
      if (!batches.empty()) {
        for (const PageInput& item : batches.front()) ready.push_back(item);
        batches.pop_front();
      } else if (!timedKeys.empty()) {
        now = std::max(now, timedKeys.front().first);
      } else {
        leave = true;  // nothing more will come: the person leaves
      }
      return;
    }
    double wakeAt = std::max(now, deadlineMs);
    if (!timedKeys.empty()) wakeAt = std::min(wakeAt, std::max(now, timedKeys.front().first));
    if (lateOnce > 0 && wakeAt >= lateAfterMs) {
      wakeAt += lateOnce;
      lateOnce = 0;
    }
    now = wakeAt;
  }

  void show(const host::Picture& picture, const host::Band*, int) override {
    lastShown = &picture;
    ++shows;
  }
  void snapshot() override { snapshots.push_back(host::picturePbm(*lastShown)); }
  void beep(int frequencyHz, double lengthMs) override {
    events.push_back("sound " + std::to_string(frequencyHz) + " " +
                     std::to_string(static_cast<int>(std::lround(lengthMs))));
  }
  void filesClosed() override { ++filesClosedCount; }
  void logEvent(std::string_view line) override { events.emplace_back(line); }
};

int runOn(pc::Pc& machine, const std::function<void(pc::Pc&)>& body) { return pc::runOnPc(machine, body); }

// A program shaped like the runner: a line is typed at a prompt, then the
// timer tick is hooked and every tick plots a point and takes at most one
// key, until 'q'.
struct TickingProgram {
  volatile uint8_t flag = 0;
  std::vector<std::pair<uint64_t, char>> keys;  // ticks since hooking, character

  static void onTick(void* self) { static_cast<TickingProgram*>(self)->flag = 1; }

  void run(pc::Pc& pc) {
    char line[16];
    const int length = pc.readLine(line, sizeof line);
    pc.screen().print(std::string_view(line, static_cast<size_t>(length)));
    pc.holdTicks();
    pc.hookTick(&TickingProgram::onTick, this);
    pc.allowTicks();
    uint64_t ticks = 0;
    for (;;) {
      pc.waitForFlag(flag);
      flag = 0;
      ++ticks;
      pc.screen().setPixel(static_cast<int>(ticks % 640), 100 + static_cast<int>(ticks / 640));
      if (pc.keyWaiting()) {
        const pc::Key key = pc.waitKey();
        keys.emplace_back(ticks, static_cast<char>(key.ch));
        pc.screen().xorBitmap(static_cast<int>(ticks % 640), 150, {2, 2, {0xC000, 0xC000}});
        if (key.ch == 'q') return;
      }
    }
  }
};

// The items of a key script in the batches a browser test hands over: the
// keys typed up to a tick or snap request, together with that request.
std::deque<std::vector<PageInput>> batchesOf(const std::string& script) {
  host::KeyScript items;
  std::string error;
  EXPECT_TRUE(host::parseKeyScript(script, items, error)) << error;
  std::deque<std::vector<PageInput>> batches(1);
  for (const host::ScriptItem& item : items) {
    switch (item.kind) {
      case host::ScriptItem::Kind::key:
        batches.back().push_back({PageInput::Kind::key, item.key, 0});
        break;
      case host::ScriptItem::Kind::tick:
        batches.back().push_back({PageInput::Kind::ticks, {}, item.ticks});
        batches.emplace_back();
        break;
      case host::ScriptItem::Kind::snap:
        batches.back().push_back({PageInput::Kind::snap, {}, 0});
        batches.emplace_back();
        break;
    }
  }
  return batches;
}

// Each script names its snapshots s0, s1, ... in order.
struct SameAsHeadlessCase {
  const char* name;
  const char* script;  // with @ where the snapshot path goes
  int snapshots;
};

void PrintTo(const SameAsHeadlessCase& c, std::ostream* out) { *out << c.script; }

class VirtualTimeLikeHeadless : public testing::TestWithParam<SameAsHeadlessCase> {};

TEST_P(VirtualTimeLikeHeadless, KeysTicksAndSnapshotsMatch) {
  const SameAsHeadlessCase& c = GetParam();
  const auto dir = testing_support::freshDirectory(std::string("web-virtual-") + c.name);
  std::string headlessScript;
  std::string webScript;
  int snap = 0;
  for (const char* p = c.script; *p != '\0'; ++p) {
    if (*p == '@') {
      headlessScript += "s" + std::to_string(snap++);
      webScript += "x";
    } else {
      headlessScript += *p;
      webScript += *p;
    }
  }
  ASSERT_EQ(snap, c.snapshots);

  testing_support::ScriptedPc headless(headlessScript, {}, dir);
  TickingProgram headlessProgram;
  const int headlessStatus = headless.runWith([&](pc::Pc& pc) { headlessProgram.run(pc); });

  // Virtual time, and virtual time paced by the page's clock (a run played
  // back), alike.
  for (const Clock clock : {Clock::virtualTime, Clock::paced}) {
    SCOPED_TRACE(clock == Clock::paced ? "paced" : "virtual time");
    FakePage page;
    page.now = 500;
    page.batches = batchesOf(webScript);
    host::web::WebHost web(page, clock);
    pc::Pc machine(web);
    TickingProgram webProgram;
    const int webStatus = runOn(machine, [&](pc::Pc& pc) { webProgram.run(pc); });

    EXPECT_EQ(webStatus, headlessStatus);
    EXPECT_EQ(webProgram.keys, headlessProgram.keys);
    EXPECT_EQ(machine.ticksElapsed(), headless.pc().ticksElapsed());
    ASSERT_EQ(page.snapshots.size(), static_cast<size_t>(c.snapshots));
    for (int i = 0; i < c.snapshots; ++i) {
      EXPECT_EQ(page.snapshots[static_cast<size_t>(i)],
                testing_support::readFile(dir / ("s" + std::to_string(i) + ".pbm")))
          << "snapshot " << i;
    }
    // Paced, the ticks took their time on the page's clock (the first falls
    // due one tick after the clock starts); else none passed.
    const double took = page.now - 500;
    if (clock == Clock::paced) {
      EXPECT_GE(took, static_cast<double>(machine.ticksElapsed()) * pc::kTickMs - 1e-6);
      EXPECT_LT(took, static_cast<double>(machine.ticksElapsed() + 1) * pc::kTickMs);
    } else {
      EXPECT_EQ(took, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, VirtualTimeLikeHeadless,
    testing::Values(
        SameAsHeadlessCase{"keys-then-ticks", "go<Enter>ab<tick 5><snap @>c<tick 3><snap @>q", 2},
        SameAsHeadlessCase{"snapshot-before-any-tick", "go<Enter><snap @><tick 1><snap @>q", 2},
        // More keys than the buffer holds while ticks run: the rest wait.
        SameAsHeadlessCase{"buffer-full", "x<Enter>0123456789abcdefghij<tick 30><snap @>q", 1},
        // A snapshot waits until the keys before it are read, ticks passing.
        SameAsHeadlessCase{"snapshot-waits-for-keys", "x<Enter>abcd<snap @><tick 2>q", 1}),
    [](const testing::TestParamInfo<SameAsHeadlessCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(WebHostVirtualTime, IdleWhereAScriptWouldEndAndNoTimePasses) {
  FakePage page;
  page.batches = batchesOf("ab");
  host::web::WebHost web(page, Clock::virtualTime);
  pc::Pc machine(web);
  std::string got;
  // With no more input the page sleeps with no deadline; this page then
  // leaves, which ends the program with status 0 and not 3.
  EXPECT_EQ(runOn(machine, [&](pc::Pc& pc) {
              for (;;) got += static_cast<char>(pc.waitKey().ch);
            }),
            0);
  EXPECT_EQ(got, "ab");
  EXPECT_EQ(machine.ticksElapsed(), 0u);
  for (double deadline : page.sleeps) EXPECT_LT(deadline, 0);
}

// Real time: the clock moves only when the host sleeps, so every tick the
// host fires was due, and the deadlines show whether time drifts.
TEST(WebHostRealTime, TicksComeAtAbsoluteDeadlinesWithOneSleepEach) {
  FakePage page;
  page.now = 1000.25;
  host::web::WebHost web(page, Clock::real);
  pc::Pc machine(web);
  std::vector<double> tickTimes;
  runOn(machine, [&](pc::Pc& pc) {
    volatile uint8_t flag = 0;
    pc.hookTick([](void* f) { *static_cast<volatile uint8_t*>(f) = 1; }, const_cast<uint8_t*>(&flag));
    while (tickTimes.size() < 1000) {
      pc.waitForFlag(flag);
      flag = 0;
      tickTimes.push_back(page.now);
    }
  });
  ASSERT_EQ(tickTimes.size(), 1000u);
  for (size_t i = 0; i < tickTimes.size(); ++i) {
    ASSERT_NEAR(tickTimes[i], 1000.25 + static_cast<double>(i + 1) * kTickMs, 1e-6) << "tick " << i;
  }
  // One sleep a tick, each until that tick's deadline: nothing spins.
  EXPECT_EQ(page.sleeps.size(), 1000u);
}

TEST(WebHostRealTime, FallingFarBehindDropsTheMissedTicks) {
  FakePage page;
  page.lateOnce = 5000;  // five seconds asleep after about one second
  page.lateAfterMs = 1000;
  host::web::WebHost web(page, Clock::real);
  pc::Pc machine(web);
  std::vector<double> tickTimes;
  runOn(machine, [&](pc::Pc& pc) {
    volatile uint8_t flag = 0;
    pc.hookTick([](void* f) { *static_cast<volatile uint8_t*>(f) = 1; }, const_cast<uint8_t*>(&flag));
    while (page.now < 7000) {
      pc.waitForFlag(flag);
      flag = 0;
      tickTimes.push_back(page.now);
    }
  });
  // About 18 ticks before the sleep, one on waking, then 18.2 a second again
  // from there: the 91 ticks missed while asleep are not run at once.
  size_t gap = 0;
  for (size_t i = 1; i < tickTimes.size(); ++i) {
    if (tickTimes[i] - tickTimes[i - 1] > 1000) gap = i;
    if (gap != 0 && i > gap) {
      EXPECT_NEAR(tickTimes[i] - tickTimes[i - 1], kTickMs, 1e-6) << "tick " << i;
    }
  }
  ASSERT_NE(gap, 0u);
  const double afterGap = tickTimes.back() - tickTimes[gap];
  EXPECT_NEAR(static_cast<double>(tickTimes.size() - 1 - gap), afterGap / kTickMs, 1.0);
}

TEST(WebHostRealTime, WaitingForAKeyWithoutATickHandlerSleepsUntilTheKey) {
  FakePage page;
  page.timedKeys.push_back({3000, keyInput('k')});
  host::web::WebHost web(page, Clock::real);
  pc::Pc machine(web);
  pc::Key key;
  runOn(machine, [&](pc::Pc& pc) { key = pc.waitKey(); });
  EXPECT_EQ(key.ch, 'k');
  EXPECT_EQ(page.now, 3000);
  ASSERT_EQ(page.sleeps.size(), 1u);
  EXPECT_LT(page.sleeps[0], 0);
}

TEST(WebHostRealTime, KeysBeyondTheBufferWaitAndOnlyKeysAreTaken) {
  FakePage page;
  for (char ch : std::string("abcdefghijklmnopqrst")) page.timedKeys.push_back({0, keyInput(ch)});
  // Tick and snap requests mean nothing in real time.
  page.timedKeys.push_back({0, {PageInput::Kind::ticks, {}, 50}});
  page.timedKeys.push_back({0, {PageInput::Kind::snap, {}, 0}});
  page.timedKeys.push_back({0, keyInput('!')});
  host::web::WebHost web(page, Clock::real);
  pc::Pc machine(web);
  std::string got;
  runOn(machine, [&](pc::Pc& pc) {
    while (got.size() < 21) got += static_cast<char>(pc.waitKey().ch);
  });
  EXPECT_EQ(got, "abcdefghijklmnopqrst!");
  EXPECT_TRUE(page.snapshots.empty());
  EXPECT_EQ(machine.ticksElapsed(), 0u);
}

TEST(WebHost, LeavingEndsTheProgramAtItsWaitPointWithoutHalfWrittenFiles) {
  const auto dir = testing_support::freshDirectory("web-leave");
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  for (Clock clock : {Clock::real, Clock::virtualTime}) {
    FakePage page;
    page.leave = true;
    host::web::WebHost web(page, clock);
    pc::Pc machine(web, drives);
    bool passedTheWait = false;
    const int status = runOn(machine, [&](pc::Pc& pc) {
      int handle = 0;
      ASSERT_EQ(pc.files().openRecordFile("TOWN.RR", handle), pc::FileError::none);
      const uint8_t record[kRecordBytes] = {1, 2, 3};
      ASSERT_EQ(pc.files().writeRecord(handle, 1, record), pc::FileError::none);
      pc.waitKey();
      passedTheWait = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(passedTheWait);
    EXPECT_EQ(machine.files().openCount(), 0);
    // The records written before leaving never replace the file's content.
    EXPECT_EQ(testing_support::readFile(dir / "TOWN.RR"), "");
    EXPECT_EQ(page.events.back(), "exit 0");
  }
}

TEST(WebHost, ShowsTheScreenOnlyWhenItChangedAndSavesWhenFilesClose) {
  const auto dir = testing_support::freshDirectory("web-show");
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  FakePage page;
  // One key at a time, so that every key is read at a wait point.
  page.batches = {{keyInput('a')}, {keyInput('b')}, {keyInput('c')}, {keyInput('d')}};
  host::web::WebHost web(page, Clock::virtualTime);
  pc::Pc machine(web, drives);
  std::vector<int> showsAtKey;
  std::vector<int> savesAtKey;
  runOn(machine, [&](pc::Pc& pc) {
    int handle = 0;
    pc.waitKey();  // a: first wait point, the screen is shown once
    showsAtKey.push_back(page.shows);
    pc.waitKey();  // b: nothing changed
    showsAtKey.push_back(page.shows);
    pc.screen().setPixel(10, 10);
    ASSERT_EQ(pc.files().openRecordFile("TOWN.RR", handle), pc::FileError::none);
    pc.waitKey();  // c: changed, file open
    showsAtKey.push_back(page.shows);
    savesAtKey.push_back(page.filesClosedCount);
    const uint8_t record[kRecordBytes] = {7};
    ASSERT_EQ(pc.files().writeRecord(handle, 1, record), pc::FileError::none);
    ASSERT_EQ(pc.files().closeRecordFile(handle), pc::FileError::none);
    pc.waitKey();  // d: the file has been closed since the last wait point
    savesAtKey.push_back(page.filesClosedCount);
  });
  EXPECT_EQ(showsAtKey, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(savesAtKey, (std::vector<int>{0, 1}));
  EXPECT_EQ(testing_support::readFile(dir / "TOWN.RR").size(), static_cast<size_t>(kRecordBytes));
}

// In text mode a cell's attribute sets the colour of its lit pixels, so a
// new attribute on a blank cell, or a new mode on a blank screen, is a
// change the page must show although no byte of the buffer changed.
TEST(WebHost, ShowsAChangeOfColourOrOfModeAlone) {
  FakePage page;
  page.batches = {{keyInput('a')}, {keyInput('b')}, {keyInput('c')}, {keyInput('d')}};
  host::web::WebHost web(page, Clock::virtualTime);
  pc::Pc machine(web);
  std::vector<int> showsAtKey;
  runOn(machine, [&](pc::Pc& pc) {
    pc.waitKey();
    showsAtKey.push_back(page.shows);
    pc.screen().setCursor(3, 4);
    pc.screen().writeCharAtCursor(' ', pc::kBright);  // a blank glyph: no pixel changes
    pc.waitKey();
    showsAtKey.push_back(page.shows);
    pc.screen().setMode(pc::video::graphics640);  // blank before and after
    pc.waitKey();
    showsAtKey.push_back(page.shows);
    pc.waitKey();
    showsAtKey.push_back(page.shows);
  });
  EXPECT_EQ(showsAtKey, (std::vector<int>{1, 2, 3, 3}));
}

// The page offers a text field exactly while the program reads a line, also
// when the line is left unfinished.
TEST(WebHost, ReadingALineIsSeenAtItsWaitPointsOnly) {
  struct LinePage : FakePage {
    const pc::Pc* machine = nullptr;
    std::string seen;  // at each sleep: 'L' while a line is read, '.' otherwise
    void sleep(double deadlineMs) override {
      seen += machine->readingLine() ? 'L' : '.';
      FakePage::sleep(deadlineMs);
    }
  };
  LinePage page;
  page.batches = {{keyInput('a')}, {keyInput('b')}, {{PageInput::Kind::key, pc::kEnter, 0}},
                  {keyInput('c')}};
  host::web::WebHost web(page, Clock::virtualTime);
  pc::Pc machine(web);
  page.machine = &machine;
  char line[8];
  runOn(machine, [&](pc::Pc& pc) {
    pc.waitKey();
    pc.readLine(line, sizeof line);
    pc.waitKey();
    pc.readLine(line, sizeof line);  // the page leaves while the line is read
  });
  EXPECT_EQ(page.seen, ".LL.L");
  EXPECT_FALSE(machine.readingLine());
}

TEST(WebHost, BeepLastsItsTicksOnThePagesClock) {
  FakePage page;
  host::web::WebHost web(page, Clock::real);
  pc::Pc machine(web);
  machine.beep(800, 4);
  EXPECT_EQ(page.events, (std::vector<std::string>{"beep 800 4", "sound 800 220"}));
}

}  // namespace
