// The page in headless Chromium on a desktop's screen, as a player meets it (run by
// web_test.sh):
//   - it loads with no console error, its title is "ZANTHOR" with an icon and a manifest, and
//     the canvas has the size the program's scale rule gives, black around it, without
//     scrollbars;
//   - a layer asks for the gesture that lets the sound play; Ctrl alone (which the browser
//     does not count) is kept from the game, so no round starts silent; a click starts the
//     sound, and whatever the first key, the first round has its sound;
//   - the title as the page shows it, and the game's own screenshot (the button's PNG), are
//     the Linux build's headless screenshot of the title, pixel for pixel; so is the title
//     after every resize, larger and smaller;
//   - Space starts a game; through resizes and fullscreen and back, the round on the screen is,
//     pixel for pixel, the Linux build's picture of the same step when it plays the keys the
//     page recorded; Z fires; the arrows, Ctrl, Space and Esc never reach the browser, F12
//     never reaches the game; Esc in fullscreen leaves it and the game goes on; Esc saves the
//     record, and the page says so;
//   - the record (a speed typed into the speed box) survives a reload;
//   - two tabs share it: a save keeps the higher high score another tab saved meanwhile, and
//     waits for another tab's save in progress, a second at most;
//   - with the site's storage cleared during a session, the page does not say the record was
//     saved, and says why;
//   - ?input= replays a key script to the Linux build's trace, byte for byte, and says how many
//     steps; a bad script's replay shows the game's reason and offers no empty trace; an
//     address of another site is refused.
// Usage: node page_test.js --url URL --work DIR --native ZANTHOR --data DIR --title PNG
//          --replay-trace FILE --replay-folder DIR
'use strict';

const fs = require('fs');
const path = require('path');
const { launch } = require('./cdp.js');
const { decodePng, difference } = require('./png.js');
const S = require('./page_support.js');
const { args, check, note, sleep, WIDTH, HEIGHT, KEY } = S;

// The speed box (57 x 18 at 0, 168) is, in a window, the platform's own edit field drawn
// over the picture (its frame and text as an edit field has them), as on the desktop; the
// headless screenshot and F12 have the game's own picture of the control there.
const SPEED_BOX = { x: 0, y: 168, w: 57, h: 18 };

// The sizes the page is resized to (CSS pixels and ratio), and the picture's place the scale
// rule gives each, in device pixels: whole steps at a ratio of 1, shrunk where not even one
// fits, three times at a ratio of 2 (it fills 92% of the width).
const SIZES = [
  { width: 1300, height: 950, ratio: 1, place: { x: 24, y: 27, w: 1252, h: 896 } },
  { width: 700, height: 520, ratio: 1, place: { x: 37, y: 36, w: 626, h: 448 } },
  { width: 500, height: 400, ratio: 1, place: { x: 0, y: 21, w: 500, h: 357 } },
  { width: 1024, height: 768, ratio: 2, place: { x: 85, y: 96, w: 1878, h: 1344 } },
  { width: 800, height: 600, ratio: 1, place: { x: 87, y: 76, w: 626, h: 448 } },
];
const FULL = { width: 1920, height: 1080, ratio: 1, place: { x: 334, y: 92, w: 1252, h: 896 } };
const samePlace = (a, b) => a && b && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;

async function resize(page, size) {
  await S.setScreen(page, size);
  const ok = await page.waitFor(`(() => { const p = zanthorPage.place; return p && p.x === ${size.place.x} &&
    p.y === ${size.place.y} && p.w === ${size.place.w} && p.h === ${size.place.h}; })()`, 3000).catch(() => false);
  await sleep(120);
  return ok;
}

// The title's pictures blink: among those of about two seconds, the best match.
async function titleDifference(page, title) {
  let least = null;
  for (let i = 0; i < 16; i++) {
    const d = S.pictureDifference(await S.canvasPicture(page), title, [SPEED_BOX]);
    if (!least || d.count < least.count) least = d;
    if (d.count === 0) break;
    await sleep(150);
  }
  return least;
}

