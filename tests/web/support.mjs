// What the page's browser tests share: where the page and the programs
// are, the headless programs' runs of the key scripts, the server and
// fresh browsers, typing and tapping key scripts into the page, and
// comparing the page's canvas with the headless programs' snapshots.
//
// The tests are told where things are by the environment (CTest sets it):
//   TRAXEL_PAGE               the page's folder, as built
//   TRAXEL_BUILDER, TRAXEL_RUNNER  the headless programs
//   TRAXEL_KEY_SCRIPT_ITEMS   the tool that reads a key script as the programs do
//   TRAXEL_SCRIPTS            the folder of builder.keys and runner.keys
//   TRAXEL_WORK               a folder of the test's own for files
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { serve } from '../../web/serve.js';

// playwright-core is installed in web/node_modules by tools/setup.sh --npm
// and named by NODE_PATH, which only require() looks in.
const { chromium } = createRequire(import.meta.url)('playwright-core');

export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];
export const PBM_DATA_BYTES = 16000;

// A phone held upright: its size, its pixel density, touch and a mobile
// browser's name.
export const PHONE = {
  viewport: { width: 393, height: 727 },
  deviceScaleFactor: 2.75,
  isMobile: true,
  hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) ' +
             'Chrome/120.0.0.0 Mobile Safari/537.36',
};

function where(variable) {
  const value = process.env[variable];
  if (!value) throw new Error(`the page's tests need ${variable} (CTest sets it)`);
  return path.resolve(value);
}

// A browser with a fresh profile of its own; close() removes the profile.
export async function freshBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'traxel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, acceptDownloads: true, ...options,
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// The items of a key script as the programs' own parser reads it (see
// tests/tools/key_script_items.cpp): {key: [ch, scan], text} for a key that
// types a character, {key, name} for a key of the key table's names,
// {tick: N}, {snap: NAME}.
export function keyScriptItems(file) {
  const out = execFileSync(where('TRAXEL_KEY_SCRIPT_ITEMS'), [file], { encoding: 'utf8' });
  return out.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
}

// The test's set-up: the page served on 127.0.0.1, the demo routes it
// starts with, and with headless: true the headless programs run on
// builder.keys and runner.keys in work, on the same demo routes, leaving
// their snapshots (NAME.pbm, NAME.txt) and WEBTEST.RR there. pageErrors
// gathers the script errors of every page watched with watch(page).
export async function setUp({ headless = false } = {}) {
  const page = where('TRAXEL_PAGE');
  const work = where('TRAXEL_WORK');
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const demos = JSON.parse(fs.readFileSync(path.join(page, 'demos', 'index.json'), 'utf8'));
  for (const name of demos) fs.copyFileSync(path.join(page, 'demos', name), path.join(work, name));
  const env = { page, work, demos, pageErrors: [] };
  if (headless) {
    const scripts = where('TRAXEL_SCRIPTS');
    for (const [program, script] of [['TRAXEL_BUILDER', 'builder.keys'], ['TRAXEL_RUNNER', 'runner.keys']]) {
      execFileSync(where(program), ['--keys', path.join(scripts, script)], { cwd: work, stdio: 'inherit' });
    }
    env.builderItems = keyScriptItems(path.join(scripts, 'builder.keys'));
    env.runnerItems = keyScriptItems(path.join(scripts, 'runner.keys'));
  }
  env.server = await serve(page, 0);
  env.url = `http://127.0.0.1:${env.server.address().port}/`;
  env.watch = (p) => {
    p.on('pageerror', (error) => env.pageErrors.push(error.message));
    return p;
  };
  env.close = () => env.server.close();
  return env;
}

// The page's folder, as built.
export function pageFolder() { return where('TRAXEL_PAGE'); }

// What a visit downloads: the page, its modules and style, the PC, the
// service worker, the manifest and the icon the tab shows (not the demo
// routes, nor the icons a home screen asks for).
export function pageFiles(page) {
  return fs.readdirSync(page).filter((name) => /\.(html|css|js|wasm|webmanifest)$/.test(name) || name === 'icon.svg')
    .sort();
}

