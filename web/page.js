// The page's side of the web host: the choice of the two programs, the PC's
// screen on a canvas, its keyboard, speaker and files. The programs and the
// PC model run in traxel_pc.js (WebAssembly); at every wait point they call
// Module.traxelPage below, and they sleep there until a tick is due or a key
// comes, so the page uses no processor between the two.
//
// The page's other parts, each in a file of its own, hang on window.TRAXEL:
// files.js (the route files in the browser's storage, with their pictures),
// share.js (layouts shared by link) and controls.js (the keys on the screen
// for touch and pointer, the list of keys, the ring that marks a switch).
'use strict';

(function () {
  const T = (window.TRAXEL = window.TRAXEL || {});
  const DRIVE = '/dos';  // every drive of the PC
  const params = new URLSearchParams(location.search);
  // ?clock=virtual: time moves only as tests ask (see traxel.tick below).
  const virtualClock = params.get('clock') === 'virtual';

  const $ = (id) => document.getElementById(id);
  T.$ = $;
  T.DRIVE = DRIVE;

  // The WebAssembly is fetched at once, while the scripts still load (see
  // Module.instantiateWasm below).
  const wasmResponse = fetch('traxel_pc.wasm', { credentials: 'same-origin' });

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

    // The key of a name of the table ('Esc', 'KP5', 'F1', ...) or of one
    // printable character ('U', ':', '1'), as [character code, scan code];
    // null for anything else.
    keyOf(name) {
      if (this.named.has(name)) return this.named.get(name);
      if (name.length === 1) {
        const ch = name.charCodeAt(0);
        if (ch >= 32 && ch < 127) return [ch, this.scanOf[ch]];
      }
      return null;
    },
  };
  T.keyTable = keyTable;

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

  // The colours come from the PC model, as every host shows them (the
  // colour graphics adapter's: light grey for normal text, white for bright
  // text and in graphics mode, black for unlit pixels).
  const DARK = 0xff000000;  // RGBA as little-endian words, until the PC says
  // 0xRRGGBB as an opaque RGBA little-endian word.
  const rgba = (rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
  const screen = {
    canvas: $('screen'),
    context: null,
    small: document.createElement('canvas'),
    smallContext: null,
    image: null,
    pixels: null,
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

    // The picture on display, as the host gives it: bits, 200 scan lines of
    // 80 bytes in screen order, one bit a pixel (lit = 1); litColours, the
    // colour of the lit pixels of each of the 80 x 25 character cells;
    // unlit, the colour of the others (all 0xRRGGBB); bands, four numbers
    // each (top, bottom, left, right, in pixels, both ends included): the
    // parts that changed since the host last showed the picture. Only
    // those are converted and drawn.
    show(bits, litColours, unlit, bands) {
      const dark = rgba(unlit);
      let top = 200;
      let bottom = -1;
      for (let b = 0; b + 3 < bands.length; b += 4) {
        const first = bands[b];
        const last = bands[b + 1];
        const left = bands[b + 2] >> 3;
        const right = bands[b + 3] >> 3;
        for (let y = first; y <= last; y++) {
          const cells = (y >> 3) * 80;
          let p = y * 640 + left * 8;
          for (let i = left; i <= right; i++) {
            const byte = bits[y * 80 + i];
            const lit = rgba(litColours[cells + i]);
            for (let bit = 0x80; bit !== 0; bit >>= 1) this.pixels[p++] = (byte & bit) ? lit : dark;
          }
        }
        if (first < top) top = first;
        if (last > bottom) bottom = last;
      }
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
      if (T.controls) T.controls.placeRing();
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

    // The colours the canvas shows for the lit pixels of scan lines top to
    // bottom, as 'rrggbb' words, each once.
    litColours(top, bottom) {
      const data = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
      const colours = new Set();
      for (let y = top; y <= bottom; y++) {
        const row = (y * this.ky + Math.floor(this.ky / 2)) * this.canvas.width;
        for (let x = 0; x < 640; x++) {
          const at = (row + x * this.kx + Math.floor(this.kx / 2)) * 4;
          if (data[at] > 0 || data[at + 1] > 0 || data[at + 2] > 0) {
            colours.add([data[at], data[at + 1], data[at + 2]].map((c) => c.toString(16).padStart(2, '0')).join(''));
          }
        }
      }
      return [...colours].sort();
    },
  };
  T.screen = screen;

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

    // repeat: the keyboard repeats a key held down.
    pushKey(ch, scan, repeat = false) {
      const item = [0, ch | (scan << 8) | (repeat ? 1 << 16 : 0), 0];
      if (virtualClock) {
        this.staged.push(item);
        return;
      }
      // The host takes them at the program's next wait point, with the
      // type-ahead and repeat rules every host has.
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

    show(bits, litColours, unlit, bands, view) {
      if (this.firstShowMs === 0) this.firstShowMs = performance.now();
      screen.show(bits, litColours, unlit, bands);
      this.view = view;
      T.controls.update(view);
    },

    snapshot() {
      const waiter = this.snapWaiters.shift();
      if (waiter) waiter(screen.bits());
    },

    beep(frequencyHz, lengthMs) { beep(frequencyHz, lengthMs); },
    filesClosed() { T.files.save(); },

    logEvent(line) {
      this.events.push(line);
      if (this.events.length > 1000) this.events.splice(0, 500);
    },

    ended(status, message) {
      this.endStatus = status;
      this.endMessage = message;
    },
  };

  // Sends the key of a name of the key table or of one character, as the
  // keyboard would (the on-screen controls use it).
  T.sendKey = function (name) {
    const key = keyTable.keyOf(name);
    if (key === null || state !== 'running') return;
    pcPage.pushKey(key[0], key[1]);
  };

  // ---- The page ----------------------------------------------------------------

  const TITLES = { builder: 'TRAXEL Railroad Route Builder', runner: 'TRAXEL Railroad' };
  let state = 'loading';  // loading, choice, running, ended, broken
  let current = '';
  Object.defineProperty(T, 'state', { get: () => state });
  Object.defineProperty(T, 'program', { get: () => current });

  // The bar's message; plain: only the program's name, which a narrow bar
  // leaves out.
  function setStatus(text, plain = false) {
    $('status').textContent = text;
    $('status').classList.toggle('plain', plain);
  }
  T.setStatus = setStatus;

  function showChoice(note) {
    state = 'choice';
    document.title = 'TRAXEL Railroad';
    document.body.classList.remove('running');
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    $('loading').hidden = true;
    $('machine').hidden = true;
    $('choice').hidden = false;
    $('last-run').textContent = note || '';
    T.files.showList();
    $('start-' + (current || 'builder')).focus();
    pcPage.settle();
  }
  T.showChoice = showChoice;

  async function start(program) {
    if (state !== 'choice') return;
    state = 'running';
    current = program;
    document.title = TITLES[program];
    document.body.classList.add('running');
    $('choice').hidden = true;
    $('machine').hidden = false;
    setStatus(program === 'builder' ? 'Builder' : 'Runner', true);
    T.files.leaveList();
    Object.assign(pcPage, { queue: [], staged: [], events: [], leave: false, firstShowMs: 0, endMessage: '',
                            awakeSinceMs: performance.now(), view: {} });
    T.controls.start(program);
    screen.fit();
    screen.canvas.focus();
    await T.files.takeIfStale();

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
      T.controls.stop();
      setStatus(`${name} stopped on an error of the page. Reload the page to start again.`);
      await T.files.save();
      pcPage.settle();
      return;
    }
    T.controls.stop();
    await T.files.save();
    if (status === 0) {
      showChoice(`${name} has ended.`);
      return;
    }
    state = 'ended';
    const why = pcPage.endMessage ? `: ${pcPage.endMessage}` : '';
    setStatus(`${name} ended with status ${status}${why}. Press a key to go back.`);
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
    // With the controls shown they come along; else the screen alone.
    const target = T.controls.shown() ? $('machine') : $('monitor');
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
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (event.isComposing) return;
    const target = event.target;
    const inLine = T.controls.isLineInput(target);
    if (!inLine) {
      if (event.key === 'Tab' && event.shiftKey) return;
      const control = target instanceof Element && target !== screen.canvas &&
        target.closest('button, a, input, select, textarea, summary');
      if (control && (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab')) return;
    }
    const key = pcKey(event);
    if (key === null) return;
    if (inLine && (key[0] >= 32 || event.key === 'Backspace')) return;
    event.preventDefault();
    if (inLine && event.key === 'Enter') T.controls.lineEnded();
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
    if (state === 'choice') T.files.redrawPictures();
  });
  if (typeof ResizeObserver !== 'undefined') new ResizeObserver(() => screen.fit()).observe($('monitor'));

  $('start-builder').addEventListener('click', () => start('builder'));
  $('start-runner').addEventListener('click', () => start('runner'));
  $('back').addEventListener('click', leave);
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
    FS = Module.FS;
    FS.mkdir(DRIVE);
    FS.chdir(DRIVE);
    const files = T.files.open(Module).then(() => { timing.readyMs = performance.now(); });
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
    await files;
    showChoice('');
    if (T.share.isLink(hash)) T.share.openLink(hash);
  }
  let FS = null;

  window.addEventListener('hashchange', () => {
    const hash = location.hash.slice(1);
    if (state === 'choice' && T.share.isLink(hash)) T.share.openLink(hash);
  });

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
    // Compiles the WebAssembly fetched above, as it arrives. Its body is
    // read once and whole (an unread copy would hold the download open); a
    // server that sends it without its type gets a second, plain fetch.
    instantiateWasm(imports, receive) {
      const whole = () => fetch('traxel_pc.wasm', { credentials: 'same-origin' })
        .then((response) => response.arrayBuffer())
        .then((bytes) => WebAssembly.instantiate(bytes, imports));
      const compiled = WebAssembly.instantiateStreaming
        ? WebAssembly.instantiateStreaming(wasmResponse, imports).catch(whole)
        : wasmResponse.then((response) => response.arrayBuffer())
          .then((bytes) => WebAssembly.instantiate(bytes, imports));
      compiled.then((result) => receive(result.instance), (error) => {
        console.error('TRAXEL: the PC could not be loaded', error);
        $('loading').textContent = 'The PC could not be loaded. Reload the page to try again.';
      });
      return {};
    },
  };

  // For tests and measurements. With ?clock=virtual, keys typed wait until
  // tick() or snap() hands them to the PC together with that request, just
  // as a key script's keys come before its <tick N> or <snap NAME>.
  window.traxel = {
    get state() { return state; },
    get clock() { return virtualClock ? 'virtual' : 'real'; },
    get events() { return pcPage.events.slice(); },
    get view() { return pcPage.view; },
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
    litColours(top, bottom) { return screen.litColours(top, bottom); },
  };
})();
