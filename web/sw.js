// Offline play: the service worker keeps one build of the game in one cache. tools/web-build writes the
// build's version (a digest of its files) below, so a new build gets a cache of its own, filled whole
// before it takes over; it takes over once no page of the old build is open, and then drops the old
// cache, so a page never mixes files of two builds. Files are fetched with revalidation, so what the
// page already downloaded is not transferred again.
'use strict';
const VERSION = '__BUILD_VERSION__';
const CACHE = 'brainwarp3-' + VERSION;
const VARIANTS = 'variants.json';  // which scales of pictures this device uses, and whether its sounds
const FILES = 'files.json';  // the build's files (tools/web-build), kept with them
// The packed assets (tools/web-pack): a manifest per scale, its packages, the sounds.
const PACKED = /^assets-/;

// {scales: [...], sounds: true|false}; a list of scales from an older worker means its sounds too.
async function variantsIn(cache) {
  const r = await cache.match(VARIANTS);
  const v = r ? await r.json() : {scales: [], sounds: false};
  return Array.isArray(v) ? {scales: v, sounds: v.length > 0} : v;
}

// Fetches into the cache those of `files` it does not hold. A copy can go missing after it was kept
// (the browser drops an entry whose body did not arrive whole), so every visit looks again.
async function keep(cache, files) {
  const missing = [];
  for (const f of files) if (!(await cache.match(f))) missing.push(f);
  if (missing.length) await cache.addAll(missing.map((f) => new Request(f, {cache: 'no-cache'})));
}

// A scale's manifest and its packages; the sounds only where the player has had them.
async function packedFiles(cache, scale, sounds) {
  const name = 'assets-' + scale + '.json';
  await keep(cache, [name]);
  const m = await (await cache.match(name)).json();
  return [name].concat(m.packages.filter((p) => p.when !== 'asked' || sounds).map((p) => p.data));
}

// The build's own files, and the packages of each scale in `wants.scales` (with the sounds when
// `wants.sounds`), added to what this cache keeps already.
async function keepAll(cache, wants) {
  const r = await cache.match(FILES);
  const shell = r ? (await r.json()).filter((f) => !PACKED.test(f)) : [];
  const had = await variantsIn(cache);
  const all = {scales: Array.from(new Set(had.scales.concat(wants.scales))), sounds: had.sounds || wants.sounds};
  let files = shell;
  for (const s of all.scales) files = files.concat(await packedFiles(cache, s, all.sounds));
  await keep(cache, files);
  await cache.put(VARIANTS, new Response(JSON.stringify(all), {headers: {'Content-Type': 'application/json'}}));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const list = await fetch(FILES, {cache: 'no-store'});
    if (!list.ok) throw new Error(FILES + ': ' + list.status);
    const cache = await caches.open(CACHE);
    await cache.put(FILES, list);
    // The packages the previous build had for this device.
    const wants = {scales: [], sounds: false};
    for (const name of await caches.keys()) {
      if (name === CACHE || !name.startsWith('brainwarp3-')) continue;
      const v = await variantsIn(await caches.open(name));
      wants.scales = wants.scales.concat(v.scales);
      wants.sounds = wants.sounds || v.sounds;
    }
    await keepAll(cache, wants);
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
  event.waitUntil(caches.open(CACHE).then((c) => keepAll(c, {scales: [v], sounds: !!event.data.sounds})));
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
