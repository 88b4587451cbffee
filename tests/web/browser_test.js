// The page in Debian's chromium, driven as a person would drive it: choose
// the builder, type a layout, find it kept after a reload, choose the runner,
// load the layout and set trains going. The page runs on virtual time, and
// at every <snap NAME> of the key scripts its canvas must show what the
// headless programs show for the same keys at the same tick.
//   node browser_test.js --page DIR --builder EXE --runner EXE --scripts DIR --work DIR
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');
const { serve } = require('../../web/serve.js');

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];
const PBM_DATA_BYTES = 16000;

function options() {
  const args = process.argv.slice(2);
  const out = {};
  for (let i = 0; i + 1 < args.length; i += 2) out[args[i].replace(/^--/, '')] = args[i + 1];
  for (const name of ['page', 'builder', 'runner', 'scripts', 'work']) {
    if (!out[name]) throw new Error(`browser_test.js needs --${name}`);
    out[name] = path.resolve(out[name]);
  }
  return out;
}

// ---- Key scripts, as the headless host reads them ---------------------------

// Playwright's key for each token. The keypad tokens go to the keypad's
// keys and to the grey keys alike, so that both are tried.
const TOKEN_KEYS = {
  Esc: 'Escape', Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', Space: 'Space',
  Home: 'Numpad7', Up: 'ArrowUp', PgUp: 'Numpad9', 'KP-': 'NumpadSubtract',
  Left: 'Numpad4', KP5: 'Numpad5', Right: 'ArrowRight', 'KP+': 'NumpadAdd',
  End: 'End', Down: 'Numpad2', PgDn: 'PageDown', Ins: 'Numpad0', Del: 'Delete',
};

function tokenKey(token) {
  if (token in TOKEN_KEYS) return TOKEN_KEYS[token];
  const fn = /^(?:([SCA])-)?F([1-9]|10)$/.exec(token);
  if (fn) {
    const modifier = { S: 'Shift+', C: 'Control+', A: 'Alt+' }[fn[1]] || '';
    return modifier + 'F' + fn[2];
  }
  throw new Error(`unknown token <${token}>`);
}

// Items: {key} (a Playwright key to press), {text} (a character to type),
// {tick: N}, {snap: NAME}.
function parseKeyScript(text) {
  const items = [];
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '\n' || ch === '\r') continue;
    if (ch !== '<') {
      items.push({ text: ch });
      continue;
    }
    const end = text.indexOf('>', i);
    if (end < 0) throw new Error('a < without its >');
    const token = text.slice(i + 1, end);
    i = end;
    let match;
    if (token === 'lt') items.push({ text: '<' });
    else if ((match = /^tick (\d+)$/.exec(token))) items.push({ tick: Number(match[1]) });
    else if ((match = /^snap (\S+)$/.exec(token))) items.push({ snap: match[1] });
    else items.push({ key: tokenKey(token) });
  }
  return items;
}

// ---- A small reporter ----------------------------------------------------------

const results = { passed: 0, failed: 0 };
async function check(name, body) {
  try {
    await body();
    results.passed++;
    console.log(`ok - ${name}`);
  } catch (error) {
    results.failed++;
    console.log(`not ok - ${name}\n  ${String(error && error.stack || error).replace(/\n/g, '\n  ')}`);
  }
}

// ---- The page ------------------------------------------------------------------

async function waitForState(page, state, timeoutMs = 30000) {
  await page.waitForFunction((s) => window.traxel && window.traxel.state === s, state, { timeout: timeoutMs });
}

async function routeNames(page) {
  return page.$$eval('#route-list .name', (items) => items.map((item) => item.textContent));
}

