// The first screen as the page draws it while the program is still on its way: the game's own sounds
// screen (scenes/SoundsScreen.cpp), from the game's own pictures and font in the first packages, laid
// out as the game lays it out at this screen's shape, ratio and safe area, its arms sliding in as the
// game's do and answering a touch as the game's do. web/boot.js hands it the first packages' bytes as
// they arrive, and when the program starts asks it what the player did (the game's --sounds option:
// the screen shown with its arms in place, or the answer, with which the game goes on to the menu);
// it is taken away on the game's first frame, which draws the same screen.
// It never runs any of the game's own logic beyond this one screen, and never holds a touch once the
// game is running: from then on the game's canvas takes every touch.
// A page opened on a replay link shows a prompt over the screen ("Tap to watch the replay"): a tap
// anywhere answers "watch", the gesture the replay's sounds need, and is no answer to the screen.
(function () {
  'use strict';
  // What the sounds screen draws, in the game's content units (480 x 320 centred on the screen; see
  // SoundsScreen.cpp, Screen.cpp, toolkit/Helper.cpp makeNewSingleButtonSlider and fitArmLabel, and
  // shell/SceneSwitcher.cpp for the "Loading" panel).
  var W = 480, H = 320;
  var BACKDROP = {file: 'background.jpg', w: 780, h: 380};
  var PAPER = ['rgb(250, 220, 149)', 'rgb(234, 201, 136)'];  // the gradient under the backdrop
  var TITLE = {text: 'Sounds? ', size: 40, x: W / 2 + 3, y: 40, color: 'rgb(220, 0, 0)'};
  var ARM = {up: 'SingleButtonArm.png', down: 'SingleButtonArmDown.png', w: 272, h: 80, y: H / 2 + 10,
             edge: 95, label: 37, labelY: -3, box: [155, 46], slide: 400};
  var ARMS = [{text: 'Off', side: 'left', delay: 0, answer: 'off'}, {text: 'On', side: 'right', delay: 100, answer: 'on'}];
  var PROMPT = 'rgb(181, 67, 55)';
  var FONT = 'fonts/Comfortaa-Bold.ttf', FAMILY = 'BW First Screen';
  var BACK = 1.70158;  // the engine's outBack overshoot (engine/anim/Easing.cpp)

  function variantName(file, variant) {
    if (variant === '1x') return file;
    var dot = file.lastIndexOf('.');
    return file.slice(0, dot) + '@' + variant + file.slice(dot);
  }

  // The safe area's insets in device pixels, read as the game's page reads them
  // (library_brainwarp.js: env(safe-area-inset-*), or the --bw-safe-* that stand in for them).
  function insets() {
    var p = document.createElement('div');
    p.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
        'padding-left:var(--bw-safe-left, env(safe-area-inset-left, 0px));' +
        'padding-top:var(--bw-safe-top, env(safe-area-inset-top, 0px));' +
        'padding-right:var(--bw-safe-right, env(safe-area-inset-right, 0px));' +
        'padding-bottom:var(--bw-safe-bottom, env(safe-area-inset-bottom, 0px));';
    document.body.appendChild(p);
    var s = getComputedStyle(p), dpr = window.devicePixelRatio || 1;
    var px = function (v) { var n = parseFloat(v); return isFinite(n) && n > 0 ? n * dpr : 0; };
    var out = [px(s.paddingLeft), px(s.paddingTop), px(s.paddingRight), px(s.paddingBottom)];
    p.remove();
    return out;
  }

  // size: the device screen in pixels, landscape (as the game gets it); variant: the picture scale;
  // prompt: the words over the screen that a tap anywhere answers, or null.
  function make(size, variant, prompt) {
    var wanted = [BACKDROP.file, ARM.up, ARM.down].map(function (f) { return variantName(f, variant); }).concat([FONT]);
    var bytes = {}, pictures = {}, decoding = false;
    var canvas = null, ctx = null, shownAt = null, answer = null, pressed = null, gone = false, frameAsked = false;
    var progress = null;  // after an answer: [arrived, total] bytes of what the next screen waits for
    var self = {onShown: null, onAnswer: null};

    // The screen in content units, as engine/display/Screen.h makes it.
    function layout() {
      var pw = size[0], ph = size[1];
      var k = Math.min(pw / W, ph / H);
      var visibleW = pw / k, visibleH = ph / k;
      var minVX = -(visibleW - W) / 2, minVY = -(visibleH - H) / 2;
      var inset = insets(), clamp = function (v, across) { return v > 0 ? Math.min(v, across / 2) : 0; };
      return {k: k, ox: (pw - W * k) / 2, oy: (ph - H * k) / 2, visibleW: visibleW, visibleH: visibleH,
              minVX: minVX, maxVX: W - minVX, minVY: minVY, maxVY: H - minVY,
              minSafeX: minVX + clamp(inset[0], pw) / k, maxSafeX: W - minVX - clamp(inset[2], pw) / k};
    }
    // Text as the engine sets it: the font opened at the size in whole device pixels, a line as high
    // as the font's ascent and descent, centred on its point.
    function font(size, k) { return Math.max(1, Math.round(size * k)) + 'px "' + FAMILY + '"'; }
    function measure(text, size, k) {
      ctx.font = font(size, k);
      var m = ctx.measureText(text);
      var ascent = Math.ceil(m.fontBoundingBoxAscent), descent = Math.ceil(m.fontBoundingBoxDescent);
      return {w: m.width / k, h: (ascent + descent) / k, ascent: ascent / k};
    }
    // The arms' label size (toolkit/Helper.cpp): the first size from 13 whose line is taller than half
    // the arm less 10, then fitted into the arm's face.
    var labelSizes = null;
    function labelSize(text, k) {
      if (!labelSizes || labelSizes.k !== k) {
        var cap = 80;
        for (var s = 13; s <= 80; s++) if (measure('Ag', s, k).h > ARM.h / 2 - 10) { cap = s; break; }
        labelSizes = {k: k, cap: cap};
      }
      var size = labelSizes.cap;
      while (size > 9) {
        var m = measure(text, size, k);
        if (m.w <= ARM.box[0] && m.h <= ARM.box[1]) break;
        size--;
      }
      return size;
    }

    function armX(arm, L, t) {
      var home = arm.side === 'left' ? L.minSafeX + ARM.edge : L.maxSafeX - ARM.edge;
      var off = arm.side === 'left' ? L.minVX - ARM.w - 20 : L.maxVX + ARM.w + 20;
      var u = Math.max(0, Math.min(1, (t - arm.delay) / ARM.slide));
      if (u >= 1) return home;
      var v = u - 1, e = v * v * ((BACK + 1) * v + BACK) + 1;
      return off + (home - off) * e;
    }
    function settledAt() { return shownAt === null ? null : shownAt + ARM.slide + 100; }

    function draw() {
      frameAsked = false;
      if (gone || !canvas) return;
      var L = layout(), k = L.k, t = performance.now() - shownAt;
      if (canvas.width !== size[0] || canvas.height !== size[1]) { canvas.width = size[0]; canvas.height = size[1]; }
      ctx.setTransform(k, 0, 0, k, L.ox, L.oy);  // content units from here on
      var paper = ctx.createLinearGradient(0, L.minVY - 5, 0, L.maxVY + 5);
      paper.addColorStop(0, PAPER[0]);
      paper.addColorStop(1, PAPER[1]);
      ctx.fillStyle = paper;
      ctx.fillRect(L.minVX - 5, L.minVY - 5, L.visibleW + 10, L.visibleH + 10);
      ctx.drawImage(pictures[BACKDROP.file], W / 2 - BACKDROP.w / 2, H / 2 - BACKDROP.h / 2, BACKDROP.w, BACKDROP.h);
      if (!prompt) text(TITLE.text, TITLE.size, TITLE.x, TITLE.y, TITLE.color, k);
      var moving = false;
      if (answer === null && !prompt) {
        ARMS.forEach(function (arm) {
          var x = armX(arm, L, t);
          moving = moving || t < arm.delay + ARM.slide;
          ctx.save();
          ctx.translate(x, ARM.y);
          if (arm.side === 'right') ctx.scale(-1, 1);
          ctx.drawImage(pictures[pressed === arm ? ARM.down : ARM.up], -ARM.w / 2, -ARM.h / 2, ARM.w, ARM.h);
          ctx.restore();
          text(arm.text, labelSize(arm.text, k), x + (arm.side === 'left' ? ARM.label : -ARM.label), ARM.y + ARM.labelY, '#fff', k);
        });
      } else if (answer !== null) {
        loadingPanel(L, k);
      }
      if (prompt && answer === null) promptBand(L, k);
      if (moving) ask();
    }
    // The prompt across the screen's middle, in place of the question and its arms.
    function promptBand(L, k) {
      ctx.globalAlpha = 0.92;
      ctx.fillStyle = 'rgb(255, 248, 234)';
      ctx.fillRect(L.minVX - 5, ARM.y - 34, L.visibleW + 10, 68);
      ctx.globalAlpha = 1;
      ctx.fillStyle = PROMPT;
      ctx.fillRect(L.minVX - 5, ARM.y - 34, L.visibleW + 10, 2);
      ctx.fillRect(L.minVX - 5, ARM.y + 32, L.visibleW + 10, 2);
      text(prompt, 26, W / 2, ARM.y, PROMPT, k);
    }
    function text(s, size, x, y, color, k) {
      var m = measure(s, size, k);
      ctx.fillStyle = color;
      ctx.textBaseline = 'alphabetic';
      ctx.textAlign = 'left';
      ctx.save();
      // In device pixels, so that the font's size is the engine's.
      var px = ctx.getTransform();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.font = font(size, k);
      ctx.fillText(s, px.e + (x - m.w / 2) * k, px.f + (y - m.h / 2 + m.ascent) * k);
      ctx.restore();
    }
    // The scene switcher's "Loading" at the foot of the screen, with how far the next screen's bytes
    // have come.
    function loadingPanel(L, k) {
      var x = W / 2, y = L.maxVY - 24;
      ctx.globalAlpha = 0.92;
      ctx.fillStyle = 'rgb(255, 248, 234)';
      ctx.fillRect(x - 85, y - 17, 170, 34);
      ctx.lineWidth = 2;
      ctx.strokeStyle = PROMPT;
      ctx.strokeRect(x - 85, y - 17, 170, 34);
      ctx.globalAlpha = 1;
      var words = 'Loading';
      if (progress && progress[1] > 0) words += ' ' + Math.floor(100 * Math.min(1, progress[0] / progress[1])) + ' %';
      text(words, 18, x, y, PROMPT, k);
    }
    function ask() {
      if (!frameAsked && !gone) { frameAsked = true; requestAnimationFrame(draw); }
    }

    // A touch as the game's arm takes it (engine/widgets/ImageButton): down on the arm shows it
    // pressed, up on it answers, up elsewhere lets it go.
    function armAt(clientX, clientY) {
      var r = canvas.getBoundingClientRect(), L = layout();
      var px = (clientX - r.left) * canvas.width / r.width, py = (clientY - r.top) * canvas.height / r.height;
      var x = (px - L.ox) / L.k, y = (py - L.oy) / L.k, t = performance.now() - shownAt;
      for (var i = ARMS.length - 1; i >= 0; i--) {
        var ax = armX(ARMS[i], L, t);
        if (Math.abs(x - ax) <= ARM.w / 2 && Math.abs(y - ARM.y) <= ARM.h / 2) return ARMS[i];
      }
      return null;
    }
    function listen() {
      var finger = null;
      var start = function (x, y, id) {
        if (answer !== null || finger !== null) return;
        pressed = prompt ? null : armAt(x, y);
        finger = id;
        ask();
      };
      var end = function (x, y, id, cancelled) {
        if (id !== finger) return;
        finger = null;
        var arm = pressed;
        pressed = null;
        if (!cancelled && prompt) {
          answer = 'watch';
          if (window.Module && window.Module.bwFirstGesture) window.Module.bwFirstGesture();
          if (self.onAnswer) self.onAnswer(answer);
        } else if (!cancelled && arm && armAt(x, y) === arm) {
          answer = arm.answer;
          if (window.Module && window.Module.bwFirstGesture) window.Module.bwFirstGesture();
          if (self.onAnswer) self.onAnswer(answer);
        }
        ask();
      };
      var touches = function (kind) {
        return function (e) {
          e.preventDefault();
          for (var i = 0; i < e.changedTouches.length; i++) {
            var t = e.changedTouches[i];
            if (kind === 'start') start(t.clientX, t.clientY, t.identifier);
            else end(t.clientX, t.clientY, t.identifier, kind === 'cancel');
          }
        };
      };
      canvas.addEventListener('touchstart', touches('start'), {passive: false});
      canvas.addEventListener('touchend', touches('end'), {passive: false});
      canvas.addEventListener('touchcancel', touches('cancel'), {passive: false});
      canvas.addEventListener('pointerdown', function (e) {
        if (e.pointerType !== 'mouse' || e.button !== 0) return;
        e.preventDefault();
        start(e.clientX, e.clientY, 'mouse');
      });
      canvas.addEventListener('pointerup', function (e) {
        if (e.pointerType === 'mouse' && e.button === 0) end(e.clientX, e.clientY, 'mouse', false);
      });
    }

    function show() {
      if (gone || canvas) return;
      canvas = document.createElement('canvas');
      canvas.id = 'bw-first';
      canvas.width = size[0];
      canvas.height = size[1];
      ctx = canvas.getContext('2d');
      document.body.appendChild(canvas);
      shownAt = performance.now();
      listen();
      draw();
      if (self.onShown) self.onShown();
    }

    function decode() {
      if (decoding || wanted.some(function (f) { return !bytes[f]; })) return;
      decoding = true;
      var faces = new FontFace(FAMILY, bytes[FONT]);
      var pics = wanted.filter(function (f) { return f !== FONT; });
      Promise.all([faces.load().then(function (f) { document.fonts.add(f); })].concat(pics.map(function (f) {
        var type = /\.jpg$/.test(f) ? 'image/jpeg' : 'image/png';
        return createImageBitmap(new Blob([bytes[f]], {type: type})).then(function (b) { pictures[f.replace(/@[24]x\./, '.')] = b; });
      }))).then(show, function (e) { console.warn('the page cannot draw the first screen itself (' + e + '): the game will'); });
    }

    // A package of the first screen's: its files (name, start, end) in its bytes.
    self.take = function (files, buffer) {
      var all = new Uint8Array(buffer);
      files.forEach(function (f) { if (wanted.indexOf(f[0]) >= 0) bytes[f[0]] = all.slice(f[1], f[2]); });
      decode();
    };
    self.shown = function () { return canvas !== null; };
    // When it first showed, in the page's clock (performance.now()), or null.
    self.shownAtMs = function () { return shownAt; };
    // Whether the game may take over now: never while the arms are still sliding (the game's would
    // start their slide again); the answer when there is one.
    self.settledIn = function () {
      if (!canvas || answer !== null) return 0;
      return Math.max(0, settledAt() - performance.now());
    };
    // The game's --sounds for what this screen left: null when it never showed.
    self.handOver = function () {
      if (!canvas || answer === 'watch') return null;
      return answer === null ? 'asked' : answer;
    };
    // The prompt over the screen from now on (null: the screen as it is, its arms answering).
    self.prompt = function (words) {
      prompt = words;
      if (canvas) ask();
    };
    self.progress = function (arrived, total) {
      progress = [arrived, total];
      if (answer !== null) ask();
    };
    // The game runs: its canvas takes every touch from now on, and this screen goes on its first frame.
    self.gameStarted = function (firstFrameDrawn) {
      if (!canvas) { gone = true; return; }
      canvas.style.pointerEvents = 'none';
      var check = function () {
        if (!firstFrameDrawn()) return requestAnimationFrame(check);
        gone = true;
        canvas.remove();
      };
      check();
    };
    return self;
  }

  window.bwMakeFirstScreen = make;
  // The game is handed the same insets at its start (--insets), so that its first frame lays out as
  // this screen did.
  window.bwSafeInsets = insets;
})();
