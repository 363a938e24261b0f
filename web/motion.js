// The accelerometer's two frames: a browser's reading (m/s^2 including gravity, on the axes of the
// device's natural orientation) and the game's (gravity in g on the device axes of the landscape game:
// held normally (-1, 0, 0), upside down (1, 0, 0), screen to the floor (0, 0, 1)). `angle` is the
// screen's turn in degrees (screen.orientation.angle). Shared by the page and by tools/web-run, which
// turns a script's pose into the reading a browser would give. Browsers round readings to a tenth of
// a m/s^2, so gravity is given to a hundredth of a g.
(function (root) {
  'use strict';
  var G = 9.80665;
  function gravityFromReading(a, angle) {
    var t = angle * Math.PI / 180, c = Math.cos(t), s = Math.sin(t);
    var up = a[0] * s + a[1] * c, right = a[0] * c - a[1] * s;
    // The reading is the push that holds the device up: gravity is its opposite.
    return [clean(-up / G), clean(right / G), clean(-a[2] / G)];
  }
  function readingFromGravity(g, angle) {
    var t = angle * Math.PI / 180, c = Math.cos(t), s = Math.sin(t);
    var up = -g[0] * G, right = g[1] * G;
    return [right * c + up * s, -right * s + up * c, -g[2] * G];
  }
  function clean(v) { var r = Math.round(v * 100) / 100; return r === 0 ? 0 : r; }
  var api = {G: G, gravityFromReading: gravityFromReading, readingFromGravity: readingFromGravity};
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.bwMotion = api;
})(this);
