// The page's side of the web host: the choice of the two programs, the PC's
// screen, its keyboard, speaker and files. The programs and the PC model run
// in the WebAssembly (pc.js); at every wait point they call the object
// traxelPage below, and they sleep there until a tick is due or a key comes,
// so the page uses no processor between the two.
//
// The page's other parts are modules of their own: screen.js (the PC's
// screen on a canvas), files.js (the route files in the browser's storage,
// with their pictures), share.js (layouts shared by link) and controls.js
// (the keys on the screen for touch and pointer, the list of keys, the ring
// that marks a switch), finger.js (the screen answers a finger) and
// overlay.js (what the page draws over the screen: the cursor's marker,
// the switches' labels, the flash of a refused key), said.js (what the
// screen says, for a screen reader).
import { $, element } from './dom.js';
import { KeyTable, pcKey } from './keys.js';
import { linkFor } from './link.js';
import { baseOf, fileOfLine, routeExtension, setRouteExtension } from './names.js';
import * as pc from './pc.js';
import { whyRefused } from './refusal.js';
import { screen } from './screen.js';
import { createControls } from './controls.js';
import { createFiles } from './files.js';
import { createFinger } from './finger.js';
import { createOverlay } from './overlay.js';
import { createShare, isLink } from './share.js';
import { createSaid } from './said.js';
import { createLook } from './look.js';

const params = new URLSearchParams(location.search);
// ?clock=virtual: time moves only as tests ask (see traxel.tick below).
const virtualClock = params.get('clock') === 'virtual';

// The PC's keys, from the programs' own table, read once the PC has started.
let keyTable = new KeyTable();

// ---- The speaker -----------------------------------------------------------

let audio = null;
let audioRest = 0;
async function beep(frequencyHz, lengthMs) {
  if (lengthMs <= 0 || typeof AudioContext === 'undefined') return;
  try {
    if (!audio) audio = new AudioContext();
    if (audio.state !== 'running') await audio.resume();
    if (audio.state !== 'running') return;  // no sound allowed yet: go on
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequencyHz;
    gain.gain.value = 0.06;
    oscillator.connect(gain).connect(audio.destination);
    const start = audio.currentTime;
    oscillator.start(start);
    oscillator.stop(start + lengthMs / 1000);
    // A silent audio context still costs processor time: rest it.
    clearTimeout(audioRest);
    audioRest = setTimeout(() => audio.suspend(), lengthMs + 500);
  } catch (error) {
    // A machine without sound plays nothing and goes on.
  }
}

// ---- The PC's side: called by the host at wait points --------------------------

