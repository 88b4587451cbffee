// Pictures of layouts without a browser: a picture pixel is lit when any
// screen pixel under it is lit, so no line of track is lost however small
// the picture.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pictureLit, rgba, spanOf } from '../../../web/picture.js';

const WIDTH = 640;
const HEIGHT = 200;

function screenWith(points) {
  const bits = new Uint8Array(16000);
  for (const [x, y] of points) bits[y * 80 + (x >> 3)] |= 0x80 >> (x & 7);
  return bits;
}

function litPoints(lit, width) {
  const out = [];
  lit.forEach((on, i) => { if (on) out.push([i % width, Math.floor(i / width)]); });
  return out;
}

test('shrinking, every screen pixel falls under exactly one picture pixel; growing, each picture pixel takes the nearest', () => {
  for (const [n, size] of [[160, 640], [213, 640], [50, 200], [67, 200], [1, 640], [640, 640]]) {
    const covered = new Uint8Array(size);
    for (let i = 0; i < n; i++) {
      const [first, end] = spanOf(i, n, size);
      assert.ok(first < end, `${i} of ${n} covers nothing of ${size}`);
      for (let s = first; s < end; s++) covered[s]++;
    }
    assert.ok(covered.every((c) => c === 1), `${n} of ${size}`);
  }
  for (const [n, size] of [[1280, 640], [401, 200]]) {
    for (let i = 0; i < n; i++) {
      const [first, end] = spanOf(i, n, size);
      assert.equal(end, first + 1);
      assert.equal(first, Math.floor((i * size) / n));
    }
  }
});

test('a lit screen pixel lights the picture pixel over it at any size', () => {
  const points = [[0, 0], [639, 199], [320, 100], [7, 8], [8, 7], [633, 3]];
  for (const [width, height] of [[640, 200], [160, 50], [213, 67], [97, 31], [1280, 400], [1, 1]]) {
    for (const point of points) {
      const lit = pictureLit(screenWith([point]), width, height);
      const shown = litPoints(lit, width);
      const expected = [];
      for (let y = 0; y < height; y++) {
        const [top, bottom] = spanOf(y, height, HEIGHT);
        if (point[1] < top || point[1] >= bottom) continue;
        for (let x = 0; x < width; x++) {
          const [left, right] = spanOf(x, width, WIDTH);
          if (point[0] >= left && point[0] < right) expected.push([x, y]);
        }
      }
      assert.ok(expected.length > 0);
      assert.deepEqual(shown, expected, `${point} at ${width} x ${height}`);
    }
  }
  // At the screen's own size the picture is the screen.
  const track = [];
  for (let x = 100; x < 540; x++) track.push([x, 50], [x, 150]);
  for (let y = 50; y <= 150; y++) track.push([100, y], [539, y]);
  assert.deepEqual(litPoints(pictureLit(screenWith(track), WIDTH, HEIGHT), WIDTH).length, new Set(track.map(String)).size);
});

test('a line one pixel thin stays a whole line in a picture a quarter of the screen\'s size', () => {
  const line = [];
  for (let x = 0; x < WIDTH; x++) line.push([x, 101]);
  const lit = pictureLit(screenWith(line), 160, 50);
  const rows = new Set(litPoints(lit, 160).map(([, y]) => y));
  assert.deepEqual([...rows], [25]);
  assert.equal(litPoints(lit, 160).length, 160);
});

test('colours: 0xRRGGBB as the canvas\'s opaque RGBA words', () => {
  assert.equal(rgba(0xffffff), 0xffffffff);
  assert.equal(rgba(0x000000), 0xff000000);
  assert.equal(rgba(0xaaaaaa), 0xffaaaaaa);
  assert.equal(rgba(0x123456), 0xff563412);
});
