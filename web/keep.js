// Layouts that last: one archive of route files (a zip, each file stored
// as it is) for "Download all", and its files read back for "Add route
// files"; and the browser asked to keep the page's storage.

import { decompressAtMost } from './link.js';

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A zip archive of files ([name, bytes] pairs), each stored as it is.
export function zipOf(files) {
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  const header = (size) => {
    const bytes = new Uint8Array(size);
    return { bytes, view: new DataView(bytes.buffer) };
  };
  for (const [name, data] of files) {
    const nameBytes = encoder.encode(name);
    const crc = crc32(data);
    const local = header(30);
    // Signature, version 2.0, no flags, stored, 1980-01-01 00:00, CRC, sizes, name's length.
    [[0, 0x04034b50, 4], [4, 20, 2], [10, 0x0000, 2], [12, 0x0021, 2], [14, crc, 4], [18, data.length, 4],
     [22, data.length, 4], [26, nameBytes.length, 2]].forEach(([at, value, width]) =>
      (width === 4 ? local.view.setUint32(at, value, true) : local.view.setUint16(at, value, true)));
    const entry = header(46);
    [[0, 0x02014b50, 4], [4, 20, 2], [6, 20, 2], [14, 0x0021, 2], [16, crc, 4], [20, data.length, 4],
     [24, data.length, 4], [28, nameBytes.length, 2], [42, offset, 4]].forEach(([at, value, width]) =>
      (width === 4 ? entry.view.setUint32(at, value, true) : entry.view.setUint16(at, value, true)));
    parts.push(local.bytes, nameBytes, data);
    central.push(entry.bytes, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const centralSize = central.reduce((n, part) => n + part.length, 0);
  const end = header(22);
  [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2], [12, centralSize, 4], [16, offset, 4]]
    .forEach(([at, value, width]) => (width === 4 ? end.view.setUint32(at, value, true) : end.view.setUint16(at, value, true)));
  const all = new Uint8Array(offset + centralSize + 22);
  let at = 0;
  for (const part of [...parts, ...central, end.bytes]) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}

// What is wrong with an archive, in a person's words.
export class ArchiveError extends Error {}

const inflateRaw = (bytes, limit) => decompressAtMost(bytes, 'deflate-raw', limit);

// The files of a zip archive: [name, bytes] pairs, the name without the
// folders it lies in, each file stored or deflated, at most limit bytes and
// its CRC right. An ArchiveError when it is not a zip archive the page reads.
export async function filesOfZip(archive, limit) {
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  let end = -1;
  for (let at = archive.length - 22; at >= Math.max(0, archive.length - 22 - 65535); at--) {
    if (view.getUint32(at, true) === 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new ArchiveError('it is not a zip archive');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const decoder = new TextDecoder();
  const files = [];
  for (let i = 0; i < count; i++) {
    if (at + 46 > archive.length || view.getUint32(at, true) !== 0x02014b50) throw new ArchiveError('its list of files is damaged');
    const method = view.getUint16(at + 10, true);
    const crc = view.getUint32(at + 16, true);
    const packedSize = view.getUint32(at + 20, true);
    const nameLength = view.getUint16(at + 28, true);
    const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const path = decoder.decode(archive.subarray(at + 46, at + 46 + nameLength));
    at += 46 + skip;
    if (path.endsWith('/')) continue;  // a folder
    if (local + 30 > archive.length || view.getUint32(local, true) !== 0x04034b50) throw new ArchiveError(`${path} is damaged`);
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const packed = archive.subarray(start, start + packedSize);
    if (packed.length !== packedSize) throw new ArchiveError(`${path} is cut short`);
    let data = null;
    if (method === 0) {
      data = packedSize <= limit ? packed.slice() : null;
    } else if (method === 8) {
      try {
        data = await inflateRaw(packed, limit);
      } catch (error) {
        throw new ArchiveError(`${path} is damaged`);
      }
    } else {
      throw new ArchiveError(`${path} is packed in a way the page does not read`);
    }
    if (data === null) throw new ArchiveError(`${path} is too large for a route file`);
    if (crc32(data) !== crc) throw new ArchiveError(`${path} is damaged (its checksum is wrong)`);
    files.push([path.slice(path.lastIndexOf('/') + 1), data]);
  }
  return files;
}

// Asks the browser once to keep the page's storage (not to clear it when
// space runs short or after a while without a visit): 'kept' when it
// agreed, 'refused' when it did not, 'unknown' when it cannot be asked.
export async function askToKeepStorage() {
  if (typeof navigator === 'undefined' || !navigator.storage || !navigator.storage.persist) return 'unknown';
  try {
    if (await navigator.storage.persisted()) return 'kept';
    return (await navigator.storage.persist()) ? 'kept' : 'refused';
  } catch (error) {
    return 'unknown';
  }
}
