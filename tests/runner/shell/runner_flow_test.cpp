// The runner as a whole on a headless PC: the menu, the catalogue and name
// entry, loading a route, and the animation loop with its tick.
#include <gtest/gtest.h>

#include <sstream>

#include "hosts/headless/snapshot.h"
#include "runner/cars.h"
#include "runner/runner.h"
#include "runner/shell/shell.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

using namespace runner_testing;
using testing_support::freshDirectory;
using testing_support::readFile;
using testing_support::ScriptedPc;

constexpr int kKeyScriptEnded = 3;

std::string golden(const std::string& name) {
  return readFile(fs::path(TRAXEL_SOURCE_DIR) / "tests/runner/shell/golden" / (name + ".txt"));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A text as a snapshot shows it: without trailing blanks.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The text of a row of the screen from a column on, as the snapshot has it.
std::string textAt(const std::string& snapshot, int row, int column) {
  const std::vector<std::string> rows = lines(snapshot);
  if (row >= static_cast<int>(rows.size()) || column >= static_cast<int>(rows[row].size())) return "";
  return rows[row].substr(column);
}

// Runs the runner from a zeroed state on a key script; snapshots named in
// the script with snap(...) land in the test's own directory.
class RunnerFlow : public ::testing::Test {
 protected:
  std::string snap(const std::string& name) const { return "<snap " + name + ">"; }
  std::string shot(const std::string& name) const { return readFile(dir / (name + ".txt")); }

  int run(const std::string& script) { return run(script, drivesAt(dir)); }
  int run(const std::string& script, pc::DriveMap drives) {
    machine = std::make_unique<ScriptedPc>(script, std::move(drives), dir);
    return machine->runWith([this](pc::Pc& pc) { runRunner(*state, pc); });
  }

  std::string log() { return machine->log(); }
  // The event lines, in order, that name one of the given events.
  std::vector<std::string> events(std::initializer_list<std::string_view> wanted) {
    std::vector<std::string> out;
    for (const std::string& line : lines(log())) {
      for (std::string_view w : wanted) {
        if (line.rfind(w, 0) == 0) out.push_back(line);
      }
    }
    return out;
  }

  fs::path dir = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<RunnerState> state = freshState();
  std::unique_ptr<ScriptedPc> machine;
};

// ---- Title and menu ------------------------------------------------------------

TEST(Menu, TitleScreenIsTheBannerNoticeAndPrompts) {
  ScriptedPc machine("");
  paintMenu(machine.pc());
  const pc::Screen& screen = machine.screen();
  EXPECT_EQ(host::screenText(screen), golden("menu"));
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int column = 0; column < pc::kTextColumns; ++column) {
      const uint8_t ch = screen.charAt(row, column);
      EXPECT_EQ(screen.attributeAt(row, column), pc::kNormal) << row << "," << column;
      if (row >= 1 && row <= 15) {
        // The banner: blocks and blanks only, within columns 3 to 73.
        EXPECT_TRUE(ch == ' ' || ch == 219 || ch == 223 || ch == 220) << row << "," << column;
        if (column < 3 || column > 73) {
          EXPECT_EQ(ch, ' ') << row << "," << column;
        }
      }
    }
  }
  const std::string notice = textAt(host::screenText(screen), 17, 29);
  EXPECT_EQ(notice.size(), 41u);
  EXPECT_EQ(textAt(host::screenText(screen), 17, 0).substr(0, 29), std::string(29, ' '));
}

