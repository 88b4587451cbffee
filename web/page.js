// The page's side of the web host: the choice of the two programs, the PC's
// screen on a canvas, its keyboard, speaker and files. The programs and the
// PC model run in traxel_pc.js (WebAssembly); at every wait point they call
// Module.traxelPage below, and they sleep there until a tick is due or a key
// comes, so the page uses no processor between the two.
'use strict';

(function () {
  const DRIVE = '/dos';  // every drive of the PC
  const MAX_UPLOAD_BYTES = 1 << 20;
  const params = new URLSearchParams(location.search);
  // ?clock=virtual: time moves only as tests ask (see traxel.tick below).
  const virtualClock = params.get('clock') === 'virtual';

  const $ = (id) => document.getElementById(id);

  // ---- Keys ----------------------------------------------------------------

  // The PC's keys come from the programs' own table (traxel_key_table in
  // the WebAssembly), by the names key scripts use; it is read once the
  // module has started.
  const keyTable = {
    named: new Map(),         // 'Esc' -> [character code, scan code]
    scanOf: new Uint8Array(128),  // scan code of each printable character

    load(text) {
      for (const line of text.split('\n')) {
        const words = line.split(' ');
        if (words[0] === 'chars') {
          for (let i = 1; i < words.length; i++) this.scanOf[31 + i] = Number(words[i]);
        } else if (words.length === 3) {
          this.named.set(words[0], [Number(words[1]), Number(words[2])]);
        }
      }
    },
  };

  // The keypad by physical key, whatever NumLock says (the grey cursor keys
  // give the same codes), and the other keys with a name of their own.
  const KEY_NAME = {
    Numpad7: 'Home', Home: 'Home', Numpad8: 'Up', ArrowUp: 'Up', Numpad9: 'PgUp', PageUp: 'PgUp',
    NumpadSubtract: 'KP-',
    Numpad4: 'Left', ArrowLeft: 'Left', Numpad5: 'KP5', Numpad6: 'Right', ArrowRight: 'Right',
    NumpadAdd: 'KP+',
    Numpad1: 'End', End: 'End', Numpad2: 'Down', ArrowDown: 'Down', Numpad3: 'PgDn', PageDown: 'PgDn',
    Numpad0: 'Ins', Insert: 'Ins', NumpadDecimal: 'Del', Delete: 'Del',
    Escape: 'Esc', Enter: 'Enter', NumpadEnter: 'Enter', Backspace: 'Backspace', Tab: 'Tab',
  };

  // The PC's key (character code, scan code) for a key press, or null for a
  // key the PC does not have or that belongs to the browser (Ctrl+letter...).
  // As in the window, Shift, Ctrl and Alt matter only to the function keys
  // and to characters.
  function pcKey(event) {
    const fn = /^F([1-9]|10)$/.exec(event.code);
    if (fn) {
      const shift = event.altKey ? 'A-' : event.ctrlKey ? 'C-' : event.shiftKey ? 'S-' : '';
      return keyTable.named.get(shift + event.code) || null;
    }
    if (event.code in KEY_NAME) return keyTable.named.get(KEY_NAME[event.code]) || null;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.altKey || event.metaKey) && !altGraph) return null;
    if (event.key.length === 1) {
      const ch = event.key.charCodeAt(0);
      if (ch >= 32 && ch < 127) return [ch, keyTable.scanOf[ch]];
    }
    return null;
  }

  // ---- The screen ------------------------------------------------------------

  const LIT = 0xffffffff;   // RGBA white, as little-endian words
  const DARK = 0xff000000;  // opaque black
  const screen = {
    canvas: $('screen'),
    context: null,
    small: document.createElement('canvas'),
    smallContext: null,
    image: null,
    pixels: null,
    last: new Uint8Array(16384),
    drawn: false,
    kx: 1,
    ky: 1,

    init() {
      this.small.width = 640;
      this.small.height = 200;
      this.smallContext = this.small.getContext('2d');
      this.context = this.canvas.getContext('2d', { alpha: false });
      this.image = this.smallContext.createImageData(640, 200);
      this.pixels = new Uint32Array(this.image.data.buffer);
      this.pixels.fill(DARK);
      this.smallContext.putImageData(this.image, 0, 0);
    },

    // bytes: the 16 KB buffer in the adapter's interleaved layout. Only the
    // scan lines that changed are converted and drawn.
    show(bytes) {
      let top = 200;
      let bottom = -1;
      for (let y = 0; y < 200; y++) {
        const offset = (y & 1) * 0x2000 + (y >> 1) * 80;
        if (this.drawn) {
          let same = true;
          for (let i = 0; i < 80; i++) {
            if (bytes[offset + i] !== this.last[offset + i]) { same = false; break; }
          }
          if (same) continue;
        }
        let p = y * 640;
        for (let i = 0; i < 80; i++) {
          const b = bytes[offset + i];
          for (let bit = 0x80; bit !== 0; bit >>= 1) this.pixels[p++] = (b & bit) ? LIT : DARK;
        }
        this.last.set(bytes.subarray(offset, offset + 80), offset);
        if (y < top) top = y;
        bottom = y;
      }
      this.drawn = true;
      if (bottom < top) return;
      this.smallContext.putImageData(this.image, 0, 0, 0, top, 640, bottom - top + 1);
      this.paint(top, bottom);
    },

    // Copies scan lines top to bottom onto the canvas, each pixel as a
    // kx x ky block.
    paint(top, bottom) {
      const lines = bottom - top + 1;
      this.context.imageSmoothingEnabled = false;
      this.context.drawImage(this.small, 0, top, 640, lines,
                             0, top * this.ky, 640 * this.kx, lines * this.ky);
    },

    // Sizes the canvas to the 4:3 box that fits the monitor area. The
    // canvas holds whole-number multiples of the PC's pixels, at least as
    // many as the box has device pixels; the browser then shrinks it
    // smoothly by less than a pixel's width, which keeps the pixels sharp.
    // On very large screens the multiples stop at 4 x 10 (a canvas of
    // 2560 x 2000), which the browser stretches the rest of the way.
    fit() {
      const area = $('monitor').getBoundingClientRect();
      if (area.width === 0 || area.height === 0) return;
      const width = Math.floor(Math.min(area.width, area.height * 4 / 3));
      const height = Math.floor(width * 3 / 4);
      this.canvas.style.width = width + 'px';
      this.canvas.style.height = height + 'px';
      const ratio = window.devicePixelRatio || 1;
      const kx = Math.min(4, Math.max(1, Math.ceil(width * ratio / 640)));
      const ky = Math.min(10, Math.max(1, Math.ceil(height * ratio / 200)));
      if (kx === this.kx && ky === this.ky && this.canvas.width === 640 * kx) return;
      this.kx = kx;
      this.ky = ky;
      this.canvas.width = 640 * kx;
      this.canvas.height = 200 * ky;
      this.paint(0, 199);
    },

    // The screen as the canvas shows it: one bit a pixel, lit = 1, rows in
    // screen order, each the 80 bytes of one scan line (a PBM image's data).
    bits() {
      const data = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
      const out = new Uint8Array(16000);
      const sx = Math.floor(this.kx / 2);
      const sy = Math.floor(this.ky / 2);
      for (let y = 0; y < 200; y++) {
        const row = (y * this.ky + sy) * this.canvas.width;
        for (let x = 0; x < 640; x++) {
          if (data[(row + x * this.kx + sx) * 4] > 127) out[y * 80 + (x >> 3)] |= 0x80 >> (x & 7);
        }
      }
      let text = '';
      for (let i = 0; i < out.length; i++) text += String.fromCharCode(out[i]);
      return btoa(text);
    },
  };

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

  // ---- Files -------------------------------------------------------------------
  //
  // The drive is a folder in memory; the browser's storage (IndexedDB) keeps
  // one entry a route file, keyed by its name in capitals. The page writes
  // an entry when a file has changed, and never deletes one, so two tabs of
  // the page never undo each other's layouts: each takes the other's files
  // whenever it shows the choice or starts a program.

  const DATABASE = 'traxel';
  const STORE = 'routes';
  const DEMOS_COPIED = '#demos-copied';  // not a file name: a mark in the store
  let FS = null;
  let database = null;      // null when the browser gives the page no storage
  const known = new Map();  // key -> the bytes last taken from or given to the store

  function storeRequest(mode, operate) {
    return new Promise((resolve, reject) => {
      const transaction = database.transaction(STORE, mode);
      const request = operate(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  }

  function openStore() {
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open(DATABASE, 1);
      } catch (error) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // Takes every stored file that this tab has not seen as it is now.
  let lastTakenMs = -Infinity;
  async function takeStoredFiles() {
    if (!database) return;
    lastTakenMs = performance.now();
    let entries;
    try {
      const [keys, values] = await Promise.all([
        storeRequest('readonly', (store) => store.getAllKeys()),
        storeRequest('readonly', (store) => store.getAll()),
      ]);
      entries = keys.map((key, i) => [key, values[i]]);
    } catch (error) {
      console.warn('TRAXEL: the stored files could not be read', error);
      return;
    }
    for (const [key, value] of entries) {
      if (key === DEMOS_COPIED || !value || !isRouteName(value.name)) continue;
      const data = new Uint8Array(value.data);
      if (sameBytes(known.get(key), data)) continue;
      for (const local of routeFiles()) {
        if (sameName(local, value.name) && local !== value.name) FS.unlink(DRIVE + '/' + local);
      }
      FS.writeFile(DRIVE + '/' + value.name, data);
      known.set(key, data);
    }
  }

  // Stores every route file that has changed since it was last stored.
  async function storeChangedFiles() {
    if (!database) return;
    for (const name of routeFiles()) {
      const key = name.toUpperCase();
      const data = FS.readFile(DRIVE + '/' + name);
      if (sameBytes(known.get(key), data)) continue;
      try {
        await storeRequest('readwrite', (store) => store.put({ name, data }, key));
        known.set(key, data);
      } catch (error) {
        console.warn(`TRAXEL: ${name} could not be stored`, error);
      }
    }
  }

  // One save at a time, in the order they were asked for.
  let saving = Promise.resolve();
  function save() {
    saving = saving.then(storeChangedFiles);
    return saving;
  }

  function validNameChar(ch) {
    const code = ch.charCodeAt(0);
    return code > 0x20 && code < 0x7f && !'"*+,./:;<=>?[\\]|'.includes(ch);
  }

  // A route file's name as DOS takes it: a base of 1 to 8 characters and the
  // extension RR, in any case.
  function isRouteName(name) {
    const match = /^([^.]{1,8})\.rr$/i.exec(name);
    return match !== null && [...match[1]].every(validNameChar);
  }

  function sameName(a, b) { return a.toUpperCase() === b.toUpperCase(); }

  function routeFiles() {
    return FS.readdir(DRIVE)
      .filter(isRouteName)
      .sort((a, b) => (a.toUpperCase() < b.toUpperCase() ? -1 : a.toUpperCase() > b.toUpperCase() ? 1 : 0));
  }

  // Writes data as the route file name, reusing a stored file whose name
  // differs only in case, as the PC's file services do.
  function storeRoute(name, data) {
    const existing = routeFiles().find((stored) => sameName(stored, name));
    FS.writeFile(DRIVE + '/' + (existing || name), data);
    return existing || name;
  }

  async function copyDemos() {
    try {
      const response = await fetch('demos/index.json');
      if (!response.ok) return;
      const names = (await response.json()).filter((name) =>
        isRouteName(name) && !routeFiles().some((stored) => sameName(stored, name)));
      const files = await Promise.all(names.map((name) => fetch('demos/' + encodeURIComponent(name))));
      for (let i = 0; i < names.length; i++) {
        if (files[i].ok) FS.writeFile(DRIVE + '/' + names[i], new Uint8Array(await files[i].arrayBuffer()));
      }
    } catch (error) {
      console.warn('TRAXEL: the demo routes could not be fetched', error);
    }
  }

  function download(name) {
    const data = FS.readFile(DRIVE + '/' + name);
    const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function listRoutes() {
    const list = $('route-list');
    list.replaceChildren();
    const names = routeFiles();
    if (names.length === 0) {
      const item = document.createElement('li');
      item.className = 'empty';
      item.textContent = 'None yet: the builder writes one, or add one below.';
      list.append(item);
    }
    for (const name of names) {
      const item = document.createElement('li');
      const label = document.createElement('span');
      label.className = 'name';
      label.textContent = name;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = FS.stat(DRIVE + '/' + name).size + ' bytes';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Download';
      button.addEventListener('click', () => download(name));
      item.append(label, size, button);
      list.append(item);
    }
  }

  async function upload(file) {
    const message = $('files-message');
    if (!isRouteName(file.name)) {
      message.textContent = `"${file.name}" is not a route file's name: 1 to 8 letters or digits, then .RR.`;
      return;
    }
    if (file.size > MAX_UPLOAD_BYTES) {
      message.textContent = `${file.name} is too large for a route file.`;
      return;
    }
    const stored = storeRoute(file.name, new Uint8Array(await file.arrayBuffer()));
    await save();
    listRoutes();
    message.textContent = `${stored} is stored in this browser.`;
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

    pushKey(ch, scan) {
      const item = [0, ch | (scan << 8), 0];
      if (virtualClock) {
        this.staged.push(item);
        return;
      }
      // Keys the program has not taken yet wait here, as many as the PC's
      // own buffer holds; more are lost, as on the PC.
      if (this.queue.length >= 15) return;
      this.queue.push(item);
      this.wakeUp();
    },

    // Virtual clock: hands the staged keys to the host, then item.
    release(item) {
      this.queue.push(...this.staged);
      this.staged = [];
      if (item) this.queue.push(item);
      this.wakeUp();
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
          this.timer = setTimeout(() => this.wakeUp(), Math.max(0, deadlineMs - performance.now()));
        } else {
          this.idle = true;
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

    show(bytes) {
      if (this.firstShowMs === 0) this.firstShowMs = performance.now();
      screen.show(bytes);
    },

    snapshot() {
      const waiter = this.snapWaiters.shift();
      if (waiter) waiter(screen.bits());
    },

    beep(frequencyHz, lengthMs) { beep(frequencyHz, lengthMs); },
    filesClosed() { save(); },

    logEvent(line) {
      this.events.push(line);
      if (this.events.length > 1000) this.events.splice(0, 500);
    },

    ended(status, message) {
      this.endStatus = status;
      this.endMessage = message;
    },
  };

  // ---- The page ----------------------------------------------------------------

  const TITLES = { builder: 'TRAXEL Railroad Route Builder', runner: 'TRAXEL Railroad' };
  let state = 'loading';  // loading, choice, running, ended, broken
  let current = '';

  function showChoice(note) {
    state = 'choice';
    document.title = 'TRAXEL Railroad';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    $('loading').hidden = true;
    $('machine').hidden = true;
    $('choice').hidden = false;
    $('last-run').textContent = note || '';
    listRoutes();
    // Another tab of the page may have stored layouts meanwhile.
    takeStoredFiles().then(() => {
      if (state === 'choice') listRoutes();
    });
    $('start-' + (current || 'builder')).focus();
    pcPage.settle();
  }

  async function start(program) {
    if (state !== 'choice') return;
    state = 'running';
    current = program;
    document.title = TITLES[program];
    $('choice').hidden = true;
    $('machine').hidden = false;
    $('status').textContent = program === 'builder' ? 'Builder' : 'Runner';
    $('files-message').textContent = '';
    Object.assign(pcPage, { queue: [], staged: [], events: [], leave: false, firstShowMs: 0, endMessage: '',
                            awakeSinceMs: performance.now() });
    screen.fit();
    screen.canvas.focus();
    if (performance.now() - lastTakenMs > 1000) await takeStoredFiles();

    const name = program === 'builder' ? 'The builder' : 'The runner';
    let status;
    try {
      status = await Module.ccall('traxel_run', 'number', ['number', 'number'],
                                  [program === 'runner' ? 1 : 0, virtualClock ? 1 : 0],
                                  { async: true });
    } catch (error) {
      // The PC itself has failed; nothing more can run on this page.
      console.error('TRAXEL:', error);
      state = 'broken';
      $('status').textContent = `${name} stopped on an error of the page. Reload the page to start again.`;
      await save();
      pcPage.settle();
      return;
    }
    await save();
    if (status === 0) {
      showChoice(`${name} has ended.`);
      return;
    }
    state = 'ended';
    const why = pcPage.endMessage ? `: ${pcPage.endMessage}` : '';
    $('status').textContent = `${name} ended with status ${status}${why}. Press a key to go back.`;
    pcPage.settle();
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
    const monitor = $('monitor');
    if (!monitor.requestFullscreen) return;
    monitor.requestFullscreen().then(() => {
      // Lets Esc reach the program; holding Esc still leaves full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }).catch(() => {});
  }

  document.addEventListener('keydown', (event) => {
    if (state === 'ended') {
      event.preventDefault();
      showChoice('');
      return;
    }
    if (state !== 'running') return;
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (event.isComposing) return;
    const key = pcKey(event);
    if (key === null) return;
    event.preventDefault();
    pcPage.pushKey(key[0], key[1]);
  }, true);

  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
      navigator.keyboard.unlock();
    }
    screen.fit();
  });
  window.addEventListener('resize', () => screen.fit());

  $('start-builder').addEventListener('click', () => start('builder'));
  $('start-runner').addEventListener('click', () => start('runner'));
  $('back').addEventListener('click', leave);
  $('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    screen.canvas.focus();
  });
  $('upload').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) upload(file);
  });

  async function ready() {
    FS = Module.FS;
    FS.mkdir(DRIVE);
    FS.chdir(DRIVE);
    database = await openStore();
    await takeStoredFiles();
    if (database && !(await storeRequest('readonly', (store) => store.count(DEMOS_COPIED)))) {
      await copyDemos();
      await save();
      await storeRequest('readwrite', (store) => store.put(true, DEMOS_COPIED));
    } else if (!database) {
      await copyDemos();
    }
    timing.readyMs = performance.now();
    showChoice(database ? '' : 'This browser keeps no files for this page: route files last until it is closed.');
    const wanted = location.hash.slice(1);
    if (wanted === 'builder' || wanted === 'runner') start(wanted);
  }

  screen.init();
  const timing = { runtimeMs: 0, readyMs: 0 };  // ms from the start of the page's load

  window.Module = {
    traxelPage: pcPage,
    onRuntimeInitialized: () => {
      timing.runtimeMs = performance.now();
      keyTable.load(Module.ccall('traxel_key_table', 'string', [], []));
      ready();
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  // For tests and measurements. With ?clock=virtual, keys typed wait until
  // tick() or snap() hands them to the PC together with that request, just
  // as a key script's keys come before its <tick N> or <snap NAME>.
  window.traxel = {
    get state() { return state; },
    get clock() { return virtualClock ? 'virtual' : 'real'; },
    get events() { return pcPage.events.slice(); },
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
      const keys = pcPage.staged.map(([, code]) => [code & 0xff, code >> 8]);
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
  };
})();
