// Car attachment on the screen: attached cars are drawn over the laid track,
// cars on no segment are not.
#include <gtest/gtest.h>

#include "builder/laying/laying.h"
#include "layouts.h"
#include "support/test_host.h"

namespace laying_tests {
namespace {

void runToAttachment(builder::BuilderState& s, pc::Pc& pc) {
  layTrack(s);
  builder::drawingStep(s, pc);
  builder::linkingPass(s);
  builder::switchPass(s);
  builder::attachCars(s, pc);
}

// The pixels of the 8 x 5 block of a car at (x, y) that lie off the track
// line, which is on the car's own scan line.
int litAroundCar(const pc::Screen& screen, int x, int y) {
  int lit = 0;
  for (int py = y - 2; py <= y + 2; ++py) {
    for (int px = x - 4; px <= x + 3; ++px) {
      if (py != y) lit += screen.readPixel(px, py);
    }
  }
  return lit;
}

TEST(CarAttachment, DrawsAttachedCarsOverTheTrackAndLeavesOthersOff) {
  // A line of 4 cells with train 1 placed westward from its last cell: the
  // front car stands on the segment's end point only and is on no segment.
  auto s = emptyLayout();
  layRun(*s, {1, 1}, 1, 3);
  placeTrain(*s, 1, {4, 1}, 5);
  testing_support::ScriptedPc machine("");
  runToAttachment(*s, machine.pc());
  const pc::Screen& screen = machine.pc().screen();

  EXPECT_EQ(s->cars[1].segmentNumber, 0);
  EXPECT_EQ(litAroundCar(screen, 52, 4), 0);
  EXPECT_EQ(screen.readPixel(52, 4), 1);  // the track's end pixel, untouched

  for (int k = 2; k <= 4; ++k) {
    const builder::CarRow& car = s->cars[k];
    EXPECT_EQ(car.segmentNumber, 1) << k;
    EXPECT_EQ(litAroundCar(screen, car.carX, car.carY), 32) << k;
    // XOR: the track pixels under the car's centre line are turned off.
    EXPECT_EQ(screen.readPixel(car.carX, car.carY), 0) << k;
  }
}

TEST(CarAttachment, TrainsNotPlacedKeepEveryColumnZero) {
  auto s = emptyLayout();
  layRun(*s, {1, 1}, 1, 19);
  placeTrain(*s, 3, {2, 1}, 1);
  testing_support::ScriptedPc machine("");
  runToAttachment(*s, machine.pc());
  for (int k = 1; k <= builder::kCars; ++k) {
    const builder::CarRow& car = s->cars[k];
    const bool placed = k >= 10 && k <= 16;
    EXPECT_EQ(car.carX != 0, placed) << k;
    if (placed) {
      EXPECT_EQ(car.endOffset, 20) << k;
      EXPECT_GE(car.segmentNumber, 1) << k;
    } else {
      EXPECT_EQ(car.phaseBank, 0) << k;
      EXPECT_EQ(car.segmentNumber, 0) << k;
      EXPECT_EQ(car.videoOffset, 0) << k;
      EXPECT_EQ(car.endOffset, 0) << k;
    }
  }
  // The train of 7 cars reaches from (20, 4) to (80, 4): segment 1 ends at
  // (84, 4), so all stand on it.
  EXPECT_EQ(s->cars[16].carX, 80);
  EXPECT_EQ(s->cars[16].segmentNumber, 1);
}

// The sense of travel along segments of every direction: the second car
// lies behind the front car along the segment's direction (20) or ahead
// of it (2).
struct SenseCase {
  const char* name;
  void (*build)(builder::BuilderState&);
  int direction;  // of the front car's segment
  int endOffset;
};

void PrintTo(const SenseCase& c, std::ostream* os) { *os << c.name; }

// Lines of 5 cells are traced from their end that comes first in scan
// order: east, south-east, south or north-east.
void eastLine(builder::BuilderState& s) { layRun(s, {1, 1}, 1, 4); }
void southEastLine(builder::BuilderState& s) { layRun(s, {1, 1}, 2, 4); }
void southLine(builder::BuilderState& s) { layRun(s, {1, 1}, 3, 4); }
void northEastLine(builder::BuilderState& s) { layRun(s, {1, 5}, 8, 4); }

// A diamond is traced clockwise from its west corner: south-east,
// north-east, north-west, south-west.
void diamond(builder::BuilderState& s) {
  Cell at = layRun(s, {1, 5}, 8, 4);
  at = layRun(s, at, 2, 4);
  at = layRun(s, at, 4, 4);
  layRun(s, at, 6, 4);
}

// A rectangle is traced clockwise from its top left corner; its bottom
// edge runs west and its left edge north.
void rectangle(builder::BuilderState& s) {
  Cell at = layRun(s, {2, 2}, 3, 4);
  at = layRun(s, at, 1, 4);
  at = layRun(s, at, 7, 4);
  layRun(s, at, 5, 4);
}

const SenseCase kSenses[] = {
    {"EastPointingEast",
     [](builder::BuilderState& s) {
       eastLine(s);
       placeTrain(s, 1, {1, 1}, 1);
     },
     1, 20},
    {"EastPointingWest",
     [](builder::BuilderState& s) {
       eastLine(s);
       placeTrain(s, 1, {4, 1}, 5);
     },
     1, 2},
    {"SouthEastPointingSouthEast",
     [](builder::BuilderState& s) {
       southEastLine(s);
       placeTrain(s, 1, {1, 1}, 2);
     },
     2, 20},
    {"SouthEastPointingNorthWest",
     [](builder::BuilderState& s) {
       southEastLine(s);
       placeTrain(s, 1, {4, 4}, 6);
     },
     2, 2},
    {"SouthPointingSouth",
     [](builder::BuilderState& s) {
       southLine(s);
       placeTrain(s, 1, {1, 1}, 3);
     },
     3, 20},
    {"SouthPointingNorth",
     [](builder::BuilderState& s) {
       southLine(s);
       placeTrain(s, 1, {1, 4}, 7);
     },
     3, 2},
    {"NorthEastPointingNorthEast",
     [](builder::BuilderState& s) {
       northEastLine(s);
       placeTrain(s, 1, {1, 5}, 8);
     },
     8, 20},
    {"NorthEastPointingSouthWest",
     [](builder::BuilderState& s) {
       northEastLine(s);
       placeTrain(s, 1, {4, 2}, 4);
     },
     8, 2},
    {"NorthWestPointingNorthWest",
     [](builder::BuilderState& s) {
       diamond(s);
       placeTrain(s, 1, {8, 4}, 6);
     },
     6, 20},
    {"SouthWestPointingNorthEast",
     [](builder::BuilderState& s) {
       diamond(s);
       placeTrain(s, 1, {2, 4}, 8);
     },
     4, 2},
    {"WestPointingEast",
     [](builder::BuilderState& s) {
       rectangle(s);
       placeTrain(s, 1, {3, 6}, 1);
     },
     5, 2},
    {"NorthPointingNorth",
     [](builder::BuilderState& s) {
       rectangle(s);
       placeTrain(s, 1, {2, 5}, 7);
     },
     7, 20},
    {"NorthPointingSouth",
     [](builder::BuilderState& s) {
       rectangle(s);
       placeTrain(s, 1, {2, 3}, 3);
     },
     7, 2},
};

class TrainSense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(TrainSense, FollowsTheOneCoordinateTest) {
  const SenseCase& c = GetParam();
  auto s = emptyLayout();
  c.build(*s);
  testing_support::ScriptedPc machine("");
  runToAttachment(*s, machine.pc());
  const int front = s->cars[1].segmentNumber;
  ASSERT_GE(front, 1);
  EXPECT_EQ(s->segments[front].direction, c.direction);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(s->cars[k].endOffset, c.endOffset) << k;
}

INSTANTIATE_TEST_SUITE_P(Directions, TrainSense, ::testing::ValuesIn(kSenses),
                         [](const ::testing::TestParamInfo<SenseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace laying_tests
