// Figures for the page, measured in Debian's chromium (headless, software
// drawing): its download size, the time from loading it to the runner's
// title screen (a first visit, a later one, and one from the service
// worker's cache without a network), each beside a bare page's, the length
// of the share links of the demo routes, and the processor time it takes
// while five trains run.
//   NODE_PATH=web/node_modules node tests/web/measure.mjs --page build-web/page \
//     --builder build/builder --work /tmp/traxel-measure
// Not a test: the times depend on the machine. It prints one line a figure.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { serve } from '../../web/serve.js';
import { CHROMIUM, CHROMIUM_ARGS, pageFiles } from './support.mjs';

const { chromium } = createRequire(import.meta.url)('playwright-core');
const here = path.dirname(fileURLToPath(import.meta.url));

function options() {
  const args = process.argv.slice(2);
  const out = {};
  for (let i = 0; i + 1 < args.length; i += 2) out[args[i].replace(/^--/, '')] = path.resolve(args[i + 1]);
  for (const name of ['page', 'builder', 'work']) {
    if (!out[name]) throw new Error(`measure.mjs needs --${name}`);
  }
  return out;
}

// Processor time (user + system, seconds) of every process started below
// this one: the browser and all its helpers.
function childCpuSeconds() {
  const parent = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // the process ended meanwhile
    }
  }
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  let total = 0;
  for (const [pid, ticks] of cpu) {
    for (let p = parent.get(pid); p !== undefined && p > 1; p = parent.get(p)) {
      if (p === process.pid) {
        total += ticks;
        break;
      }
    }
  }
  return total / ticksPerSecond;
}