const pcPage = {
  queue: [],    // input for the host: [kind (0 key, 1 ticks, 2 snap), code, ticks]
  staged: [],   // virtual clock: keys typed since the last release
  leave: false,
  wake: null,
  timer: 0,
  idle: false,
  idleWaiters: [],
  snapWaiters: [],
  events: [],
  firstShowMs: 0,
  busyMs: 0,       // time spent running the PC, between sleeps
  awakeSinceMs: 0,
  view: {},        // what the program waits for, as the PC model tells it
  // A key that went to the program alone while it had nothing to do, with
  // the view it left: once the program has taken it, the page tells
  // whether it did anything (see refusal.js).
  watched: null,   // { key, before }
  crowded: false,  // more than one key went since the program last had nothing to do

  // A key typed or pressed on the page (repeat: the keyboard repeats a
  // key held down); the finger's keys come through pushKeys.
  pushKey(ch, scan, repeat = false) {
    if (this.played) return;  // a run plays: its keys only
    finger.otherKey(ch, scan);
    const item = [0, ch | (scan << 8) | (repeat ? 1 << 16 : 0), 0];
    if (virtualClock) {
      this.staged.push(item);
      return;
    }
    // The host takes them at the program's next wait point, with the
    // type-ahead and repeat rules every host has.
    this.enqueue([item]);
  },

  // The keys of a finger's path, all of them: one gesture, like a key
  // script's line, is never cut by the PC's buffer (the host hands them on
  // as the program takes them).
  pushKeys(keys) {
    if (this.played) return;
    const items = keys.map(([ch, scan]) => [0, ch | (scan << 8), 0]);
    if (virtualClock) this.staged.push(...items);
    else this.enqueue(items);
  },

  enqueue(items) {
    const keys = items.filter(([kind]) => kind === 0);
    if (keys.length > 0) {
      const alone = keys.length === 1 && this.idle && !this.crowded && !this.queue.some(([kind]) => kind === 0);
      this.watched = alone ? { key: [keys[0][1] & 0xff, (keys[0][1] >> 8) & 0xff], before: this.view } : null;
      if (!alone) this.crowded = true;
    }
    this.queue.push(...items);
    this.wakeUp();
  },

  // Keys sent that the program has not taken yet.
  keysWaiting() { return this.queue.length + this.staged.length; },

  // Virtual clock: hands the staged keys to the host, then item.
  release(item) {
    const items = this.staged;
    this.staged = [];
    if (item) items.push(item);
    this.enqueue(items);
  },

  takeInput(heap32, at, capacity) {
    const count = Math.min(capacity, this.queue.length);
    for (let i = 0; i < count; i++) {
      const [kind, code, ticks] = this.queue[i];
      heap32[at + 3 * i] = kind;
      heap32[at + 3 * i + 1] = code;
      heap32[at + 3 * i + 2] = ticks;
    }
    this.queue.splice(0, count);
    return count;
  },

  leaveRequested() { return this.leave; },

  // The host's clock: the page's, or while a run plays, the run's clock,
  // which pauses and goes at the speed asked ({ speed, paused, at: the
  // run's clock at the last change, base: the page's then }).
  played: null,
  now() {
    const p = this.played;
    if (!p) return performance.now();
    return p.paused ? p.at : p.at + (performance.now() - p.base) * p.speed;
  },
  // The page's milliseconds until the host's clock reaches deadline; null
  // while a run is paused.
  msUntil(deadline) {
    const p = this.played;
    if (!p) return Math.max(0, deadline - performance.now());
    return p.paused ? null : Math.max(0, (deadline - this.now()) / p.speed);
  },
  changePlay(change) {
    const p = this.played;
    p.at = this.now();
    p.base = performance.now();
    Object.assign(p, change);
    this.wakeUp();
  },

  sleep(deadlineMs) {
    this.busyMs += performance.now() - this.awakeSinceMs;
    return new Promise((resolve) => {
      if (this.queue.length > 0 || this.leave) {
        this.awakeSinceMs = performance.now();
        resolve();
        return;
      }
      this.wake = resolve;
      if (deadlineMs >= 0) {
        const ms = this.msUntil(deadlineMs);
        if (ms !== null) this.timer = setTimeout(() => this.wakeUp(), ms);
      } else {
        this.idle = true;
        this.tookEveryKey();
        this.settle();
      }
    });
  },

  wakeUp() {
    if (this.timer) {
      clearTimeout(this.timer);
      this.timer = 0;
    }
    this.idle = false;
    const wake = this.wake;
    this.wake = null;
    if (wake) {
      this.awakeSinceMs = performance.now();
      wake();
    }
  },

  settle() {
    const waiters = this.idleWaiters;
    this.idleWaiters = [];
    waiters.forEach((resolve) => resolve());
  },

  // The program has taken every key and has nothing to do: where the
  // builder's cursor is, and whether a key watched did anything.
  tookEveryKey() {
    if (this.keysWaiting() > 0) return;
    finger.sync(this.view);
    const watched = this.watched;
    this.watched = null;
    this.crowded = false;
    if (!watched) return;
    const name = keyTable.nameOf(watched.key);
    const why = name === null ? null : whyRefused(name, watched.before, this.view);
    if (why) overlay.refuse(why);
  },

  show(bits, litColours, unlit, bands, view) {
    if (this.firstShowMs === 0) this.firstShowMs = performance.now();
    screen.show(bits, litColours, unlit, bands);
    this.viewChanged(view);
  },

  viewChanged(view) {
    this.view = view;
    if (view.program) lastView = view;
    controls.update(view);
    overlay.update(view);
  },

  snapshot() {
    const waiter = this.snapWaiters.shift();
    if (waiter) waiter(screen.bits());
  },

  beep(frequencyHz, lengthMs) {
    beep(frequencyHz, lengthMs);
    overlay.refuse();
  },
  filesClosed() { files.save(); },

  logEvent(line) {
    this.events.push(line);
    if (this.events.length > 1000) this.events.splice(0, 500);
  },

  ended(status, message) {
    this.endStatus = status;
    this.endMessage = message;
  },

  announce(line) { said.announce(line); },
  screenText(text) { said.screenText(text); },
};

