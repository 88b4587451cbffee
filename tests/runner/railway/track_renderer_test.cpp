// The track renderer: the pixels of single nodes, the marks at joints of
// each kind, and damaged routes drawn without harm.
#include <string>

#include "railway_fixture.h"

namespace railway_test {
namespace {

using runner::headingOf;
using traxel::TrackRecord;

class TrackRenderer : public RailwayTest {};

// The pixels from (x, y) on, `count` of them, `dx`, `dy` apart.
Pixels run(int x, int y, int dx, int dy, int count) {
  Pixels p;
  for (int i = 0; i < count; ++i) p.insert({x + i * dx, y + i * dy});
  return p;
}

Pixels operator+(Pixels a, const Pixels& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct SingleNodeCase {
  const char* name;
  TrackRecord record;
  Pixels lit;
};

TEST_F(TrackRenderer, SingleNodesLightFromTheirStartAndLeaveTheirEndDark) {
  const SingleNodeCase cases[] = {
      // Every second pixel; the end point (20, 4) is left dark.
      {"east", segment(4, 4, 20, 4), {{4, 4}, {6, 4}, {8, 4}, {10, 4}, {12, 4}, {14, 4}, {16, 4}, {18, 4}}},
      {"west", segment(20, 4, 4, 4), {{20, 4}, {18, 4}, {16, 4}, {14, 4}, {12, 4}, {10, 4}, {8, 4}, {6, 4}}},
      // A continuous line.
      {"south", segment(100, 50, 100, 58), run(100, 50, 0, 1, 8)},
      {"north", segment(100, 58, 100, 50), run(100, 58, 0, -1, 8)},
      // One pixel a scan line, two columns apart.
      {"south-east", segment(100, 50, 116, 58), run(100, 50, 2, 1, 8)},
      {"north-east", segment(100, 58, 116, 50), run(100, 58, 2, -1, 8)},
      {"south-west", segment(116, 50, 100, 58), run(116, 50, -2, 1, 8)},
      {"north-west", segment(116, 58, 100, 50), run(116, 58, -2, -1, 8)},
      // Both ends at one point: that point alone.
      {"point", segment(60, 60, 60, 60), {{60, 60}}},
  };
  for (const SingleNodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    startAgain();
    addNode(c.record);
    drawTrack();
    EXPECT_EQ(litPixels(screen()), c.lit);
  }
}

TEST_F(TrackRenderer, StraightJointIsLitOnceAndMarkedAlikeByBothNodes) {
  std::vector<TrackRecord> line = {segment(4, 4, 20, 4), segment(20, 4, 36, 4)};
  chain(line, false);
  addNodes(line);
  drawTrack();
  // Both segments, the joint lit by node 2 (whose start lies there); one
  // mark above and below it; no mark at the dead ends, (36, 4) dark.
  const Pixels want = run(4, 4, 2, 0, 16) + Pixels{{20, 3}, {20, 5}};
  EXPECT_EQ(litPixels(screen()), want);
}

TEST_F(TrackRenderer, BendShowsTheMarksOfBothAxes) {
  std::vector<TrackRecord> bend = {segment(4, 20, 20, 20), segment(20, 20, 36, 28)};
  chain(bend, false);
  addNodes(bend);
  drawTrack();
  const Pixels want = run(4, 20, 2, 0, 8) + run(20, 20, 2, 1, 8) + Pixels{{20, 19}, {20, 21}, {22, 19}, {18, 21}};
  EXPECT_EQ(litPixels(screen()), want);
}

TEST_F(TrackRenderer, JointMarksFollowTheAxis) {
  struct Case {
    const char* name;
    std::vector<TrackRecord> records;
    Pixels mark;  // the two pixels at the joint (marked alike by both)
    Pixel joint;
  };
  const Case cases[] = {
      {"vertical", {segment(50, 10, 50, 18), segment(50, 18, 50, 26)}, {{48, 18}, {52, 18}}, {50, 18}},
      {"south-east", {segment(50, 10, 66, 18), segment(66, 18, 82, 26)}, {{68, 17}, {64, 19}}, {66, 18}},
      {"north-west", {segment(82, 26, 66, 18), segment(66, 18, 50, 10)}, {{68, 17}, {64, 19}}, {66, 18}},
      {"north-east", {segment(50, 26, 66, 18), segment(66, 18, 82, 10)}, {{68, 19}, {64, 17}}, {66, 18}},
      {"south-west", {segment(82, 10, 66, 18), segment(66, 18, 50, 26)}, {{68, 19}, {64, 17}}, {66, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAgain();
    std::vector<TrackRecord> records = c.records;
    chain(records, false);
    addNodes(records);
    drawTrack();
    const Pixels lit = litPixels(screen());
    for (const Pixel& p : c.mark) EXPECT_TRUE(lit.count(p)) << p.first << "," << p.second;
    EXPECT_TRUE(lit.count(c.joint));
    // Nothing else around the joint but the two segments.
    EXPECT_EQ(lit.size(), 16u + 2u);
  }
}

TEST_F(TrackRenderer, TwoStartsMeetingLightTheJointTwoEndsLeaveItDark) {
  // Two endB at (20, 4): each node lights it, and each marks it.
  TrackRecord left = segment(20, 4, 4, 4);
  TrackRecord right = segment(20, 4, 36, 4);
  left.startToStart = 2;
  right.startToStart = 1;
  addNodes({left, right});
  drawTrack();
  const Pixels bothLit = run(6, 4, 2, 0, 8) + run(20, 4, 2, 0, 8) + Pixels{{20, 3}, {20, 5}};
  EXPECT_EQ(litPixels(screen()), bothLit);

  // Two endA at (20, 4): a reversing joint, its pixel dark, still marked.
  startAgain();
  TrackRecord in = segment(4, 4, 20, 4);
  TrackRecord back = segment(36, 4, 20, 4);
  in.endToEnd = 2;
  back.endToEnd = 1;
  addNodes({in, back});
  drawTrack();
  const Pixels lit = litPixels(screen());
  EXPECT_FALSE(lit.count({20, 4}));
  const Pixels endsDark = run(4, 4, 2, 0, 8) + run(36, 4, -2, 0, 8) + Pixels{{20, 3}, {20, 5}};
  EXPECT_EQ(lit, endsDark);
}

TEST(TrackHeading, FromTheStepInTheStatedOrder) {
  struct Case {
    int16_t dx, dy;
    int heading;
  };
  const Case cases[] = {
      {2, 0, 1}, {2, 1, 2}, {0, 1, 3}, {-2, 1, 4}, {-2, 0, 5}, {-2, -1, 6}, {0, -1, 7}, {2, -1, 8},
      // Steps outside the table: the order of the tests decides.
      {0, 0, 7}, {0, 5, 7}, {2, 7, 2}, {2, -9, 8}, {1, 0, 5}, {-7, 1, 4}, {3, 2, 6},
  };
  auto s = std::make_unique<runner::RunnerState>();
  s->nodeCount = 1;
  for (const Case& c : cases) {
    s->nodes[1].endA.dx = c.dx;
    s->nodes[1].endA.dy = c.dy;
    EXPECT_EQ(headingOf(*s, runner::endARef(1)), c.heading) << c.dx << "," << c.dy;
  }
  // An end that is not in the route has no heading.
  EXPECT_EQ(headingOf(*s, runner::kNoEnd), 0);
  EXPECT_EQ(headingOf(*s, runner::endARef(2)), 0);
}

// Routes no builder writes: ends off the step lattice, points off the
// screen, steps that never arrive, links past the last node. Drawing them
// must end and stay inside the screen (the sanitizers watch the buffer).
TEST_F(TrackRenderer, DamagedNodesAreDrawnWithoutHarm) {
  std::vector<TrackRecord> damaged = {
      segment(5, 5, 10, 5),          // odd distance: never lands on the end
      segment(600, 100, 30000, 100),  // runs off the right edge
      segment(-50, -50, 10, 10),      // starts off the screen
      segment(10, 10, 20, 199),       // not a straight step line
      segment(639, 199, 639, 199),    // one point in the corner
  };
  damaged[0].endToStart = 3000;        // past the last node: no link
  damaged[1].endSwitchLabel = 0x41;    // a switch whose ends are missing
  damaged[1].endBranchToStart = 2500;
  damaged[2].startToEnd = 5;           // joined to the corner node
  damaged[4].endToStart = 3;
  damaged[4].endSwitchLabel = 0x7F;    // a label outside the registry
  addNodes(damaged);
  // A step that is zero between two different points.
  s().nodes[4].endA.dx = 0;
  s().nodes[4].endA.dy = 0;
  drawTrack();
  const Pixels lit = litPixels(screen());
  EXPECT_LE(lit.size(), 5u * (pc::kScreenWidth + pc::kScreenHeight));
  EXPECT_TRUE(lit.count({5, 5}));
  EXPECT_TRUE(lit.count({600, 100}));
  EXPECT_TRUE(lit.count({10, 10}));
}

}  // namespace
}  // namespace railway_test
