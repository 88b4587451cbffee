// The page in a desktop browser, driven as a person would drive it: the
// builder and the runner on the page show what the headless programs show
// for the same keys, the route file written is the headless one and is kept,
// the keyboard gives the PC's keys, the screen keeps its shape, files come
// and go between tabs, and the keys beside the screen and on it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  assertPictureIsScreen, freshBrowser, replay, routeNames, settle, setUp, waitForState,
} from './support.mjs';

let env;
let browser;
let context;
let page;

describe('the page in a desktop browser', () => {
  before(async () => {
    env = await setUp({ headless: true });
    browser = await freshBrowser();
    context = browser.context;
    page = env.watch(context.pages()[0] || await context.newPage());
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
  });

  after(async () => {
    if (browser) await browser.close();
    if (env) env.close();
  });

  test('a first visit finds the demo routes', async () => {
    assert.deepEqual(await routeNames(page), [...env.demos].sort((a, b) => a.toUpperCase().localeCompare(b.toUpperCase())));
  });

  test('the builder on the page shows what the headless builder shows', async () => {
    await page.click('#start-builder');
    await waitForState(page, 'running');
    const compared = await replay(page, env.builderItems, env.work);
    await waitForState(page, 'choice');
    assert.ok(compared.length > 0, 'the builder script takes no snapshot');
    assert.match(await page.textContent('#last-run'), /^Saved as WEBTEST\.RR\. Run it$/);
  });

  test('the route file written on the page is the headless one, and downloads', async () => {
    const names = await routeNames(page);
    assert.ok(names.includes('WEBTEST.RR'), `listed: ${names.join(', ')}`);
    const row = page.locator('#route-list li', { hasText: 'WEBTEST.RR' });
    const [download] = await Promise.all([page.waitForEvent('download'),
                                         row.getByRole('button', { name: 'Download WEBTEST.RR' }).click()]);
    assert.equal(download.suggestedFilename(), 'WEBTEST.RR');
    const got = fs.readFileSync(await download.path());
    assert.ok(got.equals(fs.readFileSync(path.join(env.work, 'WEBTEST.RR'))), 'the files differ');
  });

  test('the layout is still there after a reload', async () => {
    await page.reload();
    await waitForState(page, 'choice');
    assert.ok((await routeNames(page)).includes('WEBTEST.RR'));
  });

  test('the runner on the page shows what the headless runner shows', async () => {
    // Keys the browser has uses for must reach the program only.
    await page.evaluate(() => {
      window.keysSeen = [];
      window.addEventListener('keydown', (e) => window.keysSeen.push([e.code, e.defaultPrevented]));
    });
    await page.click('#start-runner');
    await waitForState(page, 'running');
    const compared = await replay(page, env.runnerItems, env.work);
    await waitForState(page, 'choice');
    assert.ok(compared.length > 0, 'the runner script takes no snapshot');
    const seen = await page.evaluate(() => window.keysSeen);
    const notPrevented = seen.filter(([, prevented]) => !prevented).map(([code]) => code);
    assert.deepEqual(notPrevented, [], 'keys the browser also handled');
  });

  test('Save this run gives a key script that the headless runner plays back to the same recording', async () => {
    const [download] = await Promise.all([page.waitForEvent('download'),
                                         page.getByRole('button', { name: /^Save this run as / }).click()]);
    assert.equal(download.suggestedFilename(), 'MAINLINE.keys');
    const saved = fs.readFileSync(await download.path(), 'utf8');
    const typed = path.join(process.env.TRAXEL_SCRIPTS, 'runner.keys');
    // The keys as typed, each after the hold that brings it to its tick.
    const keysOf = (text) => text.replace(/<tick \d+>|<snap [^>]*>|\n/g, '');
    assert.equal(keysOf(saved), keysOf(fs.readFileSync(typed, 'utf8')));
    assert.match(saved, /<tick \d+>/);
    // Played back headless beside the same route files: the very recording
    // the script the page was given makes.
    const dir = path.join(env.work, 'saved-run');
    fs.mkdirSync(dir, { recursive: true });
    for (const name of [...env.demos, 'WEBTEST.RR']) fs.copyFileSync(path.join(env.work, name), path.join(dir, name));
    fs.writeFileSync(path.join(dir, 'saved.keys'), saved);
    const runner = process.env.TRAXEL_RUNNER;
    execFileSync(runner, ['--keys', typed, '--record', 'typed.gif'], { cwd: dir, stdio: 'inherit' });
    execFileSync(runner, ['--keys', 'saved.keys', '--record', 'saved.gif'], { cwd: dir, stdio: 'inherit' });
    const recorded = fs.readFileSync(path.join(dir, 'typed.gif'));
    assert.ok(recorded.length > 1000);
    assert.ok(fs.readFileSync(path.join(dir, 'saved.gif')).equals(recorded), 'the recordings differ');
  });

  test('keys give the codes of the PC\'s keyboard', async () => {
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
    assert.deepEqual(got, expected);
    await page.keyboard.type('Q');
    await page.evaluate(() => window.traxel.release());
    await waitForState(page, 'choice');
  });

  test('the screen keeps the 4:3 shape with sharp pixels at any size, and fills the screen on request', async () => {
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
      assert.equal(got.pixelsWide % 640, 0, where);
      assert.equal(got.pixelsHigh % 200, 0, where);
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

  test('Back to the choice ends a running program', async () => {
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

  test('an uploaded .RR file is kept, and a file of another name refused', async () => {
    const data = fs.readFileSync(path.join(env.work, 'WEBTEST.RR'));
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

  test('two tabs of the page keep each other\'s layouts', async () => {
    const other = await context.newPage();
    env.watch(other);
    await other.goto(env.url);
    await waitForState(other, 'choice');
    const data = fs.readFileSync(path.join(env.work, 'WEBTEST.RR'));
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

  test('the screen has the window\'s colours: text light grey, bright text white, graphics white', async () => {
    await page.click('#start-runner');
    await waitForState(page, 'running');
    await settle(page);
    // The menu: every character cell has the normal attribute.
    assert.deepEqual(await page.evaluate(() => window.traxel.litColours(0, 199)), ['aaaaaa']);
    // A route that cannot be loaded: its message is bright (row 22), the
    // name prompt under it is not (row 24).
    await page.keyboard.type('RNOSUCH');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await page.evaluate(() => window.traxel.litColours(176, 183)), ['ffffff']);
    assert.deepEqual(await page.evaluate(() => window.traxel.litColours(192, 199)), ['aaaaaa']);
    // A route loaded: graphics mode, white on black.
    await page.keyboard.type('RMAINLINE');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await page.evaluate(() => window.traxel.litColours(0, 199)), ['ffffff']);
    await page.keyboard.press('Escape');
    await page.keyboard.type('Q');
    await page.evaluate(() => window.traxel.tick(1));
    await waitForState(page, 'choice');
  });

  test('a stored layout\'s picture is the runner\'s screen after loading it, at the picture\'s size', async () => {
    const row = page.locator('#route-list li', { hasText: 'WEBTEST.RR' });
    await assertPictureIsScreen(row.locator('canvas.picture'), env.work, 'r-loaded');
    const other = page.locator('#route-list li', { hasText: 'MAINLINE.RR' });
    await assertPictureIsScreen(other.locator('canvas.picture'), env.work, 'r-main-loaded');
  });

  test('beside the screen, the keys of the program that runs, in its words', async () => {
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

  test('the on-screen keys work by keyboard focus too, and Shift+Tab leaves the screen for them', async () => {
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
    assert.equal(await page.evaluate(() => window.traxel.view.phase), 'sketch');
    // Enter and Space on a focused key send its key, and only that.
    await page.locator('#controls button[data-key="D"]').focus();
    await page.keyboard.press('Enter');
    await page.locator('#controls button[data-key="Right"]').focus();
    await page.keyboard.press('Space');
    assert.deepEqual(await page.evaluate(() => window.traxel.takeKeys()), [[68, 32], [0, 77]]);
    // From the screen, Shift+Tab moves the focus and reaches no program.
    await page.locator('#screen').focus();
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => document.activeElement !== document.getElementById('screen')));
    assert.deepEqual(await page.evaluate(() => window.traxel.takeKeys()), []);
    await page.click('#controls-toggle');
    assert.ok(!(await page.locator('#controls').isVisible()));
    await page.click('#back');
    await waitForState(page, 'choice');
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