// The host's own requests, taken at the program's next wait point: the
// screen's words said again (F12), the screen's rows as text.
const READ_AGAIN = 3;
const SCREEN_TEXT = 4;
// How time runs, as the page's buttons set it (real time only).
const TIME = 5;
function askHost(kind) {
  if (state === 'running') pcPage.enqueue([[kind, 0, 0]]);
}

// Sends the key of a name of the key table or of one character, as the
// keyboard would (the on-screen controls use it).
function sendKey(name) {
  const key = keyTable.keyOf(name);
  if (key === null || state !== 'running') return;
  pcPage.pushKey(key[0], key[1]);
}

// ---- The page ----------------------------------------------------------------

// The programs' titles, as their windows show them (from the PC once it
// has started).
const TITLES = { builder: '', runner: '' };
let state = 'loading';  // loading, choice, running, ended, broken
let current = '';
let lastView = {};      // the running program's last view

// The bar's message; plain: only the program's name, which a narrow bar
// leaves out.
function setStatus(text, plain = false) {
  $('status').textContent = text;
  $('status').classList.toggle('plain', plain);
}

// The page's parts. The route files' store opens and, on a first visit,
// the demo routes come in, while the WebAssembly loads.
const files = createFiles({ state: () => state, setStatus, share: (name) => share.offer(name) });
const share = createShare(files, () => showChoice(''), { keys: () => keyTable, watch: (shared) => watchRun(shared) });
const controls = createControls(sendKey, { storedName: (name) => files.storedName(name) });
const overlay = createOverlay(screen.canvas);
const said = createSaid();
const finger = createFinger(screen.canvas, {
  state: () => state,
  view: () => pcPage.view,
  keysWaiting: () => pcPage.keysWaiting(),
  pushKeys: (keys) => pcPage.pushKeys(keys),
  // A tap where any key goes on: the builder's title, or the end of a
  // program that asks for a key to go back.
  goOn() {
    if (state === 'ended') showChoice('');
    else sendKey('Enter');
  },
  throwSwitch(sw) {
    sendKey(sw.key);
    controls.markSwitch(sw);
  },
  swallowClick: () => controls.swallowClick(),
});
screen.onFit = () => {
  controls.placeRing();
  overlay.fit();
};

// The choice; note: what the last program did, and what can follow it
// ({ label, name (its accessible name), run }, a button beside the note).
function showChoice(note, next = null) {
  state = 'choice';
  document.title = 'TRAXEL Railroad';
  document.body.classList.remove('running');
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  $('loading').hidden = true;
  $('machine').hidden = true;
  $('choice').hidden = false;
  const lastRun = $('last-run');
  lastRun.textContent = note || '';
  files.showList();
  $('start-' + (current || 'builder')).focus();
  const nexts = next === null ? [] : [].concat(next).filter(Boolean);
  for (const [i, n] of nexts.entries()) {
    const b = element('button', 'next', n.label);
    b.type = 'button';
    if (n.name) b.setAttribute('aria-label', n.name);
    b.addEventListener('click', n.run);
    lastRun.append(' ', b);
    if (i === 0) b.focus();
  }
  pcPage.settle();
}

