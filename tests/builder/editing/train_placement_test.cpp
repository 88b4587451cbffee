// Train placement on grids whose links are written straight into the state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/directions.h"
#include "editing_fixture.h"

namespace {

using builder::BuilderState;
using builder::cellPointX;
using builder::cellPointY;
using editing_test::freshState;
using editing_test::litPixels;
using editing_test::repeat;
using testing_support::ScriptedPc;

// Lays n unit links from cell (x, y) in direction d, with their partners,
// and draws them as the conversion does.
void lay(BuilderState& s, int x, int y, int d, int n) {
  for (int i = 0; i < n; ++i) {
    const int nx = x + traxel::columnStep[d];
    const int ny = y + traxel::rowStep[d];
    // A link already laid is skipped, so two stretches that overlap don't count it twice in
    // linkCount. Testing this end is enough, because both ends are written together. The walk
    // still moves on past it.
    if (s.grid[x][y].link[d] == 0) {
      s.grid[x][y].link[d] = 1;
      s.grid[nx][ny].link[traxel::opposite[d]] = 1;
      ++s.grid[x][y].linkCount;
      ++s.grid[nx][ny].linkCount;
    }
    x = nx;
    y = ny;
  }
}

// Draws every link of the grid, as the conversion leaves the screen.
void drawTrack(const BuilderState& s, pc::Screen& screen) {
  for (int x = 1; x <= builder::kColumns; ++x) {
    for (int y = 1; y <= builder::kRows; ++y) {
      for (int d = 1; d <= 8; ++d) {
        // Each link laid here is met twice, once from either cell, so its line is drawn in both
        // directions. Colour 1 sets pixels rather than flipping them, so the second pass erases
        // nothing.
        if (s.grid[x][y].link[d] == 0) continue;
        screen.drawLine(cellPointX(x), cellPointY(y), cellPointX(x + traxel::columnStep[d]),
                        cellPointY(y + traxel::rowStep[d]), 1);
      }
    }
  }
}

// Keys that take the placement cursor from cell (1, 1) to cell (x, y).
std::string cursorTo(int x, int y) { return repeat("<Right>", x - 1) + repeat("<Down>", y - 1); }

// The outcome of one run. State and machine sit on the heap, so references to them stay good when
// a Placement is returned, and the screen and log can still be read after the editor has ended.
// The status is -1 until a run has set it.
struct Placement {
  std::unique_ptr<BuilderState> state;
  std::unique_ptr<ScriptedPc> machine;
  int status = -1;
  const pc::Screen& screen() const { return machine->screen(); }
  // A copy of the whole screen, title row and cursor included. Two runs compare equal only if
  // their cursors end on the same cell, so the tests give both runs matching moves.
  std::vector<uint8_t> bytes() const {
    return std::vector<uint8_t>(screen().bytes(), screen().bytes() + pc::kScreenBytes);
  }
};

// Runs train placement with keys on the graphics screen showing the track of
// the grid that `setUp` lays.
template <typename SetUp>
Placement place(const std::string& keys, SetUp setUp) {
  Placement p;
  p.state = freshState();
  // The links must be in the grid before the run starts, since drawTrack reads them to put the
  // track on the screen that placeTrains then works on.
  setUp(*p.state);
  p.machine = std::make_unique<ScriptedPc>(keys);
  BuilderState& s = *p.state;
  p.status = p.machine->runWith([&](pc::Pc& pc) {
    pc.screen().setMode(6);
    drawTrack(s, pc.screen());
    builder::placeTrains(s, pc);
  });
  return p;
}

// The same run on a grid without any track.
Placement place(const std::string& keys) {
  return place(keys, [](BuilderState&) {});
}

// The pixels that differ between two screens are exactly the car blocks of
// the given points.
void expectOnlyCarsDiffer(const Placement& with, const Placement& without,
                          const std::vector<std::pair<int, int>>& cars) {
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      bool inCar = false;
      // A car's block is 8 x 5 around its point: for (36, 12) it spans x 32 to 39 and y 10 to 14.
      // The check works both ways: inside a block every pixel must differ, track pixels included,
      // which holds only if cars are drawn by inverting. Cars 10 pixels apart leave a gap of 2, so
      // no pixel is inverted twice.
      for (auto [cx, cy] : cars) inCar = inCar || (x >= cx - 4 && x <= cx + 3 && y >= cy - 2 && y <= cy + 2);
      const bool differs = with.screen().readPixel(x, y) != without.screen().readPixel(x, y);
      ASSERT_EQ(differs, inCar) << "pixel " << x << "," << y;
    }
  }
}