TEST_F(RunnerFlow, MenuKeysWorkInEitherCaseAndOthersAreIgnored) {
  // Keys that mean nothing at the menu change nothing.
  ASSERT_EQ(run(snap("start") + "x1<F1><Esc><Enter> <Down>" + snap("ignored") + "q"), 0);
  EXPECT_EQ(shot("start"), golden("menu"));
  EXPECT_EQ(shot("ignored"), golden("menu"));
  EXPECT_TRUE(events({"mode", "beep"}).empty());

  // Q clears the screen and ends the runner, leaving the mode and the cursor.
  EXPECT_EQ(host::screenText(machine->screen()), std::string(25, '\n'));
  EXPECT_EQ(machine->screen().mode(), 3);
  EXPECT_EQ(machine->screen().cursorRow(), 23);
  EXPECT_EQ(machine->screen().cursorColumn(), 34 + 21);
  EXPECT_EQ(events({"exit"}), std::vector<std::string>{"exit 0"});

  for (const char* script : {"Q", "r<Enter>Q", "R<Enter>q", "la<Enter>Q", "Lb<Enter>q"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(run(script), 0);
  }
  // L and l open the catalogue, R and r the name entry.
  ASSERT_EQ(run("l" + snap("catalogue") + "a" + snap("name") + "<Enter>Q"), 0);
  EXPECT_EQ(textAt(shot("catalogue"), 24, 9), "Select diskette drive ID (A/B/C/D)");
  EXPECT_EQ(textAt(shot("name"), 24, 9), "Key in the route name then press ENTER");
  ASSERT_EQ(run("r" + snap("name") + "<Enter>Q"), 0);
  EXPECT_EQ(textAt(shot("name"), 24, 9), "Key in the route name then press ENTER");
  EXPECT_EQ(textAt(shot("name"), 19, 4), "Press \"L\" key to display list of routes");
}

// ---- Catalogue ---------------------------------------------------------------------

TEST_F(RunnerFlow, CatalogueListsTheRouteFilesOfTheChosenDrive) {
  const fs::path drive = dir / "drive-b";
  fs::create_directories(drive);
  for (const char* name : {"TOWN.RR", "loop.rr", "Yard.RR", "ab.RR"}) writeRoute(drive / name, straightLine(1));
  writeBytes(drive / "NOTES.TXT", "not a route");
  writeBytes(drive / "TOOLONGNAME.RR", "not a DOS name");
  pc::DriveMap drives = drivesAt(dir);
  drives.directory[2] = drive.string();

  // Other keys wait; the drive key may be either case.
  ASSERT_EQ(run("L" + snap("drive") + "x1<F2><Esc>b" + snap("list") + "<Enter>Q", drives), 0);
  EXPECT_EQ(shot("drive"), golden("catalogue-drive"));
  EXPECT_EQ(shot("list"), golden("catalogue-list"));
  EXPECT_EQ(state->routeName.drive, 2);
}

TEST_F(RunnerFlow, CatalogueNamesAreBright) {
  writeRoute(dir / "TOWN.RR", straightLine(1));
  EXPECT_EQ(run("LA"), kKeyScriptEnded);  // still at the name prompt
  const pc::Screen& screen = machine->screen();
  for (int column = 0; column < 8; ++column) EXPECT_EQ(screen.attributeAt(2, column), pc::kBright);
  EXPECT_EQ(screen.attributeAt(0, 19), pc::kNormal);
  EXPECT_EQ(screen.attributeAt(24, 9), pc::kNormal);
  // The cursor waits just after the name prompt.
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 48);
}

// R000, R001, ...: names that sort in the order they are numbered.
std::string numberedName(int k) {
  const std::string digits = std::to_string(k);
  return "R" + std::string(3 - digits.size(), '0') + digits;
}

TEST_F(RunnerFlow, CatalogueFillsColumnsOfFifteenAndStopsAtTheScreensEdge) {
  struct Case {
    int files;
    int listed;
  };
  for (const Case c : {Case{16, 16}, Case{0, 0}, Case{120, 120}, Case{135, 120}}) {
    SCOPED_TRACE(c.files);
    const fs::path drive = freshDirectory(std::string("catalogue-") + std::to_string(c.files));
    for (int k = 0; k < c.files; ++k) {
      writeBytes(drive / (numberedName(k) + ".RR"), "");
    }
    ASSERT_EQ(run("Ld" + snap("list") + "<Enter>Q", drivesAt(drive)), 0);
    const std::vector<std::string> rows = lines(shot("list"));
    ASSERT_EQ(rows.size(), 25u);
    for (int row = 2; row <= 16; ++row) {
      std::string expected;
      for (int column = 0; column < 8; ++column) {
        const int k = 15 * column + row - 2;
        if (k >= c.listed) break;
        expected.resize(10 * column, ' ');
        expected += numberedName(k);
      }
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      EXPECT_EQ(rows[row], expected) << "row " << row;
    }
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[17], "");
    EXPECT_EQ(rows[24], "         Key in the route name then press ENTER");
  }
}

