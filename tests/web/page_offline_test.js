// The page installable and playing offline, in headless Chromium (run by web_test.sh):
//   - after its first load, the service worker keeps the build's files (all of them, in the
//     build's own cache) and controls the page; Chromium finds it installable (no
//     installability errors) and its manifest without errors (fullscreen, landscape, black,
//     icons of 192 and 512 pixels, one maskable);
//   - with the server stopped, a reload plays: the title shows, a round starts, Esc saves the
//     record into the browser's storage as online;
//   - a new build served at the same address: the next reload runs it, with every file of the
//     new build and none of the old; the old build's cache goes; offline again, the new build
//     plays.
// Usage: node page_offline_test.js --web WEB_BUILD --source SOURCE --work DIR
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { launch } = require('./cdp.js');
const S = require('./page_support.js');
const { args, check, note, sleep } = S;

// A new build of the site in `dir`: the page's script changed by a comment, everything named
// again by cmake/web_site.cmake as the build does it.
function newBuild(dir) {
  const source = path.join(dir, 'source');
  fs.mkdirSync(source, { recursive: true });
  for (const f of ['index.html', 'page.js', 'sw.js', 'manifest.webmanifest']) {
    fs.copyFileSync(path.join(args.source, 'packaging', 'web', f), path.join(source, f));
  }
  fs.appendFileSync(path.join(source, 'page.js'), '// another build\n');
  const site = path.join(dir, 'site');
  fs.mkdirSync(site, { recursive: true });
  for (const f of ['zanthor.js', 'zanthor.wasm', 'zanthor.data', 'zanthor-32.png', 'zanthor-192.png',
                   'zanthor-512.png', 'zanthor-maskable-512.png', 'site-files.txt']) {
    fs.copyFileSync(path.join(args.web, f), path.join(site, f));
  }
  const r = spawnSync('cmake', [`-DSOURCE=${source}`, `-DSITE=${site}`, '-P',
                                path.join(args.source, 'cmake', 'web_site.cmake')], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`web_site.cmake: ${r.stderr}`);
  return { site, build: fs.readFileSync(path.join(site, 'site-build.txt'), 'utf8').trim() };
}

// The names of the caches the site keeps, and how many files the build's own holds.
const caches = (page) => page.evaluate(`caches.keys().then(async (names) => ({names,
  files: names.includes('zanthor-' + zanthorPage.build)
    ? (await (await caches.open('zanthor-' + zanthorPage.build)).keys()).length : 0}))`);
// The builds of every file of the site the page asked for.
const builds = (page) => page.evaluate(`[...new Set(performance.getEntriesByType('resource')
  .map((e) => new URL(e.name)).filter((u) => u.origin === location.origin && !u.pathname.endsWith('sw.js'))
  .map((u) => u.searchParams.get('b')))]`);

async function playsOffline(page, what) {
  await page.reload();
  await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
  const first = await page.evaluate('zanthorPage.firstFrameMs');
  await page.press(' ', 60);
  const round = await page.waitFor('zanthorPage.inRound', 10000).catch(() => false);
  await sleep(500);
  await page.press('Escape', 60);
  const saved = await page.waitFor('zanthorPage.done && (zanthorPage.saved || zanthorPage.recordNote)', 10000)
    .then(() => page.evaluate('zanthorPage.saved'), () => false);
  check(round && saved, `${what}: with the server stopped, a reload plays a round and saves the record`);
  return first;
}

async function main() {
  const work = args.work;
  const fresh = newBuild(path.join(work, 'build-2'));
  const browser = await launch({ userDataDir: path.join(work, 'browser-offline'), width: 800, height: 600 });
  let server = await S.serve({ root: args.web, work });
  const port = server.port;
  try {
    const page = await browser.newPage(server.url);
    await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
    const build = await page.evaluate('zanthorPage.build');
    await page.waitFor('navigator.serviceWorker.controller !== null', 15000);
    const kept = await caches(page);
    check(/^[0-9a-f]{16}$/.test(build) && kept.files === 10 && kept.names.length === 1,
          'the service worker controls the page and keeps the build\'s 10 files in its own cache', JSON.stringify(kept));
    const { installabilityErrors } = await page.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, 'Chromium finds the page installable', JSON.stringify(installabilityErrors));
    const manifest = await page.send('Page.getAppManifest');
    const m = JSON.parse(manifest.data || '{}');
    const sizes = (m.icons || []).map((i) => `${i.sizes} ${i.purpose || 'any'}`);
    check(manifest.errors.length === 0 && m.display === 'fullscreen' && m.orientation === 'landscape' &&
          m.theme_color === '#000000' && m.background_color === '#000000' && sizes.includes('192x192 any') &&
          sizes.includes('512x512 any') && sizes.includes('512x512 maskable'),
          'its manifest: fullscreen, landscape, black, icons of 192 and 512 pixels and a maskable one',
          JSON.stringify({ errors: manifest.errors, m }));

    // --- offline ---
    await server.stop();
    const cached = await playsOffline(page, 'offline');
    note(`offline, the first title picture ${Math.round(cached)} ms after the page began loading`);
    check(await page.evaluate('zanthorPage.build') === build, 'offline, the kept build plays');

    // --- a new build at the same address ---
    server = await S.serve({ root: fresh.site, port, work });
    await page.reload();
    await page.waitFor('zanthorPage.firstFrameMs !== null', 30000);
    const running = await page.evaluate('zanthorPage.build');
    const asked = await builds(page);
    check(running === fresh.build && running !== build && asked.length === 1 && asked[0] === fresh.build,
          'a new build served: the next reload runs it, every file of it and none of the old',
          JSON.stringify({ running, old: build, asked }));
    const replaced = await page.waitFor(`caches.keys().then((n) => n.length === 1 && n[0] === 'zanthor-${fresh.build}')`,
                                        15000).catch(() => false);
    check(replaced, 'the new build\'s worker keeps its files, and the old build\'s cache goes');
    await server.stop();
    await playsOffline(page, 'the new build, offline');
    check(await page.evaluate('zanthorPage.build') === fresh.build, 'offline again, the new build plays');
    check(page.errors.length === 0, 'no console error on the way', page.errors.join(' | '));
  } finally {
    await server.stop();
    await browser.close();
  }
}

S.run(main);