async function main() {
  const work = args.work;
  const title = S.linuxPicture(args.title);
  const browser = await launch({ userDataDir: path.join(work, 'browser'), width: 800, height: 600 });
  try {
    // --- the first look ---
    const page = await S.openGame(browser, args.url);
    await page.waitFor('zanthorPage.audioState() !== "none"', 10000);
    note(`the first title picture ${Math.round(await page.evaluate('zanthorPage.firstFrameMs'))} ms after the page began loading`);
    const look = await page.evaluate(`(() => { const b = canvas.getBoundingClientRect();
      return {title: document.title, css: {x: b.left, y: b.top, w: b.width, h: b.height},
              place: zanthorPage.place,
              scrolls: document.documentElement.scrollWidth > innerWidth ||
                       document.documentElement.scrollHeight > innerHeight,
              background: getComputedStyle(document.body).backgroundColor,
              rendering: getComputedStyle(canvas).imageRendering,
              icon: !!document.querySelector('link[rel=icon]'),
              manifest: !!document.querySelector('link[rel=manifest]')}; })()`);
    check(look.title === 'ZANTHOR' && look.icon && look.manifest, 'the page is titled ZANTHOR, with an icon and a manifest');
    check(samePlace(look.place, SIZES[4].place) && look.css.x === 87 && look.css.y === 76 && look.css.w === WIDTH &&
          look.css.h === HEIGHT && !look.scrolls && look.background === 'rgb(0, 0, 0)' && look.rendering === 'pixelated',
          'the canvas where the scale rule puts it (626 x 448 at 87, 76), black around it, no scrollbars',
          JSON.stringify(look));

    // --- the sound: a layer asks for it; Ctrl alone is kept from the game ---
    const layer = () => page.evaluate(`({shown: !document.getElementById('start').hidden,
      says: document.getElementById('start').textContent.replace(/\\s+/g, ' ').trim(),
      round: zanthorPage.inRound, sound: zanthorPage.audioState(), steps: zanthorPage.steps})`);
    const before = await layer();
    check(before.shown && /click, tap or press a key/i.test(before.says) && before.sound === 'suspended',
          'the sound waits for a gesture, and a layer asks for a click, a tap or a key', JSON.stringify(before));
    await page.press('Control', 80);
    await sleep(500);
    const afterCtrl = await layer();
    check(afterCtrl.shown && !afterCtrl.round && afterCtrl.steps === before.steps && afterCtrl.sound === 'suspended' &&
          /space or z/i.test(afterCtrl.says),
          'Ctrl alone (no gesture to the browser) starts no silent round: the layer names Space and Z',
          JSON.stringify(afterCtrl));
    await page.click(4, 4);  // on the black around the canvas
    const running = await page.waitFor('zanthorPage.audioState() === "running"', 5000).catch(() => false);
    check(running && !(await layer()).shown, 'a click starts the sound and the layer goes',
          await page.evaluate('zanthorPage.audioState()'));

    // --- the title, on the screen and from the screenshot button, and after resizes ---
    let d = await titleDifference(page, title);
    check(d.count === 0, 'the title on the page is the Linux build\'s title screenshot, pixel for pixel ' +
          'but for the speed box\'s edit field', `${d.count} pixels differ, the first at ${d.first}`);
    let least = null;
    for (let i = 0; i < 16 && !(least && least.count === 0); i++) {
      const png = decodePng(Buffer.from(await page.evaluate('zanthorPage.screenshot().then((b) => Array.from(b))')));
      const e = difference({ width: WIDTH, height: HEIGHT, rgba: require('./png.js').crop(png, 0, 0, WIDTH, HEIGHT).rgba }, title);
      if (!least || e.count < least.count) least = e;
      await sleep(150);
    }
    check(least.count === 0, 'the screenshot button\'s PNG is the Linux build\'s title screenshot',
          `${least.count} pixels differ, the first at ${least.first}`);
    for (const size of SIZES) {
      const placed = await resize(page, size);
      d = await titleDifference(page, title);
      check(placed && d.count === 0 && d.compared > WIDTH * HEIGHT / 2,
            `resized to ${size.width} x ${size.height} at ${size.ratio}: the picture at ${size.place.w} x ` +
            `${size.place.h} and the whole title shows`,
            `${JSON.stringify(await page.evaluate('zanthorPage.place'))}: ${d.count} of ${d.compared} pixels differ, the first at ${d.first}`);
    }

    // --- a round: Space starts it, through resizes and fullscreen and back ---
    // What the browser would do with each key the page saw (the listener comes after the
    // page's and SDL's own).
    await page.evaluate(`window.keysSeen = [];
      addEventListener('keydown', (e) => keysSeen.push([e.key, e.defaultPrevented]))`);
    const titleLock = await page.evaluate('zanthorPage.wakeLock');
    await page.press(' ', 80);
    const started = await page.waitFor('zanthorPage.inRound', 5000).catch(() => false);
    check(started && await page.evaluate('zanthorPage.audioState()') === 'running', 'Space starts a game, with its sound');
    const awake = await page.waitFor('zanthorPage.wakeLock === "held"', 3000).catch(() => false);
    check(awake && titleLock === 'none', 'the screen is kept on during the round (a wake lock), not on the title',
          `${titleLock} on the title, ${await page.evaluate('zanthorPage.wakeLock')} in the round`);
    await sleep(1200);
    // Each time the game is held still, the picture before and after the change of size: the
    // same, the whole of it (not only what the game draws later), and the Linux build's.
    const captures = [];
    const capture = async (what, change) => {
      await S.freeze(page);
      const before = await S.steppedPicture(page, true);
      if (change) await change();
      const after = await S.steppedPicture(page, true);
      await S.thaw(page);
      captures.push({ what, ...after, before: before.picture });
    };
    await capture('the round at 800 x 600');
    for (const size of [SIZES[0], SIZES[2], SIZES[3], SIZES[4]]) {
      await capture(`resized to ${size.width} x ${size.height} at ${size.ratio}`, async () => {
        if (!(await resize(page, size))) S.fail(`the round's picture is not placed for ${size.width} x ${size.height}`);
      });
    }
    // Fullscreen by the button: headless Chromium keeps its window's size, so the test gives
    // the page the screen's size as a window filling it would have.
    await capture('in fullscreen (1920 x 1080)', async () => {
      const button = await S.middleOf(page, 'fullscreen');
      await page.click(button.x, button.y);
      const full = await page.waitFor('!!document.fullscreenElement', 3000).catch(() => false);
      check(full, 'the Fullscreen button asks the browser for fullscreen');
      await resize(page, FULL);
    });
    await capture('back from fullscreen', async () => {
      await page.press('Escape', 60);
      const left = await page.waitFor('!document.fullscreenElement', 3000).catch(() => false);
      await resize(page, SIZES[4]);
      check(left && !(await page.evaluate('zanthorPage.done')), 'Esc in fullscreen leaves it, and the game goes on');
    });
    // The keys: an arrow moves the ship, Z fires.
    await page.keyDown('ArrowLeft');
    await sleep(400);
    await page.keyUp('ArrowLeft');
    const zFrom = await page.evaluate('zanthorPage.steps');
    await page.press('z', 120);
    const zTo = await page.evaluate('zanthorPage.steps');
    await sleep(300);
    await capture('after the ship moved and fired');
    await sleep(200);
    // F12 is the browser's: the page lets it be and the game never sees it (it would write a
    // screenshot into /screenshots).
    const shotsBefore = await page.evaluate('Module.FS.readdir("/screenshots").length');
    await page.press('F12', 30);
    await sleep(200);
    const shotsAfter = await page.evaluate('Module.FS.readdir("/screenshots").length');
    check(shotsAfter === shotsBefore, 'F12 stays the browser\'s: the game saves no screenshot', `${shotsAfter - shotsBefore} made`);

    // --- Esc saves and ends the session ---
    await page.press('Escape', 80);
    await page.waitFor('zanthorPage.done && zanthorPage.recordNote === null && zanthorPage.saved', 10000);
    const seen = await page.evaluate('keysSeen');
    check(seen.some(([k]) => k === 'ArrowLeft') && seen.some(([k]) => k === 'z') && seen.some(([k]) => k === ' ') &&
          seen.filter(([k]) => k !== 'z' && k !== 'F12').every(([, prevented]) => prevented),
          'the arrows, Space and Esc never reach the browser', JSON.stringify(seen));
    const said = await page.evaluate('document.getElementById("message").textContent');
    check(/record saved/i.test(said), 'Esc saves the record and the page says so', said);
    check(await page.evaluate('zanthorPage.wakeLock') === 'none', 'the session over, the screen may sleep again');

    // The page's session played again by the Linux build from the keys it recorded: the
    // round on the screen after each resize is the Linux build's picture of the same step.
    const keys = await page.evaluate('zanthorPage.sessionKeys()');
    const steps = await page.evaluate('zanthorPage.steps');
    const shots = new Set([steps]);
    for (const c of captures) c.steps.forEach((s) => shots.add(s));
    const linux = S.linuxPlays({ keys, shots: [...shots], work });
    check(linux.trace.length === steps && linux.trace[linux.trace.length - 1].kind === 'quit',
          `the page's keys (${steps} steps) play to the end on Linux`, `${linux.trace.length} steps`);
    for (const c of captures) {
      const same = (picture, step) => linux.pictures.has(step) &&
        S.pictureDifference(picture, linux.pictures.get(step)).count === 0;
      const match = c.steps.find((step) => same(c.picture, step) && same(c.before, step));
      const d0 = linux.pictures.has(c.steps[0]) ? S.pictureDifference(c.picture, linux.pictures.get(c.steps[0])) : null;
      check(match !== undefined && S.lit(c.picture) > 10000,
            `${c.what}: the whole round shows as before, the Linux build's picture of step ${match}`,
            d0 ? `${d0.count} of ${d0.compared} pixels differ from step ${c.steps[0]}, the first at ${d0.first}` : 'no picture');
    }
    const end = await S.canvasPicture(page);
    d = S.pictureDifference(end, linux.pictures.get(steps));
    check(d.count === 0, 'the last picture, the ship where it went, is the Linux build\'s', `${d.count} pixels differ`);
    const held = S.keysByStep(keys);
    const fired = linux.trace.slice(zFrom, zTo + 1).some((t) => t.KeyFire === 1);
    check(held.slice(zFrom + 1, zTo + 2).some((k) => k & KEY.ctrl) && fired, 'Z fires, as Ctrl does',
          `steps ${zFrom + 1} to ${zTo + 1}`);
    check(page.errors.length === 0, 'no console error on the way', page.errors.join(' | '));
    const complaints = page.messages.filter((m) => m.text.startsWith('zanthor:')).map((m) => m.text);
    check(complaints.length === 0, 'the game has nothing to complain of', complaints.join(' | '));

    // --- the record: a speed typed into the speed box survives a reload ---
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
    await page.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000);
    const saved = await page.evaluate('zanthorPage.record()');
    await page.reload();
    await page.waitFor('zanthorPage.ready', 30000);
    const kept = await page.evaluate('zanthorPage.record()');
    check(saved && saved.speed === 7 && kept && kept.speed === 7,
          'the record (a speed of 7) survives a reload', `${JSON.stringify(saved)} then ${JSON.stringify(kept)}`);
    check(page.errors.length === 0, 'no console error after the reloads', page.errors.join(' | '));
    await page.close();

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
    const startedTab = async (tab) => {
      await tab.waitFor('zanthorPage.firstFrameMs !== null', 30000);
      await tab.click(4, 4);
      await tab.waitFor('zanthorPage.audioState() === "running"', 5000).catch(() => false);
      await sleep(300);
      return tab;
    };
    const recordIn = async (what) => {
      const tab = await startedTab(await browser.newPage(args.url));
      const record = await tab.evaluate('zanthorPage.record()');
      await tab.close();
      check(
          record && record.speed === what.speed && record.highScore === what.highScore, what.says,
          `${JSON.stringify(record)}, not ${JSON.stringify(what)}`);
    };
    const tabA = await startedTab(await browser.newPage(args.url));
    const tabB = await startedTab(await browser.newPage(args.url));
    // Both read a speed of 7 and no high score; tab A's game then saves a high score of 4321.
    await tabA.evaluate(store(7, 4321));
    // Tab B, which read the storage before that, saves a speed of 3.
    for (const key of ['Tab', '3', 'Tab', 'Escape']) {
      await tabB.press(key, 50);
      await sleep(100);
    }
    await tabB.waitFor('zanthorPage.saved', 10000);
    check(
        /saved/i.test(await tabB.evaluate('document.getElementById("message").textContent')),
        'the second tab says its record is saved');
    await recordIn({
      speed: 3,
      highScore: 4321,
      says: 'a tab\'s save keeps the higher high score another tab saved after it started'
    });
    // Another tab's save in progress (it stores 5000 half a second into its hold) is waited
    // for: tab A's Esc saves what that left, with tab A's speed.
    const tabC = await startedTab(await browser.newPage(args.url));
    await tabC.evaluate(hold(500, 9, 5000));
    await tabA.press('Escape', 80);
    await tabA.waitFor('zanthorPage.saved', 15000);
    await recordIn({
      speed: 7,
      highScore: 5000,
      says: 'a save waits for another tab\'s save in progress and keeps what it stored'
    });
    // A tab that keeps the storage far longer than a save (20 s) keeps no other tab waiting
    // for more than a moment: tab C's save (it read a speed of 3) goes on without the hold.
    const tabD = await startedTab(await browser.newPage(args.url));
    await tabD.evaluate(hold(20000));
    const waited = Date.now();
    await tabC.press('Escape', 80);
    await tabC.waitFor('zanthorPage.saved', 15000).catch(() => false);
    const took = Date.now() - waited;
    const inTabC = await tabC.evaluate('zanthorPage.saved && zanthorPage.record()');
    check(
        inTabC && inTabC.speed === 3 && inTabC.highScore === 5000 && took < 15000,
        'a tab that holds the storage too long keeps another\'s save waiting only a moment',
        `${JSON.stringify(inTabC)} after ${took} ms`);
    await tabD.close();
    for (const [name, tab] of [['A', tabA], ['B', tabB], ['C', tabC]]) {
      check(tab.errors.length === 0, `no console error in tab ${name}`, tab.errors.join(' | '));
      await tab.close();
    }

    // --- whatever the first key, the first round has its sound ---
    const FIRST = ['Control', ' ', 'z', 'ArrowLeft', 'Enter', 'a', 'Tab', 'click'];
    const silent = [];
    for (const first of FIRST) {
      const tab = await S.openGame(browser, args.url);
      await sleep(300);
      if (first === 'click') await tab.click(4, 4);
      else await tab.press(first, 60);
      await sleep(100);
      if (first !== ' ' && first !== 'z') await tab.press('Control', 60);
      await sleep(300);
      if (first === 'Control') {
        // Still the layer: the player reads it and presses Space.
        if (await tab.evaluate('zanthorPage.inRound')) silent.push('Control: a round started');
        await tab.press(' ', 60);
      }
      const round = await tab.waitFor('zanthorPage.inRound', 5000).catch(() => false);
      const state = await tab.evaluate('zanthorPage.audioState()');
      if (!round || state !== 'running') silent.push(`${first}: ${round ? state : 'no round'}`);
      await tab.close();
    }
    check(silent.length === 0, `the first round has its sound, whatever the first key (${FIRST.join(', ')})`,
          silent.join('; '));

    // --- the site's storage cleared during a session: no "Record saved" ---
    const cleared = await S.openGame(browser, args.url);
    await sleep(300);
    await cleared.press('Tab', 50);
    await cleared.press('3', 50);
    await cleared.press('Tab', 50);
    await cleared.send('Storage.clearDataForOrigin', { origin: new URL(args.url).origin, storageTypes: 'indexeddb' });
    await sleep(200);
    await cleared.press('Escape', 80);
    await cleared.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000);
    const lost = await cleared.evaluate(`({saved: zanthorPage.saved, note: zanthorPage.recordNote,
      says: document.getElementById("message").textContent})`);
    check(!lost.saved && /could not be kept/i.test(lost.says) && !/record saved/i.test(lost.says) && /storage/.test(lost.note),
          'with the site\'s storage cleared during the session, the page says the record could not be kept, and why',
          JSON.stringify(lost));
    await cleared.close();
    const again = await S.openGame(browser, args.url);
    await sleep(300);
    const none = await again.evaluate('zanthorPage.record()');
    await again.press('Escape', 80);
    await again.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000);
    check(none === null && await again.evaluate('zanthorPage.saved') && await again.evaluate('zanthorPage.record() !== null'),
          'the next session finds no record, and saves its own again', JSON.stringify(none));
    await again.close();

    // --- replays from the address ---
    const replay = await browser.newPage(new URL('?input=work/replay.keys', args.url).href);
    await replay.waitFor('zanthorPage.done', 60000);
    const trace = await replay.evaluate('zanthorPage.trace');
    // The trace names the game's folder in the music's open command: the page's is the
    // package's /zanthor, the Linux run's the folder it played in.
    const expected = fs.readFileSync(args['replay-trace'], 'utf8')
      .split(JSON.stringify(args['replay-folder']).slice(1, -1)).join('/zanthor');
    const lines = expected.split('\n').length - 1;
    check(trace === expected, `?input= replays the key script to the Linux build's trace (${lines} steps)`,
          `${trace ? trace.length : 0} bytes, not ${expected.length}`);
    const done = await replay.evaluate('document.getElementById("message").textContent');
    check(await replay.evaluate('!!document.querySelector("#message a[download]")') &&
          new RegExp(`\\b${lines} steps\\b`).test(done),
          `the trace is offered as a download, and the page counts its ${lines} steps`, done);
    await replay.close();
    const bad = await browser.newPage(new URL('?input=work/bad.keys', args.url).href);
    await bad.waitFor('zanthorPage.done', 30000);
    const badSays = await bad.evaluate(`({status: zanthorPage.status, says: document.getElementById("message").textContent,
      offers: !!document.querySelector("#message a[download]")})`);
    check(badSays.status === 2 && /line 2: unknown key "sideways"/.test(badSays.says) && !badSays.offers,
          'a bad key script\'s replay shows the game\'s reason and offers no empty trace', JSON.stringify(badSays));
    await bad.close();
    const other = await browser.newPage(new URL('?input=https://example.invalid/x.keys', args.url).href);
    await sleep(300);
    const refused = await other.evaluate('zanthorPage.error');
    check(refused && /relative/.test(refused) && !(await other.evaluate('zanthorPage.ready')),
          'an address of another site is refused', refused);
  } finally {
    await browser.close();
  }
}

S.run(main);