TEST_F(RunnerFlow, DriveChosenInTheCatalogueIsUsedUntilTheNextOne) {
  const fs::path current = dir / "current";
  const fs::path driveC = dir / "drive-c";
  fs::create_directories(current);
  fs::create_directories(driveC);
  CarRecords cars{};
  cars[1] = placedCar(36, 4, 1, 2);
  writeRoute(driveC / "TOWN.RR", straightLine(2), cars);
  writeRoute(current / "HOME.RR", straightLine(1));
  pc::DriveMap drives;
  drives.directory = {current.string(), dir.string(), dir.string(), driveC.string(), dir.string()};

  // Before any catalogue, R loads from the current drive.
  const std::string script = "RTOWN<Enter>" + snap("notHere") +
                             "RHOME<Enter>" + snap("home") + "<Esc>" +
                             "LcTOWN<Enter>" + snap("viaL") + "<Esc>" +
                             "RTOWN<Enter>" + snap("viaR") + "<Esc>" +
                             "RHOME<Enter>" + snap("homeAgain") + "Q";
  ASSERT_EQ(run(script, drives), 0);
  EXPECT_EQ(textAt(shot("notHere"), 22, 9), trimmed(kLoadFailedText));
  EXPECT_EQ(textAt(shot("home"), 24, 64), "Route HOME");
  EXPECT_EQ(textAt(shot("viaL"), 24, 64), "Route TOWN");
  EXPECT_EQ(textAt(shot("viaR"), 24, 64), "Route TOWN");
  EXPECT_EQ(textAt(shot("homeAgain"), 22, 9), trimmed(kLoadFailedText));  // not on drive C
  EXPECT_EQ(state->routeName.drive, 3);
  EXPECT_EQ(state->cars[1].x, 36);
}

// ---- Name entry ------------------------------------------------------------------

