// Switches: registry, starting route, indicator and glyph; throws by both
// cases of a key, refused while a train stands across; trains routed by
// them.
#include <cstring>
#include <string>

#include "common/directions.h"
#include "railway_fixture.h"

namespace railway_test {
namespace {

using traxel::TrackRecord;

// The horizontal line with a south-east branch: segments (1, 5)-(5, 5),
// (5, 5)-(10, 5) and (5, 5)-(8, 8); the switch "A" at the end of segment 1,
// point (68, 36).
constexpr int kSwitchX = 68;
constexpr int kSwitchY = 36;

std::vector<TrackRecord> lineWithBranch(int16_t label = 0x41) {
  std::vector<TrackRecord> r = {segment(4, 36, 68, 36), segment(68, 36, 148, 36), segment(68, 36, 116, 60)};
  r[0].endToStart = 2;
  r[0].endBranchToStart = 3;
  r[0].endSwitchLabel = label;
  r[1].startToEnd = 1;
  r[2].startToEnd = 1;
  return r;
}

class Switches : public RailwayTest {
 protected:
  runner::TrackEnd& switchEnd() { return s().nodes[1].endA; }

  bool lit(int x, int y) { return screen().readPixel(x, y) != 0; }

  // Throws by key, checking the screen changes only at the four indicator
  // pixels of a switch heading east, or not at all.
  void expectThrow(uint8_t ch, bool changes) {
    const Buffer before = bufferOf(screen());
    const uint8_t thrown = switchEnd().thrown;
    throwKey(ch);
    Pixels changed;
    const Buffer after = bufferOf(screen());
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) {
        const int offset = pc::lineOffset(y) + x / 8;
        if (((before[offset] ^ after[offset]) >> (7 - x % 8)) & 1) changed.insert({x, y});
      }
    }
    if (changes) {
      EXPECT_EQ(switchEnd().thrown, thrown == 0 ? 1 : 0);
      EXPECT_EQ(changed, (Pixels{{66, 34}, {68, 34}, {66, 38}, {68, 38}}));
    } else {
      EXPECT_EQ(switchEnd().thrown, thrown);
      EXPECT_TRUE(changed.empty());
    }
  }
};

Pixels runOf(int x, int y, int dx, int dy, int count) {
  Pixels p;
  for (int i = 0; i < count; ++i) p.insert({x + i * dx, y + i * dy});
  return p;
}

TEST_F(Switches, DrawnWithRegistryStartingRouteIndicatorAndGlyph) {
  addNodes(lineWithBranch());
  drawTrack();
  EXPECT_EQ(s().switches[0].end, runner::endARef(1));
  EXPECT_EQ(s().switches[0].indicatorRow, 1);
  // The branch turns clockwise of the main route: the switch starts on
  // the main route.
  EXPECT_EQ(switchEnd().thrown, 0);

  Pixels want = runOf(4, 36, 2, 0, 32);       // segment 1, its end dark
  want.merge(runOf(68, 36, 2, 0, 40));         // segment 2 lights the switch point
  want.merge(runOf(68, 36, 2, 1, 24));         // the branch
  want.merge(Pixels{{66, 34}, {68, 34}});     // indicator pixels 1 and 2
  // Glyph "A" with its top-left pixel at (68 + 12, 36 + 1).
  want.merge(Pixels{{82, 37}, {80, 38}, {84, 38}, {80, 39}, {82, 39}, {84, 39}, {80, 40}, {84, 40}, {80, 41}, {84, 41}});
  // No joint mark at the switch point from any of the three nodes.
  EXPECT_EQ(litPixels(screen()), want);
}

class StartingRoute : public Switches {
 protected:
  // Draws a lone switch end at (300, 100) heading `main`, with its link
  // heading `main` and its branch heading `branch`.
  runner::TrackEnd& drawLoneSwitch(int main, int branch) {
    startAgain();
    s().nodeCount = 3;
    runner::TrackEnd& e = s().nodes[1].endA;
    e.x = 300;
    e.y = 100;
    e.dx = traxel::runnerStepX[main];
    e.dy = traxel::runnerStepY[main];
    e.label = 0x41;
    e.link = runner::endARef(2);
    e.branch = runner::endARef(3);
    s().nodes[2].endA.dx = traxel::runnerStepX[main];
    s().nodes[2].endA.dy = traxel::runnerStepY[main];
    s().nodes[3].endA.dx = traxel::runnerStepX[branch];
    s().nodes[3].endA.dy = traxel::runnerStepY[branch];
    screen().setMode(6);
    runner::drawSwitch(s(), pc(), runner::endARef(1));
    return e;
  }
};

