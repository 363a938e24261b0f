#!/usr/bin/env node
// A whole run at the shapes of real devices, loaded as a player's page loads it over a slowed link
// (16 Mbit/s down, 8 up, 20 ms), played by the player's own controls (tests/scripts/
// whole_run_any_shape_*.txt: every question by its solution, which finds on the screen what it
// touches) on a touch screen whose browser gives no motion readings, so that the shake, upside-down
// and face-down questions are answered on the page's motion buttons.
//   tests/web/shapes.js SITE CASE     CASE: notched | wide | tablet
// notched  a 19.5:9 phone held sideways (844 x 390 CSS pixels at ratio 2) with a notch's insets
//          (47, 0, 47 and 21 CSS pixels), mirror run
// wide     a 16:9 phone (1280 x 720 at ratio 2), normal run
// tablet   a 4:3 tablet (1024 x 768 at ratio 1), mirror run
// (The browser draws in software here: its time goes with the pixels, so the 16:9 and 4:3 runs take
// smaller screens of their shapes; the notched phone keeps a real phone's size in CSS pixels.)
// Each fails on a script that does not reach the report card's medal, anything wrong on the page
// (a missing picture, a console error, a request off this machine), a touch of the script on the game
// that lands on a motion button or on anything of the page but the game's canvas (a dead touch), and
// a package the game waited for longer than a second (the most a tap was held under "Loading").
// Questions 23 and 29 take their touches in the side strips of the wide screens.
// A dead touch the browser can make and the native tests cannot: something of the page over the game
// where a player touches it. The game's own dead strips are held by tests/wide_screen_test.cpp (every
// listener that owns a 3:2 screen reaches across 19.5:9, 20:9 and 21:9), and here by questions 23 and 29.
// The time held is the loader's: a package the game asked for while it was not in, to its arrival.
// Exit status: 0 passed, 1 failed, 77 no web build (skipped).
'use strict';
const { runInBrowser } = require('../../tools/web/session');
const { shownMotionButtons, withinBox } = require('../../tools/web/driver');

const { caseArguments, failures, check, script, runCase } = require('./cases');

const SHAPES = {
  notched: { screen: [1688, 780], ratio: 2, insets: [94, 0, 94, 42], mode: 'mirror' },
  wide: { screen: [1280, 720], ratio: 2, mode: 'normal' },
  tablet: { screen: [1024, 768], ratio: 1, mode: 'mirror' },
};
const { site, which } = caseArguments('shapes.js', Object.keys(SHAPES));
const LINK = { down: 16e6 / 8, up: 8e6 / 8, latencyMs: 20 };
const HOLD_BOUND_MS = 1000;

async function main() {
  const shape = SHAPES[which];
  const name = `whole_run_any_shape_${shape.mode}.txt`;
  const touches = [];  // each finger put down by the script: where, what of the page lies there, the motion buttons shown
  const r = await runInBrowser({
    site, seed: '4242', touch: true, link: LINK, noMotionReadings: true,
    screen: shape.screen, ratio: shape.ratio, insets: shape.insets,
    ...script(name),
    beforeSend: async (msg, { page }) => {
      if (msg.kind !== 'touch' || msg.phase !== 'down') return;
      const at = { x: msg.x / shape.ratio, y: msg.y / shape.ratio };
      const under = await page.evaluate((p) => {
        const e = document.elementFromPoint(p.x, p.y);
        return e ? (e.id ? `#${e.id}` : e.tagName.toLowerCase()) + (e.textContent ? ` "${e.textContent.slice(0, 20)}"` : '') : 'nothing';
      }, at);
      touches.push({ at, under, buttons: await shownMotionButtons(page) });
    },
  });
  check(r.status === 0, `the script ended with status ${r.status}`);
  for (const p of r.problems) failures.push(p);
  const where = (t) => `${t.at.x.toFixed(1)}, ${t.at.y.toFixed(1)}`;
  for (const t of touches) {
    for (const b of t.buttons.filter((b) => withinBox(t.at, b)))
      failures.push(`a touch on the game at ${where(t)} lands on the motion button "${b.text}"`);
    if (t.under !== '#canvas') failures.push(`a touch on the game at ${where(t)} lands on ${t.under}, not the game`);
  }
  const shows = touches.filter((t) => t.buttons.length).length;
  check(shows > 0, 'the motion buttons never showed at a touch of the script: nothing was checked under them');
  const longest = r.waits.reduce((a, w) => (w.ms > a.ms ? w : a), { name: 'none', ms: 0 });
  const state = r.state ? JSON.parse(r.state) : null;
  process.stdout.write(`shapes.js ${which}: ${touches.length} touches, ${shows} with motion buttons shown; ` +
                       `${r.waits.length} package waits, the longest ${longest.ms.toFixed(0)} ms (${longest.name}); ` +
                       `the game held ${state ? JSON.stringify(state.loading) : '?'}\n`);
  check(longest.ms <= HOLD_BOUND_MS, `the game waited ${longest.ms.toFixed(0)} ms for ${longest.name}${longest.open ? ' (still not in)' : ''}: a tap held past ${HOLD_BOUND_MS} ms`);
}

runCase('shapes.js', which, main);
