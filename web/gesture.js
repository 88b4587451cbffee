// A finger on the PC's screen as the keys the programs already take, in
// plain functions that node's tests import: which cell of the builder's
// lattice a point of the screen is, the cells a drag passes, the keypad
// keys of a path between two cells (one key a cell, straight and diagonal
// moves), the cell with track nearest a tap, the switch nearest a tap, and
// where a switch's label goes beside it.
//
// Points of the screen are CSS pixels from the top-left corner of the
// screen's box, whose size is box = { width, height }; the PC's screen is
// 640 x 200 pixels stretched over it.

export const SCREEN_WIDTH = 640;
export const SCREEN_HEIGHT = 200;
// The builder's lattice: cell (column, row), columns 1..40 and rows 1..24,
// has the pixel point (4 + 16 (column - 1), 4 + 8 (row - 1)).
export const COLUMNS = 40;
export const ROWS = 24;
const FIRST_X = 4;
const FIRST_Y = 4;
const CELL_WIDTH = 16;
const CELL_HEIGHT = 8;

// A finger that moves less than this (CSS pixels) from where it came down
// still taps; a drag starts beyond it.
export const TAP_SLOP = 8;
// How far past the middle between two cells a drag must go before it
// leaves a cell (a fraction of a cell): a finger that runs along a line of
// cells wavers without stepping off it.
export const DRAG_HOLD = 0.3;

// The builder's eight directions, from its own table as the WebAssembly
// gives it (traxel_builder_direction_keys): a line "direction scan
// columnStep rowStep" each. [{ direction, scan, column, row }].
export function readDirections(text) {
  const out = [];
  for (const line of text.split('\n')) {
    const words = line.trim().split(/\s+/).map(Number);
    if (words.length === 4 && words.every(Number.isInteger)) {
      out.push({ direction: words[0], scan: words[1], column: words[2], row: words[3] });
    }
  }
  return out;
}

// A point of the screen's box in the PC's pixels (fractional).
export function pcPoint(point, box) {
  return { x: (point.x * SCREEN_WIDTH) / box.width, y: (point.y * SCREEN_HEIGHT) / box.height };
}

// A pixel point of the PC (its middle) as a point of the screen's box.
export function boxPoint(x, y, box) {
  return { x: ((x + 0.5) * box.width) / SCREEN_WIDTH, y: ((y + 0.5) * box.height) / SCREEN_HEIGHT };
}

// A cell's pixel point.
export function cellPixel(cell) {
  return { x: FIRST_X + CELL_WIDTH * (cell.column - 1), y: FIRST_Y + CELL_HEIGHT * (cell.row - 1) };
}

// Where a point of the PC's screen lies on the lattice, in cells
// (fractional: 1 is the first cell's point).
function latticeAt(p) {
  return { column: (p.x - FIRST_X) / CELL_WIDTH + 1, row: (p.y - FIRST_Y) / CELL_HEIGHT + 1 };
}

const clamp = (v, low, high) => Math.min(high, Math.max(low, v));

// The cell nearest a point of the box (always a cell of the lattice).
export function cellAt(point, box) {
  const at = latticeAt(pcPoint(point, box));
  return { column: clamp(Math.round(at.column), 1, COLUMNS), row: clamp(Math.round(at.row), 1, ROWS) };
}

// The cell a drag at this point stands on, having stood on `from`: it
// leaves from's column or row only once the point is more than half a cell
// and `hold` beyond it on that axis, and then takes the nearest cell on both
// axes (a finger running along a line of cells wavers without stepping off
// it; one running along a diagonal steps diagonally).
export function followCell(from, point, box, hold = DRAG_HOLD) {
  const at = latticeAt(pcPoint(point, box));
  if (Math.abs(at.column - from.column) <= 0.5 + hold && Math.abs(at.row - from.row) <= 0.5 + hold) return from;
  const axis = (value, was, last) => (Math.abs(value - was) <= 0.5 ? was : clamp(Math.round(value), 1, last));
  return { column: axis(at.column, from.column, COLUMNS), row: axis(at.row, from.row, ROWS) };
}

function inside(point, box) {
  return point.x >= 0 && point.y >= 0 && point.x < box.width && point.y < box.height;
}

// Where the line from a (inside the box) to b (outside it) crosses the
// box's edge, just inside it.
function edgePoint(a, b, box) {
  let t = 1;
  const limit = (from, to, low, high) => {
    if (to < low) t = Math.min(t, (low - from) / (to - from));
    if (to > high) t = Math.min(t, (high - from) / (to - from));
  };
  limit(a.x, b.x, 0, box.width - 0.01);
  limit(a.y, b.y, 0, box.height - 0.01);
  return { x: clamp(a.x + (b.x - a.x) * t, 0, box.width - 0.01), y: clamp(a.y + (b.y - a.y) * t, 0, box.height - 0.01) };
}

const sameCell = (a, b) => a.column === b.column && a.row === b.row;

