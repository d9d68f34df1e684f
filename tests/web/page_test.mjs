// The web page in a real browser (Debian's chromium, headless, driven by playwright-core): each
// scene of scenes.txt typed into the page, and the canvas read back and compared, pixel for pixel,
// with the headless platform's screen for the same keys (and, for the mouse, with the window's
// view drawn over it); the downloads of a save and of F12, the
// link button, a link that does not decode, the file picker and a dropped file.
//
// Needs VIRN_BUILD (the native build, for virn-headless-screens) and VIRN_PAGE (the page's folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
const pageFolder = process.env.VIRN_PAGE;
const buildFolder = process.env.VIRN_BUILD;
const expected = fs.mkdtempSync(path.join(os.tmpdir(), 'virn-page-'));
const vga = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
let server, address, browser;

// The scenes as the headless helper reads them: a name, a start file, and the lines after.
function readScenes() {
  const scenes = [];
  for (const line of fs.readFileSync(path.join(here, 'scenes.txt'), 'utf8').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    if (line.startsWith('scene ')) {
      const [name, startFile] = line.slice(6).split(' ');
      scenes.push({ name, startFile, lines: [] });
    } else {
      scenes[scenes.length - 1].lines.push(line);
    }
  }
  return scenes;
}

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  return http.createServer((request, response) => {
    const name = path.join(folder, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (!name.startsWith(folder) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    fs.createReadStream(name).pipe(response);
  });
}

// The link text of a file's bytes: deflate in the zlib format, URL-safe base64 without padding.
function linkText(bytes) {
  return zlib.deflateSync(bytes, { level: 9 }).toString('base64url');
}

// A history of 200 ants of three rules under colour shift 2, placed by a fixed sequence of
// numbers, for 20 000 iterations: enough for ants of every rule to wrap at every wall.
function manyAntsHistory() {
  const lines = ['VIRN HIST V1', ' 800', ' 600', ' 19', ' 1', 'LR:LLRR:RRLLLRLLLRRR', ' 200 ', ' 2 ', ' 20000 '];
  let seed = 12345;
  const next = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 16) % n;
  };
  for (let i = 0; i < 200; ++i) lines.push(` ${6 + next(788)} `, ` ${36 + next(558)} `, ` ${next(4)} `);
  return Buffer.from(lines.join('\r\n') + '\r\n', 'latin1');
}

async function openPage(hash = '') {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 }, acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(`${address}/index.html${hash}`);
  return page;
}

// What the headless helper wrote as RGBA: a .picture as it is, a .screen's palette indices
// through the palette.
function expectedPixels(name) {
  const file = path.join(expected, fs.existsSync(path.join(expected, `${name}.picture`)) ? `${name}.picture` : `${name}.screen`);
  const data = fs.readFileSync(file);
  const newline = data.indexOf(10);
  const [width, height] = data.subarray(0, newline).toString().split(' ').map(Number);
  let pixels = data.subarray(newline + 1);
  if (file.endsWith('.screen')) {
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; ++i) {
      const c = vga[pixels[i] & 15];
      rgba.writeUInt32BE(((c << 8) | 0xff) >>> 0, 4 * i);
    }
    pixels = rgba;
  }
  return { width, height, pixels: pixels.toString('base64') };
}

// The canvas against what the helper wrote: how many pixels differ (a size that differs counts
// as all of them).
async function mismatches(page, wanted) {
  return page.evaluate(({ width, height, pixels }) => {
    const canvas = document.getElementById('screen');
    if (canvas.width !== width || canvas.height !== height) return width * height;
    const shown = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const expected = Uint8Array.from(atob(pixels), (c) => c.charCodeAt(0));
    let differ = 0;
    for (let i = 0; i < width * height; ++i) {
      const at = 4 * i;
      if (shown[at] !== expected[at] || shown[at + 1] !== expected[at + 1] || shown[at + 2] !== expected[at + 2]) ++differ;
    }
    return differ;
  }, wanted);
}

// Waits until the canvas shows the screen, for up to `seconds`; the pixels still differing then.
async function settlesOn(page, name, seconds = 20) {
  const wanted = expectedPixels(name);
  const end = Date.now() + seconds * 1000;
  let differ = await mismatches(page, wanted);
  while (differ !== 0 && Date.now() < end) {
    await page.waitForTimeout(100);
    differ = await mismatches(page, wanted);
  }
  if (differ !== 0 && process.env.VIRN_FAILED_SCREENS) {
    // What the canvas showed instead, for a person to look at.
    fs.mkdirSync(process.env.VIRN_FAILED_SCREENS, { recursive: true });
    await page.locator('#screen').screenshot({ path: path.join(process.env.VIRN_FAILED_SCREENS, `${name}.png`) });
  }
  return differ;
}

