// Offline play: the service worker keeps one build of the game in one cache. tools/web-build writes the
// build's version (a digest of its files) below, so a new build gets a cache of its own, filled whole
// before it takes over; it takes over once no page of the old build is open, and then drops the old
// cache, so a page never mixes files of two builds. Files are fetched with revalidation, so what the
// page already downloaded is not transferred again.
'use strict';
const VERSION = '__BUILD_VERSION__';
const CACHE = 'brainwarp3-' + VERSION;
const VARIANTS = 'variants.json';  // which scales of pictures this device uses (the page tells us)

async function variantsIn(cache) {
  const r = await cache.match(VARIANTS);
  return r ? r.json() : [];
}

async function addVariants(cache, variants) {
  const files = [];
  for (const v of variants)
    for (const p of ['assets-' + v + '-first', 'assets-' + v]) files.push(p + '.js', p + '.data');
  await cache.addAll(files.map((f) => new Request(f, {cache: 'no-cache'})));
  const had = await variantsIn(cache);
  const all = Array.from(new Set(had.concat(variants)));
  await cache.put(VARIANTS, new Response(JSON.stringify(all), {headers: {'Content-Type': 'application/json'}}));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const list = await (await fetch('files.json', {cache: 'no-store'})).json();
    const shell = list.filter((f) => !/^assets-(1x|2x|4x)(-first)?\./.test(f));
    const cache = await caches.open(CACHE);
    await cache.addAll(shell.map((f) => new Request(f, {cache: 'no-cache'})));
    // The picture packages the previous build had for this device.
    let variants = [];
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith('brainwarp3-')) variants = variants.concat(await variantsIn(await caches.open(name)));
    if (variants.length) await addVariants(cache, Array.from(new Set(variants)));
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
  if (/^(1x|2x|4x)$/.test(v || '')) event.waitUntil(caches.open(CACHE).then((c) => addVariants(c, [v])));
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
