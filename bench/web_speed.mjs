// The page's speed beside the native program's, in one run: two histories of bench/histories
// (one ant, 200 ants), lengthened, replayed at full speed by virn-render and by the page (opened
// from a link, in Debian's chromium), in turn several times, as moves a second and their ratio
// (medians of the tries); then how soon the page answers a key during a run at full speed with
// 200 ants. A benchmark, not a test: it prints figures and fails on nothing.
//
// Usage: node bench/web_speed.mjs BUILD PAGE (make bench-web runs it).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../tests/web/package.json'));
const { chromium } = require('playwright-core');
const [buildFolder, pageFolder] = process.argv.slice(2).map((p) => path.resolve(p));
const histories = ['rl_1ant_100M.vrn', 'rl_200ants_500k.vrn'];
const tries = 7;
const median = (list) => [...list].sort((a, b) => a - b)[(list.length - 1) >> 1];
// Each history's run made five times as long, so that each replay takes seconds and a process's
// start-up, or a page's, is small beside it.
const lengthened = 5;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'virn-bench-'));

// The history with its first entry's iterations (its ninth line) multiplied by `factor`.
function withIterations(history, factor, name) {
  const lines = fs.readFileSync(history, 'latin1').split('\r\n');
  lines[8] = ` ${Math.max(1, Math.round(Number(lines[8]) * factor))} `;
  const file = path.join(folder, name);
  fs.writeFileSync(file, lines.join('\r\n'), 'latin1');
  return file;
}

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  return http.createServer((request, response) => {
    const name = path.join(folder, path.normalize(new URL(request.url, 'http://x').pathname));
    if (!name.startsWith(folder) || !fs.existsSync(name) || !fs.statSync(name).isFile()) return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    fs.createReadStream(name).pipe(response);
  });
}

// The native replay: virn-render's whole run less the same run of one iteration (the start-up
// and the picture), so that both figures time the replay alone.

// The seconds virn-render takes, on the clock and of the processor's time (user and system).
function processSeconds(history) {
  const script = 'TIMEFORMAT="%3R %3U %3S"; time "$0" "$1" -o /dev/null 2>/dev/null';
  const said = spawnSync('bash', ['-c', script, path.join(buildFolder, 'virn-render'), history], { encoding: 'utf8' });
  const [wall, user, system] = said.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { wall, cpu: user + system };
}

function moves(history) {
  const said = spawnSync(path.join(buildFolder, 'virn-render'), [history, '-o', '/dev/null'], { encoding: 'utf8' });
  return Number(/asks for (\d+) ant-steps/.exec(said.stdout + said.stderr)[1]);
}

// The page's replay: the history opened from a link and replayed once, so that the browser has
// compiled the program's hot code for speed, then the same history loaded again (dropped on the
// page at the load's question) and timed from the drop to the first title after its fast replay
// (the history menu's step delay); on the clock and of the processor's time of the page's renderer.
async function pageSeconds(browser, address, history) {
  const bytes = fs.readFileSync(history);
  const link = zlib.deflateSync(bytes, { level: 9 }).toString('base64url');
  const replayed = (since) => window.titles.some(([t, text]) => t > since && text.includes('delay'));
  {
    const page = await browser.newPage();
    await page.addInitScript(() => {
      const title = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
      window.titles = [];
      Object.defineProperty(document, 'title', {
        get() { return title.get.call(this); },
        set(text) { window.titles.push([performance.now(), text]); title.set.call(this, text); },
      });
    });
    await page.goto(`${address}/index.html#h=${link}`);
    await page.waitForFunction(() => window.titles.some(([, t]) => t.includes('full speed')), null, { timeout: 120000 });
    const first = await page.evaluate(() => window.titles.find(([, t]) => t.includes('full speed'))[0]);
    await page.waitForFunction(replayed, first, { timeout: 120000 });
    await page.keyboard.type('L');
    await page.waitForTimeout(500);
    const cpuBefore = await rendererTimes(browser);
    const dropped = await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], 'again.vrn'));
      const at = performance.now();
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return at;
    }, bytes.toString('base64'));
    await page.waitForFunction(replayed, dropped, { timeout: 120000 });
    const end = await page.evaluate((since) => window.titles.find(([t, text]) => t > since && text.includes('delay'))[0], dropped);
    const cpuAfter = await rendererTimes(browser);
    await page.close();
    // The page's renderer is the one that worked the most meanwhile.
    const cpu = Math.max(...[...cpuAfter].map(([id, time]) => time - (cpuBefore.get(id) ?? 0)));
    return { wall: (end - dropped) / 1000, cpu };
  }
}

// The processor's time of each renderer of the browser so far, by process id.
async function rendererTimes(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, p.cpuTime]));
}

// A run of 200 ants at full speed, then a key: the milliseconds until the canvas's top row shows
// the paused menu. The worst of a few.
async function keyAnswer(browser, address) {
  const page = await browser.newPage();
  await page.goto(`${address}/index.html`);
  await page.evaluate(() => {
    const context = VirnPage.context;
    const draw = context.putImageData.bind(context);
    window.topDraws = [];
    context.putImageData = (image, x, y) => {
      if (y < 16) window.topDraws.push(performance.now());
      draw(image, x, y);
    };
    window.addEventListener('keydown', () => { window.keyAt = performance.now(); }, true);
  });
  await page.keyboard.type('a');
  await page.keyboard.type('LR\n200\n\n');
  for (let i = 0; i < 8; ++i) await page.keyboard.press('F');  // 128 halved down to full speed
  let worst = 0;
  for (let i = 0; i < 5; ++i) {
    await page.waitForTimeout(1000);
    await page.keyboard.press('x');  // pauses
    await page.waitForFunction(() => window.topDraws.some((t) => t > window.keyAt));
    worst = Math.max(worst, await page.evaluate(() => window.topDraws.find((t) => t > window.keyAt) - window.keyAt));
    await page.waitForTimeout(200);
    await page.keyboard.press(' ');  // continues
  }
  await page.close();
  return worst;
}

const server = serve(pageFolder);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  for (const name of histories) {
    const history = withIterations(path.join(here, 'histories', name), lengthened, name);
    const count = moves(history);
    // The tries of the two taken in turn, so that both meet the same load on a shared machine.
    // Each try gives the page's speed over the native program's; the median of the tries is the
    // figure, for the load of a shared machine comes and goes from one second to the next.
    const short = withIterations(history, 0, 'short.vrn');
    const speeds = { wall: { native: [], page: [] }, cpu: { native: [], page: [] } };
    for (let i = 0; i < tries; ++i) {
      const whole = processSeconds(history), startUp = processSeconds(short);
      const page = await pageSeconds(browser, address, history);
      for (const measure of ['wall', 'cpu']) {
        speeds[measure].native.push(count / (whole[measure] - startUp[measure]));
        speeds[measure].page.push(count / page[measure]);
      }
    }
    // By the clock, and by the processor's time, which a machine shared with other work disturbs less.
    for (const measure of ['wall', 'cpu']) {
      const { native, page } = speeds[measure];
      const ratios = page.map((web, i) => web / native[i]);
      const millions = (list) => (median(list) / 1e6).toFixed(0);
      console.log(`${name} x ${lengthened}, ${measure === 'wall' ? 'by the clock' : 'by processor time'}: native ${millions(native)} M moves/s, page ${millions(page)} M moves/s, page/native ${median(ratios).toFixed(2)} (tries: ${ratios.map((r) => r.toFixed(2)).join(' ')})`);
    }
  }
  console.log(`a key at full speed with 200 ants: answered within ${(await keyAnswer(browser, address)).toFixed(0)} ms (worst of 5)`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
