#!/usr/bin/env node
// Two builds of the site, one device that changes its picture scale between visits: every file a page
// loads must belong to that page's build, and the service worker must keep no file of another build.
//
//   node tests/web/two_builds.js SITE
//
// Build A is the web build's own stage (SITE/../stage) published as it is; build B is the same with a
// changed page script, a changed 2x manifest and a changed first 2x package (what a new build of the
// game and its pictures changes), published the same way (tools/web-publish). One origin, served by this test's own server:
//   1. A at pixel ratio 1 (1x pictures), until its service worker holds it for offline play;
//   2. the server now has B; the device shows the page at pixel ratio 2, so it needs the 2x pictures,
//      which A's worker does not hold. The page A's worker hands out cannot find A's 2x files on a
//      server of B: it must not be given B's (the fault: A's worker fetched the 2x pictures from the
//      network and stored B's file in A's cache), and ends up as a page of B, whole, with B's
//      worker in charge and only B's files in its cache.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const ROOT = path.join(__dirname, '..', '..');
const { findChromium, chromiumArgs } = require(path.join(ROOT, 'tools', 'web', 'browser'));
const { chromium } = require(path.join(ROOT, 'tools', 'web', 'node_modules', 'playwright-core'));

const site = process.argv[2];
const stage = site && path.join(site, '..', 'stage');
if (!site || !fs.existsSync(path.join(stage || '', 'index.html'))) {
  console.log(`no web build's stage beside ${site} (make web): skipped`);
  process.exit(77);
}

// The first screen's package at 2x (tools/web-pack's names: scale, place in the loading order, scene).
const FIRST_2X = 'assets-2x-00-first.data';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.jpg': 'image/jpeg' };

// Serves whichever site folder `current.root` names, as a static server with long-lived names does.
function serve(current) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(current.root, name);
    if (name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      current.missing.push(name);
      res.writeHead(404);
      return res.end();
    }
    const body = fs.readFileSync(file);
    const hashed = /\.[0-9a-f]{16}\.[^./]+$/.test(name);
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Content-Length': body.length,
                         'Cache-Control': hashed ? 'public, max-age=31536000, immutable' : 'no-cache' });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function publish(from, to) {
  return execFileSync(path.join(ROOT, 'tools', 'web-publish'), [from, to], { encoding: 'utf8' }).trim();
}

// The build's table, from the script the page names for it.
function tableOf(dir) {
  const script = /<script src="(build\.[0-9a-f]{16}\.js)">/.exec(fs.readFileSync(path.join(dir, 'index.html'), 'utf8'))[1];
  const table = JSON.parse(/^window\.bwBuild = (\{.*\});$/m.exec(fs.readFileSync(path.join(dir, script), 'utf8'))[1]);
  table.files['build.js'] = script;  // the table's own script is a file of the build too
  return table;
}

