// The page's monitors, sharp pixels, time and pictures, as a person uses
// them: the runner's screen in a green monitor's colours is the headless
// runner's screen; sharp pixels are whole canvas pixels shown one to one;
// both are kept for the next visit; paused, the trains stand however long
// the wait, and go on; a saved picture is a PNG of the screen as shown.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { freshBrowser, readPbm, setUp, waitForState } from './support.mjs';

let env;
let browser;
let page;

const GREEN = { dim: '22aa22', bright: '33ff33' };

describe('how the screen looks and how time runs on the page', () => {
  before(async () => {
    env = await setUp();
    // The runner's menu and MAINLINE as the headless runner shows them.
    fs.writeFileSync(path.join(env.work, 'look.keys'), '<snap menu>RMAINLINE<Enter><snap route><Esc>Q');
    execFileSync(process.env.TRAXEL_RUNNER, ['--keys', 'look.keys'], { cwd: env.work });
    browser = await freshBrowser({ viewport: { width: 1200, height: 900 } });
    page = env.watch(browser.context.pages()[0] || await browser.context.newPage());
    await page.goto(env.url + '#runner');
    await waitForState(page, 'running');
  });

  after(async () => {
    if (browser) await browser.close();
    if (env) env.close();
  });

  const screenIs = (name) => page.waitForFunction((expected) => window.traxel.screenBits() === expected,
                                                   readPbm(env.work, name).data.toString('base64'),
                                                   { timeout: 10000 });

  test('a green monitor shows the headless screen in its dim and bright shades', async () => {
    await page.selectOption('#monitor-choice', 'green');
    await screenIs('menu');
    const menu = await page.evaluate(() => window.traxel.litColours(0, 199));
    assert.ok(menu.every((c) => c === GREEN.dim || c === GREEN.bright), `the menu's colours: ${menu}`);
    assert.ok(menu.includes(GREEN.dim), `no normal text in the dim shade: ${menu}`);
    await page.keyboard.type('RMAINLINE');
    await page.keyboard.press('Enter');
    await screenIs('route');
    const route = await page.evaluate(() => window.traxel.litColours(0, 199));
    assert.ok(route.includes(GREEN.bright), `the route's colours: ${route}`);
    assert.ok(route.every((c) => c === GREEN.dim || c === GREEN.bright), `the route's colours: ${route}`);
  });

  test('sharp pixels: whole canvas pixels, one to a device pixel, at the 4:3 shape within a pixel', async () => {
    await page.check('#sharp-pixels');
    const shape = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const box = c.getBoundingClientRect();
      return { width: c.width, height: c.height, shownWidth: box.width * devicePixelRatio,
               shownHeight: box.height * devicePixelRatio, rendering: getComputedStyle(c).imageRendering };
    });
    assert.equal(shape.width % 640, 0);
    assert.equal(shape.height % 200, 0);
    assert.ok(Math.abs(shape.shownWidth - shape.width) < 0.5, `${shape.shownWidth} shown of ${shape.width}`);
    assert.ok(Math.abs(shape.shownHeight - shape.height) < 0.5, `${shape.shownHeight} shown of ${shape.height}`);
    assert.equal(shape.rendering, 'pixelated');
    // Pixels as near 2.4 times as tall as wide as whole numbers come.
    assert.equal(shape.height / 200, Math.round(2.4 * shape.width / 640));
    await screenIs('route');
  });

  test('paused, the trains stand however long the wait; a tick at a time; faster', async () => {
    for (const key of ['F1', 'F1', 'F1']) await page.keyboard.press(key);
    const moving = await page.evaluate(() => window.traxel.screenBits());
    await page.waitForFunction((before) => window.traxel.screenBits() !== before, moving);
    await page.click('#pause');
    assert.equal(await page.textContent('#time-status'), 'paused');
    await page.waitForTimeout(300);  // a tick under way, shown
    const paused = await page.evaluate(() => window.traxel.screenBits());
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.traxel.screenBits()), paused, 'a train moved while paused');
    for (let i = 0; i < 20; i++) await page.click('#step');
    await page.waitForFunction((before) => window.traxel.screenBits() !== before, paused);
    for (let i = 0; i < 3; i++) await page.click('#faster');
    assert.equal(await page.textContent('#time-status'), '8 times speed, paused');
    await page.click('#pause');
    assert.equal(await page.textContent('#time-status'), '8 times speed');
    const going = await page.evaluate(() => window.traxel.screenBits());
    await page.waitForFunction((before) => window.traxel.screenBits() !== before, going);
    assert.deepEqual(await page.evaluate(() => window.traxel.look), {
      monitor: 'green', pixels: 'sharp', paused: false, speed: 8,
    });
  });

  test('a saved picture is a PNG of the screen as shown, named after the runner, the route and the time', async () => {
    await page.click('#pause');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-picture')]);
    assert.match(download.suggestedFilename(), /^traxel-runner-MAINLINE-\d{8}-\d{6}\.png$/);
    const png = fs.readFileSync(await download.path());
    const shown = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    // The PNG's own size, and its pixels drawn back into a canvas are the screen's.
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    const same = await page.evaluate(async ([saved, canvasUrl]) => {
      const pixels = async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const c = new OffscreenCanvas(image.width, image.height);
        const g = c.getContext('2d');
        g.drawImage(image, 0, 0);
        return [image.width, image.height, g.getImageData(0, 0, image.width, image.height).data.join()];
      };
      const [a, b] = [await pixels('data:image/png;base64,' + saved), await pixels(canvasUrl)];
      return a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
    }, [png.toString('base64'), shown]);
    assert.ok(same, 'the PNG is not the screen as shown');
    assert.match(await page.textContent('#picture-note'), /^Saved as traxel-runner-MAINLINE-/);
  });

  test('the monitor and the pixels are kept for the next visit, and a new run starts at the own pace', async () => {
    await page.reload();
    await waitForState(page, 'running');
    assert.equal(await page.inputValue('#monitor-choice'), 'green');
    assert.equal(await page.isChecked('#sharp-pixels'), true);
    assert.equal(await page.textContent('#time-status'), 'running');
    // A damaged setting: the defaults.
    await page.evaluate(() => localStorage.setItem('traxel-look', '{"monitor": "blue", "pixels": 7'));
    await page.reload();
    await waitForState(page, 'running');
    assert.equal(await page.inputValue('#monitor-choice'), 'adapter');
    assert.equal(await page.isChecked('#sharp-pixels'), false);
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
