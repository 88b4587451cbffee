// The sketch editor, run alone on a fresh state from key scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "builder/editing/keypad.h"
#include "editing_fixture.h"

namespace {

using builder::BuilderState;
using builder::SketchMove;
using editing_test::freshState;
using editing_test::litPixels;
using editing_test::repeat;
using testing_support::ScriptedPc;

// Runs the editor on keys (which should end with ":"); returns the status.
int runEditor(ScriptedPc& machine, BuilderState& s) {
  return machine.runWith([&](pc::Pc& pc) { builder::runSketchEditor(s, pc); });
}

// The screen the editor shows before its first key: ticks and the cursor.
std::vector<uint8_t> startScreen() {
  auto s = freshState();
  ScriptedPc machine(":");
  runEditor(machine, *s);
  const uint8_t* bytes = machine.screen().bytes();
  return std::vector<uint8_t>(bytes, bytes + pc::kScreenBytes);
}

std::vector<uint8_t> screenOf(ScriptedPc& machine) {
  const uint8_t* bytes = machine.screen().bytes();
  return std::vector<uint8_t>(bytes, bytes + pc::kScreenBytes);
}

TEST(SketchEditor, StartsInGraphicsModeWithEdgeTicksAndCursor) {
  auto s = freshState();
  ScriptedPc machine(":");
  ASSERT_EQ(runEditor(machine, *s), 0);
  const pc::Screen& screen = machine.screen();
  EXPECT_EQ(screen.mode(), 6);
  EXPECT_FALSE(screen.keyLabelLine());
  for (int x = 4; x <= 628; x += 16) {
    for (int y : {2, 3, 189, 190}) EXPECT_EQ(screen.readPixel(x, y), 1) << x << "," << y;
  }
  for (int y = 4; y <= 188; y += 8) {
    for (int x : {2, 3, 629, 630}) EXPECT_EQ(screen.readPixel(x, y), 1) << x << "," << y;
  }
  // The 3 x 2 cursor at (4, 4).
  EXPECT_EQ(litPixels(screen, 4, 4, 6, 5), 6);
  // 40 ticks of 2 pixels at the top and bottom, 24 at each side, the cursor: nothing else.
  EXPECT_EQ(litPixels(screen), 40 * 2 * 2 + 24 * 2 * 2 + 6);
  EXPECT_EQ(s->moveCount, 0);
  EXPECT_EQ(s->cursorX, 4);
  EXPECT_EQ(s->cursorY, 4);
}

struct DirectionCase {
  const char* key;
  int16_t direction;
  int16_t dx;
  int16_t dy;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.key; }

class SketchDirectionKeys : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(SketchDirectionKeys, MoveOneCellAndRecordTheMove) {
  const DirectionCase& c = GetParam();
  auto s = freshState();
  // To cell (3, 3), pen up, then the key with the pen down.
  ScriptedPc machine("<PgDn><PgDn>D" + std::string(c.key) + ":");
  ASSERT_EQ(runEditor(machine, *s), 0);
  ASSERT_EQ(s->moveCount, 3);
  const SketchMove& move = s->moves[2];
  EXPECT_EQ(move.direction, c.direction);
  EXPECT_EQ(move.dx, c.dx);
  EXPECT_EQ(move.dy, c.dy);
  EXPECT_EQ(move.pen, 1);
  EXPECT_EQ(s->cursorX, 36 + c.dx);
  EXPECT_EQ(s->cursorY, 20 + c.dy);
  // The white line from the old point to the new one: its midpoint is lit.
  EXPECT_EQ(machine.screen().readPixel(36 + c.dx / 2, 20 + c.dy / 2), 1);
}

INSTANTIATE_TEST_SUITE_P(AllEight, SketchDirectionKeys,
                         ::testing::Values(DirectionCase{"<Right>", 1, 16, 0},
                                           DirectionCase{"<PgDn>", 2, 16, 8},
                                           DirectionCase{"<Down>", 3, 0, 8},
                                           DirectionCase{"<End>", 4, -16, 8},
                                           DirectionCase{"<Left>", 5, -16, 0},
                                           DirectionCase{"<Home>", 6, -16, -8},
                                           DirectionCase{"<Up>", 7, 0, -8},
                                           DirectionCase{"<PgUp>", 8, 16, -8}),
                         [](const auto& info) {
                           return "Direction" + std::to_string(info.param.direction);
                         });

// The keypad table and its reverse agree, and keypad 5 (take back) and the
// keypad's minus and plus name no direction.
TEST(BuilderKeypad, EachDirectionHasOneKey) {
  for (int d = 1; d <= traxel::kDirections; ++d) EXPECT_EQ(builder::directionOfKeypadCode(builder::kKeypadCode[d]), d);
  for (uint8_t code : {pc::scan::kp5, pc::scan::kpMinus, pc::scan::kpPlus, uint8_t{0}}) {
    EXPECT_EQ(builder::directionOfKeypadCode(code), 0) << int(code);
  }
}

TEST(SketchEditor, FirstMovesLayNoTrackUntilPenDown) {
  auto s = freshState();
  ScriptedPc machine("<Right><Right>D<Right>:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  ASSERT_EQ(s->moveCount, 3);
  EXPECT_EQ(s->moves[0].pen, 0);
  EXPECT_EQ(s->moves[1].pen, 0);
  EXPECT_EQ(s->moves[2].pen, 1);
  const pc::Screen& screen = machine.screen();
  // Nothing between (4, 4) and (36, 4) but the cursor's old places, which are gone.
  EXPECT_EQ(litPixels(screen, 4, 4, 35, 5), 0);
  // The pen-down move's line from (36, 4) to (52, 4), under the cursor at (52, 4).
  EXPECT_EQ(litPixels(screen, 36, 4, 51, 4), 16);
  EXPECT_EQ(s->cursorX, 52);
}

TEST(SketchEditor, MovesOffTheAreaAreIgnoredAtTheTopLeft) {
  auto s = freshState();
  ScriptedPc machine("D<Left><Up><Home><PgUp><End>:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  EXPECT_EQ(s->moveCount, 0);
  EXPECT_EQ(screenOf(machine), startScreen());
  EXPECT_EQ(machine.log().find("beep"), std::string::npos);

  auto t = freshState();
  ScriptedPc right("<Right>:");
  ASSERT_EQ(runEditor(right, *t), 0);
  EXPECT_EQ(t->cursorX, 20);
  EXPECT_EQ(t->cursorY, 4);
}

TEST(SketchEditor, MovesOffTheAreaAreIgnoredAtTheBottomRight) {
  auto s = freshState();
  ScriptedPc machine(repeat("<Right>", 39) + repeat("<Down>", 23) + "D<Right><Down><PgDn><PgUp><End>:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  EXPECT_EQ(s->moveCount, 39 + 23);
  EXPECT_EQ(s->cursorX, 628);
  EXPECT_EQ(s->cursorY, 188);
  // The way back in still works.
  auto t = freshState();
  ScriptedPc back(repeat("<Right>", 39) + repeat("<Down>", 23) + "<Left><Home>:");
  ASSERT_EQ(runEditor(back, *t), 0);
  EXPECT_EQ(t->moveCount, 39 + 23 + 2);
  EXPECT_EQ(t->cursorX, 596);
  EXPECT_EQ(t->cursorY, 180);
}

TEST(SketchEditor, UnlistedKeysDoNothing) {
  auto s = freshState();
  ScriptedPc machine("udeE56<KP-><KP+><F1><Enter><Ins>:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  EXPECT_EQ(s->moveCount, 0);
  EXPECT_EQ(s->pen, 0);
  EXPECT_EQ(screenOf(machine), startScreen());
  // Lower-case d did not put the pen down.
  auto t = freshState();
  ScriptedPc lower("d<Right>:");
  ASSERT_EQ(runEditor(lower, *t), 0);
  EXPECT_EQ(t->moves[0].pen, 0);
}

TEST(SketchEditor, TakeBackWithAnEmptyListDoesNothing) {
  auto s = freshState();
  ScriptedPc machine("DEE<KP5>:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  EXPECT_EQ(s->moveCount, 0);
  EXPECT_EQ(s->pen, 1);
  EXPECT_EQ(screenOf(machine), startScreen());
}

TEST(SketchEditor, TakingBackTwoPenDownMovesRestoresTheStart) {
  for (const char* takeBack : {"EE", "<KP5><KP5>", "E<KP5>E"}) {
    auto s = freshState();
    ScriptedPc machine(std::string("D<Right><Right>") + takeBack + ":");
    ASSERT_EQ(runEditor(machine, *s), 0);
    EXPECT_EQ(s->moveCount, 0) << takeBack;
    EXPECT_EQ(s->pen, 1) << takeBack;
    EXPECT_EQ(s->cursorX, 4);
    EXPECT_EQ(s->cursorY, 4);
    EXPECT_EQ(screenOf(machine), startScreen()) << takeBack;
  }
}

TEST(SketchEditor, TakingBackAPenUpMoveLiftsThePenAndDrawsBlack) {
  // Track from (4, 4) to (20, 4) and back, then a pen-up move over it.
  auto s = freshState();
  ScriptedPc machine("D<Right><Left>U<Right>DE:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  EXPECT_EQ(s->moveCount, 2);
  EXPECT_EQ(s->pen, 0);
  EXPECT_EQ(s->cursorX, 4);
  EXPECT_EQ(s->cursorY, 4);
  // The black line went over the pen-up move's path and took the track with it;
  // only the cursor at (4, 4) is left there.
  const pc::Screen& screen = machine.screen();
  EXPECT_EQ(litPixels(screen, 7, 4, 20, 4), 0);
  EXPECT_EQ(litPixels(screen, 4, 4, 6, 5), 6);
}

TEST(SketchEditor, RetracingRecordsASecondMove) {
  auto s = freshState();
  ScriptedPc machine("D<Right><Left>:");
  ASSERT_EQ(runEditor(machine, *s), 0);
  ASSERT_EQ(s->moveCount, 2);
  EXPECT_EQ(s->moves[1].direction, 5);
  EXPECT_EQ(s->moves[1].pen, 1);
}

TEST(SketchEditor, AFullMoveListRefusesTheNextMoveWithABeep) {
  // 2004 pen-down moves back and forth, then one more.
  auto full = freshState();
  ScriptedPc filled("D" + repeat("<Right><Left>", builder::kMoveCapacity / 2) + ":");
  ASSERT_EQ(runEditor(filled, *full), 0);
  ASSERT_EQ(full->moveCount, builder::kMoveCapacity);
  EXPECT_EQ(filled.log().find("beep"), std::string::npos);

  auto over = freshState();
  ScriptedPc refused("D" + repeat("<Right><Left>", builder::kMoveCapacity / 2) + "<Right><Down>:");
  ASSERT_EQ(runEditor(refused, *over), 0);
  EXPECT_EQ(over->moveCount, builder::kMoveCapacity);
  EXPECT_EQ(over->cursorX, 4);
  EXPECT_EQ(over->cursorY, 4);
  EXPECT_EQ(editing_test::countLines(refused.log(), "beep 800 1"), 2);
  EXPECT_EQ(screenOf(refused), screenOf(filled));
  EXPECT_EQ(std::memcmp(over->moves, full->moves, sizeof over->moves), 0);

  // Taking back makes room again.
  auto again = freshState();
  ScriptedPc room("D" + repeat("<Right><Left>", builder::kMoveCapacity / 2) + "<Right>E<Down>:");
  ASSERT_EQ(runEditor(room, *again), 0);
  EXPECT_EQ(again->moveCount, builder::kMoveCapacity);
  EXPECT_EQ(again->moves[builder::kMoveCapacity - 1].direction, 3);
  EXPECT_EQ(again->cursorX, 20);
  EXPECT_EQ(again->cursorY, 12);
}

}  // namespace
