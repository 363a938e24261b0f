// The page's half of the engine's web platform (WebPlatform.cpp is the other): it listens to the
// browser (touches, the mouse, keys, motion, the tab's visibility, the turn of the phone), queues what
// it hears for the engine's next frame, and does what the engine asks of the device (the text field,
// alerts, links, saving the documents folder, fetches, the player's own files). The page (web/index.html) gives it the canvas
// and Module.bwDocuments, the documents folder it mounted.
mergeInto(LibraryManager.library, {
  $BW: {
    queue: [],
    automation: false,
    slots: {},          // touch identifier -> the small id the engine sees
    refAngle: null,     // the screen's turn when the game started in landscape
    paused: false,
    field: null,
    fieldShown: false,
    alertBox: null,
    fetches: {},
    motionSeen: 0,

    push: function(type, nums, text) {
      // A hidden tab runs no frames: keep the queue bounded (old motion readings go first).
      if (BW.queue.length > 2000) {
        var i = BW.queue.findIndex(function(e) { return e.type === 9; });
        BW.queue.splice(i >= 0 ? i : 0, 1);
      }
      BW.queue.push({type: type, n: nums || [], text: text || ''});
    },
    canvas: function() { return Module['canvas']; },
    // CSS pixels of the canvas from a page position.
    local: function(clientX, clientY) {
      var r = BW.canvas().getBoundingClientRect();
      return [clientX - r.left, clientY - r.top];
    },
    slotFor: function(identifier) {
      if (identifier in BW.slots) return BW.slots[identifier];
      var used = Object.values(BW.slots), s = 0;
      while (used.indexOf(s) >= 0) s++;
      BW.slots[identifier] = s;
      return s;
    },
    angle: function() {
      if (screen.orientation && typeof screen.orientation.angle === 'number') return screen.orientation.angle;
      return typeof window.orientation === 'number' ? window.orientation : 0;
    },
    portrait: function() {
      // Only a phone or tablet is asked to turn; a desktop window may have any shape.
      return matchMedia('(orientation: portrait)').matches && matchMedia('(pointer: coarse)').matches;
    },
    updatePause: function() {
      var paused = document.hidden || BW.portrait();
      if (paused === BW.paused) return;
      BW.paused = paused;
      BW.push(paused ? 7 : 8);
    },
    keyName: function(e) {
      if (e.key === 'Enter') return 'Return';
      if (e.key === 'Backspace') return 'Backspace';
      if (e.key === 'Escape') return 'Escape';
      if (e.key && e.key.length === 1 && /[a-z0-9 ]/i.test(e.key)) return e.key === ' ' ? 'Space' : e.key;
      return null;
    },
    firstGesture: function() {
      if (BW.gestured) return;
      BW.gestured = true;
      if (Module['bwFirstGesture']) Module['bwFirstGesture']();
      // A touch screen whose browser gives no motion readings gets stand-ins for the desktop's
      // motion keys, from a moment after the first touch (a phone's sensors report by then).
      setTimeout(function() {
        BW.motionOffered = !BW.motionSeen && matchMedia('(pointer: coarse)').matches;
        BW.showMotion();
      }, 1500);
    },
    // The motion buttons: only those the engine wants now (bw_web_motion: shake 1, upside down 2,
    // face down 4), in the area it gave (CSS pixels here), which the game keeps clear of its controls.
    // Upside down and face down are held while the finger is down.
    motionKeys: [[1, 'S', 'Shake', false], [2, 'U', 'Upside down', true], [4, 'F', 'Face down', true]],
    motionWanted: {bits: 0, x: 0, y: 0, w: 0, h: 0},
    motionBar: function() {
      if (BW.motionEl) return BW.motionEl;
      var bar = document.createElement('div');
      bar.id = 'bw-motion';
      bar.hidden = true;
      BW.motionKeys.forEach(function(k) {
        var b = document.createElement('button');
        b.textContent = k[2];
        b.dataset.bit = k[0];
        var press = function(e) {
          e.preventDefault();
          b.held = true;
          BW.push(4, [0], k[1]);
          if (!k[3]) BW.push(5, [0], k[1]);
        };
        var release = function(e) {
          e.preventDefault();
          if (b.held && k[3]) BW.push(5, [0], k[1]);
          b.held = false;
        };
        b.addEventListener('touchstart', press, {passive: false});
        b.addEventListener('touchend', release, {passive: false});
        b.addEventListener('touchcancel', release, {passive: false});
        b.release = release;
        bar.appendChild(b);
      });
      document.body.appendChild(bar);
      return BW.motionEl = bar;
    },
    showMotion: function() {
      var want = BW.motionWanted;
      var on = BW.motionOffered && want.bits !== 0;
      if (!on && !BW.motionEl) return;
      var bar = BW.motionBar();
      var buttons = Array.prototype.slice.call(bar.children);
      buttons.forEach(function(b) {
        var show = on && (want.bits & Number(b.dataset.bit)) !== 0;
        // A held button that goes lets go of its key.
        if (!show && b.held) b.release(new Event('touchcancel'));
        b.hidden = !show;
      });
      bar.hidden = !on;
      if (!on) return;
      var c = BW.canvas(), r = c.getBoundingClientRect();
      var k = c.width ? r.width / c.width : 1;
      bar.style.left = (r.left + want.x * k) + 'px';
      bar.style.top = (r.top + want.y * k) + 'px';
      bar.style.width = (want.w * k) + 'px';
      bar.style.height = (want.h * k) + 'px';
    },
    // The safe area's insets, as the browser gives them to CSS (env(safe-area-inset-*)), read from a
    // probe element; a page may set --bw-safe-left (and -top, -right, -bottom) to stand in for them.
    insetProbe: function() {
      if (BW.probe) return BW.probe;
      var p = document.createElement('div');
      p.id = 'bw-safe-probe';
      p.setAttribute('aria-hidden', 'true');
      p.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
          'padding-left:var(--bw-safe-left, env(safe-area-inset-left, 0px));' +
          'padding-top:var(--bw-safe-top, env(safe-area-inset-top, 0px));' +
          'padding-right:var(--bw-safe-right, env(safe-area-inset-right, 0px));' +
          'padding-bottom:var(--bw-safe-bottom, env(safe-area-inset-bottom, 0px));';
      document.body.appendChild(p);
      return BW.probe = p;
    },
    sendInsets: function() {
      var s = getComputedStyle(BW.insetProbe());
      var dpr = window.devicePixelRatio || 1;
      var px = function(v) { var n = parseFloat(v); return isFinite(n) && n > 0 ? n * dpr : 0; };
      var now = [px(s.paddingLeft), px(s.paddingTop), px(s.paddingRight), px(s.paddingBottom)];
      BW.insets = now.map(function(v) { return v / dpr; });  // CSS pixels, for tests
      if (BW.sentInsets && BW.sentInsets.every(function(v, i) { return v === now[i]; })) return;
      BW.sentInsets = now;
      BW.push(13, now);
    },
    onShapeChange: function() {
      BW.updatePause();
      BW.sendInsets();
      // The canvas takes its new size in the engine's next frame; the buttons follow the new place.
      requestAnimationFrame(BW.showMotion);
    },
    gesture: function() {
      BW.firstGesture();
      // Browsers start sound only from a gesture.
      var sdl = Module['SDL2'];
      if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
      // A phone shows its keyboard only for a focus given inside a gesture.
      if (BW.fieldShown && document.activeElement !== BW.field) BW.field.focus();
    },
    // Sharing a replay (services/ReplaySharingWeb.cpp). A browser opens its share sheet or writes the
    // clipboard only inside a touch's own event, and the game hears of a touch a frame later: so the
    // replay of the Share button on the screen is here ahead (`offer`: its bytes, the name of its file,
    // its link as soon as it is made, the button's box in the device screen's pixels), the touch that
    // ends on that box shares it at once (`sharing`), and the button's share a frame later takes that
    // outcome. A share asked for without such a touch (a key) is tried then, where the browser lets it.
    offer: null,
    sharing: null,
    onOffer: function(clientX, clientY) {
      var o = BW.offer;
      if (!o || !(o.area[2] > o.area[0])) return false;
      // CSS pixels -> the canvas's pixels -> the device screen's, letterboxed as the engine draws it.
      var c = BW.canvas(), r = c.getBoundingClientRect();
      if (!c.width || !r.width) return false;
      var k = r.width / c.width, sc = Math.min(c.width / o.screen[0], c.height / o.screen[1]);
      var x = ((clientX - r.left) / k - (c.width - o.screen[0] * sc) / 2) / sc;
      var y = ((clientY - r.top) / k - (c.height - o.screen[1] * sc) / 2) / sc;
      return x >= o.area[0] && x <= o.area[2] && y >= o.area[1] && y <= o.area[3];
    },
    // Shares the replay `bytes` as the file `name`: the share sheet where the browser shares files,
    // else its link on the clipboard. Resolves to [1 shared / 0 not, the player's message].
    shareNow: function(bytes, name, link) {
      var file = null;
      try { file = new File([bytes], name, {type: 'application/octet-stream'}); } catch (e) { /* none */ }
      if (file && navigator.share && navigator.canShare && navigator.canShare({files: [file]})) {
        return navigator.share({files: [file], title: 'A Brainwarp 3 replay'}).then(function() {
          return [1, 'Replay shared.'];
        }, function(e) {
          return [0, e && e.name === 'AbortError' ? 'Not shared.' : 'The replay could not be shared (' + (e && e.message || e) + ').'];
        });
      }
      var copy = function(url) {
        if (!navigator.clipboard || !navigator.clipboard.writeText) return Promise.reject(new Error('this browser has no clipboard for the page'));
        return navigator.clipboard.writeText(url).then(function() {
          return [1, 'Link copied: paste it to share the replay.'];
        });
      };
      var failed = function(e) { return [0, 'The link could not be copied: ' + (e && e.message || e) + '.']; };
      if (!window.bwReplayLink) return Promise.resolve([0, 'This page cannot make replay links.']);
      // The link made ahead is written in the touch's own event (a browser may not wait for one).
      if (typeof link === 'string') return copy(link).catch(failed);
      return window.bwReplayLink.make(bytes).then(copy).catch(failed);
    },
    // The replay `bytes` (null: none) of a Share button over `area` of a device screen `screen` pixels.
    makeOffer: function(bytes, name, area, screen) {
      if (!bytes) { BW.offer = null; return; }
      var o = BW.offer = {bytes: bytes, name: name, area: area, screen: screen, link: null};
      if (window.bwReplayLink) window.bwReplayLink.make(bytes).then(function(url) { o.link = url; }, function(e) {
        console.warn('no link for this replay: ' + e);
      });
    },
    sameBytes: function(a, b) {
      if (a.length !== b.length) return false;
      for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
      return true;
    },
    shareListen: function(canvas) {
      var began = {};
      var start = function(id, x, y) { began[id] = BW.onOffer(x, y); };
      var end = function(id, x, y) {
        var onIt = began[id];
        delete began[id];
        var o = BW.offer;
        if (!onIt || !o || !BW.onOffer(x, y)) return;
        BW.sharing = {at: performance.now(), bytes: o.bytes, outcome: BW.shareNow(o.bytes, o.name, o.link)};
      };
      var each = function(f) {
        return function(e) {
          for (var i = 0; i < e.changedTouches.length; i++) f(e.changedTouches[i].identifier, e.changedTouches[i].clientX, e.changedTouches[i].clientY);
        };
      };
      canvas.addEventListener('touchstart', each(start), {passive: true});
      canvas.addEventListener('touchend', each(end), {passive: true});
      canvas.addEventListener('touchcancel', each(function(id) { delete began[id]; }), {passive: true});
      canvas.addEventListener('pointerdown', function(e) { if (e.pointerType === 'mouse' && e.button === 0) start('mouse', e.clientX, e.clientY); });
      window.addEventListener('pointerup', function(e) { if (e.pointerType === 'mouse' && e.button === 0) end('mouse', e.clientX, e.clientY); });
    },
    install: function() {
      var canvas = BW.canvas();
      var touches = function(type) {
        return function(e) {
          e.preventDefault();
          for (var i = 0; i < e.changedTouches.length; i++) {
            var t = e.changedTouches[i], p = BW.local(t.clientX, t.clientY);
            var slot = BW.slotFor(t.identifier);
            BW.push(type, [slot, p[0], p[1]]);
            if (type === 3) delete BW.slots[t.identifier];
          }
          if (type === 3) BW.gesture();
        };
      };
      var opts = {passive: false};
      canvas.addEventListener('touchstart', touches(1), opts);
      canvas.addEventListener('touchmove', touches(2), opts);
      canvas.addEventListener('touchend', touches(3), opts);
      canvas.addEventListener('touchcancel', touches(3), opts);
      // The mouse, through pointer events (their positions keep the fractions of a pixel).
      var mouseDown = false;
      canvas.addEventListener('pointerdown', function(e) {
        if (e.pointerType !== 'mouse' || e.button !== 0) return;
        e.preventDefault();
        mouseDown = true;
        var p = BW.local(e.clientX, e.clientY);
        BW.push(1, [0, p[0], p[1]]);
      });
      window.addEventListener('pointermove', function(e) {
        if (e.pointerType !== 'mouse' || !mouseDown) return;
        var p = BW.local(e.clientX, e.clientY);
        BW.push(2, [0, p[0], p[1]]);
      });
      window.addEventListener('pointerup', function(e) {
        if (e.pointerType !== 'mouse' || !mouseDown || e.button !== 0) return;
        mouseDown = false;
        var p = BW.local(e.clientX, e.clientY);
        BW.push(3, [0, p[0], p[1]]);
        BW.gesture();
      });
      // No context menu under a held finger anywhere on the page: the game, its alerts, the turn view.
      document.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      window.addEventListener('keydown', function(e) {
        if (e.target === BW.field) return;
        if (e.key === 'F11') {
          e.preventDefault();
          if (document.fullscreenElement) document.exitFullscreen();
          else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
          return;
        }
        var name = BW.keyName(e);
        if (!name) return;
        e.preventDefault();
        BW.push(4, [e.repeat ? 1 : 0], name);
        BW.gesture();
      });
      window.addEventListener('keyup', function(e) {
        if (e.target === BW.field) return;
        var name = BW.keyName(e);
        if (name) BW.push(5, [0], name);
      });
      // The accelerometer: gravity in g on the game's device axes, measured against the screen's turn
      // when the game started in landscape, so that either landscape reads "held normally" and the
      // turn upside down reads as one even where the page cannot lock the screen's turn.
      window.addEventListener('devicemotion', function(e) {
        var a = e.accelerationIncludingGravity;
        if (!a || a.x === null || a.y === null || a.z === null) return;
        if (BW.refAngle === null) {
          if (BW.portrait()) return;
          BW.refAngle = BW.angle();
        }
        var g = Module['bwMotion'].gravityFromReading([a.x, a.y, a.z], BW.refAngle);
        BW.motionSeen++;
        // The device moves the game itself from now on (a phone whose sensors began to report late,
        // once allowed): the stand-ins go.
        if (BW.motionOffered) { BW.motionOffered = false; BW.showMotion(); }
        BW.lastReading = [a.x, a.y, a.z];
        BW.push(9, [g[0], g[1], g[2], e.timeStamp]);
      });
      document.addEventListener('visibilitychange', BW.updatePause);
      window.addEventListener('resize', BW.onShapeChange);
      if (screen.orientation) screen.orientation.addEventListener('change', BW.onShapeChange);
      window.addEventListener('orientationchange', BW.onShapeChange);
      BW.updatePause();
      BW.sendInsets();
      BW.makeField();
      BW.storage();
      BW.shareListen(canvas);
    },
    makeField: function() {
      var f = document.createElement('input');
      f.type = 'text';
      f.id = 'bw-field';
      f.autocomplete = 'off';
      f.setAttribute('autocapitalize', 'off');
      f.setAttribute('autocorrect', 'off');
      f.spellcheck = false;
      f.enterKeyHint = 'done';
      f.style.cssText = 'position:fixed;display:none;margin:0;padding:0 4px;box-sizing:border-box;' +
          'border:1px solid #888;background:#fff;color:#000;outline:none;z-index:5;font-family:sans-serif;';
      f.addEventListener('input', function() { BW.push(11, [], f.value); });
      f.addEventListener('keydown', function(e) {
        if (e.key === 'Enter') {
          e.preventDefault();
          BW.push(12);
          f.blur();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          BW.push(4, [0], 'Escape');
          BW.push(5, [0], 'Escape');
        }
      });
      document.body.appendChild(f);
      BW.field = f;
    },
    // Files written in the documents folder are saved to IndexedDB after the frame that wrote them
    // (web/storage.js reads and writes IndexedDB; this only says when a file changed).
    storage: function() {
      var docs = Module['bwDocuments'], store = window.bwStorage;
      if (!docs || !store) return;
      var mark = function(path) {
        if (typeof path === 'string' && path.indexOf(docs + '/') === 0) store.changed();
      };
      // Every change to a file goes through these.
      var watch = function(name, pathOf) {
        var original = FS[name];
        FS[name] = function() {
          var result = original.apply(FS, arguments);
          mark(pathOf.apply(null, arguments));
          if (name === 'rename') mark(arguments[1]);
          return result;
        };
      };
      watch('write', function(stream) { return stream && stream.path; });
      watch('close', function(stream) { return stream && stream.path; });
      watch('truncate', function(path) { return path; });
      watch('unlink', function(path) { return path; });
      watch('rename', function(from) { return from; });
      watch('mkdir', function(path) { return path; });
      watch('rmdir', function(path) { return path; });
    },
    flush: function() {
      if (window.bwStorage) window.bwStorage.save();
    },
    // Resolves once everything written so far is in IndexedDB (at once where nothing is saved there).
    storageIdle: function() {
      return window.bwStorage ? window.bwStorage.idle() : Promise.resolve();
    },
    showAlert: function(title, message, buttons) {
      if (BW.alertBox) { BW.alertBox.remove(); BW.alertBox = null; }
      if (!title) return;
      var box = document.createElement('div');
      box.id = 'bw-alert';
      box.setAttribute('role', 'alertdialog');
      var panel = document.createElement('div');
      panel.className = 'bw-alert-panel';
      var h = document.createElement('h2');
      h.textContent = title.trim();
      var p = document.createElement('p');
      p.textContent = message;
      panel.appendChild(h);
      panel.appendChild(p);
      var row = document.createElement('div');
      row.className = 'bw-alert-buttons';
      buttons.split('\n').forEach(function(label, i) {
        var b = document.createElement('button');
        b.textContent = label;
        b.addEventListener('click', function() {
          BW.push(10, [i + 1]);
          box.remove();
          if (BW.alertBox === box) BW.alertBox = null;
        });
        row.appendChild(b);
      });
      panel.appendChild(row);
      box.appendChild(panel);
      document.body.appendChild(box);
      BW.alertBox = box;
    },
  },

  bw_web_start__deps: ['$BW'],
  bw_web_start: function(automation) {
    BW.automation = !!automation;
    BW.frameWork = [];  // real-time automation: each frame's own work, and its wait for the driver (ms)
    BW.inputWait = [];
    Module['bwPage'] = BW;
    BW.install();
    return automation && Module['bwAutomation'] && Module['bwAutomation'].realTime ? 1 : 0;
  },

  bw_web_next_event__deps: ['$BW'],
  bw_web_next_event: function(numbers, text, capacity) {
    var e = BW.queue.shift();
    if (!e) return 0;
    for (var i = 0; i < 4; i++) HEAPF64[(numbers >> 3) + i] = e.n[i] || 0;
    stringToUTF8(e.text, text, capacity);
    return e.type;
  },

  bw_web_field__deps: ['$BW'],
  bw_web_field: function(visible, x, y, w, h, flipped, fontPx, text) {
    var f = BW.field;
    if (!f) return;
    if (!visible) {
      if (BW.fieldShown) {
        BW.fieldShown = false;
        f.style.display = 'none';
        f.blur();
      }
      return;
    }
    var c = BW.canvas(), r = c.getBoundingClientRect();
    var k = r.width / c.width;
    f.style.left = (r.left + x * k) + 'px';
    f.style.top = (r.top + y * k) + 'px';
    f.style.width = (w * k) + 'px';
    f.style.height = (h * k) + 'px';
    f.style.fontSize = Math.max(8, fontPx * k) + 'px';
    f.style.transform = flipped ? 'scaleX(-1)' : 'none';
    if (!BW.fieldShown) {
      BW.fieldShown = true;
      f.value = UTF8ToString(text);
      f.style.display = 'block';
      f.focus();
    }
  },

  bw_web_flush_documents__deps: ['$BW'],
  bw_web_flush_documents: function() {
    if (BW.firstFrameMs === undefined) BW.firstFrameMs = performance.now();
    BW.flush();
  },

  bw_web_motion__deps: ['$BW'],
  bw_web_motion: function(bits, x, y, w, h) {
    BW.motionWanted = {bits: bits, x: x, y: y, w: w, h: h};
    BW.showMotion();
  },

  // The documents folder: 1 written, 0 a save waiting or failed, -1 not saved at all.
  bw_web_documents_written: function() {
    return window.bwStorage ? window.bwStorage.written() : -1;
  },

  // 1 kept for good, 0 the browser may clear it, -1 not saved at all, -2 not known yet.
  bw_web_documents_kept: function() {
    var s = window.bwStorage;
    if (!s || !s.persistent || s.stopped) return -1;
    return s.keptForGood === null ? -2 : s.keptForGood ? 1 : 0;
  },

  bw_web_keep_documents: function() {
    if (window.bwStorage) window.bwStorage.keepForGood();
  },

  // A file for the player: downloaded under `name`.
  bw_web_offer_file: function(name, bytes, size, type) {
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: UTF8ToString(type)});
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = UTF8ToString(name);
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(a.href); }, 60000);
    return 1;
  },

  // A file of the player's: the browser's file picker (a hidden input); the file's bytes, at most
  // maxBytes, come back to _bw_web_file_picked(id, bytes, size, error). A picker closed without a
  // file answers nothing.
  bw_web_ask_for_file__deps: ['malloc', 'free'],
  bw_web_ask_for_file: function(id, accept, maxBytes) {
    var input = document.getElementById('bw-file');
    if (input) input.remove();
    input = document.createElement('input');
    input.type = 'file';
    input.id = 'bw-file';
    input.accept = UTF8ToString(accept);
    input.style.display = 'none';
    var answer = function(bytes, error) {
      var n = bytes ? bytes.length : 0;
      var ptr = _malloc(Math.max(1, n));
      if (n) HEAPU8.set(bytes, ptr);
      var err = allocateUTF8(error || '');
      Module['_bw_web_file_picked'](id, ptr, n, err);
      _free(err);
      _free(ptr);
    };
    input.addEventListener('change', function() {
      var f = input.files && input.files[0];
      input.remove();
      if (!f) return;
      if (f.size > maxBytes) return answer(null, 'the file is larger than ' + maxBytes + ' bytes');
      f.arrayBuffer().then(function(b) { answer(new Uint8Array(b), ''); },
                           function(e) { answer(null, 'the file cannot be read (' + e + ')'); });
    });
    document.body.appendChild(input);
    input.click();
  },

  // The Share button's replay, ahead of a touch on it (size 0: the button is gone); its box in the
  // device screen's pixels, of a screen screenW x screenH.
  bw_web_share_offer__deps: ['$BW'],
  bw_web_share_offer: function(bytes, size, name, x0, y0, x1, y1, screenW, screenH) {
    BW.makeOffer(size ? HEAPU8.slice(bytes, bytes + size) : null, UTF8ToString(name), [x0, y0, x1, y1], [screenW, screenH]);
  },

  bw_web_share_area__deps: ['$BW'],
  bw_web_share_area: function(x0, y0, x1, y1) {
    if (BW.offer) BW.offer.area = [x0, y0, x1, y1];
  },

  // The game's share of a replay: the one a touch on its button started a moment ago, or one now. The
  // outcome comes back to _bw_web_share_done(id, ok, message).
  bw_web_share__deps: ['$BW', 'free'],
  bw_web_share: function(id, bytes, size, name) {
    var b = HEAPU8.slice(bytes, bytes + size), s = BW.sharing;
    BW.sharing = null;
    var same = s && performance.now() - s.at < 3000 && BW.sameBytes(s.bytes, b);
    var offered = BW.offer && BW.sameBytes(BW.offer.bytes, b) ? BW.offer.link : null;
    (same ? s.outcome : BW.shareNow(b, UTF8ToString(name), offered)).then(function(r) {
      var m = allocateUTF8(r[1]);
      Module['_bw_web_share_done'](id, r[0], m);
      _free(m);
    });
  },

  bw_web_alert__deps: ['$BW'],
  bw_web_alert: function(title, message, buttons) {
    BW.showAlert(UTF8ToString(title), UTF8ToString(message), UTF8ToString(buttons));
  },

  bw_web_open: function(url) {
    var u = UTF8ToString(url);
    if (!/^https?:\/\//i.test(u)) return;
    window.open(u, '_blank', 'noopener,noreferrer');
  },

  // The page's packages (web/boot.js keeps them as Module.bwLoader: which it brings, in what order,
  // which have arrived); each arrival comes to the engine as an event (13) once its files are written.
  bw_web_packages__deps: ['$BW', 'malloc'],
  bw_web_packages: function() {
    var loader = Module['bwLoader'];
    if (!loader) return 0;
    loader.onArrival = function(name) { BW.push(14, [], name); };
    return allocateUTF8(loader.listing());
  },

  bw_web_want_package: function(name) {
    if (Module['bwLoader']) Module['bwLoader'].want(UTF8ToString(name));
  },

  bw_web_package_progress: function(name, arrived, total) {
    var p = Module['bwLoader'] ? Module['bwLoader'].progress(UTF8ToString(name)) : [0, 0];
    HEAPF64[arrived >> 3] = p[0];
    HEAPF64[total >> 3] = p[1];
  },

  bw_web_fetch__deps: ['$BW', 'malloc', 'free'],
  // A get (bodySize < 0) or a post of a JSON body, whose answer's words are kept whatever its status.
  bw_web_fetch: function(id, url, maxBytes, connectMs, totalMs, body, bodySize) {
    var address = UTF8ToString(url);
    var isPost = bodySize >= 0;
    var init = {signal: null, redirect: 'follow', credentials: 'omit', cache: 'no-store'};
    if (isPost) {
      init.method = 'POST';
      init.headers = {'Content-Type': 'application/json'};
      init.body = HEAPU8.slice(body, body + bodySize);
    }
    var ctl = new AbortController();
    var why = '';
    var total = setTimeout(function() { why = 'the transfer took too long'; ctl.abort(); }, totalMs);
    var connect = setTimeout(function() { why = 'no answer from the server'; ctl.abort(); }, connectMs);
    BW.fetches[id] = ctl;
    var retryAfter = 0;
    var finish = function(status, bytes, error) {
      clearTimeout(total);
      clearTimeout(connect);
      if (!(id in BW.fetches)) return;  // aborted by its owner
      delete BW.fetches[id];
      var n = bytes ? bytes.length : 0;
      var ptr = _malloc(Math.max(1, n));
      if (n) HEAPU8.set(bytes, ptr);
      var err = allocateUTF8(error || '');
      Module['_bw_web_fetch_done'](id, status, ptr, n, err, retryAfter);
      _free(err);
      _free(ptr);
    };
    init.signal = ctl.signal;
    fetch(address, init)
      .then(function(resp) {
        clearTimeout(connect);
        if (!/^https?:/i.test(resp.url || address)) throw new Error('redirected away from the web');
        retryAfter = Math.max(0, Math.floor(Number(resp.headers.get('retry-after')) || 0));
        var refused = resp.ok ? '' : 'the server answered ' + resp.status;
        if (refused && !isPost) { finish(resp.status, null, refused); return; }
        var length = Number(resp.headers.get('content-length') || 0);
        if (length > maxBytes) { ctl.abort(); finish(resp.status, null, 'the response is larger than ' + maxBytes + ' bytes'); return; }
        var reader = resp.body.getReader(), parts = [], got = 0;
        var pump = function() {
          return reader.read().then(function(r) {
            if (r.done) {
              var all = new Uint8Array(got), at = 0;
              parts.forEach(function(p) { all.set(p, at); at += p.length; });
              finish(resp.status, all, refused);
              return;
            }
            got += r.value.length;
            if (got > maxBytes) { ctl.abort(); finish(resp.status, null, 'the response is larger than ' + maxBytes + ' bytes'); return; }
            parts.push(r.value);
            return pump();
          });
        };
        return pump();
      })
      .catch(function(e) { finish(0, null, why || String(e && e.message || e)); });
  },

  // The page's own origin when the game's own service serves the page (its files say so: web/boot.js),
  // else "".
  bw_web_origin__deps: ['malloc'],
  bw_web_origin: function() {
    return allocateUTF8(window.bwServedByService ? String(location.origin || '') : '');
  },

  bw_web_fetch_abort__deps: ['$BW'],
  bw_web_fetch_abort: function(id) {
    var ctl = BW.fetches[id];
    delete BW.fetches[id];
    if (ctl) ctl.abort();
  },
});
