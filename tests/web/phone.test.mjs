// The page in a phone's shape with touch: a layout built and its trains run
// with taps only, each screen the headless programs' for the same keys; the
// keys large enough for a finger, clear of the screen, with nothing to
// scroll, upright and on its side; a switch's button marks the switch.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  PHONE, assertPictureIsScreen, compareSnapshot, freshBrowser, readPbm, settle, setUp, tapKey, tapReplay,
  waitForState,
} from './support.mjs';

let env;
let phone;
let page;

describe('the page on a phone', () => {
  before(async () => {
    env = await setUp({ headless: true });
    phone = await freshBrowser(PHONE);
    page = env.watch(phone.context.pages()[0] || await phone.context.newPage());
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
  });

  after(async () => {
    if (phone) await phone.close();
    if (env) env.close();
  });

  const UPRIGHT = PHONE.viewport;
  const ON_ITS_SIDE = { width: PHONE.viewport.height, height: PHONE.viewport.width };

  // Every key and field on the screen: at least 44 x 44 CSS pixels, inside
  // the window, clear of the PC's screen, with a name a screen reader says;
  // taps neither select text nor zoom; the page does not scroll.
  async function assertFingerFriendly(page, where) {
    const faults = await page.evaluate(() => {
      const out = [];
      const rect = (e) => e.getBoundingClientRect();
      const screen = rect(document.getElementById('screen'));
      const overlap = (a, b) => Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
                                Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));
      const shown = [...document.querySelectorAll('#controls button, #controls input, #bar button')]
        .filter((e) => e.checkVisibility());
      if (shown.length === 0) out.push('no keys shown');
      for (const e of shown) {
        const r = rect(e);
        const name = (e.getAttribute('aria-label') || e.textContent || '').trim() ||
                     (e.labels && e.labels.length > 0 ? e.labels[0].textContent.trim() : '');
        const what = `${e.tagName} "${name}"`;
        if (r.width < 44 || r.height < 44) out.push(`${what} is ${r.width} x ${r.height}`);
        if (r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5) {
          out.push(`${what} lies outside the window`);
        }
        if (overlap(r, screen) > 0) out.push(`${what} covers the screen`);
        if (!name) out.push(`${e.tagName} has no name`);
        if (e.tagName === 'BUTTON' && !/manipulation|none/.test(getComputedStyle(e).touchAction)) {
          out.push(`${what} lets a double tap zoom`);
        }
      }
      if (getComputedStyle(document.getElementById('controls')).userSelect !== 'none') out.push('taps select text');
      const root = document.scrollingElement;
      if (root.scrollHeight > innerHeight + 1 || root.scrollWidth > innerWidth + 1) out.push('the page scrolls');
      if (screen.width < 0.95 * Math.min(innerWidth, (innerHeight * 4) / 3) * 0.6) out.push('the screen is small');
      return out;
    });
    assert.deepStrictEqual(faults, [], where);
  }

  async function inEveryShape(page, where) {
    for (const [shape, size] of [['upright', UPRIGHT], ['on its side', ON_ITS_SIDE]]) {
      await page.setViewportSize(size);
      await page.waitForTimeout(50);
      await assertFingerFriendly(page, `${where}, ${shape}`);
    }
    await page.setViewportSize(UPRIGHT);
  }

  async function phase(page) { return page.evaluate(() => window.traxel.view.phase); }

  test('on a phone: a layout built with taps only is the headless one, screen by screen and byte for byte', async () => {
    await page.locator('#start-builder').tap();
    await waitForState(page, 'running');
    assert.ok(await page.locator('#controls').isVisible(), 'no keys on a touch screen');
    const compared = await tapReplay(page, env.builderItems, env.work);
    await waitForState(page, 'choice');
    assert.ok(compared.length > 0);
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download WEBTEST.RR' }).tap(),
    ]);
    assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(path.join(env.work, 'WEBTEST.RR'))),
              'the route file differs from the headless one');
    await assertPictureIsScreen(page.locator('#route-list li', { hasText: 'WEBTEST.RR' }).locator('canvas.picture'),
                                env.work, 'r-loaded');
  });

  test('on a phone: its trains run with taps only, and the throttles show the runner\'s speeds', async () => {
    await page.locator('#start-runner').tap();
    await waitForState(page, 'running');
    const compared = await tapReplay(page, env.runnerItems, env.work);
    await waitForState(page, 'choice');
    assert.ok(compared.length > 0);
  });

  test('on a phone: every key fits a finger, clears the screen and needs no scrolling, upright and on its side', async () => {
    await page.locator('#start-builder').tap();
    await waitForState(page, 'running');
    await settle(page);
    await inEveryShape(page, 'builder title');
    await tapKey(page, 'Enter');
    await settle(page);
    assert.equal(await phase(page), 'name');
    await inEveryShape(page, 'builder name');
    for (const ch of 'PHONE') await tapKey(page, ch);
    await tapKey(page, 'Enter');
    await settle(page);
    assert.equal(await phase(page), 'sketch');
    await inEveryShape(page, 'builder sketch');
    await tapKey(page, ':');
    await settle(page);
    assert.equal(await phase(page), 'placing');
    await inEveryShape(page, 'builder placing');
    await page.locator('#back').tap();
    await waitForState(page, 'choice');

    await page.locator('#start-runner').tap();
    await waitForState(page, 'running');
    await settle(page);
    await inEveryShape(page, 'runner menu');
    await tapKey(page, 'L');
    await settle(page);
    assert.equal(await phase(page), 'drive');
    await inEveryShape(page, 'runner drive');
    await tapKey(page, 'A');
    await settle(page);
    assert.equal(await phase(page), 'name');
    await inEveryShape(page, 'runner name');
    // A stored route's name, typed with one tap.
    await page.locator('#route-picks button', { hasText: 'MAINLINE' }).tap();
    await settle(page);
    assert.equal(await phase(page), 'running');
    await inEveryShape(page, 'runner running');
    await compareSnapshot(page, 'r-main-loaded', env.work);
  });

  test('on a phone: a switch\'s button marks the switch with a ring over the screen, not in it', async () => {
    const { x, y, key } = await page.evaluate(() => window.traxel.view.switches[0]);
    await page.locator(`#controls button.switch[data-key=${JSON.stringify(key)}]`).focus();
    const ring = await page.evaluate(() => {
      const r = document.getElementById('ring');
      const b = r.getBoundingClientRect();
      const s = document.getElementById('screen').getBoundingClientRect();
      return { shown: !r.hidden, x: ((b.left + b.width / 2 - s.left) * 640) / s.width,
               y: ((b.top + b.height / 2 - s.top) * 200) / s.height };
    });
    assert.ok(ring.shown, 'no ring');
    assert.ok(Math.abs(ring.x - x) <= 1 && Math.abs(ring.y - y) <= 1, `ring at ${ring.x}, ${ring.y} for ${x}, ${y}`);
    // The switch's point is on the track the runner drew there.
    const screen = readPbm(env.work, 'r-main-loaded').data;
    let lit = false;
    for (let dy = -1; dy <= 1; dy++) {
      for (let dx = -2; dx <= 2; dx++) {
        const px = x + dx;
        const py = y + dy;
        if (screen[py * 80 + (px >> 3)] & (0x80 >> (px & 7))) lit = true;
      }
    }
    assert.ok(lit, `no track at switch ${key}'s point ${x}, ${y}`);
    // The PC's screen is as the headless runner's, ring or not.
    await compareSnapshot(page, 'r-main-loaded', env.work);
    await page.locator('#screen').focus();
    assert.ok(await page.evaluate(() => document.getElementById('ring').hidden));
    await tapKey(page, 'Esc');
    await tapKey(page, 'Q');
    await settle(page);
    await waitForState(page, 'choice');
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