// Types a key script into the running program and compares every snapshot
// with the headless one of the same name in work. Returns the names compared.
async function replay(page, script, work) {
  const compared = [];
  for (const item of parseKeyScript(script)) {
    if (item.text !== undefined) {
      await page.keyboard.type(item.text);
    } else if (item.key !== undefined) {
      await page.keyboard.press(item.key);
    } else if (item.tick !== undefined) {
      await page.evaluate((n) => window.traxel.tick(n), item.tick);
    } else {
      const bits = await page.evaluate(() => Promise.race([
        window.traxel.snap(),
        new Promise((resolve) => setTimeout(() => resolve(null), 20000)),
      ]));
      assert.ok(bits !== null, `the page took no snapshot ${item.snap}`);
      const shown = Buffer.from(bits, 'base64');
      const pbm = fs.readFileSync(path.join(work, item.snap + '.pbm'));
      const expected = pbm.subarray(pbm.length - PBM_DATA_BYTES);
      if (!shown.equals(expected)) {
        const header = pbm.subarray(0, pbm.length - PBM_DATA_BYTES);
        fs.writeFileSync(path.join(work, item.snap + '.page.pbm'), Buffer.concat([header, shown]));
        let differing = 0;
        for (let i = 0; i < PBM_DATA_BYTES; i++) if (shown[i] !== expected[i]) differing++;
        assert.fail(`snapshot ${item.snap}: ${differing} of 16000 bytes differ ` +
                    `(the page's is ${item.snap}.page.pbm in ${work})`);
      }
      compared.push(item.snap);
    }
  }
  await page.evaluate(() => window.traxel.release());
  return compared;
}

