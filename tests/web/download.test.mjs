// What a visit downloads: the page, its modules and style, the PC, the
// service worker, the manifest and the icon the tab shows, compressed as a
// server would send them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { test } from 'node:test';
import { pageFiles, pageFolder } from './support.mjs';

test('the page is under 1 MB compressed, and under 150 KB with its controls and service worker', () => {
  const page = pageFolder();
  const names = pageFiles(page);
  for (const name of ['index.html', 'page.css', 'page.js', 'traxel_pc.js', 'traxel_pc.wasm', 'sw.js',
                      'manifest.webmanifest', 'icon.svg']) {
    assert.ok(names.includes(name), `${name} is not among the page's files`);
  }
  let total = 0;
  for (const name of names) total += zlib.gzipSync(fs.readFileSync(path.join(page, name)), { level: 9 }).length;
  console.log(`page download: ${total} bytes compressed (${names.length} files)`);
  assert.ok(total < 1024 * 1024, `${total} bytes`);
  assert.ok(total < 150 * 1024, `${total} bytes`);
});

test('every module the page imports, and every file its index names, is a file of the page', () => {
  const page = pageFolder();
  const names = new Set(pageFiles(page));
  for (const name of names) {
    if (!name.endsWith('.js') || name === 'sw.js') continue;
    const text = fs.readFileSync(path.join(page, name), 'utf8');
    for (const [, imported] of text.matchAll(/^(?:import|export)\s[^;]*?from\s+'\.\/([^']+)'/gm)) {
      assert.ok(names.has(imported), `${name} imports ${imported}, which the page does not have`);
    }
  }
  const index = fs.readFileSync(path.join(page, 'index.html'), 'utf8');
  for (const [, linked] of index.matchAll(/<(?:link|script)\s[^>]*(?:href|src)="([^"]+)"/g)) {
    assert.ok(fs.existsSync(path.join(page, linked)), `index.html names ${linked}, which the page does not have`);
  }
});
