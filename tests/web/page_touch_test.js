// The page on phones and tablets (touch emulated in headless Chromium) and with a gamepad
// (a scripted one, through the Gamepad API), run by web_test.sh:
//   - a phone (390 x 844 and 844 x 390 at a pixel ratio of 3) and a tablet (1024 x 1366 and
//     1366 x 1024 at 2): the picture where the scale rule puts it (upright: at the top, the
//     controls below; else filling the height, the controls in the margins), the whole title
//     on the screen, controls of at least 9 mm;
//   - on the phone, touches only: the first tap lets the sound play, fire starts a game, the
//     stick steers in all eight directions, fire while steering with two fingers, the game
//     held still at each and its picture the Linux build's for the same keys; the phone turned
//     upright and back in a round, the whole picture shown at each; no scrolling,
//     zooming, selection or reload by pinching, double taps, swipes or long presses; Save &
//     quit at the second tap saves the record;
//   - the speed box opens the number keyboard, and what is typed there is the record's speed;
//   - a gamepad: not heard before the sound may play; then A starts, the stick and the d-pad
//     steer, X fires, Back alone does nothing, unplugged it lets its keys go, plugged in again
//     it plays on, Back with Start saves and quits.
// Usage: node page_touch_test.js --url URL --work DIR --native ZANTHOR --data DIR --title PNG
'use strict';

const path = require('path');
const { launch } = require('./cdp.js');
const S = require('./page_support.js');
const { args, check, sleep, SCREENS, KEY } = S;

const SPEED_BOX = { x: 0, y: 168, w: 57, h: 18 };
// Where the scale rule puts the picture on each screen, in device pixels; a touch screen held
// upright has it at the top.
const PLACES = {
  phonePortrait: { x: 0, y: 0, w: 1170, h: 837 },
  phoneLandscape: { x: 449, y: 0, w: 1634, h: 1170 },
  tabletPortrait: { x: 85, y: 0, w: 1878, h: 1344 },
  tabletLandscape: { x: 114, y: 128, w: 2504, h: 1792 },
};
// At least 9 mm on a phone's screen of about 160 CSS pixels an inch.
const THUMB = 57;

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

// The keys a step of the trace shows held.
const keysOf = (t) => (t.KeyLeft ? KEY.left : 0) | (t.KeyUp ? KEY.up : 0) | (t.KeyRight ? KEY.right : 0) |
  (t.KeyDown ? KEY.down : 0) | (t.KeyFire ? KEY.ctrl : 0);

