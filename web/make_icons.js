#!/usr/bin/env node
// Draws the page's icon, a loop of track with a train on it in the PC's
// white on black, on a grid of 32 x 32 pixels, and writes it as icon.svg
// and as the PNG images a home screen asks for (192 and 512 pixels square,
// each grid pixel a whole number of image pixels). Only Node.js is needed.
//   node make_icons.js OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { crc32 } from './keep.js';

const GRID = 32;
const BACKGROUND = [0x11, 0x11, 0x11];
const TRACK = [0xff, 0xff, 0xff];
const TRAIN = [0xff, 0xff, 0xff];

// The picture: 0 background, 1 track, 2 train.
function drawIcon() {
  const grid = Array.from({ length: GRID }, () => new Uint8Array(GRID));
  const set = (x, y, v) => { if (x >= 0 && x < GRID && y >= 0 && y < GRID) grid[y][x] = v; };
  const line = (x0, y0, x1, y1, v) => {
    const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
    for (let i = 0; i <= steps; i++) {
      set(Math.round(x0 + ((x1 - x0) * i) / steps), Math.round(y0 + ((y1 - y0) * i) / steps), v);
    }
  };
  // An eight-sided loop, as the builder's lattice lays one: straights and
  // diagonals.
  const loop = [[10, 6], [21, 6], [28, 13], [28, 18], [21, 25], [10, 25], [3, 18], [3, 13], [10, 6]];
  for (let i = 0; i + 1 < loop.length; i++) line(...loop[i], ...loop[i + 1], 1);
  // A siding leaving the bottom straight at a switch.
  line(13, 25, 17, 21, 1);
  line(17, 21, 23, 21, 1);
  // A train of three cars on the top straight, one car length apart.
  for (const left of [9, 14, 19]) {
    for (let y = 5; y <= 7; y++) for (let x = left; x < left + 4; x++) set(x, y, 2);
  }
  return grid;
}

function colourOf(v) { return v === 0 ? BACKGROUND : v === 1 ? TRACK : TRAIN; }
function hex(rgb) { return '#' + rgb.map((c) => c.toString(16).padStart(2, '0')).join(''); }

function svgOf(grid) {
  // One path a colour, one rectangle a run of pixels in a row.
  const paths = new Map();
  for (let y = 0; y < GRID; y++) {
    for (let x = 0; x < GRID;) {
      const v = grid[y][x];
      let end = x;
      while (end < GRID && grid[y][end] === v) end++;
      if (v !== 0) paths.set(v, (paths.get(v) || '') + `M${x} ${y}h${end - x}v1h${x - end}z`);
      x = end;
    }
  }
  let body = `<rect width="${GRID}" height="${GRID}" fill="${hex(BACKGROUND)}"/>`;
  for (const [v, d] of paths) body += `<path fill="${hex(colourOf(v))}" d="${d}"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${GRID} ${GRID}" shape-rendering="crispEdges">${body}</svg>\n`;
}


function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An RGB PNG of size x size, each grid pixel a block of size / GRID pixels.
function pngOf(grid, size) {
  const scale = size / GRID;
  if (!Number.isInteger(scale)) throw new Error(`${size} is not a whole multiple of ${GRID}`);
  const rows = Buffer.alloc(size * (1 + 3 * size));
  for (let y = 0; y < size; y++) {
    const at = y * (1 + 3 * size);
    rows[at] = 0;  // no filter
    for (let x = 0; x < size; x++) {
      const [r, g, b] = colourOf(grid[Math.floor(y / scale)][Math.floor(x / scale)]);
      rows[at + 1 + 3 * x] = r;
      rows[at + 2 + 3 * x] = g;
      rows[at + 3 + 3 * x] = b;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const out = process.argv[2];
if (!out) {
  console.error('make_icons.js: usage: node make_icons.js OUT_DIR');
  process.exit(2);
}
const grid = drawIcon();
fs.mkdirSync(out, { recursive: true });
fs.writeFileSync(path.join(out, 'icon.svg'), svgOf(grid));
for (const size of [192, 512]) fs.writeFileSync(path.join(out, `icon-${size}.png`), pngOf(grid, size));
