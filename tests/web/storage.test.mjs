// Layouts that last: the browser is asked once to keep the page's storage
// when a person stores a layout of their own, and the page says what it
// answered; Download all gives one archive of every route file, which Add
// route files takes back whole into another profile; many files at once,
// and what is refused said by name.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { freshBrowser, routeNames, setUp, waitForState } from './support.mjs';

let env;
const browsers = [];

// A page in a fresh profile whose browser answers a request to keep the
// page's storage with answer, counting the requests in window.persistAsked.
async function pageAnswering(answer) {
  const browser = await freshBrowser();
  browsers.push(browser);
  await browser.context.addInitScript((agreed) => {
    window.persistAsked = 0;
    let kept = false;
    Object.defineProperty(navigator, 'storage', {
      value: {
        persisted: async () => kept,
        persist: async () => {
          window.persistAsked++;
          kept = agreed;
          return agreed;
        },
        estimate: async () => ({ usage: 0, quota: 1 << 30 }),
      },
    });
  }, answer);
  const page = env.watch(browser.context.pages()[0] || await browser.context.newPage());
  await page.goto(env.url);
  await waitForState(page, 'choice');
  return page;
}

async function add(page, files) {
  await page.setInputFiles('#upload', files.map(([name, buffer]) => ({ name, mimeType: 'application/octet-stream', buffer })));
}

async function said(page, pattern) {
  await page.waitForFunction((p) => new RegExp(p).test(document.getElementById('files-message').textContent), pattern.source);
  return page.textContent('#files-message');
}

const allBytes = (page, names) => page.evaluate((list) => list.map((name) => window.traxel.fileBytes(name)), names);

describe('layouts that last', () => {
  before(async () => {
    env = await setUp();
  });

  after(async () => {
    for (const browser of browsers) await browser.close();
    if (env) env.close();
  });

  const figure8 = () => fs.readFileSync(path.join(env.work, 'FIGURE8.RR'));

  test('a layout of one\'s own asks once to keep the storage, and the answer is said', async () => {
    for (const [answer, words] of [[true, /has agreed to keep your layouts/], [false, /add this page to your home screen.*Download all/]]) {
      const page = await pageAnswering(answer);
      // The demo routes of a first visit are not the person's own.
      await page.waitForTimeout(500);
      assert.equal(await page.evaluate(() => window.persistAsked), 0, 'asked for the demo routes');
      assert.ok(await page.locator('#storage-note').isHidden());
      await add(page, [['MINE.RR', figure8()]]);
      await said(page, /MINE\.RR is stored/);
      await page.waitForFunction(() => !document.getElementById('storage-note').hidden);
      assert.match(await page.textContent('#storage-note'), words);
      await add(page, [['MINE2.RR', figure8()]]);
      await said(page, /MINE2\.RR is stored/);
      assert.equal(await page.evaluate(() => window.persistAsked), 1, 'asked more than once');
    }
  });

  test('Download all, then Add route files in another profile, gives the same files', async () => {
    const from = await pageAnswering(true);
    const own = [['OWN1.RR', figure8()], ['own2.rr', fs.readFileSync(path.join(env.work, 'YARD.RR'))]];
    await add(from, own);
    await said(from, /2 route files stored in this browser: OWN1\.RR, own2\.rr\./);
    const names = await routeNames(from);
    const [download] = await Promise.all([from.waitForEvent('download'), from.click('#download-all')]);
    assert.equal(download.suggestedFilename(), 'traxel-routes.zip');
    const archive = path.join(env.work, 'traxel-routes.zip');
    await download.saveAs(archive);

    // Another fresh profile: only the demo routes of a first visit.
    const to = await pageAnswering(true);
    assert.ok(!(await routeNames(to)).includes('OWN1.RR'));
    await to.setInputFiles('#upload', archive);
    await said(to, new RegExp(`${names.length} route files stored in this browser`));
    assert.deepEqual(await routeNames(to), names);
    assert.deepEqual(await allBytes(to, names), await allBytes(from, names));
    await to.reload();
    await waitForState(to, 'choice');
    assert.deepEqual(await allBytes(to, names), await allBytes(from, names));
  });

  test('many files at once: what is refused is said by name, the rest stored', async () => {
    const page = await pageAnswering(true);
    const damaged = Buffer.from('PK\u0005\u0006 this is no archive at all, only its end', 'latin1');
    await add(page, [['A1.RR', figure8()], ['notes.txt', Buffer.from('x')], ['bad.zip', damaged], ['B2.RR', figure8()]]);
    const text = await said(page, /route files stored/);
    assert.match(text, /^2 route files stored in this browser: A1\.RR, B2\.RR\. Not added: notes\.txt \(not a route file's name\); bad\.zip \(.+\)\.$/);
    assert.ok((await routeNames(page)).includes('A1.RR'));
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
