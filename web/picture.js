// Pictures of layouts: the runner's screen after loading a route file,
// made small so that every line of track stays a sharp line. A pixel of the
// picture is lit when any screen pixel under it is lit.

export const SCREEN_WIDTH = 640;
export const SCREEN_HEIGHT = 200;

// 0xRRGGBB as an opaque RGBA little-endian word.
export function rgba(rgb) {
  return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
}

// The span [first, end) of source pixels that picture pixel i of n covers
// on an axis of size source pixels: when shrinking, every source pixel
// falls in exactly one picture pixel; when growing, a picture pixel takes
// the nearest one.
export function spanOf(i, n, size) {
  const first = Math.floor((i * size) / n);
  return [first, Math.max(first + 1, Math.floor(((i + 1) * size) / n))];
}

// The lit pixels of a width x height picture of the screen bits (one bit a
// pixel, lit = 1, 80 bytes a scan line): 1 lit, 0 unlit, row by row.
export function pictureLit(bits, width, height) {
  const out = new Uint8Array(width * height);
  const row = new Uint8Array(SCREEN_WIDTH);
  const columns = [];
  for (let x = 0; x < width; x++) columns.push(spanOf(x, width, SCREEN_WIDTH));
  for (let y = 0; y < height; y++) {
    const [top, bottom] = spanOf(y, height, SCREEN_HEIGHT);
    row.fill(0);
    for (let sy = top; sy < bottom; sy++) {
      for (let sx = 0; sx < SCREEN_WIDTH; sx++) if (bits[sy * 80 + (sx >> 3)] & (0x80 >> (sx & 7))) row[sx] = 1;
    }
    for (let x = 0; x < width; x++) {
      let on = 0;
      for (let sx = columns[x][0]; sx < columns[x][1] && !on; sx++) on = row[sx];
      out[y * width + x] = on;
    }
  }
  return out;
}

// Draws a picture ({ bits, lit, unlit }: the colours as 0xRRGGBB) on its
// canvas at the canvas's size in device pixels.
export function drawPicture(canvas, picture) {
  const lit = rgba(picture.lit);
  const unlit = rgba(picture.unlit);
  const box = canvas.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return;
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(box.width * ratio));
  const height = Math.max(1, Math.round(box.height * ratio));
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const on = pictureLit(picture.bits, width, height);
  for (let i = 0; i < on.length; i++) pixels[i] = on[i] ? lit : unlit;
  context.putImageData(image, 0, 0);
  canvas.dataset.drawn = `${width}x${height}`;
}
