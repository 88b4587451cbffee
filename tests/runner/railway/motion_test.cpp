// The motion engine: trains run node by node, stop at dead ends and short of
// held nodes, reverse, pass through each other, and leave every picture
// under a car as it was.
#include <cstring>
#include <string>

#include "railway_fixture.h"

namespace railway_test {
namespace {

using traxel::TrackRecord;

class Motion : public RailwayTest {
 protected:
  // The builder's straight line of 20 cells from cell (1, 1) eastward: four
  // segments joined end to start, (4, 4) to (308, 4).
  void typicalRoad() {
    std::vector<TrackRecord> line = {segment(4, 4, 84, 4), segment(84, 4, 164, 4), segment(164, 4, 244, 4),
                                     segment(244, 4, 308, 4)};
    chain(line, false);
    addNodes(line);
    drawTrack();
  }

  // A line across the screen on row 13 (y = 100): eight segments of at most
  // five cells, ends at x = 4, 84, ..., 564 and 628.
  void longLine() {
    std::vector<TrackRecord> line;
    for (int i = 0; i < 8; ++i) {
      line.push_back(segment(4 + 80 * i, 100, i == 7 ? 628 : 84 + 80 * i, 100));
    }
    chain(line, false);
    addNodes(line);
    drawTrack();
  }

