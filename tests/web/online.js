#!/usr/bin/env node
// The online game in the browser, the whole of it from one process: brainwarp3-server serves the web
// build's site and the API on a free loopback port, its SQLite file in a folder of the test's own. Two
// browser profiles each play the whole normal run, give their name in the page's field when the game
// asks for it, and see their world rank on the result screen once the service has played their
// replay again; a third profile opens the leaderboard view and finds both, ranked; the short link of a
// run opens the web build watching it in a fresh profile.
//   tests/web/online.js SITE SERVER GAME
// SITE the web build (BW_ONLINE_SERVER=page, its default: a page the service served asks it whether it is the
// service); SERVER brainwarp3-server; GAME the native game that plays the replays.
// Exit status: 0 passed, 1 failed, 77 skipped (no web build, no service, or a site that does not ask).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { runInBrowser } = require('../../tools/web/session');
const { findChromium, chromiumArgs } = require('../../tools/web/browser');
const { chromium } = require('../../tools/web/node_modules/playwright-core');
const { failures, check, pause, script, runCase } = require('./cases');

const [site, server, game] = process.argv.slice(2);
if (!site || !server || !game) {
  process.stderr.write('usage: tests/web/online.js SITE SERVER GAME\n');
  process.exit(2);
}
for (const [what, file] of [['web build', path.join(site, 'index.html')], ['service', server], ['game', game]]) {
  if (!fs.existsSync(file)) {
    process.stdout.write(`no ${what} at ${file}: skipped\n`);
    process.exit(77);
  }
}

