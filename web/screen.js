// The PC's screen on the page: a canvas of the 640 x 200 pixels at the 4:3
// shape of a PC monitor, sharp at any size, in the colours the PC model
// gives as the monitor chosen shows them.
import { $ } from './dom.js';
import { rgba } from './picture.js';

// The colours come from the PC model, as every host shows them (the
// colour graphics adapter's: light grey for normal text, white for bright
// text and in graphics mode, black for unlit pixels).
const DARK = 0xff000000;  // RGBA as little-endian words, until the PC says
export const screen = {
  canvas: $('screen'),
  // Called when the screen has changed its size on the page.
  onFit: () => {},
  context: null,
  small: document.createElement('canvas'),
  smallContext: null,
  image: null,
  pixels: null,
  kx: 1,
  ky: 1,
  // The monitor's colour of each of the adapter's (0xRRGGBB), and sharp
  // pixels (whole-number enlargement only, nothing smoothed).
  colours: new Map(),
  sharp: false,
  // The picture last shown, kept to draw it again in other colours.
  lastBits: new Uint8Array(16000),
  lastLit: new Uint32Array(2000),
  lastUnlit: 0,

  init() {
    this.small.width = 640;
    this.small.height = 200;
    this.smallContext = this.small.getContext('2d');
    this.context = this.canvas.getContext('2d', { alpha: false });
    this.image = this.smallContext.createImageData(640, 200);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.pixels.fill(DARK);
    this.smallContext.putImageData(this.image, 0, 0);
  },

  // The picture on display, as the host gives it: bits, 200 scan lines of
  // 80 bytes in screen order, one bit a pixel (lit = 1); litColours, the
  // colour of the lit pixels of each of the 80 x 25 character cells;
  // unlit, the colour of the others (all 0xRRGGBB); bands, four numbers
  // each (top, bottom, left, right, in pixels, both ends included): the
  // parts that changed since the host last showed the picture. Only those
  // are converted and drawn.
  show(bits, litColours, unlit, bands) {
    if (bits !== this.lastBits) {
      this.lastBits.set(bits);
      this.lastLit.set(litColours);
      this.lastUnlit = unlit;
    }
    const shade = (colour) => rgba(this.colours.has(colour) ? this.colours.get(colour) : colour);
    const dark = shade(unlit);
    let top = 200;
    let bottom = -1;
    for (let b = 0; b + 3 < bands.length; b += 4) {
      const first = bands[b];
      const last = bands[b + 1];
      const left = bands[b + 2] >> 3;
      const right = bands[b + 3] >> 3;
      for (let y = first; y <= last; y++) {
        const cells = (y >> 3) * 80;
        let p = y * 640 + left * 8;
        for (let i = left; i <= right; i++) {
          const byte = bits[y * 80 + i];
          const lit = shade(litColours[cells + i]);
          for (let bit = 0x80; bit !== 0; bit >>= 1) this.pixels[p++] = (byte & bit) ? lit : dark;
        }
      }
      if (first < top) top = first;
      if (last > bottom) bottom = last;
    }
    if (bottom < top) return;
    this.smallContext.putImageData(this.image, 0, 0, 0, top, 640, bottom - top + 1);
    this.paint(top, bottom);
  },

  // The monitor ({ unlit, dim, bright }; the adapter's black, light grey
  // and white become them) and the pixels: the whole picture drawn again.
  setLook(monitor, sharp) {
    this.colours = new Map([[0x000000, monitor.unlit], [0xaaaaaa, monitor.dim], [0xffffff, monitor.bright]]);
    const changedPixels = sharp !== this.sharp;
    this.sharp = sharp;
    this.canvas.style.imageRendering = sharp ? 'pixelated' : '';
    this.show(this.lastBits, this.lastLit, this.lastUnlit, [0, 199, 0, 639]);
    if (changedPixels) {
      this.kx = 0;
      this.fit();
    }
  },

  // Copies scan lines top to bottom onto the canvas, each pixel as a
  // kx x ky block.
  paint(top, bottom) {
    const lines = bottom - top + 1;
    this.context.imageSmoothingEnabled = false;
    this.context.drawImage(this.small, 0, top, 640, lines,
                           0, top * this.ky, 640 * this.kx, lines * this.ky);
  },

  // Sizes the canvas to the 4:3 box that fits the monitor area. The
  // canvas holds whole-number multiples of the PC's pixels, at least as
  // many as the box has device pixels; the browser then shrinks it
  // smoothly by less than a pixel's width, which keeps the pixels sharp.
  // On very large screens the multiples stop at 4 x 10 (a canvas of
  // 2560 x 2000), which the browser stretches the rest of the way.
  fit() {
    const area = $('monitor').getBoundingClientRect();
    if (area.width === 0 || area.height === 0) return;
    let width = Math.floor(Math.min(area.width, area.height * 4 / 3));
    let height = Math.floor(width * 3 / 4);
    const ratio = window.devicePixelRatio || 1;
    let kx = Math.min(4, Math.max(1, Math.ceil(width * ratio / 640)));
    let ky = Math.min(10, Math.max(1, Math.ceil(height * ratio / 200)));
    // Sharp: the largest whole numbers that fit, each pixel as near 2.4
    // times as tall as wide as whole numbers allow, shown one canvas pixel
    // to one device pixel, centred in the 4:3 box (too small for that:
    // smooth).
    const across = Math.floor(width * ratio / 640);
    const down = Math.min(Math.floor(height * ratio / 200), Math.round(across * 2.4));
    if (this.sharp && across >= 1 && down >= 2) {
      kx = across;
      ky = down;
      width = 640 * kx / ratio;
      height = 200 * ky / ratio;
    }
    this.canvas.style.width = width + 'px';
    this.canvas.style.height = height + 'px';
    this.onFit();
    if (kx === this.kx && ky === this.ky && this.canvas.width === 640 * kx) return;
    this.kx = kx;
    this.ky = ky;
    this.canvas.width = 640 * kx;
    this.canvas.height = 200 * ky;
    this.paint(0, 199);
  },

  // The screen as the canvas shows it: one bit a pixel, lit = 1, rows in
  // screen order, each the 80 bytes of one scan line (a PBM image's data).
  bits() {
    const data = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
    const out = new Uint8Array(16000);
    const sx = Math.floor(this.kx / 2);
    const sy = Math.floor(this.ky / 2);
    for (let y = 0; y < 200; y++) {
      const row = (y * this.ky + sy) * this.canvas.width;
      for (let x = 0; x < 640; x++) {
        const at = (row + x * this.kx + sx) * 4;
        // Lit in any monitor's colours: its brightest channel.
        if (Math.max(data[at], data[at + 1], data[at + 2]) > 127) out[y * 80 + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
    let text = '';
    for (let i = 0; i < out.length; i++) text += String.fromCharCode(out[i]);
    return btoa(text);
  },

  // The colours the canvas shows for the lit pixels of scan lines top to
  // bottom, as 'rrggbb' words, each once.
  litColours(top, bottom) {
    const data = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
    const colours = new Set();
    for (let y = top; y <= bottom; y++) {
      const row = (y * this.ky + Math.floor(this.ky / 2)) * this.canvas.width;
      for (let x = 0; x < 640; x++) {
        const at = (row + x * this.kx + Math.floor(this.kx / 2)) * 4;
        if (data[at] > 0 || data[at + 1] > 0 || data[at + 2] > 0) {
          colours.add([data[at], data[at + 1], data[at + 2]].map((c) => c.toString(16).padStart(2, '0')).join(''));
        }
      }
    }
    return [...colours].sort();
  },
};
