// Keys the programs took and did nothing with, told from their views
// before and after, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { whyRefused } from '../../../web/refusal.js';

const cell = (column, row) => ({ column, row });
const sketch = (column, row, moves) => ({ program: 'builder', phase: 'sketch', pen: 1, moves, cursor: cell(column, row) });
const placing = (cursor, placed, placement = 'fits') => ({
  program: 'builder', phase: 'placing', pen: 0, moves: 0, cursor, selected: 1, placement,
  placed: [null, null, null, null, null].map((none, i) => placed[i + 1] || none),
});
const running = (trains, thrown) => ({
  program: 'runner', phase: 'running', route: 'YARD', trains,
  switches: [{ key: 'A', x: 68, y: 36, thrown }, { key: '/', x: 100, y: 40, thrown: 0 }],
});

test('a key that did nothing is told, with why; a key that did its work, or means nothing there, is not', () => {
  // [what, key, before, after, the words or null]
  const cases = [
    ['a move', 'Right', sketch(1, 1, 0), sketch(2, 1, 1), null],
    ['a move off the lattice', 'Left', sketch(1, 1, 3), sketch(1, 1, 3), /edge of the lattice/],
    ['a move back to where the cursor was is a move', 'Up', sketch(5, 5, 3), sketch(5, 4, 4), null],
    ['a move with the move list full', 'Right', sketch(5, 5, 2004), sketch(5, 5, 2004), /no more moves/],
    ['a key the sketch ignores', 'X', sketch(5, 5, 3), sketch(5, 5, 3), null],
    ['the placement cursor at the edge', 'Down', placing(cell(3, 24), {}), placing(cell(3, 24), {}), /edge/],
    ['a train placed', '2', placing(cell(5, 5), {}), placing(cell(5, 5), { 2: cell(5, 5) }, 'noRoom'), null],
    ['a train moved to the cursor', '1', placing(cell(9, 5), { 1: cell(5, 5) }),
     placing(cell(9, 5), { 1: cell(9, 5) }, 'noRoom'), null],
    ['no track at the cursor', '3', placing(cell(5, 7), {}), placing(cell(5, 7), {}, 'noTrack'), /Train 3 needs track/],
    ['no room for the train', '5', placing(cell(5, 5), {}), placing(cell(5, 5), {}, 'noRoom'), /Train 5 does not fit/],
    ['a train that stays where it was', '4', placing(cell(8, 2), { 4: cell(3, 3) }),
     placing(cell(8, 2), { 4: cell(3, 3) }, 'noRoom'), /Train 4 does not fit/],
    ['the same train key again on its own cell', '1', placing(cell(5, 5), { 1: cell(5, 5) }),
     placing(cell(5, 5), { 1: cell(5, 5) }, 'noRoom'), /stands here already/],
    ['a faster key', 'F3', running([1, 2, null, null, null], 0), running([1, 3, null, null, null], 0), null],
    ['a faster key at the top speed', 'F3', running([1, 3, null, null, null], 0), running([1, 3, null, null, null], 0),
     /Train 2 runs at its top speed\./],
    ['a slower key at the top speed backwards', 'F2', running([-3, 0, null, null, null], 0),
     running([-3, 0, null, null, null], 0), /Train 1 runs at its top speed backwards/],
    ['the key of a train not on the layout', 'F9', running([1, 2, null, null, null], 0),
     running([1, 2, null, null, null], 0), null],
    ['a switch thrown', 'A', running([0, 0, null, null, null], 0), running([0, 0, null, null, null], 1), null],
    ['a switch thrown by its lower-case key', 'a', running([0, 0, null, null, null], 1),
     running([0, 0, null, null, null], 0), null],
    ['a switch a train stands across', 'A', running([0, 0, null, null, null], 1), running([0, 0, null, null, null], 1),
     /Switch A stays as it is/],
    ['a switch with a sign for its key', '/', running([0, 0, null, null, null], 0),
     running([0, 0, null, null, null], 0), /Switch \/ stays/],
    ['a letter of no switch', 'Q', running([0, 0, null, null, null], 0), running([0, 0, null, null, null], 0), null],
    ['a key that changed the phase', 'Esc', running([0, 0, null, null, null], 0),
     { program: 'runner', phase: 'menu', route: 'YARD' }, null],
  ];
  for (const [what, key, before, after, words] of cases) {
    const why = whyRefused(key, before, after);
    if (words === null) assert.equal(why, null, what);
    else assert.match(why || '', words, what);
  }
});
