/*
 * Builds key scripts as text while tracking the cursor and move count the sketch editor should
 * reach. Pen and move calls append keys, and travelTo and the two layout builders are composed
 * from them. The tracked position steers later moves, so text added through keys() must not move
 * the cursor if more sketching follows.
 */
#include "sketches.h"

#include <algorithm>
#include <cstdlib>

#include "common/directions.h"

namespace hardening {

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 24;
constexpr int kMoveCapacity = 2004;

}  // namespace

std::string directionKey(int d) {
  static const char* const kKeys[9] = {"",       "<Right>", "<PgDn>", "<Down>", "<End>",
                                       "<Left>", "<Home>",  "<Up>",   "<PgUp>"};
  return kKeys[d];
}

SketchKeys::SketchKeys(const std::string& layoutName) : keys_("<Space>" + layoutName + "<Enter>") {}

void SketchKeys::penDown() { keys_ += "D"; }
void SketchKeys::penUp() { keys_ += "U"; }

// The key is written even when the step leaves the lattice; only the tracked position and count
// skip it.
void SketchKeys::move(int d, int n) {
  for (int i = 0; i < n; ++i) {
    keys_ += directionKey(d);
    const int nx = x_ + traxel::columnStep[d];
    const int ny = y_ + traxel::rowStep[d];
    // A move off the lattice is ignored by the editor and not counted.
    if (nx < 1 || nx > kColumns || ny < 1 || ny > kRows) continue;
    x_ = nx;
    y_ = ny;
    ++moves_;
  }
}

// Steps by the sign of each remaining distance: (1,1) to (4,2) is one south-east move, then two
// east. The target must lie on the lattice, or the loop never ends.
void SketchKeys::travelTo(int x, int y) {
  penUp();
  while (x_ != x || y_ != y) {
    const int cs = (x > x_) - (x < x_);
    const int rs = (y > y_) - (y < y_);
    for (int d = 1; d <= 8; ++d) {
      if (traxel::columnStep[d] == cs && traxel::rowStep[d] == rs) {
        move(d);
        break;
      }
    }
  }
}

SketchKeys densestSketch(const std::string& layoutName, int& links) {
  SketchKeys sketch(layoutName);
  links = 0;
  auto staircase = [&](int x, int y) {
    sketch.travelTo(x, y);
    sketch.penDown();
    // 4 - d swaps east (1) and south (3). From (39,1) this lays two links, ending at (40,2).
    for (int d = 1; (d == 1 ? sketch.x() < kColumns : sketch.y() < kRows); d = 4 - d) {
      sketch.move(d);
      ++links;
    }
  };
  for (int x = 1; x < kColumns; x += 2) staircase(x, 1);
  for (int y = 3; y < kRows; y += 2) staircase(1, y);
  // To and fro with the pen up until the list is full, then one more.
  sketch.penUp();
  const int d = sketch.x() > 1 ? 5 : 1;
  while (sketch.moves() < kMoveCapacity) sketch.move(sketch.moves() % 2 == 0 ? d : traxel::opposite[d]);
  // Appended as raw text, so moves() stays at 2004.
  sketch.keys(directionKey(sketch.moves() % 2 == 0 ? d : traxel::opposite[d]));
  return sketch;
}

SketchKeys combOfSwitches(const std::string& layoutName, int& switches) {
  SketchKeys sketch(layoutName);
  switches = 0;
  for (const int row : {6, 18}) {
    sketch.travelTo(1, row);
    sketch.penDown();
    sketch.move(1, kColumns - 1);
    // South-east branches of two cells from columns 2, 5, ..., 38 and
    // north-east ones from columns 3, 6, ..., 36: no two share a cell.
    for (int x = 2; x + 2 <= kColumns; x += 3) {
      sketch.travelTo(x, row);
      sketch.penDown();
      sketch.move(2, 2);
      ++switches;
      if (x + 3 <= kColumns) {
        sketch.travelTo(x + 1, row);
        sketch.penDown();
        sketch.move(8, 2);
        ++switches;
      }
    }
  }
  sketch.penUp();
  return sketch;
}

}  // namespace hardening