TEST_F(RunnerFlow, NameIsStoredAsTypedAndPaddedWithBlanks) {
  writeRoute(dir / "AB.RR", straightLine(1));
  writeRoute(dir / "12345678.RR", straightLine(1));
  struct Case {
    const char* typed;
    const char* name;
    bool loads;
  };
  const Case cases[] = {
      {"ab", "ab      ", true},  // found without regard to case
      {"12345678", "12345678", true},
      {"123456789", "12345678", true},  // the ninth character is refused
      {"12<Backspace>345678<Backspace>8", "1345678 ", false},
      {"", "        ", false},
      {"a b", "a b     ", false},  // a blank inside the name: no such file
      {"x.rr", "x.rr    ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(run(std::string("R") + c.typed + "<Enter>" + snap("after") + "<Esc>Q"), 0);
    EXPECT_EQ(routeNameText(*state), c.name);
    EXPECT_EQ(std::string(state->routeName.extension, 3), "RR ");
    EXPECT_EQ(state->routeName.drive, 0);
    if (c.loads) {
      EXPECT_EQ(textAt(shot("after"), 24, 64), trimmed(std::string("Route ") + c.name));
    } else {
      EXPECT_EQ(textAt(shot("after"), 22, 9), trimmed(kLoadFailedText));
    }
  }
}

// ---- Loading -------------------------------------------------------------------------

TEST_F(RunnerFlow, FailedLoadLeavesItsMessageOverTheMenu) {
  writeBytes(dir / "EMPTY.RR", "");
  // The script ends while the runner still waits, so the screen stays to be seen.
  EXPECT_EQ(run("RNOPE<Enter>" + snap("missing") + "R" + snap("again") + "EMPTY<Enter>"), kKeyScriptEnded);

  std::vector<std::string> expected = lines(golden("menu"));
  expected[22] = trimmed(std::string(9, ' ') + kLoadFailedText);
  expected[24] = "         Key in the route name then press ENTER NOPE";
  EXPECT_EQ(lines(shot("missing")), expected);
  // R again: the prompt over the same screen; the old name stays until typed over.
  EXPECT_EQ(lines(shot("again")), expected);
  expected[24] = "         Key in the route name then press ENTER EMPTY";
  EXPECT_EQ(lines(host::screenText(machine->screen())), expected);

  const pc::Screen& screen = machine->screen();
  for (int column = 9; column < 9 + 41; ++column) EXPECT_EQ(screen.attributeAt(22, column), pc::kBright);
  EXPECT_EQ(screen.mode(), 3);
  EXPECT_TRUE(events({"mode", "tick"}).empty());
}

TEST_F(RunnerFlow, LoadedRouteIsDrawnInGraphicsModeWithItsLabel) {
  CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = placedCar(4 + 16 * (k + 1), 4, 1, 20);
  writeRoute(dir / "TOWN.RR", straightLine(4), cars);
  ASSERT_EQ(run("RTOWN<Enter>" + snap("loaded") + "<Esc>" + snap("menu") + "Q"), 0);

  EXPECT_EQ(events({"mode", "tick", "snap", "exit"}),
            (std::vector<std::string>{"mode 6", "tick hooked", "snap loaded",
                                      "mode 3", "tick unhooked", "snap menu",
                                      "exit 0"}));
  std::vector<std::string> text(25, "");
  text[24] = std::string(64, ' ') + "Route TOWN";
  EXPECT_EQ(lines(shot("loaded")), text);
  // The cars, as the snapshot shows them: four blocks on scan lines 2 to 6.
  // Lines 3 to 5 also hold the track and its joint marks, which the cars invert.
  const std::string pbm = readFile(dir / "loaded.pbm");
  ASSERT_EQ(pbm.size(), 11u + 16000u);
  for (int line : {2, 6}) {
    for (int k = 1; k <= 4; ++k) {
      const int left = (16 * (k + 1)) / 8;
      EXPECT_EQ(static_cast<uint8_t>(pbm[11 + 80 * line + left]), 0xFF) << line << "," << k;
      EXPECT_EQ(static_cast<uint8_t>(pbm[11 + 80 * line + left + 1]), 0x00) << line << "," << k;
    }
  }
  // Esc: a freshly painted menu in text mode, the tick unhooked.
  EXPECT_EQ(shot("menu"), golden("menu"));
  EXPECT_FALSE(machine->pc().tickHooked());
  EXPECT_EQ(machine->pc().files().openCount(), 0);
}

TEST_F(RunnerFlow, DamagedRoutesLoadWithoutHarm) {
  // A node past the last one, a branch into the void, and cars that name no node.
  std::vector<traxel::TrackRecord> track = straightLine(2);
  track[1].endToStart = 9;
  track[0].endBranchToEnd = 300;
  track[0].endSwitchLabel = 'A';
  CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = placedCar(4 + 16 * k, 4, 7, 2);
  for (int k = 5; k <= 9; ++k) cars[k] = placedCar(4 + 16 * (k - 4), 12, 0, 2);
  for (int k = 10; k <= 16; ++k) cars[k] = placedCar(4 + 16 * (k - 9), 20, 1, 5);
  writeRoute(dir / "DAMAGED.RR", track, cars);
  const std::string script =
      "RDAMAGED<Enter>" + snap("loaded") + "<F1><F3><F5><tick 20>" + snap("running") + "<Esc>Q";
  ASSERT_EQ(run(script), 0);

  EXPECT_EQ(state->nodes[2].endA.link, kNoEnd);
  EXPECT_EQ(state->nodes[1].endA.branch, kNoEnd);
  for (int n = 1; n <= 2; ++n) EXPECT_EQ(state->nodes[n].occupant, 0) << n;
  // The cars are drawn where the file puts them (their lines above the
  // track show them whole) and stay there.
  const std::string loaded = readFile(dir / "loaded.pbm");
  const std::string running = readFile(dir / "running.pbm");
  ASSERT_EQ(loaded.size(), 11u + 16000u);
  ASSERT_EQ(running.size(), 11u + 16000u);
  for (int k = 1; k <= 16; ++k) {
    const CarEntry& car = state->cars[k];
    EXPECT_EQ(car.targetEnd, kNoEnd) << k;
    EXPECT_EQ(car.x, cars[k].carX) << k;
    EXPECT_EQ(car.y, cars[k].carY) << k;
    const uint8_t byte = static_cast<uint8_t>(loaded[11 + 80 * (car.y - 2) + (car.x - 4) / 8]);
    EXPECT_EQ(byte, 0xFF) << k;
  }
  // Nothing on the railway moved; only the text row at the bottom may change.
  EXPECT_EQ(loaded.substr(0, 11 + 80 * 192), running.substr(0, 11 + 80 * 192));
}

// ---- Animation -----------------------------------------------------------------------

// Counts the keys still in the buffer at each wait point while trains run.
class KeysAtWaitPoints : public host::ScreenObserver {
 public:
  explicit KeysAtWaitPoints(pc::Pc& pc) : pc_(pc) {}
  void atWaitPoint(const pc::Screen& screen, uint64_t tick) override {
    if (screen.graphics()) seen.emplace_back(tick, pc_.keysBuffered());
  }
  std::vector<std::pair<uint64_t, int>> seen;  // tick, keys buffered

 private:
  pc::Pc& pc_;
};

TEST_F(RunnerFlow, OneKeyIsTakenPerTick) {
  writeRoute(dir / "TOWN.RR", straightLine(2));
  machine = std::make_unique<ScriptedPc>("RTOWN<Enter>abcd<tick 8><Esc>Q", drivesAt(dir));
  KeysAtWaitPoints observer(machine->pc());
  machine->host().setObserver(&observer);
  ASSERT_EQ(machine->runWith([this](pc::Pc& pc) { runRunner(*state, pc); }), 0);

  // One wait point a tick; the four keys leave the buffer one a tick.
  ASSERT_GE(observer.seen.size(), 6u);
  const uint64_t first = observer.seen[0].first;
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(observer.seen[i].first, first + i) << i;
    EXPECT_EQ(observer.seen[i].second, std::max(0, 4 - static_cast<int>(i))) << i;
  }
}

