// Layouts shared by link. The link carries the route file itself,
// compressed (gzip, whose checksum tells a damaged link from a good one)
// and written in base64url after the address's "#", a part that browsers
// never send to a server:
//   https://.../#route=NAME.RR&data=...
// Reading a link checks it strictly: the link's length, the name (a DOS
// name with the extension RR), the size before and after decompression
// (never more than the largest route file the runner reads), and the
// records as the runner reads them. A replay link carries a run too,
// "&run=...": a key script of keys and <tick N> compressed the same way
// (docs/share-links.md).
import { isRouteName, routeExtension } from './names.js';

const FORMAT = 'gzip';

export const canShare = typeof CompressionStream !== 'undefined' && typeof DecompressionStream !== 'undefined';

// A fragment that holds a shared layout (the address after "#").
export function isLink(fragment) { return /^route=/.test(fragment); }

export function toBase64Url(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of base64url text; null when it is not base64url.
export function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function compress(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(FORMAT));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// What is wrong with a link, in a person's words.
export class LinkError extends Error {}

// What inflate says of a route file's data.
const ROUTE_WORDS = {
  over: (limit) => `it unpacks to more than ${limit.toLocaleString('en')} bytes, more than any route file holds`,
  damaged: 'its data is damaged (it does not unpack, or its checksum is wrong)',
};

// Decompresses bytes of a DecompressionStream format, at most limit of
// them: null when there are more (nothing past them is decompressed); damaged
// data throws.
export async function decompressAtMost(bytes, format, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format)).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    chunks.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

// Decompresses at most limit bytes; more, or damaged data, is an error.
async function inflate(bytes, limit, words = ROUTE_WORDS) {
  let out;
  try {
    out = await decompressAtMost(bytes, FORMAT, limit);
  } catch {
    throw new LinkError(words.damaged);
  }
  if (out === null) throw new LinkError(words.over(limit));
  return out;
}

// What the runner's check of a route file (traxel_route_check) finds, by
// its number.
const CHECK_FAULTS = {
  1: 'it does not hold whole 28-byte records',
  2: 'its track has no end record where the runner looks for one',
  3: 'it does not hold the 37 car records after its track',
};

// The most characters of data a link may carry: base64 of the largest file
// that gzip could make of the largest route file (its header and trailer,
// and 5 bytes every 65,535 of stored blocks), with room to spare.
export function largestData(largestRoute) { return Math.ceil(((largestRoute + 1024) * 4) / 3); }

// The link to the route file name holding data, on the page at address;
// with run (a key script's text), a replay link that carries the run too.
export async function linkFor(address, name, data, run = null) {
  const runField = run === null ? '' : `&run=${toBase64Url(await compress(new TextEncoder().encode(run)))}`;
  return `${address}#route=${encodeURIComponent(name)}&data=${toBase64Url(await compress(data))}${runField}`;
}

// ---- Runs ------------------------------------------------------------------------

// The longest run a link carries: its key script's text, in bytes.
export const LONGEST_RUN = 65536;

// The longest link the page makes or reads: the longest fragment, after
// the address.
export function longestFragment(largestRoute) { return largestData(largestRoute) + largestData(LONGEST_RUN) + 200; }

// The items of a run, a key script of keys and <tick N> as the programs'
// parser reads it ({ key: [character code, scan code] } or { tick: N });
// null when it is not one (a <snap NAME>, an unknown token, a '<' without
// its '>' on its line, a character no key script names a key with). keys:
// the programs' key table (keys.js).
export function runItems(text, keys) {
  const items = [];
  if (/[^\x20-\x7e\n\r]/.test(text)) return null;
  for (let i = 0; i < text.length;) {
    const c = text[i];
    if (c === '\n' || c === '\r') {
      i++;
    } else if (c !== '<') {
      items.push({ key: keys.keyOf(c) });
      i++;
    } else {
      const end = text.slice(i + 1).search(/[>\n\r]/);
      if (end < 0 || text[i + 1 + end] !== '>') return null;
      const token = text.slice(i + 1, i + 1 + end);
      i += end + 2;
      const tick = /^tick (\d+)$/.exec(token);
      if (token === 'lt') {
        items.push({ key: keys.keyOf('<') });
      } else if (tick) {
        const n = Number(tick[1]);
        if (n < 1 || n > 1000000) return null;
        items.push({ tick: n });
      } else if (keys.named.has(token)) {
        items.push({ key: keys.keyOf(token) });
      } else {
        return null;
      }
    }
  }
  return items;
}

const RUN_WORDS = {
  over: (limit) => `its run unpacks to more than ${limit.toLocaleString('en')} bytes, more than any run a link carries`,
  damaged: 'its run is damaged (it does not unpack, or its checksum is wrong)',
};

// A link's run field: { text, items }.
async function readRun(field, keys) {
  if (field.length === 0) throw new LinkError('its run is empty');
  if (field.length > largestData(LONGEST_RUN)) throw new LinkError('its run is longer than any run\'s link');
  const packed = fromBase64Url(field);
  if (packed === null) throw new LinkError('its run has been cut or changed (it is not base64url)');
  const bytes = await inflate(packed, LONGEST_RUN, RUN_WORDS);
  const text = String.fromCharCode(...bytes);
  const items = keys ? runItems(text, keys) : null;
  if (items === null) throw new LinkError('its run is not a key script of keys and ticks');
  return { text, items };
}

// The layout a link's fragment carries, checked: { name, data, run } (run:
// null, or the run's { text, items }). route: the runner's side, { largest:
// the largest route file it reads, check(data): 0 when it reads data as a
// route file, else the fault's number, keys: the programs' key table }. A
// LinkError says what is wrong with the link.
export async function readLink(fragment, route) {
  if (!canShare) throw new LinkError('this browser cannot unpack shared layouts');
  const most = largestData(route.largest);
  if (fragment.length > longestFragment(route.largest)) throw new LinkError('it is far longer than any layout\'s link');
  const fields = new URLSearchParams(fragment);
  const name = fields.get('route') || '';
  const text = fields.get('data');
  if (!isRouteName(name)) {
    throw new LinkError(`it does not name a route file (1 to 8 characters DOS allows, then ${routeExtension()})`);
  }
  if (text === null || text.length === 0) throw new LinkError('it carries no layout');
  if (text.length > most) throw new LinkError('it is longer than any layout\'s link');
  const packed = fromBase64Url(text);
  if (packed === null) throw new LinkError('it has been cut or changed (its data is not base64url)');
  const data = await inflate(packed, route.largest);
  const fault = route.check(data);
  if (fault !== 0) throw new LinkError(`it is not a route file the runner reads: ${CHECK_FAULTS[fault]}`);
  const runField = fields.get('run');
  const run = runField === null ? null : await readRun(runField, route.keys);
  return { name, data, run };
}
