// The browser's side of a script's input, for tools/web-run and tools/web-bench: touches as the
// DevTools protocol's mouse or, on a touch screen, its touch events (every finger down in each event,
// as a phone sends them), motion as its virtual accelerometer, typing and keys as its keyboard into
// the page's focused text field, and the answer to an alert as a touch on the button the page drew.
'use strict';
const motion = require('../../web/motion.js');

// The names a script gives keys, as the browser's keyboard names them.
const KEYS = { Return: 'Enter', BackSpace: 'Backspace', Escape: 'Escape', Space: ' ' };

// The page's motion buttons (#bw-motion) that show now, with their boxes in CSS pixels.
function shownMotionButtons(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#bw-motion button'))
    .filter((b) => !b.hidden && !b.parentElement.hidden)
    .map((b) => { const r = b.getBoundingClientRect(); return { text: b.textContent, left: r.left, top: r.top, right: r.right, bottom: r.bottom }; }));
}
const withinBox = (p, b) => p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom;

// `touch`: the page is a touch screen, fingers are touch events. `ratio`: device pixels per CSS pixel.
// `motionButtons`: a phone that gives no motion readings: a shake is a touch on the page's Shake
// button, upside down and face down a finger held on theirs until the script's pose is normal again.
function makeDriver(page, cdp, { touch = false, ratio = 1, motionButtons = false } = {}) {
  let lastShake = 0;
  const fingers = new Map();  // the script's touch id -> where that finger is, in CSS pixels
  const seen = (reading) => page.waitForFunction((r) => {
    const last = window.Module.bwPage.lastReading;
    // Browsers round readings to a tenth of a m/s^2.
    return last && last.every((v, i) => Math.abs(v - r[i]) <= 0.051);
  }, reading, { polling: 5, timeout: 5000 });
  const read = async (g) => {
    const angle = await page.evaluate(() => {
      const bw = window.Module.bwPage;
      return bw.refAngle === null ? bw.angle() : bw.refAngle;
    });
    const r = motion.readingFromGravity(g, angle);
    await cdp.send('Emulation.setSensorOverrideReadings', { type: 'accelerometer', reading: { xyz: { x: r[0], y: r[1], z: r[2] } } });
    await seen(r);
  };
  // A touch on the page's motion button TEXT, once the page shows it; `hold` keeps the finger down.
  const MOTION_FINGER = 98;
  let heldButton = null;
  const pressMotionButton = async (text, hold) => {
    const button = await page.waitForFunction((t) => {
      const b = Array.from(document.querySelectorAll('#bw-motion button')).find((e) => e.textContent === t);
      if (!b || b.hidden || b.parentElement.hidden) return null;
      const r = b.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, text, { polling: 20, timeout: 5000 }).then((h) => h.jsonValue())
      .catch(() => { throw new Error(`the page shows no "${text}" button for the script's motion`); });
    await finger('down', MOTION_FINGER, button.x, button.y);
    if (hold) heldButton = button;
    else await finger('up', MOTION_FINGER, button.x, button.y);
  };
  const poseByButton = async (g) => {
    const want = g[0] > 0.5 ? 'Upside down' : g[2] > 0.5 ? 'Face down' : null;
    if (heldButton) {
      await finger('up', MOTION_FINGER, heldButton.x, heldButton.y);
      heldButton = null;
    }
    if (want) await pressMotionButton(want, true);
  };
  const points = () => [...fingers].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  // One finger's phase at (x, y) CSS pixels.
  const finger = async (phase, id, x, y) => {
    if (!touch) {
      const type = phase === 'down' ? 'mousePressed' : phase === 'up' ? 'mouseReleased' : 'mouseMoved';
      return cdp.send('Input.dispatchMouseEvent', {
        type, x, y, button: 'left', buttons: phase === 'up' ? 0 : 1, clickCount: 1,
      });
    }
    if (phase === 'up') {
      // Chromium's touchEnd names the fingers that lift; its touchStart and touchMove name every
      // finger down (one that is left out lifts).
      fingers.delete(id);
      return cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ x, y, id, radiusX: 4, radiusY: 4, force: 1 }] });
    }
    const began = !fingers.has(id);
    fingers.set(id, { x, y });
    return cdp.send('Input.dispatchTouchEvent', { type: began ? 'touchStart' : 'touchMove', touchPoints: points() });
  };
  return {
    finger,
    async send(msg) {
      if (process.env.BW_WEB_RUN_DEBUG) process.stderr.write(`[send] ${JSON.stringify(msg)}\n`);
      if (msg.kind === 'touch') {
        // The game sends device pixels of the screen, which fills the viewport.
        await finger(msg.phase, msg.id, msg.x / ratio, msg.y / ratio);
      } else if (msg.kind === 'motion' && motionButtons) {
        await poseByButton(msg.g);
      } else if (msg.kind === 'shake' && motionButtons) {
        await pressMotionButton('Shake', false);
      } else if (msg.kind === 'motion') {
        await read(msg.g);
      } else if (msg.kind === 'shake') {
        // A hand's shake as a phone's detector wants one (engine/input/ShakeDetector.h): three jolts
        // of three and a half times the held gravity in quick succession, the held reading between
        // them, and a quiet second since the last shake. Only real time passes: the game's clock
        // waits.
        const quiet = lastShake + 1000 - Date.now();
        if (quiet > 0) await new Promise((resolve) => setTimeout(resolve, quiet));
        for (let i = 0; i < 3; i++) {
          await read(msg.g.map((v) => v * 3.5));
          await read(msg.g);
        }
        lastShake = Date.now();
      } else if (msg.kind === 'type') {
        await page.keyboard.type(msg.text);
      } else if (msg.kind === 'key') {
        await page.keyboard.press(KEYS[msg.name] || msg.name);
      } else if (msg.kind === 'alert') {
        const box = await page.evaluate((n) => {
          const b = document.querySelectorAll('#bw-alert .bw-alert-buttons button')[n - 1];
          if (!b) return null;
          const r = b.getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        }, msg.button);
        if (!box) throw new Error(`the page shows no alert with a button ${msg.button}`);
        await finger('down', 99, box.x, box.y);
        await finger('up', 99, box.x, box.y);
        // The button answers on its click, which a touch screen makes of the tap a moment later.
        await page.waitForFunction(() => !document.getElementById('bw-alert'), null, { polling: 5, timeout: 5000 })
          .catch(() => { throw new Error(`the page's alert did not take the touch on its button ${msg.button}`); });
      }
    },
  };
}

module.exports = { makeDriver, shownMotionButtons, withinBox };
