// Offline play: the service worker keeps one build of the game in one cache, and never a file of
// another build. tools/web-publish writes the build's table below: its version, the published name of
// each of its files (the content's digest is in the name) and the digests of the three files that keep
// their names. A new build gets a cache of its own, filled whole before it takes over; it takes over
// once no page of the old build is open (or when a page of the old build finds its own files gone from
// the server and asks it to), and then drops the old cache. Every response is checked against the
// table before it is stored: a file of another build (a server that now has a newer build, a proxy's
// stale copy) is refused, not kept, so a page never mixes files of two builds.
'use strict';
const BUILD = __BUILD__;
const CACHE = 'brainwarp3-' + BUILD.version;
const VARIANTS = 'variants.json';  // which scales of pictures this device uses, and whether its sounds
// The packed assets (tools/web-pack): a manifest per scale, its packages, the sounds.
const PACKED = /^assets-/;
const PAGE = './';  // the page is kept under the folder's address, which is how the browser asks for it
const published = (name) => BUILD.files[name] || name;

// {scales: [...], sounds: true|false}; a list of scales from an older worker means its sounds too.
async function variantsIn(cache) {
  const r = await cache.match(VARIANTS);
  const v = r ? await r.json() : {scales: [], sounds: false};
  return Array.isArray(v) ? {scales: v, sounds: v.length > 0} : v;
}

async function sha16(response) {
  const hash = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
  return Array.from(new Uint8Array(hash).slice(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The digest a file of this build must have: in its name, or in the table for the three named ones.
function expectedDigest(url) {
  const name = url === PAGE ? 'index.html' : url;
  const m = /\.([0-9a-f]{16})\.[^./]+$/.exec(name);
  return m ? m[1] : BUILD.digests[name];
}

// One file of this build, from an older build's cache when it holds the same one (the same digest is
// the same content), else from the network; refused unless it is this build's own.
async function fetchOwn(url) {
  const want = expectedDigest(url);
  if (!want) throw new Error(url + ' is not a file of build ' + BUILD.version);
  const named = url === PAGE || want === BUILD.digests[url];
  let r = null;
  if (!named) {
    for (const name of await caches.keys()) {
      if (name === CACHE || !name.startsWith('brainwarp3-')) continue;
      r = await (await caches.open(name)).match(url);
      if (r) break;
    }
  }
  // A file whose name carries its digest never changes: the browser's own copy will do. The page and
  // the manifest are asked for again.
  if (!r) r = await fetch(new Request(url === PAGE ? 'index.html' : url, {cache: named ? 'no-cache' : 'default'}));
  if (!r.ok) throw new Error(url + ': ' + r.status);
  const got = await sha16(r);
  if (got !== want) throw new Error(url + ' is of another build (digest ' + got + ', not ' + want + ')');
  return r;
}

// Fetches into the cache those of `files` it does not hold. A copy can go missing after it was kept
// (the browser drops an entry whose body did not arrive whole), so every visit looks again. Each file
// is checked before any is stored: a build is kept whole or not at all.
async function keep(cache, files) {
  const missing = [];
  for (const f of files) if (!(await cache.match(f))) missing.push(f);
  const got = await Promise.all(missing.map(fetchOwn));
  await Promise.all(got.map((r, i) => cache.put(missing[i], r)));
}

// A scale's manifest and its packages; the sounds only where the player has had them. The manifest
// names the packages by their own names.
async function packedFiles(cache, scale, sounds) {
  const name = published('assets-' + scale + '.json');
  await keep(cache, [name]);
  const m = await (await cache.match(name)).json();
  return [name].concat(m.packages.filter((p) => p.when !== 'asked' || sounds).map((p) => published(p.data)));
}

// The build's own files, and the packages of each scale in `wants.scales` (with the sounds when
// `wants.sounds`), added to what this cache keeps already.
async function keepAll(cache, wants) {
  const shell = Object.keys(BUILD.files).filter((f) => !PACKED.test(f)).map(published)
    .filter((f) => BUILD.offline.includes(f));
  const had = await variantsIn(cache);
  const all = {scales: Array.from(new Set(had.scales.concat(wants.scales))), sounds: had.sounds || wants.sounds};
  let files = [PAGE, 'manifest.webmanifest'].concat(shell);
  for (const s of all.scales) files = files.concat(await packedFiles(cache, s, all.sounds));
  await keep(cache, files);
  await cache.put(VARIANTS, new Response(JSON.stringify(all), {headers: {'Content-Type': 'application/json'}}));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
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
  const d = event.data || {};
  // A page of the old build whose files the server no longer has: this build takes over now.
  if (d.takeOver === true) return event.waitUntil(self.skipWaiting());
  if (!/^(1x|2x|4x)$/.test(d.variant || '')) return;
  event.waitUntil(caches.open(CACHE).then((c) => keepAll(c, {scales: [d.variant], sounds: !!d.sounds})));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const scope = new URL(self.registration.scope);
    const page = req.mode === 'navigate' && (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
    const hit = await cache.match(page ? PAGE : req, {ignoreSearch: true});
    return hit || fetch(req);
  })());
});