// The cells a finger's points pass (points[0] where it came down), each
// one on from the last: the first is the cell under the first point; the
// finger must move TAP_SLOP from there before a drag starts; a drag
// follows the finger from cell to cell (see followCell) and stops where it
// leaves the screen, at the cell on the screen's edge where it crossed.
// A first point off the screen gives no cells.
export function dragCells(points, box, hold = DRAG_HOLD) {
  if (points.length === 0 || !inside(points[0], box)) return [];
  const cells = [cellAt(points[0], box)];
  let dragging = false;
  let last = points[0];
  for (const point of points.slice(1)) {
    if (!dragging && Math.hypot(point.x - points[0].x, point.y - points[0].y) < TAP_SLOP) continue;
    dragging = true;
    const out = !inside(point, box);
    const at = out ? edgePoint(last, point, box) : point;
    const cell = followCell(cells[cells.length - 1], at, box, out ? 0 : hold);
    if (!sameCell(cell, cells[cells.length - 1])) cells.push(cell);
    if (out) break;
    last = point;
  }
  return cells;
}

// The directions (1 to 8, as the builder numbers them) of a path from one
// cell to another, one a cell: diagonal moves while both the column and the
// row are still to change, then straight ones, as a key script of the
// builder draws a line and a bend.
export function pathDirections(from, to, directions) {
  const out = [];
  let column = from.column;
  let row = from.row;
  while (column !== to.column || row !== to.row) {
    const dc = Math.sign(to.column - column);
    const dr = Math.sign(to.row - row);
    const d = directions.find((entry) => entry.column === dc && entry.row === dr);
    if (!d) throw new Error(`no direction ${dc},${dr} in the builder's table`);
    out.push(d.direction);
    column += dc;
    row += dr;
  }
  return out;
}

// The keys ([character code, scan code]) of a path through cells, from the
// cell `from`: the keypad key of each move.
export function pathKeys(from, cells, directions) {
  const keys = [];
  let at = from;
  for (const cell of cells) {
    for (const direction of pathDirections(at, cell, directions)) {
      keys.push([0, directions.find((entry) => entry.direction === direction).scan]);
    }
    at = cell;
  }
  return keys;
}

// Whether the cell has track, from the rows of the builder's view (a number
// a row, rows 1 to 24, bit column - 1 for a column).
export function hasTrack(track, cell) {
  const row = track[cell.row - 1] || 0;
  return Math.floor(row / 2 ** (cell.column - 1)) % 2 === 1;
}

// Placing trains: the cell with track nearest a tap within `reach` CSS
// pixels of it (from the tap to the cell's point), else the cell under it.
export function trackCellNear(point, box, track, reach) {
  const under = cellAt(point, box);
  let best = null;
  let bestDistance = Infinity;
  const span = 3;  // cells either side: more than any reach a finger needs at a phone's size
  for (let row = under.row - span; row <= under.row + span; row++) {
    for (let column = under.column - span; column <= under.column + span; column++) {
      if (row < 1 || row > ROWS || column < 1 || column > COLUMNS) continue;
      const cell = { column, row };
      if (!hasTrack(track, cell)) continue;
      const p = cellPixel(cell);
      const at = boxPoint(p.x, p.y, box);
      const distance = Math.hypot(at.x - point.x, at.y - point.y);
      if (distance < bestDistance) {
        best = cell;
        bestDistance = distance;
      }
    }
  }
  return best !== null && bestDistance <= reach ? best : under;
}

// The arrow of a heading (1 east, clockwise).
export function headingArrow(heading) { return '→↘↓↙←↖↑↗'[heading - 1] || ''; }

// Where a switch's label goes on the box: { x, y } its middle. Beside the
// switch's point, the way the runner put its own glyph (where it found room
// between the routes), at least `away` CSS pixels from the point so that
// the label leaves the switch itself in sight. A switch whose glyph the
// runner did not draw gets its label above and to the left.
export function labelPlace(sw, box, away) {
  const point = boxPoint(sw.x, sw.y, box);
  let towards = { x: -1, y: -1 };
  if (sw.glyph) {
    const glyph = boxPoint(sw.glyph.x + 2, sw.glyph.y + 2, box);
    towards = { x: glyph.x - point.x, y: glyph.y - point.y };
  }
  const length = Math.hypot(towards.x, towards.y) || 1;
  const distance = Math.max(away, length);
  return { x: point.x + (towards.x / length) * distance, y: point.y + (towards.y / length) * distance };
}

// The switch a tap throws: the one whose point or label is nearest the tap,
// within `reach` CSS pixels; null when none is.
export function switchNear(point, switches, box, reach, away) {
  let best = null;
  let bestDistance = Infinity;
  for (const sw of switches) {
    const at = boxPoint(sw.x, sw.y, box);
    const label = labelPlace(sw, box, away);
    const distance = Math.min(Math.hypot(at.x - point.x, at.y - point.y),
                              Math.hypot(label.x - point.x, label.y - point.y));
    if (distance < bestDistance) {
      best = sw;
      bestDistance = distance;
    }
  }
  return bestDistance <= reach ? best : null;
}
