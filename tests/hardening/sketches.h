// Key scripts for the builder that sketch large layouts: the moves are
// counted as the sketch editor counts them, so a script can fill the move
// list to its last place.
#pragma once

#include <string>

namespace hardening {

// Writes the keys of a builder run: the title key and the layout name,
// then sketch moves, with the cursor and the move count kept as the
// editor keeps them (every move here stays on the lattice).
class SketchKeys {
 public:
  explicit SketchKeys(const std::string& layoutName);

  void penDown();
  void penUp();
  // n moves in CellDirection d.
  void move(int d, int n = 1);
  // Moves with the pen up to cell (x, y), diagonally first; the pen stays up.
  void travelTo(int x, int y);
  // Any other keys (":" to end the sketch, placement keys, ...).
  void keys(const std::string& text) { keys_ += text; }

  int moves() const { return moves_; }
  int x() const { return x_; }
  int y() const { return y_; }
  const std::string& script() const { return keys_; }

 private:
  std::string keys_;
  int moves_ = 0;
  int x_ = 1;
  int y_ = 1;
};

// The token of the keypad key for CellDirection d ("<Right>" for 1).
std::string directionKey(int d);

// The densest sketch this kit's tests know: staircases of alternate east
// and south moves over the whole lattice, two cells apart, so that every
// cell is a right-angled bend and every link a segment of its own; then
// pen-up moves to and fro until the move list holds its 2004 moves, and
// one move more, which the full list refuses. The sketch is not ended.
// `links` is set to the number of links the staircases lay.
SketchKeys densestSketch(const std::string& layoutName, int& links);

// Two main lines across the lattice (rows 6 and 18) with short diagonal
// branches off them, every switch point its own cell: more switches than
// the runner has labels for. The sketch is not ended. `switches` is set to
// the number of branches.
SketchKeys combOfSwitches(const std::string& layoutName, int& switches);

}  // namespace hardening
