// One script run against the web build in Debian's headless chromium, for tools/web-run and the
// browser tests: serves the site, opens the page (a desktop window, or a phone's touch screen), runs
// the script in the page on the virtual clock with the driver delivering its input as real input
// events, and gathers the game's answer (status, state, shots) and what went wrong on the page.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { serveSite, findChromium, chromiumArgs } = require('./browser');
const { makeDriver } = require('./driver');

// What a phone's page must never do under a finger, read at the end of a run: scroll, zoom, select
// text or open a context menu that the page did not refuse.
async function pageMisbehaviour(page) {
  const p = await page.evaluate(() => ({
    scroll: [window.scrollX, window.scrollY, document.scrollingElement ? document.scrollingElement.scrollTop : 0],
    zoom: window.visualViewport ? window.visualViewport.scale : 1,
    selected: String(window.getSelection ? window.getSelection() : ''),
    menus: window.bwContextMenus || 0,
  }));
  const out = [];
  if (p.scroll.some((v) => v !== 0)) out.push(`the page scrolled to ${p.scroll.join(', ')}`);
  if (p.zoom !== 1) out.push(`the page zoomed to ${p.zoom}`);
  if (p.selected) out.push(`the page selected '${p.selected}'`);
  if (p.menus) out.push(`the page let ${p.menus} context menu(s) open`);
  return out;
}

// A picture the game drew as missing (the outlined box): the engine's line, on the game's standard
// error or the page's console. Every run that draws one fails.
const MISSING_PICTURE = /^missing image /;

// In the page before it loads: the loader's packages the game asks for (engine/display/Assets.h asks
// for a scene's packages every frame while its switch waits under "Loading", and for a picture's
// package when it is drawn), timed from the first ask while the package is not in to its arrival.
function watchPackageWaits() {
  const w = window.bwPackageWaits = { open: {}, done: [] };
  const watch = (loader) => {
    if (loader.bwWatched) return;  // the program's own script sets Module again
    loader.bwWatched = true;
    const want = loader.want;
    loader.want = function (name) {
      const [got, bytes] = loader.progress(name);
      if (!(bytes > 0 && got >= bytes) && !(name in w.open)) w.open[name] = performance.now();
      return want.apply(this, arguments);
    };
    let arrival = null;
    Object.defineProperty(loader, 'onArrival', {
      get: () => (name) => {
        if (name in w.open) { w.done.push({ name, ms: performance.now() - w.open[name], at: w.open[name] }); delete w.open[name]; }
        if (arrival) arrival(name);
      },
      set: (f) => { arrival = f; },
    });
  };
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => { module = m; if (m && m.bwLoader) watch(m.bwLoader); },
  });
}

