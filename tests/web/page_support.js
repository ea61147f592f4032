// What the page's tests share (page_test.js, page_touch_test.js, page_offline_test.js,
// page_headed_test.js): their report lines and options, the page's server, tabs of a given
// screen, the picture on the screen as the picture's own pixels, and the Linux build playing
// a page's session again (its keys, as the page recorded them) for the pictures of each step.
'use strict';

const { spawn, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { sleep } = require('./cdp.js');
const { decodePng, crop } = require('./png.js');

const WIDTH = 626, HEIGHT = 448;
const KEY = { left: 1, up: 2, right: 4, down: 8, ctrl: 16, esc: 32 };

// --- report lines and options ---------------------------------------------------------------
const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
let failed = false;
const pass = (what) => console.log(`ok: ${what}`);
const fail = (what) => {
  console.log(`FAIL: ${what}`);
  failed = true;
};
const check = (ok, what, why) => (ok ? pass(what) : fail(why ? `${what}: ${why}` : what));
const note = (what) => console.log(`note: ${what}`);
// Runs the test's main() and ends the process with its result.
function run(main) {
  main().then(() => process.exit(failed ? 1 : 0), (e) => {
    console.log(`FAIL: ${e.stack || e}`);
    process.exit(1);
  });
}

// --- the page's server (tools/web/serve.py) ------------------------------------------------
// Serves ROOT (and EXTRA under /work/) on PORT, or on a port the system picks; resolves with
// {url, port, stop()} once it listens.
async function serve({ root, extra, port, work }) {
  const portFile = path.join(work, `port-${Date.now()}-${Math.random().toString(36).slice(2)}`);
  const flags = ['--root', root, '--quiet'];
  if (extra) flags.push('--extra', extra);
  if (port) flags.push('--port', String(port));
  else flags.push('--port-file', portFile);
  const server = spawn('python3', [path.join(__dirname, '..', '..', 'tools', 'web', 'serve.py'), ...flags],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  server.stdout.on('data', (d) => { said += d; });
  server.stderr.on('data', (d) => { said += d; });
  const ended = new Promise((resolve) => server.once('exit', resolve));
  let listening = port || 0;
  for (let i = 0; i < 200 && !listening; i++) {
    if (fs.existsSync(portFile)) listening = Number(fs.readFileSync(portFile, 'utf8').trim());
    else await sleep(25);
  }
  if (port) {
    // Listening once it says so (serve.py's first line).
    for (let i = 0; i < 200 && !/served at/.test(said) && server.exitCode === null; i++) await sleep(25);
  }
  fs.rmSync(portFile, { force: true });
  if (!listening || server.exitCode !== null) throw new Error(`the page server did not start: ${said}`);
  return {
    url: `http://127.0.0.1:${listening}/`,
    port: listening,
    async stop() {
      if (server.exitCode === null && server.signalCode === null) server.kill();
      await ended;
    },
  };
}

// --- tabs ------------------------------------------------------------------------------------
// A screen: CSS pixels, pixel ratio, and whether it is a phone's or tablet's (touch, mobile).
const SCREENS = {
  desktop: { width: 800, height: 600, ratio: 1, touch: false },
  phonePortrait: { width: 390, height: 844, ratio: 3, touch: true },
  phoneLandscape: { width: 844, height: 390, ratio: 3, touch: true },
  tabletPortrait: { width: 1024, height: 1366, ratio: 2, touch: true },
  tabletLandscape: { width: 1366, height: 1024, ratio: 2, touch: true },
};
// Sets the tab's screen (its size, pixel ratio and touch).
async function setScreen(page, s) {
  await page.send('Emulation.setDeviceMetricsOverride', {
    width: s.width, height: s.height, deviceScaleFactor: s.ratio, mobile: !!s.touch,
    screenWidth: s.width, screenHeight: s.height,
  });
  await page.send('Emulation.setTouchEmulationEnabled', s.touch ? { enabled: true, maxTouchPoints: 5 }
                                                                 : { enabled: false });
}
// A new tab on a screen, at url, waiting for the first title picture.
async function openGame(browser, url, screen = SCREENS.desktop) {
  const page = await browser.newPage('about:blank');
  await setScreen(page, screen);
  await page.navigate(url);
  await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
  return page;
}

// The middle of an element of the page, in CSS pixels.
async function middleOf(page, id) {
  return page.evaluate(`(() => { const b = document.getElementById(${JSON.stringify(id)})
    .getBoundingClientRect(); return {x: b.left + b.width / 2, y: b.top + b.height / 2,
    w: b.width, h: b.height}; })()`);
}
// Touches: each point {x, y, id}; all that are down, at every change.
async function touches(page, type, points) {
  await page.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}
async function tap(page, at, holdMs = 60) {
  await touches(page, 'touchStart', [{ x: at.x, y: at.y, id: 1 }]);
  await sleep(holdMs);
  await touches(page, 'touchEnd', []);
}

// --- the picture on the screen ---------------------------------------------------------------
// The canvas's picture as the screen shows it, in the picture's own 626 x 448 pixels: each
// picture pixel read at the middle of the device pixels it covers (at any scale of at least
// 1, whole or not). Where the browser puts a canvas placed at a fraction of a CSS pixel is its
// own affair: at the device pixels the page asked for, within one of them, or (Chromium's
// emulated pixel ratios) with its edges at whole CSS pixels. The comparisons read the picture
// each of these ways and take the reading that fits best. `masked` marks the
// picture pixels under the page's own elements (its buttons, controls, layers), which the
// comparisons leave out. A picture shrunk below its own size is read at its nearest pixel
// (`shrunk`: compared with a neighbour's leeway).
const OVERLAYS = ['bar', 'start', 'stick', 'fire', 'speed', 'message'];
function sample(shot, p, dx, dy) {
  const rgba = Buffer.alloc(WIDTH * HEIGHT * 4);
  for (let y = 0; y < HEIGHT; y++) {
    const sy = Math.max(0, Math.min(shot.height - 1, p.y + dy + Math.floor((y + 0.5) * p.h / HEIGHT)));
    for (let x = 0; x < WIDTH; x++) {
      const sx = Math.max(0, Math.min(shot.width - 1, p.x + dx + Math.floor((x + 0.5) * p.w / WIDTH)));
      shot.rgba.copy(rgba, (y * WIDTH + x) * 4, (sy * shot.width + sx) * 4, (sy * shot.width + sx) * 4 + 4);
    }
  }
  return rgba;
}
async function canvasPicture(page) {
  const info = await page.evaluate(`(() => {
    const over = ${JSON.stringify(OVERLAYS)}.map((id) => document.getElementById(id))
      .filter((e) => e && getComputedStyle(e).visibility !== 'hidden' &&
                     getComputedStyle(e).opacity !== '0')
      .map((e) => e.getBoundingClientRect().toJSON()).filter((r) => r.width > 0 && r.height > 0);
    const b = canvas.getBoundingClientRect();
    return {place: zanthorPage.place, ratio: devicePixelRatio, over,
            css: {left: b.left, top: b.top, right: b.right, bottom: b.bottom}};
  })()`);
  const shot = decodePng(await page.screenshot());
  const p = info.place;
  const r = info.ratio, c = info.css;
  const snapped = { x: Math.round(c.left) * r, y: Math.round(c.top) * r,
                    w: (Math.round(c.right) - Math.round(c.left)) * r, h: (Math.round(c.bottom) - Math.round(c.top)) * r };
  const out = { width: WIDTH, height: HEIGHT, rgba: sample(shot, p, 0, 0), shot,
                masked: new Uint8Array(WIDTH * HEIGHT), shrunk: p.w < WIDTH, place: p, info,
                places: snapped.x === p.x && snapped.w === p.w && snapped.y === p.y && snapped.h === p.h
                  ? [p] : [p, snapped] };
  // The overlays, in picture pixels, a pixel wider all round.
  const toPicture = (v, along) => (v * info.ratio - (along === 'x' ? p.x : p.y)) * WIDTH / p.w;
  for (const r of info.over) {
    const x0 = Math.max(0, Math.floor(toPicture(r.x, 'x')) - 1);
    const x1 = Math.min(WIDTH, Math.ceil(toPicture(r.x + r.width, 'x')) + 1);
    const y0 = Math.max(0, Math.floor(toPicture(r.y, 'y')) - 1);
    const y1 = Math.min(HEIGHT, Math.ceil(toPicture(r.y + r.height, 'y')) + 1);
    for (let y = y0; y < y1; y++) out.masked.fill(1, y * WIDTH + x0, y * WIDTH + Math.max(x0, x1));
  }
  return out;
}
// A picture file of the Linux build (its window: 640 x 480, the frame included) as the
// canvas's picture (its top left 626 x 448).
function linuxPicture(file) {
  return crop(decodePng(fs.readFileSync(file)), 0, 0, WIDTH, HEIGHT);
}
// How many picture pixels of `shown` (from canvasPicture) differ from `expected`, leaving out
// the masked ones and the boxes in `leave` ({x, y, w, h}); the first one's place.
function pictureDifference(shown, expected, leave = []) {
  if (!shown.shot) return differenceOf(shown, shown.rgba, expected, leave);
  let best = null;
  for (const place of shown.places) {
    for (const [dx, dy] of [[0, 0], [1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [-1, -1], [1, -1], [-1, 1]]) {
      const rgba = place === shown.place && !dx && !dy ? shown.rgba : sample(shown.shot, place, dx, dy);
      const d = differenceOf(shown, rgba, expected, leave);
      if (!best || d.count < best.count) best = d;
      if (d.count === 0) return d;
    }
  }
  return best;
}
function differenceOf(shown, rgba, expected, leave) {
  // (A shrunk picture's pixel beside a box left out may show the box's own.)
  const m = shown.shrunk ? 1 : 0;
  const masked = shown.masked || new Uint8Array(WIDTH * HEIGHT);
  const left = (x, y) => masked[y * WIDTH + x] ||
    leave.some((b) => x >= b.x - m && x < b.x + b.w + m && y >= b.y - m && y < b.y + b.h + m);
  const same = (o, x, y) => expected.rgba[o] === rgba[(y * WIDTH + x) * 4] &&
    expected.rgba[o + 1] === rgba[(y * WIDTH + x) * 4 + 1] &&
    expected.rgba[o + 2] === rgba[(y * WIDTH + x) * 4 + 2];
  let count = 0, first = null, compared = 0;
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      if (left(x, y)) continue;
      compared++;
      let ok = same((y * WIDTH + x) * 4, x, y);
      if (!ok && shown.shrunk) {
        // A shrunk picture shows one of the pixels around each place.
        for (let dy = -1; dy <= 1 && !ok; dy++) {
          for (let dx = -1; dx <= 1 && !ok; dx++) {
            const ex = x + dx, ey = y + dy;
            if (ex >= 0 && ey >= 0 && ex < WIDTH && ey < HEIGHT) ok = same((ey * WIDTH + ex) * 4, x, y);
          }
        }
      }
      if (!ok) {
        count++;
        if (!first) first = `(${x}, ${y})`;
      }
    }
  }
  return { count, first, compared };
}
// Whether a picture holds enough to compare: not all black.
function lit(p) {
  let n = 0;
  for (let i = 0; i < p.rgba.length; i += 4) if (p.rgba[i] | p.rgba[i + 1] | p.rgba[i + 2]) n++;
  return n;
}

// Holds the game still: its program runs between the browser's tasks, waking from each sleep
// (a frame's wait, its turn after each picture) by a timer; while held, those timers wait.
// The page itself goes on (its resizing, its layers), and shows whatever it shows of the
// picture the game last drew. thaw() lets the game go on from there.
async function freeze(page) {
  await page.evaluate(`(() => {
    if (!window.zanthorHeld) {
      const timer = window.setTimeout.bind(window);
      window.zanthorHeld = {on: false, waiting: [], timer};
      window.setTimeout = (f, ms, ...more) => {
        if (!zanthorHeld.on) return timer(f, ms, ...more);
        zanthorHeld.waiting.push(() => f(...more));
        return 0;
      };
    }
    zanthorHeld.on = true;
  })()`);
  // The game's next sleep comes within a frame.
  await sleep(120);
}
async function thaw(page) {
  await page.evaluate(`(() => { zanthorHeld.on = false;
    for (const f of zanthorHeld.waiting.splice(0)) zanthorHeld.timer(f, 0); })()`);
}
// The picture shown now and the game's step it belongs to, the game held still: that step's,
// or, when the game was held after its next frame went on the screen and before that step
// ended, the next one's. {picture, steps: [s, s + 1]}
async function steppedPicture(page, held = false) {
  if (!held) await freeze(page);
  const before = await page.evaluate('zanthorPage.steps');
  const picture = await canvasPicture(page);
  const after = await page.evaluate('zanthorPage.steps');
  if (!held) await thaw(page);
  if (before !== after) throw new Error('the game was not held still');
  return { picture, steps: [before, before + 1] };
}

// --- the Linux build, playing a session's keys again ----------------------------------------
// Plays `keys` (a key script) headless in a folder of the game's files (DATA), from the
// record `record` ({speed, highScore}, or none), with screenshots after `shots`: its trace
// (as objects) and its pictures by step.
const DATA_FILES = ['vorx.bmp', 'vorxm.bmp', 'back.bmp', 'black.bmp', 'Extend.wav', 'bomb.wav',
  'shot.wav', 'soul.wav', 'bgm.mid'];
let linuxRuns = 0;
function linuxPlays({ keys, record = null, shots = [], work }) {
  const dir = path.join(work, `linux-${++linuxRuns}`);
  fs.mkdirSync(dir, { recursive: true });
  for (const f of DATA_FILES) fs.copyFileSync(path.join(args.data, f), path.join(dir, f));
  if (record) {
    const bytes = Buffer.alloc(8);
    bytes.writeInt32LE(record.speed, 0);
    bytes.writeInt32LE(record.highScore, 4);
    fs.writeFileSync(path.join(dir, 'vorx.dat'), bytes);
  }
  fs.writeFileSync(path.join(dir, 'keys'), keys);
  const steps = [...new Set(shots.filter((s) => s >= 1))];
  const argv = ['--headless', '--folder', dir, '--input', path.join(dir, 'keys'), '--trace', path.join(dir, 'trace')];
  for (const s of steps) argv.push('--screenshot', `${s}:${path.join(dir, `${s}.png`)}`);
  const r = spawnSync(args.native, argv, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`the Linux build played the keys with status ${r.status}: ${r.stderr}`);
  const trace = fs.readFileSync(path.join(dir, 'trace'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const pictures = new Map();
  for (const s of steps) {
    const file = path.join(dir, `${s}.png`);
    if (fs.existsSync(file)) pictures.set(s, linuxPicture(file));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return { trace, pictures };
}
// The keys a key script holds at each step (1-based): an array of masks.
function keysByStep(script) {
  const out = [0];
  for (const line of script.split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/).filter(Boolean);
    if (!words.length) continue;
    const keys = words.slice(1).reduce((m, k) => m | KEY[k], 0);
    for (let i = 0; i < Number(words[0]); i++) out.push(keys);
  }
  return out;
}
const hash = (p) => crypto.createHash('sha1').update(p.rgba).digest('hex');

module.exports = {
  WIDTH, HEIGHT, KEY, SCREENS, args, pass, fail, check, note, run, serve, setScreen, openGame,
  middleOf, touches, tap, canvasPicture, linuxPicture, pictureDifference, lit,
  freeze, thaw, steppedPicture, linuxPlays, keysByStep, hash, sleep,
};
