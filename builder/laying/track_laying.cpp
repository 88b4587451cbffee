// Track laying: the unit links that the sketch conversion left in the grid
// become straight track segments between joints. Four passes run once, in
// order: crossing, junction, straightening, tracing. The first three rewrite
// the grid in place; the tracing pass consumes it into the segment table.
#include "builder/laying/laying.h"
#include "common/directions.h"

namespace builder {

using traxel::columnStep;
using traxel::opposite;
using traxel::rowStep;

namespace {

constexpr int16_t kJoint = 3;

// The smallest direction with a link leaving the cell, or 0.
int firstLink(const GridCell& cell) {
  for (int d = 1; d <= 8; ++d) {
    if (cell.link[d] > 0) return d;
  }
  return 0;
}

// The smallest direction d whose link and opposite link both leave the cell
// (a straight pair), or 0.
int firstStraightPair(const GridCell& cell) {
  for (int d = 1; d <= 8; ++d) {
    if (cell.link[d] > 0 && cell.link[opposite[d]] > 0) return d;
  }
  return 0;
}

// Where a link of the given length from (x, y) in direction d arrives.
struct Cell {
  int x;
  int y;
};

Cell stepAway(int x, int y, int d, int length) {
  return {x + length * columnStep[d], y + length * rowStep[d]};
}

// Joins the links in directions d and opposite[d] of the cell M into one
// link between their far cells A (ahead in d) and B (behind), as long as
// both; M keeps neither. The link counts of A and B do not change, since
// each keeps one link on this line. Links always arrive at a cell of the
// lattice; a far cell off it would mean a broken grid, and then nothing is
// joined (false).
bool joinThrough(BuilderState& s, int mx, int my, int d) {
  GridCell& m = s.grid[mx][my];
  const int ahead = m.link[d];
  const int behind = m.link[opposite[d]];
  const Cell a = stepAway(mx, my, d, ahead);
  const Cell b = stepAway(mx, my, opposite[d], behind);
  if (!traxel::cellOnLattice(a.x, a.y) || !traxel::cellOnLattice(b.x, b.y)) return false;
  const auto length = static_cast<int16_t>(ahead + behind);
  s.grid[b.x][b.y].link[d] = length;
  s.grid[a.x][a.y].link[opposite[d]] = length;
  m.link[d] = 0;
  m.link[opposite[d]] = 0;
  return true;
}

}  // namespace

// A crossing cell (four links) passes its straight pairs through, east-west
// first, so a crossing is no joint and each line runs through it as one link.
// No length limit is set here.
void crossingPass(BuilderState& s) {
  for (int x = 1; x <= kColumns; ++x) {
    for (int y = 1; y <= kRows; ++y) {
      GridCell& cell = s.grid[x][y];
      if (cell.linkCount != 4) continue;
      for (;;) {
        const int d = firstStraightPair(cell);
        if (d == 0 || !joinThrough(s, x, y, d)) break;
        cell.linkCount = static_cast<int16_t>(cell.linkCount - 2);
      }
    }
  }
}

// Every cell where three links meet is a switch and stays a joint.
void junctionPass(BuilderState& s) {
  for (int x = 1; x <= kColumns; ++x) {
    for (int y = 1; y <= kRows; ++y) {
      if (s.grid[x][y].linkCount == 3) s.grid[x][y].jointMark = kJoint;
    }
  }
}

// Merges straight runs into links of at most 5 cells. The scan meets a run
// in the order of its cells and each merged link carries its length forward,
// so a run is cut into pieces of 5 from its end that comes first in scan
// order. Bends, switches and the cells where a piece is full stay joints.
void straighteningPass(BuilderState& s) {
  for (int x = 1; x <= kColumns; ++x) {
    for (int y = 1; y <= kRows; ++y) {
      GridCell& m = s.grid[x][y];
      if (m.linkCount < 2 || m.jointMark == kJoint) continue;
      const int d = firstLink(m);
      if (d == 0) continue;
      const int ahead = m.link[d];
      const int behind = m.link[opposite[d]];
      if (ahead + behind > 5 || behind == 0) {
        m.jointMark = kJoint;
        continue;
      }
      const Cell a = stepAway(x, y, d, ahead);
      const Cell b = stepAway(x, y, opposite[d], behind);
      if (!joinThrough(s, x, y, d)) {
        m.jointMark = kJoint;
        continue;
      }
      m.linkCount = 0;
      // Where the straight run does not go on beyond a far cell, it ends there.
      if (s.grid[b.x][b.y].link[opposite[d]] == 0) s.grid[b.x][b.y].jointMark = kJoint;
      if (s.grid[a.x][a.y].link[d] == 0) s.grid[a.x][a.y].jointMark = kJoint;
    }
  }
}

// Walks the remaining links, one segment per link, oriented the way the
// trace passes it. A trace starts at the first cell in scan order that still
// has a link, leaves every cell through its lowest-numbered link and stops
// at a cell without links; then the scan starts again from cell (1, 1).
void tracingPass(BuilderState& s) {
  s.nextLabel = traxel::kFirstSwitchLabel;
  for (;;) {
    // Every link taken removes one link from the grid, and a start needs a
    // cell that still has one, so the pass always ends.
    int px = 0;
    int py = 0;
    for (int x = 1; x <= kColumns && px == 0; ++x) {
      for (int y = 1; y <= kRows; ++y) {
        if (s.grid[x][y].linkCount > 0 && firstLink(s.grid[x][y]) != 0) {
          px = x;
          py = y;
          break;
        }
      }
    }
    if (px == 0) return;

    for (;;) {
      GridCell& p = s.grid[px][py];
      const int d = firstLink(p);
      if (d == 0) break;
      // Each segment takes one of the sketch's links, so the table has room
      // for every sketch; the check only guards the table.
      if (s.segmentCount >= kSegmentCapacity) return;
      const int length = p.link[d];
      const Cell a = stepAway(px, py, d, length);
      p.link[d] = 0;
      p.linkCount = static_cast<int16_t>(p.linkCount - 1);
      if (!traxel::cellOnLattice(a.x, a.y)) continue;  // a broken grid: no such link

      GridCell& arrival = s.grid[a.x][a.y];
      arrival.link[opposite[d]] = 0;
      arrival.linkCount = static_cast<int16_t>(arrival.linkCount - 1);

      s.segmentCount = static_cast<int16_t>(s.segmentCount + 1);
      Segment& row = s.segments[s.segmentCount];
      row.startX = static_cast<int16_t>(traxel::cellPointX(px));
      row.startY = static_cast<int16_t>(traxel::cellPointY(py));
      row.endX = static_cast<int16_t>(traxel::cellPointX(a.x));
      row.endY = static_cast<int16_t>(traxel::cellPointY(a.y));
      row.direction = static_cast<int16_t>(d);
      px = a.x;
      py = a.y;
    }
  }
}

}  // namespace builder
