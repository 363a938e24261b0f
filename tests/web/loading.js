#!/usr/bin/env node
// The web build loaded as a player's page loads it, on a link slower than the player: each case is a
// few page loads in headless chromium (tools/web/session.js), the link slowed by the browser's own
// network emulation.
//   tests/web/loading.js SITE CASE     CASE: slow-link | sounds
// slow-link  the first questions of a normal run played faster than slow 4G brings their pictures: the
//            screens that are not in yet wait under "Loading" (the game held, the script with it),
//            and the run ends as on a fast link: the same questions, lives and run clock, with the
//            wait held apart; never a missing picture; the question packages come in run order.
// sounds     "Off" on the first screen: the sounds are never downloaded; "On": they are.
// first-screen  the page's own first screen, drawn while the program is still on its way on a slow
//            link: a finger on its "Off" (or "On") before the program runs, and the game starts with
//            that answer and goes on to the menu, the sounds downloaded only with "On"; unanswered, the
//            game's own screen takes over where the page's stood, drawn alike.
// offline    a visit that had every package (and the sounds, turned on) is kept by the service worker:
//            a second visit with no network plays the first questions, sounds on, no picture missing.
// Exit status: 0 passed, 1 failed, 77 no web build (skipped).
'use strict';
const fs = require('fs');
const path = require('path');
const { runInBrowser } = require('../../tools/web/session');

const { caseArguments, failures, check, pause, script, runCase } = require('./cases');

const { site, which } = caseArguments('loading.js', ['slow-link', 'sounds', 'offline', 'first-screen']);
// A phone's slow 4G, in the browser's units (bytes a second).
const SLOW_4G = { down: 1.6e6 / 8, up: 0.75e6 / 8, latencyMs: 150 };

// A run that must end with every expectation held and nothing wrong on the page (a missing picture
// among the problems).
async function play(label, o) {
  const r = await runInBrowser({ site, screen: [480, 320], touch: true, ...o });
  check(r.status === 0, `${label}: the script ended with status ${r.status}`);
  for (const p of r.problems) failures.push(`${label}: ${p}`);
  return { ...r, state: r.state ? JSON.parse(r.state) : null };
}

