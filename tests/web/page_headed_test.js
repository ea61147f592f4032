// The page in Chromium's own window on a virtual X screen with a window manager (run by
// web_test.sh under Xvfb and openbox): where fullscreen really resizes the window.
//   - the window's title picture is the Linux build's;
//   - in a round, held still: the Fullscreen button fills the screen, and again back; the
//     window resized by the window system, larger and smaller: each time the picture has the
//     size the scale rule gives and the whole round shows as before, the Linux build's
//     picture of the same step when it plays the keys the page recorded.
// Usage: node page_headed_test.js --url URL --work DIR --native ZANTHOR --data DIR --title PNG
//          --screen WxH
'use strict';

const path = require('path');
const { launch } = require('./cdp.js');
const S = require('./page_support.js');
const { args, check, sleep } = S;

const SPEED_BOX = { x: 0, y: 168, w: 57, h: 18 };

async function main() {
  const work = args.work;
  const title = S.linuxPicture(args.title);
  const [screenW, screenH] = args.screen.split('x').map(Number);
  const browser = await launch({ userDataDir: path.join(work, 'browser-headed'), width: 900, height: 700,
                                 headed: true, args: ['--ozone-platform=x11', '--window-position=40,30'] });
  try {
    const page = await browser.newPage(args.url, { metrics: false });
    await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
    const { windowId } = await page.send('Browser.getWindowForTarget');
    await page.click(4, 4);  // lets the sound play
    await sleep(300);
    let least = null;
    for (let i = 0; i < 16 && !(least && least.count === 0); i++) {
      const d = S.pictureDifference(await S.canvasPicture(page), title, [SPEED_BOX]);
      if (!least || d.count < least.count) least = d;
      await sleep(150);
    }
    check(least.count === 0, 'in a real window, the title is the Linux build\'s', `${least.count} pixels differ`);

    await page.press(' ', 60);
    await page.waitFor('zanthorPage.inRound', 5000);
    await sleep(1200);
    const captures = [];
    const capture = async (what, change) => {
      await S.freeze(page);
      const before = await S.steppedPicture(page, true);
      const size = await change();
      const after = await S.steppedPicture(page, true);
      await S.thaw(page);
      captures.push({ what, size, ...after, before: before.picture });
    };
    // The page's size once the window system has made the change, and the picture placed.
    const settled = async (test) => {
      const ok = await page.waitFor(test, 5000).catch(() => false);
      await sleep(250);
      return ok && page.evaluate('({w: innerWidth, h: innerHeight, place: zanthorPage.place})');
    };
    const fullscreen = async () => {
      const b = await S.middleOf(page, 'fullscreen');
      await page.click(b.x, b.y);
    };
    await capture(`the Fullscreen button: the whole screen (${args.screen})`, async () => {
      await fullscreen();
      return settled(`!!document.fullscreenElement && innerWidth === ${screenW} && innerHeight === ${screenH}`);
    });
    const windowed = (await page.send('Browser.getWindowBounds', { windowId })).bounds;
    await capture('the Fullscreen button again: back in the window', async () => {
      await fullscreen();
      return settled(`!document.fullscreenElement && innerWidth < ${screenW}`);
    });
    for (const [w, h] of [[1280, 1000], [600, 480], [1000, 760]]) {
      await capture(`the window resized to ${w} x ${h}`, async () => {
        const from = await page.evaluate('innerWidth');
        await page.send('Browser.setWindowBounds', { windowId, bounds: { width: w, height: h, windowState: 'normal' } });
        return settled(`innerWidth !== ${from}`);
      });
    }
    await page.press('Escape', 80);
    await page.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000);
    const keys = await page.evaluate('zanthorPage.sessionKeys()');
    const shots = [];
    for (const c of captures) shots.push(...c.steps);
    const linux = S.linuxPlays({ keys, shots, work });
    for (const c of captures) {
      const same = (picture, step) => linux.pictures.has(step) &&
        S.pictureDifference(picture, linux.pictures.get(step)).count === 0;
      const match = c.steps.find((step) => same(c.picture, step) && same(c.before, step));
      // (At a pixel ratio of 1: whole steps, or shrunk to fit.)
      const factor = c.size && Math.floor(Math.min(c.size.w / 626, c.size.h / 448));
      const fits = c.size && c.size.place && (factor >= 1 ? c.size.place.w === 626 * factor
        : c.size.place.w === Math.min(c.size.w, Math.floor(c.size.h * 626 / 448))) &&
        c.size.place.x === Math.floor((c.size.w - c.size.place.w) / 2);
      check(match !== undefined && fits,
            `${c.what}: the picture at ${c.size && c.size.place ? c.size.place.w + ' x ' + c.size.place.h : '?'} in ` +
            `${c.size ? c.size.w + ' x ' + c.size.h : '?'}, the whole round as before, the Linux build's step ${match}`,
            JSON.stringify({ size: c.size, windowed }));
    }
    check(page.errors.length === 0, 'no console error in the real window', page.errors.join(' | '));
  } finally {
    await browser.close();
  }
}

S.run(main);
