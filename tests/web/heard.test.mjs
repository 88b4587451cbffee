// The page for a person who does not see it: its live region is given the
// very lines --describe writes for the same keys, F12 and "Read the screen"
// say the screen's words again, "Screen as text" lists the screen's rows,
// and an accessibility audit (axe-core) finds no violation on the choice,
// the list of route files, or any screen of either program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { freshBrowser, keyScriptItems, replay, setUp, waitForState } from './support.mjs';

// axe-core is installed in web/node_modules by tools/setup.sh --npm, beside
// playwright-core.
const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let env;
let browser;
let page;

// The lines the headless program writes with --describe for script, in
// the test's folder of demo routes.
function described(program, script) {
  const file = path.join(env.work, 'heard.keys');
  fs.writeFileSync(file, script);
  const binary = process.env[program === 'builder' ? 'TRAXEL_BUILDER' : 'TRAXEL_RUNNER'];
  let out;
  try {
    out = execFileSync(binary, ['--keys', file, '--describe'], { cwd: env.work, encoding: 'utf8' });
  } catch (error) {
    out = error.stdout;  // a script that leaves the program waiting ends it with status 3
  }
  return { lines: out.split('\n').filter((line) => line !== ''), items: keyScriptItems(file) };
}

async function startProgram(program) {
  await page.click(`#start-${program}`);
  await waitForState(page, 'running');
}

async function audit(where) {
  await page.addScriptTag({ path: axeScript });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, [], `axe-core on ${where}`);
}

// The same keys on the page as in a key script; then what was said.
async function said(program, script) {
  const expected = described(program, script);
  await startProgram(program);
  await replay(page, expected.items, env.work);
  await page.evaluate(() => window.traxel.idle());
  return { page: await page.evaluate(() => window.traxel.said), headless: expected.lines };
}