// A scene's lines typed into the page; each check waits for its screen.
async function play(page, scene) {
  const box = await page.locator('#screen').boundingBox();
  const at = (x, y) => [box.x + Number(x) + 0.5, box.y + Number(y) + 0.5];  // one canvas pixel a CSS pixel here
  for (const line of scene.lines) {
    const [verb, ...words] = line.split(' ');
    const rest = words.join(' ');
    if (verb === 'keys') await page.keyboard.type(rest);
    else if (verb === 'type') {
      await page.keyboard.type(rest);
      await page.keyboard.press('Enter');
    } else if (verb === 'press') await page.keyboard.press(rest);
    else if (verb === 'click') await page.mouse.click(...at(words[0], words[1]));
    else if (verb === 'wheel') {
      await page.mouse.move(...at(words[0], words[1]));
      for (let i = 0; i < Number(words[2]); ++i) await page.mouse.wheel(0, -100);  // a notch away from the user
    } else if (verb === 'drag') {
      await page.mouse.move(...at(words[0], words[1]));
      await page.mouse.down();
      await page.mouse.move(...at(words[2], words[3]), { steps: 5 });
      await page.mouse.up();
    } else if (verb === 'rightclick') await page.mouse.click(...at(words[0], words[1]), { button: 'right' });
    else if (verb === 'check' || verb === 'picture') {
      assert.equal(await settlesOn(page, words[0]), 0, `the canvas differs from the headless "${words[0]}"`);
    } else throw new Error(`unknown scene line: ${line}`);
  }
}

before(async () => {
  assert.ok(pageFolder && buildFolder, 'VIRN_PAGE and VIRN_BUILD name the page and the native build');
  fs.writeFileSync(path.join(expected, 'ants.vrn'), manyAntsHistory());
  execFileSync(path.join(buildFolder, 'virn-headless-screens'), [path.join(here, 'scenes.txt'), expected]);
  server = serve(path.resolve(pageFolder));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(expected, { recursive: true, force: true });
});

const scenes = Object.fromEntries(readScenes().map((scene) => [scene.name, scene]));

test('the intro, the pattern editor with a click, and the mouse over a paused run, as headless', async () => {
  for (const name of ['intro', 'editor', 'mouse']) {
    const page = await openPage();
    await play(page, scenes[name]);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a run paused at its iteration, and its history saved as a download and linked by the button', async () => {
  const page = await openPage();
  const download = page.waitForEvent('download');
  await play(page, scenes.run);
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'runs.vrn');
  const bytes = fs.readFileSync(await saved.path());
  assert.deepEqual(bytes, fs.readFileSync(path.join(expected, 'runs.vrn')));
  await page.click('#copy-link');
  const link = await page.inputValue('#link');
  assert.match(link, /index\.html#h=[A-Za-z0-9_-]+$/);
  assert.deepEqual(zlib.inflateSync(Buffer.from(link.split('#h=')[1], 'base64url')), bytes);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a link replays its history and shows the history menu, one of 200 ants too; one that does not decode is refused', async () => {
  for (const [file, scene] of [['runs.vrn', scenes.link], ['ants.vrn', scenes.ants]]) {
    const page = await openPage(`#h=${linkText(fs.readFileSync(path.join(expected, file)))}`);
    await play(page, scene);
    await page.close();
  }
  for (const text of ['not*base64', linkText(Buffer.from('VIRN HIST V1\r\n')).slice(0, -3), '']) {
    const refused = await openPage(`#h=${text}`);
    // The load's message for a moment, then the intro.
    assert.equal(await settlesOn(refused, 'intro', 10), 0, `the link "${text}" did not end on the intro`);
    await refused.close();
  }
});

test('a load takes the file the picker gives or a file dropped on the page', async () => {
  const history = fs.readFileSync(path.join(expected, 'runs.vrn'));
  const page = await openPage();
  const chooser = page.waitForEvent('filechooser');
  await page.keyboard.type('a');
  await page.keyboard.press('Enter');
  await page.keyboard.type('L');  // the options menu's load
  await (await chooser).setFiles({ name: 'runs.vrn', mimeType: 'application/octet-stream', buffer: history });
  assert.equal(await settlesOn(page, 'link'), 0, 'the picked history was not replayed');
  // A dropped file answers the next load at once, without the picker.
  await page.keyboard.type('L');
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], 'runs.vrn'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, history.toString('base64'));
  assert.equal(await settlesOn(page, 'link'), 0, 'the dropped history was not replayed');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('F12 downloads the picture, which carries the history', async () => {
  const page = await openPage(`#h=${linkText(fs.readFileSync(path.join(expected, 'runs.vrn')))}`);
  assert.equal(await settlesOn(page, 'link'), 0);
  const download = page.waitForEvent('download');
  await page.keyboard.press('F12');
  const picture = await download;
  assert.match(picture.suggestedFilename(), /^virn-\d{8}-\d{6}\.png$/);
  const bytes = fs.readFileSync(await picture.path());
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  assert.ok(bytes.includes(Buffer.from('virn-history')), 'the picture has no history chunk');
  await page.close();
});
