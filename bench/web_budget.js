// The browser build's budgets, measured (not a test): how much the page weighs compressed,
// how soon the first title picture shows, and what a round costs the processor in headless
// Chromium.
//   node bench/web_budget.js [WEB_BUILD]          (default: build-web)
//   LOADS=5 ROUND_S=20 node bench/web_budget.js
// The page is served from 127.0.0.1 by tools/web/serve.py on a port the system picks; the
// browser's profile lives in a temporary folder, removed at the end.
//   weight    every file of the site (the page, its service worker and manifest, the
//             program, its package, the icons), gzip -9 (what a server's compression sends)
//   first     ms from the start of the page's loading to its first title picture
//             (zanthorPage.firstFrameMs): a fresh profile every load; then reloads of one
//             profile whose service worker keeps the site, with the server up (the page from
//             the network, the rest from the worker's cache) and stopped (all from the
//             cache); the median and worst of each
//   round     the processor time of a round in play (Space on the title, then the ship
//             weaving), as a share of one core: the page's renderer process alone
//             (Performance.getMetrics' ProcessTime) and all of Chromium's processes; on a
//             desktop's 800 x 600 and on a phone's 844 x 390 at a pixel ratio of 3
//   floor     the same for a bare page whose canvas of the game's size changes one pixel 60
//             times a second: what the browser itself takes for showing such a canvas
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { launch, sleep } = require('../tests/web/cdp.js');

const WEB = path.resolve(process.argv[2] || 'build-web');
const LOADS = Number(process.env.LOADS || 5);
const ROUND_S = Number(process.env.ROUND_S || 15);
const TICK = 100;  // clock ticks a second, as /proc counts them (Linux's USER_HZ)

// The CPU seconds so far of every process in the group.
function groupSeconds(group) {
  let ticks = 0;
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch (e) {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) !== group) continue;  // pgrp
    ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
  }
  return ticks / TICK;
}

const median = (list) => list[Math.floor(list.length / 2)];
const times = (list) => {
  list.sort((a, b) => a - b);
  return `${list.map((t) => Math.round(t)).join(', ')} ms; median ${Math.round(median(list))}, worst ` +
         `${Math.round(list[list.length - 1])}`;
};