// Counts cells, not cars: two cars nearest to the same cell add only one.
int trainCells(const BuilderState& s, int train) {
  int n = 0;
  for (int x = 1; x <= builder::kColumns; ++x) {
    for (int y = 1; y <= builder::kRows; ++y) n += s.grid[x][y].trainAt == train;
  }
  return n;
}

// ORs the columns of each row, so a single nonzero field in any car is enough to fail. Rows count
// from 1.
bool allCarRowsZero(const BuilderState& s) {
  for (int r = 1; r <= builder::kCars; ++r) {
    const builder::CarRow& c = s.cars[r];
    if (c.phaseBank | c.carX | c.carY | c.segmentNumber | c.videoOffset | c.endOffset) return false;
  }
  return true;
}

// Links from (3, 2) to (6, 2): exactly the run length of train 1 and one link short for train 2.
void threeLinksEast(BuilderState& s) { lay(s, 3, 2, 1, 3); }

TEST(TrainPlacement, RunLengthsOfTheFiveTrains) {
  auto s = freshState();
  const int expected[6] = {0, 3, 4, 5, 6, 8};
  for (int t = 1; t <= 5; ++t) {
    // The length is the same in all eight directions, as cells and car steps shrink alike: 10 of
    // 16 pixels across, 5 of 8 down.
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(builder::runLength(s->carsPerTrain[t], d), expected[t]);
  }
}

TEST(TrainPlacement, StartWritesTheTitleBeepsAndShowsTheCursorAtTheFirstCell) {
  auto s = freshState();
  ScriptedPc machine(":");
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) {
    pc.screen().setMode(6);
    pc.screen().setCursor(24, 0);
    pc.screen().print(std::string(60, 'X'));  // old text on the row
    builder::placeTrains(*s, pc);
  }),
            0);
  const pc::Screen& screen = machine.screen();
  // The title row is blanked through column 36: 12 letters and 25 spaces. The old X at column 37
  // survives, and the text cursor is left on it.
  EXPECT_EQ(editing_test::textAt(screen, 24, 0, 38), "PLACE TRAINS" + std::string(25, ' ') + "X");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 37);
  EXPECT_EQ(editing_test::countLines(machine.log(), "beep 800 4"), 1);
  EXPECT_EQ(litPixels(screen, 0, 0, 639, 191), 6);
  EXPECT_EQ(litPixels(screen, 4, 4, 6, 5), 6);
  EXPECT_EQ(s->placeX, 1);
  EXPECT_EQ(s->placeY, 1);
}

TEST(TrainPlacement, TrainKeyWithoutTrackAtTheCursorDoesNothing) {
  const Placement none = place(":");
  const Placement pressed = place("1:");
  ASSERT_EQ(pressed.status, 0);
  EXPECT_TRUE(allCarRowsZero(*pressed.state));
  EXPECT_EQ(pressed.state->trainPlaced[1], 0);
  // The key still selects the train, even though nothing could be placed.
  EXPECT_EQ(pressed.state->selectedTrain, 1);
  EXPECT_EQ(pressed.bytes(), none.bytes());
}

TEST(TrainPlacement, TrainOneFitsOnThreeLinksEastButTrainTwoDoesNot) {
  // Moves the cursor to the same cell as the runs below, so that the cursor cancels out when the
  // screens are compared.
  const Placement before = place(cursorTo(3, 2) + ":", threeLinksEast);
  const Placement one = place(cursorTo(3, 2) + "1:", threeLinksEast);
  ASSERT_EQ(one.status, 0);
  const BuilderState& s = *one.state;
  const int x0 = cellPointX(3);
  const int y0 = cellPointY(2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s.cars[1 + k].carX, x0 + 10 * k);
    EXPECT_EQ(s.cars[1 + k].carY, y0);
  }
  // Row 5 is the first row of train 2, so it shows that train 1 stops after its four rows.
  EXPECT_EQ(s.cars[5].carX, 0);
  // Nearest cells x, x + 1, x + 1, x + 2.
  EXPECT_EQ(s.grid[3][2].trainAt, 1);
  EXPECT_EQ(s.grid[4][2].trainAt, 1);
  EXPECT_EQ(s.grid[5][2].trainAt, 1);
  // Offsets of 0, 10, 20 and 30 pixels over 16-pixel columns are 0, 0.625, 1.25 and 1.875 cells.
  // They round to 0, 1, 1 and 2, so four cars mark three cells.
  EXPECT_EQ(trainCells(s, 1), 3);
  EXPECT_EQ(s.trainPlaced[1], 1);
  expectOnlyCarsDiffer(one, before, {{x0, y0}, {x0 + 10, y0}, {x0 + 20, y0}, {x0 + 30, y0}});
  EXPECT_EQ(one.state->placeX, 3);

  const Placement two = place(cursorTo(3, 2) + "2:", threeLinksEast);
  EXPECT_EQ(two.state->trainPlaced[2], 0);
  EXPECT_TRUE(allCarRowsZero(*two.state));
  EXPECT_EQ(two.bytes(), before.bytes());
  // The refusal is silent: no second beep comes directly after the opening one.
  EXPECT_EQ(two.machine->log().find("beep 800 4\nbeep"), std::string::npos);
}

