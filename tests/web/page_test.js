// The page in headless Chromium, as a player meets it (run by web_test.sh):
//   - it loads with no console error, its title is "ZANTHOR", and the title shows (how soon
//     is bench/web_budget.js's); the canvas sits at a whole scale, black around it, without
//     scrollbars;
//   - the title as the page shows it, and the game's own screenshot (the button's PNG), are
//     the Linux build's headless screenshot of the title, pixel for pixel;
//   - the sound is suspended before the first gesture and runs after it;
//   - Ctrl starts a game, and a held arrow moves the ship off its place;
//   - the arrows, Ctrl and Esc never reach the browser, and F12 never reaches the game; Esc
//     saves the record, and the page says so;
//   - the record (a speed typed into the speed box) survives a reload;
//   - two tabs share it: a save keeps the higher high score another tab saved meanwhile, and
//     waits for another tab's save in progress, a second at most;
//   - ?input= replays a key script to the Linux build's trace, byte for byte, and refuses an
//     address of another site.
// Usage: node page_test.js --url URL --work DIR --title PNG --replay-trace FILE --replay-folder DIR
//          --ship-start PNG --ship-moved PNG
'use strict';

const fs = require('fs');
const path = require('path');
const { launch, sleep } = require('./cdp.js');
const { decodePng, crop, difference } = require('./png.js');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const WIDTH = 626, HEIGHT = 448;

let failed = false;
const pass = (what) => console.log(`ok: ${what}`);
const fail = (what) => {
  console.log(`FAIL: ${what}`);
  failed = true;
};
const check = (ok, what, why) => (ok ? pass(what) : fail(why ? `${what}: ${why}` : what));

// The canvas's picture in a screenshot of the page, at its scale (CSS pixels are device
// pixels here), shrunk back to the picture's own pixels.
async function canvasPicture(page) {
  const r = await page.evaluate(`(() => { const b = canvas.getBoundingClientRect();
    return {x: b.left, y: b.top, w: b.width, h: b.height, scale: zanthorPage.scale}; })()`);
  const shot = decodePng(await page.screenshot());
  const whole = crop(shot, Math.round(r.x), Math.round(r.y), Math.round(r.w), Math.round(r.h));
  if (r.scale === 1) return whole;
  const small = { width: WIDTH, height: HEIGHT, rgba: Buffer.alloc(WIDTH * HEIGHT * 4) };
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      whole.rgba.copy(small.rgba, (y * WIDTH + x) * 4, ((y * r.scale) * whole.width + x * r.scale) * 4,
                      ((y * r.scale) * whole.width + x * r.scale) * 4 + 4);
    }
  }
  return small;
}

// The smallest box around every pixel that differs between two pictures of one size.
function changedBox(a, b) {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const o = (y * a.width + x) * 4;
      if (a.rgba[o] !== b.rgba[o] || a.rgba[o + 1] !== b.rgba[o + 1] || a.rgba[o + 2] !== b.rgba[o + 2]) {
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
      }
    }
  }
  if (x1 < 0) throw new Error('the two pictures of the ship are the same');
  return { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}