// The service as a child, serving the site; resolves with its origin once it listens.
function startService(dir) {
  const child = spawn(server, ['--site', site, '--db', `sqlite:${dir}/service.db`, '--host', '127.0.0.1', '--port', '0',
                               '--game', game, '--workers', '2'], { stdio: ['ignore', 'pipe', 'pipe'] });
  process.on('exit', () => child.kill('SIGTERM'));  // a test cut short leaves no service behind
  let log = '';
  const origin = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the service did not start:\n${log}`)), 20000);
    const read = (chunk) => {
      log += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(log);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`the service ended (${code}):\n${log}`)));
  });
  return { child, origin, log: () => log };
}

// The texts on the screen at the end of a run, from its state.
function texts(r) {
  try {
    return JSON.parse(r.state).objects.filter((o) => typeof o.text === 'string').map((o) => o.text);
  } catch (e) {
    return [];
  }
}

// `seconds` of game time, a touch on nothing at the screen's top edge each second: a script's frames
// run on its own clock without handing the browser a turn, except to deliver input, and the answers of
// the service come in those turns (a player's page has one every frame).
const patiently = (seconds) => 'tap 240 3\nwait 1000\n'.repeat(seconds);

const WHOLE_RUN = fs.readFileSync(path.join(__dirname, '..', 'scripts', 'whole_run_normal.txt'), 'utf8');

// The short link of the board's first run, opened in a fresh browser profile: the page asks for a tap,
// then the game plays the run's replay, fetched from the service. A page that served it also gives that
// link for the replay's bytes (the page's Share makes it).
async function shortLinkWatched(origin) {
  const board = await (await fetch(`${origin}/api/leaderboard?mode=normal`)).json();
  const run = board.entries && board.entries[0] && board.entries[0].run;
  check(typeof run === 'string', `the board names no run: ${JSON.stringify(board)}`);
  if (typeof run !== 'string') return;
  const replay = new Uint8Array(await (await fetch(`${origin}/api/runs/${run}/replay`)).arrayBuffer());
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bw-online-link-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, args: chromiumArgs(), viewport: { width: 480, height: 320 } });
  try {
    const page = context.pages()[0] || await context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') failures.push(`short link: console error: ${m.text()}`); });
    await page.goto(`${origin}/r/${run}`);
    check(new URL(page.url()).hash === `#run=${run}`, `the short link led to ${page.url()}`);
    const prompted = await page.waitForFunction(() => window.bwFirstScreen && window.bwFirstScreen.shown(), null, { timeout: 60000 })
      .then(() => true, () => false);
    check(prompted, 'the short link\'s page did not ask for the tap');
    await page.mouse.click(240, 250);
    const started = await page.waitForFunction(() => window.Module && Module.bwPage && Module.bwPage.firstFrameMs !== undefined,
                                               null, { timeout: 60000 }).then(() => true, () => false);
    check(started, 'the short link\'s game did not start after the tap');
    let most = -1;
    for (let i = 0; i < 120 && most <= 60; i++) {
      most = Math.max(most, await page.evaluate(() => (window.Module && Module._bw_web_replay_played ? Module._bw_web_replay_played() : -1)));
      await pause(250);
    }
    check(most > 60, `the short link did not open the game watching the run (${most} frames played)`);
    const made = await page.evaluate((bytes) => window.bwReplayLink.make(new Uint8Array(bytes)), Array.from(replay));
    check(made === `${origin}/r/${run}`, `the page served by the service makes ${made.slice(0, 80)} for the run's replay, not its short link`);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

runCase('online.js', 'two players and a third', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bw-online-'));
  const service = startService(dir);
  try {
    const origin = await service.origin;
    const served = { origin, stats: { requests: [] }, close: () => {} };
    // The paths each page asks the service for.
    const listen = (ctx) => {
      served.stats.requests = [];
      ctx.page.on('request', (q) => served.stats.requests.push(new URL(q.url()).pathname));
    };
    const players = [['Ada', 'World rank: 1st of 1'], ['Bo', 'World rank: 2nd of 2']];
    for (const [name, rank] of players) {
      // Recorded as a player's session is (a script's is not, unless asked): the run's end keeps its
      // replay and sends it. The run's end asks for the name (the page's field has the keyboard); the rank comes once
      // the service has verified the run, asked for a few times over the next minute of game time.
      const tail = `\nwait 1500\nexpect scene gamecomplete\ntype ${name}\nkey Return\n${patiently(62)}shot rank-${name}\n`;
      const r = await runInBrowser({ site, server: served, seed: '4242', dataDir: path.join(dir, name), screen: [480, 320],
                                     whileLoading: listen, record: true, ...script(`whole_run_online_${name}.txt`, WHOLE_RUN + tail) });
      if (!r.requests.some((p) => p.startsWith('/api/info'))) {
        process.stdout.write(`the web build in ${site} does not ask for the service (BW_ONLINE_SERVER=page): skipped\n`);
        process.exit(77);
      }
      check(r.status === 0, `${name}: the script ended with status ${r.status}`);
      for (const p of r.problems) failures.push(`${name}: ${p}`);
      check(r.requests.some((p) => p === '/api/runs'), `${name}: the run was not sent (${r.requests.filter((p) => p.startsWith('/api')).join(', ')})`);
      check(texts(r).includes(rank), `${name}: the result screen does not show "${rank}": ${texts(r).filter((t) => /rank/i.test(t)).join(', ') || 'no rank'}`);
      if (r.shots[`rank-${name}.png`] && process.env.BW_SHOTS)
        fs.writeFileSync(path.join(process.env.BW_SHOTS, `online-rank-${name}.png`), Buffer.from(r.shots[`rank-${name}.png`], 'base64'));
    }
    // A third player, who has played no run, opens the leaderboard view from the menu.
    const look = 'wait 600\nexpect scene soundsscreen\ntap 132 167\nwait 400\nexpect scene menu\ntapon OverlayGameCenter.png\n' + patiently(10) + 'shot board\n';
    const r = await runInBrowser({ site, server: served, seed: '1', dataDir: path.join(dir, 'Cy'), screen: [480, 320],
                                   whileLoading: listen, ...script('online_board.txt', look) });
    check(r.status === 0, `the third player: the script ended with status ${r.status}`);
    for (const p of r.problems) failures.push(`the third player: ${p}`);
    const shown = texts(r);
    for (const want of [/^1\. Ada {2}\d+\.\d s$/, /^2\. Bo {2}\d+\.\d s$/, /^2 players in the world$/])
      check(shown.some((t) => want.test(t)), `the third player's leaderboard view shows no ${want}: ${shown.join(' | ')}`);
    if (r.shots['board.png'] && process.env.BW_SHOTS)
      fs.writeFileSync(path.join(process.env.BW_SHOTS, 'online-board.png'), Buffer.from(r.shots['board.png'], 'base64'));
    await shortLinkWatched(origin);
  } finally {
    service.child.kill('SIGTERM');
    await pause(200);
    if (failures.length) process.stderr.write(`the service's log:\n${service.log()}\n`);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
