// Offline play: the service worker keeps one build of the game in one cache. tools/web-build writes the
// build's version (a digest of its files) below, so a new build gets a cache of its own, filled whole
// before it takes over; it takes over once no page of the old build is open, and then drops the old
// cache, so a page never mixes files of two builds. Files are fetched with revalidation, so what the
// page already downloaded is not transferred again.
'use strict';
const VERSION = '__BUILD_VERSION__';
const CACHE = 'brainwarp3-' + VERSION;
const VARIANTS = 'variants.json';  // which scales of pictures this device uses (the page tells us)
const FILES = 'files.json';  // the build's files (tools/web-build), kept with them
const SCALED = /^assets-(1x|2x|4x)(-first)?\./;

async function variantsIn(cache) {
  const r = await cache.match(VARIANTS);
  return r ? r.json() : [];
}

// Fetches into the cache those of `files` it does not hold. A copy can go missing after it was kept
// (the browser drops an entry whose body did not arrive whole), so every visit looks again.
async function keep(cache, files) {
  const missing = [];
  for (const f of files) if (!(await cache.match(f))) missing.push(f);
  if (missing.length) await cache.addAll(missing.map((f) => new Request(f, {cache: 'no-cache'})));
}

function variantFiles(v) {
  return ['assets-' + v + '-first', 'assets-' + v].flatMap((p) => [p + '.js', p + '.data']);
}

// The build's own files, and the pictures of each scale in `variants`.
async function keepAll(cache, variants) {
  const r = await cache.match(FILES);
  const shell = r ? (await r.json()).filter((f) => !SCALED.test(f)) : [];
  await keep(cache, shell.concat(variants.flatMap(variantFiles)));
  const had = await variantsIn(cache);
  const all = Array.from(new Set(had.concat(variants)));
  await cache.put(VARIANTS, new Response(JSON.stringify(all), {headers: {'Content-Type': 'application/json'}}));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const list = await fetch(FILES, {cache: 'no-store'});
    if (!list.ok) throw new Error(FILES + ': ' + list.status);
    const cache = await caches.open(CACHE);
    await cache.put(FILES, list);
    // The picture packages the previous build had for this device.
    let variants = [];
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith('brainwarp3-')) variants = variants.concat(await variantsIn(await caches.open(name)));
    await keepAll(cache, Array.from(new Set(variants)));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith('brainwarp3-')) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  const v = event.data && event.data.variant;
  if (!/^(1x|2x|4x)$/.test(v || '')) return;
  event.waitUntil(caches.open(CACHE).then((c) => keepAll(c, [v])));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(req, {ignoreSearch: true});
    return hit || fetch(req);
  })());
});
