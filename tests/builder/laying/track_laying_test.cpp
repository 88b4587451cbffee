// Track laying over many sketches: whatever the sketch, the segments cover
// its links exactly once with straight pieces of the lattice, the joins and
// branches meet at the right points with the right turns, and the labels run
// from "A" without a gap. A grid that breaks the link rules still ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "builder/laying/laying.h"
#include "common/directions.h"
#include "layouts.h"
#include "support/test_host.h"

namespace laying_tests {
namespace {

using builder::BuilderState;
using builder::Segment;
using traxel::columnStep;
using traxel::opposite;
using traxel::rowStep;

// A random sketch of the most moves the move list holds: runs in one
// direction with turns now and then, the pen lifted now and then.
void randomSketch(BuilderState& s, unsigned seed) {
  std::mt19937 rng(seed);
  Cell at{1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 24)};
  int d = 1 + static_cast<int>(rng() % 8);
  for (int move = 0; move < builder::kMoveCapacity; ++move) {
    if (rng() % 4 == 0) d = 1 + (d - 1 + (rng() % 2 == 0 ? 1 : 7) * (1 + rng() % 2)) % 8;
    Cell next{at.x + columnStep[d], at.y + rowStep[d]};
    while (next.x < 1 || next.x > 40 || next.y < 1 || next.y > 24) {
      d = 1 + static_cast<int>(rng() % 8);
      next = {at.x + columnStep[d], at.y + rowStep[d]};
    }
    if (rng() % 16 != 0) {
      layPath(s, at, std::string(1, static_cast<char>('0' + d)));
    }
    at = next;
  }
}

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};
Point startOf(const Segment& g) { return {g.startX, g.startY}; }
Point endOf(const Segment& g) { return {g.endX, g.endY}; }

int turn(const Segment& a, const Segment& b) {
  return builder::turnClass[a.direction][b.direction];
}

// How often each kind of join and branch was seen, so the checks below are
// known to have been exercised.
struct Seen {
  int endToStart = 0, startToEnd = 0, endToEnd = 0, startToStart = 0;
  int endBranchToStart = 0, endBranchToEnd = 0, startBranchToStart = 0, startBranchToEnd = 0;
  int throughCrossings = 0;
};

void checkSegmentsCoverTheLinks(const BuilderState& before, const BuilderState& s, Seen& seen) {
  std::set<std::tuple<int, int, int>> links;  // (x, y, d) for every unit link, both ways
  for (int x = 1; x <= 40; ++x) {
    for (int y = 1; y <= 24; ++y) {
      for (int d = 1; d <= 8; ++d) {
        if (before.grid[x][y].link[d] == 1) links.insert({x, y, d});
      }
    }
  }
  for (int r = 1; r <= s.segmentCount; ++r) {
    const Segment& g = s.segments[r];
    const int d = g.direction;
    ASSERT_TRUE(d >= 1 && d <= 8) << r;
    ASSERT_EQ((g.startX - 4) % 16, 0) << r;
    ASSERT_EQ((g.startY - 4) % 8, 0) << r;
    int x = (g.startX - 4) / 16 + 1;
    int y = (g.startY - 4) / 8 + 1;
    int length = 0;
    bool throughCrossing = false;
    while (!(4 + 16 * (x - 1) == g.endX && 4 + 8 * (y - 1) == g.endY)) {
      ASSERT_LT(length, 40) << "segment " << r << " does not reach its end point";
      if (length > 0 && before.grid[x][y].linkCount == 4) throughCrossing = true;
      ASSERT_EQ(links.erase({x, y, d}), 1u) << "segment " << r << " at " << x << "," << y;
      x += columnStep[d];
      y += rowStep[d];
      ASSERT_EQ(links.erase({x, y, opposite[d]}), 1u) << "segment " << r;
      ++length;
    }
    ASSERT_GE(length, 1) << r;
    if (length > 5) {
      EXPECT_TRUE(throughCrossing) << "segment " << r << " of " << length << " cells";
      ++seen.throughCrossings;
    }
  }
  EXPECT_TRUE(links.empty()) << links.size() << " link ends are on no segment";
  for (int x = 1; x <= 40; ++x) {
    for (int y = 1; y <= 24; ++y) {
      EXPECT_EQ(s.grid[x][y].linkCount, 0);
      for (int d = 1; d <= 8; ++d) EXPECT_EQ(s.grid[x][y].link[d], 0);
    }
  }
}

