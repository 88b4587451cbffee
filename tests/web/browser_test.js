// The page in Debian's chromium, driven as a person would drive it: choose
// the builder, type a layout, find it kept after a reload, choose the runner,
// load the layout and set trains going; the same with taps only on a phone;
// share a layout by link, delete one, open the page without a network. The
// page runs on virtual time, and at every <snap NAME> of the key scripts
// its canvas must show what the headless programs show for the same keys at
// the same tick.
//   node browser_test.js --page DIR --builder EXE --runner EXE --scripts DIR --work DIR
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
let serve;
const {
  results, check, freshBrowser, waitForState, routeNames, replay, settle, assertPictureIsScreen, compareSnapshot,
} = require('./page_support.js');
const { shareChecks } = require('./share_checks.js');
const { phoneChecks } = require('./phone_checks.js');
const { fileChecks } = require('./file_checks.js');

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

// What a visit downloads: the page, its scripts, the PC, the service
// worker, the manifest and the icon the tab shows.
function pageFiles(page) {
  return fs.readdirSync(page).filter((name) => /\.(html|css|js|wasm|webmanifest)$/.test(name) || name === 'icon.svg');
}

async function main() {
  ({ serve } = await import('../../web/serve.js'));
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
  const browser = await freshBrowser();
  const context = browser.context;
  const env = { opts, work, url, demos, builderScript, runnerScript };
  const pageErrors = [];
  env.pageErrors = pageErrors;
  try {
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));

    await check('the page is under 1 MB compressed, and under 150 KB with its controls and service worker', async () => {
      let total = 0;
      for (const name of pageFiles(opts.page)) {
        total += zlib.gzipSync(fs.readFileSync(path.join(opts.page, name)), { level: 9 }).length;
      }
      console.log(`  page download: ${total} bytes compressed`);
      assert.ok(total < 1024 * 1024, `${total} bytes`);
      assert.ok(total < 150 * 1024, `${total} bytes`);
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
      const [download] = await Promise.all([page.waitForEvent('download'),
                                           row.getByRole('button', { name: 'Download WEBTEST.RR' }).click()]);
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

    await desktopChecks(page, env);
    await fileChecks(context, page, env);
    await shareChecks(page, env);
    await phoneChecks(env);
    await offlineChecks(context, page, env);
    await updateChecks(env);

    await check('no script error on the page', async () => {
      assert.deepStrictEqual(pageErrors, []);
    });
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed === 0 ? 0 : 1);
}

