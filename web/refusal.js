// A key the program took and did nothing with, told from the programs'
// views before and after it, in a person's words: the page shows it as a
// short flash and a vibration (the programs themselves stay silent). A
// plain function that node's tests import.

// The keypad's keys and the step each makes on the builder's lattice.
const STEPS = { Right: [1, 0], PgDn: [1, 1], Down: [0, 1], End: [-1, 1], Left: [-1, 0], Home: [-1, -1], Up: [0, -1], PgUp: [1, -1] };

const sameCell = (a, b) => a !== null && b !== null && a !== undefined && b !== undefined &&
  a.column === b.column && a.row === b.row;

// Why the key `name` (a name of the key table, or a character) did nothing,
// taken with the program in the view `before` and leaving it in `after`;
// null when it did what it is for, or when the key means nothing here (the
// programs ignore such keys, as they should).
export function whyRefused(name, before, after) {
  if (!before || !after || before.program !== after.program || before.phase !== after.phase) return null;
  if (after.program === 'builder') return builderRefusal(name, before, after);
  if (after.program === 'runner') return runnerRefusal(name, before, after);
  return null;
}

function builderRefusal(name, before, after) {
  if (name in STEPS && (after.phase === 'sketch' || after.phase === 'placing')) {
    if (!sameCell(before.cursor, after.cursor) || before.moves !== after.moves || !after.cursor) return null;
    const column = after.cursor.column + STEPS[name][0];
    const row = after.cursor.row + STEPS[name][1];
    if (column < 1 || column > 40 || row < 1 || row > 24) return 'The cursor is at the edge of the lattice.';
    return 'The sketch holds no more moves.';
  }
  if (after.phase !== 'placing' || !/^[1-5]$/.test(name)) return null;
  const train = Number(name);
  const was = before.placed ? before.placed[train - 1] : null;
  const now = after.placed ? after.placed[train - 1] : null;
  if (sameCell(now, after.cursor) && !sameCell(was, before.cursor)) return null;
  if (sameCell(was, before.cursor)) return `Train ${train} stands here already.`;
  if (after.placement === 'noTrack') return `Train ${train} needs track: there is none at the cursor.`;
  return `Train ${train} does not fit here: it needs a straight run of free track from the cursor.`;
}

function runnerRefusal(name, before, after) {
  if (after.phase !== 'running') return null;
  const fn = /^F(\d+)$/.exec(name);
  if (fn) {
    const n = Number(fn[1]);
    const train = Math.ceil(n / 2);
    const speedBefore = before.trains ? before.trains[train - 1] : null;
    const speedAfter = after.trains ? after.trains[train - 1] : null;
    if (speedBefore === null || speedBefore === undefined || speedAfter !== speedBefore) return null;
    return n % 2 === 1 ? `Train ${train} runs at its top speed.` : `Train ${train} runs at its top speed backwards.`;
  }
  const swBefore = (before.switches || []).find((sw) => sw.key === name.toUpperCase());
  const swAfter = (after.switches || []).find((sw) => sw.key === name.toUpperCase());
  if (!swBefore || !swAfter || swBefore.thrown !== swAfter.thrown) return null;
  return `Switch ${swAfter.key} stays as it is: a train stands across it.`;
}
