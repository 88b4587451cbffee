// The one table of share links (tests/support/share_links.txt), read by the
// page's reader with the runner's own check of the records: a good link
// gives the very route file, a bad one the words the table gives. The
// installed programs are tested against the same table
// (tests/hosts/share_link_test.cpp).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { LinkError, readLink } from '../../../web/link.js';
import { programsKeyTable } from './programs_key_table.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const LARGEST = 57176;  // the runner's largest route file, as traxel_route_largest says

// The table's cases: { what, link, stores, file, refused }.
export function shareLinkTable() {
  const text = fs.readFileSync(path.join(here, '../../support/share_links.txt'), 'utf8');
  const cases = [];
  for (const block of text.split(/\n\n+/)) {
    const item = {};
    for (const line of block.split('\n')) {
      const match = /^(\w+): (.*)$/.exec(line);
      if (match) item[match[1]] = match[2];
    }
    if (!item.what) continue;
    item.link = item.link.replace(/\{(.)\*(\d+)\}/g, (_, c, n) => c.repeat(Number(n)));
    if (item.file) item.file = new Uint8Array(Buffer.from(item.file, 'base64'));
    if (item.run) item.run = Buffer.from(item.run, 'base64').toString('latin1');
    cases.push(item);
  }
  return cases;
}

// The runner's check, by the programs' own code.
function runnerCheck(data) {
  const tool = process.env.TRAXEL_ROUTE_CHECK;
  assert.ok(tool, 'TRAXEL_ROUTE_CHECK names the route_check tool');
  return Number(execFileSync(tool, { input: Buffer.from(data) }).toString().trim());
}

test('the page reads every link of the table as the table says', async () => {
  const cases = shareLinkTable();
  const keys = programsKeyTable();
  assert.ok(cases.filter((c) => c.stores).length >= 2 && cases.filter((c) => c.refused).length >= 20);
  for (const c of cases) {
    // The fragment as a browser gives it to the page.
    const fragment = new URL(c.link).hash.slice(1);
    let result;
    try {
      const shared = await readLink(fragment, { largest: LARGEST, check: runnerCheck, keys });
      result = { stores: shared.name, file: shared.data, run: shared.run };
    } catch (error) {
      assert.ok(error instanceof LinkError, `${c.what}: not a LinkError: ${error}`);
      result = { refused: error.message };
    }
    if (c.stores) {
      assert.equal(result.stores, c.stores, `${c.what}: ${result.refused}`);
      assert.deepEqual(result.file, c.file, c.what);
      assert.equal(result.run ? result.run.text : undefined, c.run, c.what);
      if (c.run) assert.ok(result.run.items.some((item) => item.tick) && result.run.items.length > 0, c.what);
    } else {
      assert.equal(result.refused, c.refused, c.what);
    }
  }
});
