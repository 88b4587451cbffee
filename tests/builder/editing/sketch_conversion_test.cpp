// The sketch-to-grid conversion, on move lists written straight into the state.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/directions.h"
#include "editing_fixture.h"

namespace {

using builder::BuilderState;
using builder::GridCell;
using editing_test::freshState;
using editing_test::litPixels;
using testing_support::ScriptedPc;

struct Move {
  int direction;
  int pen;
};

// Appends moves as the sketch editor records them.
void record(BuilderState& s, std::initializer_list<Move> moves) {
  for (const Move& m : moves) {
    builder::SketchMove& move = s.moves[s.moveCount++];
    move.dx = static_cast<int16_t>(16 * traxel::columnStep[m.direction]);
    move.dy = static_cast<int16_t>(8 * traxel::rowStep[m.direction]);
    move.pen = static_cast<int16_t>(m.pen);
    move.direction = static_cast<int16_t>(m.direction);
  }
}

// Runs the conversion on a graphics screen that still shows some pixels of
// the editor (a tick and a cursor), as the editor leaves it.
void convert(ScriptedPc& machine, BuilderState& s) {
  machine.runWith([&](pc::Pc& pc) {
    pc.screen().setMode(6);
    pc.screen().drawLine(4, 2, 4, 3, 1);
    pc.screen().xorBitmap(300, 100, pc::SmallBitmap{3, 2, {0xE000, 0xE000}});
    builder::convertSketch(s, pc);
  });
}

int linksAt(const GridCell& cell) {
  int n = 0;
  for (int d = 1; d <= 8; ++d) n += cell.link[d] != 0;
  return n;
}

// Every link has its partner and every cell counts its links, at most four.
void expectGridConsistent(const BuilderState& s) {
  for (int x = 1; x <= builder::kColumns; ++x) {
    for (int y = 1; y <= builder::kRows; ++y) {
      const GridCell& cell = s.grid[x][y];
      ASSERT_EQ(cell.linkCount, linksAt(cell)) << x << "," << y;
      ASSERT_LE(cell.linkCount, 4);
      for (int d = 1; d <= 8; ++d) {
        if (cell.link[d] == 0) continue;
        ASSERT_EQ(cell.link[d], 1);
        const int nx = x + traxel::columnStep[d];
        const int ny = y + traxel::rowStep[d];
        ASSERT_TRUE(nx >= 1 && nx <= builder::kColumns && ny >= 1 && ny <= builder::kRows);
        ASSERT_EQ(s.grid[nx][ny].link[traxel::opposite[d]], 1) << x << "," << y << " d" << d;
      }
    }
  }
}

int totalLinks(const BuilderState& s) {
  int n = 0;
  for (int x = 1; x <= builder::kColumns; ++x) {
    for (int y = 1; y <= builder::kRows; ++y) n += s.grid[x][y].linkCount;
  }
  return n / 2;
}

TEST(SketchConversion, EmptyMoveListGivesNoLinksAndABlackScreen) {
  auto s = freshState();
  ScriptedPc machine("");
  convert(machine, *s);
  EXPECT_EQ(totalLinks(*s), 0);
  EXPECT_EQ(litPixels(machine.screen()), 0);
  EXPECT_EQ(machine.screen().mode(), 6);
}

TEST(SketchConversion, PenUpMoveMovesOnWithoutLinkOrLine) {
  auto s = freshState();
  record(*s, {{1, 0}, {3, 1}});
  ScriptedPc machine("");
  convert(machine, *s);
  EXPECT_EQ(s->grid[1][1].linkCount, 0);
  EXPECT_EQ(s->grid[2][1].link[1 + 0], 0);
  // The pen-down move starts from cell (2, 1).
  EXPECT_EQ(s->grid[2][1].link[3], 1);
  EXPECT_EQ(s->grid[2][2].link[7], 1);
  EXPECT_EQ(totalLinks(*s), 1);
  EXPECT_EQ(litPixels(machine.screen(), 4, 4, 19, 4), 0);
  EXPECT_EQ(litPixels(machine.screen(), 20, 4, 20, 12), 9);
  EXPECT_EQ(litPixels(machine.screen()), 9);
}

TEST(SketchConversion, RetracedStretchMakesOneLinkPair) {
  struct Case {
    const char* name;
    std::initializer_list<Move> moves;
  };
  const Case cases[] = {
      {"there and back", {{1, 1}, {5, 1}}},
      {"twice the same way", {{1, 1}, {5, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    auto s = freshState();
    record(*s, c.moves);
    ScriptedPc machine("");
    convert(machine, *s);
    EXPECT_EQ(s->grid[1][1].link[1], 1) << c.name;
    EXPECT_EQ(s->grid[2][1].link[5], 1) << c.name;
    EXPECT_EQ(s->grid[1][1].linkCount, 1) << c.name;
    EXPECT_EQ(s->grid[2][1].linkCount, 1) << c.name;
    EXPECT_EQ(totalLinks(*s), 1) << c.name;
  }
}

TEST(SketchConversion, FifthLinkIsRefusedButItsLineIsDrawn) {
  // From cell (1, 2): out and back east, south, north-east and south-east,
  // which gives (1, 2) four links; then a fifth move north, then east from
  // the far cell (1, 1).
  auto s = freshState();
  record(*s, {{3, 0}, {1, 1}, {5, 1}, {3, 1}, {7, 1}, {8, 1}, {4, 1}, {2, 1}, {6, 1}, {7, 1}, {1, 1}});
  ScriptedPc machine("");
  convert(machine, *s);
  expectGridConsistent(*s);
  EXPECT_EQ(s->grid[1][2].linkCount, 4);
  EXPECT_EQ(s->grid[1][2].link[7], 0);
  EXPECT_EQ(s->grid[1][1].link[3], 0);
  // The north move's line is on the screen all the same.
  EXPECT_EQ(litPixels(machine.screen(), 4, 5, 4, 11), 7);
  // The replay went on from (1, 1).
  EXPECT_EQ(s->grid[1][1].link[1], 1);
  EXPECT_EQ(s->grid[2][1].link[5], 1);
  EXPECT_EQ(s->grid[1][1].linkCount, 1);
}

TEST(SketchConversion, LinkToACellWithFourLinksIsRefused) {
  // Cell (2, 2) gets four links (east, south, west, north, out and back);
  // then a move from (1, 1) into it makes no link.
  auto s = freshState();
  record(*s, {{2, 0}, {1, 1}, {5, 1}, {3, 1}, {7, 1}, {5, 1}, {1, 1}, {7, 1}, {3, 1}, {6, 0}, {2, 1}});
  ScriptedPc machine("");
  convert(machine, *s);
  expectGridConsistent(*s);
  EXPECT_EQ(s->grid[2][2].linkCount, 4);
  EXPECT_EQ(s->grid[1][1].linkCount, 0);
  EXPECT_EQ(s->grid[2][2].link[6], 0);
  EXPECT_EQ(machine.screen().readPixel(12, 8), 1);  // the middle of the refused move's line
}

TEST(SketchConversion, CrossingDiagonalsMakeTwoSeparatePairs) {
  // (1, 1) to (2, 2); a pen-up move north to (2, 1); then (2, 1) to (1, 2).
  auto s = freshState();
  record(*s, {{2, 1}, {7, 0}, {4, 1}});
  ScriptedPc machine("");
  convert(machine, *s);
  expectGridConsistent(*s);
  EXPECT_EQ(s->grid[1][1].link[2], 1);
  EXPECT_EQ(s->grid[2][2].link[6], 1);
  EXPECT_EQ(s->grid[2][1].link[4], 1);
  EXPECT_EQ(s->grid[1][2].link[8], 1);
  for (auto [x, y] : {std::pair{1, 1}, {2, 2}, {2, 1}, {1, 2}}) EXPECT_EQ(s->grid[x][y].linkCount, 1);
  EXPECT_EQ(totalLinks(*s), 2);
}

TEST(SketchConversion, ClosedLoopGivesItsStartTwoLinks) {
  auto s = freshState();
  record(*s, {{2, 0}, {1, 1}, {3, 1}, {5, 1}, {7, 1}});
  ScriptedPc machine("");
  convert(machine, *s);
  expectGridConsistent(*s);
  EXPECT_EQ(s->grid[2][2].linkCount, 2);
  EXPECT_EQ(s->grid[2][2].link[1], 1);
  EXPECT_EQ(s->grid[2][2].link[3], 1);
  EXPECT_EQ(totalLinks(*s), 4);
}

TEST(SketchConversion, EmptiesTheWholeMoveList) {
  auto s = freshState();
  record(*s, {{1, 1}, {1, 1}, {3, 0}});
  // An entry beyond the count, as a take-back leaves it.
  s->moves[3] = builder::SketchMove{16, 0, 1, 1};
  ScriptedPc machine("");
  convert(machine, *s);
  EXPECT_EQ(s->moveCount, 0);
  for (const builder::SketchMove& move : s->moves) {
    ASSERT_EQ(move.dx | move.dy | move.pen | move.direction, 0);
  }
  EXPECT_EQ(totalLinks(*s), 2);
}

TEST(SketchConversion, KeysOfTheEditorBecomeLinks) {
  // Two pen-up moves, three pen-down moves east, one west that is taken
  // back: the replay starts its track at (3, 1) and makes three links.
  auto s = freshState();
  ScriptedPc machine("<Right><Right>D<Right><Right><Right><Left>E:");
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) {
    builder::runSketchEditor(*s, pc);
    builder::convertSketch(*s, pc);
  }),
            0);
  expectGridConsistent(*s);
  EXPECT_EQ(totalLinks(*s), 3);
  EXPECT_EQ(s->grid[3][1].link[1], 1);
  EXPECT_EQ(s->grid[5][1].link[1], 1);
  EXPECT_EQ(s->grid[6][1].linkCount, 1);
  EXPECT_EQ(s->grid[2][1].linkCount, 0);
  // The redrawn sketch without the ticks or the cursor.
  EXPECT_EQ(litPixels(machine.screen()), 3 * 16 + 1);
  EXPECT_EQ(s->moveCount, 0);
}

TEST(SketchConversion, LongWanderingSketchKeepsEveryLinkPaired) {
  // A full list of pen-down moves wandering over a small corner, so that
  // cells fill up to four links and many moves are refused.
  auto s = freshState();
  uint32_t seed = 12345;
  int x = 1;
  int y = 1;
  while (s->moveCount < builder::kMoveCapacity) {
    seed = seed * 1103515245u + 12345u;
    const int d = static_cast<int>((seed >> 16) % 8) + 1;
    const int nx = x + traxel::columnStep[d];
    const int ny = y + traxel::rowStep[d];
    if (nx < 1 || nx > 6 || ny < 1 || ny > 5) continue;
    record(*s, {{d, (seed >> 8) % 4 != 0 ? 1 : 0}});
    x = nx;
    y = ny;
  }
  ScriptedPc machine("");
  convert(machine, *s);
  expectGridConsistent(*s);
  EXPECT_GT(totalLinks(*s), 20);
}

}  // namespace
