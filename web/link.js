// Layouts shared by link. The link carries the route file itself,
// compressed (gzip, whose checksum tells a damaged link from a good one)
// and written in base64url after the address's "#", a part that browsers
// never send to a server:
//   https://.../#route=NAME.RR&data=...
// Reading a link checks it strictly: the link's length, the name (a DOS
// name with the extension RR), the size before and after decompression
// (never more than the largest route file the runner reads), and the
// records as the runner reads them.
import { isRouteName } from './names.js';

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

// Decompresses at most limit bytes; more, or damaged data, is an error.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(FORMAT)).getReader();
  const chunks = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw new LinkError(`it unpacks to more than ${limit.toLocaleString('en')} bytes, ` +
                            'more than any route file holds');
      }
      chunks.push(value);
    }
  } catch (error) {
    if (error instanceof LinkError) throw error;
    throw new LinkError('its data is damaged (it does not unpack, or its checksum is wrong)');
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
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

// The link to the route file name holding data, on the page at address.
export async function linkFor(address, name, data) {
  return `${address}#route=${encodeURIComponent(name)}&data=${toBase64Url(await compress(data))}`;
}

// The layout a link's fragment carries, checked: { name, data }. route:
// the runner's side, { largest: the largest route file it reads, check(data):
// 0 when it reads data as a route file, else the fault's number }. A
// LinkError says what is wrong with the link.
export async function readLink(fragment, route) {
  if (!canShare) throw new LinkError('this browser cannot unpack shared layouts');
  const most = largestData(route.largest);
  if (fragment.length > most + 200) throw new LinkError('it is far longer than any layout\'s link');
  const fields = new URLSearchParams(fragment);
  const name = fields.get('route') || '';
  const text = fields.get('data');
  if (!isRouteName(name)) {
    throw new LinkError('it does not name a route file (1 to 8 characters DOS allows, then .RR)');
  }
  if (text === null || text.length === 0) throw new LinkError('it carries no layout');
  if (text.length > most) throw new LinkError('it is longer than any layout\'s link');
  const packed = fromBase64Url(text);
  if (packed === null) throw new LinkError('it has been cut or changed (its data is not base64url)');
  const data = await inflate(packed, route.largest);
  const fault = route.check(data);
  if (fault !== 0) throw new LinkError(`it is not a route file the runner reads: ${CHECK_FAULTS[fault]}`);
  return { name, data };
}
