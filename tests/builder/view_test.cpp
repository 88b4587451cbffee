// The builder's view: at each point a key script can stop it, the phase,
// the cursor and pen, and the trains placed, read from its tables as a host
// reads them while the builder waits.
#include "builder/view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builder/builder.h"
#include "support/test_host.h"

namespace {

using builder::Phase;
using builder::Placement;
using builder::View;

struct Stop {
  std::unique_ptr<builder::BuilderState> state = std::make_unique<builder::BuilderState>();
  int status = -1;
  View view() const { return builder::viewOf(*state); }
};

// Runs the builder from a zeroed state until the key script ends (the
// builder waits for a key: status 3) or the builder ends.
Stop runUntilTheKeysEnd(const std::string& keys, const std::string& folder) {
  Stop stop;
  pc::DriveMap drives;
  drives.directory.fill(testing_support::freshDirectory(folder).string());
  testing_support::ScriptedPc machine(keys, drives);
  stop.status = machine.runWith([&](pc::Pc& pc) { builder::runBuilder(*stop.state, pc); });
  return stop;
}

// The title, the name, the sketch as far as it goes, and ":".
const std::string kToTheSketch = "<Space>TOWN<Enter>";
// A straight line east from cell (1, 1) to cell (11, 1), pen down, then
// into train placement with the cursor on cell (1, 1).
const std::string kToPlacing = kToTheSketch + "D" + [] {
  std::string moves;
  for (int i = 0; i < 10; ++i) moves += "<Right>";
  return moves;
}() + ":";

struct PhaseCase {
  const char* name;
  std::string keys;
  int status;
  Phase phase;
  int column, row;  // the cursor's cell, 0 when the phase has none
};

TEST(BuilderView, PhaseAndCursorWhereverTheBuilderWaits) {
  const PhaseCase cases[] = {
      {"Title", "", 3, Phase::title, 0, 0},
      {"Name", "<Space>", 3, Phase::name, 0, 0},
      {"NameRefusedAndAskedAgain", "<Space>a,b<Enter>", 3, Phase::name, 0, 0},
      {"SketchStart", kToTheSketch, 3, Phase::sketch, 1, 1},
      {"SketchMoved", kToTheSketch + "<PgDn><PgDn><Right>", 3, Phase::sketch, 4, 3},
      {"SketchAtTheEdge", kToTheSketch + "<Left><Up>", 3, Phase::sketch, 1, 1},
      {"SketchTakenBack", kToTheSketch + "<Right><Right>E", 3, Phase::sketch, 2, 1},
      {"Placing", kToPlacing, 3, Phase::placing, 1, 1},
      {"PlacingMoved", kToPlacing + "<Down><PgDn>", 3, Phase::placing, 2, 3},
      {"WrittenAndEnded", kToPlacing + ":", 0, Phase::busy, 0, 0},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Stop stop = runUntilTheKeysEnd(c.keys, std::string("builder-view-") + c.name);
    ASSERT_EQ(stop.status, c.status);
    const View v = stop.view();
    EXPECT_EQ(v.phase, c.phase);
    EXPECT_EQ(v.cursorColumn, c.column);
    EXPECT_EQ(v.cursorRow, c.row);
    if (c.column != 0) {
      EXPECT_EQ(v.cursorX, 4 + 16 * (c.column - 1));
      EXPECT_EQ(v.cursorY, 4 + 8 * (c.row - 1));
    }
  }
}

TEST(BuilderView, PenAndMovesWhileSketching) {
  struct Case {
    const char* keys;
    bool penDown;
    int moves;
  };
  const Case cases[] = {
      {"", false, 0},                      // the pen starts up
      {"D", true, 0},                      //
      {"D<Right>U<Right>", false, 2},      //
      {"<Right>DE", false, 0},             // taking back a pen-up move lifts the pen
      {"<Right>D<Right>E", true, 1},       // and a pen-down move leaves it down
      {"D<Right><Right>EE", true, 0},      //
      {"D<Left><Up><Home>", true, 0},      // moves off the lattice are not made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const Stop stop = runUntilTheKeysEnd(kToTheSketch + c.keys, "builder-view-pen");
    ASSERT_EQ(stop.status, 3);
    EXPECT_EQ(stop.view().penDown, c.penDown);
    EXPECT_EQ(stop.view().moves, c.moves);
  }
}

// A train key placed its train (the train stands at the cursor), or did
// nothing and the view says why.
TEST(BuilderView, TrainsPlacedAndWhyAKeyDidNothing) {
  struct Case {
    const char* name;
    const char* keys;  // after kToPlacing
    int selected;
    Placement placement;
    int train1Column;  // 0: train 1 not placed
    int train2Column;
    int trainKeys;  // every train key counts, one that did nothing too
  };
  const Case cases[] = {
      // Train 1 (4 cars, 3 cells) on the line; its own cells are taken now,
      // so its key would do nothing there again.
      {"Placed", "1", 1, Placement::noRoom, 1, 0, 1},
      {"NothingYet", "", 0, Placement::fits, 0, 0, 0},
      // Train 5 needs 8 cells; from cell 5 there are 6 links east and 4 west.
      {"NoRoom", "<Right><Right><Right><Right>5", 5, Placement::noRoom, 0, 0, 1},
      {"NoTrack", "<Down>2", 2, Placement::noTrack, 0, 0, 1},
      {"NoTrackTwice", "<Down>22", 2, Placement::noTrack, 0, 0, 2},
      // The selected train's key would move it to the cursor's cell.
      {"FitsAtTheCursor", "1<Right><Right><Right>", 1, Placement::fits, 1, 0, 1},
      {"MovedOn", "1<Right><Right><Right>1", 1, Placement::noRoom, 4, 0, 2},
      // Train 2's five cars take cells 1 to 4.
      {"TwoTrains", "2<Right><Right><Right><Right>1", 1, Placement::noRoom, 5, 1, 2},
      {"StartedOver", "12<Esc>", 2, Placement::fits, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Stop stop = runUntilTheKeysEnd(kToPlacing + c.keys, std::string("builder-view-place-") + c.name);
    ASSERT_EQ(stop.status, 3);
    const View v = stop.view();
    ASSERT_EQ(v.phase, Phase::placing);
    EXPECT_EQ(v.selectedTrain, c.selected);
    EXPECT_EQ(v.trainKeys, c.trainKeys);
    if (c.selected != 0) {
      EXPECT_EQ(v.selectedPlacement, c.placement);
    }
    EXPECT_EQ(v.trains[1].placed, c.train1Column != 0);
    EXPECT_EQ(v.trains[1].column, c.train1Column);
    EXPECT_EQ(v.trains[2].placed, c.train2Column != 0);
    EXPECT_EQ(v.trains[2].column, c.train2Column);
    if (c.train1Column != 0) {
      EXPECT_EQ(v.trains[1].row, 1);
    }
    for (int t = 3; t <= builder::kTrains; ++t) EXPECT_FALSE(v.trains[t].placed) << t;
  }
}

// The layout's name from the sketch on, as accepted (case and a drive
// prefix kept), and while placing the cells that have track.
TEST(BuilderView, LayoutNameAndTheCellsWithTrack) {
  struct Case {
    const char* name;
    std::string keys;
    int status;
    const char* layoutName;
  };
  const Case cases[] = {
      {"Title", "", 3, ""},
      {"NameBeingTyped", "<Space>TOW", 3, ""},
      {"Sketch", kToTheSketch, 3, "TOWN"},
      {"CaseAndDriveKept", "<Space>b:Town<Enter>", 3, "b:Town"},
      {"BlanksDropped", "<Space>  town  <Enter>", 3, "town"},
      {"Placing", kToPlacing, 3, "TOWN"},
      {"Written", kToPlacing + ":", 0, "TOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Stop stop = runUntilTheKeysEnd(c.keys, std::string("builder-view-name-") + c.name);
    ASSERT_EQ(stop.status, c.status);
    EXPECT_STREQ(stop.view().layoutName, c.layoutName);
  }

  // The line from (1, 1) to (11, 1), and a diagonal from (11, 1) to (13, 3)
  // drawn with the pen; a pen-up move to (13, 5) lays none.
  std::string line;
  for (int i = 0; i < 10; ++i) line += "<Right>";
  const Stop stop = runUntilTheKeysEnd(kToTheSketch + "D" + line + "<PgDn><PgDn>U<Down><Down>:", "builder-view-track");
  ASSERT_EQ(stop.status, 3);
  const View v = stop.view();
  ASSERT_EQ(v.phase, Phase::placing);
  EXPECT_EQ(v.trackRows[1], 0x7FFu);  // columns 1 to 11
  EXPECT_EQ(v.trackRows[2], uint64_t{1} << 11);
  EXPECT_EQ(v.trackRows[3], uint64_t{1} << 12);
  for (int row = 4; row <= builder::kRows; ++row) EXPECT_EQ(v.trackRows[row], 0u) << row;

  // Nothing while sketching.
  const Stop sketching = runUntilTheKeysEnd(kToTheSketch + "D<Right><Right>", "builder-view-track-sketch");
  for (int row = 1; row <= builder::kRows; ++row) EXPECT_EQ(sketching.view().trackRows[row], 0u) << row;
}

}  // namespace