async function main() {
  const work = args.work;
  // The headless screenshot is the window's 640 x 480, its frame included; what the window
  // shows inside the frame, the canvas's picture, is its top left 626 x 448.
  const title = crop(decodePng(fs.readFileSync(args.title)), 0, 0, WIDTH, HEIGHT);
  const browser = await launch({ userDataDir: path.join(work, 'browser'), width: 800, height: 600 });
  try {
    // --- loading, the title, its picture ---
    const page = await browser.newPage(args.url);
    await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
    await page.waitFor('zanthorPage.audioState() !== "none"', 10000);
    const first = await page.evaluate('zanthorPage.firstFrameMs');
    console.log(`note: the first title picture ${Math.round(first)} ms after the page began loading`);
    check(await page.evaluate('document.title') === 'ZANTHOR', 'the page is titled ZANTHOR');
    const layout = await page.evaluate(`(() => { const b = canvas.getBoundingClientRect();
      return {w: b.width, h: b.height, scale: zanthorPage.scale,
              scrolls: document.documentElement.scrollWidth > innerWidth ||
                       document.documentElement.scrollHeight > innerHeight,
              background: getComputedStyle(document.body).backgroundColor,
              rendering: getComputedStyle(canvas).imageRendering,
              icon: !!document.querySelector('link[rel=icon]')}; })()`);
    check(layout.w === WIDTH * layout.scale && layout.h === HEIGHT * layout.scale && layout.scale >= 1 &&
          !layout.scrolls && layout.background === 'rgb(0, 0, 0)' && layout.rendering === 'pixelated' &&
          layout.icon, 'the canvas at a whole scale, black around it, no scrollbars, an icon',
          JSON.stringify(layout));
    // The title blinks: among its pictures over two seconds, one is the Linux build's.
    const best = async (picture) => {
      let least = null;
      for (let i = 0; i < 16; i++) {
        const d = difference(await picture(), title);
        if (!least || d.count < least.count) least = d;
        if (d.count === 0) break;
        await sleep(150);
      }
      return least;
    };
    // The speed box (57 x 18 at 0, 168) is, in a window, the platform's own edit field drawn
    // over the picture (its frame and text as an edit field has them), as on the desktop; the
    // headless screenshot and F12 have the game's own picture of the control there.
    const SPEED_BOX = { x: 0, y: 168, w: 57, h: 18 };
    const withoutSpeedBox = (p) => {
      const out = { width: p.width, height: p.height, rgba: Buffer.from(p.rgba) };
      for (let y = SPEED_BOX.y; y < SPEED_BOX.y + SPEED_BOX.h; y++) {
        out.rgba.fill(0, (y * p.width + SPEED_BOX.x) * 4, (y * p.width + SPEED_BOX.x + SPEED_BOX.w) * 4);
      }
      return out;
    };
    const titleBare = withoutSpeedBox(title);
    let least = null;
    for (let i = 0; i < 16; i++) {
      const d = difference(withoutSpeedBox(await canvasPicture(page)), titleBare);
      if (!least || d.count < least.count) least = d;
      if (d.count === 0) break;
      await sleep(150);
    }
    check(least.count === 0, 'the title on the page is the Linux build\'s title screenshot, pixel for pixel ' +
          'but for the speed box\'s edit field', `${least.count} pixels differ, the first at ${least.first}`);
    let d;
    d = await best(async () => decodePng(Buffer.from(
      await page.evaluate('zanthorPage.screenshot().then((b) => Array.from(b))'))));
    check(d.count === 0, 'the screenshot button\'s PNG is the Linux build\'s title screenshot',
          `${d.count} pixels differ, the first at ${d.first}`);

    // --- the sound ---
    check(await page.evaluate('zanthorPage.audioState()') === 'suspended',
          'the sound waits for a gesture', await page.evaluate('zanthorPage.audioState()'));
    await page.click(4, 4);  // on the black around the canvas
    const running = await page.waitFor('zanthorPage.audioState() === "running"', 5000).catch(() => false);
    check(running, 'the first click starts the sound', await page.evaluate('zanthorPage.audioState()'));

    // --- a game: Ctrl starts it, an arrow moves the ship ---
    // What the browser would do with each key the page saw (the listener comes after the
    // page's and SDL's own).
    await page.evaluate(`window.keysSeen = [];
      addEventListener('keydown', (e) => keysSeen.push([e.key, e.defaultPrevented]))`);
    await page.press('Control', 80);
    await page.waitFor('true', 10);
    await sleep(1500);  // the round's "get ready"
    const before = await canvasPicture(page);
    check(difference(before, title).count > 0, 'Ctrl starts a game');
    // The ship starts where the Linux build has it: its box is where the Linux build's
    // picture of a round's start and the same with the ship a few frames to the left differ.
    const native = decodePng(fs.readFileSync(args['ship-start']));
    const box = changedBox(native, decodePng(fs.readFileSync(args['ship-moved'])));
    const at = (p) => crop(p, box.x, box.y, box.w, box.h);
    d = difference(at(before), at(native));
    check(d.count === 0, 'the ship stands where the Linux build starts it', `${d.count} pixels differ`);
    await page.keyDown('ArrowLeft');
    await sleep(600);
    await page.keyUp('ArrowLeft');
    const after = await canvasPicture(page);
    d = difference(at(after), at(before));
    check(d.count > 0, 'a held arrow moves the ship off its place');
    const seen = await page.evaluate('keysSeen');
    check(seen.length >= 2 && seen.every(([, prevented]) => prevented),
          'Ctrl and the arrows never reach the browser', JSON.stringify(seen));
    // F12 is the browser's: the page lets it be and the game never sees it (it would write a
    // screenshot into /screenshots).
    await page.press('F12', 30);
    await sleep(200);
    const shots = await page.evaluate('Module.FS.readdir("/screenshots").length');
    check(shots === 2, 'F12 stays the browser\'s: the game saves no screenshot', `${shots - 2} made`);

    // --- Esc saves and ends the session; the record survives a reload ---
    await page.press('Escape', 80);
    await page.waitFor('zanthorPage.saved', 10000);
    const escaped = await page.evaluate('keysSeen.filter(([key]) => key === "Escape")');
    check(escaped.length === 1 && escaped[0][1], 'Esc never reaches the browser', JSON.stringify(escaped));
    const said = await page.evaluate('document.getElementById("message").textContent');
    check(/saved/i.test(said), 'Esc saves the record and the page says so', said);
    check(page.errors.length === 0, 'no console error on the way', page.errors.join(' | '));
    // The game's messages (standard error: console warnings) say nothing is missing: the
    // fonts, the pictures, the sound device.
    const said_by_game = page.messages.filter((m) => m.text.startsWith('zanthor:')).map((m) => m.text);
    check(said_by_game.length === 0, 'the game has nothing to complain of', said_by_game.join(' | '));

    // The speed box: Tab into it, type 7, Tab out, Esc; after a reload the record holds 7.
    await page.reload();
    await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
    await sleep(300);
    await page.press('Tab', 50);
    await sleep(100);
    await page.press('7', 50);
    await sleep(100);
    await page.press('Tab', 50);
    await sleep(100);
    await page.press('Escape', 80);
    await page.waitFor('zanthorPage.saved', 10000);
    const saved = await page.evaluate('zanthorPage.record()');
    await page.reload();
    await page.waitFor('zanthorPage.ready', 30000);
    const kept = await page.evaluate('zanthorPage.record()');
    check(saved && saved.speed === 7 && kept && kept.speed === 7,
          'the record (a speed of 7) survives a reload', `${JSON.stringify(saved)} then ${JSON.stringify(kept)}`);
    check(page.errors.length === 0, 'no console error after the reloads', page.errors.join(' | '));

    // --- two tabs share the record ---
    // Each tab reads the browser's storage as it starts; every save reads it again and keeps
    // the higher high score of what it holds now and the tab's own (the speed is the saver's),
    // as two copies of the game on the desktop do, and another tab's save in progress is
    // waited for, a second at most. A tab's save as the storage sees it: the record's 8 bytes
    // in the file, then its flush to IndexedDB, under the hold the game's saves take.
    const store = (speed, highScore) => `(async () => {
        const bytes = new Uint8Array(8), view = new DataView(bytes.buffer);
        view.setInt32(0, ${speed}, true);
        view.setInt32(4, ${highScore}, true);
        Module.FS.writeFile('/persist/zanthor/vorx.dat', bytes);
        await new Promise((done, failed) => Module.FS.syncfs(false, (e) => (e ? failed(e) : done())));
      })()`;
    // Holds the storage as a save does, for holdMs; stores the record first when asked. Its
    // promise is had once the hold is.
    const hold = (holdMs, speed, highScore) => `new Promise((had) => {
        navigator.locks.request('zanthor-record', async () => {
          had(true);
          await new Promise((r) => setTimeout(r, ${holdMs}));
          ${speed === undefined ? '' : `await ${store(speed, highScore)};`}
        });
      })`;
    // A tab as a player meets it: the title shown, and a click that starts its sound.
    const started = async (tab) => {
      await tab.waitFor('zanthorPage.firstFrameMs !== null', 30000);
      await tab.click(4, 4);
      await tab.waitFor('zanthorPage.audioState() === "running"', 5000).catch(() => false);
      await sleep(300);
      return tab;
    };
    const recordIn = async (what) => {
      const tab = await started(await browser.newPage(args.url));
      const record = await tab.evaluate('zanthorPage.record()');
      await tab.close();
      check(record && record.speed === what.speed && record.highScore === what.highScore,
            what.says, `${JSON.stringify(record)}, not ${JSON.stringify(what)}`);
    };
    const tabA = await started(await browser.newPage(args.url));
    const tabB = await started(await browser.newPage(args.url));
    // Both read a speed of 7 and no high score; tab A's game then saves a high score of 4321.
    await tabA.evaluate(store(7, 4321));
    // Tab B, which read the storage before that, saves a speed of 3.
    for (const key of ['Tab', '3', 'Tab', 'Escape']) {
      await tabB.press(key, 50);
      await sleep(100);
    }
    await tabB.waitFor('zanthorPage.saved', 10000);
    check(/saved/i.test(await tabB.evaluate('document.getElementById("message").textContent')),
          'the second tab says its record is saved');
    await recordIn({ speed: 3, highScore: 4321,
                     says: 'a tab\'s save keeps the higher high score another tab saved after it started' });
    // Another tab's save in progress (it stores 5000 half a second into its hold) is waited
    // for: tab A's Esc saves what that left, with tab A's speed.
    const tabC = await started(await browser.newPage(args.url));
    await tabC.evaluate(hold(500, 9, 5000));
    await tabA.press('Escape', 80);
    await tabA.waitFor('zanthorPage.saved', 15000);
    await recordIn({ speed: 7, highScore: 5000,
                     says: 'a save waits for another tab\'s save in progress and keeps what it stored' });
    // A tab that keeps the storage far longer than a save (20 s) keeps no other tab waiting
    // for more than a moment: tab C's save (it read a speed of 3) goes on without the hold.
    const tabD = await started(await browser.newPage(args.url));
    await tabD.evaluate(hold(20000));
    const waited = Date.now();
    await tabC.press('Escape', 80);
    await tabC.waitFor('zanthorPage.saved', 15000).catch(() => false);
    const took = Date.now() - waited;
    const inTabC = await tabC.evaluate('zanthorPage.saved && zanthorPage.record()');
    check(inTabC && inTabC.speed === 3 && inTabC.highScore === 5000 && took < 15000,
          'a tab that holds the storage too long keeps another\'s save waiting only a moment',
          `${JSON.stringify(inTabC)} after ${took} ms`);
    await tabD.close();
    for (const [name, tab] of [['A', tabA], ['B', tabB], ['C', tabC]]) {
      check(tab.errors.length === 0, `no console error in tab ${name}`, tab.errors.join(' | '));
      await tab.close();
    }

    // --- a replay from the address ---
    const replay = await browser.newPage(new URL('?input=work/replay.keys', args.url).href);
    await replay.waitFor('zanthorPage.done', 60000);
    const trace = await replay.evaluate('zanthorPage.trace');
    // The trace names the game's folder in the music's open command: the page's is the
    // package's /zanthor, the Linux run's the folder it played in.
    const expected = fs.readFileSync(args['replay-trace'], 'utf8')
      .split(JSON.stringify(args['replay-folder']).slice(1, -1)).join('/zanthor');
    check(trace === expected, `?input= replays the key script to the Linux build's trace (${expected.split('\n').length - 1} steps)`,
          `${trace ? trace.length : 0} bytes, not ${expected.length}`);
    check(await replay.evaluate('!!document.querySelector("#message a[download]")'),
          'the trace is offered as a download');
    const other = await browser.newPage(new URL('?input=https://example.invalid/x.keys', args.url).href);
    await sleep(300);
    const refused = await other.evaluate('zanthorPage.error');
    check(refused && /relative/.test(refused) && !(await other.evaluate('zanthorPage.ready')),
          'an address of another site is refused', refused);
  } finally {
    await browser.close();
  }
}

main().then(() => process.exit(failed ? 1 : 0), (e) => {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
