// The page's speed beside the native program's, in one run: each history of bench/histories
// replayed at full speed by virn-render and by the page (opened from a link, in Debian's chromium),
// as moves a second and their ratio; then how soon the page answers a key during a run at full
// speed with 200 ants. A benchmark, not a test: it prints figures and fails on nothing.
//
// Usage: node bench/web_speed.mjs BUILD PAGE (make bench-web runs it).
import { execFileSync, spawnSync } from 'node:child_process';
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
const tries = 3;

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  return http.createServer((request, response) => {
    const name = path.join(folder, path.normalize(new URL(request.url, 'http://x').pathname));
    if (!name.startsWith(folder) || !fs.existsSync(name) || !fs.statSync(name).isFile()) return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    fs.createReadStream(name).pipe(response);
  });
}

// The native replay: virn-render's whole run, the fastest of a few, less the same run of one
// iteration (the start-up and the picture), so that both figures time the replay alone.
function nativeSeconds(history) {
  const lines = fs.readFileSync(history, 'latin1').split('\r\n');
  lines[8] = ' 1 ';  // the first entry's iterations
  const short = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'virn-bench-')), 'short.vrn');
  fs.writeFileSync(short, lines.join('\r\n'), 'latin1');
  return processSeconds(history) - processSeconds(short);
}

function processSeconds(history) {
  let best = Infinity;
  for (let i = 0; i < tries; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(path.join(buildFolder, 'virn-render'), [history, '-o', '/dev/null'], { stdio: 'pipe' });
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return best;
}

function moves(history) {
  const said = spawnSync(path.join(buildFolder, 'virn-render'), [history, '-o', '/dev/null'], { encoding: 'utf8' });
  return Number(/asks for (\d+) ant-steps/.exec(said.stdout + said.stderr)[1]);
}

// The page's replay of a link: from the first title at full speed to the first after it, which
// the end of the fast replay brings (the history menu's step delay). The fastest of a few.
async function pageSeconds(browser, address, history) {
  const link = zlib.deflateSync(fs.readFileSync(history), { level: 9 }).toString('base64url');
  let best = Infinity;
  for (let i = 0; i < tries; ++i) {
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
    await page.waitForFunction(() => window.titles.some(([, t]) => t.includes('full speed')) &&
      window.titles.some(([, t], i, all) => i > all.findIndex(([, u]) => u.includes('full speed')) && t.includes('delay')), null, { timeout: 120000 });
    const titles = await page.evaluate(() => window.titles);
    const first = titles.findIndex(([, t]) => t.includes('full speed'));
    const end = titles.slice(first).find(([, t]) => t.includes('delay'));
    best = Math.min(best, (end[0] - titles[first][0]) / 1000);
    await page.close();
  }
  return best;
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
    const history = path.join(here, 'histories', name);
    const count = moves(history);
    const native = count / nativeSeconds(history);
    const web = count / (await pageSeconds(browser, address, history));
    console.log(`${name}: native ${(native / 1e6).toFixed(0)} M moves/s, page ${(web / 1e6).toFixed(0)} M moves/s, page/native ${(web / native).toFixed(2)}`);
  }
  console.log(`a key at full speed with 200 ants: answered within ${(await keyAnswer(browser, address)).toFixed(0)} ms (worst of 5)`);
} finally {
  await browser.close();
  server.close();
}
