#!/usr/bin/env node
// The web build as a phone player meets it, in headless chromium with real input through the DevTools
// protocol (tools/web/session.js): each case is one or a few page loads.
//   tests/web/phone.js SITE CASE     CASE: touch | turn | storage | field | promotions
// touch    a touch screen at twice the CSS pixels, letterboxed (16:9): fingers as touch events, the
//          page's alert answered by touching its buttons, a tap while a second finger rests, long
//          presses and a pinch on the game and on the alert: the page never scrolls, zooms, selects
//          or opens a context menu.
// turn     opened upright: the turn view over a paused game; turned, the game takes the landscape's
//          shape and draws exactly as one started in it; a landscape of another shape too; upright
//          again in a question, its clock stops and a touch does not reach it.
// storage  IndexedDB refused (opening it throws, or the request fails): the game plays on in memory,
//          with a warning in the console and no error.
// field    the whole mirror run on a phone: question 34's text typed with the keyboard's keys into
//          the page's field, which is focused, flipped with the stage and where the stage draws it.
// promotions  the maker's promotion over the browser's fetch, launch after launch: nothing asked on
//          the first launch, asked in the web's own folder, shown once, refused when too big, cancelled
//          by a bad answer; a server that cannot be reached costs one request and a quiet line; a
//          hostile picture (a progressive JPEG of 8 MB of scans) refused before the page decodes it,
//          the page answering all along, and not fetched again.
// Exit status: 0 passed, 1 failed, 77 no web build (skipped).
'use strict';
const fs = require('fs');
const path = require('path');
const { runInBrowser } = require('../../tools/web/session');

const { caseArguments, failures, check, pause, script, runCase } = require('./cases');

const { site, which } = caseArguments('phone.js', ['touch', 'turn', 'storage', 'field', 'promotions']);

// A run that must end with every expectation held and nothing wrong on the page.
async function play(label, o) {
  const r = await runInBrowser({ site, seed: '7', ...o });
  check(r.status === 0, `${label}: the script ended with status ${r.status}`);
  for (const p of r.problems) failures.push(`${label}: ${p}`);
  return r;
}

// A finger held still for `ms` of real time, long enough for a phone to call it a long press, which
// opens a context menu or starts a selection. Headless chromium makes neither of a held touch: its
// mouse asks for both at the same place (the right button; the left one pressed and drawn along).
async function longPress({ driver, cdp }, x, y, ms = 900) {
  await driver.finger('down', 70, x, y);
  await pause(ms);
  await driver.finger('up', 70, x, y);
  const mouse = (type, button, at, buttons) =>
    cdp.send('Input.dispatchMouseEvent', { type, x: at, y, button, buttons, clickCount: 1 });
  await mouse('mousePressed', 'right', x, 2);
  await mouse('mouseReleased', 'right', x, 0);
  await mouse('mousePressed', 'left', x - 10, 1);
  for (let i = 1; i <= 5; i++) await mouse('mouseMoved', 'left', x - 10 + 20 * i, 1);
  await mouse('mouseReleased', 'left', x + 90, 0);
}

// Two fingers that spread apart around (x, y), as a player zooming in.
async function pinch(driver, x, y) {
  await driver.finger('down', 71, x - 20, y);
  await driver.finger('down', 72, x + 20, y);
  for (let i = 1; i <= 10; i++) {
    await pause(20);
    await driver.finger('move', 71, x - 20 - 8 * i, y + i);
    await driver.finger('move', 72, x + 20 + 8 * i, y - i);
  }
  await driver.finger('up', 71, x - 100, y + 10);
  await driver.finger('up', 72, x + 100, y - 10);
}

const phone = { touch: true, ratio: 2 };