TEST_F(RunnerFlow, EscAndReloadStartTheTrainsAgainFromTheFile) {
  CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = placedCar(4 + 16 * (k + 1), 4, 1, 20);
  for (int k = 10; k <= 16; ++k) cars[k] = placedCar(4 + 16 * (k - 9), 12, 3, 2);
  std::vector<traxel::TrackRecord> track = straightLine(2);
  track.push_back(trackRecord({4, 12, 244, 12}));
  writeRoute(dir / "TOWN.RR", track, cars);

  // Speeds as a run could have left them before Esc.
  for (CarEntry& car : state->cars) {
    car.speed = 3;
    car.lastSpeed = -2;
  }
  const std::string script = "RTOWN<Enter>" + snap("loaded") + "<F1><F1><F5><tick 30>" + snap("moved") +
                             "<Esc>" + snap("menu") + "RTOWN<Enter>" + snap("again") + "<Esc>Q";
  ASSERT_EQ(run(script), 0);
  EXPECT_EQ(shot("menu"), golden("menu"));
  // The trains ran before Esc; after the reload they stand where the file has them.
  const std::string loaded = readFile(dir / "loaded.pbm");
  const std::string railway = loaded.substr(0, 11 + 80 * 192);
  EXPECT_NE(readFile(dir / "moved.pbm").substr(0, railway.size()), railway);
  EXPECT_EQ(readFile(dir / "again.pbm"), loaded);
  for (int lead : {1, 5, 10, 17, 26}) {
    SCOPED_TRACE(lead);
    EXPECT_EQ(state->cars[lead].speed, 0);
    EXPECT_EQ(state->cars[lead].lastSpeed, 1);
  }
  for (int k = 1; k <= kCars; ++k) {
    EXPECT_EQ(state->cars[k].x, cars[k].carX) << k;
    EXPECT_EQ(state->cars[k].y, cars[k].carY) << k;
  }
  EXPECT_EQ(state->nodes[1].occupant, kOccupantLoaded);
  EXPECT_EQ(state->nodes[3].occupant, kOccupantLoaded);
}

