// A finger alone, on a 360 x 640 phone (touches made as a finger makes
// them, through the browser's own touch input): layouts built by taps and
// drags on the screen and the on-screen keys are the route files of the same
// moves typed; their trains run and their switches are thrown by taps; what
// the page draws over the screen leaves the PC's screen as it is; the words
// where a finger is stuck; the screen keeps its place.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, beforeEach, describe, test } from 'node:test';
import { boxPoint, cellPixel } from '../../web/gesture.js';
import {
  PHONE, compareSnapshot, fingerGestures, freshBrowser, gestureCount, keyCount, keyScriptItems, settle, setUp, waitForState,
} from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const ROUTES = path.resolve(here, '../../routes');

let env;
let phone;
let page;
let cdp;

describe('a finger alone', () => {
  before(async () => {
    env = await setUp();
    phone = await freshBrowser({ ...PHONE, viewport: { width: 360, height: 640 } });
    // The device's vibrations, as the page asks for them; the layout
    // shifts of the page, as the browser reports them.
    await phone.context.addInitScript(() => {
      window.vibrations = [];
      navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
      window.layoutShifts = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.layoutShifts.push({ value: entry.value, input: entry.hadRecentInput });
      }).observe({ type: 'layout-shift', buffered: true });
    });
    page = env.watch(phone.context.pages()[0] || await phone.context.newPage());
    cdp = await phone.context.newCDPSession(page);
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
  });

  after(async () => {
    if (phone) await phone.close();
    if (env) env.close();
  });

  beforeEach(async () => {
    if (await page.evaluate(() => window.traxel.state) === 'running') {
      await fingerTapOn(page.locator('#back'));
    }
    await waitForState(page, 'choice');
  });

  const view = () => page.evaluate(() => window.traxel.view);

  // ---- A finger --------------------------------------------------------------------

  // Down, about 90 ms, up, and the click the browser makes of it.
  async function fingerTap(point) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await page.waitForTimeout(90);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(60);
  }

  async function fingerTapOn(locator) {
    const box = await locator.boundingBox();
    assert.ok(box, 'not on the screen');
    await fingerTap({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
  }

  // Down at the first point, through the others every 2 CSS pixels, up.
  async function fingerDrag(points) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [points[0]] });
    for (let i = 1; i < points.length; i++) {
      const [a, b] = [points[i - 1], points[i]];
      const steps = Math.max(1, Math.ceil(Math.hypot(b.x - a.x, b.y - a.y) / 2));
      for (let s = 1; s <= steps; s++) {
        await cdp.send('Input.dispatchTouchEvent', {
          type: 'touchMove', touchPoints: [{ x: a.x + ((b.x - a.x) * s) / steps, y: a.y + ((b.y - a.y) * s) / steps }],
        });
      }
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(30);
  }

  // A cell's point on the page.
  async function cellPoint(cell) {
    const box = await page.locator('#screen').boundingBox();
    const p = cellPixel(cell);
    const at = boxPoint(p.x, p.y, box);
    return { x: box.x + at.x, y: box.y + at.y };
  }

  const onScreenKey = (name) => page.locator(`#controls .group:not([hidden]) button[data-key=${JSON.stringify(name)}]`);

  // The overlay's marks are there, and the PC's screen is the same with
  // them and without them.
  async function screenWithAndWithoutMarks() {
    assert.equal(await page.evaluate(() => window.traxel.overlay), true);
    const withMarks = await page.evaluate(() => window.traxel.snap());
    await page.evaluate(() => { window.traxel.overlay = false; });
    const without = await page.evaluate(() => window.traxel.snap());
    await page.evaluate(() => { window.traxel.overlay = true; });
    assert.equal(withMarks, without, 'the marks changed the PC\'s screen');
    return withMarks;
  }

  // Does each gesture on the builder; at each snapshot the page's screen,
  // with the page's marks on it, is the headless builder's (in work), and
  // the same without the marks. afterEach(gesture) runs once the program
  // has taken what the gesture sent.
  async function buildByFinger(gestures, work, afterEach = async () => {}) {
    for (const g of gestures) {
      if (g.goOn) {
        await fingerTapOn(page.locator('#screen'));
      } else if (g.type !== undefined) {
        await fingerTapOn(page.locator('#line-input'));
        await page.keyboard.insertText(g.type);
      } else if (g.key !== undefined) {
        assert.equal(await onScreenKey(g.key).count(), 1, `no key ${g.key} on the screen in ${(await view()).phase}`);
        await fingerTapOn(onScreenKey(g.key));
      } else if (g.tap) {
        await fingerTap(await cellPoint(g.tap));
      } else if (g.drag) {
        const points = [];
        for (const cell of g.drag) points.push(await cellPoint(cell));
        await fingerDrag(points);
      } else if (g.tick !== undefined) {
        await page.evaluate((n) => window.traxel.tick(n), g.tick);
      } else if (g.snap !== undefined) {
        const v = await view();
        if (v.phase === 'sketch' || v.phase === 'placing') {
          assert.ok(await page.locator('#overlay .marker').isVisible(), `${g.snap}: no marker on the cursor`);
        }
        await compareSnapshot(page, g.snap, work);
        await screenWithAndWithoutMarks();
        continue;
      }
      await settle(page);
      await afterEach(g);
    }
    await page.evaluate(() => window.traxel.release());
  }

  async function storedFile(name) {
    return Buffer.from(await page.evaluate((n) => window.traxel.fileBytes(n), name));
  }

  // ---- The tests -------------------------------------------------------------------------

  test('the demo routes drawn by taps and drags are the route files their key scripts make, in a fifth of the keys', async () => {
    for (const route of ['FIGURE8', 'MAINLINE', 'YARD']) {
      const items = keyScriptItems(path.join(ROUTES, `${route}.keys`));
      const gestures = fingerGestures(items);
      // Built under another name, which the page's own demo file is not.
      const renamed = gestures.map((g) => (g.type === route ? { type: `${route.slice(0, 6)}F` } : g));
      await fingerTapOn(page.locator('#start-builder'));
      await waitForState(page, 'running');
      await buildByFinger(renamed, env.work);
      await waitForState(page, 'choice');
      assert.match(await page.textContent('#last-run'), new RegExp(`Saved as ${route.slice(0, 6)}F\\.RR\\.`));
      assert.ok((await storedFile(`${route.slice(0, 6)}F.RR`)).equals(fs.readFileSync(path.join(env.page, 'demos', `${route}.RR`))),
                `${route} by finger is not the demo route`);
      const counted = `${route}: ${gestureCount(gestures)} gestures for ${keyCount(items)} keys`;
      console.log(counted);
      if (route === 'FIGURE8') assert.ok(gestureCount(gestures) * 5 <= keyCount(items), counted);
    }
  });

  test('a loop, a siding and two trains by taps and drags alone are the same moves typed; the marks leave the screen as it is; a refused train says why', async () => {
    const script = path.join(here, 'finger.keys');
    execFileSync(process.env.TRAXEL_BUILDER, ['--keys', script], { cwd: env.work, stdio: 'inherit' });
    const gestures = fingerGestures(keyScriptItems(script));
    // Taps, one drag (the loop, round its corners), and on-screen keys.
    assert.equal(gestures.filter((g) => g.drag).length, 1);
    await page.evaluate(() => { window.vibrations = []; });
    await fingerTapOn(page.locator('#start-builder'));
    await waitForState(page, 'running');
    let refusals = 0;
    await buildByFinger(gestures, env.work, async (g) => {
      const v = await view();
      if (v.phase === 'sketch') {
        // The marker shows the pen as the view has it.
        const marker = page.locator('#overlay .marker');
        assert.equal(await marker.evaluate((m) => m.classList.contains('pen-down')), v.pen === 1);
        assert.equal(await marker.locator('.tag').textContent(), v.pen === 1 ? 'pen down' : 'pen up');
      }
      if (g.key === '5') {
        // No track near the cursor for train 5: said, flashed, and felt.
        refusals++;
        assert.match(await page.locator('#overlay .toast').textContent(), /Train 5 needs track/);
        assert.ok(await page.locator('#overlay .toast').isVisible());
        assert.ok((await page.evaluate(() => window.vibrations.length)) >= 1, 'no vibration');
      }
      if (g.key === '2') {
        assert.deepEqual((await view()).placed[1], { column: 14, row: 15 });
        assert.deepEqual(await page.$$eval('#overlay .train-mark', (marks) => marks.map((m) => m.textContent)), ['1', '2']);
      }
    });
    assert.equal(refusals, 1);
    await waitForState(page, 'choice');
    assert.ok((await storedFile('TOUCH.RR')).equals(fs.readFileSync(path.join(env.work, 'TOUCH.RR'))),
              'the layout drawn by finger is not the one typed');
  });

  test('"Run it" runs the layout just written; its trains run, its switch is thrown and a train at a dead end is sent back, by taps alone', async () => {
    assert.match(await page.textContent('#last-run'), /^Saved as TOUCH\.RR\. Run it$/);
    await fingerTapOn(page.getByRole('button', { name: 'Run TOUCH.RR' }));
    await waitForState(page, 'running');
    await settle(page);
    let v = await view();
    assert.equal(v.phase, 'running');
    assert.equal(v.route, 'TOUCH');

    // Train 1 forward, train 2 backwards towards the siding's dead end.
    await fingerTapOn(page.getByRole('button', { name: 'Train 1 faster (F1)' }));
    await fingerTapOn(page.getByRole('button', { name: 'Train 2 slower (F4)' }));
    await settle(page);
    await page.evaluate(() => window.traxel.tick(5));
    const first = await screenWithAndWithoutMarks();
    await page.evaluate(() => window.traxel.tick(5));
    const second = await page.evaluate(() => window.traxel.snap());
    assert.notEqual(first, second, 'nothing moved');

    // The switch's letter beside it on the screen, and a tap there throws it.
    v = await view();
    assert.equal(v.switches.length, 1);
    const sw = v.switches[0];
    const label = page.locator(`#overlay .switch-label[data-key="${sw.key}"]`);
    assert.ok(await label.isVisible());
    assert.ok(await label.evaluate((l) => parseFloat(getComputedStyle(l).fontSize) >= 12), 'the label is too small to read');
    const button = page.locator('#switch-keys button.switch');
    const wayBefore = await button.locator('.word').textContent();
    await fingerTapOn(label);
    await settle(page);
    assert.equal((await view()).switches[0].thrown, sw.thrown ? 0 : 1, 'the tap did not throw the switch');
    assert.notEqual(await button.locator('.word').textContent(), wayBefore, 'the button does not say the new way');
    assert.ok(await page.locator('#ring').isVisible(), 'the thrown switch is not marked');

    // Train 2 comes to the dead end: its throttle says so and sends it back.
    const throttle = page.locator('#controls .throttle[data-train="2"]');
    for (let i = 0; i < 40 && (await view()).trainStates[1] !== 'deadEnd'; i++) await page.evaluate(() => window.traxel.tick(5));
    await settle(page);
    assert.equal((await view()).trainStates[1], 'deadEnd');
    assert.equal(await throttle.locator('.doing').textContent(), 'dead end');
    const back = throttle.locator('button.back');
    assert.equal(await back.getAttribute('data-key'), 'F3');
    await fingerTapOn(back);
    await settle(page);
    await page.evaluate(() => window.traxel.tick(10));
    await settle(page);
    v = await view();
    assert.equal(v.trains[1], 1);
    assert.notEqual(v.trainStates[1], 'deadEnd');
    assert.equal(await throttle.locator('.doing').textContent(), v.trainStates[1] === 'runs' ? 'runs' : 'waits');
  });

  test('YARD running on a 360 x 640 phone: every key in view without scrolling, the screen keeps its size, and the page does not jump', async () => {
    await page.evaluate(() => { window.layoutShifts = []; });
    await fingerTapOn(page.locator('#start-runner'));
    await waitForState(page, 'running');
    await settle(page);
    const atMenu = await page.locator('#screen').boundingBox();
    await fingerTapOn(onScreenKey('R'));
    await settle(page);
    await fingerTapOn(page.getByRole('button', { name: 'Type YARD and Enter' }));
    await settle(page);
    assert.equal((await view()).phase, 'running');
    for (const name of ['Train 1 faster (F1)', 'Train 3 faster (F5)', 'Train 5 faster (F9)']) {
      await fingerTapOn(page.getByRole('button', { name }));
    }
    await settle(page);
    await page.evaluate(() => window.traxel.tick(100));
    await settle(page);
    assert.deepEqual(await page.locator('#screen').boundingBox(), atMenu, 'the screen changed its size or place');

    const layout = await page.evaluate(() => {
      const visible = (e) => e.getClientRects().length > 0;
      const side = document.getElementById('side');
      const controls = [...document.querySelectorAll('#bar button, #controls button, #help summary')].filter(visible);
      const outside = controls.filter((b) => {
        const r = b.getBoundingClientRect();
        return r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth || r.width < 44 && !b.matches('summary');
      }).map((b) => b.getAttribute('aria-label') || b.textContent);
      return { count: controls.length, outside, sideScrolls: side.scrollHeight > side.clientHeight + 1,
               sideHeights: `${side.scrollHeight} of ${side.clientHeight}: ` +
                 [...side.children].map((c) => `${c.id} ${c.getBoundingClientRect().height}`).join(', '),
               pageScrolls: document.documentElement.scrollHeight > innerHeight + 1 };
    });
    // 10 throttle keys, 7 switches, Esc, and the bar's three.
    assert.ok(layout.count >= 21, `${layout.count} controls`);
    assert.deepEqual(layout.outside, []);
    assert.equal(layout.sideScrolls, false, `the keys scroll (${layout.sideHeights})`);
    assert.equal(layout.pageScrolls, false, 'the page scrolls');
    const shifts = await page.evaluate(() => window.layoutShifts);
    const cumulative = shifts.filter((s) => !s.input).reduce((sum, s) => sum + s.value, 0);
    console.log(`layout shift while YARD loads and runs: ${cumulative.toFixed(4)} ` +
                `(${shifts.reduce((sum, s) => sum + s.value, 0).toFixed(4)} with the shifts just after a tap)`);
    assert.ok(cumulative < 0.1, `cumulative layout shift ${cumulative}`);
  });

  test('the name field says the rule before Enter, and names the stored file a name would replace', async () => {
    await fingerTapOn(page.locator('#start-builder'));
    await waitForState(page, 'running');
    await fingerTapOn(page.locator('#screen'));
    await settle(page);
    assert.equal((await view()).phase, 'name');
    const rule = page.locator('#line-rule');
    const enter = onScreenKey('Enter');
    assert.match(await rule.textContent(), /up to eight letters or digits/);
    await fingerTapOn(page.locator('#line-input'));
    const cases = [
      ['My Layout 1', /No spaces/, true], ['ABCDEFGHI', /Too long/, true], ['A.B', /"\." cannot be in a name/, true],
      ['yard', /YARD\.RR is stored here: Enter replaces it/, false], ['NEWONE', /up to eight letters or digits, then Enter/, false],
    ];
    for (const [name, words, refused] of cases) {
      await page.locator('#line-input').fill('');
      await page.keyboard.insertText(name);
      assert.match(await rule.textContent(), words, name);
      assert.equal(await enter.isDisabled(), refused, name);
      if (!refused) assert.equal(await enter.locator('.word').textContent(), /replaces/.test(words.source) ? 'Replace' : 'Enter');
    }
    // Enter from the device's keyboard on a name the builder would refuse
    // is held back: the builder still asks.
    await page.locator('#line-input').fill('');
    await page.keyboard.insertText('A B');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal((await view()).phase, 'name');
    assert.equal(await page.evaluate(() => window.traxel.state), 'running');
  });

  test('where the page waits for a key to go back, a tap on the screen goes back', async () => {
    await fingerTapOn(page.locator('#start-builder'));
    await waitForState(page, 'running');
    // A keyboard's Enter after a name DOS refuses, typed on the screen:
    // the builder ends on it.
    await page.locator('#screen').focus();
    await page.keyboard.type('xA*B');
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.traxel.release());
    await waitForState(page, 'ended');
    assert.match(await page.textContent('#status'), /Tap the screen or press a key to go back/);
    await fingerTapOn(page.locator('#screen'));
    await waitForState(page, 'choice');
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
