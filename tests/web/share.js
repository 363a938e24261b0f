#!/usr/bin/env node
// Sharing a replay in the browser: its link, opened, and the page's Share.
//   tests/web/share.js SITE BINARY CASE     CASE: link | button
// link    in a fresh browser profile, a link holding a replay the game recorded opens the game watching
//         it after one tap on the page's first screen (the replay plays to its end, with no input
//         of the test's but that tap), on a phone of another shape too, on the replay's own screen
//         as large as it fits, no picture missing; a cut link, a garbled one, one holding more than a replay may,
//         an empty one, random bytes', a damaged replay's and another build's are each refused with
//         their message, the replay not played, and the game still starts.
// button  the page's Share, on a Share button's place on the screen: in a browser without a share
//         sheet the touch that ends there copies a link that holds the replay's very bytes (a touch
//         beside it copies nothing), and that link opens the game watching it in another profile; with
//         the share sheet (navigator.share and canShare stubbed) the file shared is the replay.
// The replay is recorded by the game binary (BINARY): the first questions of a normal run.
// Exit status: 0 passed, 1 failed, 77 no web build (skipped).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { serveSite, findChromium, chromiumArgs } = require('../../tools/web/browser');

const [site, binary, which] = process.argv.slice(2);
if (!site || !binary || !['link', 'button'].includes(which)) {
  process.stderr.write('usage: tests/web/share.js SITE BINARY link|button\n');
  process.exit(2);
}
if (!fs.existsSync(path.join(site, 'index.html'))) {
  process.stdout.write(`no web build in ${site} (make web): skipped\n`);
  process.exit(77);
}
const { failures, check, runCase } = require('./cases');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-share-'));
// The game's own replay of the first questions of a normal run, and the number of frames it holds.
function recordedReplay() {
  const file = path.join(work, 'run.bwreplay');
  execFileSync(binary, ['--headless', '--seed', '7', '--temp-dir', work, '--data-dir', path.join(work, 'data'), '--script',
                        path.join(__dirname, '..', 'scripts', 'run_normal_01_05.txt'), '--record', file]);
  const state = path.join(work, 'replayed.json');
  execFileSync(binary, ['--replay', file, '--headless', '--temp-dir', work, '--state', state]);
  return { bytes: fs.readFileSync(file), frames: JSON.parse(fs.readFileSync(state, 'utf8')).frames };
}
const linkOf = (origin, bytes) => `${origin}/index.html#replay=${zlib.deflateRawSync(bytes).toString('base64url')}`;

// A browser profile of its own; pages of it go nowhere but this machine's server.
async function openProfile(server, options = {}) {
  const { chromium } = require('../../tools/web/node_modules/playwright-core');
  const dir = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: findChromium(), headless: true, args: chromiumArgs(), viewport: { width: 480, height: 320 }, ...options,
  });
  await context.route('**/*', (route) => (route.request().url().startsWith(server.origin + '/') ? route.continue() : route.abort()));
  return context;
}

const gameStarted = (page) => page.waitForFunction(() => window.Module && Module.bwPage && Module.bwPage.firstFrameMs !== undefined,
                                                   null, { timeout: 60000 }).then(() => true, () => false);
const played = (page) => page.evaluate(() => (window.Module && Module._bw_web_replay_played ? Module._bw_web_replay_played() : null));
// The refusal on the page: the page's own (a link it cannot read) or the game's alert (a replay it refuses).
const refusal = (page) => page.evaluate(() => ['bw-replay-refused', 'bw-alert'].map((id) => document.getElementById(id))
  .filter(Boolean).map((e) => e.textContent).join(' | '));

