// Layouts shared by link: a link made on the page opens in a fresh browser
// profile, shows the layout and stores it byte for byte; a damaged,
// oversized or hostile link stores nothing; a name already taken is asked
// about.
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { check, freshBrowser, waitForState, routeNames, assertPictureIsScreen } = require('./page_support.js');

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

async function shareChecks(page, env) {
  const { url, work } = env;
  const webtest = fs.readFileSync(path.join(work, 'WEBTEST.RR'));
  let link = '';

  await check('Share gives a link that carries the layout itself in its fragment', async () => {
    await page.getByRole('button', { name: 'Share WEBTEST.RR' }).click();
    assert.strictEqual(await dialogTitle(page), 'Share WEBTEST.RR');
    link = await page.inputValue('#share-body input.link');
    const fragment = new URL(link).hash;
    assert.match(fragment, /^#route=WEBTEST\.RR&data=[A-Za-z0-9_-]+$/);
    // The fragment alone holds the file: no server is asked for it.
    const data = new URLSearchParams(fragment.slice(1)).get('data');
    assert.ok(zlib.gunzipSync(Buffer.from(data, 'base64url')).equals(webtest));
    console.log(`  link for WEBTEST.RR (${webtest.length} bytes): ${link.length} characters`);
    await closeDialog(page);
  });

  const friend = await freshBrowser();
  try {
    const p = friend.context.pages()[0] || await friend.context.newPage();
    p.on('pageerror', (error) => env.pageErrors.push(error.message));

    await check('a shared link opens in a fresh profile with the name and picture, and stores the very file', async () => {
      await p.goto(link);
      assert.strictEqual(await dialogTitle(p), 'A layout shared with you');
      assert.match(await p.textContent('#share-body'), /WEBTEST\.RR/);
      await assertPictureIsScreen(p.locator('#share-body canvas.picture'), work, 'r-loaded');
      assert.ok(!(await routeNames(p)).includes('WEBTEST.RR'), 'stored before it was asked for');
      await p.getByRole('button', { name: 'Keep it in this browser' }).click();
      await p.waitForFunction(() => /WEBTEST\.RR is stored/.test(document.getElementById('files-message').textContent));
      assert.ok((await downloadOf(p, 'WEBTEST.RR')).equals(webtest), 'the stored file differs');
      // The link is gone from the address: a reload does not ask again.
      assert.strictEqual(new URL(p.url()).hash, '');
      await p.reload();
      await waitForState(p, 'choice');
      assert.ok(!(await p.evaluate(() => document.getElementById('share-dialog').open)));
      assert.ok((await routeNames(p)).includes('WEBTEST.RR'));
    });

    await check('a damaged, oversized or hostile link gets a clear message and stores nothing', async () => {
      const data = new URLSearchParams(new URL(link).hash.slice(1)).get('data');
      const cut = data.slice(0, 4 * Math.floor(data.length / 8));
      const flipped = data.slice(0, 20) + (data[20] === 'A' ? 'B' : 'A') + data.slice(21);
      const bomb = zlib.gzipSync(Buffer.alloc(1 << 22)).toString('base64url');
      const cases = [
        ['cut short', `${url}#route=CUT.RR&data=${cut}`, /damaged/],
        ['a character changed', `${url}#route=FLIP.RR&data=${flipped}`, /damaged/],
        ['not base64url', `${url}#route=BAD.RR&data=${data.slice(0, 40)}*!`, /base64url/],
        ['no data', `${url}#route=EMPTY.RR&data=`, /carries no layout/],
        ['unpacks past any route file', `${url}#route=BOMB.RR&data=${bomb}`, /more than .* bytes/],
        ['far too long', `${url}#route=LONG.RR&data=${'A'.repeat(200000)}`, /longer/],
        ['a path for a name', linkOf(url, '../EVIL.RR', webtest), /does not name a route file/],
        ['a name of nine characters', linkOf(url, 'NINECHARS.RR', webtest), /does not name a route file/],
        ['another extension', linkOf(url, 'WEBTEST.EXE', webtest), /does not name a route file/],
        ['not whole records', linkOf(url, 'PART.RR', webtest.subarray(0, webtest.length - 1)), /28-byte records/],
        ['no end to the track', linkOf(url, 'NOEND.RR', Buffer.alloc(28 * 40, 7)), /no end record/],
        ['cars missing', linkOf(url, 'NOCARS.RR', webtest.subarray(0, webtest.length - 28)), /37 car records/],
      ];
      const before = await routeNames(p);
      for (const [what, bad, why] of cases) {
        await p.goto(bad);
        assert.strictEqual(await dialogTitle(p), 'This link holds no layout', what);
        const said = await p.textContent('#share-body');
        assert.match(said, why, `${what}: ${said}`);
        assert.match(said, /Nothing has been stored/, what);
        await closeDialog(p);
        assert.deepStrictEqual(await routeNames(p), before, `${what} stored something`);
      }
      await p.reload();
      await waitForState(p, 'choice');
      assert.deepStrictEqual(await routeNames(p), before);
    });

    await check('a stored file of the same name is never replaced without asking', async () => {
      const figure8 = fs.readFileSync(path.join(work, 'FIGURE8.RR'));
      const clash = linkOf(url, 'webtest.rr', figure8);
      await p.goto(clash);
      assert.strictEqual(await dialogTitle(p), 'A layout shared with you');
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
  } finally {
    await friend.close();
  }
}

module.exports = { shareChecks };