describe('the page heard as well as seen', () => {
  before(async () => {
    env = await setUp();
    browser = await freshBrowser();
    page = env.watch(browser.context.pages()[0] || await browser.context.newPage());
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
  });

  after(async () => {
    if (browser) await browser.close();
    if (env) env.close();
  });

  test('the choice and the list of route files pass the audit', async () => {
    await audit('the choice with its route files');
  });

  test('the runner: menu, catalogue, a route loaded, speeds and switches are said as --describe says them', async () => {
    const script = '<tick 5>L<tick 5>B<tick 5>RNOPE<Enter><tick 5>RYARD<Enter><tick 5><F1><tick 3><F1><F3><tick 5>' +
                   '<F4><F4><tick 5>A<tick 5>AB<tick 5><Esc><tick 5>Q';
    const heard = await said('runner', script);
    assert.ok(heard.headless.includes('Switch B set to the right'), heard.headless.join('\n'));
    assert.deepEqual(heard.page, heard.headless);
    await waitForState(page, 'choice');
  });

  test('a train stopped by another is said as --describe says it', async () => {
    const heard = await said('runner', 'RFIGURE8<Enter><tick 5><F1><F1><F1><F3><tick 600><Esc>Q');
    assert.ok(heard.headless.includes('Train 1 waits: the track ahead is held'));
    assert.deepEqual(heard.page, heard.headless);
    await waitForState(page, 'choice');
  });

  test('the builder: a refused name and a sketch with pauses are said as --describe says them', async () => {
    const script = '<tick 5>x<tick 5>TO<tick 5>WN,X<Enter><tick 5>TOWN<Enter><tick 5><Right><Right><tick 5>D<tick 5>' +
                   '<Down><Right><tick 5><Esc>';
    const heard = await said('builder', script);
    assert.ok(heard.headless.includes('?Redo from start'));
    assert.deepEqual(heard.page, heard.headless);
    await waitForState(page, 'choice');
  });

  test('F12 and the bar\'s button say the screen again; its rows can be read as a list', async () => {
    await startProgram('runner');
    await page.evaluate(() => window.traxel.tick(5));
    await page.evaluate(() => window.traxel.idle());
    const menu = await page.evaluate(() => window.traxel.said);
    assert.ok(menu.includes('Press "Q" key to quit'), menu.join('\n'));
    await page.keyboard.press('F12');
    await page.waitForFunction((n) => window.traxel.said.length >= 2 * n, menu.length);
    assert.deepEqual(await page.evaluate(() => window.traxel.said), [...menu, ...menu]);
    await page.click('#read-again');
    await page.waitForFunction((n) => window.traxel.said.length >= 3 * n, menu.length);

    await page.click('#text-toggle');
    await page.waitForSelector('#text-view:not([hidden]) #text-rows li');
    const rows = await page.$$eval('#text-rows li', (items) => items.map((li) => [li.value, li.textContent]));
    assert.deepEqual(rows.at(-1), [24, '                                  Press "Q" key to quit']);
    assert.equal(await page.getAttribute('#text-toggle', 'aria-expanded'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'text-view-title');
    await audit('the runner\'s menu with the screen as text');
    await page.click('#text-toggle');
    assert.equal(await page.isHidden('#text-view'), true);
  });

  test('each screen of the runner passes the audit', async () => {
    await page.focus('#screen');
    await page.keyboard.press('L');
    await page.evaluate(() => window.traxel.tick(2));
    await audit('the runner\'s catalogue prompt');
    await page.keyboard.press('A');
    await page.evaluate(() => window.traxel.tick(2));
    await audit('the runner\'s catalogue');
    await page.keyboard.type('MAINLINE');
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.traxel.tick(5));
    await page.evaluate(() => window.traxel.idle());
    await audit('trains running');
    await page.keyboard.press('Escape');
    await page.keyboard.press('q');
    await page.evaluate(() => window.traxel.release());
    await waitForState(page, 'choice');
  });

  test('the tab order runs down the page, the screen shows its focus ring, the switch ring follows reduced motion', async () => {
    await startProgram('runner');
    // Tab is a key of the PC on the screen, so the order is walked forward
    // to the screen and backward from the last control to it.
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    const walk = async (from, key, steps) => {
      await page.focus(from);
      const seen = [];
      for (let i = 0; i < steps; i++) {
        await page.keyboard.press(key);
        seen.push(await focused());
      }
      return seen;
    };
    assert.deepEqual(await walk('#back', 'Tab', 3), ['controls-toggle', 'fullscreen', 'screen']);
    assert.deepEqual(await walk('#text-toggle', 'Shift+Tab', 3), ['read-again', 'SUMMARY', 'screen']);
    // Below the program's keys, time and the screen's look, in the order
    // shown (One tick waits, disabled, until time is paused).
    assert.deepEqual(await walk('#text-toggle', 'Tab', 6),
                     ['SUMMARY', 'pause', 'faster', 'monitor-choice', 'sharp-pixels', 'save-picture']);
    assert.deepEqual(await page.$$eval('[tabindex]', (all) => all.filter((e) => e.tabIndex > 0).map((e) => e.id)), []);
    // Reached by the keyboard, the screen shows its ring.
    await page.focus('#fullscreen');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.notEqual(await page.$eval('#screen', (c) => getComputedStyle(c).outlineStyle), 'none');
    const ringAnimation = () => page.$eval('#ring', (ring) => {
      ring.hidden = false;
      const name = getComputedStyle(ring).animationName;
      ring.hidden = true;
      return name;
    });
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    assert.equal(await ringAnimation(), 'ring-pulse');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    assert.equal(await ringAnimation(), 'none');
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await page.keyboard.press('q');
    await page.evaluate(() => window.traxel.release());
    await waitForState(page, 'choice');
  });

  test('each screen of the builder passes the audit', async () => {
    await startProgram('builder');
    await page.evaluate(() => window.traxel.tick(2));
    await audit('the builder\'s title');
    await page.keyboard.press('x');
    await page.evaluate(() => window.traxel.tick(2));
    await audit('the builder\'s name prompt');
    await page.keyboard.type('AUDIT');
    await page.keyboard.press('Enter');
    await page.keyboard.press('d');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.evaluate(() => window.traxel.tick(5));
    await audit('the sketch');
    await page.keyboard.press(':');
    await page.evaluate(() => window.traxel.tick(5));
    await audit('placing trains');
    await page.keyboard.press('Escape');
    await page.keyboard.press(':');
    await page.evaluate(() => window.traxel.release());
    await waitForState(page, 'choice');
    assert.deepEqual(env.pageErrors, []);
  });
});