const cases = {
  async 'slow-link'() {
    const name = 'run_normal_01_05.txt';
    const o = { seed: '7', ...script(name) };
    const fast = await play('fast link', o);
    const slow = await play('slow 4G', { ...o, link: SLOW_4G });
    if (!fast.state || !slow.state) return check(false, 'a run wrote no state');
    for (const key of ['scene', 'question', 'lives', 'time']) {
      check(slow.state[key] === fast.state[key],
            `slow 4G ended with ${key} ${JSON.stringify(slow.state[key])}, a fast link with ${JSON.stringify(fast.state[key])}`);
    }
    check(JSON.stringify(slow.state.splits.map((s) => s.ms)) === JSON.stringify(fast.state.splits.map((s) => s.ms)),
          `the questions' seconds differ: ${JSON.stringify(slow.state.splits)} against ${JSON.stringify(fast.state.splits)}`);
    // On slow 4G the script reaches the menu before its package is in (and later screens too).
    check(slow.state.loading.waits >= 1 && slow.state.loading.ms >= 100,
          `on slow 4G no screen waited for its pictures (${JSON.stringify(slow.state.loading)}): the player was never faster than the link`);
    check(slow.state.frames > fast.state.frames, 'the wait ran no frames: the page froze');
    // What the page asked for, in order: the first screen's files, then the run's packages in the run's
    // order (but for the creature the menu picked, which it asked for as it was built).
    const packages = slow.requests.filter((r) => /^\/assets-1x-\d\d-/.test(r) && !/-pick-/.test(r)).map((r) => +r.slice(11, 13));
    check(packages.length >= 3, `the page asked for ${packages.length} picture packages only`);
    check(packages.every((n, i) => i === 0 || n > packages[i - 1]), `the packages were asked for out of order: ${packages}`);
    check(!slow.requests.some((r) => /^\/assets-[24]x/.test(r)), 'a 1x screen downloaded pictures of another scale');
  },

  async offline() {
    const profile = fs.mkdtempSync(path.join(require('os').tmpdir(), 'web-offline-'));
    try {
      const name = 'run_normal_01_05.txt';
      const text = script(name).script.replace('tap 132 170          # "Off"', 'tapon "On"');
      check(text.includes('tapon "On"'), 'the script no longer taps "Off" where this test expects it');
      const o = { seed: '7', scriptPath: `tests/scripts/${name}`, script: text, dataDir: profile };
      // Every package of this scale and the sounds in the worker's cache before the first visit closes.
      await play('first visit', { ...o, atEnd: async ({ page }) => {
        const kept = await page.waitForFunction(async () => {
          const m = await (await fetch(window.bwFileUrl('assets-1x.json'))).json();
          for (const name of await caches.keys()) {
            const c = await caches.open(name);
            let all = !!(await c.match('./'));
            for (const p of m.packages) all = all && !!(await c.match(window.bwFileUrl(p.data)));
            if (all) return true;
          }
          return false;
        }, null, { polling: 200, timeout: 60000 }).then(() => true, () => false);
        check(kept, 'the service worker did not keep every package of the visit');
      } });
      const second = await play('offline visit', { ...o, offline: true });
      check(second.state && second.state.question === 6, `offline, the run ended at ${second.state && second.state.scene}`);
      check(second.state && second.state.settings.APPLAUNCHCOUNT === 2, `the offline visit is launch ${second.state && JSON.stringify(second.state.settings.APPLAUNCHCOUNT)}, not the second`);
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  },

  async 'first-screen'() {
    // Slow enough that the program (about 1 MB) comes seconds after the first screen's pictures.
    const link = { down: 2e6 / 8, up: 1e6 / 8, latencyMs: 100 };
    for (const choice of ['Off', 'On']) {
      let touchedEarly = false, asked = [];
      const r = await play(`the page's own "${choice}"`, {
        link, scriptPath: 'first.txt',
        // The game starts on the menu (or on its way there): it never asks again.
        script: 'wait 1500\nexpect scene menu\n',
        whileLoading: async ({ page, cdp }) => {
          await page.waitForFunction(() => window.bwFirstScreen && window.bwFirstScreen.shown() && window.bwFirstScreen.settledIn() === 0,
                                     null, { timeout: 60000, polling: 20 });
          // The arms' centres (content units: 480 x 320 is the screen here), touched where the game's
          // are: "Off" by the left edge, "On" by the right.
          const at = choice === 'Off' ? { x: 95, y: 170 } : { x: 385, y: 170 };
          const early = await page.evaluate(() => !(window.Module && window.Module.bwPage));
          const point = { x: at.x, y: at.y, id: 1, radiusX: 4, radiusY: 4, force: 1 };
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point] });
          touchedEarly = early && await page.evaluate(() => !(window.Module && window.Module.bwPage));
        },
        atEnd: async (ctx) => { await pause(500); asked = ctx.server.stats.requests.slice(); },
      });
      check(touchedEarly, `"${choice}" was touched only once the program ran: the link did not hold it back`);
      check(r.state && r.state.scene === 'menu', `after the page's "${choice}" the game is on ${r.state && r.state.scene}`);
      const sounds = asked.some((p) => /^\/assets-sounds(\.[0-9a-f]{16})?\.data$/.test(p));
      check(sounds === (choice === 'On'), `with the page's "${choice}" the sounds were ${sounds ? '' : 'not '}downloaded`);
    }
  },

  async sounds() {
    for (const choice of ['Off', 'On']) {
      let asked = [];
      await play(`sounds ${choice}`, {
        scriptPath: 'sounds.txt',
        script: `wait 600\ntapon "${choice}"\nwait 400\nexpect scene menu\nwait 2000\n`,
        atEnd: async (ctx) => { await pause(500); asked = ctx.server.stats.requests.slice(); },
      });
      const sounds = asked.some((p) => /^\/assets-sounds(\.[0-9a-f]{16})?\.data$/.test(p));
      check(sounds === (choice === 'On'), `with sounds ${choice} the page ${sounds ? 'downloaded' : 'did not download'} them`);
    }
  },
};

runCase('loading.js', which, cases[which]);
