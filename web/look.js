// How the screen looks on this page and how time runs, the page's side of
// what the window does with its own keys: the monitor (its colours from the
// PC model, which every host shares), smooth or sharp pixels, both kept in
// the page's storage; pause and go on, one tick at a time while paused, 2,
// 4 and 8 times speed (told to the host, which keeps the clock), the state
// of time beside the screen; and the picture as shown saved as a PNG, or
// given to the device's share sheet where it has one.
import { $ } from './dom.js';

const STORE = 'traxel-look';
const SPEEDS = [1, 2, 4, 8];
// The host's time commands (hosts/web/web_host.h: TimeCommand).
const PAUSE = 1;
const STEP = 2;
const SPEED = 3;

// The state of time in words, as the window's title says it.
export function timeStatus(paused, speed) {
  if (speed <= 1) return paused ? 'paused' : '';
  return `${speed} times speed${paused ? ', paused' : ''}`;
}

// The file name of a picture: the program, the route (its letters and
// digits), the time.
export function pictureName(program, route, date) {
  const two = (n) => String(n).padStart(2, '0');
  const kept = String(route || '').replace(/^.*:/, '').replace(/[^A-Za-z0-9]/g, '');
  return `traxel-${program}${kept ? '-' + kept : ''}-${date.getFullYear()}${two(date.getMonth() + 1)}` +
    `${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}.png`;
}

// The settings as stored, or the defaults for anything missing or damaged.
export function readLook(text, monitorNames) {
  const look = { monitor: 'adapter', pixels: 'smooth' };
  try {
    const stored = JSON.parse(text);
    if (stored && monitorNames.includes(stored.monitor)) look.monitor = stored.monitor;
    if (stored && (stored.pixels === 'smooth' || stored.pixels === 'sharp')) look.pixels = stored.pixels;
  } catch {
    // A damaged setting: the defaults.
  }
  return look;
}

// pc: monitors() [{ name, unlit, dim, bright }]; screen: the PC's screen;
// sendTime(command, value): to the host; current(): { program, route }.
export function createLook({ monitors, screen, sendTime, current }) {
  const names = monitors.map((m) => m.name);
  let stored = null;
  try { stored = localStorage.getItem(STORE); } catch { /* no storage: defaults */ }
  const look = readLook(stored, names);
  const time = { paused: false, speed: 1 };

  function keep() {
    try { localStorage.setItem(STORE, JSON.stringify(look)); } catch { /* kept for this visit only */ }
  }

  function apply() {
    const m = monitors[names.indexOf(look.monitor)];
    screen.setLook(m, look.pixels === 'sharp');
    $('monitor-choice').value = look.monitor;
    $('sharp-pixels').checked = look.pixels === 'sharp';
  }

  function showTime() {
    $('time-status').textContent = timeStatus(time.paused, time.speed) || 'running';
    $('pause').textContent = time.paused ? 'Go on' : 'Pause';
    $('pause').setAttribute('aria-pressed', String(time.paused));
    $('step').disabled = !time.paused;
    $('faster').textContent = `${time.speed}\u00d7 speed`;
  }

  const select = $('monitor-choice');
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name === 'adapter' ? "the adapter's colours" : `${name} monitor`;
    select.append(option);
  }
  select.addEventListener('change', () => { look.monitor = select.value; keep(); apply(); });
  $('sharp-pixels').addEventListener('change', () => {
    look.pixels = $('sharp-pixels').checked ? 'sharp' : 'smooth';
    keep();
    apply();
  });
  $('pause').addEventListener('click', () => {
    time.paused = !time.paused;
    sendTime(PAUSE, time.paused ? 1 : 0);
    showTime();
  });
  $('step').addEventListener('click', () => { if (time.paused) sendTime(STEP, 0); });
  $('faster').addEventListener('click', () => {
    time.speed = SPEEDS[(SPEEDS.indexOf(time.speed) + 1) % SPEEDS.length];
    sendTime(SPEED, time.speed);
    showTime();
  });
  $('save-picture').addEventListener('click', () => savePicture());
  // After a button or a choice here, the keys are the program's again.
  for (const id of ['monitor-choice', 'sharp-pixels', 'pause', 'step', 'faster', 'save-picture']) {
    $(id).addEventListener(id === 'monitor-choice' || id === 'sharp-pixels' ? 'change' : 'click',
                           () => screen.canvas.focus({ preventScroll: true }));
  }

  async function savePicture() {
    const { program, route } = current();
    const name = pictureName(program, route, new Date());
    const note = $('picture-note');
    try {
      const blob = await new Promise((resolve, reject) => {
        screen.canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no picture'))), 'image/png');
      });
      const file = new File([blob], name, { type: 'image/png' });
      if (navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
        await navigator.share({ files: [file], title: name });
        note.textContent = `Shared ${name}`;
        return;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      note.textContent = `Saved as ${name}`;
    } catch (error) {
      if (error && error.name === 'AbortError') return;  // the person closed the share sheet
      note.textContent = `The picture could not be saved: ${error && error.message ? error.message : error}`;
    }
  }

  apply();
  showTime();
  return {
    get look() { return { ...look }; },
    get time() { return { ...time }; },
    // A new run starts at the PC's own pace.
    reset() {
      time.paused = false;
      time.speed = 1;
      $('picture-note').textContent = '';
      showTime();
    },
    savePicture,
  };
}
