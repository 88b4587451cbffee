// Share links without a browser: a link carries the file itself, and
// reading one refuses a damaged, oversized or hostile link with what is
// wrong, before the runner's check is asked.
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { test } from 'node:test';
import {
  LinkError, fromBase64Url, isLink, largestData, linkFor, readLink, toBase64Url,
} from '../../../web/link.js';

const ADDRESS = 'http://127.0.0.1:8000/';
const LARGEST = 57176;  // the runner's largest route file, as traxel_route_largest says

// A route file's stand-in: whole records of varied bytes.
const FILE = Uint8Array.from({ length: 28 * 48 }, (_, i) => (i * 37 + (i >> 5)) & 0xff);

// The runner's side: the check answers fault for every file, and says
// what it was asked.
function runner(fault = 0) {
  const asked = [];
  return { largest: LARGEST, check: (data) => { asked.push(data); return fault; }, asked };
}

function fragmentOf(link) { return new URL(link).hash.slice(1); }
function packed(name, data) { return `route=${encodeURIComponent(name)}&data=${zlib.gzipSync(data).toString('base64url')}`; }

async function refusal(fragment, route = runner()) {
  try {
    await readLink(fragment, route);
  } catch (error) {
    assert.ok(error instanceof LinkError, `not a LinkError: ${error}`);
    return error.message;
  }
  assert.fail(`${fragment.slice(0, 60)} was read`);
}

test('base64url: every byte there and back, and text that is not base64url refused', () => {
  const all = Uint8Array.from({ length: 256 * 3 + 1 }, (_, i) => i & 0xff);
  for (const length of [0, 1, 2, 3, 4, 255, all.length]) {
    const text = toBase64Url(all.subarray(0, length));
    assert.match(text, /^[A-Za-z0-9_-]*$/);
    assert.equal(text, Buffer.from(all.subarray(0, length)).toString('base64url'));
    assert.deepEqual(fromBase64Url(text), all.subarray(0, length));
  }
  for (const bad of ['ab+c', 'ab/c', 'abc=', 'a b', 'abcde', '*!']) assert.equal(fromBase64Url(bad), null, bad);
});

test('a link carries the file itself after the #, and reads back as the very file', async () => {
  const link = await linkFor(ADDRESS, 'WEBTEST.RR', FILE);
  assert.ok(link.startsWith(`${ADDRESS}#route=WEBTEST.RR&data=`));
  assert.ok(isLink(fragmentOf(link)));
  assert.ok(!isLink('builder'));
  const data = new URLSearchParams(fragmentOf(link)).get('data');
  assert.deepEqual(new Uint8Array(zlib.gunzipSync(Buffer.from(data, 'base64url'))), FILE);
  const route = runner();
  const shared = await readLink(fragmentOf(link), route);
  assert.equal(shared.name, 'WEBTEST.RR');
  assert.deepEqual(shared.data, FILE);
  // The runner checked the unpacked file.
  assert.deepEqual(route.asked, [FILE]);
  // A name with characters an address escapes goes there and back.
  assert.equal((await readLink(fragmentOf(await linkFor(ADDRESS, '#&%~.RR', FILE)), runner())).name, '#&%~.RR');
});

test('a damaged, oversized or hostile link is refused with what is wrong, and the runner is not asked', async () => {
  const data = new URLSearchParams(packed('A.RR', FILE)).get('data');
  const cut = data.slice(0, 4 * Math.floor(data.length / 8));
  const flipped = data.slice(0, 20) + (data[20] === 'A' ? 'B' : 'A') + data.slice(21);
  const bomb = zlib.gzipSync(Buffer.alloc(1 << 22)).toString('base64url');
  const cases = [
    ['cut short', `route=CUT.RR&data=${cut}`, /damaged/],
    ['a character changed', `route=FLIP.RR&data=${flipped}`, /damaged/],
    ['not base64url', `route=BAD.RR&data=${data.slice(0, 40)}*!`, /base64url/],
    ['no data', 'route=EMPTY.RR&data=', /carries no layout/],
    ['no data field', 'route=EMPTY.RR', /carries no layout/],
    ['unpacks past any route file', `route=BOMB.RR&data=${bomb}`, /more than 57,176 bytes/],
    ['unpacks one byte past the largest', packed('BIG.RR', new Uint8Array(LARGEST + 1)), /more than 57,176 bytes/],
    ['far too long', `route=LONG.RR&data=${'A'.repeat(200000)}`, /far longer/],
    ['longer than any data', `route=LONG.RR&data=${'A'.repeat(largestData(LARGEST) + 4)}`, /longer than any/],
    ['a path for a name', packed('../EVIL.RR', FILE), /does not name a route file/],
    ['a name of nine characters', packed('NINECHARS.RR', FILE), /does not name a route file/],
    ['another extension', packed('WEBTEST.EXE', FILE), /does not name a route file/],
    ['no name', `data=${data}`, /does not name a route file/],
  ];
  for (const [what, fragment, why] of cases) {
    const route = runner();
    assert.match(await refusal(fragment, route), why, what);
    assert.deepEqual(route.asked, [], `${what}: the runner was asked`);
  }
  // The largest route file itself is read.
  const largest = new Uint8Array(LARGEST);
  assert.equal((await readLink(packed('BIG.RR', largest), runner())).data.length, LARGEST);
});

test('a file the runner does not read is refused with the runner\'s reason', async () => {
  const reasons = { 1: /whole 28-byte records/, 2: /no end record/, 3: /37 car records/ };
  for (const [fault, why] of Object.entries(reasons)) {
    assert.match(await refusal(packed('NOPE.RR', FILE), runner(Number(fault))), why);
  }
});
