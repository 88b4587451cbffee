// One tap, one key: the on-screen keys touched as a finger touches them
// (down, about 90 ms, up, then the click the browser makes of the tap),
// where the program changes the controls under the finger while it is down.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { PHONE, freshBrowser, settle, setUp, tapKey, waitForState } from './support.mjs';

let env;
let phone;
let page;
let cdp;

describe('one tap, one key', () => {
  before(async () => {
    env = await setUp();
    // A small phone, upright: where Q at the runner's menu lies over the
    // choice's Runner.
    phone = await freshBrowser({ ...PHONE, viewport: { width: 360, height: 640 } });
    // Every click the page gets, seen before any listener of the page.
    await phone.context.addInitScript(() => {
      window.clicksSeen = [];
      window.addEventListener('click', (event) => {
        const target = event.target instanceof Element ? event.target.closest('button, input, a') || event.target : null;
        window.clicksSeen.push(target ? (target.getAttribute('aria-label') || target.id || target.tagName) : '');
      }, true);
    });
    page = env.watch(phone.context.pages()[0] || await phone.context.newPage());
    cdp = await phone.context.newCDPSession(page);
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
  });

  // Each test starts at the choice, whatever the one before left.
  beforeEach(async () => {
    if (await page.evaluate(() => window.traxel.state) === 'running') await page.locator('#back').click();
    await waitForState(page, 'choice');
  });

  // The builder, its layout named, in the sketch.
  async function sketching(name) {
    await page.locator('#start-builder').tap();
    await waitForState(page, 'running');
    await tapKey(page, 'Enter');
    await programTakes();
    for (const ch of name) await tapKey(page, ch);
    await tapKey(page, 'Enter');
    await programTakes();
    assert.equal(await phase(), 'sketch');
  }

  after(async () => {
    if (phone) await phone.close();
    if (env) env.close();
  });

  const phase = () => page.evaluate(() => window.traxel.view.phase);
  const keysTaken = () => page.evaluate(() => window.traxel.takeKeys());

  // Lets the program take the keys sent so far (the page runs on virtual
  // time: a key waits until the test hands it over).
  async function programTakes() { await settle(page); }

  // A finger on the middle of locator: down, whileDown() (the program takes
  // what the press sent, as it would at once on real time), at least 90 ms
  // in all, up. The browser makes the click; returns what each click it made
  // landed on.
  async function fingerTap(locator, whileDown = async () => {}, heldMs = 90) {
    const box = await locator.boundingBox();
    assert.ok(box, 'the key is not on the screen');
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.evaluate(() => { window.clicksSeen = []; });
    const down = Date.now();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await whileDown();
    const rest = heldMs - (Date.now() - down);
    if (rest > 0) await page.waitForTimeout(rest);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    // The click follows the finger's lifting.
    await page.waitForTimeout(100);
    return page.evaluate(() => window.clicksSeen.slice());
  }

  const key = (name, label) => page.locator(
    `#controls .group:not([hidden]) button[data-key=${JSON.stringify(name)}]` +
    (label ? `[aria-label=${JSON.stringify(label)}]` : ''));

  // The program takes the key the press sent while the finger is still down,
  // and its controls change under the finger: phase is what it must then
  // wait for.
  function programTakesItUntil(wanted) {
    return async () => {
      await page.evaluate(() => window.traxel.release());
      await page.waitForFunction((p) => (p === 'choice' ? window.traxel.state === 'choice'
        : window.traxel.view.phase === p), wanted);
    };
  }

  test('a tap on ":" finishes the sketch once: "Finish placing trains", under the same finger, is not pressed', async () => {
    await sketching('TOUCH');

    const clicks = await fingerTap(key(':', 'Finish the sketch (:)'), programTakesItUntil('placing'));
    // The browser made its click, and it landed on the key now under the finger.
    assert.deepEqual(clicks, ['Finish placing trains (:)']);
    assert.deepEqual(await keysTaken(), [], 'the click sent a key');
    await programTakes();
    assert.equal(await phase(), 'placing');
    assert.equal(await page.evaluate(() => window.traxel.state), 'running');
  });

  test('a tap on Q at the runner\'s menu leaves the runner: the choice under the finger is not pressed', async () => {
    await page.locator('#start-runner').tap();
    await waitForState(page, 'running');
    await programTakes();
    assert.equal(await phase(), 'menu');

    const clicks = await fingerTap(key('Q'), programTakesItUntil('choice'));
    assert.equal(clicks.length, 1, 'the browser made no click of the tap');
    assert.match(clicks[0], /^start-(runner|builder)$/, 'the click did not land on a program: the test misses the case');
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => window.traxel.state), 'choice', `the click on ${clicks[0]} started a program`);
    assert.match(await page.textContent('#last-run'), /runner has ended/);
  });

  test('a tap on L asks for the drive: the drive under the finger is not chosen', async () => {
    await page.locator('#start-runner').tap();
    await waitForState(page, 'running');
    await programTakes();
    assert.equal(await phase(), 'menu');

    const clicks = await fingerTap(key('L'), programTakesItUntil('drive'));
    assert.equal(clicks.length, 1, 'the browser made no click of the tap');
    assert.match(clicks[0], /^Drive [A-D]$/, 'the click did not land on a drive: the test misses the case');
    assert.deepEqual(await keysTaken(), [], 'the click sent a key');
    await programTakes();
    assert.equal(await phase(), 'drive');
  });

  test('a held keypad key repeats until the finger lifts, and the tap after it sends one key', async () => {
    await sketching('HOLD');

    // Held a second: the key at once, then again every 110 ms from 400 ms on.
    await fingerTap(key('Right'), async () => {}, 1000);
    const held = await keysTaken();
    assert.ok(held.length >= 3 && held.length <= 8, `${held.length} keys for a second's hold`);
    assert.deepEqual(held, held.map(() => [0, 77]));
    await page.waitForTimeout(300);
    assert.deepEqual(await keysTaken(), [], 'the key repeats after the finger lifted');

    const clicks = await fingerTap(key('Up'));
    assert.deepEqual(clicks, ['Move up (Up)']);
    assert.deepEqual(await keysTaken(), [[0, 72]]);
  });

  test('a mouse click on a key sends it once, and a focused key takes Enter once', async () => {
    await sketching('MOUSE');
    const box = await key('Down').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    assert.deepEqual(await keysTaken(), [[0, 80]]);
    await key('Left').focus();
    await page.keyboard.press('Enter');
    assert.deepEqual(await keysTaken(), [[0, 75]]);
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
