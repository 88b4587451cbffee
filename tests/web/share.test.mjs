// Layouts shared by link: a link made on the page opens in a fresh browser
// profile, shows the layout and stores it byte for byte; a damaged,
// oversized or hostile link stores nothing; a name already taken is asked
// about.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { assertPictureIsScreen, freshBrowser, routeNames, setUp, waitForState } from './support.mjs';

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

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
