#!/usr/bin/env node
// The web build on a notched 19.5:9 phone held sideways (2532 x 1170 device pixels at ratio 3, touch,
// safe-area insets of 47, 0, 47 and 21 CSS pixels), in headless chromium with real input.
//   tests/web/notch.js SITE CASE     CASE: insets | motion
// insets  the page reads the insets through its probe and hands them to the game: the clock, the
//         lives and Help lie inside the safe area on question 1, the Cheats screen's Back and the
//         answer sheet's back arrow too, while the paper fills the whole screen.
// motion  a browser that gives no motion readings: no motion button shows before question 11, which
//         waits for a shake; then only Shake shows, inside the safe area and the side room, at least
//         44 CSS pixels, never under a touch the script makes on the game, and a touch on it shakes;
//         it goes with the question.
// Exit status: 0 passed, 1 failed, 77 no web build (skipped).
'use strict';
const { runInBrowser } = require('../../tools/web/session');
const { shownMotionButtons, withinBox } = require('../../tools/web/driver');

const { caseArguments, failures, check, script, runCase } = require('./cases');

const { site, which } = caseArguments('notch.js', ['insets', 'motion']);

const SCREEN = [2532, 1170], RATIO = 3, INSETS = [141, 0, 141, 63];
const phone = { site, seed: '7', touch: true, ratio: RATIO, screen: SCREEN, insets: INSETS };
// The screen in CSS pixels, and its safe area.
const css = { w: SCREEN[0] / RATIO, h: SCREEN[1] / RATIO };
const safe = { left: INSETS[0] / RATIO, top: INSETS[1] / RATIO, right: css.w - INSETS[2] / RATIO, bottom: css.h - INSETS[3] / RATIO };
// Content units of the game on this screen -> CSS pixels.
const k = Math.min(SCREEN[0] / 480, SCREEN[1] / 320) / RATIO;
const toCss = (x, y) => ({ x: css.w / 2 + (x - 240) * k, y: css.h / 2 + (y - 160) * k });

// The objects of a state file whose picture is `image`, as boxes in CSS pixels.
function boxes(state, image) {
  return JSON.parse(state).objects.filter((o) => o.image === image).map((o) => {
    const a = toCss(o.x - o.w / 2, o.y - o.h / 2), b = toCss(o.x + o.w / 2, o.y + o.h / 2);
    return { left: a.x, top: a.y, right: b.x, bottom: b.y };
  });
}
const insideSafe = (b, slack = 3) =>
  b.left >= safe.left - slack && b.top >= safe.top - slack && b.right <= safe.right + slack && b.bottom <= safe.bottom + slack;
const str = (b) => `[${b.left.toFixed(1)}, ${b.top.toFixed(1)} .. ${b.right.toFixed(1)}, ${b.bottom.toFixed(1)}]`;

async function play(label, o) {
  const r = await runInBrowser({ ...phone, ...o });
  check(r.status === 0, `${label}: the script ended with status ${r.status}`);
  for (const p of r.problems) failures.push(`${label}: ${p}`);
  return r;
}

async function insetsCase() {
  // Question 1 with the HUD, as the last screen of the shots script.
  let read = null;
  const r = await play('insets', {
    ...script('shots_notched_phone.txt'),
    atEnd: async ({ page }) => { read = await page.evaluate(() => window.Module.bwPage.insets); },
  });
  check(JSON.stringify(read) === JSON.stringify(INSETS.map((v) => v / RATIO)), `the page read the insets ${JSON.stringify(read)}`);
  if (r.state === null) return failures.push('no state');
  const hud = ['HUD_timeface.png', 'HUD_livesheart.png', 'SquareButton.png'];
  for (const image of hud) {
    const found = boxes(r.state, image);
    check(found.length > 0, `question 1 shows no ${image}`);
    for (const b of found) check(insideSafe(b), `${image} ${str(b)} lies outside the safe area ${str(safe)}`);
  }
  // The paper behind question 1 covers the whole screen, the notch's side and the corners included.
  for (const b of boxes(r.state, 'background.jpg'))
    check(b.left <= 0 && b.top <= 0 && b.right >= css.w && b.bottom >= css.h, `the paper ${str(b)} leaves the screen bare`);
}

async function motionCase() {
  // What the page shows of its motion buttons at each touch the script makes, and where that touch is.
  const seen = [];
  await play('motion', {
    ...script('web_motion_buttons.txt'),
    // A browser that gives no motion readings: the page never hears one.
    initScript: () => window.addEventListener('devicemotion', (e) => e.stopImmediatePropagation(), true),
    beforeSend: async (msg, { page }) => {
      if (msg.kind !== 'touch' || msg.phase !== 'down') return;
      const at = { x: msg.x / RATIO, y: msg.y / RATIO };
      // The page offers its buttons a moment after the first touch; a touch meant for one waits for it.
      const question = await page.evaluate(() => window.Module.bwPage.motionWanted.bits);
      if (question) await page.waitForFunction(() => {
        const bar = document.getElementById('bw-motion');
        return bar && !bar.hidden;
      }, null, { polling: 20, timeout: 5000 }).catch(() => {});
      seen.push({ at, buttons: await shownMotionButtons(page) });
    },
    atEnd: async ({ page }) => {
      const shown = await page.evaluate(() => { const b = document.getElementById('bw-motion'); return !!b && !b.hidden; });
      check(!shown, 'the motion buttons still show after question 11');
    },
  });
  const onButton = seen.filter((s) => s.buttons.some((b) => withinBox(s.at, b)));
  check(onButton.length === 1, `${onButton.length} touches landed on a motion button, not the one meant for it`);
  const shows = seen.filter((s) => s.buttons.length);
  check(shows.length >= 2, `the motion buttons showed at ${shows.length} touches (the bowl's drag and the shake)`);
  for (const s of shows) {
    check(s.buttons.length === 1 && s.buttons[0].text === 'Shake', `question 11 shows ${JSON.stringify(s.buttons.map((b) => b.text))}`);
    for (const b of s.buttons) {
      check(b.right - b.left >= 44 && b.bottom - b.top >= 44, `the ${b.text} button ${str(b)} is smaller than 44 CSS pixels`);
      check(insideSafe(b, 0), `the ${b.text} button ${str(b)} lies outside the safe area ${str(safe)}`);
      // In the side room: left of the 3:2 content area.
      check(b.right <= toCss(0, 0).x, `the ${b.text} button ${str(b)} reaches into the content area`);
    }
  }
  // Before question 11 (every touch before the bowl's drag) no button showed.
  const first = seen.findIndex((s) => s.buttons.length);
  check(first > 10, `a motion button showed already at touch ${first} of ${seen.length}`);
}

const cases = { insets: insetsCase, motion: motionCase };
runCase('notch.js', which, cases[which]);