// Starts a program; keys: names of keys it is given at once, as if typed
// (the runner's R, a route's name and Enter).
async function start(program, keys = [], played = null) {
  if (state !== 'choice') return;
  state = 'running';
  current = program;
  document.title = TITLES[program];
  $('machine-title').textContent = TITLES[program];
  document.body.classList.add('running');
  $('choice').hidden = true;
  $('machine').hidden = false;
  setStatus(program === 'builder' ? 'Builder' : 'Runner', true);
  files.leaveList();
  Object.assign(pcPage, { queue: [], staged: [], events: [], leave: false, firstShowMs: 0, endMessage: '',
                          awakeSinceMs: performance.now(), view: {}, watched: null, crowded: false });
  lastView = {};
  finger.reset();
  overlay.clear();
  said.clear();
  if (look) look.reset();
  controls.start(program);
  screen.fit();
  screen.canvas.focus();
  keys.forEach(sendKey);
  await files.takeIfStale();
  if (played) startPlaying(played);

  const name = program === 'builder' ? 'The builder' : 'The runner';
  let status;
  try {
    status = await pc.run(program === 'runner' ? 1 : 0, played ? 2 : virtualClock);
  } catch (error) {
    // The PC itself has failed; nothing more can run on this page.
    console.error('TRAXEL:', error);
    state = 'broken';
    controls.stop();
    setStatus(`${name} stopped on an error of the page. Reload the page to start again.`);
    await files.save();
    pcPage.settle();
    return;
  }
  controls.stop();
  overlay.clear();
  finger.reset();
  await files.save();
  if (played) {
    stopPlaying(played);
    return;
  }
  if (status === 0) {
    const saved = program === 'builder' && !pcPage.leave ? savedRoute(lastView) : null;
    if (saved) {
      // The runner's own keys: R, the name, Enter.
      showChoice(`Saved as ${saved}.`, { label: 'Run it', name: `Run ${saved}`, run: () => start('runner', ['R', ...baseOf(saved), 'Enter']) });
    } else if (program === 'runner') {
      showChoice(`${name} has ended.`, runToSave(lastView));
    } else {
      showChoice(`${name} has ended.`);
    }
    return;
  }
  state = 'ended';
  const why = pcPage.endMessage ? `: ${pcPage.endMessage}` : '';
  setStatus(`${name} ended with status ${status}${why}. Tap the screen or press a key to go back.`);
  pcPage.settle();
}

// ---- Runs saved as key scripts --------------------------------------------------

// "Save this run": the keys of the runner's run as a key script, each after
// the <tick N> that brings it to the tick it was taken at, which the
// headless runner plays back exactly (runner --keys FILE, beside the same
// route files). Named after the route last loaded.
function runToSave(view) {
  const script = pc.runKeys();
  if (!script.trim()) return null;
  const route = (view.route || '').trim();
  const file = `${route || 'RUN'}.keys`;
  const stored = route ? files.storedName(route + routeExtension()) : null;
  const shareRun = stored && {
    label: 'Share this run',
    name: `Share this run on ${stored}`,
    run: () => share.offer(stored, script),
  };
  return [{
    label: 'Save this run',
    name: `Save this run as ${file}`,
    run: () => {
      const url = URL.createObjectURL(new Blob([script], { type: 'text/plain' }));
      const link = element('a');
      link.href = url;
      link.download = file;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    },
  }, shareRun];
}

// ---- Runs played back --------------------------------------------------------------

const PLAY_DIR = '/played';  // the played run's route file alone
const SPEEDS = [1, 2, 4, 8];

// A replay link's run ({ name, data, run: { items } }): the runner plays it
// on a folder holding the link's route file alone, in virtual time paced by
// a clock that Space pauses and + and - speed up and slow down; the
// person's keys do not reach the program. Then the layout is offered to keep.
function watchRun(shared) {
  const FS = pc.files();
  try { FS.mkdir(PLAY_DIR); } catch (error) { /* there already */ }
  for (const old of FS.readdir(PLAY_DIR)) if (old !== '.' && old !== '..') FS.unlink(PLAY_DIR + '/' + old);
  FS.writeFile(PLAY_DIR + '/' + shared.name, shared.data);
  start('runner', [], shared);
}

function playedStatus() {
  const p = pcPage.played;
  setStatus(`Playing the run on ${p.shared.name}${p.paused ? ' (paused)' : ''}, ${p.speed}× speed: ` +
            'Space pauses, + and − change the speed');
}

function startPlaying(shared) {
  const FS = pc.files();
  FS.chdir(PLAY_DIR);
  pcPage.played = { speed: 1, paused: false, at: performance.now(), base: performance.now(), shared };
  const items = shared.run.items.map((item) => (item.tick ? [1, 0, item.tick] : [0, item.key[0] | (item.key[1] << 8), 0]));
  pcPage.enqueue(items);
  playedStatus();
}

function stopPlaying(shared) {
  pcPage.played = null;
  pc.files().chdir(pc.DRIVE);
  showChoice(`The run on ${shared.name} has ended.`);
  share.offerToKeep(shared.name, shared.data);
}

