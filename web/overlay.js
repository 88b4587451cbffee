// What a finger needs to see on the PC's screen, drawn by the page on an
// element over the canvas, never into the PC's screen (a snapshot stays
// the PC's own): a marker on the builder's cursor cell that shows the pen,
// the numbers of the trains placed, each switch's letter as a label
// readable at a phone's size, and a short flash (with a vibration where the
// device has one) with a few words for a key the program refused or a beep.
// Positions are kept as fractions of the screen, so the overlay follows the
// screen's size by itself; only the switch labels, which keep a distance
// in CSS pixels from their switch, are placed again when the screen's size
// changes.
import { $, element } from './dom.js';
import { SCREEN_HEIGHT, SCREEN_WIDTH, cellPixel, labelPlace } from './gesture.js';

// How far a switch's label stays from the switch's point, in CSS pixels.
export const LABEL_AWAY = 24;

function percentX(x) { return `${((x + 0.5) * 100) / SCREEN_WIDTH}%`; }
function percentY(y) { return `${((y + 0.5) * 100) / SCREEN_HEIGHT}%`; }

export function createOverlay(canvas) {
  const box = $('overlay');
  const marks = element('div', 'marks');
  const marker = element('div', 'marker');
  const tag = element('span', 'tag');
  marker.append(tag);
  marks.setAttribute('aria-hidden', 'true');
  marker.setAttribute('aria-hidden', 'true');
  const flash = element('div', 'flash');
  const toast = element('p', 'toast');
  toast.setAttribute('role', 'status');
  box.append(marks, marker, flash, toast);
  marker.hidden = true;
  flash.hidden = true;
  toast.hidden = true;
  flash.addEventListener('animationend', () => { flash.hidden = true; });

  let view = {};
  let switchesKey = '';
  let toastTimer = 0;

  function screenBox() { return { width: canvas.clientWidth, height: canvas.clientHeight }; }

  function placeMarker() {
    const cursor = view.program === 'builder' && (view.phase === 'sketch' || view.phase === 'placing') ? view.cursor : null;
    marker.hidden = !cursor;
    if (!cursor) return;
    const p = cellPixel(cursor);
    marker.style.left = percentX(p.x);
    marker.style.top = percentY(p.y);
    const sketching = view.phase === 'sketch';
    marker.classList.toggle('pen-down', sketching && view.pen === 1);
    marker.classList.toggle('pen-up', sketching && view.pen !== 1);
    marker.classList.toggle('placing', !sketching);
    // The tag stays on the screen: below the cursor near the top, to its
    // left near the right-hand edge.
    marker.classList.toggle('near-top', cursor.row <= 3);
    marker.classList.toggle('near-right', cursor.column >= 33);
    tag.textContent = sketching ? (view.pen === 1 ? 'pen down' : 'pen up') : '';
    tag.hidden = !sketching;
  }

  // The trains placed: each one's number beside its lead car.
  function trainMarks() {
    const out = [];
    (view.placed || []).forEach((cell, i) => {
      if (!cell) return;
      const p = cellPixel(cell);
      const mark = element('span', 'train-mark', String(i + 1));
      mark.style.left = percentX(p.x);
      mark.style.top = percentY(p.y);
      out.push(mark);
    });
    return out;
  }

  function switchLabels() {
    const size = screenBox();
    if (size.width === 0) return [];
    return (view.switches || []).map((sw) => {
      const at = labelPlace(sw, size, LABEL_AWAY);
      const label = element('span', 'switch-label', sw.key);
      label.dataset.key = sw.key;
      label.style.left = `${(at.x * 100) / size.width}%`;
      label.style.top = `${(at.y * 100) / size.height}%`;
      return label;
    });
  }

  function drawMarks() {
    if (view.program === 'builder' && view.phase === 'placing') {
      marks.replaceChildren(...trainMarks());
      switchesKey = '';
    } else if (view.program === 'runner' && view.phase === 'running') {
      const key = (view.switches || []).map((sw) => `${sw.key}${sw.x},${sw.y}`).join(' ');
      if (key === switchesKey) return;
      switchesKey = key;
      marks.replaceChildren(...switchLabels());
    } else {
      switchesKey = '';
      marks.replaceChildren();
    }
  }

  return {
    // What the program shows now (its view).
    update(next) {
      view = next || {};
      placeMarker();
      drawMarks();
    },
    // The screen changed its size: the labels are placed again.
    fit() {
      switchesKey = '';
      drawMarks();
    },
    clear() {
      view = {};
      placeMarker();
      drawMarks();
      toast.hidden = true;
    },
    // A key refused, or the program's beep: a short flash over the screen,
    // a vibration where the device has one, and the words, when there are
    // any, for a moment.
    refuse(words) {
      flash.hidden = false;
      flash.classList.remove('on');
      void flash.offsetWidth;  // starts the flash's animation again
      flash.classList.add('on');
      if (navigator.vibrate) {
        try { navigator.vibrate(60); } catch (error) { /* no vibration: the flash is enough */ }
      }
      if (words) {
        toast.textContent = words;
        toast.hidden = false;
        clearTimeout(toastTimer);
        toastTimer = setTimeout(() => { toast.hidden = true; }, 2500);
      }
    },
    // On and off (the page's tests compare the screen with and without).
    set shown(on) { box.hidden = !on; },
    get shown() { return !box.hidden; },
  };
}