  // Ticks until no car of the train moves for a few ticks; returns the ticks
  // taken until the last move.
  int runUntilStill(int train, int limit = 1000) {
    int still = 0;
    int moving = 0;
    for (int t = 0; t < limit && still < 5; ++t) {
      const Pixel before = at(runner::kLeadCar[train]);
      const Pixel tailBefore = at(lead(train).tailCar);
      tick();
      if (at(runner::kLeadCar[train]) == before && at(lead(train).tailCar) == tailBefore) {
        ++still;
      } else {
        still = 0;
        moving = t + 1;
      }
    }
    EXPECT_EQ(still, 5) << "the train did not come to rest";
    return moving;
  }
};

TEST_F(Motion, TypicalRoadRunsWestToTheDeadEndThenBackEastNodeByNode) {
  typicalRoad();
  // Train 1 placed eastward from cell (3, 1): the lead car leads west,
  // away from the other cars, toward the start of segment 1.
  placeTrain(1, 36, 4, 10, 0, 1, 20);
  expectScreenIsTrackAndCars();

  fkey(1);
  EXPECT_EQ(lead(1).speed, 1);
  for (int t = 1; t <= 16; ++t) {
    tick();
    ASSERT_EQ(at(1), Pixel(36 - 2 * t, 4)) << "tick " << t;
    EXPECT_EQ(at(4), Pixel(66 - 2 * t, 4));
  }
  expectScreenIsTrackAndCars();
  // The lead car stands on the dead end: the train waits there.
  ticks(10);
  EXPECT_EQ(at(1), Pixel(4, 4));
  EXPECT_EQ(at(4), Pixel(34, 4));

  fkey(2);
  tick();
  EXPECT_EQ(lead(1).speed, 0);
  fkey(2);
  EXPECT_EQ(lead(1).speed, -1);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(car(k).targetEnd, runner::endARef(1));

  // Tail car first, east, one step a tick, through every node.
  bool markedNode2 = false;
  bool clearedNode1 = false;
  for (int t = 1; t <= 137; ++t) {
    tick();
    ASSERT_EQ(at(4), Pixel(34 + 2 * t, 4)) << "tick " << t;
    ASSERT_EQ(at(1), Pixel(4 + 2 * t, 4));
    // Entering node 2 marks it with train 1's lead car; the rear car
    // leaving node 1 frees it.
    if (at(4).first == 86) markedNode2 = occupant(2) == markOf(1);
    if (at(1).first == 86) clearedNode1 = occupant(1) == 0;
  }
  EXPECT_TRUE(markedNode2);
  EXPECT_TRUE(clearedNode1);
  EXPECT_EQ(at(4), Pixel(308, 4));
  ticks(10);
  EXPECT_EQ(at(4), Pixel(308, 4));
  EXPECT_EQ(at(1), Pixel(278, 4));
  EXPECT_EQ(occupant(1), 0);
  EXPECT_EQ(occupant(2), 0);
  EXPECT_EQ(occupant(3), 0);
  EXPECT_EQ(occupant(4), markOf(1));
  expectScreenIsTrackAndCars();
}

TEST_F(Motion, PicturesUnderAPassingTrainAreIntactAfterIt) {
  typicalRoad();
  const Buffer trackOnly = bufferOf(screen());
  placeTrain(1, 36, 4, 10, 0, 1, 20);
  fkey(1);
  ticks(20);
  fkey(2);
  tick();
  fkey(2);
  ticks(200);
  // The train now stands at the east dead end; the lines it covered at
  // first (and the dead end at (4, 4)) are exactly the track again.
  const Buffer now = bufferOf(screen());
  for (int y = 0; y < 10; ++y) {
    for (int byte = 0; byte < 30; ++byte) {
      const int offset = pc::lineOffset(y) + byte;
      ASSERT_EQ(now[offset], trackOnly[offset]) << "line " << y << " byte " << byte;
    }
  }
}

TEST_F(Motion, EachSpeedMakesAsManyStepsATick) {
  struct Case {
    int fkeys[3];
    int speed;
  };
  const Case cases[] = {
      {{1, 0, 0}, 1}, {{1, 1, 0}, 2}, {{1, 1, 1}, 3}, {{2, 0, 0}, -1}, {{2, 2, 0}, -2}, {{2, 2, 2}, -3}, {{0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    startAgain();
    runner::initCarLinks(s());
    longLine();
    // Lead car east-most, leading east; a negative speed runs tail first.
    placeTrain(1, 300, 100, -10, 0, 4, 2);
    for (int f : c.fkeys) {
      if (f != 0) fkey(f);
      tick();
    }
    ASSERT_EQ(lead(1).speed, c.speed);
    ticks(2);
    for (int t = 0; t < 5; ++t) {
      const Pixel leadBefore = at(1);
      const Pixel tailBefore = at(4);
      tick();
      EXPECT_EQ(at(1).first - leadBefore.first, 2 * c.speed);
      EXPECT_EQ(at(4).first - tailBefore.first, 2 * c.speed);
    }
    expectScreenIsTrackAndCars();
  }
}

TEST_F(Motion, TrainStopsShortOfAHeldNodeAndGoesOnWhenItIsFreed) {
  longLine();
  placeTrain(1, 50, 100, -10, 0, 1, 2);   // node 1, leading east
  placeTrain(2, 440, 100, 10, 0, 6, 20);  // standing in node 6
  fkey(1);
  runUntilStill(1);
  // The front car has just entered node 5: the node beyond it is held.
  EXPECT_EQ(at(1), Pixel(326, 100));
  EXPECT_EQ(car(1).targetEnd, runner::endARef(5));
  EXPECT_EQ(occupant(5), markOf(1));
  EXPECT_EQ(occupant(6), runner::kOccupantLoaded);
  ticks(20);
  EXPECT_EQ(at(1), Pixel(326, 100));

  // Train 2 leaves eastward: train 1 waits until its rear car has left
  // node 6, then goes on.
  key(0, 0x3E);  // F4: train 2 reverses and runs tail first, east
  bool movedWhileHeld = false;
  for (int t = 0; t < 200 && occupant(6) != 0; ++t) {
    tick();
    if (at(1) != Pixel(326, 100) && occupant(6) != 0) movedWhileHeld = true;
  }
  EXPECT_FALSE(movedWhileHeld);
  ASSERT_EQ(occupant(6), 0);
  ticks(3);
  EXPECT_GT(at(1).first, 326);
  expectScreenIsTrackAndCars();
}

TEST_F(Motion, ShortLoopHoldsATrainByItselfUntilItIsReversed) {
  // A stem west to east, then a loop (south-east, north-east, west) that
  // comes back into the stem's end: a train longer than the loop finds its
  // own rear in the stem ahead of it.
  std::vector<TrackRecord> loop = {segment(4, 100, 164, 100), segment(164, 100, 180, 108),
                                   segment(180, 108, 196, 100), segment(196, 100, 164, 100)};
  chain(loop, false);
  loop[3].endToEnd = 1;  // into the stem, heading for its start
  addNodes(loop);
  drawTrack();
  placeTrain(5, 150, 100, -10, 0, 1, 2);
  fkey(9);
  runUntilStill(5);
  // The front car is in the loop's last node; the stem beyond it is still
  // held by the train's own rear.
  EXPECT_EQ(car(26).targetEnd, runner::endARef(4));
  EXPECT_EQ(at(26), Pixel(194, 100));
  EXPECT_NE(occupant(1), 0);
  ticks(30);
  EXPECT_EQ(at(26), Pixel(194, 100));
  expectScreenIsTrackAndCars();

  fkey(10);
  tick();
  fkey(10);
  const Pixel tail = at(37);
  ticks(10);
  EXPECT_EQ(at(37), Pixel(tail.first - 20, tail.second));
  expectScreenIsTrackAndCars();
}

TEST_F(Motion, TwoTrainsInOneNodePassThroughEachOtherIntact) {
  addNode(segment(4, 100, 324, 100));
  drawTrack();
  placeTrain(1, 100, 100, -10, 0, 1, 2);   // leading east
  placeTrain(2, 200, 100, 10, 0, 1, 20);   // leading west
  fkey(1);
  key(0, 0x3D);  // F3
  for (int t = 0; t < 200; ++t) {
    tick();
    expectScreenIsTrackAndCars();
    if (HasFailure()) return;
  }
  EXPECT_EQ(at(1), Pixel(324, 100));
  EXPECT_EQ(at(5), Pixel(4, 100));
  expectScreenIsTrackAndCars();
}

TEST_F(Motion, TrainCrossingDiagonalsAndVerticalsKeepsItsImageAndTheTrack) {
  // Bends of 45 degrees: east, south-east, south, south-west, west.
  std::vector<TrackRecord> bends = {segment(20, 20, 100, 20), segment(100, 20, 132, 36), segment(132, 36, 132, 76),
                                    segment(132, 76, 100, 92), segment(100, 92, 20, 92)};
  chain(bends, false);
  addNodes(bends);
  // A line across the vertical: a crossing that only lights pixels.
  addNode(segment(100, 56, 180, 56));
  drawTrack();
  placeTrain(3, 80, 20, -10, 0, 1, 2);
  key(0, 0x3F);  // F5
  for (int t = 0; t < 300; ++t) {
    tick();
    expectScreenIsTrackAndCars();
    if (HasFailure()) return;
  }
  EXPECT_EQ(at(10), Pixel(20, 92));
  EXPECT_EQ(at(16), Pixel(80, 92));
}

TEST_F(Motion, TrainWithACarThatHasNoEndNeverMoves) {
  longLine();
  struct Case {
    const char* name;
    runner::EndRef bad;
  };
  const Case cases[] = {{"null", runner::kNoEnd}, {"past the last node", runner::endARef(9)}, {"far", 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    placeTrain(1, 300, 100, -10, 0, 4, 2);
    car(3).targetEnd = c.bad;
    fkey(1);
    const Buffer before = bufferOf(screen());
    ticks(10);
    EXPECT_EQ(at(1), Pixel(300, 100));
    EXPECT_EQ(bufferOf(screen()), before);
    // Take the cars off again for the next case.
    for (int k = 1; k <= 4; ++k) runner::xorCarImage(pc(), car(k));
    lead(1).speed = 0;
  }
}

TEST_F(Motion, DamagedRouteNeverTakesACarOffTheScreenOrOutsideTheBuffer) {
  // A node whose end is far off the screen: the train never arrives.
  addNode(segment(560, 190, 30000, 190));
  // Compared unsigned, as the loader does, -200 lies below: it heads down.
  addNode(segment(100, 6, 100, -200));
  drawTrack();
  placeTrain(1, 600, 190, -10, 0, 1, 2);
  placeTrain(2, 100, 10, 0, 1, 2, 2);
  // Image fields that disagree with the points, at the buffer's very ends.
  car(2).videoOffset = 0x3FFF;
  car(3).videoOffset = 0;
  car(3).bank = 1;
  car(7).videoOffset = 0xFFF0;
  fkey(1);
  key(0, 0x3D);
  ticks(400);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_GE(car(k).x, 0);
    EXPECT_LT(car(k).x, pc::kScreenWidth);
    EXPECT_GE(car(k).y, 0);
    EXPECT_LT(car(k).y, pc::kScreenHeight);
  }
  EXPECT_EQ(at(1), Pixel(638, 190));
  EXPECT_EQ(at(5), Pixel(100, 199));
}

}  // namespace
}  // namespace railway_test

namespace railway_test {
namespace {

// The text grid lies just after the screen buffer: a byte written past the
// buffer's end shows there.
bool textGridUntouched(const pc::Screen& screen) {
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int column = 0; column < pc::kTextColumns; ++column) {
      if (screen.charAt(row, column) != ' ' || screen.attributeAt(row, column) != pc::kNormal) return false;
    }
  }
  return true;
}

// Cars whose image fields put them at the very ends of the buffer (a
// damaged route): every move touches only bytes of the buffer. A byte
// written past its end would land in the text grid that follows it.
TEST(CarMoves, AtTheEndsOfTheBufferTouchOnlyItsBytes) {
  testing_support::ScriptedPc machine{""};
  pc::Screen& screen = machine.pc().screen();
  screen.setMode(6);
  using Move = void (*)(pc::Pc&, runner::CarEntry&);
  const Move moves[] = {&runner::moveCarRight, &runner::moveCarLeft, &runner::moveCarDown, &runner::moveCarUp};
  std::vector<int> offsets;
  for (int v = 0; v <= 0x60; ++v) offsets.push_back(v);
  for (int v = 0x1F30; v <= 0x2060; ++v) offsets.push_back(v);
  for (int v = 0x3F30; v <= 0x4010; ++v) offsets.push_back(v);
  offsets.push_back(0xFFFF);
  for (int offset : offsets) {
    for (uint8_t bank : {0, 1}) {
      for (uint8_t phase : {0, 2, 4, 6}) {
        for (const Move move : moves) {
          runner::CarEntry car{};
          car.x = 320;
          car.y = 100;
          car.bank = bank;
          car.phase = phase;
          car.videoOffset = static_cast<uint16_t>(offset);
          move(machine.pc(), car);
          ASSERT_TRUE(textGridUntouched(screen)) << offset << " " << int(bank) << " " << int(phase);
        }
      }
    }
  }
  // A byte written before the buffer would have spoilt what lies there.
  screen.setMode(6);
  EXPECT_NE(machine.log().find("mode 6"), std::string::npos);
}

// The same for whole steps of trains, diagonal ones included (a move
// across, then a move up or down, with one test of the bounds for both).
TEST_F(Motion, DiagonalStepsAtTheEndsOfTheBufferTouchOnlyItsBytes) {
  // Four nodes from (320, 100), one for each diagonal heading.
  addNodes({segment(320, 100, 352, 84), segment(320, 100, 352, 116), segment(320, 100, 288, 116),
            segment(320, 100, 288, 84)});
  drawTrack();
  std::vector<int> offsets;
  for (int v = 0; v <= 0x60; ++v) offsets.push_back(v);
  for (int v = 0x1F90; v <= 0x2060; ++v) offsets.push_back(v);
  for (int v = 0x3F90; v <= 0x4002; ++v) offsets.push_back(v);
  for (int node = 1; node <= 4; ++node) {
    for (int offset : offsets) {
      for (uint8_t bank : {0, 1}) {
        for (uint8_t phase : {0, 2, 4, 6}) {
          for (int k = 1; k <= 4; ++k) {
            runner::CarEntry& c = car(k);
            c.x = 330;
            c.y = 100;
            c.bank = bank;
            c.phase = phase;
            c.videoOffset = static_cast<uint16_t>(offset);
            c.targetEnd = runner::endARef(node);
          }
          lead(1).speed = 1;
          lead(1).movesLeft = 1;
          runner::stepTrain(s(), pc(), 1);
          ASSERT_TRUE(textGridUntouched(screen())) << node << " " << offset << " " << int(bank) << " " << int(phase);
        }
      }
    }
  }
  screen().setMode(6);
  EXPECT_NE(host_.log().find("mode 6"), std::string::npos);
}

// A move and its opposite restore the buffer and the car's fields, at
// every phase and in both banks, also where the image is cut by the
// buffer's ends.
TEST(CarMoves, EachMoveIsUndoneByItsOpposite) {
  testing_support::ScriptedPc machine{""};
  pc::Screen& screen = machine.pc().screen();
  screen.setMode(6);
  for (int i = 0; i < pc::kScreenBytes; ++i) screen.bytes()[i] = static_cast<uint8_t>(i * 37 + 11);
  const Buffer before = bufferOf(screen);
  struct Pair {
    void (*there)(pc::Pc&, runner::CarEntry&);
    void (*back)(pc::Pc&, runner::CarEntry&);
  };
  const Pair pairs[] = {{&runner::moveCarRight, &runner::moveCarLeft},
                        {&runner::moveCarLeft, &runner::moveCarRight},
                        {&runner::moveCarDown, &runner::moveCarUp},
                        {&runner::moveCarUp, &runner::moveCarDown}};
  for (int offset : {0, 1, 0x50, 0x51, 0x1000, 0x1F3F, 0x1FAE, 0x2000, 0x2050, 0x2051, 0x3000, 0x3FAD, 0x3FFF}) {
    for (uint8_t bank : {0, 1}) {
      for (uint8_t phase : {0, 2, 4, 6}) {
        for (const Pair& p : pairs) {
          runner::CarEntry car{};
          car.x = 320;
          car.y = 100;
          car.bank = bank;
          car.phase = phase;
          car.videoOffset = static_cast<uint16_t>(offset);
          const runner::CarEntry start = car;
          p.there(machine.pc(), car);
          p.back(machine.pc(), car);
          ASSERT_TRUE(bufferOf(screen) == before) << offset << " " << int(bank) << " " << int(phase) << " " << (&p - pairs);
          ASSERT_EQ(car.videoOffset, start.videoOffset);
          ASSERT_EQ(car.phase, start.phase);
          ASSERT_EQ(car.bank, start.bank);
        }
      }
    }
  }
}

// Moves across keep the image beside the car's point: the pixel of
// (x - 4, y) in the byte at videoOffset, bit `phase`, at every phase. A
// damaged route can give a car an odd phase; its image must follow its
// point all the same, and never wrap to a phase past 7.
TEST(CarMoves, ImageFollowsThePointAcrossByteBoundariesAtEveryPhase) {
  testing_support::ScriptedPc machine{""};
  machine.pc().screen().setMode(6);
  auto follows = [](const runner::CarEntry& car) {
    const int left = car.x - 4;
    return car.phase == left % 8 && car.videoOffset == pc::lineOffset(car.y) + left / 8;
  };
  for (int phase = 0; phase < 8; ++phase) {
    runner::CarEntry car{};
    car.x = static_cast<int16_t>(4 + 8 * 30 + phase);
    car.y = 100;
    car.phase = static_cast<uint8_t>(phase);
    car.videoOffset = static_cast<uint16_t>(pc::lineOffset(100) + 30);
    ASSERT_TRUE(follows(car));
    for (int i = 0; i < 9; ++i) {
      runner::moveCarLeft(machine.pc(), car);
      ASSERT_TRUE(follows(car)) << "phase " << phase << ", left " << i + 1 << ": x " << car.x << " phase "
                                << int(car.phase) << " offset " << car.videoOffset;
    }
    for (int i = 0; i < 18; ++i) {
      runner::moveCarRight(machine.pc(), car);
      ASSERT_TRUE(follows(car)) << "phase " << phase << ", right " << i + 1 << ": x " << car.x << " phase "
                                << int(car.phase) << " offset " << car.videoOffset;
    }
  }
}

}  // namespace
}  // namespace railway_test
