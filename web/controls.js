// The programs' keys on the page: buttons for touch and pointer (shown on a
// touch screen, and on request elsewhere), the list of the running
// program's keys beside its screen, and the ring that marks where a switch
// is. Every button sends the very key the keyboard sends, by its name in the
// programs' key table ("Esc", "Home", "KP5", "F1") or as its character
// ("U", ":", "1"). What each phase offers follows what the program waits
// for, as the PC model tells it at every change of the screen.
import { $, element } from './dom.js';
import { headingArrow } from './gesture.js';
import { lineChange } from './keys.js';
import { baseOf, fileOfLine, isRouteName, nameFault } from './names.js';
import { DRIVE, files as pcFiles } from './pc.js';
import { screen } from './screen.js';

// The controls of the page. sendKey(name): sends the key of a name of the
// programs' key table, or of one character, as the keyboard would.
// files: { storedName(name) } (the stored file of a name, in any case, or
// null).
export function createControls(sendKey, files) {
  const PREFERENCE = 'traxel-controls';  // 'on' or 'off' once chosen

  // ---- The keys of each program, in its own words --------------------------------

  const HELP = {
    builder: [
      ['Keypad, arrows, Home, End, PgUp, PgDn', 'move the cursor one cell in eight directions'],
      ['D', 'pen down: moves lay track'],
      ['U', 'pen up: moves lay none'],
      ['E or keypad 5', 'take back the last move'],
      [':', 'finish the sketch; then finish placing trains'],
      ['Esc', 'STOP in the sketch editor; while placing trains, start over'],
      ['1 to 5', 'PLACE TRAINS: put train 1 to 5 on the track at the cursor'],
    ],
    runner: [
      ['L', 'display the list of routes, then select a route'],
      ['R', 'select a route by its name'],
      ['Q', 'quit'],
      ['F1, F3, F5, F7, F9', 'train 1, 2, 3, 4, 5 one step faster (up to +3)'],
      ['F2, F4, F6, F8, F10', 'train 1, 2, 3, 4, 5 one step slower; below 0 it runs the other way (down to -3)'],
      ['A, B, C, …', 'throw the switch with that letter beside it on the track (the switch keys of the route ' +
                     'loaded are listed here while its trains run)'],
      ['Esc', 'stop the trains and go back to the menu'],
    ],
  };

  function showHelp(program) {
    $('help-program').textContent = program;
    const list = $('help-keys');
    list.replaceChildren();
    for (const [keys, meaning] of HELP[program]) {
      const dt = document.createElement('dt');
      dt.textContent = keys;
      if (keys.startsWith('A, B, C')) dt.id = 'help-switches';
      const dd = document.createElement('dd');
      dd.textContent = meaning;
      list.append(dt, dd);
    }
  }

  // ---- Buttons ----------------------------------------------------------------------

  // A button that sends key. cap: what the key says on it; word: what it
  // does, in the program's words; label: its accessible name.
  function keyButton(key, cap, word, label, options = {}) {
    const b = element('button', 'key' + (options.className ? ' ' + options.className : ''));
    b.type = 'button';
    b.dataset.key = key;
    b.append(element('span', 'cap', cap));
    if (word) b.append(element('span', 'word', word));
    b.setAttribute('aria-label', label);
    if (options.repeat) b.dataset.repeat = '1';
    return b;
  }

  function group(phases, className, children, label) {
    const g = element('div', 'group ' + (className || ''));
    g.dataset.phases = phases;
    if (label) {
      g.setAttribute('role', 'group');
      g.setAttribute('aria-label', label);
    }
    g.append(...children);
    return g;
  }

  // The keypad's eight directions and its centre.
  const PAD = [
    ['Home', '↖', 'up and left'], ['Up', '↑', 'up'], ['PgUp', '↗', 'up and right'],
    ['Left', '←', 'left'], ['KP5', '', ''], ['Right', '→', 'right'],
    ['End', '↙', 'down and left'], ['Down', '↓', 'down'], ['PgDn', '↘', 'down and right'],
  ];

  function keypad() {
    const buttons = PAD.map(([key, cap, way]) => key === 'KP5'
      ? keyButton('KP5', '⟲', '', 'Take back the last move (keypad 5)', { className: 'centre' })
      : keyButton(key, cap, '', `Move ${way} (${key})`, { repeat: true }));
    return group('sketch placing', 'pad', buttons, 'Keypad');
  }

  let lineInput = null;
  let lineSent = '';  // what the field holds: the characters typed into the PC's line so far

  function lineGroup(program) {
    const label = element('label', 'line-label', program === 'builder' ? 'Layout name' : 'Route name');
    lineInput = element('input', 'line');
    lineInput.id = 'line-input';
    lineInput.type = 'text';
    lineInput.autocomplete = 'off';
    lineInput.spellcheck = false;
    lineInput.setAttribute('autocapitalize', 'characters');
    lineInput.setAttribute('autocorrect', 'off');
    lineInput.setAttribute('enterkeyhint', 'enter');
    label.htmlFor = 'line-input';
    lineInput.addEventListener('input', lineChanged);
    lineSent = '';
    // The rule, said before Enter, and what Enter will do with the name.
    const rule = element('p', 'rule');
    rule.id = 'line-rule';
    rule.setAttribute('aria-live', 'polite');
    lineInput.setAttribute('aria-describedby', 'line-rule');
    const keys = element('div', 'row');
    keys.append(keyButton('Backspace', '⌫', 'Back', 'Backspace'),
                keyButton('Enter', '↵', 'Enter', 'Enter', { className: 'line-enter' }));
    const children = [label, lineInput, rule, keys];
    if (program === 'runner') {
      const picks = element('div', 'picks');
      picks.id = 'route-picks';
      children.push(picks);
    }
    return group('name', 'line-group', children, program === 'builder' ? 'Layout name' : 'Route name');
  }

  // The field shows the line as typed; every change to it is sent as the
  // keys that make the same change: Backspaces for what went, then the new
  // characters. So a phone's own keyboard, its corrections included, types
  // into the PC as a keyboard would.
  function lineChanged() {
    const { line, keys } = lineChange(lineSent, lineInput.value);
    keys.forEach(sendKey);
    lineSent = line;
    if (lineInput.value !== line) lineInput.value = line;
    sayRule();
  }

  function clearLine() {
    lineSent = '';
    if (lineInput) lineInput.value = '';
    sayRule();
  }

  const RULE = 'up to eight letters or digits';

  // What the name typed so far would do, beside the field: the rule, what
  // breaks it, or the stored file Enter will replace. The builder ends on a
  // name DOS refuses, so its Enter waits for a good one; the runner only
  // says it cannot load the file, so its Enter always goes.
  function sayRule() {
    const rule = $('line-rule');
    if (!rule || !lineInput) return;
    const enter = panel.querySelector('.line-group .line-enter');
    const fault = nameFault(lineSent);
    let text = `A name of ${RULE}, then Enter.`;
    let warning = false;
    let replaces = false;
    if (fault && fault.fault !== 'empty') {
      warning = true;
      if (fault.fault === 'space') text = `No spaces: ${RULE}.`;
      else if (fault.fault === 'long') text = `Too long: ${RULE}.`;
      else text = `"${fault.character}" cannot be in a name: ${RULE}.`;
    } else if (!fault) {
      const stored = files.storedName(fileOfLine(lineSent));
      if (program === 'builder' && stored) {
        replaces = true;
        text = `${stored} is stored here: Enter replaces it with this layout.`;
      } else if (program === 'runner' && !stored) {
        text = `There is no ${fileOfLine(lineSent)} here.`;
      } else if (program === 'runner') {
        text = `Enter loads ${stored}.`;
      }
    }
    rule.textContent = text;
    rule.classList.toggle('warning', warning || replaces);
    if (enter) {
      enter.disabled = program === 'builder' && fault !== null;
      enter.querySelector('.word').textContent = replaces ? 'Replace' : 'Enter';
      enter.setAttribute('aria-label', replaces ? `Enter: replace ${files.storedName(fileOfLine(lineSent))}` : 'Enter');
    }
  }

  function builderControls() {
    return [
      group('title', 'actions', [keyButton('Enter', '↵', 'Continue', 'Continue (any key)', { className: 'wide' })]),
      lineGroup('builder'),
      keypad(),
      group('sketch', 'actions block', [
        keyButton('D', 'D', 'Pen down', 'Pen down (D)', { className: 'pen-down' }),
        keyButton('U', 'U', 'Pen up', 'Pen up (U)', { className: 'pen-up' }),
        keyButton('E', 'E', 'Take back', 'Take back (E)'),
        keyButton(':', ':', 'Finish', 'Finish the sketch (:)'),
        keyButton('Esc', 'Esc', 'Stop', 'Stop the builder (Esc)', { className: 'danger' }),
      ], 'Sketch'),
      group('placing', 'actions block trains', [
        ...[1, 2, 3, 4, 5].map((n) => keyButton(String(n), String(n), 'Train', `Place train ${n} (${n})`)),
        keyButton(':', ':', 'Finish', 'Finish placing trains (:)'),
        keyButton('Esc', 'Esc', 'Start over', 'Take every train off and start over (Esc)', { className: 'danger' }),
      ], 'Place trains'),
      group('busy', 'note', [element('p', null, 'Laying track and writing the route file…')]),
    ];
  }

  function runnerControls() {
    const throttles = [];
    for (let train = 1; train <= 5; train++) {
      const t = element('div', 'throttle');
      t.dataset.train = String(train);
      t.setAttribute('role', 'group');
      t.setAttribute('aria-label', `Train ${train}`);
      const speed = element('output', 'speed', '+0');
      speed.setAttribute('aria-label', `Train ${train} speed`);
      const doing = element('span', 'doing');
      doing.setAttribute('aria-live', 'polite');
      t.append(keyButton(`F${2 * train - 1}`, '+', `F${2 * train - 1}`, `Train ${train} faster (F${2 * train - 1})`,
                         { className: 'faster' }),
               element('span', 'train', `${train}:`), speed,
               keyButton(`F${2 * train}`, '−', `F${2 * train}`, `Train ${train} slower (F${2 * train})`,
                         { className: 'slower' }),
               doing);
      throttles.push(t);
    }
    const switches = element('div', 'switch-keys');
    switches.id = 'switch-keys';
    return [
      group('menu', 'actions', [
        keyButton('L', 'L', 'List of routes', 'Display the list of routes (L)'),
        keyButton('R', 'R', 'Select a route', 'Select a route (R)'),
        keyButton('Q', 'Q', 'Quit', 'Quit (Q)', { className: 'danger' }),
      ], 'Menu'),
      group('drive', 'actions', [
        ...['A', 'B', 'C', 'D'].map((d) => keyButton(d, d, 'Drive', `Drive ${d}`)),
        element('p', 'hint', 'Every drive holds the route files of this browser.'),
      ], 'Diskette drive'),
      lineGroup('runner'),
      group('running', 'throttles', throttles, 'Throttles'),
      group('running', 'switches', [switches], 'Switches'),
      group('running', 'actions', [keyButton('Esc', 'Esc', 'Menu', 'Stop and go back to the menu (Esc)',
                                             { className: 'danger wide' })]),
    ];
  }

  // ---- The ring that marks a switch ----------------------------------------------

  let ringAt = null;  // the switch point (PC pixels) the ring marks
  let ringTimer = 0;

  function placeRing() {
    const ring = $('ring');
    if (!ringAt) {
      ring.hidden = true;
      return;
    }
    const canvas = screen.canvas;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    // Wide enough for the switch's point, its marks and its letter.
    const across = Math.max(40, (40 * width) / 640);
    const tall = Math.max(40, (24 * height) / 200);
    ring.style.width = across + 'px';
    ring.style.height = tall + 'px';
    ring.style.left = ((ringAt.x + 0.5) * width) / 640 - across / 2 + 'px';
    ring.style.top = ((ringAt.y + 0.5) * height) / 200 - tall / 2 + 'px';
    ring.hidden = false;
  }

  function showRing(point, forMs) {
    clearTimeout(ringTimer);
    ringAt = point;
    placeRing();
    ringTimer = forMs ? setTimeout(hideRing, forMs) : 0;
  }

  function hideRing() {
    clearTimeout(ringTimer);
    ringTimer = 0;
    ringAt = null;
    placeRing();
  }

  // ---- The panel ------------------------------------------------------------------------

  const panel = $('controls');
  let program = '';
  let phase = '';
  let switchKeys = '';

  function wanted() {
    const chosen = localStorage.getItem(PREFERENCE);
    if (chosen === 'on' || chosen === 'off') return chosen === 'on';
    return window.matchMedia('(pointer: coarse)').matches;
  }

  function setWanted(on) {
    try {
      localStorage.setItem(PREFERENCE, on ? 'on' : 'off');
    } catch (error) {
      // Kept for this visit only.
    }
    applyWanted(on);
  }

  function applyWanted(on) {
    document.body.classList.toggle('with-controls', on);
    panel.hidden = !on;
    $('controls-toggle').setAttribute('aria-pressed', String(on));
    $('controls-wanted').checked = on;
    // With the buttons shown, the list of keys folds away (and time and the
    // screen's look give way to the buttons, page.css).
    $('help').open = !on;
    screen.fit();
  }

  function setPhase(next) {
    const was = phase;
    phase = next;
    for (const g of panel.querySelectorAll('.group')) g.hidden = !g.dataset.phases.split(' ').includes(phase);
    if (phase === 'name' && was !== 'name') {
      clearLine();
      if (program === 'runner') fillPicks();
      if (!panel.hidden) lineInput.focus({ preventScroll: true });
    } else if (phase !== 'name' && was === 'name') {
      clearLine();
      if (document.activeElement === lineInput) screen.canvas.focus({ preventScroll: true });
    }
    if (phase !== 'running') hideRing();
  }

  // Names of the stored route files, to type with one tap.
  function fillPicks() {
    const picks = $('route-picks');
    if (!picks) return;
    picks.replaceChildren();
    const FS = pcFiles();
    const names = FS.readdir(DRIVE).filter((name) => isRouteName(name) &&
      FS.stat(DRIVE + '/' + name).size > 0).sort();
    for (const name of names) {
      const b = element('button', 'pick', baseOf(name));
      b.type = 'button';
      b.dataset.line = baseOf(name);
      b.setAttribute('aria-label', `Type ${baseOf(name)} and Enter`);
      picks.append(b);
    }
  }

  // What a train does, in a word beside its throttle, and in full.
  const DOING = {
    stopped: ['stands', 'stands still'],
    runs: ['runs', 'runs'],
    waits: ['waits', 'waits: the track ahead is held by a train'],
    deadEnd: ['dead end', 'stands at a dead end: send it back'],
    offRoute: ['off track', 'has a car off the track: it cannot move'],
  };

  function updateThrottles(trains, states) {
    for (const t of panel.querySelectorAll('.throttle')) {
      const train = Number(t.dataset.train);
      const speed = trains ? trains[train - 1] : null;
      const present = speed !== null && speed !== undefined;
      const state = present && states ? states[train - 1] : null;
      t.classList.toggle('absent', !present);
      for (const b of t.querySelectorAll('button')) b.disabled = !present;
      t.querySelector('.speed').textContent = present ? (speed < 0 ? '-' : '+') + Math.abs(speed) : '—';
      t.title = present ? '' : `Train ${train} is not on this layout`;
      const [word, words] = DOING[state] || ['', ''];
      const doing = t.querySelector('.doing');
      doing.textContent = word;
      doing.title = word ? `Train ${train} ${words}` : '';
      t.dataset.doing = state || '';
      // At a dead end, the key that turns the train round sends it back at
      // the same speed: the slower key for a train going forward, the
      // faster one for a train going backwards, twice its speed's times.
      for (const b of t.querySelectorAll('button')) {
        const back = state === 'deadEnd' && speed !== 0 && b.classList.contains(speed > 0 ? 'slower' : 'faster');
        b.classList.toggle('back', back);
        b.querySelector('.word').textContent = back ? 'back' : b.dataset.key;
        if (back) {
          b.dataset.times = String(2 * Math.abs(speed));
          b.setAttribute('aria-label', `Send train ${train} back (${b.dataset.key} ${2 * Math.abs(speed)} times)`);
        } else {
          delete b.dataset.times;
          b.setAttribute('aria-label', `Train ${train} ${b.classList.contains('faster') ? 'faster' : 'slower'} ` +
                                       `(${b.dataset.key})`);
        }
      }
    }
  }

  const SIDE = { left: 'left', right: 'right', straight: 'on' };

  function updateSwitches(switches) {
    const list = switches || [];
    const keys = list.map((s) => `${s.key}${s.x},${s.y}`).join(' ');
    const box = $('switch-keys');
    if (keys !== switchKeys) {
      switchKeys = keys;
      box.replaceChildren();
      for (const s of list) {
        const b = keyButton(s.key, s.key, ' ', `Switch ${s.key}`, { className: 'switch' });
        b.switchPoint = { x: s.x, y: s.y };
        box.append(b);
      }
      if (list.length === 0) box.append(element('span', 'hint', 'This layout has no switches.'));
      const help = $('help-switches');
      if (help) help.textContent = list.length === 0 ? '(none on this route)' : list.map((s) => s.key).join(', ');
    }
    // Which way each is set: the arrow of the way a train leaves the
    // switch, and whether that turns left or right of the other way.
    const buttons = box.querySelectorAll('button.switch');
    list.forEach((s, i) => {
      const b = buttons[i];
      const way = `${headingArrow(s.heading)} ${SIDE[s.side] || ''}`.trim();
      b.querySelector('.word').textContent = way;
      b.dataset.side = s.side;
      b.setAttribute('aria-label', `Switch ${s.key}, set ${s.side === 'straight' ? 'straight on' : `to the ${s.side}`} ` +
                                   `(${s.key} throws it)`);
    });
  }

  function update(view) {
    if (!view || view.program !== program) return;
    setPhase(view.phase);
    if (program === 'runner' && view.phase === 'running') {
      updateThrottles(view.trains, view.trainStates);
      updateSwitches(view.switches);
    }
    if (program === 'builder') {
      // Keypad 5 takes back a move in the sketch; placing trains has no use for it.
      const centre = panel.querySelector('.pad .centre');
      centre.disabled = view.phase !== 'sketch';
      panel.querySelector('.pen-down').setAttribute('aria-pressed', String(view.pen === 1));
      panel.querySelector('.pen-up').setAttribute('aria-pressed', String(view.pen !== 1));
    }
  }

  // Pointer: the key goes at the press (and again and again while a keypad
  // key is held), and the focus stays where it was (the screen, or the text
  // field with the phone's keyboard up). Keyboard focus: Enter or Space on a
  // focused button sends its key once.
  //
  // One press, one key: the click the browser makes of a press comes when
  // the finger (or the mouse button) is up, and by then the program may have
  // changed the controls under it (":" puts "Finish placing trains" where
  // "Finish" was, Q ends the runner and the choice's buttons come up, L puts
  // the drives where the menu was). So the click that follows a handled
  // press is swallowed wherever it lands, before anything on the page sees
  // it. A press that makes no click (held long, or cancelled) gives its turn
  // up at the next press or key.
  const REPEAT_DELAY_MS = 400;
  const REPEAT_EVERY_MS = 110;
  let repeatTimer = 0;
  let clickToSwallow = false;

  function stopRepeat() {
    clearTimeout(repeatTimer);
    clearInterval(repeatTimer);
    repeatTimer = 0;
  }

  function activate(b) {
    const times = b.dataset.times ? Number(b.dataset.times) : 1;
    if (b.dataset.key) for (let i = 0; i < times; i++) sendKey(b.dataset.key);
    if (b.dataset.key === 'Enter') clearLine();
    if (b.dataset.key === 'Backspace' && lineSent.length > 0) {
      lineSent = lineSent.slice(0, -1);
      lineInput.value = lineSent;
    }
    if (b.dataset.line !== undefined) {
      // A route's name from the list: the line so far goes first.
      for (let i = 0; i < lineSent.length; i++) sendKey('Backspace');
      for (const ch of b.dataset.line) sendKey(ch);
      sendKey('Enter');
      clearLine();
    }
    if (b.switchPoint) showRing(b.switchPoint, 1500);
  }

  // Before any other listener of the page: the window, capturing.
  window.addEventListener('pointerdown', () => { clickToSwallow = false; }, true);
  window.addEventListener('keydown', () => { clickToSwallow = false; }, true);
  window.addEventListener('click', (event) => {
    // A click of the keyboard (Enter or Space on a focused button) is no
    // press's click.
    if (!clickToSwallow || event.detail === 0) return;
    clickToSwallow = false;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);

  panel.addEventListener('pointerdown', (event) => {
    const b = event.target.closest('button');
    if (!b || b.disabled || event.button !== 0) return;
    event.preventDefault();
    clickToSwallow = true;
    activate(b);
    stopRepeat();
    if (b.dataset.repeat) {
      repeatTimer = setTimeout(() => {
        repeatTimer = setInterval(() => activate(b), REPEAT_EVERY_MS);
      }, REPEAT_DELAY_MS);
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) panel.addEventListener(type, stopRepeat);
  // What reaches here is a keyboard's click: a press's own was swallowed.
  panel.addEventListener('click', (event) => {
    const b = event.target.closest('button');
    if (!b || b.disabled) return;
    activate(b);
  });
  panel.addEventListener('contextmenu', (event) => event.preventDefault());
  // Hovering or focusing a switch's button marks the switch.
  for (const type of ['pointerover', 'focusin']) {
    panel.addEventListener(type, (event) => {
      const b = event.target.closest && event.target.closest('button.switch');
      if (b) showRing(b.switchPoint);
    });
  }
  for (const type of ['pointerout', 'focusout']) {
    panel.addEventListener(type, (event) => {
      const b = event.target.closest && event.target.closest('button.switch');
      if (b && !ringTimer) hideRing();
    });
  }

  $('controls-toggle').addEventListener('click', () => {
    setWanted(panel.hidden);
    screen.canvas.focus({ preventScroll: true });
  });
  $('controls-wanted').addEventListener('change', (event) => setWanted(event.target.checked));

  const controls = {
    // A program starts: its buttons and its keys.
    start(name) {
      program = name;
      phase = '';
      switchKeys = '';
      panel.replaceChildren(...(name === 'builder' ? builderControls() : runnerControls()));
      showHelp(name);
      setPhase('');
      applyWanted(wanted());
    },
    stop() {
      stopRepeat();
      hideRing();
      setPhase('');
    },
    update,
    placeRing,
    shown() { return !panel.hidden; },
    isLineInput(target) { return lineInput !== null && target === lineInput; },
    // Enter in the text field: false when the builder's name breaks the
    // rule (the key is then held back: the field says why).
    lineEnded() {
      if (program === 'builder' && nameFault(lineSent) !== null) {
        $('line-rule').classList.add('warning');
        return false;
      }
      clearLine();
      return true;
    },
    // The click the browser makes of a press handled elsewhere (the
    // screen's) lands nowhere, as a key's own does.
    swallowClick() { clickToSwallow = true; },
    // A switch thrown from the screen: its ring for a moment.
    markSwitch(sw) { showRing({ x: sw.x, y: sw.y }, 1500); },
  };
  applyWanted(wanted());
  return controls;
}
