// The browser's side of a script's input, for tools/web-run and tools/web-bench: touches as the
// DevTools protocol's mouse, motion as its virtual accelerometer.
'use strict';
const motion = require('../../web/motion.js');

// The browser's side of a script's input.
function makeDriver(page, cdp) {
  let buttons = 0;
  let lastShake = 0;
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
  return {
    async send(msg) {
      if (process.env.BW_WEB_RUN_DEBUG) process.stderr.write(`[send] ${JSON.stringify(msg)}\n`);
      if (msg.kind === 'touch') {
        // The device screen is the whole viewport at one CSS pixel a device pixel.
        const type = msg.phase === 'down' ? 'mousePressed' : msg.phase === 'up' ? 'mouseReleased' : 'mouseMoved';
        buttons = msg.phase === 'up' ? 0 : 1;
        await cdp.send('Input.dispatchMouseEvent', {
          type, x: msg.x, y: msg.y, button: 'left', buttons: msg.phase === 'up' ? 0 : buttons, clickCount: 1,
        });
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
      }
    },
  };
}

module.exports = { makeDriver };