async function main() {
  const work = args.work;
  const title = S.linuxPicture(args.title);
  const browser = await launch({ userDataDir: path.join(work, 'browser-touch'), width: 800, height: 600 });
  try {
    // --- the picture and the controls on each screen ---
    for (const name of Object.keys(PLACES)) {
      const screen = SCREENS[name];
      const page = await S.openGame(browser, args.url, screen);
      await S.tap(page, { x: 10, y: screen.height - 10 });  // lets the sound play
      await sleep(200);
      const at = await page.evaluate(`(() => {
        const r = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return {place: zanthorPage.place, canvas: r('canvas'), stick: r('stick'), fire: r('fire'),
                quit: r('quit'), touch: zanthorPage.touch,
                shown: !document.getElementById('controls').hidden && !document.getElementById('quit').hidden};
      })()`);
      const p = PLACES[name];
      const upright = screen.height > screen.width;
      const c = at.canvas;
      const placed = at.place && at.place.x === p.x && at.place.y === p.y && at.place.w === p.w && at.place.h === p.h &&
        Math.abs(c.left - p.x / screen.ratio) < 0.1 && Math.abs(c.width - p.w / screen.ratio) < 0.1 &&
        Math.abs(c.top - p.y / screen.ratio) < 0.1 && Math.abs(c.height - p.h / screen.ratio) < 0.1;
      const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= screen.width && r.bottom <= screen.height;
      const beside = upright ? at.stick.top >= c.bottom && at.fire.top >= c.bottom
                             : at.fire.left >= c.left + c.width / 2 && at.stick.right <= c.left + c.width / 2;
      const big = [at.stick, at.fire].every((r) => r.width >= THUMB && r.height >= THUMB) &&
                  at.quit.width >= 44 && at.quit.height >= 44;
      check(placed && at.touch && at.shown && inside(at.stick) && inside(at.fire) && beside && big,
            `${name} (${screen.width} x ${screen.height} at ${screen.ratio}): the picture at ${p.w / screen.ratio} x ` +
            `${p.h / screen.ratio}${upright ? ' at the top' : ''}, the stick and fire ${upright ? 'below it' : 'beside it'}, ` +
            `each at least 9 mm`, JSON.stringify(at));
      if (!upright && name === 'phoneLandscape') {
        check(at.stick.right <= c.left + 0.5 && at.fire.left >= c.right - 0.5,
              'on the phone held sideways, the stick and fire lie in the black margins', JSON.stringify(at));
      }
      const d = await titleDifference(page, title);
      check(d.count === 0, `${name}: the whole title on the screen is the Linux build's`,
            `${d.count} of ${d.compared} pixels differ, the first at ${d.first}`);
      await page.close();
    }

    // --- a game on the phone, with touches only ---
    const phone = SCREENS.phoneLandscape;
    const page = await S.openGame(browser, args.url, phone);
    await page.evaluate('window.zanthorNotReloaded = true');
    const fire = await S.middleOf(page, 'fire');
    const stick = await S.middleOf(page, 'stick');
    await S.tap(page, fire);  // the first tap: the sound
    await sleep(200);
    const first = await page.evaluate('({sound: zanthorPage.soundUnlocked, round: zanthorPage.inRound})');
    check(first.sound && !first.round, 'the first tap lets the sound play, and starts no silent round',
          JSON.stringify(first));
    await S.tap(page, fire, 100);
    const started = await page.waitFor('zanthorPage.inRound', 5000).catch(() => false);
    check(started && await page.waitFor('zanthorPage.audioState() === "running"', 2000).catch(() => false),
          'fire starts a game on the title, with its sound');
    await sleep(1200);
    const held = [];  // what was held, the steps it was held in, the picture after it
    const hold = async (what, keys, points, ms) => {
      const from = await page.evaluate('zanthorPage.steps');
      await S.touches(page, 'touchStart', points.slice(0, 1));
      if (points.length > 1) await S.touches(page, 'touchStart', points);
      await sleep(ms);
      const to = await page.evaluate('zanthorPage.steps');
      if (points.length > 1) await S.touches(page, 'touchEnd', points.slice(0, 1));
      await S.touches(page, 'touchEnd', []);
      await sleep(100);
      held.push({ what, keys, from, to, shown: await S.steppedPicture(page) });
    };
    const r = stick.w * 0.35;
    const DIRECTIONS = [
      ['up', KEY.up, 0, -1], ['up and right', KEY.up | KEY.right, 1, -1], ['right', KEY.right, 1, 0],
      ['down and right', KEY.down | KEY.right, 1, 1], ['down', KEY.down, 0, 1],
      ['down and left', KEY.down | KEY.left, -1, 1], ['left', KEY.left, -1, 0], ['up and left', KEY.up | KEY.left, -1, -1],
    ];
    for (const [what, keys, dx, dy] of DIRECTIONS) {
      const n = Math.hypot(dx, dy);
      await hold(what, keys, [{ x: stick.x + r * dx / n, y: stick.y + r * dy / n, id: 1 }], 300);
    }
    await hold('fire while steering left with two fingers', KEY.left | KEY.ctrl,
               [{ x: stick.x - r, y: stick.y, id: 1 }, { x: fire.x, y: fire.y, id: 2 }], 400);
    // The phone turned upright and back, the game held still: the whole round shows.
    const turned = [];
    for (const name of ['phonePortrait', 'phoneLandscape']) {
      await S.freeze(page);
      await S.setScreen(page, SCREENS[name]);
      const placed = await page.waitFor(`zanthorPage.place && zanthorPage.place.w === ${PLACES[name].w} &&
        zanthorPage.place.y === ${PLACES[name].y}`, 3000).catch(() => false);
      await sleep(150);
      const below = await page.evaluate(`document.getElementById('stick').getBoundingClientRect().top >=
        canvas.getBoundingClientRect().bottom`);
      turned.push({ name, placed, below, shown: await S.steppedPicture(page, true) });
      await S.thaw(page);
      await sleep(200);
    }

    // Nothing of the browser's: a pinch, a double tap, a swipe down, a long press.
    const canvasAt = await S.middleOf(page, 'canvas');
    await S.touches(page, 'touchStart', [{ x: canvasAt.x - 10, y: canvasAt.y, id: 1 }, { x: canvasAt.x + 10, y: canvasAt.y, id: 2 }]);
    for (let i = 1; i <= 8; i++) {
      await S.touches(page, 'touchMove', [{ x: canvasAt.x - 10 - 20 * i, y: canvasAt.y, id: 1 },
                                          { x: canvasAt.x + 10 + 20 * i, y: canvasAt.y, id: 2 }]);
      await sleep(16);
    }
    await S.touches(page, 'touchEnd', []);
    await S.tap(page, canvasAt, 30);
    await sleep(60);
    await S.tap(page, canvasAt, 30);
    await S.touches(page, 'touchStart', [{ x: canvasAt.x, y: 5, id: 1 }]);
    for (let i = 1; i <= 10; i++) {
      await S.touches(page, 'touchMove', [{ x: canvasAt.x, y: 5 + 30 * i, id: 1 }]);
      await sleep(16);
    }
    await S.touches(page, 'touchEnd', []);
    await S.tap(page, { x: canvasAt.x, y: canvasAt.y + 40 }, 900);
    await sleep(300);
    const still = await page.evaluate(`({zoom: visualViewport.scale, x: scrollX, y: scrollY,
      top: document.scrollingElement.scrollTop, selected: String(getSelection()), same: !!window.zanthorNotReloaded,
      playing: !zanthorPage.done})`);
    check(still.zoom === 1 && still.x === 0 && still.y === 0 && still.top === 0 && still.selected === '' &&
          still.same && still.playing,
          'a pinch, a double tap, a swipe down and a long press neither zoom, scroll, select nor reload',
          JSON.stringify(still));

    // Save & quit: a second tap.
    const quit = await S.middleOf(page, 'quit');
    await S.tap(page, quit);
    await sleep(300);
    const asked = await page.evaluate('({done: zanthorPage.done, says: document.getElementById("quit").textContent})');
    check(!asked.done && /again/i.test(asked.says), 'one tap on Save & quit asks again', JSON.stringify(asked));
    await S.tap(page, quit);
    await page.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000);
    check(await page.evaluate('zanthorPage.saved'), 'the second tap on Save & quit saves the record and ends the session');
    const end = await S.canvasPicture(page);
    const keys = await page.evaluate('zanthorPage.sessionKeys()');
    const steps = await page.evaluate('zanthorPage.steps');
    const shots = [steps];
    for (const h of held) shots.push(...h.shown.steps);
    for (const t of turned) shots.push(...t.shown.steps);
    const linux = S.linuxPlays({ keys, shots, work });
    check(linux.trace.length === steps && linux.trace[steps - 1].kind === 'quit',
          `the touches' keys (${steps} steps) play to the end on Linux`, `${linux.trace.length} steps`);
    for (const h of held) {
      const during = linux.trace.slice(h.from, h.to + 1);
      const steered = during.some((t) => t.kind === 'frame' && keysOf(t) === h.keys);
      const match = h.shown.steps.find((s) => linux.pictures.has(s) &&
        S.pictureDifference(h.shown.picture, linux.pictures.get(s)).count === 0);
      check(steered && match !== undefined,
            `the stick: ${h.what}, and the ship stands where the Linux build has it for the same keys (step ${match})`,
            `keys ${JSON.stringify(during.map(keysOf))}, picture ${match}`);
    }
    for (const t of turned) {
      const match = t.shown.steps.find((s) => linux.pictures.has(s) &&
        S.pictureDifference(t.shown.picture, linux.pictures.get(s)).count === 0);
      const upright = t.name === 'phonePortrait';
      check(t.placed && t.below === upright && match !== undefined,
            `the phone turned ${upright ? 'upright' : 'sideways again'} in a round: the picture ` +
            `${upright ? 'at the top, the controls below' : 'filling the height, the controls beside'}, ` +
            `the whole round the Linux build's step ${match}`, JSON.stringify({ placed: t.placed, below: t.below }));
    }
    check(linux.trace.some((t) => t.ShotState > 0), 'fire throws shots');
    check(S.pictureDifference(end, linux.pictures.get(steps)).count === 0,
          'the last picture on the phone is the Linux build\'s');
    check(page.errors.length === 0, 'no console error on the phone', page.errors.join(' | '));
    await page.close();

    // --- the speed box opens the number keyboard ---
    const upright = await S.openGame(browser, args.url, SCREENS.phonePortrait);
    await S.tap(upright, { x: 200, y: 600 });
    await sleep(300);
    const box = await S.middleOf(upright, 'speed');
    await S.tap(upright, box);
    await sleep(200);
    const field = await upright.evaluate(`({focused: document.activeElement && document.activeElement.id,
      mode: document.getElementById('speed').inputMode})`);
    check(field.focused === 'speed' && field.mode === 'decimal', 'a tap on the speed box opens the number keyboard',
          JSON.stringify(field));
    await upright.send('Input.insertText', { text: '4' });
    await sleep(100);
    await S.tap(upright, { x: 200, y: 600 });  // elsewhere: the keyboard closes
    await sleep(300);
    const uq = await S.middleOf(upright, 'quit');
    await S.tap(upright, uq);
    await sleep(200);
    await S.tap(upright, uq);
    await upright.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000);
    const typed = await upright.evaluate('zanthorPage.record()');
    check(typed && typed.speed === 4, 'what the number keyboard types is the speed box\'s (the record\'s speed 4)',
          JSON.stringify(typed));
    await upright.close();

    // --- a gamepad ---
    const padPage = await S.openGame(browser, args.url, SCREENS.desktop);
    const record = await padPage.evaluate('zanthorPage.record()');
    await padPage.evaluate(`(() => {
      const pad = (index) => ({id: 'Scripted pad (STANDARD GAMEPAD)', index, connected: true,
        mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
        buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))});
      window.scriptedPads = [pad(0), null, null, null];
      navigator.getGamepads = () => scriptedPads.slice();
      window.padSet = (index, buttons, axes) => {
        const p = scriptedPads[index];
        p.buttons.forEach((b, i) => { b.pressed = buttons.includes(i); b.value = b.pressed ? 1 : 0; });
        p.axes = axes || [0, 0, 0, 0];
        p.timestamp += 1;
      };
      window.padPlug = (index, plugged) => {
        if (plugged) scriptedPads[index] = pad(index);
        const gamepad = scriptedPads[index];
        if (!plugged) scriptedPads[index] = null;
        const e = new Event(plugged ? 'gamepadconnected' : 'gamepaddisconnected');
        Object.defineProperty(e, 'gamepad', {value: gamepad});
        dispatchEvent(e);
      };
      dispatchEvent(Object.assign(new Event('gamepadconnected'), {}));
    })()`);
    const pad = async (index, buttons, axes, ms) => {
      await padPage.evaluate(`padSet(${index}, ${JSON.stringify(buttons)}, ${JSON.stringify(axes || null)})`);
      await sleep(ms);
      await padPage.evaluate(`padSet(${index}, [])`);
      await sleep(120);
    };
    await pad(0, [0], null, 300);  // A, before any gesture
    await sleep(300);
    const locked = await padPage.evaluate(`({round: zanthorPage.inRound,
      says: document.getElementById('start').textContent, shown: !document.getElementById('start').hidden})`);
    check(!locked.round && locked.shown && /gamepad/i.test(locked.says),
          'a gamepad before any gesture starts no silent round, and the layer says what does', JSON.stringify(locked));
    await padPage.click(4, 4);
    await pad(0, [0], null, 150);  // A starts
    const padStarted = await padPage.waitFor('zanthorPage.inRound', 5000).catch(() => false);
    check(padStarted, 'A starts a game');
    await sleep(1500 + 200 * (record ? record.speed : 0));
    const marks = {};
    const mark = async (name, act) => {
      const from = await padPage.evaluate('zanthorPage.steps');
      await act();
      marks[name] = [from, await padPage.evaluate('zanthorPage.steps')];
    };
    await mark('left', () => pad(0, [], [-1, 0, 0, 0], 300));
    await mark('up', () => pad(0, [12], null, 300));
    await mark('fire', () => pad(0, [2], null, 150));
    await mark('back', () => pad(0, [8], null, 300));
    const afterBack = await padPage.evaluate('zanthorPage.done');
    // Unplugged while holding right: its keys go.
    await mark('unplugged', async () => {
      await padPage.evaluate('padSet(0, [15])');
      await sleep(250);
      await padPage.evaluate('padPlug(0, false)');
      await sleep(300);
    });
    await mark('plugged', async () => {
      await padPage.evaluate('padPlug(1, true)');
      await pad(1, [13], null, 300);
    });
    await pad(1, [8, 9], null, 200);  // Back with Start
    const ended = await padPage.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 5000)
      .catch(() => false);
    check(!afterBack && ended && await padPage.evaluate('zanthorPage.saved'),
          'Back alone does nothing; Back with Start saves the record and quits');
    const padKeys = await padPage.evaluate('zanthorPage.sessionKeys()');
    const padSteps = await padPage.evaluate('zanthorPage.steps');
    const padLinux = S.linuxPlays({ keys: padKeys, record, work });
    const seen = (name, keys) => padLinux.trace.slice(marks[name][0], marks[name][1] + 1)
      .some((t) => t.kind === 'frame' && (keysOf(t) & keys) === keys);
    const tail = padLinux.trace.slice(marks.unplugged[1] - 3, marks.unplugged[1]);  // its last three steps
    const got = {steps: padLinux.trace.length === padSteps, left: seen('left', KEY.left), up: seen('up', KEY.up),
                 fire: seen('fire', KEY.ctrl), right: seen('unplugged', KEY.right),
                 letGo: tail.every((t) => keysOf(t) === 0), down: seen('plugged', KEY.down)};
    check(Object.values(got).every(Boolean),
          'the stick and the d-pad steer, X fires, an unplugged pad lets go, one plugged in plays on',
          JSON.stringify({got, marks, keys: padKeys}));
    check(padPage.errors.length === 0, 'no console error with the gamepad', padPage.errors.join(' | '));
    await padPage.close();
  } finally {
    await browser.close();
  }
}

S.run(main);