TEST(TrainPlacement, LowestFittingDirectionWins) {
  // At (10, 5): east too short for train 3 (run length 5), south-east and
  // south long enough; south-east (2) comes before south (3).
  const Placement p = place(cursorTo(10, 5) + "3:", [](BuilderState& s) {
    // South is laid before south-east, so the result can't come from the order of laying.
    lay(s, 10, 5, 1, 2);
    lay(s, 10, 5, 3, 8);
    lay(s, 10, 5, 2, 8);
  });
  const BuilderState& s = *p.state;
  // The entry holds the train's number, not its direction: train 3 runs in direction 2 here.
  ASSERT_EQ(s.trainPlaced[3], 3);
  const int first = s.firstCarRow[3];
  EXPECT_EQ(s.cars[first].carX, cellPointX(10));
  EXPECT_EQ(s.cars[first + 1].carX, cellPointX(10) + 10);
  EXPECT_EQ(s.cars[first + 1].carY, cellPointY(5) + 5);
  EXPECT_EQ(s.cars[first + 6].carX, cellPointX(10) + 60);
  EXPECT_EQ(s.cars[first + 6].carY, cellPointY(5) + 30);

  // With east long enough, east wins.
  const Placement east = place(cursorTo(10, 5) + "3:", [](BuilderState& s) {
    lay(s, 10, 5, 1, 5);
    lay(s, 10, 5, 2, 8);
  });
  // Rows 10 and 11 are the first two cars of train 3. Equal heights mean east; south-east would
  // put the second car 5 pixels lower.
  EXPECT_EQ(east.state->cars[10].carY, cellPointY(5));
  EXPECT_EQ(east.state->cars[11].carY, cellPointY(5));
}

TEST(TrainPlacement, ATrainsOwnCellsCountAsOccupied) {
  const Placement once = place(cursorTo(3, 2) + "1:", threeLinksEast);
  const Placement twice = place(cursorTo(3, 2) + "11:", threeLinksEast);
  EXPECT_EQ(twice.bytes(), once.bytes());
  EXPECT_EQ(std::memcmp(twice.state->cars, once.state->cars, sizeof once.state->cars), 0);
  EXPECT_EQ(std::memcmp(twice.state->grid, once.state->grid, sizeof once.state->grid), 0);
  EXPECT_EQ(twice.state->trainPlaced[1], 1);

  // Its own cells count as occupied: a stretch that shares a cell with the
  // train's place does not fit, though it would once the train were off.
  auto longStretch = [](BuilderState& s) { lay(s, 3, 2, 1, 6); };
  const Placement here = place(cursorTo(3, 2) + "1:", longStretch);
  // Train 1 holds cells 3 to 5. The run from cell 4 would cover 4 to 7 and the track reaches cell
  // 9, so only the train's own cells stand in the way.
  const Placement nextCell = place(cursorTo(3, 2) + "1<Right>1:", longStretch);
  EXPECT_EQ(nextCell.state->cars[1].carX, cellPointX(3));
  EXPECT_EQ(std::memcmp(nextCell.state->grid, here.state->grid, sizeof here.state->grid), 0);
  // Three steps on, the run covers cells 6 to 9, clear of 3 to 5 and ending exactly where the
  // track does.
  const Placement clear = place(cursorTo(3, 2) + "1" + repeat("<Right>", 3) + "1:", longStretch);
  EXPECT_EQ(clear.state->cars[1].carX, cellPointX(6));
  EXPECT_EQ(trainCells(*clear.state, 1), 3);
}