// Opens `url` in `context`, taps the page's first screen once its prompt shows, and follows the
// replay: { prompted, started, most (the most frames seen played), ended (it was seen over) }.
// A link that is to be refused is followed until its refusal shows, and a second more.
async function watch(context, url, { untilEnd = true, refused = false, touch = false } = {}) {
  const page = await context.newPage();
  const missing = [];
  page.on('console', (m) => { if (/^missing image /.test(m.text())) missing.push(m.text()); });
  await page.goto(url);
  const prompted = await page.waitForFunction(() => window.bwFirstScreen && window.bwFirstScreen.shown(), null, { timeout: 60000 })
    .then(() => true, () => false);
  // Nothing plays before the tap.
  await page.waitForTimeout(500);
  const before = await played(page);
  if (touch) await page.touchscreen.tap(200, 300);
  else await page.mouse.click(240, 250);
  const started = await gameStarted(page);
  let most = -1, ended = false;
  if (refused) {
    await page.waitForFunction(() => document.getElementById('bw-replay-refused') || document.getElementById('bw-alert'), null,
                               { timeout: 15000 }).catch(() => {});
    for (let i = 0; i < 4; i++, await page.waitForTimeout(250)) most = Math.max(most, await played(page));
    return { page, prompted, before, started, most, ended, missing };
  }
  for (let i = 0; started && i < 120; i++) {
    const n = await played(page);
    if (n > most) most = n;
    if (n === -1 && most > 0) { ended = true; break; }
    if (!untilEnd && most > 60) break;
    await page.waitForTimeout(250);
  }
  return { page, prompted, before, started, most, ended, missing };
}

