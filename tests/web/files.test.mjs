// The route files on the choice: an empty file shown as such, deleting with
// a confirmation and an undo, deletions reaching other tabs, and storage
// that fails safely.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { compareSnapshot, freshBrowser, routeNames, setUp, waitForState } from './support.mjs';

let env;
let browser;
let context;
let page;

describe('route files on the choice', () => {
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

  // Waits until the list shows the file, or until it does not.
  async function waitListed(page, name, listed) {
    await page.waitForFunction(([n, l]) => [...document.querySelectorAll('#route-list .name')]
      .some((item) => item.textContent === n) === l, [name, listed]);
  }

  function row(page, name) { return page.locator('#route-list li.route', { has: page.locator('.name', { hasText: name }) }); }

  test('an empty file left by a builder that was stopped is shown as such', async () => {
    // The builder makes its route file when the name is accepted; leave it
    // in the sketch.
    await page.click('#start-builder');
    await waitForState(page, 'running');
    await page.keyboard.type('xABANDON');
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.traxel.release());
    await page.evaluate(() => window.traxel.idle());
    await page.click('#back');
    await waitForState(page, 'choice');
    const item = row(page, 'ABANDON.RR');
    assert.match(await item.textContent(), /Empty/);
    assert.ok(await item.getByRole('button', { name: 'Share ABANDON.RR' }).isDisabled());
  });

  test('a deleted file goes after a confirmation, comes back by undo, and no other tab brings it back', async () => {
    const other = await context.newPage();
    env.watch(other);
    await other.goto(env.url + '?clock=virtual');
    await waitForState(other, 'choice');
    assert.ok((await routeNames(other)).includes('FIGURE8.RR'));

    // Asked first; "Keep" keeps it.
    await row(page, 'FIGURE8.RR').getByRole('button', { name: 'Delete FIGURE8.RR' }).click();
    await page.getByRole('button', { name: 'Keep FIGURE8.RR' }).click();
    await row(page, 'FIGURE8.RR').getByRole('button', { name: 'Delete FIGURE8.RR' }).waitFor();
    assert.ok((await routeNames(page)).includes('FIGURE8.RR'));

    // Deleted, and gone from the other tab's list at once.
    await row(page, 'FIGURE8.RR').getByRole('button', { name: 'Delete FIGURE8.RR' }).click();
    await page.getByRole('button', { name: 'Yes, delete FIGURE8.RR' }).click();
    await waitListed(page, 'FIGURE8.RR', false);
    await waitListed(other, 'FIGURE8.RR', false);

    // Undone: back here and there.
    await page.getByRole('button', { name: 'Undo deleting FIGURE8.RR' }).click();
    await waitListed(page, 'FIGURE8.RR', true);
    await waitListed(other, 'FIGURE8.RR', true);

    // Deleted while the other tab runs a program that ends with its files
    // saved: it does not store the file again.
    await other.click('#start-runner');
    await waitForState(other, 'running');
    await row(page, 'FIGURE8.RR').getByRole('button', { name: 'Delete FIGURE8.RR' }).click();
    await page.getByRole('button', { name: 'Yes, delete FIGURE8.RR' }).click();
    await waitListed(page, 'FIGURE8.RR', false);
    await other.keyboard.type('Q');
    await other.evaluate(() => window.traxel.release());
    await waitForState(other, 'choice');
    await waitListed(other, 'FIGURE8.RR', false);
    await page.reload();
    await waitForState(page, 'choice');
    assert.ok(!(await routeNames(page)).includes('FIGURE8.RR'), 'a tab stored the deleted file again');
    await other.reload();
    await waitForState(other, 'choice');
    assert.ok(!(await routeNames(other)).includes('FIGURE8.RR'), 'a tab stored the deleted file again');
    await other.close();
  });

  test('a storage write that fails gives the message and loses no other file', async () => {
    const before = await routeNames(page);
    // The browser refuses FULL.RR as a full quota does.
    await page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (key === 'FULL.RR') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.call(this, value, key);
      };
    });
    await page.click('#start-builder');
    await waitForState(page, 'running');
    await page.keyboard.type('xFULL');
    await page.keyboard.press('Enter');
    await page.keyboard.type('::');
    await page.evaluate(() => window.traxel.release());
    await waitForState(page, 'choice');
    const said = await page.textContent('#files-message');
    assert.match(said, /FULL\.RR could not be kept in this browser: the browser's storage for this page is full/);
    assert.match(await row(page, 'FULL.RR').textContent(), /Not kept in this browser/);
    // Every other file is still listed here and, after a reload, stored.
    assert.deepEqual((await routeNames(page)).filter((name) => name !== 'FULL.RR'), before);
    await page.reload();
    await waitForState(page, 'choice');
    assert.deepEqual(await routeNames(page), before);
  });

  test('a browser without storage says so, and the programs still run', async () => {
    const bare = await freshBrowser();
    try {
      await bare.context.addInitScript(() => {
        Object.defineProperty(window, 'indexedDB', { get() { return undefined; } });
      });
      const p = bare.context.pages()[0] || await bare.context.newPage();
      await p.goto(env.url + '?clock=virtual');
      await waitForState(p, 'choice');
      assert.match(await p.textContent('#storage-note'), /keeps no files for this page/);
      assert.ok(await p.locator('#storage-note').isVisible());
      assert.ok((await routeNames(p)).includes('MAINLINE.RR'));
      await p.click('#start-runner');
      await waitForState(p, 'running');
      await p.keyboard.type('RMAINLINE');
      await p.keyboard.press('Enter');
      await compareSnapshot(p, 'r-main-loaded', env.work);
    } finally {
      await bare.close();
    }
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