TEST_F(StartingRoute, TheRouteThatTurnsAnticlockwise) {
  // Every switch the builder writes: the branch one or two steps either
  // side of the main heading.
  for (int main = 1; main <= 8; ++main) {
    for (int turn : {-2, -1, 1, 2}) {
      const int branch = (main - 1 + turn + 8) % 8 + 1;
      SCOPED_TRACE(std::to_string(main) + " " + std::to_string(branch));
      const runner::TrackEnd& e = drawLoneSwitch(main, branch);
      EXPECT_EQ(e.thrown, turn < 0 ? 1 : 0);
      // Two indicator pixels and the ten pixels of "A", nowhere touching.
      EXPECT_EQ(litPixels(screen()).size(), 12u);
    }
  }
}

TEST_F(StartingRoute, OtherPairsByTheTable) {
  struct Case {
    int main, branch, thrown;
  };
  // Pairs no builder writes: the table still decides, and no glyph has a
  // place (two indicator pixels only).
  const Case cases[] = {{1, 1, 1}, {1, 5, 0}, {3, 3, 1}, {5, 1, 1}, {5, 5, 1}, {6, 1, 1},
                        {6, 2, 1}, {7, 7, 0}, {7, 3, 0}, {8, 8, 1}, {4, 8, 0}, {2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.main) + " " + std::to_string(c.branch));
    EXPECT_EQ(drawLoneSwitch(c.main, c.branch).thrown, c.thrown);
    EXPECT_EQ(litPixels(screen()).size(), 2u);
  }
}

TEST_F(Switches, ThrownByEitherCaseAndBackAgain) {
  addNodes(lineWithBranch());
  drawTrack();
  const Buffer drawn = bufferOf(screen());
  expectThrow('A', true);
  EXPECT_FALSE(lit(66, 34));
  EXPECT_TRUE(lit(66, 38));
  expectThrow('a', true);
  EXPECT_EQ(switchEnd().thrown, 0);
  EXPECT_EQ(bufferOf(screen()), drawn);
  // Keys that name no label, and labels the route does not use.
  for (int ch : {0x42, 0x62, 0x31, 0x40, 0x20, 0x0D, 0x80, 0xC1, 0xE1}) expectThrow(static_cast<uint8_t>(ch), false);
}