TEST_F(RunnerFlow, AnimationRunsAndEndsWithNoTrainPlaced) {
  writeRoute(dir / "EMPTY.RR", {});
  ASSERT_EQ(run("REMPTY<Enter><tick 10>" + snap("running") + "<Esc>" + snap("menu") + "Q"), 0);
  EXPECT_GE(machine->pc().ticksElapsed(), 10u);
  EXPECT_EQ(textAt(shot("running"), 24, 64), "Route EMPTY");
  EXPECT_EQ(shot("menu"), golden("menu"));
}

TEST(Passes, LastPassRefillsMovesLeftOfEveryLeadCarFromItsSpeed) {
  ScriptedPc machine("");
  auto state = freshState();
  initCarLinks(*state);
  const int16_t speeds[kTrains + 1] = {0, 3, -2, 0, 1, -3};
  for (int t = 1; t <= kTrains; ++t) {
    // No train is present, so none is stepped; the refill happens all the same.
    state->cars[kLeadCar[t]].speed = speeds[t];
    state->cars[kLeadCar[t]].movesLeft = 7;
    state->cars[kLeadCar[t] + 1].speed = 2;  // only lead cars' speeds count
  }
  runPasses(*state, machine.pc());
  for (int t = 1; t <= kTrains; ++t) {
    EXPECT_EQ(state->cars[kLeadCar[t]].movesLeft, speeds[t]) << t;
    EXPECT_EQ(state->cars[kLeadCar[t] + 1].movesLeft, 0) << t;
  }
}

TEST(Passes, OnlyTrainsPresentWithEveryCarOnTheRouteRun) {
  struct Case {
    const char* what;
    int carWithoutEnd;  // 0: none
    bool absent;        // the lead car at x = 0, which stands for an absent train
    bool runs;
  };
  const Case cases[] = {
      {"present, every car on the route", 0, false, true},
      {"the tail car names no node", 25, false, false},
      {"a middle car names no node", 20, false, false},
      {"absent", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPc machine("");
    machine.pc().screen().setMode(pc::video::graphics640);
    auto state = freshState();
    initCarLinks(*state);
    // One node across the screen; train 4 (cars 17 to 25) on it heading
    // east at speed 1.
    state->nodeCount = 1;
    TrackEnd& east = state->nodes[1].endA;
    east.x = 600;
    east.y = 40;
    east.dx = 2;
    for (int k = 17; k <= 25; ++k) {
      CarEntry& car = state->cars[k];
      car.x = static_cast<int16_t>(300 - 10 * (k - 17));
      car.y = 40;
      car.phase = static_cast<uint8_t>((car.x - 4) % 8);
      car.videoOffset = static_cast<uint16_t>(pc::lineOffset(40) + (car.x - 4) / 8);
      car.targetEnd = endARef(1);
    }
    if (c.carWithoutEnd != 0) state->cars[c.carWithoutEnd].targetEnd = kNoEnd;
    if (c.absent) state->cars[17].x = 0;
    state->cars[17].speed = 1;
    const RunnerState before = *state;
    runPasses(*state, machine.pc());
    runPasses(*state, machine.pc());
    EXPECT_EQ(state->cars[17].x, before.cars[17].x + (c.runs ? 4 : 0));
    EXPECT_EQ(state->cars[25].x, before.cars[25].x + (c.runs ? 4 : 0));
  }
}

}  // namespace
}  // namespace runner