async function cpuShare(seconds) {
  const cpu0 = childCpuSeconds();
  const t0 = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const cpu1 = childCpuSeconds();
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  return (100 * (cpu1 - cpu0)) / wall;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const opts = options();
  fs.mkdirSync(opts.work, { recursive: true });

  let raw = 0;
  let gzip = 0;
  let brotli = 0;
  for (const name of pageFiles(opts.page)) {
    const data = fs.readFileSync(path.join(opts.page, name));
    raw += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
    brotli += zlib.brotliCompressSync(data).length;
  }
  console.log(`download: ${raw} bytes, ${gzip} gzip, ${brotli} brotli`);

  execFileSync(opts.builder, ['--keys', path.join(here, 'five-trains.keys')], { cwd: opts.work });
  const fiveTrains = fs.readFileSync(path.join(opts.work, 'FIVE.RR'));

  const server = await serve(opts.page, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  try {
    // Load to the runner's title screen: a first visit (empty storage) and
    // a visit after it, five times each.
    const first = [];
    const again = [];
    for (let i = 0; i < 5; i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      for (const times of [first, again]) {
        await page.goto(url + '#runner');
        // The route files come in while the runner shows its title.
        await page.waitForFunction(() => window.traxel && window.traxel.timing.firstScreenMs > 0 &&
                                         window.traxel.timing.readyMs > 0);
        times.push(await page.evaluate(() => window.traxel.timing));
        await page.goto('about:blank');
      }
      await context.close();
    }
    for (const [label, times] of [['first visit', first], ['later visit', again]]) {
      const screens = times.map((t) => t.firstScreenMs);
      console.log(`load to title screen, ${label}: median ${median(screens).toFixed(0)} ms ` +
                  `(${screens.map((t) => t.toFixed(0)).join(', ')}); ` +
                  `WebAssembly ready at ${median(times.map((t) => t.runtimeMs)).toFixed(0)} ms, ` +
                  `route files in at ${median(times.map((t) => t.readyMs)).toFixed(0)} ms`);
    }

    // The floor of a first visit: a bare page from the same server, from
    // the start of its load to its load event.
    const bare = [];
    for (let i = 0; i < 5; i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(url + 'demos/index.json');
      bare.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
      await context.close();
    }
    console.log(`floor: a bare document from the same server, first visit: median ${median(bare).toFixed(0)} ms ` +
                `(${bare.map((t) => t.toFixed(0)).join(', ')})`);

    // A visit from the service worker's cache, with the network off: after
    // one visit has installed it, the page is opened again five times.
    {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(url);
      await page.waitForFunction(() => window.traxel && window.traxel.state === 'choice');
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.reload();
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      await context.setOffline(true);
      const cached = [];
      const floor = [];
      for (let i = 0; i < 5; i++) {
        await page.goto('about:blank');
        await page.goto(url + '#runner');
        await page.waitForFunction(() => window.traxel && window.traxel.timing.firstScreenMs > 0);
        cached.push(await page.evaluate(() => window.traxel.timing.firstScreenMs));
        // Its floor: a small document the same service worker answers.
        await page.goto('about:blank');
        await page.goto(url + 'icon.svg');
        floor.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
      }
      console.log(`load to title screen from the service worker's cache, network off: median ` +
                  `${median(cached).toFixed(0)} ms (${cached.map((t) => t.toFixed(0)).join(', ')})`);
      console.log(`floor: a small document from the same service worker's cache: median ` +
                  `${median(floor).toFixed(0)} ms (${floor.map((t) => t.toFixed(0)).join(', ')})`);

      // The share links of the demo routes, as the page makes them.
      await page.goto(url);
      await page.waitForFunction(() => window.traxel && window.traxel.state === 'choice');
      const demos = JSON.parse(fs.readFileSync(path.join(opts.page, 'demos', 'index.json'), 'utf8'));
      for (const name of demos) {
        const link = await page.evaluate((n) => window.traxel.shareLink(n), name);
        const size = fs.statSync(path.join(opts.page, 'demos', name)).size;
        const address = link.length - new URLSearchParams(new URL(link).hash.slice(1)).get('data').length;
        console.log(`share link for ${name} (${size} bytes): ${link.length} characters, of which ${address} ` +
                    `the address and the name (${url})`);
      }
      await context.close();
    }

    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.traxel && window.traxel.state === 'choice');
    await page.setInputFiles('#upload', { name: 'FIVE.RR', mimeType: 'application/octet-stream', buffer: fiveTrains });
    await page.waitForFunction(() => /FIVE\.RR is stored/.test(document.getElementById('files-message').textContent));
    await page.click('#start-runner');
    await page.waitForTimeout(1000);
    console.log(`processor, runner menu waiting for a key: ${(await cpuShare(10)).toFixed(2)}% of a core`);
    // The floor: any page that changes a small canvas 18.2 times a second.
    const floor = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await floor.setContent('<canvas id="c" width="640" height="200"></canvas><script>' +
      'const c = document.getElementById("c").getContext("2d"); let x = 0;' +
      'setInterval(() => { c.fillStyle = x & 1 ? "#000" : "#fff"; c.fillRect(x++ % 640, 10, 8, 5); }, 54.9);' +
      '</script>');
    await floor.waitForTimeout(1000);
    console.log(`processor, a bare page changing a small canvas 18.2 times a second: ${(await cpuShare(10)).toFixed(2)}% of a core`);
    await floor.close();
    await page.keyboard.type('RFIVE');
    await page.keyboard.press('Enter');
    for (const key of ['F1', 'F3', 'F5', 'F7', 'F9']) await page.keyboard.press(key);
    await page.waitForTimeout(1000);
    const before = await page.evaluate(() => window.traxel.screenBits());
    const busy0 = await page.evaluate(() => window.traxel.timing.busyMs);
    const t0 = Date.now();
    console.log(`processor, five trains running: ${(await cpuShare(10)).toFixed(2)}% of a core ` +
                '(the browser and all its processes)');
    const busy = (await page.evaluate(() => window.traxel.timing.busyMs)) - busy0;
    console.log(`  of that, the PC and the page's drawing code: ${(100 * busy / (Date.now() - t0)).toFixed(2)}% ` +
                'of a core (time between wake-up and sleep)');
    const after = await page.evaluate(() => window.traxel.screenBits());
    console.log(`trains moved during the measurement: ${before !== after}`);
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