// Colours, the picture of a layout, the keys beside the screen and the
// on-screen keys by keyboard focus, in the desktop browser.
async function desktopChecks(page, env) {
  const { work } = env;

  await check('the screen has the window\'s colours: text light grey, bright text white, graphics white', async () => {
    await page.click('#start-runner');
    await waitForState(page, 'running');
    await settle(page);
    // The menu: every character cell has the normal attribute.
    assert.deepStrictEqual(await page.evaluate(() => window.traxel.litColours(0, 199)), ['aaaaaa']);
    // A route that cannot be loaded: its message is bright (row 22), the
    // name prompt under it is not (row 24).
    await page.keyboard.type('RNOSUCH');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepStrictEqual(await page.evaluate(() => window.traxel.litColours(176, 183)), ['ffffff']);
    assert.deepStrictEqual(await page.evaluate(() => window.traxel.litColours(192, 199)), ['aaaaaa']);
    // A route loaded: graphics mode, white on black.
    await page.keyboard.type('RMAINLINE');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepStrictEqual(await page.evaluate(() => window.traxel.litColours(0, 199)), ['ffffff']);
    await page.keyboard.press('Escape');
    await page.keyboard.type('Q');
    await page.evaluate(() => window.traxel.tick(1));
    await waitForState(page, 'choice');
  });

  await check('a stored layout\'s picture is the runner\'s screen after loading it, at the picture\'s size', async () => {
    const row = page.locator('#route-list li', { hasText: 'WEBTEST.RR' });
    await assertPictureIsScreen(row.locator('canvas.picture'), work, 'r-loaded');
    const other = page.locator('#route-list li', { hasText: 'MAINLINE.RR' });
    await assertPictureIsScreen(other.locator('canvas.picture'), work, 'r-main-loaded');
  });

  await check('beside the screen, the keys of the program that runs, in its words', async () => {
    await page.click('#start-builder');
    await waitForState(page, 'running');
    assert.ok(await page.locator('#help').evaluate((e) => e.open && e.getBoundingClientRect().width > 0));
    const builderKeys = await page.$$eval('#help-keys dt', (dts) => dts.map((dt) => dt.textContent));
    for (const key of ['U', 'D', 'E or keypad 5', ':', 'Esc', '1 to 5']) assert.ok(builderKeys.includes(key), key);
    await page.click('#back');
    await waitForState(page, 'choice');
    await page.click('#start-runner');
    await waitForState(page, 'running');
    await page.keyboard.type('RMAINLINE');
    await page.keyboard.press('Enter');
    await settle(page);
    const runnerKeys = await page.$$eval('#help-keys dt', (dts) => dts.map((dt) => dt.textContent));
    for (const key of ['L', 'R', 'Q', 'F1, F3, F5, F7, F9', 'F2, F4, F6, F8, F10', 'Esc']) {
      assert.ok(runnerKeys.includes(key), key);
    }
    // The switch keys of the route loaded, as the runner's switches take them.
    const switches = await page.evaluate(() => window.traxel.view.switches.map((s) => s.key).join(', '));
    assert.ok(switches.length > 0, 'MAINLINE has switches');
    assert.ok(runnerKeys.includes(switches), `${switches} in ${runnerKeys.join(' | ')}`);
    await page.keyboard.press('Escape');
    await page.keyboard.type('Q');
    await page.evaluate(() => window.traxel.tick(1));
    await waitForState(page, 'choice');
  });

  await check('the on-screen keys work by keyboard focus too, and Shift+Tab leaves the screen for them', async () => {
    await page.click('#start-builder');
    await waitForState(page, 'running');
    await page.click('#controls-toggle');
    assert.ok(await page.locator('#controls').isVisible());
    await page.keyboard.press('Enter');  // the title's any key, from the screen
    await settle(page);
    await page.locator('#line-input').focus();
    await page.keyboard.type('FOCUS');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.strictEqual(await page.evaluate(() => window.traxel.view.phase), 'sketch');
    // Enter and Space on a focused key send its key, and only that.
    await page.locator('#controls button[data-key="D"]').focus();
    await page.keyboard.press('Enter');
    await page.locator('#controls button[data-key="Right"]').focus();
    await page.keyboard.press('Space');
    assert.deepStrictEqual(await page.evaluate(() => window.traxel.takeKeys()), [[68, 32], [0, 77]]);
    // From the screen, Shift+Tab moves the focus and reaches no program.
    await page.locator('#screen').focus();
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => document.activeElement !== document.getElementById('screen')));
    assert.deepStrictEqual(await page.evaluate(() => window.traxel.takeKeys()), []);
    await page.click('#controls-toggle');
    assert.ok(!(await page.locator('#controls').isVisible()));
    await page.click('#back');
    await waitForState(page, 'choice');
  });
}

// After one visit the page opens without a network, from its service
// worker's cache, and the runner runs a demo route.
async function offlineChecks(context, page, env) {
  await check('offline after one visit: the page reloads without a network and runs a demo route', async () => {
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const version = /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(env.opts.page, 'sw.js'), 'utf8'))[1];
    const cached = await page.evaluate(async (v) => {
      const cache = await caches.open('traxel-' + v);
      return (await cache.keys()).map((request) => new URL(request.url).pathname.replace(/^\//, ''));
    }, version);
    // The service worker itself the browser keeps.
    const kept = pageFiles(env.opts.page).filter((name) => name !== 'sw.js');
    for (const name of [...kept, 'icon-192.png', ...env.demos.map((d) => 'demos/' + d)]) {
      assert.ok(cached.includes(name), `${name} is not kept for a visit without a network`);
    }
    await context.setOffline(true);
    try {
      await page.reload();
      await waitForState(page, 'choice');
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
      await page.click('#start-runner');
      await waitForState(page, 'running');
      await page.keyboard.type('RMAINLINE');
      await page.keyboard.press('Enter');
      await compareSnapshot(page, 'r-main-loaded', env.work);
      await page.keyboard.press('Escape');
      await page.keyboard.type('Q');
      await page.evaluate(() => window.traxel.tick(1));
      await waitForState(page, 'choice');
    } finally {
      await context.setOffline(false);
    }
  });
}