// A key while a run plays: Space pauses, + and - change the speed.
function playKey(event) {
  const p = pcPage.played;
  if (event.key === ' ') pcPage.changePlay({ paused: !p.paused });
  else if (event.key === '+' || event.key === '=') pcPage.changePlay({ speed: SPEEDS[Math.min(SPEEDS.length - 1, SPEEDS.indexOf(p.speed) + 1)] });
  else if (event.key === '-') pcPage.changePlay({ speed: SPEEDS[Math.max(0, SPEEDS.indexOf(p.speed) - 1)] });
  else if (pcPage.idle && pcPage.queue.length === 0) leave();  // the run has been played
  else return;
  event.preventDefault();
  playedStatus();
}

// The route file the builder wrote when it ended by itself: from placing
// trains (or laying track) it ends only once it has written the file; from
// the sketch, Esc stops it with nothing written.
function savedRoute(view) {
  if (view.program !== 'builder' || (view.phase !== 'placing' && view.phase !== 'busy') || !view.name) return null;
  const stored = files.storedName(fileOfLine(view.name));
  if (!stored || files.read(stored).length === 0) return null;
  return stored;
}

function leave() {
  if (state === 'running') {
    // Ends the program at its next wait point, as closing the window does.
    pcPage.leave = true;
    pcPage.wakeUp();
  } else if (state === 'ended') {
    showChoice('');
  }
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  // With the controls shown they come along; else the screen alone.
  const target = controls.shown() ? $('machine') : $('monitor');
  if (!target.requestFullscreen) return;
  target.requestFullscreen().then(() => {
    // Lets Esc reach the program; holding Esc still leaves full screen.
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
  }).catch(() => {});
}

// Keys reach the PC while a program runs, with three exceptions that keep
// the page's own controls usable by keyboard: Shift+Tab leaves the screen
// for them, a focused button takes Enter, Space and Tab itself, and the
// text field takes the characters and Backspace (its input sends them).
document.addEventListener('keydown', (event) => {
  if (state === 'ended') {
    event.preventDefault();
    showChoice('');
    return;
  }
  if (state !== 'running') return;
  if (event.key === 'F12' && !event.altKey && !event.ctrlKey && !event.shiftKey && !event.metaKey) {
    event.preventDefault();
    if (!event.repeat) askHost(READ_AGAIN);
    return;
  }
  if (pcPage.played) {
    playKey(event);
    return;
  }
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    event.preventDefault();
    toggleFullscreen();
    return;
  }
  if (event.isComposing) return;
  const target = event.target;
  const inLine = controls.isLineInput(target);
  if (!inLine) {
    if (event.key === 'Tab' && event.shiftKey) return;
    const control = target instanceof Element && target !== screen.canvas &&
      target.closest('button, a, input, select, textarea, summary');
    if (control && (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab')) return;
  }
  const key = pcKey(event, keyTable);
  if (key === null) return;
  if (inLine && (key[0] >= 32 || event.key === 'Backspace')) return;
  event.preventDefault();
  if (inLine && event.key === 'Enter' && !controls.lineEnded()) return;
  pcPage.pushKey(key[0], key[1], event.repeat);
}, true);

document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
    navigator.keyboard.unlock();
  }
  screen.fit();
});
window.addEventListener('resize', () => {
  screen.fit();
  if (state === 'choice') files.redrawPictures();
});
if (typeof ResizeObserver !== 'undefined') new ResizeObserver(() => screen.fit()).observe($('monitor'));

$('start-builder').addEventListener('click', () => start('builder'));
$('start-runner').addEventListener('click', () => start('runner'));
$('back').addEventListener('click', leave);
$('read-again').addEventListener('click', () => askHost(READ_AGAIN));
$('text-toggle').addEventListener('click', () => {
  if (said.shown()) said.close();
  else askHost(SCREEN_TEXT);
});
$('fullscreen').addEventListener('click', () => {
  toggleFullscreen();
  screen.canvas.focus();
});

// ---- Offline: the service worker ---------------------------------------------------

