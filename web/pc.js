// The PC: the builder, the runner and the PC model compiled to WebAssembly
// (traxel_pc.js, an ES module, and traxel_pc.wasm). Everything the page
// asks of them goes through here.
import createPc from './traxel_pc.js';

// Every drive of the PC is this folder of the WebAssembly's file system.
export const DRIVE = '/dos';

// Fetched as soon as the page's scripts run; compiled as it arrives.
const wasmResponse = fetch('traxel_pc.wasm', { credentials: 'same-origin' });

let pc = null;

// Starts the PC. page: the object the web host calls at the programs' wait
// points (see page.js). Resolves once the PC can run a program; a PC that
// cannot be loaded rejects.
export async function startPc(page) {
  let failed = null;
  const started = createPc({
    traxelPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // Its body is read once and whole (an unread copy would hold the
    // download open); a server that sends it without its type gets a
    // second, plain fetch.
    instantiateWasm(imports, receive) {
      const whole = () => fetch('traxel_pc.wasm', { credentials: 'same-origin' })
        .then((response) => response.arrayBuffer())
        .then((bytes) => WebAssembly.instantiate(bytes, imports));
      const compiled = WebAssembly.instantiateStreaming
        ? WebAssembly.instantiateStreaming(wasmResponse, imports).catch(whole)
        : wasmResponse.then((response) => response.arrayBuffer())
          .then((bytes) => WebAssembly.instantiate(bytes, imports));
      compiled.then((result) => receive(result.instance), (error) => { failed(error); });
      return {};
    },
  });
  pc = await new Promise((resolve, reject) => {
    failed = reject;
    started.then(resolve, reject);
  });
  pc.FS.mkdir(DRIVE);
  pc.FS.chdir(DRIVE);
  return pc;
}

// The WebAssembly's file system: the drives' folder and the files on it.
export function files() { return pc.FS; }

// The keyboard as the programs' key table gives it (see keys.js).
export function keyTableText() { return pc.ccall('traxel_key_table', 'string', [], []); }

// Runs a program (0 the builder, 1 the runner) on a fresh PC, on real or
// virtual time; resolves with its exit status when it has ended.
// clock: false or 0 real time, true or 1 virtual time, 2 virtual time paced
// by the page's clock (a run played back).
export function run(program, clock) {
  const number = clock === 2 ? 2 : clock ? 1 : 0;
  return pc.ccall('traxel_run', 'number', ['number', 'number'], [program, number], { async: true });
}

// The keys of the last run as a key script that the headless program plays
// back exactly (--keys).
export function runKeys() { return pc.ccall('traxel_run_keys', 'string', [], []); }

// The largest route file the runner reads, in bytes.
export function largestRoute() { return pc.ccall('traxel_route_largest', 'number', [], []); }

// 0 when data is a route file as the runner reads one; else the fault's
// number (see link.js).
export function checkRoute(data) {
  return pc.ccall('traxel_route_check', 'number', ['array', 'number'], [data, data.length]);
}

// The runner's screen after loading the route file base.RR of directory,
// as the PC model draws it: { bits (one bit a pixel, 80 bytes a scan line),
// lit, unlit (their colours, 0xRRGGBB) }; null when the runner cannot load
// it.
export function routePicture(directory, base) {
  const at = pc.ccall('traxel_route_picture', 'number', ['string', 'string'], [directory, base]);
  if (at === 0) return null;
  return { lit: pc.HEAPU32[at >> 2], unlit: pc.HEAPU32[(at >> 2) + 1], bits: pc.HEAPU8.slice(at + 8, at + 8 + 16000) };
}

// The route file's extension without its dot ("RR").
export function routeExtension() { return pc.ccall('traxel_route_extension', 'string', [], []); }

// The title of program 0 (the builder) or 1 (the runner), as their windows
// show it.
export function programTitle(program) { return pc.ccall('traxel_program_title', 'string', ['number'], [program]); }

// The builder's eight directions and their keypad keys (see gesture.js).
export function builderDirectionKeys() { return pc.ccall('traxel_builder_direction_keys', 'string', [], []); }

// The monitors every host shows: [{ name, unlit, dim, bright }] (0xRRGGBB).
export function monitors() {
  const out = [];
  for (let m = 0; ; m++) {
    const name = pc.ccall('traxel_monitor_name', 'string', ['number'], [m]);
    if (!name) return out;
    const colour = (shade) => pc.ccall('traxel_monitor_colour', 'number', ['number', 'number'], [m, shade]) >>> 0;
    out.push({ name, unlit: colour(0), dim: colour(1), bright: colour(2) });
  }
}
