// The page's service worker: it keeps every file of one build of the site in a cache named by
// that build, so that the game plays with no network after its first visit, and so that a
// page never mixes the files of two builds. The build (cmake/web_site.cmake) puts its name
// and its files in below; the page asks for each file with "?b=" and the build's name
// (index.html, page.js).
//   - The page itself (a navigation) comes from the network first, so that a new build
//     served is what the next load runs: its files, named by their build, come from the
//     network too until this worker's successor has them all. With no network (or none
//     within a few seconds), the kept page of this build plays.
//   - Every other file of the site comes from the cache of this build when it holds it.
//   - A new build's worker takes over as soon as it has kept all of its files, and the
//     caches of other builds go.
"use strict";
const BUILD = "@BUILD@";
const CACHE = "zanthor-" + BUILD;
const FILES = [@FILES@];
const PAGE = "./";
const NETWORK_WAIT_MS = 4000;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: "reload"}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("zanthor-") && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The network's answer for a page, or null when there is none (soon enough).
function fromNetwork(request) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), NETWORK_WAIT_MS);
    fetch(request.url, {cache: "no-cache", credentials: "same-origin"}).then((response) => {
      clearTimeout(timer);
      resolve(response.ok ? response : null);
    }, () => {
      clearTimeout(timer);
      resolve(null);
    });
  });
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(fromNetwork(request).then((response) => response ||
      caches.open(CACHE).then((cache) => cache.match(PAGE)).then((kept) => kept ||
        new Response("ZANTHOR cannot be reached, and no copy of it is kept here.",
                     {status: 503, headers: {"Content-Type": "text/plain; charset=utf-8"}}))));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request))
    .then((kept) => kept || fetch(request)));
});
