// Where the page's round goes, by the game's own functions: Chromium's sampling profiler
// (DevTools' Profiler domain) over a round in headless Chromium, as bench/web_budget.js
// plays it (Ctrl on the title, then the ship weaving), and each function's own time (self)
// and time with what it calls (total) in µs per picture shown and as a share of one core.
// The WebAssembly's functions have their names only in a profiling build, whose program
// keeps its names section:
//   emcmake cmake -S . -B build-web-prof -DCMAKE_BUILD_TYPE=Release \
//     -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs
//   cmake --build build-web-prof --target zanthor web_page
//   node bench/web_profile.js build-web-prof          (default: build-web-prof)
//   ROUND_S=20 TOP=40 node bench/web_profile.js
// (In a build without names every function of the program is "wasm-function[N]".) The
// profiler samples the page's main thread only, every 100 µs; its own share is small but
// not nothing, so the figures are for comparing functions, not for the budget (that is
// bench/web_budget.js's).
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launch, sleep} = require('../tests/web/cdp.js');

const WEB = path.resolve(process.argv[2] || 'build-web-prof');
const ROUND_S = Number(process.env.ROUND_S || 15);
const TOP = Number(process.env.TOP || 30);
const INTERVAL_US = Number(process.env.INTERVAL_US || 500);
const TICK = 100;  // clock ticks a second, as /proc counts them (Linux's USER_HZ)

// The CPU seconds so far of every process in the group, by its kind: Chromium's --type
// (renderer, gpu-process, utility with its --utility-sub-type, such as the audio service)
// or "browser" for the first process.
function secondsByKind(group) {
  const kinds = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat, cmdline;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      // (Chromium rewrites its processes' command lines as one string of words.)
      cmdline = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split(/[\0 ]/);
    } catch (e) {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) !== group) continue;  // pgrp
    const option = (o) => (cmdline.find((a) => a.startsWith(`--${o}=`)) || '').split('=')[1];
    const kind =
        [option('type') || 'browser', option('utility-sub-type')].filter(Boolean).join(' ');
    kinds.set(kind, (kinds.get(kind) || 0) + (Number(fields[11]) + Number(fields[12])) / TICK);
  }
  return kinds;
}

// Self and total microseconds by function ("name url"), from a profile's nodes, samples
// and time deltas. A function that recurses counts once in its own total.
function byFunction(profile) {
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes)
    for (const c of n.children || []) parent.set(c, n.id);
  const key = (n) => {
    const f = n.callFrame;
    const where = f.url ? path.basename(f.url) : '';
    return `${f.functionName || '(anonymous)'}${where ? ' ' + where : ''}`;
  };
  const self = new Map();
  const total = new Map();
  let all = 0;
  profile.samples.forEach((id, i) => {
    const us = profile.timeDeltas[i + 1] !== undefined ? profile.timeDeltas[i + 1] : 0;
    all += us;
    const leaf = nodes.get(id);
    self.set(key(leaf), (self.get(key(leaf)) || 0) + us);
    const seen = new Set();
    for (let n = leaf; n; n = nodes.get(parent.get(n.id))) {
      const k = key(n);
      if (seen.has(k)) continue;
      seen.add(k);
      total.set(k, (total.get(k) || 0) + us);
    }
  });
  return {self, total, all};
}

async function main() {
  if (!fs.existsSync(path.join(WEB, 'zanthor.wasm'))) {
    throw new Error(`no ${WEB}/zanthor.wasm (see the comment at the top for a profiling build)`);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zanthor-web-profile.'));
  const server = spawn(
      'python3',
      [
        path.join(__dirname, '..', 'tools', 'web', 'serve.py'), '--root', WEB, '--port-file',
        path.join(work, 'port'), '--quiet'
      ],
      {stdio: 'ignore'});
  try {
    for (let i = 0; i < 100 && !fs.existsSync(path.join(work, 'port')); i++) await sleep(50);
    const url = `http://127.0.0.1:${fs.readFileSync(path.join(work, 'port'), 'utf8').trim()}/`;
    const browser = await launch({userDataDir: path.join(work, 'round'), width: 800, height: 600});
    try {
      const page = await browser.newPage(url);
      await page.waitFor('zanthorPage.firstFrameMs', 30000);
      await page.click(4, 4);
      await page.press('Control', 80);
      await sleep(1000);
      await page.send('Profiler.enable');
      await page.send('Profiler.setSamplingInterval', {interval: INTERVAL_US});
      const f0 = await page.evaluate('zanthorPage.framesShown');
      const m0 = await page.metrics();
      const k0 = secondsByKind(browser.child.pid);
      await page.send('Profiler.start');
      const keys = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
      const started = Date.now();
      for (let k = 0; Date.now() - started < ROUND_S * 1000; k++) {
        await page.keyDown(keys[k % 4]);
        await page.keyDown('Control');
        await sleep(400);
        await page.keyUp('Control');
        await page.keyUp(keys[k % 4]);
        await sleep(100);
      }
      const {profile} = await page.send('Profiler.stop');
      const k1 = secondsByKind(browser.child.pid);
      const m1 = await page.metrics();
      const f1 = await page.evaluate('zanthorPage.framesShown');
      const wall = (m1.Timestamp - m0.Timestamp) * 1e6;  // µs
      const frames = f1 - f0;
      const {self, total, all} = byFunction(profile);
      const idle = (self.get('(idle)') || 0) + (self.get('(program)') || 0);
      console.log(
          `${(wall / 1e6).toFixed(1)} s of play, ${frames} pictures shown; ` +
          `the main thread busy ${(100 * (all - idle) / wall).toFixed(1)} % of a core by ` +
          `the profiler ((program), the browser's own work outside script, ` +
          `${(100 * (self.get('(program)') || 0) / wall).toFixed(1)} %; garbage ` +
          `collection ${(100 * (self.get('(garbage collector)') || 0) / wall).toFixed(1)} %)`);
      console.log(
          `Chromium's processes, % of a core: ` +
          [...k1.entries()]
              .map(([k, s1]) => `${k} ${(100 * 1e6 * (s1 - (k0.get(k) || 0)) / wall).toFixed(1)}`)
              .join(', ') +
          ` (the page's renderer by its own metrics: ` +
          `${(100 * 1e6 * (m1.ProcessTime - m0.ProcessTime) / wall).toFixed(1)}, its script ` +
          `${(100 * 1e6 * (m1.ScriptDuration - m0.ScriptDuration) / wall).toFixed(1)})`);
      const show = (title, map) => {
        console.log(`\n${title}: µs per picture, % of a core`);
        [...map.entries()]
            .filter(([k]) => k !== '(idle)' && k !== '(root)')
            .sort((a, b) => b[1] - a[1])
            .slice(0, TOP)
            .forEach(
                ([k, us]) => console.log(
                    `  ${(us / frames).toFixed(1).padStart(8)} ` +
                    `${(100 * us / wall).toFixed(2).padStart(6)} %  ${k}`));
      };
      show('by own time (self)', self);
      show('with what they call (total)', total);
    } finally {
      await browser.close();
    }
  } finally {
    server.kill();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(`web_profile: ${e.stack || e}`);
  process.exit(1);
});
