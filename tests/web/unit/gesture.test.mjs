// A finger on the PC's screen without a browser: taps and drags on the
// builder's lattice as the keypad keys they send, written as key scripts
// and read with the programs' own key-script parser; the cell with track
// nearest a tap; the switch a tap throws and where its label goes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import {
  TAP_SLOP, boxPoint, cellAt, cellPixel, dragCells, headingArrow, labelPlace, pathKeys, readDirections,
  switchNear, trackCellNear,
} from '../../../web/gesture.js';

// The builder's directions as traxel_builder_direction_keys gives them:
// direction, the keypad key's scan code, the column and row steps.
const DIRECTIONS = readDirections('1 77 1 0\n2 81 1 1\n3 80 0 1\n4 79 -1 1\n5 75 -1 0\n6 71 -1 -1\n7 72 0 -1\n8 73 1 -1\n');

// The keys of a key script, as the programs read it.
function scriptKeys(script) {
  if (script === '') return [];
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'traxel-gesture-'));
  try {
    const file = path.join(folder, 'drag.keys');
    fs.writeFileSync(file, script);
    return execFileSync(process.env.TRAXEL_KEY_SCRIPT_ITEMS, [file], { encoding: 'utf8' })
      .split('\n').filter((line) => line !== '').map((line) => JSON.parse(line).key);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const repeat = (key, n) => key.repeat(n);

// A 400 x 300 box: a cell is 10 CSS pixels wide and 12 high.
const BOX = { width: 400, height: 300 };

// The point of a cell on the box, moved by (dx, dy) CSS pixels.
function at(column, row, dx = 0, dy = 0) {
  const p = cellPixel({ column, row });
  const q = boxPoint(p.x, p.y, BOX);
  return { x: q.x + dx, y: q.y + dy };
}

// A finger's points from waypoint to waypoint, every 2 CSS pixels, as a
// browser reports a slow drag; coarse: the waypoints alone.
function stroke(waypoints, coarse = false) {
  if (coarse) return waypoints;
  const points = [waypoints[0]];
  for (let i = 1; i < waypoints.length; i++) {
    const [a, b] = [waypoints[i - 1], waypoints[i]];
    const steps = Math.max(1, Math.ceil(Math.hypot(b.x - a.x, b.y - a.y) / 2));
    for (let s = 1; s <= steps; s++) points.push({ x: a.x + ((b.x - a.x) * s) / steps, y: a.y + ((b.y - a.y) * s) / steps });
  }
  return points;
}

// A wavering line: each point moved up and down by `by` pixels in turn.
const waver = (points, by) => points.map((p, i) => ({ x: p.x, y: p.y + (i % 2 === 0 ? by : -by) }));

describe('taps and drags as keys', () => {
  // [name, the cursor's cell, the finger's points, the key script they must send]
  const DRAGS = [
    ['a tap on the cursor\'s own cell', [4, 4], [at(4, 4, 3, -4)], ''],
    ['a tap elsewhere: diagonal moves first, then straight ones', [1, 1], [at(5, 3)],
     '<PgDn><PgDn><Right><Right>'],
    ['a tap up and to the left', [20, 12], [at(10, 9)], '<Home><Home><Home><Left><Left><Left><Left><Left><Left><Left>'],
    ['a finger that wavers less than the slop still taps', [1, 1], [at(3, 1), at(3, 1, TAP_SLOP - 1, 0), at(3, 1, 0, 5)],
     '<Right><Right>'],
    ['a straight drag east', [2, 2], stroke([at(2, 2), at(8, 2)]), repeat('<Right>', 6)],
    ['a straight drag east that wavers by a third of a cell stays on its row', [2, 2],
     waver(stroke([at(2, 2), at(12, 2)]), 4), repeat('<Right>', 10)],
    ['a straight drag north', [7, 20], stroke([at(7, 20), at(7, 11)]), repeat('<Up>', 9)],
    ['a diagonal drag', [3, 3], stroke([at(3, 3), at(9, 9)]), repeat('<PgDn>', 6)],
    ['a diagonal drag up and to the left', [30, 20], stroke([at(30, 20), at(25, 15)]), repeat('<Home>', 5)],
    ['a drag that starts away from the cursor goes there first', [1, 1], stroke([at(3, 2), at(6, 2)]),
     '<PgDn><Right><Right><Right><Right>'],
    ['a bent drag: east, then south', [2, 2], stroke([at(2, 2), at(7, 2), at(7, 5)]),
     repeat('<Right>', 5) + repeat('<Down>', 3)],
    ['a bent drag: south-east, then east, then north-east', [5, 5], stroke([at(5, 5), at(8, 8), at(12, 8), at(14, 6)]),
     repeat('<PgDn>', 3) + repeat('<Right>', 4) + repeat('<PgUp>', 2)],
    ['a bent drag reported coarsely: its corners alone', [2, 2], stroke([at(2, 2), at(7, 2), at(7, 5)], true),
     repeat('<Right>', 5) + repeat('<Down>', 3)],
    ['a drag there and back', [10, 10], stroke([at(10, 10), at(13, 10), at(10, 10)]),
     repeat('<Right>', 3) + repeat('<Left>', 3)],
    ['a drag off the east edge stops at the edge', [37, 5], stroke([at(37, 5), { x: 420, y: at(0, 5).y }, { x: 430, y: 200 }]),
     repeat('<Right>', 3)],
    ['a drag off the top edge, reported coarsely, stops on the top row where it crossed', [20, 3],
     [at(20, 3), at(21, 2), { x: at(26, 1).x, y: -30 }], '<PgUp><PgUp><Right>'],
    ['a drag that leaves and comes back sends nothing more', [3, 20],
     stroke([at(3, 20), { x: -20, y: at(0, 20).y }, at(3, 15)]), '<Left><Left>'],
    ['a drag off the south-west corner stops in the corner cell', [3, 22], stroke([at(3, 22), { x: -30, y: 330 }]),
     '<End><End>'],
    ['a finger that comes down off the screen sends nothing', [5, 5], stroke([{ x: -5, y: 100 }, at(8, 8)]), ''],
  ];
  for (const [name, [column, row], points, script] of DRAGS) {
    test(name, () => {
      const keys = pathKeys({ column, row }, dragCells(points, BOX), DIRECTIONS);
      assert.deepEqual(keys, scriptKeys(script));
    });
  }

  test('every point of the screen is a cell of the lattice, the corners the corner cells', () => {
    const cases = [
      [{ x: 0, y: 0 }, [1, 1]], [{ x: 399.9, y: 299.9 }, [40, 24]], [{ x: 399.9, y: 0 }, [40, 1]],
      [at(17, 9), [17, 9]], [at(17, 9, 4.4, 5), [17, 9]], [at(17, 9, 5.6, 6.5), [18, 10]],
      // The status line under the lattice is its last row.
      [{ x: 200, y: 296 }, [21, 24]],
    ];
    for (const [point, [column, row]] of cases) assert.deepEqual(cellAt(point, BOX), { column, row }, JSON.stringify(point));
  });
});

describe('placing trains: the cell with track nearest a tap', () => {
  // Track on row 10 from column 5 to 15, and on cell (30, 4).
  const track = new Array(24).fill(0);
  for (let column = 5; column <= 15; column++) track[9] += 2 ** (column - 1);
  track[3] = 2 ** 29;

  test('a tap near the track finds it; a tap far from any track is the cell under the finger', () => {
    const cases = [
      [at(8, 10), 20, [8, 10]],      // on the track
      [at(8, 11, 0, 3), 20, [8, 10]], // a row and a bit below it
      [at(4, 10), 20, [5, 10]],      // beside its end
      [at(8, 13), 20, [8, 13]],      // three rows below: out of reach
      [at(8, 12), 10, [8, 12]],      // two rows below, with a short reach
      [at(30, 5), 20, [30, 4]],      // the lone cell
      [at(29.5, 4, 0, 0), 20, [30, 4]],
    ];
    for (const [point, reach, [column, row]] of cases) {
      assert.deepEqual(trackCellNear(point, BOX, track, reach), { column, row }, JSON.stringify([point, reach]));
    }
  });
});

describe('switches', () => {
  // Switch A at (68, 36) with its glyph 12 right and 1 down (a south-east
  // branch off an eastward main line); B at (300, 100) with no glyph.
  const A = { key: 'A', x: 68, y: 36, glyph: { x: 80, y: 37 } };
  const B = { key: 'B', x: 300, y: 100, glyph: null };

  test('a label goes the way the runner put its glyph, far enough from the switch to leave it in sight', () => {
    const point = boxPoint(A.x, A.y, BOX);
    const near = labelPlace(A, BOX, 16);
    assert.ok(near.x > point.x + 10, 'the label is not to the right, where the glyph is');
    assert.ok(Math.abs(Math.hypot(near.x - point.x, near.y - point.y) - 16) < 0.01);
    // On a large screen the glyph itself is further than that.
    const big = { width: 2560, height: 1920 };
    const far = labelPlace(A, big, 16);
    const glyph = boxPoint(A.glyph.x + 2, A.glyph.y + 2, big);
    assert.ok(Math.abs(far.x - glyph.x) < 0.01 && Math.abs(far.y - glyph.y) < 0.01);
    const none = labelPlace(B, BOX, 16);
    const b = boxPoint(B.x, B.y, BOX);
    assert.ok(none.x < b.x && none.y < b.y);
  });

  test('a tap throws the switch whose point or label is nearest, within reach', () => {
    const a = boxPoint(A.x, A.y, BOX);
    const label = labelPlace(A, BOX, 16);
    const b = boxPoint(B.x, B.y, BOX);
    const cases = [
      [a, 'A'], [{ x: a.x - 15, y: a.y + 10 }, 'A'], [label, 'A'], [{ x: label.x + 20, y: label.y }, 'A'],
      [b, 'B'], [{ x: b.x + 30, y: b.y }, null], [{ x: 200, y: 250 }, null],
    ];
    for (const [point, key] of cases) {
      const sw = switchNear(point, [A, B], BOX, 24, 16);
      assert.equal(sw ? sw.key : null, key, JSON.stringify(point));
    }
  });

  test('each heading has its arrow', () => {
    assert.equal([1, 2, 3, 4, 5, 6, 7, 8].map(headingArrow).join(''), '→↘↓↙←↖↑↗');
    assert.equal(headingArrow(0), '');
  });
});
