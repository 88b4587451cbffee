// A thousand stored layouts: the list names them all at once, and their
// pictures (a few milliseconds of the runner's each) are drawn only as they
// come into view.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { freshBrowser, pictureOnPage, setUp, waitForState } from './support.mjs';

const STORED = 1000;

let env;
let browser;
let page;

describe('a thousand layouts', () => {
  before(async () => {
    env = await setUp();
    browser = await freshBrowser({ viewport: { width: 1000, height: 700 } });
    // The main thread's long tasks, as the browser reports them (printed
    // for the figures; a time is no test on a shared machine).
    await browser.context.addInitScript(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    page = env.watch(browser.context.pages()[0] || await browser.context.newPage());
    await page.goto(env.url);
    await waitForState(page, 'choice');
    // The demo routes, a thousand times over, in the page's store.
    const demos = env.demos.map((name) => [...fs.readFileSync(path.join(env.page, 'demos', name))]);
    await page.evaluate(async ([count, files]) => {
      const database = await new Promise((resolve, reject) => {
        const request = indexedDB.open('traxel', 1);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      await new Promise((resolve, reject) => {
        const transaction = database.transaction('routes', 'readwrite');
        const store = transaction.objectStore('routes');
        for (let i = 1; i <= count; i++) {
          const name = `L${String(i).padStart(4, '0')}.RR`;
          store.put({ name, data: new Uint8Array(files[i % files.length]) }, name);
        }
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
      });
      database.close();
    }, [STORED, demos]);
    await page.reload();
    await waitForState(page, 'choice');
  });

  after(async () => {
    if (browser) await browser.close();
    if (env) env.close();
  });

  const drawn = () => page.$$eval('#route-list canvas.picture', (canvases) => canvases.filter((c) => c.dataset.drawn).length);

  // Waits until no picture has been drawn for a while.
  async function picturesSettle() {
    let count = -1;
    for (let again = 0; again < 100; again++) {
      await page.waitForTimeout(300);
      const now = await drawn();
      if (now === count) return now;
      count = now;
    }
    return count;
  }

  test('every layout is listed at once, and only the pictures in view are drawn', async () => {
    await page.waitForFunction((n) => document.querySelectorAll('#route-list li.route').length === n,
                               STORED + env.demos.length);
    const inView = await picturesSettle();
    const near = await page.$$eval('#route-list canvas.picture', (canvases) => canvases.filter((c) => {
      const r = c.getBoundingClientRect();
      return r.bottom > -200 && r.top < innerHeight + 200;
    }).length);
    assert.ok(inView > 0, 'no picture is drawn');
    assert.ok(inView <= near, `${inView} pictures drawn, ${near} in or near view`);
    // Those in view are drawn whole.
    const first = await pictureOnPage(page.locator('#route-list canvas.picture').first());
    assert.ok(first.lit.includes('1'), 'the first picture is blank');
  });

  test('pictures scrolled into view are drawn then, and no others', async () => {
    const last = page.locator('#route-list canvas.picture').last();
    await last.scrollIntoViewIfNeeded();
    await page.waitForFunction((c) => c.dataset.drawn !== undefined, await last.elementHandle());
    const count = await picturesSettle();
    assert.ok(count < 60, `${count} of ${STORED} pictures drawn after one scroll`);
    const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
    console.log(`${STORED} stored layouts: ${count} pictures drawn; the longest task of the page's main thread ` +
                `${Math.round(longest)} ms (${(await page.evaluate(() => window.longTasks.length))} over 50 ms)`);
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