// The server of the site, on `port` or one the system picks.
async function serve(work, port) {
  const portFile = path.join(work, `port-${Date.now()}`);
  const flags = ['--root', WEB, '--quiet', ...(port ? ['--port', String(port)] : ['--port-file', portFile])];
  const server = spawn('python3', [path.join(__dirname, '..', 'tools', 'web', 'serve.py'), ...flags],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  let said = '';
  server.stdout.on('data', (d) => { said += d; });
  for (let i = 0; i < 200; i++) {
    if (port ? /served at/.test(said) : fs.existsSync(portFile)) break;
    await sleep(25);
  }
  const listening = port || Number(fs.readFileSync(portFile, 'utf8').trim());
  const ended = new Promise((resolve) => server.once('exit', resolve));
  return { url: `http://127.0.0.1:${listening}/`, port: listening, stop: () => { server.kill(); return ended; } };
}

// A round in play for ROUND_S seconds on a screen: pictures a second, processor time.
async function round(work, url, name, screen) {
  const browser = await launch({ userDataDir: path.join(work, `round-${screen ? 'phone' : 'desktop'}`),
                                 width: 800, height: 600 });
  try {
    const page = await browser.newPage('about:blank');
    if (screen) {
      await page.send('Emulation.setDeviceMetricsOverride', { width: screen.width, height: screen.height,
        deviceScaleFactor: screen.ratio, mobile: true });
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    await page.navigate(url);
    await page.waitFor('zanthorPage.firstFrameMs', 30000);
    await page.click(4, 4);
    await page.press(' ', 80);
    await sleep(1000);
    const m0 = await page.metrics();
    const g0 = groupSeconds(browser.child.pid);
    const f0 = await page.evaluate('zanthorPage.framesShown');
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
    const m1 = await page.metrics();
    const g1 = groupSeconds(browser.child.pid);
    const f1 = await page.evaluate('zanthorPage.framesShown');
    const wall = m1.Timestamp - m0.Timestamp;
    // (The desktop's line is "round: ...", as bench/peers.sh reads it.)
    console.log(`round${name ? ', ' + name : ''}: ${wall.toFixed(1)} s of play, ${((f1 - f0) / wall).toFixed(1)} pictures a second; ` +
                `the page's renderer ${(100 * (m1.ProcessTime - m0.ProcessTime) / wall).toFixed(1)} % of a core ` +
                `(its script ${(100 * (m1.ScriptDuration - m0.ScriptDuration) / wall).toFixed(1)} %), ` +
                `all of Chromium ${(100 * (g1 - g0) / wall).toFixed(1)} % (budget 60 pictures a second)`);
  } finally {
    await browser.close();
  }
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zanthor-web-bench.'));
  let server = null;
  try {
    // --- weight ---
    const files = ['index.html', 'page.js', 'sw.js', 'manifest.webmanifest', 'zanthor.js', 'zanthor.wasm',
      'zanthor.data', 'zanthor-32.png', 'zanthor-192.png', 'zanthor-512.png', 'zanthor-maskable-512.png'];
    let raw = 0, packed = 0;
    for (const f of files) {
      const bytes = fs.readFileSync(path.join(WEB, f));
      const gz = zlib.gzipSync(bytes, { level: 9 }).length;
      raw += bytes.length;
      packed += gz;
      console.log(`weight: ${f.padEnd(24)} ${String(bytes.length).padStart(9)} bytes, ${String(gz).padStart(9)} gzipped`);
    }
    console.log(`weight: the site             ${String(raw).padStart(9)} bytes, ${String(packed).padStart(9)} gzipped ` +
                `(${(packed / 1048576).toFixed(2)} MB; budget 4 MB)`);

    server = await serve(work);
    const url = server.url;

    // --- first title picture, a fresh profile each time ---
    const firsts = [];
    for (let i = 0; i < LOADS; i++) {
      const browser = await launch({ userDataDir: path.join(work, `load-${i}`), width: 800, height: 600 });
      try {
        const page = await browser.newPage(url);
        firsts.push(await page.waitFor('zanthorPage.firstFrameMs', 30000));
      } finally {
        await browser.close();
      }
    }
    console.log(`first, a fresh profile: the title ${times(firsts)} (budget 1000)`);

    // --- the same from the service worker's cache ---
    const browser = await launch({ userDataDir: path.join(work, 'kept'), width: 800, height: 600 });
    try {
      const page = await browser.newPage(url);
      await page.waitFor('zanthorPage.firstFrameMs', 30000);
      await page.waitFor('navigator.serviceWorker.controller !== null', 15000);
      for (const online of [true, false]) {
        if (!online) await server.stop();
        const kept = [];
        for (let i = 0; i < LOADS; i++) {
          await page.reload();
          kept.push(await page.waitFor('zanthorPage.firstFrameMs', 30000));
        }
        console.log(`first, from the service worker's cache, the server ${online ? 'up' : 'stopped'}: the title ` +
                    `${times(kept)} (budget 300)`);
      }
      server = await serve(work, server.port);
    } finally {
      await browser.close();
    }

    // --- a round ---
    await round(work, url, '', null);  // a desktop's 800 x 600
    await round(work, url, 'phone 844 x 390 at 3', { width: 844, height: 390, ratio: 3 });

    // --- the floor: what any page pays this browser for a canvas of the game's size that
    // changes one pixel 60 times a second (the same compositing and painting, no game) ---
    const reference = 'data:text/html,' + encodeURIComponent(
      '<body style="margin:0;background:#000"><canvas id=c width=626 height=448></canvas><script>' +
      'const x=c.getContext("2d"),i=x.createImageData(626,448);let n=0;' +
      '(function f(){i.data[3]=255;i.data[0]=n++&255;x.putImageData(i,0,0,0,0,1,1);' +
      'requestAnimationFrame(f);})();</script>');
    const floor = await launch({ userDataDir: path.join(work, 'floor'), width: 800, height: 600 });
    try {
      const page = await floor.newPage(reference);
      await sleep(1000);
      const m0 = await page.metrics();
      const g0 = groupSeconds(floor.child.pid);
      await sleep(ROUND_S * 1000);
      const m1 = await page.metrics();
      const g1 = groupSeconds(floor.child.pid);
      const wall = m1.Timestamp - m0.Timestamp;
      console.log(`floor: a bare canvas of the game's size changing 60 times a second: the renderer ` +
                  `${(100 * (m1.ProcessTime - m0.ProcessTime) / wall).toFixed(1)} % of a core, ` +
                  `all of Chromium ${(100 * (g1 - g0) / wall).toFixed(1)} %`);
    } finally {
      await floor.close();
    }
  } finally {
    if (server) await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`web_budget: ${e.stack || e}`);
  process.exit(1);
});