// o: { site, script, scriptPath, screen: [w, h] in device pixels, seed, platform, dataDir, killAtEnd,
//      link ({ down, up: bytes a second, latencyMs }: the browser's own network emulation), offline (the
//      browser has no network: the page comes from its service worker),
//      touch (a phone's touch screen), ratio (device pixels per CSS pixel), insets ([l, t, r, b] device
//      pixels of the safe area, which headless chromium cannot emulate: the page's probe reads them from
//      the custom properties --bw-safe-* that stand in for env(safe-area-inset-*)), viewport ([w, h] CSS pixels,
//      by default the screen), initScript (a function run in the page before it loads, with initArg),
//      beforeSend(msg, ctx) (called before each input message is delivered), atEnd(ctx),
//      realTime (each frame of the script's virtual clock waits for the browser's animation frame: the
//      script plays at a player's pace),
//      whileLoading(ctx) (called as the page starts to load, before the game runs: the page's own first
//      screen is there to touch),
//      noMotionReadings (a phone whose browser gives no motion readings: the script's motion goes
//      through the page's motion buttons),
//      context and server (a browser profile already open, with its server: the run is one more tab
//      of it, left open at the end) }
// Returns { status, state, shots: {name: base64}, problems: [text], missingPictures: [line],
//           requests: [path], waits: [{name, ms, at}] (each time the game asked for a package that was
//           not in yet, how long it took to come: the most a tap can be held for it) }; throws when
//           the browser fails.
async function runInBrowser(o) {
  const { chromium } = require('./node_modules/playwright-core');
  const ratio = o.ratio || 1;
  const viewport = o.viewport || [Math.round(o.screen[0] / ratio), Math.round(o.screen[1] / ratio)];
  const profile = o.dataDir ? path.resolve(o.dataDir) : fs.mkdtempSync(path.join(os.tmpdir(), 'web-run-'));
  // Saved games belong to the page's origin: runs with the same profile serve the site at the same
  // port (one of its own, from the folder's name), so that a second run finds the first one's. The port
  // is below the system's ephemeral range (32768 and up), which every port-0 listener and outgoing
  // connection draws from: one of those took a profile's port now and then.
  const port = o.dataDir ? 20000 + (crypto.createHash('sha256').update(profile).digest().readUInt32BE(0) % 12000) : 0;
  const server = o.server || (await serveSite(o.site, { port }));
  fs.mkdirSync(profile, { recursive: true });
  const problems = [];
  const missingPictures = [];
  let result = null;
  let waits = [];
  let context;
  try {
    context = o.context || await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(),
      headless: true,
      args: chromiumArgs(),
      viewport: { width: viewport[0], height: viewport[1] },
      deviceScaleFactor: ratio,
      hasTouch: !!o.touch,
      isMobile: !!o.touch,
      permissions: ['accelerometer', 'gyroscope'],
    });
    const page = o.context ? await context.newPage() : context.pages()[0] || (await context.newPage());
    if (!o.context) await context.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(server.origin + '/') || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
      problems.push(`asked for ${url}, which is not on this machine`);
      return route.abort();
    });
    page.on('console', (m) => {
      if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
      if (MISSING_PICTURE.test(m.text())) missingPictures.push(m.text());
      if (o.onConsole) o.onConsole(m);
      if (process.env.BW_WEB_RUN_DEBUG) process.stderr.write(`[console ${m.type()}] ${m.text()}\n`);
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    const cdp = await context.newCDPSession(page);
    if (o.link) {
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: o.link.latencyMs, downloadThroughput: o.link.down, uploadThroughput: o.link.up,
      });
    }
    // The accelerometer is a virtual one, there before the page listens to it.
    await cdp.send('Emulation.setSensorOverrideEnabled', { enabled: true, type: 'accelerometer' });
    const driver = makeDriver(page, cdp, { touch: !!o.touch, ratio, motionButtons: !!o.noMotionReadings });
    if (o.noMotionReadings) await page.addInitScript(() => window.addEventListener('devicemotion', (e) => e.stopImmediatePropagation(), true));
    await page.addInitScript(watchPackageWaits);
    const ctx = { page, cdp, driver, server, sent: 0 };
    const finished = new Promise((resolve) => {
      page.exposeFunction('bwDriverDone', (r) => { result = r; resolve(); });
    });
    await page.exposeFunction('bwDriverSend', async (list) => {
      for (const msg of list) {
        if (o.beforeSend) await o.beforeSend(msg, ctx);
        await driver.send(msg);
        ctx.sent++;
      }
    });
    await page.exposeFunction('bwDriverOut', (stream, text) => {
      if (MISSING_PICTURE.test(text)) missingPictures.push(text);
      (stream === 1 ? process.stdout : process.stderr).write(text + '\n');
    });
    // Context menus that reached the window without the page refusing them.
    await page.addInitScript(() => {
      window.bwContextMenus = 0;
      window.addEventListener('contextmenu', (e) => { if (!e.defaultPrevented) window.bwContextMenus++; });
    });
    if (o.insets) {
      const css = o.insets.map((v) => `${v / ratio}px`);
      await page.addInitScript((c) => {
        const set = () => {
          const root = document.documentElement.style;
          ['left', 'top', 'right', 'bottom'].forEach((side, i) => root.setProperty(`--bw-safe-${side}`, c[i]));
        };
        if (document.documentElement) set();
        else document.addEventListener('DOMContentLoaded', set);
      }, css);
    }
    if (o.initScript) await page.addInitScript(o.initScript, o.initArg);
    const config = { screen: o.screen, scriptPath: o.scriptPath, script: o.script, seed: o.seed, platform: o.platform,
                     realTime: !!o.realTime, replay: o.replay, record: o.record };
    await page.addInitScript((c) => {
      window.bwAutomation = Object.assign(c, {
        send: (m) => window.bwDriverSend(m),
        stdout: (t) => window.bwDriverOut(1, t),
        stderr: (t) => window.bwDriverOut(2, t),
        done: (r) => window.bwDriverDone(r),
      });
    }, config);
    if (o.offline) await context.setOffline(true);
    // A test's own moves while the page loads, before the game runs (the page's own first screen).
    await page.goto(server.origin + '/index.html', o.whileLoading ? { waitUntil: 'commit' } : undefined);
    if (o.whileLoading) await o.whileLoading(ctx);
    await Promise.race([finished, new Promise((_, fail) => page.on('crash', () => fail(new Error('the page crashed'))))]);
    problems.push(...(await pageMisbehaviour(page)));
    waits = await page.evaluate(() => window.bwPackageWaits.done.concat(
      Object.entries(window.bwPackageWaits.open).map(([name, t]) => ({ name, ms: performance.now() - t, at: t, open: true }))));
    if (o.atEnd) await o.atEnd(ctx);
    if (o.killAtEnd) {
      killChromium();
    } else if (o.context) {
      await page.evaluate(() => window.Module.bwPage.storageIdle());
    } else {
      await page.evaluate(() => window.Module.bwPage.storageIdle());
      await context.close();
    }
  } catch (e) {
    if (!o.killAtEnd && context && !o.context) await context.close().catch(() => {});
    throw e;
  } finally {
    if (!o.server) server.close();
    if (!o.dataDir) fs.rmSync(profile, { recursive: true, force: true });
  }
  for (const line of missingPictures) problems.push(`the game drew a missing picture: ${line}`);
  return { status: result.status, state: result.state, shots: result.shots, replay: result.replay, problems, missingPictures,
           requests: server.stats.requests, waits };
}

function killChromium() {
  // Playwright's chromium is a child of this process.
  const out = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(process.pid)], { encoding: 'utf8' });
  for (const line of out.split('\n')) {
    const [pid, comm] = line.trim().split(/\s+/);
    if (pid && /chrom/.test(comm || '')) process.kill(Number(pid), 'SIGKILL');
  }
}

module.exports = { runInBrowser, pageMisbehaviour };