// Playwright's key for each name of the key table. The keypad's names go
// to the keypad's keys and to the grey keys alike, so that both are tried.
const NAME_KEYS = {
  Esc: 'Escape', Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab',
  Home: 'Numpad7', Up: 'ArrowUp', PgUp: 'Numpad9', 'KP-': 'NumpadSubtract',
  Left: 'Numpad4', KP5: 'Numpad5', Right: 'ArrowRight', 'KP+': 'NumpadAdd',
  End: 'End', Down: 'Numpad2', PgDn: 'PageDown', Ins: 'Numpad0', Del: 'Delete',
};

function playwrightKey(name) {
  if (name in NAME_KEYS) return NAME_KEYS[name];
  const fn = /^(?:([SCA])-)?F([1-9]|10)$/.exec(name);
  if (fn) {
    const modifier = { S: 'Shift+', C: 'Control+', A: 'Alt+' }[fn[1]] || '';
    return modifier + 'F' + fn[2];
  }
  throw new Error(`no key of the keyboard for <${name}>`);
}

// ---- The page ------------------------------------------------------------------

export async function waitForState(page, state, timeoutMs = 30000) {
  await page.waitForFunction((s) => window.traxel && window.traxel.state === s, state, { timeout: timeoutMs });
}

export async function routeNames(page) {
  return page.$$eval('#route-list .name', (items) => items.map((item) => item.textContent));
}

export function readPbm(work, name) {
  const pbm = fs.readFileSync(path.join(work, name + '.pbm'));
  return { header: pbm.subarray(0, pbm.length - PBM_DATA_BYTES), data: pbm.subarray(pbm.length - PBM_DATA_BYTES) };
}

// Takes the page's snapshot and compares it with the headless NAME.pbm.
export async function compareSnapshot(page, name, work) {
  const bits = await page.evaluate(() => Promise.race([
    window.traxel.snap(),
    new Promise((resolve) => setTimeout(() => resolve(null), 20000)),
  ]));
  assert.ok(bits !== null, `the page took no snapshot ${name}`);
  const shown = Buffer.from(bits, 'base64');
  const expected = readPbm(work, name);
  if (!shown.equals(expected.data)) {
    fs.writeFileSync(path.join(work, name + '.page.pbm'), Buffer.concat([expected.header, shown]));
    let differing = 0;
    for (let i = 0; i < PBM_DATA_BYTES; i++) if (shown[i] !== expected.data[i]) differing++;
    assert.fail(`snapshot ${name}: ${differing} of 16000 bytes differ (the page's is ${name}.page.pbm in ${work})`);
  }
}

// Types a key script's items into the running program and compares every snapshot
// with the headless one of the same name in work. Returns the names compared.
export async function replay(page, items, work) {
  const compared = [];
  for (const item of items) {
    if (item.text !== undefined) {
      await page.keyboard.type(item.text);
    } else if (item.name !== undefined) {
      await page.keyboard.press(playwrightKey(item.name));
    } else if (item.tick !== undefined) {
      await page.evaluate((n) => window.traxel.tick(n), item.tick);
    } else {
      await compareSnapshot(page, item.snap, work);
      compared.push(item.snap);
    }
  }
  await page.evaluate(() => window.traxel.release());
  return compared;
}

// ---- Taps -----------------------------------------------------------------------------

export function visibleKey(page, name) {
  return page.locator(`#controls .group:not([hidden]) button[data-key=${JSON.stringify(name)}]:not([disabled])`);
}

// Lets the program take the keys tapped so far (no tick passes unless the
// program waits for one with a key in its buffer, as at a key script's
// next key).
export async function settle(page) {
  await page.evaluate(() => window.traxel.release());
  await page.evaluate(() => window.traxel.idle());
}

// Taps the on-screen key of a token's name or a character; characters go
// through the device's keyboard into the text field while the program reads
// a line, and any key that continues ("Press any key") is the title's only
// button. When the key is not on the screen yet, the program first takes
// the keys tapped before it (its screen, and so its keys, may change).
export async function tapKey(page, name) {
  for (let attempt = 0; attempt < 2; attempt++) {
    const phase = await page.evaluate(() => window.traxel.view.phase);
    if (phase === 'name' && name.length === 1) {
      // One tap brings up the device's keyboard (a second one, so soon,
      // would select the word typed).
      if (!(await page.evaluate(() => document.activeElement && document.activeElement.id === 'line-input'))) {
        await page.locator('#line-input').tap();
      }
      await page.keyboard.insertText(name);
      return;
    }
    const target = phase === 'title' ? visibleKey(page, 'Enter') : visibleKey(page, name);
    if (await target.count() === 1) {
      await target.tap();
      // The title takes any one key: let it go on before the next.
      if (phase === 'title') await settle(page);
      return;
    }
    await settle(page);
  }
  assert.fail(`no key ${JSON.stringify(name)} on the screen in the phase ` +
              `${await page.evaluate(() => window.traxel.view.phase)}`);
}

