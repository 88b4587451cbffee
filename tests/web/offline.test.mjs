// The page without a network and across versions: after one visit it
// opens from its service worker's cache and runs a demo route; a new version
// reaches a visitor whole, on the visit after the one that found it; the
// browser finds the page installable.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { serve } from '../../web/serve.js';
import { compareSnapshot, freshBrowser, pageFiles, setUp, waitForState } from './support.mjs';

let env;
let browser;
let context;
let page;

describe('the page without a network and across versions', () => {
  before(async () => {
    env = await setUp({ headless: true });
    browser = await freshBrowser();
    context = browser.context;
    page = env.watch(context.pages()[0] || await context.newPage());
  });

  after(async () => {
    if (browser) await browser.close();
    if (env) env.close();
  });

  test('offline after one visit: the page reloads without a network and runs a demo route', async () => {
    await page.goto(env.url + '?clock=virtual');
    await waitForState(page, 'choice');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const version = /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(env.page, 'sw.js'), 'utf8'))[1];
    const cached = await page.evaluate(async (v) => {
      const cache = await caches.open('traxel-' + v);
      return (await cache.keys()).map((request) => new URL(request.url).pathname.replace(/^\//, ''));
    }, version);
    // The service worker itself the browser keeps.
    const kept = pageFiles(env.page).filter((name) => name !== 'sw.js');
    for (const name of [...kept, 'icon-192.png', ...env.demos.map((d) => 'demos/' + d)]) {
      assert.ok(cached.includes(name), `${name} is not kept for a visit without a network`);
    }
    await context.setOffline(true);
    try {
      await page.reload();
      await waitForState(page, 'choice');
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
      await page.click('#start-runner');
      await waitForState(page, 'running');
      await page.keyboard.type('RMAINLINE');
      await page.keyboard.press('Enter');
      await compareSnapshot(page, 'r-main-loaded', env.work);
      await page.keyboard.press('Escape');
      await page.keyboard.type('Q');
      await page.evaluate(() => window.traxel.tick(1));
      await waitForState(page, 'choice');
    } finally {
      await context.setOffline(false);
    }
  });

  test('an update of the page arrives whole on the next visit, never half of one', async () => {
    const site = fs.mkdtempSync(path.join(os.tmpdir(), 'traxel-site-'));
    const copy = (from, to) => {
      for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
        if (entry.isDirectory()) {
          fs.mkdirSync(path.join(to, entry.name));
          copy(path.join(from, entry.name), path.join(to, entry.name));
        } else {
          fs.copyFileSync(path.join(from, entry.name), path.join(to, entry.name));
        }
      }
    };
    copy(env.page, site);
    const server = await serve(site, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const visitor = await freshBrowser();
    try {
      const page = visitor.context.pages()[0] || await visitor.context.newPage();
      env.watch(page);
      // Which version the page in the tab is: its index.html and its page.js.
      const version = () => page.evaluate(() => [
        /<!-- version (\w+) -->/.exec(document.documentElement.outerHTML)?.[1] || 'A',
        window.traxelTestVersion || 'A',
      ]);
      await page.goto(url + '?clock=virtual');
      await waitForState(page, 'choice');
      await page.evaluate(() => navigator.serviceWorker.ready);

      // Version B is put on the server.
      const sw = path.join(site, 'sw.js');
      fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const VERSION = '(\w+)'/, "const VERSION = '$1b'"));
      const index = path.join(site, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<!-- version B --><title>'));
      fs.appendFileSync(path.join(site, 'page.js'), "window.traxelTestVersion = 'B';\n");

      // The next visit finds it and fetches it whole, running A all along.
      await page.reload();
      await waitForState(page, 'choice');
      assert.deepEqual(await version(), ['A', 'A']);
      const fetched = () => page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration !== undefined && registration.waiting !== null;
      });
      for (let tries = 0; !(await fetched()); tries++) {
        assert.ok(tries < 300, 'the new version was never fetched');
        await page.waitForTimeout(100);
      }
      assert.deepEqual(await version(), ['A', 'A']);

      // The visit after it runs B, every file of it, from B's cache: the
      // server has nothing to give.
      await visitor.context.setOffline(true);
      await page.reload();
      await waitForState(page, 'choice');
      assert.deepEqual(await version(), ['B', 'B']);
      await page.click('#start-runner');
      await waitForState(page, 'running');
      await page.keyboard.type('RMAINLINE');
      await page.keyboard.press('Enter');
      await compareSnapshot(page, 'r-main-loaded', env.work);
      await visitor.context.setOffline(false);
    } finally {
      await visitor.close();
      server.close();
      fs.rmSync(site, { recursive: true, force: true });
    }
  });

  test('the page can be added to a home screen: the browser finds its manifest installable', async () => {
    const visitor = await freshBrowser();
    try {
      const page = visitor.context.pages()[0] || await visitor.context.newPage();
      await page.goto(env.url);
      await waitForState(page, 'choice');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const session = await visitor.context.newCDPSession(page);
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await session.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      assert.match(manifest.data, /"display": "standalone"/);
    } finally {
      await visitor.close();
    }
  });

  test('no script error on the page', () => {
    assert.deepEqual(env.pageErrors, []);
  });
});
