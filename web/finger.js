// The PC's screen answers a finger (or a stylus; the mouse keeps the
// screen for the keyboard's focus), always by sending the keys the programs
// already take:
// - where the program waits for any key (the builder's title), or the page
//   for one to go back after a program ended, a tap goes on;
// - sketching, a tap or a drag moves the cursor to the cell under the
//   finger by the keypad keys of a path of straight and diagonal moves, one
//   key a cell, with the pen as it is set; a drag follows the finger and
//   stops where it leaves the screen;
// - placing trains, a tap moves the cursor to the cell with track nearest
//   the finger (or the cell under it, with no track near) by keys;
// - while trains run, a tap on or near a switch (its point or its label)
//   throws it, by its key.
// Where the cursor stands is known from the builder's view whenever the
// program has taken every key sent and has nothing to do, and from the
// finger's own keys meanwhile; after another key that can move it (a keypad
// button, the keyboard) the finger keeps the cells it reaches until the
// program has taken that key, then moves the cursor through them.
import { dragCells, pathKeys, readDirections, switchNear, trackCellNear } from './gesture.js';
import { LABEL_AWAY } from './overlay.js';

// How far from a switch's point or label a tap still throws it, and how far
// from a cell with track a tap still finds it, in CSS pixels: about a
// fingertip's half width.
const SWITCH_REACH = 28;
const TRACK_REACH = 22;

const sameCell = (a, b) => a && b && a.column === b.column && a.row === b.row;

// page: { state() (the page's: running, ended, ...), view() (the program's),
// keysWaiting() (keys sent that the program has not taken), pushKeys(keys)
// (as [character code, scan code], all of them, however many), goOn() (a
// tap where any key goes on), throwSwitch(sw), swallowClick() (the click
// the browser makes of this press lands nowhere) }.
export function createFinger(canvas, page) {
  let directions = [];
  let cursor = null;  // the cell the cursor stands on once the keys sent are taken; null: not known now
  let waiting = [];   // cells the finger reached while the cursor was not known
  let stroke = null;  // the finger down: { id, mode, box, points, sent, last }

  function moveThrough(cells) {
    if (cells.length === 0) return;
    if (cursor === null) {
      waiting.push(...cells);
      return;
    }
    const keys = pathKeys(cursor, cells, directions);
    cursor = cells[cells.length - 1];
    if (keys.length > 0) page.pushKeys(keys);
  }

  function modeOf(view) {
    const state = page.state();
    if (state === 'ended') return 'goOn';
    if (state !== 'running' || !view) return null;
    if (view.program === 'builder') {
      if (view.phase === 'title') return 'goOn';
      if (view.phase === 'sketch' || view.phase === 'placing') return view.phase;
    }
    if (view.program === 'runner' && view.phase === 'running') return 'switch';
    return null;
  }

  function pointOf(event, box) { return { x: event.clientX - box.left, y: event.clientY - box.top }; }

  function follow() {
    const view = page.view();
    if (stroke.mode === 'sketch') {
      const cells = dragCells(stroke.points, stroke.box);
      moveThrough(cells.slice(stroke.sent));
      stroke.sent = cells.length;
      return;
    }
    // Placing trains: the cursor goes to the track cell nearest the finger.
    const point = stroke.points[stroke.points.length - 1];
    if (point.x < 0 || point.y < 0 || point.x >= stroke.box.width || point.y >= stroke.box.height) return;
    const cell = trackCellNear(point, stroke.box, view.track || [], TRACK_REACH);
    if (sameCell(cell, stroke.last)) return;
    stroke.last = cell;
    moveThrough([cell]);
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' || !event.isPrimary) return;
    const view = page.view();
    const mode = modeOf(view);
    if (mode === null) return;
    event.preventDefault();
    page.swallowClick();
    if (mode === 'goOn') {
      page.goOn();
      return;
    }
    const rect = canvas.getBoundingClientRect();
    const box = { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
    if (mode === 'switch') {
      const sw = switchNear(pointOf(event, box), view.switches || [], box, SWITCH_REACH, LABEL_AWAY);
      if (sw) page.throwSwitch(sw);
      return;
    }
    try { canvas.setPointerCapture(event.pointerId); } catch (error) { /* the finger is gone already */ }
    stroke = { id: event.pointerId, mode, box, points: [pointOf(event, box)], sent: 0, last: null };
    follow();
  });

  canvas.addEventListener('pointermove', (event) => {
    if (!stroke || event.pointerId !== stroke.id) return;
    event.preventDefault();
    const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    for (const move of moves.length > 0 ? moves : [event]) stroke.points.push(pointOf(move, stroke.box));
    follow();
  });

  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => {
      if (stroke && event.pointerId === stroke.id) stroke = null;
    });
  }

  return {
    // The builder's direction table (traxel_builder_direction_keys).
    setDirections(text) { directions = readDirections(text); },
    // The program's view: where the cursor is, once every key sent is taken.
    sync(view) {
      if (page.keysWaiting() > 0) return;
      cursor = view && view.cursor ? { column: view.cursor.column, row: view.cursor.row } : null;
      if (cursor !== null && waiting.length > 0) {
        const cells = waiting;
        waiting = [];
        moveThrough(cells);
      }
    },
    // A key from elsewhere (a button, the keyboard): when it can move the
    // cursor (a keypad key, E, ":", Esc), where the cursor is is not known
    // until the program has taken it.
    otherKey(ch) {
      if (ch === 0 || ch === 27 || ch === 58 || ch === 69) cursor = null;
    },
    // A program starts or ends.
    reset() {
      cursor = null;
      waiting = [];
      stroke = null;
    },
  };
}