// Installs the service worker, or lets the browser look for a new
// version of it; a second after the page is ready, so that its downloads
// never slow the first screen. A new version is fetched whole in the
// background and opens with the next visit (see sw.js.in).
function registerServiceWorker() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  setTimeout(() => {
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn('TRAXEL: no service worker, so no visit without a network', error);
    });
  }, 1000);
}

async function ready() {
  const opened = files.open().then(() => { timing.readyMs = performance.now(); });
  registerServiceWorker();
  const hash = location.hash.slice(1);
  if (hash === 'builder' || hash === 'runner') {
    // Straight to the program, whose title needs no file: the files come
    // in meanwhile, and the choice is drawn when the program ends.
    $('loading').hidden = true;
    state = 'choice';
    start(hash);
    return;
  }
  await opened;
  showChoice('');
  if (isLink(hash)) share.openLink(hash);
}

window.addEventListener('hashchange', () => {
  const hash = location.hash.slice(1);
  if (state === 'choice' && isLink(hash)) share.openLink(hash);
});

// ---- How the screen looks and how time runs (look.js) ----
let look = null;
function startLook() {
  look = createLook({
    monitors: pc.monitors(),
    screen,
    // A time item for the host: [TIME, value, command].
    sendTime: (command, value) => pcPage.enqueue([[TIME, value, command]]),
    current: () => ({ program: current || 'traxel', route: lastView.route || lastView.name || '' }),
  });
}

screen.init();
const timing = { runtimeMs: 0, readyMs: 0 };  // ms from the start of the page's load

pc.startPc(pcPage).then(() => {
  timing.runtimeMs = performance.now();
  keyTable = new KeyTable(pc.keyTableText());
  setRouteExtension(pc.routeExtension());
  TITLES.builder = pc.programTitle(0);
  TITLES.runner = pc.programTitle(1);
  finger.setDirections(pc.builderDirectionKeys());
  startLook();
  ready();
}, (error) => {
  console.error('TRAXEL: the PC could not be loaded', error);
  $('loading').textContent = 'The PC could not be loaded. Reload the page to try again.';
});

// For tests and measurements. With ?clock=virtual, keys typed wait until
// tick() or snap() hands them to the PC together with that request, just
// as a key script's keys come before its <tick N> or <snap NAME>.
window.traxel = {
  get state() { return state; },
  get clock() { return virtualClock ? 'virtual' : 'real'; },
  get events() { return pcPage.events.slice(); },
  get view() { return pcPage.view; },
  // The lines the live region has been given since the program started.
  get said() { return said.lines(); },
  get timing() {
    return { runtimeMs: timing.runtimeMs, readyMs: timing.readyMs, firstScreenMs: pcPage.firstShowMs,
             busyMs: pcPage.busyMs };
  },
  tick(count) { pcPage.release([1, 0, count]); },
  snap() {
    return new Promise((resolve) => {
      pcPage.snapWaiters.push(resolve);
      pcPage.release([2, 0, 0]);
    });
  },
  release() { pcPage.release(null); },
  // Virtual clock: the keys typed since the last release, as [character
  // code, scan code], taken away from the PC.
  takeKeys() {
    const keys = pcPage.staged.map(([, code]) => [code & 0xff, (code >> 8) & 0xff]);
    pcPage.staged = [];
    return keys;
  },
  // Resolves once the program sleeps with nothing to do, or has ended.
  idle() {
    return new Promise((resolve) => {
      if ((pcPage.idle && pcPage.queue.length === 0) || state !== 'running') resolve();
      else pcPage.idleWaiters.push(resolve);
    });
  },
  screenBits() { return screen.bits(); },
  // What the page draws over the screen, on or off.
  get overlay() { return overlay.shown; },
  set overlay(on) { overlay.shown = on; },
  // The bytes of a stored file (any case of its name).
  fileBytes(name) { return Array.from(files.read(files.storedName(name) || name)); },
  // The share link of a stored file, as Share gives it.
  shareLink(name) { return linkFor(location.origin + location.pathname, name, files.read(name)); },
  // Share on a stored file with a run of these keys, as "Share this run" offers it.
  shareRun(name, run) { return share.offer(name, run); },
  litColours(top, bottom) { return screen.litColours(top, bottom); },
  // How the screen looks and how time runs, as the page's settings have them.
  get look() { return look ? { ...look.look, ...look.time } : null; },
};