async function touchCase() {
  let alerts = 0;
  let downs = 0;
  let thumbDown = false;
  const r = await play('touch', {
    ...phone, ...script('web_phone_touch.txt'), screen: [1136, 640],
    async beforeSend(msg, ctx) {
      const { page, driver } = ctx;
      if (msg.kind === 'alert' && ++alerts === 1) {
        // On the page's alert: a long press on its words and a pinch on its panel.
        const at = await page.evaluate(() => {
          const r = document.querySelector('#bw-alert p').getBoundingClientRect();
          return { x: r.left + 20, y: r.top + r.height / 2 };
        });
        await longPress(ctx, at.x, at.y);
        await pinch(driver, at.x + 60, at.y);
      }
      if (msg.kind === 'touch' && msg.phase === 'down' && ++downs === 4) {
        // Before "Play!": a pinch and a long press on the game, then a thumb that stays down.
        await pinch(driver, 150, 160);
        await longPress(ctx, 30, 250);
        await driver.finger('down', 50, 12, 308);
        thumbDown = true;
      }
    },
    async atEnd({ page }) {
      check(thumbDown, 'touch: the script never came to the tap made beside a resting finger');
      check(await page.evaluate(() => !document.getElementById('bw-alert')), 'touch: the page still shows an alert');
    },
  });
  if (r.state) {
    const s = JSON.parse(r.state);
    check(s.opened.length === 1, `touch: "Sure!" should hand one address to the opener, not ${JSON.stringify(s.opened)}`);
    check(s.alert === null, 'touch: an alert is still open in the game');
  }
}

// The page's state that turning shows: the turn view, the game paused, the canvas's backing size.
const turnState = (page) => page.evaluate(() => ({
  turnView: getComputedStyle(document.getElementById('bw-turn')).display !== 'none',
  paused: window.Module.bwPage.paused,
  canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
}));

// The phone's screen becomes w x h CSS pixels, turned as a phone turns (the viewport and the
// screen's orientation together), and the page has taken it once the canvas has the new size.
async function turn({ page, cdp }, w, h) {
  const landscape = w > h;
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width: w, height: h, deviceScaleFactor: 2, mobile: true,
    screenWidth: w, screenHeight: h,
    screenOrientation: landscape ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
  });
  await page.waitForFunction(([cw, ch]) => {
    const c = document.getElementById('canvas');
    return c.width === cw && c.height === ch;
  }, [w * 2, h * 2], { polling: 10, timeout: 5000 })
    .catch(() => failures.push(`turn: the canvas did not take the screen of ${w}x${h} CSS pixels`));
}

async function turnCase() {
  const wide = [640, 320], usual = [568, 320];
  const turnScript = script('web_phone_turn.txt');
  // The references stop at the pregame screen: from there on only the turned page is upright again.
  const head = { ...turnScript, script: turnScript.script.slice(0, turnScript.script.indexOf('tap 240 155')) };
  const started = await play('turn (started in landscape)', { ...phone, ...head, screen: [usual[0] * 2, usual[1] * 2] });
  const startedWide = await play('turn (started wide)', { ...phone, ...head, screen: [wide[0] * 2, wide[1] * 2] });
  let poses = 0;
  const turned = await play('turn', {
    ...phone, ...turnScript, screen: [usual[0] * 2, usual[1] * 2], viewport: [usual[1], usual[0]],
    async beforeSend(msg, ctx) {
      if (msg.kind !== 'motion') return;
      ++poses;
      if (poses === 1) {
        const upright = await turnState(ctx.page);
        check(upright.turnView, 'turn: opened upright, the page does not ask to turn the phone');
        check(upright.paused, 'turn: opened upright, the game is not paused');
        await turn(ctx, ...usual);
        const after = await turnState(ctx.page);
        check(!after.turnView && !after.paused, 'turn: turned to landscape, the turn view or the pause stayed');
      } else if (poses === 2) {
        await turn(ctx, ...wide);
      } else if (poses === 3) {
        await turn(ctx, wide[1], wide[0]);
        const upright = await turnState(ctx.page);
        check(upright.turnView && upright.paused, 'turn: upright in a question, no turn view over a paused game');
      } else if (poses === 4) {
        await turn(ctx, ...wide);
        check(!(await turnState(ctx.page)).paused, 'turn: turned back, the game is still paused');
      }
    },
  });
  check(poses === 4, `turn: the script turned the phone ${poses} times, not 4`);
  const same = (a, b, name) => {
    const x = a.shots[`${name}.png`], y = b.shots[`${name}.png`];
    check(x && y && x === y, `turn: the turned page's ${name}.png differs from the one of a page started in that shape`);
  };
  same(turned, started, 'sounds');
  same(turned, started, 'menu');
  same(turned, startedWide, 'pregame');
  if (process.env.BW_PHONE_SHOTS) {
    for (const [label, r] of [['turned', turned], ['started', started], ['wide', startedWide]])
      for (const [name, b64] of Object.entries(r.shots))
        fs.writeFileSync(path.join(process.env.BW_PHONE_SHOTS, `${label}-${name}`), Buffer.from(b64, 'base64'));
  }
}