async function main() {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'two-builds-'));
  const failures = [];
  const fail = (what) => { failures.push(what); console.error(`two builds: ${what}`); };
  let browser = null, server = null;
  try {
    // The two builds.
    const stageB = path.join(temp, 'stage-b');
    fs.cpSync(stage, stageB, { recursive: true });
    fs.appendFileSync(path.join(stageB, 'boot.js'), '\n// build B\n');
    // A package's files lie where its manifest says: bytes after them change the package, not its files.
    fs.appendFileSync(path.join(stageB, FIRST_2X), 'build B');
    const manifestB = JSON.parse(fs.readFileSync(path.join(stageB, 'assets-2x.json'), 'utf8'));
    fs.writeFileSync(path.join(stageB, 'assets-2x.json'), JSON.stringify({ ...manifestB, build: 'B' }));
    const siteA = path.join(temp, 'site-a'), siteB = path.join(temp, 'site-b');
    const a = publish(stage, siteA), b = publish(stageB, siteB);
    const tableA = tableOf(siteA), tableB = tableOf(siteB);
    if (a === b) throw new Error('the two builds have one version');
    if (tableA.files[FIRST_2X] === tableB.files[FIRST_2X]) throw new Error('the builds share their first 2x package');
    const filesA = new Set(Object.values(tableA.files)), filesB = new Set(Object.values(tableB.files));

    const current = { root: siteA, missing: [] };
    server = await serve(current);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const profile = path.join(temp, 'profile');
    const open = (scale) => chromium.launchPersistentContext(profile, {
      executablePath: findChromium(), headless: true, args: chromiumArgs(), viewport: { width: 480, height: 320 },
      deviceScaleFactor: scale,
    });
    // Every file each page loaded, with the build the page is of: each document notes its own (the
    // browser's resource timing, failed loads included) and its build table's version.
    const asked = [];
    const watch = async (ctx) => {
      await ctx.exposeBinding('bwTestResource', (source, doc, version, url) => asked.push({ doc, version, url: new URL(url).pathname.slice(1) }));
      await ctx.addInitScript(() => {
        const doc = Math.random().toString(36).slice(2);
        // A file can arrive before the parser reaches the page's table: its note waits for the table.
        const note = (name) => (window.bwBuild ? window.bwTestResource(doc, window.bwBuild.version, name) : setTimeout(() => note(name), 20));
        new PerformanceObserver((list) => { for (const e of list.getEntries()) note(e.name); })
          .observe({ type: 'resource', buffered: true });
      });
    };
    const drawn = (page, version) => page.waitForFunction((v) => window.bwBuild && window.bwBuild.version === v &&
      window.Module && window.Module.bwPage && window.Module.bwPage.firstFrameMs !== undefined, version, { timeout: 120000, polling: 50 });
    const kept = (page, variant) => page.waitForFunction(async (v) => {
      const reg = await navigator.serviceWorker.getRegistration();
      if (!reg || !reg.active || !navigator.serviceWorker.controller) return false;
      const c = await caches.open('brainwarp3-' + window.bwBuild.version);
      // This scale's manifest and its packages (the sounds come only with sound on).
      const manifest = await c.match(window.bwBuild.files[`assets-${v}.json`]);
      if (!manifest) return false;
      const packages = (await manifest.json()).packages.filter((p) => p.when !== 'asked').map((p) => p.data);
      for (const [name, url] of Object.entries(window.bwBuild.files)) {
        if (/^screenshots\//.test(name)) continue;
        if (/^assets-/.test(name) && name !== `assets-${v}.json` && !packages.includes(name)) continue;
        if (!(await c.match(url))) return false;
      }
      return true;
    }, variant, { timeout: 120000, polling: 250 });

    // 1. Build A at 1x, kept for offline play, and the page in the worker's hands.
    browser = await open(1);
    await watch(browser);
    let page = browser.pages()[0];
    await page.goto(origin + '/');
    await drawn(page, a);
    await page.waitForFunction(() => navigator.serviceWorker.controller || navigator.serviceWorker.getRegistration().then((r) => r && r.active), null, { timeout: 120000 });
    await page.reload();
    await drawn(page, a);
    await kept(page, '1x');
    // Chromium writes a new worker's registration and cache to the profile a moment later: a browser
    // closed at once forgets them (no player closes it within the second the worker stored its build).
    await page.waitForTimeout(3000);
    await browser.close();

    // 2. The server has B; the device draws at 2x.
    current.root = siteB;
    browser = await open(2);
    await watch(browser);
    const problems = [];
    page = browser.pages()[0];
    page.on('console', (m) => { if (/missing image|error/i.test(m.text()) && m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(origin + '/');
    await drawn(page, b).catch(async () => fail(`the page did not come up as build B (it is ${await page.evaluate(() => window.bwBuild && window.bwBuild.version).catch(() => '?')}; A ${a}, B ${b})`));
    await kept(page, '2x').catch(() => fail("build B's worker did not come to hold its 2x pictures"));

    // No page loaded a file of another build than its own.
    const versions = new Set();
    for (const r of asked) {
      const which = filesA.has(r.url) && !filesB.has(r.url) ? a : filesB.has(r.url) && !filesA.has(r.url) ? b : null;
      if (!which) continue;  // the page, the worker, the manifest, or a file both builds share
      versions.add(r.version);
      if (r.version !== which) fail(`a page of build ${r.version} loaded ${r.url}, a file of build ${which === a ? 'A' : 'B'}`);
    }
    // (The server saw it: a page that reloads at once may leave its own notes of it unsent.)
    const ownA2x = [tableA.files[FIRST_2X], tableA.files['assets-2x.json']];
    if (!asked.some((r) => r.version === a && ownA2x.includes(r.url)) && !current.missing.some((n) => ownA2x.includes(n)))
      fail("no page of build A asked for its own 2x pictures after the change of scale: the case was not played");
    if (!versions.has(a) || !versions.has(b)) fail(`the visits did not run a page of each build (${[...versions].join(', ')})`);
    const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)));
    for (const u of loaded) if (filesA.has(u) && !filesB.has(u)) fail(`the page on screen at the end loaded ${u}, a file of build A`);
    const mine = Object.values(tableB.files);
    for (const name of ['assets-2x.json', FIRST_2X, 'boot.js', 'brainwarp3.wasm']) {
      if (!loaded.includes(tableB.files[name])) fail(`the page on screen at the end did not load build B's ${name} (${tableB.files[name]})`);
    }
    // The worker's caches: B's alone, holding only B's files.
    const cached = await page.evaluate(async () => {
      const out = {};
      for (const name of await caches.keys()) {
        const c = await caches.open(name);
        out[name] = (await c.keys()).map((r) => new URL(r.url).pathname.slice(1));
      }
      return out;
    });
    for (const [name, urls] of Object.entries(cached)) {
      if (name !== 'brainwarp3-' + b) { fail(`a cache of another build is left: ${name}`); continue; }
      for (const u of urls) {
        if (u === '' || u === 'variants.json' || u === 'manifest.webmanifest') continue;
        if (!mine.includes(u)) fail(`build B's cache holds ${u}, which is not a file of build B`);
      }
    }
    for (const p of problems) fail(`the page said: ${p}`);
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) server.close();
    fs.rmSync(temp, { recursive: true, force: true });
  }
  if (failures.length) return 1;
  console.log('two builds: the page of the new build loaded only its own files; the worker keeps only them');
  return 0;
}

main().then((c) => process.exit(c), (e) => { console.error(`two builds: ${e.stack || e}`); process.exit(1); });