void checkJoinsAndSwitches(const BuilderState& s, Seen& seen) {
  const int n = s.segmentCount;
  auto any = [&](auto qualifies) {
    for (int j = 1; j <= n; ++j) {
      if (qualifies(s.segments[j], j)) return true;
    }
    return false;
  };
  // (sub-pass, segment, label) of every labelled point.
  std::vector<std::array<int, 3>> labelled;
  for (int i = 1; i <= n; ++i) {
    const Segment& g = s.segments[i];
    auto at = [&](int j) -> const Segment& { return s.segments[j]; };
    // Joins: the same sense where one segment's end is the other's start,
    // turning back where two ends or two starts meet.
    if (g.endToStart != 0) {
      EXPECT_EQ(startOf(at(g.endToStart)), endOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.endToStart)), 1) << i;
      ++seen.endToStart;
    } else {
      EXPECT_FALSE(any([&](const Segment& j, int) {
        return startOf(j) == endOf(g) && turn(g, j) == 1;
      })) << i;
    }
    if (g.startToEnd != 0) {
      EXPECT_EQ(endOf(at(g.startToEnd)), startOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.startToEnd)), 1) << i;
      ++seen.startToEnd;
    } else {
      EXPECT_FALSE(any([&](const Segment& j, int) {
        return endOf(j) == startOf(g) && turn(g, j) == 1;
      })) << i;
    }
    if (g.endToEnd != 0) {
      EXPECT_EQ(g.endToStart, 0) << i;
      EXPECT_EQ(endOf(at(g.endToEnd)), endOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.endToEnd)), 2) << i;
      ++seen.endToEnd;
    } else if (g.endToStart == 0) {
      EXPECT_FALSE(any([&](const Segment& j, int) {
        return endOf(j) == endOf(g) && turn(g, j) == 2;
      })) << i;
    }
    if (g.startToStart != 0) {
      EXPECT_EQ(g.startToEnd, 0) << i;
      EXPECT_EQ(startOf(at(g.startToStart)), startOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.startToStart)), 2) << i;
      ++seen.startToStart;
    } else if (g.startToEnd == 0) {
      EXPECT_FALSE(any([&](const Segment& j, int) {
        return startOf(j) == startOf(g) && turn(g, j) == 2;
      })) << i;
    }

    // Branches: a second way on at a point, other than its join, with the
    // point's label; none left unlabelled.
    const bool endBranches = g.endBranchToStart != 0 || g.endBranchToEnd != 0;
    EXPECT_EQ(g.endSwitchLabel != 0, endBranches) << i;
    if (g.endBranchToStart != 0) {
      EXPECT_EQ(g.endBranchToEnd, 0) << i;
      EXPECT_NE(g.endBranchToStart, g.endToStart) << i;
      EXPECT_EQ(startOf(at(g.endBranchToStart)), endOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.endBranchToStart)), 1) << i;
      labelled.push_back({1, i, g.endSwitchLabel});
      ++seen.endBranchToStart;
    } else if (g.endBranchToEnd != 0) {
      EXPECT_NE(g.endBranchToEnd, g.endToEnd) << i;
      EXPECT_EQ(endOf(at(g.endBranchToEnd)), endOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.endBranchToEnd)), 2) << i;
      labelled.push_back({2, i, g.endSwitchLabel});
      ++seen.endBranchToEnd;
    } else {
      EXPECT_FALSE(any([&](const Segment& j, int number) {
        return (startOf(j) == endOf(g) && turn(g, j) == 1 && number != g.endToStart) ||
               (endOf(j) == endOf(g) && turn(g, j) == 2 && number != g.endToEnd);
      })) << i;
    }
    const bool startBranches = g.startBranchToStart != 0 || g.startBranchToEnd != 0;
    EXPECT_EQ(g.startSwitchLabel != 0, startBranches) << i;
    if (g.startBranchToStart != 0) {
      EXPECT_EQ(g.startBranchToEnd, 0) << i;
      EXPECT_NE(g.startBranchToStart, g.startToStart) << i;
      EXPECT_EQ(startOf(at(g.startBranchToStart)), startOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.startBranchToStart)), 2) << i;
      labelled.push_back({3, i, g.startSwitchLabel});
      ++seen.startBranchToStart;
    } else if (g.startBranchToEnd != 0) {
      EXPECT_NE(g.startBranchToEnd, g.startToEnd) << i;
      EXPECT_EQ(endOf(at(g.startBranchToEnd)), startOf(g)) << i;
      EXPECT_EQ(turn(g, at(g.startBranchToEnd)), 1) << i;
      labelled.push_back({4, i, g.startSwitchLabel});
      ++seen.startBranchToEnd;
    } else {
      EXPECT_FALSE(any([&](const Segment& j, int number) {
        return (startOf(j) == startOf(g) && turn(g, j) == 2 && number != g.startToStart) ||
               (endOf(j) == startOf(g) && turn(g, j) == 1 && number != g.startToEnd);
      })) << i;
    }
  }
  // Labels are handed out by sub-pass, then by segment: 65, 66, ... without a gap.
  std::sort(labelled.begin(), labelled.end());
  for (size_t k = 0; k < labelled.size(); ++k) {
    EXPECT_EQ(labelled[k][2], 65 + static_cast<int>(k))
        << "sub-pass " << labelled[k][0] << " segment " << labelled[k][1];
  }
  EXPECT_EQ(s.nextLabel, 65 + static_cast<int>(labelled.size()));
}