TEST(TrainPlacement, PlacingAPlacedTrainElsewhereMovesIt) {
  auto twoStretches = [](BuilderState& s) {
    lay(s, 3, 2, 1, 3);
    lay(s, 3, 6, 1, 3);
  };
  const Placement onlySecond = place(cursorTo(3, 6) + "1:", twoStretches);
  const Placement moved = place(cursorTo(3, 2) + "1" + repeat("<Down>", 4) + "1:", twoStretches);
  const BuilderState& s = *moved.state;
  EXPECT_EQ(s.trainPlaced[1], 1);
  EXPECT_EQ(s.grid[3][2].trainAt, 0);
  EXPECT_EQ(s.grid[4][2].trainAt, 0);
  EXPECT_EQ(s.grid[5][2].trainAt, 0);
  EXPECT_EQ(trainCells(s, 1), 3);
  EXPECT_EQ(s.cars[1].carY, cellPointY(6));
  // Both runs end with the cursor at (3, 6), so equal screens show that the first place was
  // restored to bare track.
  EXPECT_EQ(moved.bytes(), onlySecond.bytes());
}

TEST(TrainPlacement, AnotherTrainsCellsBlockADirection) {
  // Train 1 stands on (5, 3) eastward; train 2 at (3, 3) cannot run east
  // through it, and goes south instead.
  auto grid = [](BuilderState& s) {
    lay(s, 3, 3, 1, 6);
    lay(s, 3, 3, 3, 4);
  };
  // Train 1 takes cells 5 to 7 of row 3. Train 2 needs four links from cell 3, so its way east
  // would cover 3 to 7 and run into them, while the four links south are just enough.
  const Placement p = place(cursorTo(5, 3) + "1" + repeat("<Left>", 2) + "2:", grid);
  const BuilderState& s = *p.state;
  ASSERT_EQ(s.trainPlaced[1], 1);
  ASSERT_EQ(s.trainPlaced[2], 2);
  EXPECT_EQ(s.cars[5].carX, cellPointX(3));
  EXPECT_EQ(s.cars[6].carX, cellPointX(3));
  EXPECT_EQ(s.cars[6].carY, cellPointY(3) + 5);
  EXPECT_EQ(s.grid[5][3].trainAt, 1);
  EXPECT_EQ(s.grid[3][3].trainAt, 2);
}

TEST(TrainPlacement, DiagonalFifthCarTakesTheCellBesideTheDiagonal) {
  struct Case {
    int direction;
    int nearX;  // nearest cell of car 5 of train 2 placed at (10, 10)
    int nearY;
  };
  // Halves round up: toward the start on one axis, away from it on the other.
  for (const Case& c : {Case{8, 13, 8}, Case{4, 8, 13}, Case{2, 13, 13}, Case{6, 8, 8}}) {
    const Placement p = place(cursorTo(10, 10) + "2:", [&](BuilderState& s) { lay(s, 10, 10, c.direction, 4); });
    const BuilderState& s = *p.state;
    ASSERT_EQ(s.trainPlaced[2], 2) << c.direction;
    EXPECT_EQ(s.cars[9].carX, cellPointX(10) + 40 * traxel::columnStep[c.direction]);
    EXPECT_EQ(s.cars[9].carY, cellPointY(10) + 20 * traxel::rowStep[c.direction]);
    EXPECT_EQ(s.grid[c.nearX][c.nearY].trainAt, 2) << c.direction;
  }
}

TEST(TrainPlacement, DiagonalFifthCarTakesOverAnotherTrainsCellAndClearsIt) {
  // Train 1 stands east from (13, 8), the cell beside train 2's north-east
  // diagonal from (10, 10); train 2's fifth car takes that cell over, and
  // moving train 2 away clears it.
  auto grid = [](BuilderState& s) {
    lay(s, 10, 10, 8, 4);
    lay(s, 13, 8, 1, 3);
    lay(s, 10, 20, 1, 4);
  };
  const std::string train1 = cursorTo(13, 8) + "1";
  // Counted from (13, 8), where train 1's keys leave the cursor, so it must follow them: 3 left
  // and 2 down is (10, 10).
  const std::string train2 = repeat("<Left>", 3) + repeat("<Down>", 2) + "2";
  const Placement p = place(train1 + train2 + ":", grid);
  EXPECT_EQ(p.state->trainPlaced[2], 2);
  EXPECT_EQ(p.state->grid[13][8].trainAt, 2);
  EXPECT_EQ(p.state->grid[14][8].trainAt, 1);

  const Placement moved = place(train1 + train2 + repeat("<Down>", 10) + "2:", grid);
  // The cell becomes empty; it doesn't go back to train 1, whose mark was overwritten.
  EXPECT_EQ(moved.state->grid[13][8].trainAt, 0);
  EXPECT_EQ(moved.state->grid[14][8].trainAt, 1);
  EXPECT_EQ(moved.state->cars[5].carY, cellPointY(20));
}