// A new version of the page reaches a visitor whole on the visit after the
// one that found it; the visit that found it runs the old version whole.
// The two versions differ in index.html and page.js, and so in the service
// worker's version, as two builds would.
async function updateChecks(env) {
  await check('an update of the page arrives whole on the next visit, never half of one', async () => {
    const site = fs.mkdtempSync(path.join(require('os').tmpdir(), 'traxel-site-'));
    const copy = (from, to) => {
      for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
        if (entry.isDirectory()) {
          fs.mkdirSync(path.join(to, entry.name));
          copy(path.join(from, entry.name), path.join(to, entry.name));
        } else {
          fs.copyFileSync(path.join(from, entry.name), path.join(to, entry.name));
        }
      }
    };
    copy(env.opts.page, site);
    const server = await serve(site, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const visitor = await freshBrowser();
    try {
      const page = visitor.context.pages()[0] || await visitor.context.newPage();
      page.on('pageerror', (error) => env.pageErrors.push(error.message));
      // Which version the page in the tab is: its index.html and its page.js.
      const version = () => page.evaluate(() => [
        /<!-- version (\w+) -->/.exec(document.documentElement.outerHTML)?.[1] || 'A',
        window.traxelTestVersion || 'A',
      ]);
      await page.goto(url + '?clock=virtual');
      await waitForState(page, 'choice');
      await page.evaluate(() => navigator.serviceWorker.ready);

      // Version B is put on the server.
      const sw = path.join(site, 'sw.js');
      fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const VERSION = '(\w+)'/, "const VERSION = '$1b'"));
      const index = path.join(site, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<!-- version B --><title>'));
      fs.appendFileSync(path.join(site, 'page.js'), "window.traxelTestVersion = 'B';\n");

      // The next visit finds it and fetches it whole, running A all along.
      await page.reload();
      await waitForState(page, 'choice');
      assert.deepStrictEqual(await version(), ['A', 'A']);
      const fetched = () => page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration !== undefined && registration.waiting !== null;
      });
      for (let tries = 0; !(await fetched()); tries++) {
        assert.ok(tries < 300, 'the new version was never fetched');
        await page.waitForTimeout(100);
      }
      assert.deepStrictEqual(await version(), ['A', 'A']);

      // The visit after it runs B, every file of it, from B's cache: the
      // server has nothing to give.
      await visitor.context.setOffline(true);
      await page.reload();
      await waitForState(page, 'choice');
      assert.deepStrictEqual(await version(), ['B', 'B']);
      await page.click('#start-runner');
      await waitForState(page, 'running');
      await page.keyboard.type('RMAINLINE');
      await page.keyboard.press('Enter');
      await compareSnapshot(page, 'r-main-loaded', env.work);
      await visitor.context.setOffline(false);
    } finally {
      await visitor.close();
      server.close();
      fs.rmSync(site, { recursive: true, force: true });
    }
  });

  await check('the page can be added to a home screen: the browser finds its manifest installable', async () => {
    const visitor = await freshBrowser();
    try {
      const page = visitor.context.pages()[0] || await visitor.context.newPage();
      await page.goto(env.url);
      await waitForState(page, 'choice');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const session = await visitor.context.newCDPSession(page);
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepStrictEqual(installabilityErrors, []);
      const manifest = await session.send('Page.getAppManifest');
      assert.deepStrictEqual(manifest.errors, []);
      assert.match(manifest.data, /"display": "standalone"/);
    } finally {
      await visitor.close();
    }
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