// The trains' speeds on the status line of a headless snapshot's text, by
// train number (1 to 5); a train not shown has none.
export function statusSpeeds(work, name) {
  const lines = fs.readFileSync(path.join(work, name + '.txt'), 'utf8').split('\n');
  const speeds = {};
  for (const match of (lines[24] || '').matchAll(/SPD ([1-5]):([+-]\d)/g)) speeds[match[1]] = match[2];
  return speeds;
}

// Taps a key script's items into the running program with the on-screen keys only,
// comparing every snapshot with the headless one, and while trains run, the
// throttles' speeds with the status line the headless runner shows.
export async function tapReplay(page, items, work) {
  const compared = [];
  for (const item of items) {
    if (item.text !== undefined) {
      await tapKey(page, item.text);
    } else if (item.name !== undefined) {
      await tapKey(page, item.name);
    } else if (item.tick !== undefined) {
      await page.evaluate((n) => window.traxel.tick(n), item.tick);
    } else {
      await compareSnapshot(page, item.snap, work);
      compared.push(item.snap);
      if (await page.evaluate(() => window.traxel.view.phase) === 'running') {
        const shown = await page.$$eval('#controls .throttle', (throttles) => Object.fromEntries(
          throttles.map((t) => [t.dataset.train, t.querySelector('.speed').textContent])));
        const expected = statusSpeeds(work, item.snap);
        for (const [train, speed] of Object.entries(expected)) {
          assert.equal(shown[train], speed, `${item.snap}: train ${train}'s throttle`);
        }
      }
    }
  }
  await page.evaluate(() => window.traxel.release());
  return compared;
}

// ---- Pictures ----------------------------------------------------------------------------

// The screen at a picture's size: a picture pixel is lit when any screen
// pixel it covers is lit; when the picture is larger than the screen on an
// axis, a picture pixel takes the nearest screen pixel.
export function pictureOfScreen(data, width, height) {
  const span = (i, n, size) => {
    const first = Math.floor((i * size) / n);
    return [first, Math.max(first + 1, Math.floor(((i + 1) * size) / n))];
  };
  const lit = (x, y) => (data[y * 80 + (x >> 3)] & (0x80 >> (x & 7))) !== 0;
  let out = '';
  for (let y = 0; y < height; y++) {
    const [top, bottom] = span(y, height, 200);
    for (let x = 0; x < width; x++) {
      const [left, right] = span(x, width, 640);
      let on = false;
      for (let sy = top; sy < bottom && !on; sy++) for (let sx = left; sx < right && !on; sx++) on = lit(sx, sy);
      out += on ? '1' : '0';
    }
  }
  return out;
}

// A picture canvas on the page: its size in pixels and its lit pixels.
export async function pictureOnPage(locator) {
  return locator.evaluate((canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = '';
    for (let i = 0; i < data.length; i += 4) lit += data[i] > 127 ? '1' : '0';
    return { width: canvas.width, height: canvas.height, lit };
  });
}

export async function assertPictureIsScreen(locator, work, snap) {
  const canvas = await locator.elementHandle();
  await locator.page().waitForFunction((c) => c.dataset.drawn === `${c.width}x${c.height}`, canvas);
  const shown = await pictureOnPage(locator);
  assert.ok(shown.width > 0 && shown.height > 0, 'the picture is not drawn');
  const expected = pictureOfScreen(readPbm(work, snap).data, shown.width, shown.height);
  let differing = 0;
  for (let i = 0; i < expected.length; i++) if (expected[i] !== shown.lit[i]) differing++;
  assert.equal(differing, 0, `${differing} of ${shown.width} x ${shown.height} picture pixels differ from ${snap}`);
  assert.ok(shown.lit.includes('1'), 'the picture is blank');
}
