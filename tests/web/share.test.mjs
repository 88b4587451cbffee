// Layouts shared by link: a link made on the page opens in a fresh browser
// profile, shows the layout and stores it byte for byte; a damaged,
// oversized or hostile link stores nothing; a name already taken is asked
// about.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync, spawnSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import {
  assertPictureIsScreen, freshBrowser, keyScriptItems, replay, routeNames, setUp, waitForState,
} from './support.mjs';

let env;
let browser;
let page;    // the page that shares WEBTEST.RR
let friend;  // a browser of someone the link is sent to
let p;       // the page there
let webtest;
let link = '';

describe('layouts shared by link', () => {
  before(async () => {
    env = await setUp({ headless: true });
    webtest = fs.readFileSync(path.join(env.work, 'WEBTEST.RR'));
    browser = await freshBrowser();
    page = env.watch(browser.context.pages()[0] || await browser.context.newPage());
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
    // The layout the headless builder wrote, stored on the page.
    await page.setInputFiles('#upload', { name: 'WEBTEST.RR', mimeType: 'application/octet-stream', buffer: webtest });
    await page.waitForFunction(() => /WEBTEST\.RR is stored/.test(document.getElementById('files-message').textContent));
    friend = await freshBrowser();
    p = env.watch(friend.context.pages()[0] || await friend.context.newPage());
  });

  after(async () => {
    if (friend) await friend.close();
    if (browser) await browser.close();
    if (env) env.close();
  });

  // A link as the page makes one, for a file of any name and content.
  function linkOf(url, name, data) {
    const packed = zlib.gzipSync(data).toString('base64url');
    return `${url}#route=${encodeURIComponent(name)}&data=${packed}`;
  }

  async function downloadOf(page, name) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: `Download ${name}` }).click(),
    ]);
    return fs.readFileSync(await download.path());
  }

  async function dialogTitle(page) {
    await page.waitForFunction(() => document.getElementById('share-dialog').open);
    return page.textContent('#share-title');
  }

  async function closeDialog(page) {
    await page.locator('#share-buttons').getByRole('button', { name: /^(Close|Not now)$/ }).click();
    await page.waitForFunction(() => !document.getElementById('share-dialog').open);
  }

  test('Share gives a link that carries the layout itself in its fragment', async () => {
    await page.getByRole('button', { name: 'Share WEBTEST.RR' }).click();
    assert.equal(await dialogTitle(page), 'Share WEBTEST.RR');
    link = await page.inputValue('#share-body input.link');
    const fragment = new URL(link).hash;
    assert.match(fragment, /^#route=WEBTEST\.RR&data=[A-Za-z0-9_-]+$/);
    // The fragment alone holds the file: no server is asked for it.
    const data = new URLSearchParams(fragment.slice(1)).get('data');
    assert.ok(zlib.gunzipSync(Buffer.from(data, 'base64url')).equals(webtest));
    console.log(`  link for WEBTEST.RR (${webtest.length} bytes): ${link.length} characters`);
    await closeDialog(page);
  });

  test('a shared link opens in a fresh profile with the name and picture, and stores the very file', async () => {
    await p.goto(link);
    assert.equal(await dialogTitle(p), 'A layout shared with you');
    assert.match(await p.textContent('#share-body'), /WEBTEST\.RR/);
    await assertPictureIsScreen(p.locator('#share-body canvas.picture'), env.work, 'r-loaded');
    assert.ok(!(await routeNames(p)).includes('WEBTEST.RR'), 'stored before it was asked for');
    await p.getByRole('button', { name: 'Keep it in this browser' }).click();
    await p.waitForFunction(() => /WEBTEST\.RR is stored/.test(document.getElementById('files-message').textContent));
    assert.ok((await downloadOf(p, 'WEBTEST.RR')).equals(webtest), 'the stored file differs');
    // The link is gone from the address: a reload does not ask again.
    assert.equal(new URL(p.url()).hash, '');
    await p.reload();
    await waitForState(p, 'choice');
    assert.ok(!(await p.evaluate(() => document.getElementById('share-dialog').open)));
    assert.ok((await routeNames(p)).includes('WEBTEST.RR'));
  });

  test('a damaged, oversized or hostile link gets a clear message and stores nothing', async () => {
    const data = new URLSearchParams(new URL(link).hash.slice(1)).get('data');
    const cut = data.slice(0, 4 * Math.floor(data.length / 8));
    const flipped = data.slice(0, 20) + (data[20] === 'A' ? 'B' : 'A') + data.slice(21);
    const bomb = zlib.gzipSync(Buffer.alloc(1 << 22)).toString('base64url');
    const cases = [
      ['cut short', `${env.url}#route=CUT.RR&data=${cut}`, /damaged/],
      ['a character changed', `${env.url}#route=FLIP.RR&data=${flipped}`, /damaged/],
      ['not base64url', `${env.url}#route=BAD.RR&data=${data.slice(0, 40)}*!`, /base64url/],
      ['no data', `${env.url}#route=EMPTY.RR&data=`, /carries no layout/],
      ['unpacks past any route file', `${env.url}#route=BOMB.RR&data=${bomb}`, /more than .* bytes/],
      ['far too long', `${env.url}#route=LONG.RR&data=${'A'.repeat(200000)}`, /longer/],
      ['a path for a name', linkOf(env.url, '../EVIL.RR', webtest), /does not name a route file/],
      ['a name of nine characters', linkOf(env.url, 'NINECHARS.RR', webtest), /does not name a route file/],
      ['another extension', linkOf(env.url, 'WEBTEST.EXE', webtest), /does not name a route file/],
      ['not whole records', linkOf(env.url, 'PART.RR', webtest.subarray(0, webtest.length - 1)), /28-byte records/],
      ['no end to the track', linkOf(env.url, 'NOEND.RR', Buffer.alloc(28 * 40, 7)), /no end record/],
      ['cars missing', linkOf(env.url, 'NOCARS.RR', webtest.subarray(0, webtest.length - 28)), /37 car records/],
    ];
    const before = await routeNames(p);
    for (const [what, bad, why] of cases) {
      await p.goto(bad);
      assert.equal(await dialogTitle(p), 'This link holds no layout', what);
      const said = await p.textContent('#share-body');
      assert.match(said, why, `${what}: ${said}`);
      assert.match(said, /Nothing has been stored/, what);
      await closeDialog(p);
      assert.deepEqual(await routeNames(p), before, `${what} stored something`);
    }
    await p.reload();
    await waitForState(p, 'choice');
    assert.deepEqual(await routeNames(p), before);
  });

  test('a stored file of the same name is never replaced without asking', async () => {
    const figure8 = fs.readFileSync(path.join(env.work, 'FIGURE8.RR'));
    const clash = linkOf(env.url, 'webtest.rr', figure8);
    await p.goto(clash);
    assert.equal(await dialogTitle(p), 'A layout shared with you');
    assert.match(await p.textContent('#share-body'), /A different WEBTEST\.RR is already in this browser/);
    await closeDialog(p);
    assert.ok((await downloadOf(p, 'WEBTEST.RR')).equals(webtest), 'replaced without asking');
    // Kept both: the shared one under a free name.
    await p.goto(clash);
    await dialogTitle(p);
    await p.getByRole('button', { name: 'Keep both: store this as webtest2.rr' }).click();
    await p.waitForFunction(() => /webtest2\.rr is stored/.test(document.getElementById('files-message').textContent));
    assert.ok((await downloadOf(p, 'webtest2.rr')).equals(figure8));
    assert.ok((await downloadOf(p, 'WEBTEST.RR')).equals(webtest));
    // Replaced on request.
    await p.goto(clash);
    await dialogTitle(p);
    await p.getByRole('button', { name: 'Replace WEBTEST.RR' }).click();
    await p.waitForFunction(() => /WEBTEST\.RR is stored/.test(document.getElementById('files-message').textContent));
    assert.ok((await downloadOf(p, 'WEBTEST.RR')).equals(figure8));
  });

  test('a run shared by link plays on the page and in the headless runner to the same screen', async () => {
    // The run on the sharer's page: WEBTEST loaded, train 1 set going, 30
    // ticks, then Back (as closing a window).
    const script = path.join(env.work, 'shared-run.keys');
    fs.writeFileSync(script, 'RWEBTEST<Enter><F1><tick 30>');
    await page.click('#start-runner');
    await waitForState(page, 'running');
    await replay(page, keyScriptItems(script), env.work);
    await page.click('#back');
    await waitForState(page, 'choice');
    await page.getByRole('button', { name: 'Share this run on WEBTEST.RR' }).click();
    assert.equal(await dialogTitle(page), 'Share this run on WEBTEST.RR');
    const runLink = await page.inputValue('#share-body input.link');
    await closeDialog(page);
    const run = new URLSearchParams(new URL(runLink).hash.slice(1)).get('run');
    const keys = zlib.gunzipSync(Buffer.from(run, 'base64url')).toString('latin1');
    assert.equal(keys.replace(/\n/g, ''), 'RWEBTEST<Enter><F1><tick 30>');

    // The headless runner's screen at the run's end.
    const dir = path.join(env.work, 'run-link');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'end.keys'), 'RWEBTEST<Enter><F1><tick 30><snap end>');
    fs.copyFileSync(path.join(env.work, 'WEBTEST.RR'), path.join(dir, 'WEBTEST.RR'));
    // The run ends while trains still run: the key script ends there (3).
    const runTo = (cwd) => spawnSync(process.env.TRAXEL_RUNNER, ['--keys', 'end.keys'], { cwd }).status;
    assert.equal(runTo(dir), 3);
    const end = fs.readFileSync(path.join(dir, 'end.pbm')).subarray(-16000);

    // Watched on the friend's page: played to its end, the person's keys
    // kept from the program, the layout's own file however WEBTEST.RR there is.
    await p.goto(runLink);
    assert.equal(await dialogTitle(p), 'A run shared with you');
    await p.getByRole('button', { name: 'Watch the run' }).click();
    await waitForState(p, 'running');
    // Escape neither reaches the program nor ends the playing.
    await p.keyboard.press('Escape');
    await p.waitForFunction(() => window.traxel.events.some((line) => line === 'tick hooked'));
    // Paused, the run waits; + doubles its speed.
    await p.keyboard.press('Space');
    assert.match(await p.textContent('#status'), /^Playing the run on WEBTEST\.RR \(paused\), 1× speed/);
    await p.keyboard.press('+');
    assert.match(await p.textContent('#status'), /^Playing the run on WEBTEST\.RR \(paused\), 2× speed/);
    assert.equal(await p.evaluate(() => window.traxel.state), 'running');
    await p.keyboard.press('Space');
    await p.evaluate(() => window.traxel.idle());
    assert.match(await p.textContent('#status'), /^Playing the run on WEBTEST\.RR, 2× speed/);
    const shown = Buffer.from(await p.evaluate(() => window.traxel.screenBits()), 'base64');
    if (!shown.equals(end)) {
      fs.writeFileSync(path.join(dir, 'end.page.pbm'), Buffer.concat([Buffer.from('P4\n640 200\n'), shown]));
      assert.fail(`the page played the run to another screen (end.page.pbm in ${dir})`);
    }
    // Played to its end, a key goes back.
    await p.keyboard.press('x');
    await waitForState(p, 'choice');
    assert.match(await p.textContent('#last-run'), /The run on WEBTEST\.RR has ended\./);

    // --open: the route and the run beside it, which the headless runner
    // plays to the same screen.
    const opened = path.join(env.work, 'run-opened');
    fs.mkdirSync(opened, { recursive: true });
    fs.writeFileSync(path.join(opened, 'quit.keys'), 'Q');
    execFileSync(process.env.TRAXEL_RUNNER, ['--open', runLink, '--keys', 'quit.keys'], { cwd: opened, stdio: 'pipe' });
    assert.ok(fs.readFileSync(path.join(opened, 'WEBTEST.RR')).equals(webtest));
    fs.writeFileSync(path.join(opened, 'end.keys'), `${fs.readFileSync(path.join(opened, 'WEBTEST.keys'), 'utf8')}<snap end>`);
    assert.equal(runTo(opened), 3);
    assert.ok(fs.readFileSync(path.join(opened, 'end.pbm')).equals(fs.readFileSync(path.join(dir, 'end.pbm'))));
  });

  test('a run too long for a link is said before a link is made', async () => {
    await p.evaluate(() => window.traxel.shareRun('WEBTEST.RR', `${'<F1><tick 1>'.repeat(5500)}Q`));
    assert.equal(await dialogTitle(p), 'This run is too long for a link');
    assert.match(await p.textContent('#share-body'),
                 /^Its keys take 66,001 bytes, and a link carries a run of at most 65,536\. Save this run as a file instead\.$/);
    assert.equal(await p.locator('#share-body input.link').count(), 0, 'a link was made');
    await closeDialog(p);
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