const cases = {
  async link() {
    const replay = recordedReplay();
    const server = await serveSite(site);
    const context = await openProfile(server);
    try {
      const w = await watch(context, linkOf(server.origin, replay.bytes));
      check(w.prompted, 'the page never showed its first screen with the prompt');
      check(w.before === null || w.before === -1, `the replay played before the tap (${w.before} frames)`);
      check(w.started, 'the game did not start after the tap');
      check(w.ended && w.most >= replay.frames * 0.9,
            `the replay did not play to its end: ${w.most} of its ${replay.frames} frames seen${w.ended ? '' : ', and it never ended'}`);
      check(!(await refusal(w.page)), `a good link was refused: ${await refusal(w.page)}`);
      check(!w.missing.length, `the game drew missing pictures: ${w.missing.slice(0, 3).join('; ')}`);
      await w.page.close();

      // On a phone of another shape (19.5:9, 2 pixels a point) the replay plays on its own screen (3:2),
      // as large as it fits, with the pictures of that screen's scale.
      const phone = await openProfile(server, { viewport: { width: 780, height: 360 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      try {
        const p = await watch(phone, linkOf(server.origin, replay.bytes), { untilEnd: false, touch: true });
        check(p.started && p.most > 60, `on a phone the replay did not play (${p.most} frames)`);
        check(!p.missing.length, `on a phone the game drew missing pictures: ${p.missing.slice(0, 3).join('; ')}`);
        const box = await p.page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
        check(Math.abs(box[2] / box[3] - 1.5) < 0.01 && box[3] === 360 && Math.abs(box[0] - (780 - box[2]) / 2) <= 1,
              `on a phone the game is shown in ${JSON.stringify(box)}, not the replay's 3:2 screen centred`);
      } finally {
        await phone.close().catch(() => {});
      }

      const good = linkOf(server.origin, replay.bytes);
      const damaged = Buffer.from(replay.bytes);
      damaged[damaged.length >> 1] ^= 0x10;
      // Another build's: the same replay under another build's name, its CRC made again.
      const other = Buffer.from(replay.bytes);
      const at = other.indexOf('brainwarp3 ');
      other[at + 11] = other[at + 11] === 0x39 ? 0x38 : 0x39;
      other.writeUInt32LE(zlib.crc32(other.subarray(0, other.length - 4)), other.length - 4);
      const refused = [
        ...[1, 2, 3, 4].map((n) => [`a link cut ${n} characters short of its half`,
                                    good.slice(0, good.indexOf('=') + 1 + Math.floor((good.length - good.indexOf('=') - 1) / 2) - n),
                                    'cut short or is damaged']),
        ['a garbled link', good.slice(0, -20) + '%21!*' + good.slice(-15), 'damaged'],
        ['a link holding more than a replay may', linkOf(server.origin, Buffer.alloc(5 << 20, 7)), 'holds more than a replay'],
        ['a damaged replay', linkOf(server.origin, damaged), 'damaged or was cut short'],
        ["another build's replay", linkOf(server.origin, other), 'was recorded by'],
        ['random bytes', linkOf(server.origin, Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 7919 + 13) % 251))), 'this is not a replay'],
        ['an empty replay', linkOf(server.origin, Buffer.alloc(0)), 'cut short or is damaged'],
      ];
      for (const [what, url, message] of refused) {
        const r = await watch(context, url, { refused: true });
        const said = await refusal(r.page);
        check(r.started, `${what}: the game did not start`);
        check(said.includes('Cannot play this replay') && said.includes(message), `${what}: the page said '${said}', not '${message}'`);
        check(r.most <= 0, `${what}: the replay was played (${r.most} frames)`);
        await r.page.close();
      }
    } finally {
      await context.close().catch(() => {});
      server.close();
    }
  },

  async button() {
    const replay = recordedReplay();
    const server = await serveSite(site);
    const context = await openProfile(server, { permissions: ['clipboard-read', 'clipboard-write'] });
    let shared;
    try {
      const page = await context.newPage();
      await page.goto(server.origin + '/index.html');
      check(await gameStarted(page), 'the game did not start');
      // The Share button's place as the game hands it over (services/ReplaySharingWeb.cpp), in the
      // device screen's pixels; the link is made ahead, before the touch.
      const area = [300, 240, 420, 290];
      await page.evaluate(([b, a]) => Module.bwPage.makeOffer(Uint8Array.from(b), 'Normal run 0m20s.bwreplay', a, [480, 320]),
                          [[...replay.bytes], area]);
      await page.waitForFunction(() => Module.bwPage.offer.link !== null, null, { timeout: 10000 });
      await page.mouse.click(200, 265);
      check(await page.evaluate(() => Module.bwPage.sharing === null), 'a touch beside the Share button shared the replay');
      await page.mouse.click(360, 265);
      const outcome = await page.evaluate(() => (Module.bwPage.sharing ? Module.bwPage.sharing.outcome : null));
      check(outcome && outcome[0] === 1 && /^Link copied/.test(outcome[1]), `the touch on the button: ${JSON.stringify(outcome)}`);
      const link = await page.evaluate(() => navigator.clipboard.readText());
      const prefix = `${server.origin}/index.html#replay=`;
      check(link.startsWith(prefix), `the clipboard holds '${link.slice(0, 80)}'`);
      let decoded = null;
      try { decoded = zlib.inflateRawSync(Buffer.from(link.slice(prefix.length), 'base64url')); } catch (e) { /* checked below */ }
      check(decoded && decoded.equals(replay.bytes), 'the copied link does not hold the replay\'s bytes');
      console.log(`the link of a replay of ${replay.bytes.length} bytes (${replay.frames} frames): ${link.length - prefix.length} characters after '#replay='`);
      shared = link;
      await page.close();
    } finally {
      await context.close().catch(() => {});
    }
    // The copied link, in a browser that never saw the game.
    const elsewhere = await openProfile(server);
    try {
      const w = await watch(elsewhere, shared, { untilEnd: false });
      check(w.started && w.most > 60, `the copied link did not open the game watching the replay (${w.most} frames played)`);
    } finally {
      await elsewhere.close().catch(() => {});
    }
    // A phone's share sheet: the file it is handed.
    const phone = await openProfile(server);
    try {
      await phone.addInitScript(() => {
        navigator.canShare = (d) => !!(d && d.files && d.files.length);
        navigator.share = async (d) => {
          const f = d.files[0];
          window.bwShared = { name: f.name, bytes: Array.from(new Uint8Array(await f.arrayBuffer())) };
        };
      });
      const page = await phone.newPage();
      await page.goto(server.origin + '/index.html');
      check(await gameStarted(page), 'the game did not start (share sheet)');
      await page.evaluate((b) => Module.bwPage.makeOffer(Uint8Array.from(b), 'Normal run 0m20s.bwreplay', [300, 240, 420, 290], [480, 320]),
                          [...replay.bytes]);
      await page.mouse.click(360, 265);
      const outcome = await page.evaluate(() => (Module.bwPage.sharing ? Module.bwPage.sharing.outcome : null));
      check(outcome && outcome[0] === 1, `the share sheet: ${JSON.stringify(outcome)}`);
      const got = await page.evaluate(() => window.bwShared || null);
      check(got && got.name === 'Normal run 0m20s.bwreplay' && Buffer.from(got.bytes).equals(replay.bytes),
            `the file shared is not the replay: ${got ? `${got.name}, ${got.bytes.length} bytes` : 'nothing shared'}`);
    } finally {
      await phone.close().catch(() => {});
      server.close();
    }
  },
};

runCase('share.js', which, async () => {
  try {
    await cases[which]();
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
