// Worked layouts from sketch links to route file bytes: each case lays a
// grid of unit links (and sets trains down), runs every laying and output
// step, and compares the written file byte for byte with the records the
// layout must give.
#include <gtest/gtest.h>

#include "layouts.h"

namespace laying_tests {
namespace {

using traxel::TrackRecord;
using traxel::TrainCarRecord;
using Cars = std::vector<std::pair<int, TrainCarRecord>>;

// One row of the table: build draws on an empty layout, and tracks lists the expected records in
// segment order, so a join word of 2 means the second entry.
struct RouteCase {
  const char* name;
  void (*build)(builder::BuilderState&);
  std::vector<TrackRecord> tracks;
  Cars cars;
};

// googletest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

void horizontalLine20(builder::BuilderState& s) { layRun(s, {1, 1}, 1, 19); }

// A straight run is cut after five links: the 19 links give 5, 5, 5 and 4. Each joint is recorded
// from both sides, as endToStart in one record and startToEnd in the next.
const std::vector<TrackRecord> kLine20 = {
    track({1, 1}, {6, 1}, {.endToStart = 2}),
    track({6, 1}, {11, 1}, {.endToStart = 3, .startToEnd = 1}),
    track({11, 1}, {16, 1}, {.endToStart = 4, .startToEnd = 2}),
    track({16, 1}, {20, 1}, {.startToEnd = 3}),
};

// Columns 1 to 10 of row 5 with a branch from (5, 5) to the south-east.
void southEastBranch(builder::BuilderState& s) {
  layRun(s, {1, 5}, 1, 9);
  layRun(s, {5, 5}, 2, 3);
}

// The switch at (5, 5) ends segment 1 after four links, before the five-link cut would fall. The
// straight road takes the plain join and the diagonal the branch word; the label stands on segment
// 1 alone.
const std::vector<TrackRecord> kSouthEastBranch = {
    track({1, 5}, {5, 5}, {.endToStart = 2, .endBranchToStart = 3, .endSwitchLabel = 65}),
    track({5, 5}, {10, 5}, {.startToEnd = 1}),
    track({5, 5}, {8, 8}, {.startToEnd = 1}),
};

// Columns 1 to 10 of row 5 crossed by rows 1 to 10 of column 5.
void crossingLines(builder::BuilderState& s) {
  layRun(s, {1, 5}, 1, 9);
  layRun(s, {5, 1}, 3, 9);
}

// Both lines are cut at their fifth link, (6, 5) and (5, 6), so the shared cell (5, 5) lies inside
// segments 1 and 3 and no join word links the row with the column.
const std::vector<TrackRecord> kCrossing = {
    track({1, 5}, {6, 5}, {.endToStart = 2}),
    track({6, 5}, {10, 5}, {.startToEnd = 1}),
    track({5, 1}, {5, 6}, {.endToStart = 4}),
    track({5, 6}, {5, 10}, {.startToEnd = 3}),
};

// A rectangle with corners (2, 2) and (8, 6), drawn counter-clockwise.
void rectangle(builder::BuilderState& s) {
  // Each run starts where the last one ended, and the fourth returns to (2, 2), closing the loop.
  // The expected records run the other way round, so they show that drawing order does not set the
  // tracing order.
  Cell at = layRun(s, {2, 2}, 3, 4);
  at = layRun(s, at, 1, 6);
  at = layRun(s, at, 7, 4);
  layRun(s, at, 5, 6);
}

// Traced clockwise from the top left corner; no join across a corner.
const std::vector<TrackRecord> kRectangle = {
    track({2, 2}, {7, 2}, {.endToStart = 2}),
    track({7, 2}, {8, 2}, {.startToEnd = 1}),
    track({8, 2}, {8, 6}),
    track({8, 6}, {7, 6}, {.endToStart = 5}),
    track({7, 6}, {2, 6}, {.startToEnd = 4}),
    track({2, 6}, {2, 2}),
};

// The expected numbers follow from the pixel point: phase is (x - 4) % 8, bank is y % 2, and
// videoOffset is 80 * (y / 2) + (x - 4) / 8, plus 8192 on odd lines. For (78, 41) that gives phase
// 2, bank 1 and 8192 + 1600 + 9 = 9801. In these cases endOffset is 20 when the second car lies
// toward the end of the front car's segment, and 2 otherwise. The casts are needed because braces
// reject narrowing from int.
TrainCarRecord car(int phase, int bank, int x, int y, int segment, int videoOffset, int endOffset) {
  return {static_cast<uint8_t>(phase),    static_cast<uint8_t>(bank),
          static_cast<int16_t>(x),        static_cast<int16_t>(y),
          static_cast<int16_t>(segment),  static_cast<int16_t>(videoOffset),
          static_cast<int16_t>(endOffset)};
}

// The shared track lists must stay above this table, since objects in one source file are
// initialised in order and the cases copy them. Names must be unique and hold only letters, digits
// and underscores, as they become test names and directory names.
const RouteCase kCases[] = {
    {"NoTrack", [](builder::BuilderState&) {}, {}, {}},
    {"HorizontalLineOf20Cells", horizontalLine20, kLine20, {}},
    {"LineOf6CellsIsOneSegment",
     [](builder::BuilderState& s) { layRun(s, {10, 12}, 1, 5); },
     {track({10, 12}, {15, 12})},
     {}},
    {"LineOf7CellsDrawnWestward",
     [](builder::BuilderState& s) { layRun(s, {30, 24}, 5, 6); },
     {track({24, 24}, {29, 24}, {.endToStart = 2}), track({29, 24}, {30, 24}, {.startToEnd = 1})},
     {}},
    {"VerticalLineIsCutFromItsTop",
     [](builder::BuilderState& s) { layRun(s, {3, 8}, 7, 6); },
     {track({3, 2}, {3, 7}, {.endToStart = 2}), track({3, 7}, {3, 8}, {.startToEnd = 1})},
     {}},
    {"DiagonalIsCutFromItsLowerLeft",
     [](builder::BuilderState& s) { layRun(s, {8, 3}, 4, 6); },
     {track({2, 9}, {7, 4}, {.endToStart = 2}), track({7, 4}, {8, 3}, {.startToEnd = 1})},
     {}},
    {"BranchToTheSouthEast", southEastBranch, kSouthEastBranch, {}},
    {"BranchToTheNorthWestIsLabelledEastOfTheSwitch",
     [](builder::BuilderState& s) {
       // Seen from the east the road divides at (5, 5), so the label belongs to the start of
       // segment 2. The arm is drawn outward but traced inward from (2, 2), and its end joins
       // segment 2 like the straight road does.
       layRun(s, {1, 5}, 1, 9);
       layRun(s, {5, 5}, 6, 3);
     },
     {track({1, 5}, {5, 5}, {.endToStart = 2}),
      track({5, 5}, {10, 5}, {.startToEnd = 1, .startBranchToEnd = 3, .startSwitchLabel = 65}),
      track({2, 2}, {5, 5}, {.endToStart = 2})},
     {}},
    {"CrossingIsNoJoint", crossingLines, kCrossing, {}},
    {"WyeIsLabelledOnceOnTheSegmentLeadingIntoIt",
     [](builder::BuilderState& s) {
       // Neither arm goes straight on: both turn 45 degrees. The south-east arm gets the plain
       // join and the north-east arm the branch word.
       const Cell wye = layRun(s, {1, 5}, 1, 4);
       layRun(s, wye, 2, 2);
       layRun(s, wye, 8, 2);
     },
     {track({1, 5}, {5, 5}, {.endToStart = 2, .endBranchToStart = 3, .endSwitchLabel = 65}),
      track({5, 5}, {7, 7}, {.startToEnd = 1}), track({5, 5}, {7, 3}, {.startToEnd = 1})},
     {}},
    {"PassingSidingHasASwitchAtEachEnd",
     [](builder::BuilderState& s) {
       // The switches at (4, 5) and (12, 5) cut the main line as well as the five-link rule: 3
       // links, then 5, then 3 up to the second switch, then 3 more. The second switch takes the
       // next label, 66.
       layRun(s, {1, 5}, 1, 14);
       Cell at = layRun(s, {4, 5}, 2, 2);
       at = layRun(s, at, 1, 4);
       layRun(s, at, 8, 2);
     },
     {track({1, 5}, {4, 5}, {.endToStart = 2, .endBranchToStart = 5, .endSwitchLabel = 65}),
      track({4, 5}, {9, 5}, {.endToStart = 3, .startToEnd = 1}),
      track({9, 5}, {12, 5}, {.endToStart = 4, .startToEnd = 2}),
      track({12, 5}, {15, 5}, {.startToEnd = 3, .startBranchToEnd = 7, .startSwitchLabel = 66}),
      track({4, 5}, {6, 7}, {.endToStart = 6, .startToEnd = 1}),
      track({6, 7}, {10, 7}, {.endToStart = 7, .startToEnd = 5}),
      track({10, 7}, {12, 5}, {.endToStart = 4, .startToEnd = 6})},
     {}},
    {"ArmTracedIntoTheLineFromTheEastJoinsEndToEnd",
     [](builder::BuilderState& s) {
       // The upper row is traced first, so the arm reaches (5, 5) as segment 3, before the row it
       // meets. Segments 3 and 5 both end there, which calls for the end-to-end words. The sharp
       // turn at (8, 2) leaves segments 2 and 3 without a join.
       layRun(s, {1, 5}, 1, 9);
       const Cell corner = layRun(s, {1, 2}, 1, 7);
       layRun(s, corner, 4, 3);  // back down to (5, 5): a 135-degree kink at (8, 2)
     },
     {track({1, 2}, {6, 2}, {.endToStart = 2}), track({6, 2}, {8, 2}, {.startToEnd = 1}),
      track({8, 2}, {5, 5}, {.endToEnd = 5}), track({5, 5}, {10, 5}, {.startToEnd = 5}),
      track({1, 5}, {5, 5}, {.endToStart = 4, .endBranchToEnd = 3, .endSwitchLabel = 65})},
     {}},
    {"VeeOf135DegreesTracedOutwardJoinsStartToStart",
     [](builder::BuilderState& s) {
       // The arms stand 135 degrees apart, so a train turns only 45 degrees between them and they
       // do join. Both are traced away from (5, 5), hence startToStart on each side.
       layRun(s, {5, 5}, 3, 3);
       layRun(s, {5, 5}, 8, 3);
     },
     {track({5, 5}, {5, 8}, {.startToStart = 2}), track({5, 5}, {8, 2}, {.startToStart = 1})},
     {}},

    {"RectangleTracedClockwiseWithDeadEndCorners", rectangle, kRectangle, {}},
    {"CrossingMovesTheNeighbouringJointOneCellEarlier",
     [](builder::BuilderState& s) {
       // The fifth link from (1, 5) would end on the crossing cell (6, 5). The cut moves back to
       // (5, 5), leaving 4 links, and counting restarts there: 5 links to (10, 5), then 2.
       layRun(s, {1, 5}, 1, 11);
       layRun(s, {6, 1}, 3, 9);
     },
     {track({1, 5}, {5, 5}, {.endToStart = 2}),
      track({5, 5}, {10, 5}, {.endToStart = 3, .startToEnd = 1}),
      track({10, 5}, {12, 5}, {.startToEnd = 2}), track({6, 1}, {6, 6}, {.endToStart = 5}),
      track({6, 6}, {6, 10}, {.startToEnd = 4})},
     {}},
    {"KinkOf135DegreesIsNoJointTracedOnward",
     [](builder::BuilderState& s) {
       // Going east and then north-west is a turn of 135 degrees, too sharp for a train, so the
       // segments share the point (4, 5) but have no join words.
       const Cell corner = layRun(s, {1, 5}, 1, 3);
       layRun(s, corner, 6, 2);
     },
     {track({1, 5}, {4, 5}), track({4, 5}, {2, 3})},
     {}},
    {"KinkOf135DegreesIsNoJointTracedBack",
     [](builder::BuilderState& s) {
       // The same sharp turn met from the other side: the arm begins in a higher row, so it is
       // traced first and the row follows westward from (5, 5).
       const Cell corner = layRun(s, {3, 5}, 1, 2);
       layRun(s, corner, 6, 3);
     },
     {track({2, 2}, {5, 5}), track({5, 5}, {3, 5})},
     {}},

    {"FourLinkCellPassesItsStraightPairOnly",
     [](builder::BuilderState& s) {
       // Cell (5, 5) has links west, east, north-east and south-east. Only west and east lie
       // opposite each other, so the row runs through to its usual cut at (6, 5), and the two arms
       // start there with no join and no label.
       layRun(s, {1, 5}, 1, 8);
       layRun(s, {5, 5}, 8, 2);
       layRun(s, {5, 5}, 2, 2);
     },
     {track({1, 5}, {6, 5}, {.endToStart = 2}), track({6, 5}, {9, 5}, {.startToEnd = 1}),
      track({5, 5}, {7, 7}), track({5, 5}, {7, 3})},
     {}},
    {"TrainOf4CarsEastwardFromCell3_1",
     [](builder::BuilderState& s) {
       horizontalLine20(s);
       placeTrain(s, 1, {3, 1}, 1);
     },
     kLine20,
     {{1, car(0, 0, 36, 4, 1, 164, 20)},
      {2, car(2, 0, 46, 4, 1, 165, 20)},
      {3, car(4, 0, 56, 4, 1, 166, 20)},
      {4, car(6, 0, 66, 4, 1, 167, 20)}}},
    {"TrainOnASegmentTracedWestward",
     [](builder::BuilderState& s) {
       // Segment 5 runs from x = 100 down to x = 20 while the cars stand at 36 to 66, the second
       // one nearer the start, so endOffset is 2.
       rectangle(s);
       placeTrain(s, 1, {3, 6}, 1);  // on the bottom edge, traced westward
     },
     kRectangle,
     {{1, car(0, 0, 36, 44, 5, 1764, 2)},
      {2, car(2, 0, 46, 44, 5, 1765, 2)},
      {3, car(4, 0, 56, 44, 5, 1766, 2)},
      {4, car(6, 0, 66, 44, 5, 1767, 2)}}},
    {"SouthwardTrainHasCarsOnOddScanLines",
     [](builder::BuilderState& s) {
       layRun(s, {3, 1}, 3, 5);
       placeTrain(s, 1, {3, 1}, 3);
     },
     {track({3, 1}, {3, 6})},
     {{1, car(0, 0, 36, 4, 1, 164, 20)},
      {2, car(0, 1, 36, 9, 1, 8516, 20)},
      {3, car(0, 0, 36, 14, 1, 564, 20)},
      {4, car(0, 1, 36, 19, 1, 8916, 20)}}},
    {"FrontCarOnASwitchPointTakesTheLowestSegmentStartingThere",
     [](builder::BuilderState& s) {
       // Segments 2 and 3 both start at the front car's point (68, 36), and the lower number wins.
       // The second car at (78, 41) is off the row and can only be on segment 3.
       southEastBranch(s);
       placeTrain(s, 2, {6, 5}, 1);  // blocks the straight road east of the switch
       placeTrain(s, 1, {5, 5}, 2);  // so train 1 stands on the branch
     },
     kSouthEastBranch,
     {{1, car(0, 0, 68, 36, 2, 1448, 20)},
      {2, car(2, 1, 78, 41, 3, 9801, 20)},
      {3, car(4, 0, 88, 46, 3, 1850, 20)},
      {4, car(6, 1, 98, 51, 3, 10203, 20)},
      {5, car(0, 0, 84, 36, 2, 1450, 20)},
      {6, car(2, 0, 94, 36, 2, 1451, 20)},
      {7, car(4, 0, 104, 36, 2, 1452, 20)},
      {8, car(6, 0, 114, 36, 2, 1453, 20)},
      {9, car(0, 0, 124, 36, 2, 1455, 20)}}},
    {"FrontCarOnACrossingTakesTheLowerSegment",
     [](builder::BuilderState& s) {
       // Train 2's front car at (68, 36) lies inside both segment 1 and segment 3 and takes 1. Its
       // third car, at y = 46, is already past the joint at y = 44 and so belongs to segment 4.
       crossingLines(s);
       placeTrain(s, 1, {6, 5}, 1);  // blocks the road east of the crossing
       placeTrain(s, 2, {5, 5}, 3);  // so train 2 runs south over it
     },
     kCrossing,
     {{1, car(0, 0, 84, 36, 2, 1450, 20)},
      {2, car(2, 0, 94, 36, 2, 1451, 20)},
      {3, car(4, 0, 104, 36, 2, 1452, 20)},
      {4, car(6, 0, 114, 36, 2, 1453, 20)},
      // Segment 1 runs east and the second car is not east of the front car.
      {5, car(0, 0, 68, 36, 1, 1448, 2)},
      {6, car(0, 1, 68, 41, 3, 9800, 2)},
      {7, car(0, 0, 68, 46, 4, 1848, 2)},
      {8, car(0, 1, 68, 51, 4, 10200, 2)},
      {9, car(0, 0, 68, 56, 4, 2248, 2)}}},
    {"FrontCarOnlyOnAnEndPointHasNoSegment",
     [](builder::BuilderState& s) {
       // The track ends at x = 52, exactly under the front car. A segment holds its start point
       // but not its end point, and none starts here, so that car gets segment 0 while the three
       // behind it are on segment 1.
       layRun(s, {1, 1}, 1, 3);
       placeTrain(s, 1, {4, 1}, 5);
     },
     {track({1, 1}, {4, 1})},
     {{1, car(0, 0, 52, 4, 0, 166, 2)},
      {2, car(6, 0, 42, 4, 1, 164, 2)},
      {3, car(4, 0, 32, 4, 1, 163, 2)},
      {4, car(2, 0, 22, 4, 1, 162, 2)}}},
};

class RouteExamples : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteExamples, WritesTheRecordsOfTheLayout) {
  const RouteCase& c = GetParam();
  auto s = emptyLayout();
  c.build(*s);
  const Written written = layAndWrite(*s, std::string("route-") + c.name);
  ASSERT_EQ(written.exitStatus, 0);
  const std::string expected = routeBytes(c.tracks, c.cars);
  // The 38 are the terminator and the 37 car records. Checking the size on its own tells a missing
  // or extra record apart from a wrong word.
  EXPECT_EQ(written.fileBytes.size(), 28 * (c.tracks.size() + 38));
  EXPECT_TRUE(written.fileBytes == expected) << "written:\n"
                                             << describeRoute(written.fileBytes) << "expected:\n"
                                             << describeRoute(expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RouteExamples, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                           return std::string(info.param.name);
                         });

// The 20-cell line pinned to raw bytes, independent of the record codecs.
TEST(RouteExamplesRaw, HorizontalLineOf20CellsToTheByte) {
  auto s = emptyLayout();
  horizontalLine20(*s);
  const Written written = layAndWrite(*s, "route-raw-line");
  ASSERT_EQ(written.fileBytes.size(), 28u * 42);
  // Words are little-endian, two bytes each. The last endX is 0x34, 1, which is 308 = 4 + 16 * 19,
  // the pixel column of cell 20.
  const unsigned char records[4][28] = {
      {2, 0, 0, 0, 4, 0, 4, 0, 84, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {3, 0, 1, 0, 84, 0, 4, 0, 164, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {4, 0, 2, 0, 164, 0, 4, 0, 244, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 3, 0, 244, 0, 4, 0, 0x34, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 28; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(written.fileBytes[28 * r + i]), records[r][i])
          << "record " << r + 1 << " byte " << i;
    }
  }
  // After the four track records come the terminator and 37 car records, and with no train placed
  // these bytes are all zero.
  for (size_t i = 28 * 4; i < written.fileBytes.size(); ++i) {
    ASSERT_EQ(written.fileBytes[i], 0) << "byte " << i;
  }
}

}  // namespace
}  // namespace laying_tests