async function storageCase() {
  const refusals = {
    // Private browsing in some browsers: IndexedDB is there, and opening it throws.
    throws: () => {
      IDBFactory.prototype.open = function () { throw new DOMException('refused in private browsing', 'InvalidStateError'); };
    },
    // In others the request fails.
    fails: () => {
      IDBFactory.prototype.open = function () {
        const req = { error: new DOMException('refused in private browsing', 'InvalidStateError') };
        setTimeout(() => { if (req.onerror) req.onerror({ target: req, preventDefault() {} }); }, 0);
        return req;
      };
    },
  };
  for (const [how, initScript] of Object.entries(refusals)) {
    const warnings = [];
    await play(`storage (${how})`, {
      ...script('run_normal_01_05.txt'), screen: [480, 320], initScript,
      onConsole: (m) => { if (m.type() === 'warning') warnings.push(m.text()); },
    });
    check(warnings.some((w) => /saved games/.test(w)),
          `storage (${how}): no warning says the game plays without saved games (${JSON.stringify(warnings)})`);
  }
}

async function fieldCase() {
  let typed = false;
  await play('field', {
    touch: true, ...script('whole_run_mirror.txt'), seed: '4242', screen: [480, 320],
    async beforeSend(msg, { page }) {
      if (msg.kind !== 'type') return;
      typed = true;
      const f = await page.evaluate(() => {
        const el = document.getElementById('bw-field'), r = el.getBoundingClientRect();
        return { focused: document.activeElement === el, shown: getComputedStyle(el).display !== 'none',
                 transform: getComputedStyle(el).transform, box: [r.left, r.top, r.right, r.bottom] };
      });
      check(f.shown && f.focused, 'field: the page\'s text field is not shown with the keyboard\'s focus');
      check(/^matrix\(-1, 0, 0, 1,/.test(f.transform), `field: in a mirror run the field is not flipped (${f.transform})`);
      // The game draws the field's box, 180 x 20 units, centred at (240, 100): CSS pixels here.
      const want = [150, 90, 330, 110];
      check(f.box.every((v, i) => Math.abs(v - want[i]) < 1),
            `field: the page's field (${f.box.map(Math.round)}) is not where the game draws it (${want})`);
    },
  });
  check(typed, 'field: the run typed nothing into the page\'s field');
}

// A PNG of w x h pixels all of one colour (zlib from Node, the checksums by hand), with `padding`
// bytes in a chunk of its own that decoders skip.
function solidPng(w, h, [r, g, b], padding = 0) {
  const zlib = require('zlib');
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4), sum = Buffer.alloc(4), body = Buffer.concat([Buffer.from(type), data]);
    len.writeUInt32BE(data.length);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB
  const row = Buffer.alloc(1 + 3 * w);
  for (let x = 0; x < w; x++) row.set([r, g, b], 1 + 3 * x);
  const raw = Buffer.concat(Array.from({ length: h }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        ...(padding ? [chunk('bwPd', Buffer.alloc(padding))] : []),
                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A grey progressive JPEG of w x h made of one DC scan and `acScans` scans of its AC coefficients, each
// one run of empty blocks (12 bytes a scan): a decoder passes over every block once a scan, so a few
// megabytes of them held a page for seconds.
function scanBombJpeg(w, h, acScans) {
  const seg = (marker, body) => Buffer.concat([Buffer.from([0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 255]), body]);
  const bits = () => {
    const out = [];
    let acc = 0, n = 0;
    const put = (v, count) => {
      for (let i = count - 1; i >= 0; i--) {
        acc = (acc << 1) | ((v >> i) & 1);
        if (++n === 8) { out.push(acc); if (acc === 0xff) out.push(0); acc = 0; n = 0; }
      }
    };
    return { put, done: () => { while (n) put(1, 1); return Buffer.from(out); } };
  };
  const blocks = Math.ceil(w / 8) * Math.ceil(h / 8);
  const acTable = [0x10, 0, 0, 0, 15, ...new Array(12).fill(0)];
  for (let r = 0; r < 15; r++) acTable.push(r << 4);  // runs of 2^r empty blocks and more: code r, 4 bits
  const head = Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    seg(0xdb, Buffer.from([0, ...new Array(64).fill(1)])),
    seg(0xc2, Buffer.from([8, h >> 8, h & 255, w >> 8, w & 255, 1, 1, 0x11, 0])),
    seg(0xc4, Buffer.from([0x00, 1, ...new Array(15).fill(0), 0])),
    seg(0xc4, Buffer.from(acTable)),
  ]);
  const dc = bits();
  for (let i = 0; i < blocks; i++) dc.put(0, 1);
  const ac = bits();
  for (let left = blocks; left > 0;) {
    const run = Math.min(left, 32767);
    const r = Math.floor(Math.log2(run));
    ac.put(r, 4);
    ac.put(run - (1 << r), r);
    left -= run;
  }
  const acScan = Buffer.concat([seg(0xda, Buffer.from([1, 1, 0, 1, 63, 0])), ac.done()]);
  return Buffer.concat([head, seg(0xda, Buffer.from([1, 1, 0, 0, 0, 0])), dc.done(),
                        Buffer.concat(new Array(acScans).fill(acScan)), Buffer.from([0xff, 0xd9])]);
}

// The colour of one pixel of the page as the player sees it (the page's screenshot of it).
async function pixelAt(page, x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  let at = 8, idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    if (type === 'IDAT') idat.push(png.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = require('zlib').inflateSync(Buffer.concat(idat));
  return [raw[1], raw[2], raw[3]];  // one pixel, no neighbour: every filter leaves it as it is
}

// The maker's promotion over the browser's fetch, as a player meets it (no script: the real clock,
// the real network code), launch after launch in one profile. The promotion server is the test's own
// on this machine, standing in for the build's address; nothing else may be asked of anything off it.
// More than 80 lines as one story of launches in one profile: each launch leans on what the ones before
// it left in the profile and the servers' logs.
async function promotionsCase() {
  const http = require('http');
  const os = require('os');
  const { chromium } = require('../../tools/web/node_modules/playwright-core');
  const { serveSite, findChromium, chromiumArgs } = require('../../tools/web/browser');
  const MAGENTA = [255, 0, 255];
  const picture = solidPng(700, 350, MAGENTA);
  let files = {};
  const asked = [];
  const promoServer = http.createServer((req, res) => {
    const name = path.basename(new URL(req.url, 'http://localhost').pathname);
    asked.push(name);
    const f = files[name];
    if (!f || f.status) { res.writeHead(f ? f.status : 404); return res.end(); }
    res.writeHead(200, { 'Content-Length': f.body.length });
    res.end(f.body);
  });
  await new Promise((resolve) => promoServer.listen(0, '127.0.0.1', resolve));
  const promoOrigin = `http://127.0.0.1:${promoServer.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bw-promotions-'));
  const server = await serveSite(site);
  const good = { 'image.png': { body: picture }, 'link.txt': { body: Buffer.from('https://norvane.example/new-game\n') },
                 'value.txt': { body: Buffer.from(' 7 ') } };
  const promo = (value, image) => ({ ...good, 'value.txt': { body: Buffer.from(value) }, 'image.png': { body: image } });
  // Just under the download bound of 8 MB.
  const bomb = promo('bomb', scanBombJpeg(700, 420, 690000));
  const ALL = ['value.txt', 'link.txt', 'image.png'], TEXTS = ['value.txt', 'link.txt'];
  // [what, the files served (null: the server cannot be reached), whether it shows, what is asked for]
  const launches = [
    ['the first launch asks for nothing', good, false, []],
    // A picture that would show, but for its 9 MB.
    ['a picture over the download limit is refused', promo('big', solidPng(700, 350, MAGENTA, 9 << 20)), false, ALL],
    ['a link the opener would refuse cancels it', { ...good, 'link.txt': { body: Buffer.from('javascript:alert(1)') } }, false, TEXTS],
    ['a failed answer cancels it', { ...good, 'value.txt': { status: 500 } }, false, ['value.txt']],
    ['a server that cannot be reached is asked once', null, false, ['value.txt']],
    ['a picture that is not one cancels it', promo('page', Buffer.from('<html>not a picture</html>')), false, ALL],
    ['a progressive JPEG of 8 MB of scans is refused before it is decoded', bomb, false, ALL],
    ['a refused picture is not fetched again', bomb, false, TEXTS],
    ['a good promotion shows on a later launch', good, true, ALL],
    ['a promotion seen once does not show again', good, false, TEXTS],
  ];
  check(bomb['image.png'].body.length > 8e6 && bomb['image.png'].body.length < 8 << 20, `the scan bomb is ${bomb['image.png'].body.length} bytes`);
  try {
    for (const [what, served, shows, wanted] of launches) {
      files = served || {};
      asked.length = 0;
      const addresses = [], notes = [], networkLines = [];
      const problems = [];
      const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(), headless: true, args: chromiumArgs(),
        viewport: { width: 480, height: 320 }, deviceScaleFactor: 1,
      });
      try {
        await context.route('**/*', async (route) => {
          const url = route.request().url();
          if (url.startsWith(server.origin + '/') || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
          if (url.includes('/NorvanePromos/')) {
            addresses.push(url);
            if (!served) {
              asked.push(path.basename(new URL(url).pathname));
              return route.abort('connectionrefused');
            }
            const local = `${promoOrigin}/${path.basename(new URL(url).pathname)}`;
            return route.fulfill({ response: await route.fetch({ url: local }) });
          }
          problems.push(`asked for ${url}, which is not on this machine`);
          return route.abort();
        });
        const page = context.pages()[0] || (await context.newPage());
        page.on('console', (m) => {
          if (/^promotion: /.test(m.text())) notes.push(`${m.type()}: ${m.text()}`);
          // The browser's own line for the server's failed answer, which no page can keep out.
          if (m.type() === 'error' && /^Failed to load resource/.test(m.text()) && m.location().url.includes('/NorvanePromos/'))
            networkLines.push(m.text());
          else if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
        });
        page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
        await page.goto(server.origin + '/index.html');
        await page.waitForFunction(() => window.Module && window.Module.bwPage && window.Module.bwPage.firstFrameMs !== undefined,
                                   null, { timeout: 30000 });
        const deadline = Date.now() + 10000;
        while (asked.length < wanted.length && Date.now() < deadline) await pause(50);
        // The page keeps answering while the picture is checked and decoded (or refused): the longest
        // wait for two of its frames, over a second and a half. A hostile picture decoded in the page
        // stops it for over 11 s; a busy machine delays a frame by a second or more, so the bound is
        // the hang's, not a frame budget's (the benchmark holds those).
        let slowest = 0;
        for (const until = Date.now() + 1500; Date.now() < until;) {
          const t = Date.now();
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
          slowest = Math.max(slowest, Date.now() - t);
          await pause(20);
        }
        check(slowest < 5000, `promotions, ${what}: the page stopped for ${slowest} ms`);
        check(JSON.stringify(asked) === JSON.stringify(wanted),
              `promotions, ${what}: the game asked the promotion server for ${JSON.stringify(asked)}, not ${JSON.stringify(wanted)}`);
        for (const a of addresses)
          check(a.includes('/NorvanePromos/Brainwarp3/Web/'), `promotions, ${what}: asked in another platform's folder: ${a}`);
        const centre = await pixelAt(page, 240, 160);
        const shown = centre.every((v, i) => Math.abs(v - MAGENTA[i]) <= 8);
        check(shown === shows, `promotions, ${what}: the promotion ${shown ? 'shows' : 'does not show'} (${centre})`);
        check(networkLines.length <= asked.length, `promotions, ${what}: the browser's lines ${JSON.stringify(networkLines)}`);
        if (!served) {
          check(notes.length === 1 && /^log: promotion: no answer from the promotion server/.test(notes[0]),
                `promotions, ${what}: not one quiet line but ${JSON.stringify(notes)}`);
        }
        await page.evaluate(() => window.Module.bwPage.storageIdle());
      } finally {
        await context.close();
      }
      for (const p of problems) failures.push(`promotions, ${what}: ${p}`);
    }
  } finally {
    server.close();
    promoServer.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const cases = { touch: touchCase, turn: turnCase, storage: storageCase, field: fieldCase, promotions: promotionsCase };
runCase('phone.js', which, cases[which]);