TEST(TrackLaying, RandomSketchesBecomeSoundSegmentsJoinsAndSwitches) {
  Seen seen;
  int most = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto s = emptyLayout();
    randomSketch(*s, seed);
    const auto before = std::make_unique<BuilderState>(*s);
    layTrack(*s);
    testing_support::ScriptedPc machine("");
    builder::drawingStep(*s, machine.pc());
    builder::linkingPass(*s);
    builder::switchPass(*s);
    checkSegmentsCoverTheLinks(*before, *s, seen);
    checkJoinsAndSwitches(*s, seen);
    most = std::max(most, static_cast<int>(s->segmentCount));
    if (HasFatalFailure()) return;
  }
  // Every kind of join and branch came up, so every check above has run.
  EXPECT_GT(seen.endToStart, 0);
  EXPECT_GT(seen.startToEnd, 0);
  EXPECT_GT(seen.endToEnd, 0);
  EXPECT_GT(seen.startToStart, 0);
  EXPECT_GT(seen.endBranchToStart, 0);
  EXPECT_GT(seen.endBranchToEnd, 0);
  EXPECT_GT(seen.startBranchToStart, 0);
  EXPECT_GT(seen.startBranchToEnd, 0);
  EXPECT_GT(seen.throughCrossings, 0);
  EXPECT_LE(most, builder::kSegmentCapacity);
}

TEST(TrackLaying, GridThatBreaksTheLinkRulesStillEnds) {
  auto s = emptyLayout();
  layRun(*s, {1, 1}, 1, 10);
  s->grid[20][10].linkCount = 3;  // counts links it does not have
  s->grid[40][12].link[1] = 1;    // leads off the lattice
  s->grid[40][12].linkCount = 1;
  s->grid[10][10].link[3] = 2;  // arrives at a cell that does not know it
  s->grid[10][10].linkCount = 1;
  s->grid[30][5].link[3] = 30000;  // a straight pair far beyond the lattice
  s->grid[30][5].link[7] = 30000;
  s->grid[30][5].link[1] = 1;
  s->grid[30][5].link[5] = 1;
  s->grid[30][5].linkCount = 4;
  const Written written = layAndWrite(*s, "laying-broken-grid");
  EXPECT_EQ(written.exitStatus, 0);
  for (int r = 1; r <= s->segmentCount; ++r) {
    const Segment& g = s->segments[r];
    EXPECT_TRUE(g.startX >= 4 && g.startX <= 628 && g.endX >= 4 && g.endX <= 628) << r;
    EXPECT_TRUE(g.startY >= 4 && g.startY <= 188 && g.endY >= 4 && g.endY <= 188) << r;
  }
  EXPECT_EQ(written.fileBytes.size(), 28u * (s->segmentCount + 38));
}

}  // namespace
}  // namespace laying_tests
