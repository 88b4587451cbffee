// The sketch-to-grid conversion: the move list is replayed once on a clean
// screen, and every pen-down move joins its two cells with a unit link.
#include "builder/editing/editing.h"
#include "common/directions.h"

namespace builder {

namespace {

constexpr int kMaxLinks = 4;


}  // namespace

void convertSketch(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.clear();  // the graphics mode stays; edge ticks and cursor go

  int pointX = cellPointX(1);
  int pointY = cellPointY(1);
  int cellX = 1;
  int cellY = 1;
  for (int i = 0; i < s.moveCount; ++i) {
    const SketchMove& move = s.moves[i];
    const int d = move.direction;
    if (d < 1 || d > traxel::kDirections) continue;  // the editor records only 1..8
    const int nextPointX = pointX + move.dx;
    const int nextPointY = pointY + move.dy;
    const int nextCellX = cellX + traxel::columnStep[d];
    const int nextCellY = cellY + traxel::rowStep[d];

    if (move.pen == 1) screen.drawLine(pointX, pointY, nextPointX, nextPointY, 1);

    // A stretch drawn twice makes one link pair, and no cell takes a fifth
    // link; the line of such a move is drawn all the same.
    if (move.pen != 0 && traxel::cellOnLattice(cellX, cellY) && traxel::cellOnLattice(nextCellX, nextCellY)) {
      GridCell& from = s.grid[cellX][cellY];
      GridCell& to = s.grid[nextCellX][nextCellY];
      const int back = traxel::opposite[d];
      if (from.linkCount < kMaxLinks && to.linkCount < kMaxLinks && from.link[d] <= 0 &&
          to.link[back] <= 0) {
        from.link[d] = 1;
        to.link[back] = 1;
        ++from.linkCount;
        ++to.linkCount;
      }
    }

    pointX = nextPointX;
    pointY = nextPointY;
    cellX = nextCellX;
    cellY = nextCellY;
  }

  // Nothing after the conversion reads the moves: the list is emptied.
  for (SketchMove& move : s.moves) move = SketchMove{};
  s.moveCount = 0;
}

}  // namespace builder
