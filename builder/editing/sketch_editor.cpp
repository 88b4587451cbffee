// The sketch editor: the user moves a cursor over the 40 x 24 lattice with
// the keypad's direction keys; each move is recorded in the move list, and
// with the pen down it lays track, shown as a white line.
#include <string_view>

#include "builder/editing/editing.h"
#include "builder/editing/keypad.h"
#include "builder/images.h"
#include "common/directions.h"

namespace builder {

namespace {

constexpr int kLeftmostX = traxel::cellPointX(1);
constexpr int kRightmostX = traxel::cellPointX(kColumns);
constexpr int kTopY = traxel::cellPointY(1);
constexpr int kBottomY = traxel::cellPointY(kRows);

// "STOP" and the note of where the builder stopped, when Esc ends it.
constexpr std::string_view kStopNote = "STOP in sketch editor";

// The refusal of a move when the move list is full.
constexpr int kFullListHz = 800;
constexpr int kFullListTicks = 1;

// Short lines of two pixels just outside the drawing area, one for every
// column along the top and bottom and one for every row along both sides.
void drawEdgeTicks(pc::Screen& screen) {
  for (int x = kLeftmostX; x <= kRightmostX; x += 16) {
    screen.drawLine(x, 2, x, 3, 1);
    screen.drawLine(x, 190, x, 189, 1);
  }
  for (int y = kTopY; y <= kBottomY; y += 8) {
    screen.drawLine(2, y, 3, y, 1);
    screen.drawLine(629, y, 630, y, 1);
  }
}

void moveCursor(BuilderState& s, pc::Screen& screen, int x, int y, bool layTrack) {
  screen.xorBitmap(s.cursorX, s.cursorY, kCursorImage);
  if (layTrack) screen.drawLine(s.cursorX, s.cursorY, x, y, 1);
  screen.xorBitmap(x, y, kCursorImage);
  s.cursorX = static_cast<int16_t>(x);
  s.cursorY = static_cast<int16_t>(y);
}

void makeMove(BuilderState& s, pc::Pc& pc, traxel::CellDirection d) {
  const int dx = 16 * traxel::columnStep[d];
  const int dy = 8 * traxel::rowStep[d];
  const int x = s.cursorX + dx;
  const int y = s.cursorY + dy;
  if (x < kLeftmostX || x > kRightmostX || y < kTopY || y > kBottomY) return;
  if (s.moveCount >= kMoveCapacity) {
    // The list is full: the move is refused and nothing else changes.
    pc.beep(kFullListHz, kFullListTicks);
    return;
  }
  SketchMove& move = s.moves[s.moveCount];
  move.dx = static_cast<int16_t>(dx);
  move.dy = static_cast<int16_t>(dy);
  move.pen = s.pen;
  move.direction = d;
  ++s.moveCount;
  moveCursor(s, pc.screen(), x, y, s.pen == 1);
}

// Takes back the last move. The black line follows the move's own line,
// from its start to its end, so it removes exactly the pixels the move drew;
// it is drawn for a pen-up move too, and blanks whatever track lies there.
void takeBackMove(BuilderState& s, pc::Pc& pc) {
  if (s.moveCount == 0) return;
  --s.moveCount;
  const SketchMove& move = s.moves[s.moveCount];
  const int x = s.cursorX - move.dx;
  const int y = s.cursorY - move.dy;
  s.pen = move.pen;
  pc::Screen& screen = pc.screen();
  screen.xorBitmap(s.cursorX, s.cursorY, kCursorImage);
  screen.drawLine(x, y, s.cursorX, s.cursorY, 0);
  screen.xorBitmap(x, y, kCursorImage);
  s.cursorX = static_cast<int16_t>(x);
  s.cursorY = static_cast<int16_t>(y);
}

// Esc: the builder ends at once. The route file is closed with nothing
// written to it, and the screen is left as it is.
[[noreturn]] void stopBuilder(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.newLine();
  screen.print(kStopNote);
  screen.newLine();
  pc.files().close(s.routeFile);
  pc.exit(pc::kExitNormal);
}

}  // namespace

void runSketchEditor(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.setKeyLabelLine(false);
  screen.setMode(pc::video::graphics640);
  drawEdgeTicks(screen);
  s.cursorX = kLeftmostX;
  s.cursorY = kTopY;
  screen.xorBitmap(s.cursorX, s.cursorY, kCursorImage);

  for (;;) {
    const pc::Key key = pc.waitKey();
    if (key.ch == ':') return;  // the cursor stays; the conversion clears the screen
    if (key.ch == 'U') {
      s.pen = 0;
    } else if (key.ch == 'D') {
      s.pen = 1;
    } else if (key.ch == 'E' || (key.ch == 0 && key.scan == pc::scan::kp5)) {
      takeBackMove(s, pc);
    } else if (key.ch == pc::ascii::esc) {
      stopBuilder(s, pc);
    } else if (key.ch == 0) {
      const traxel::CellDirection d = directionOfKeypadCode(key.scan);
      if (d != 0) makeMove(s, pc, d);
    }
  }
}

}  // namespace builder