TEST_F(Switches, KeyTableNamesEveryLabel) {
  struct Case {
    uint8_t label;
    const char* keys;
  };
  const Case cases[] = {
      {0x41, "Aa"}, {0x4D, "Mm"}, {0x5A, "Zz"}, {0x5B, "["}, {0x5C, "\\"}, {0x5D, "]"}, {0x5E, "/"}, {0x5F, "3"},
      {0x60, "7"},  {0x61, ";"},  {0x62, "4"},  {0x63, "<"}, {0x64, ">"},  {0x65, "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    startAgain();
    addNodes(lineWithBranch(c.label));
    drawTrack();
    for (const char* k = c.keys; *k != '\0'; ++k) expectThrow(static_cast<uint8_t>(*k), true);
    // The key of the code that shows the same character does not throw it.
    if (c.label == 0x5F) expectThrow('_', false);
    if (c.label == 0x60) expectThrow('`', false);
  }
}

TEST_F(Switches, LaterSwitchWithTheSameLabelTakesTheKey) {
  std::vector<TrackRecord> r = lineWithBranch();
  // A second "A" at the east end of segment 2, with its own branch.
  r[1].endToStart = 4;
  r[1].endBranchToStart = 5;
  r[1].endSwitchLabel = 0x41;
  r.push_back(segment(148, 36, 228, 36));
  r.push_back(segment(148, 36, 180, 20));
  r[3].startToEnd = 2;
  r[4].startToEnd = 2;
  addNodes(r);
  drawTrack();
  EXPECT_EQ(s().switches[0].end, runner::endARef(2));
  // The second one's branch turns anticlockwise: it starts thrown.
  EXPECT_EQ(s().nodes[2].endA.thrown, 1);
  throwKey('a');
  EXPECT_EQ(s().nodes[2].endA.thrown, 0);
  EXPECT_EQ(switchEnd().thrown, 0);
}

TEST_F(Switches, RegistryIsEmptiedForTheNextRoute) {
  addNodes(lineWithBranch());
  drawTrack();
  // The next route has no switch; node 1 is overwritten.
  state_->nodeCount = 0;
  addNodes({segment(4, 36, 68, 36)});
  drawTrack();
  for (const runner::SwitchSlot& slot : s().switches) EXPECT_EQ(slot.end, runner::kNoEnd);
  const Buffer drawn = bufferOf(screen());
  throwKey('A');
  EXPECT_EQ(bufferOf(screen()), drawn);
  EXPECT_EQ(switchEnd().thrown, 0);
}

TEST_F(Switches, LabelOutsideTheRegistryIsDrawnButNeverThrown) {
  for (int16_t label : {0x40, 0x66, 0x7F, 0xFF}) {
    SCOPED_TRACE(label);
    startAgain();
    addNodes(lineWithBranch(label));
    drawTrack();
    EXPECT_TRUE(lit(66, 34));
    EXPECT_TRUE(lit(68, 34));
    EXPECT_FALSE(lit(82, 37));  // no glyph
    for (const runner::SwitchSlot& slot : s().switches) EXPECT_EQ(slot.end, runner::kNoEnd);
    EXPECT_EQ(s().tickFlag, 0);  // the word after the registry
    for (int ch = 1; ch < 256; ++ch) expectThrow(static_cast<uint8_t>(ch), false);
  }
}

TEST_F(Switches, ThrowRefusedWhileOneTrainStandsAcross) {
  addNodes(lineWithBranch());
  drawTrack();
  // Train 1 in segment 2, leading west, into segment 1 to its dead end.
  placeTrain(1, 100, 36, 10, 0, 2, 20);
  fkey(1);
  ticks(20);
  // The front car has crossed into segment 1 (marked by the train), the
  // rear still holds segment 2 from the load: two different marks.
  ASSERT_EQ(occupant(1), markOf(1));
  ASSERT_EQ(occupant(2), runner::kOccupantLoaded);
  expectThrow('A', true);
  expectThrow('A', true);
  ticks(100);
  ASSERT_EQ(at(1), Pixel(4, 36));
  ASSERT_EQ(occupant(2), 0);

  // Back east: the train approaches the switch; it can be thrown.
  fkey(2);
  tick();
  fkey(2);
  ticks(2);
  expectThrow('A', true);
  expectThrow('A', true);
  // Once the front car has passed the point the train holds both nodes.
  for (int t = 0; t < 100 && occupant(2) == 0; ++t) tick();
  EXPECT_EQ(occupant(1), markOf(1));
  EXPECT_EQ(occupant(2), markOf(1));
  expectThrow('A', false);
  expectThrow('a', false);
  // When the rear car has left segment 1, the switch is free again.
  for (int t = 0; t < 100 && occupant(1) != 0; ++t) {
    tick();
    expectScreenIsTrackAndCars();
    if (HasFailure()) return;
  }
  ASSERT_EQ(occupant(1), 0);
  expectThrow('A', true);
}

TEST_F(Switches, TwoTrainsPlacedOneOnEachSideBlockTheThrow) {
  addNodes(lineWithBranch());
  drawTrack();
  placeTrain(1, 40, 36, -10, 0, 1, 2);
  expectThrow('A', true);  // one train approaching: allowed
  placeTrain(2, 120, 36, 10, 0, 2, 20);
  expectThrow('A', false);  // both nodes hold the loader's mark
}

TEST_F(Switches, FrontCarTakesTheSetRouteAndTheCarsBehindFollowIt) {
  addNodes(lineWithBranch());
  drawTrack();
  placeTrain(1, 52, 36, -10, 0, 1, 2);
  throwKey('A');
  ASSERT_EQ(switchEnd().thrown, 1);
  fkey(1);
  bool thrownBackMidway = false;
  for (int t = 0; t < 60; ++t) {
    tick();
    // With the front car on the branch and the rear still approaching,
    // the switch is set back: the cars behind keep the front car's path.
    if (!thrownBackMidway && at(1).second > 40 && at(4).first < kSwitchX) {
      throwKey('A');
      ASSERT_EQ(switchEnd().thrown, 0);
      thrownBackMidway = true;
    }
    expectScreenIsTrackAndCars();
    if (HasFailure()) return;
  }
  EXPECT_TRUE(thrownBackMidway);
  // All four cars on the branch, the lead car at its dead end (8, 8).
  EXPECT_EQ(at(1), Pixel(116, 60));
  EXPECT_EQ(at(2), Pixel(106, 55));
  EXPECT_EQ(at(3), Pixel(96, 50));
  EXPECT_EQ(at(4), Pixel(86, 45));
  EXPECT_EQ(occupant(1), 0);
  EXPECT_EQ(occupant(2), 0);
  EXPECT_EQ(occupant(3), markOf(1));
}

TEST_F(Switches, TrainComingFromEitherOnwardNodePassesIntoTheSwitchNode) {
  for (int from : {2, 3}) {
    SCOPED_TRACE(from);
    startAgain();
    runner::initCarLinks(s());
    addNodes(lineWithBranch());
    drawTrack();
    if (from == 2) {
      placeTrain(1, 100, 36, 10, 0, 2, 20);
    } else {
      placeTrain(1, 100, 52, 10, 5, 3, 20);
    }
    fkey(1);
    ticks(60);
    EXPECT_EQ(at(1), Pixel(4, 36));
    expectScreenIsTrackAndCars();
  }
}

TEST_F(Switches, GlyphlessSwitchStillWorks) {
  // A branch to the south-west of a main route east: no glyph placement.
  std::vector<TrackRecord> r = {segment(4, 36, 68, 36), segment(68, 36, 148, 36), segment(68, 36, 36, 52)};
  r[0].endToStart = 2;
  r[0].endBranchToStart = 3;
  r[0].endSwitchLabel = 0x41;
  r[1].startToEnd = 1;
  r[2].startToEnd = 1;
  addNodes(r);
  drawTrack();
  Pixels want = runOf(4, 36, 2, 0, 32);
  want.merge(runOf(68, 36, 2, 0, 40));
  want.merge(runOf(68, 36, -2, 1, 16));
  want.merge(Pixels{{66, 34}, {68, 34}});
  EXPECT_EQ(litPixels(screen()), want);
  EXPECT_EQ(s().switches[0].end, runner::endARef(1));

  placeTrain(1, 52, 36, -10, 0, 1, 2);
  expectThrow('a', true);
  fkey(1);
  ticks(60);
  EXPECT_EQ(at(1), Pixel(36, 52));
  EXPECT_EQ(occupant(3), markOf(1));
  expectScreenIsTrackAndCars();
}

TEST_F(Switches, SwitchMissingAnOnwardEndNeverFollowsIt) {
  struct Case {
    const char* name;
    bool hasLink;
    bool hasBranch;
  };
  for (const Case& c : {Case{"no branch", true, false}, Case{"no link", false, true}}) {
    SCOPED_TRACE(c.name);
    startAgain();
    runner::initCarLinks(s());
    std::vector<TrackRecord> r = lineWithBranch();
    if (!c.hasLink) r[0].endToStart = 0;
    if (!c.hasBranch) r[0].endBranchToStart = 0;
    addNodes(r);
    drawTrack();
    EXPECT_TRUE(lit(66, 34));
    EXPECT_TRUE(lit(68, 34));
    EXPECT_FALSE(lit(82, 37));  // no glyph without both routes
    EXPECT_EQ(switchEnd().thrown, 0);
    placeTrain(1, 52, 36, -10, 0, 1, 2);
    fkey(1);
    if (c.hasLink) expectThrow('A', true);  // onto the missing branch
    ticks(30);
    // The switch is a dead end for the route set: the front car stops on
    // its point.
    EXPECT_EQ(at(1), Pixel(kSwitchX, kSwitchY));
    expectThrow('A', true);
    ticks(60);
    EXPECT_EQ(at(1), c.hasLink ? Pixel(148, 36) : Pixel(116, 60));
    expectScreenIsTrackAndCars();
  }
}

}  // namespace
}  // namespace railway_test