async function main() {
  const opts = options();
  const work = opts.work;
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const builderScript = fs.readFileSync(path.join(opts.scripts, 'builder.keys'), 'utf8');
  const runnerScript = fs.readFileSync(path.join(opts.scripts, 'runner.keys'), 'utf8');
  const demos = JSON.parse(fs.readFileSync(path.join(opts.page, 'demos', 'index.json'), 'utf8'));

  // The headless programs, on the same files the page starts with.
  for (const name of demos) fs.copyFileSync(path.join(opts.page, 'demos', name), path.join(work, name));
  execFileSync(opts.builder, ['--keys', path.join(opts.scripts, 'builder.keys')], { cwd: work, stdio: 'inherit' });
  execFileSync(opts.runner, ['--keys', path.join(opts.scripts, 'runner.keys')], { cwd: work, stdio: 'inherit' });

  const server = await serve(opts.page, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'traxel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, acceptDownloads: true,
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));

    await check('the page is under 1 MB compressed', async () => {
      let total = 0;
      for (const name of ['index.html', 'page.js', 'page.css', 'traxel_pc.js', 'traxel_pc.wasm']) {
        total += zlib.gzipSync(fs.readFileSync(path.join(opts.page, name)), { level: 9 }).length;
      }
      console.log(`  page download: ${total} bytes compressed`);
      assert.ok(total < 1024 * 1024, `${total} bytes`);
    });

    await page.goto(url + '?clock=virtual');
    await waitForState(page, 'choice');

    await check('a first visit finds the demo routes', async () => {
      assert.deepStrictEqual(await routeNames(page), [...demos].sort((a, b) => a.toUpperCase().localeCompare(b.toUpperCase())));
    });

    await check('the builder on the page shows what the headless builder shows', async () => {
      await page.click('#start-builder');
      await waitForState(page, 'running');
      const compared = await replay(page, builderScript, work);
      await waitForState(page, 'choice');
      assert.ok(compared.length > 0, 'the builder script takes no snapshot');
      assert.match(await page.textContent('#last-run'), /builder has ended/);
    });

    await check('the route file written on the page is the headless one, and downloads', async () => {
      const names = await routeNames(page);
      assert.ok(names.includes('WEBTEST.RR'), `listed: ${names.join(', ')}`);
      const row = page.locator('#route-list li', { hasText: 'WEBTEST.RR' });
      const [download] = await Promise.all([page.waitForEvent('download'), row.locator('button').click()]);
      assert.strictEqual(download.suggestedFilename(), 'WEBTEST.RR');
      const got = fs.readFileSync(await download.path());
      assert.ok(got.equals(fs.readFileSync(path.join(work, 'WEBTEST.RR'))), 'the files differ');
    });

    await check('the layout is still there after a reload', async () => {
      await page.reload();
      await waitForState(page, 'choice');
      assert.ok((await routeNames(page)).includes('WEBTEST.RR'));
    });

    await check('the runner on the page shows what the headless runner shows', async () => {
      // Keys the browser has uses for must reach the program only.
      await page.evaluate(() => {
        window.keysSeen = [];
        window.addEventListener('keydown', (e) => window.keysSeen.push([e.code, e.defaultPrevented]));
      });
      await page.click('#start-runner');
      await waitForState(page, 'running');
      const compared = await replay(page, runnerScript, work);
      await waitForState(page, 'choice');
      assert.ok(compared.length > 0, 'the runner script takes no snapshot');
      const seen = await page.evaluate(() => window.keysSeen);
      const notPrevented = seen.filter(([, prevented]) => !prevented).map(([code]) => code);
      assert.deepStrictEqual(notPrevented, [], 'keys the browser also handled');
    });

    await check('keys give the codes of the PC\'s keyboard', async () => {
      await page.click('#start-runner');
      await waitForState(page, 'running');
      // [what is pressed, character code, scan code]
      const table = [
        ['Escape', 27, 1], ['Enter', 13, 28], ['Backspace', 8, 14], ['Tab', 9, 15], ['Space', 32, 57],
        ['Home', 0, 71], ['ArrowUp', 0, 72], ['PageUp', 0, 73], ['ArrowLeft', 0, 75],
        ['ArrowRight', 0, 77], ['End', 0, 79], ['ArrowDown', 0, 80], ['PageDown', 0, 81],
        ['Insert', 0, 82], ['Delete', 0, 83],
        ['Numpad7', 0, 71], ['Numpad8', 0, 72], ['Numpad9', 0, 73], ['NumpadSubtract', 0, 74],
        ['Numpad4', 0, 75], ['Numpad5', 0, 76], ['Numpad6', 0, 77], ['NumpadAdd', 0, 78],
        ['Numpad1', 0, 79], ['Numpad2', 0, 80], ['Numpad3', 0, 81], ['Numpad0', 0, 82],
        ['NumpadDecimal', 0, 83], ['NumpadEnter', 13, 28],
        ['F1', 0, 59], ['F10', 0, 68], ['Shift+F1', 0, 84], ['Shift+F10', 0, 93],
        ['Control+F1', 0, 94], ['Control+F10', 0, 103], ['Alt+F1', 0, 104], ['Alt+F10', 0, 113],
        ['a', 97, 30], ['Shift+KeyA', 65, 30], ['Digit1', 49, 2], ['Shift+Semicolon', 58, 39],
        ['Shift+Comma', 60, 51], ['Backslash', 92, 43], ['NumpadMultiply', 42, 9],
        // The browser's "back" is the PC's keypad 4 while a program runs.
        ['Alt+ArrowLeft', 0, 75],
      ];
      for (const [key] of table) await page.keyboard.press(key);
      // With NumLock on the keypad's keys carry digits; they are the keypad still.
      await page.evaluate(() => {
        for (const [code, key] of [['Numpad8', '8'], ['Numpad5', '5'], ['Numpad3', '3']]) {
          document.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
        }
      });
      // Keys the PC does not have, and Ctrl or Alt with a letter, stay the browser's.
      for (const key of ['Control+KeyB', 'Alt+KeyX', 'F11', 'F12', 'NumLock']) await page.keyboard.press(key);
      const got = await page.evaluate(() => window.traxel.takeKeys());
      const expected = table.map(([, ch, scan]) => [ch, scan]).concat([[0, 72], [0, 76], [0, 81]]);
      assert.deepStrictEqual(got, expected);
      await page.keyboard.type('Q');
      await page.evaluate(() => window.traxel.release());
      await waitForState(page, 'choice');
    });

    await check('the screen keeps the 4:3 shape with sharp pixels at any size, and fills the screen on request', async () => {
      await page.click('#start-runner');
      await waitForState(page, 'running');
      const shape = () => page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const area = document.getElementById('monitor').getBoundingClientRect();
        const box = canvas.getBoundingClientRect();
        return { width: box.width, height: box.height, areaWidth: area.width, areaHeight: area.height,
                 pixelsWide: canvas.width, pixelsHigh: canvas.height };
      });
      for (const [width, height] of [[800, 600], [1280, 720], [500, 900], [1920, 1080]]) {
        await page.setViewportSize({ width, height });
        await page.waitForTimeout(100);
        const got = await shape();
        const where = `${width} x ${height}: ${JSON.stringify(got)}`;
        assert.ok(Math.abs(got.width * 3 - got.height * 4) <= 4, `not 4:3 at ${where}`);
        assert.ok(got.width <= got.areaWidth && got.height <= got.areaHeight, `does not fit at ${where}`);
        assert.ok(got.width >= got.areaWidth - 1 || got.height >= got.areaHeight - 1, `does not fill at ${where}`);
        // Whole pixels of the PC on the canvas, never fewer than shown (up
        // to 2560 x 2000).
        assert.strictEqual(got.pixelsWide % 640, 0, where);
        assert.strictEqual(got.pixelsHigh % 200, 0, where);
        assert.ok(got.pixelsWide >= got.width && got.pixelsHigh >= got.height, `scaled up at ${where}`);
      }
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement === document.getElementById('monitor'));
      await page.keyboard.press('Alt+Enter');
      await page.waitForFunction(() => document.fullscreenElement === null);
      await page.setViewportSize({ width: 1280, height: 720 });
      await page.keyboard.type('Q');
      await page.evaluate(() => window.traxel.release());
      await waitForState(page, 'choice');
    });

    await check('Back to the choice ends a running program', async () => {
      for (const program of ['builder', 'runner']) {
        await page.click(`#start-${program}`);
        await waitForState(page, 'running');
        await page.keyboard.type(program === 'builder' ? 'x' : 'L');
        await page.evaluate(() => window.traxel.release());
        await page.evaluate(() => window.traxel.idle());
        await page.click('#back');
        await waitForState(page, 'choice');
        assert.match(await page.textContent('#last-run'), new RegExp(`${program} has ended`));
        assert.ok((await page.evaluate(() => window.traxel.events)).includes('exit 0'));
      }
    });

    await check('an uploaded .RR file is kept, and a file of another name refused', async () => {
      const data = fs.readFileSync(path.join(work, 'WEBTEST.RR'));
      await page.setInputFiles('#upload', { name: 'upload.rr', mimeType: 'application/octet-stream', buffer: data });
      await page.waitForFunction(() => /upload\.rr is stored/.test(document.getElementById('files-message').textContent));
      assert.ok((await routeNames(page)).includes('upload.rr'));
      await page.setInputFiles('#upload', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
      await page.waitForFunction(() => /not a route file/.test(document.getElementById('files-message').textContent));
      assert.ok(!(await routeNames(page)).includes('notes.txt'));
      await page.reload();
      await waitForState(page, 'choice');
      assert.ok((await routeNames(page)).includes('upload.rr'));
    });

    await check('two tabs of the page keep each other\'s layouts', async () => {
      const other = await context.newPage();
      other.on('pageerror', (error) => pageErrors.push(error.message));
      await other.goto(url);
      await waitForState(other, 'choice');
      const data = fs.readFileSync(path.join(work, 'WEBTEST.RR'));
      await other.setInputFiles('#upload', { name: 'OTHER.RR', mimeType: 'application/octet-stream', buffer: data });
      await other.waitForFunction(() => /OTHER\.RR is stored/.test(document.getElementById('files-message').textContent));
      // The first tab, loaded before OTHER.RR was stored, writes a layout.
      await page.click('#start-builder');
      await waitForState(page, 'running');
      await page.keyboard.type('xMINE');
      await page.keyboard.press('Enter');
      await page.keyboard.type('::');
      await page.evaluate(() => window.traxel.release());
      await waitForState(page, 'choice');
      await page.waitForFunction(() => [...document.querySelectorAll('#route-list .name')]
        .some((item) => item.textContent === 'OTHER.RR'));
      assert.ok((await routeNames(page)).includes('MINE.RR'));
      await other.reload();
      await waitForState(other, 'choice');
      const names = await routeNames(other);
      assert.ok(names.includes('MINE.RR') && names.includes('OTHER.RR'), `listed: ${names.join(', ')}`);
      await other.close();
    });

    await check('no script error on the page', async () => {
      assert.deepStrictEqual(pageErrors, []);
    });
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