TEST(TrainPlacement, EscTakesEveryTrainOffAndStartsOver) {
  auto grid = [](BuilderState& s) {
    lay(s, 3, 2, 1, 3);
    lay(s, 3, 6, 1, 4);
  };
  const Placement none = place(":", grid);
  const Placement p = place(cursorTo(3, 2) + "1" + repeat("<Down>", 4) + "2<Esc>:", grid);
  const BuilderState& s = *p.state;
  EXPECT_TRUE(allCarRowsZero(s));
  EXPECT_EQ(trainCells(s, 1) + trainCells(s, 2), 0);
  EXPECT_EQ(s.trainPlaced[1], 0);
  EXPECT_EQ(s.trainPlaced[2], 0);
  EXPECT_EQ(s.placeX, 1);
  EXPECT_EQ(s.placeY, 1);
  // One beep for the start and one for the start over.
  EXPECT_EQ(editing_test::countLines(p.machine->log(), "beep 800 4"), 2);
  EXPECT_EQ(p.bytes(), none.bytes());

  // A train can be placed again after the start over.
  const Placement again = place(cursorTo(3, 2) + "1<Esc>" + cursorTo(3, 6) + "1:", grid);
  EXPECT_EQ(again.state->trainPlaced[1], 1);
  EXPECT_EQ(again.state->cars[1].carY, cellPointY(6));
  EXPECT_EQ(trainCells(*again.state, 1), 3);
}

TEST(TrainPlacement, EndingWithNoTrainLeavesEveryCarRowZero) {
  // Track is laid, so the zero rows come from no train key being pressed, not from a lack of room.
  const Placement p = place(":", threeLinksEast);
  ASSERT_EQ(p.status, 0);
  EXPECT_TRUE(allCarRowsZero(*p.state));
  for (int t = 1; t <= 5; ++t) EXPECT_EQ(p.state->trainPlaced[t], 0);
}

TEST(TrainPlacement, CursorMovesOverEveryCellAndStaysOnTheLattice) {
  const Placement corner = place("<Left><Up><Home><PgUp><End>:");
  EXPECT_EQ(corner.state->placeX, 1);
  EXPECT_EQ(corner.state->placeY, 1);
  EXPECT_EQ(corner.bytes(), place(":").bytes());

  // From the last cell each of these five keys would leave the lattice on at least one axis, and
  // the whole move is dropped: End doesn't slide left, nor PgUp up.
  const Placement far = place(cursorTo(40, 24) + "<Right><Down><PgDn><PgUp><End>:");
  EXPECT_EQ(far.state->placeX, 40);
  EXPECT_EQ(far.state->placeY, 24);
  EXPECT_EQ(litPixels(far.screen(), 0, 0, 639, 191), 6);
  EXPECT_EQ(litPixels(far.screen(), 628, 188, 630, 189), 6);

  // Runs through (2, 2), (3, 3), (4, 2), (3, 3) and back to (2, 2), using all four diagonals.
  const Placement diagonal = place("<PgDn><PgDn><PgUp><End><Home>:");
  EXPECT_EQ(diagonal.state->placeX, 2);
  EXPECT_EQ(diagonal.state->placeY, 2);
}

TEST(TrainPlacement, OtherKeysDoNothing) {
  const std::string at = cursorTo(3, 2);
  const Placement none = place(at + ":", threeLinksEast);
  // 0 and 6 lie just outside the train keys 1 to 5. The cursor stands where train 1 would fit, so
  // a key wrongly taken for it would show.
  const Placement other = place(at + "06a<KP5><KP-><KP+><F1><Enter>:", threeLinksEast);
  EXPECT_EQ(other.bytes(), none.bytes());
  EXPECT_TRUE(allCarRowsZero(*other.state));
  EXPECT_EQ(other.state->placeX, 3);
}

}  // namespace
