// Starts the game in the page: picks the device screen and the picture variant it asks for, mounts the
// saved games (IndexedDB), loads the packed assets and the game, and either lets the player play or,
// when tools/web-run set window.bwAutomation before the page loaded, runs its script.
//
// What the first screen needs comes first, side by side: the program (compiled while it downloads),
// the font and the first screen's pictures at this device's scale (tools/web-pack). The other pictures
// and the sounds come behind the first screen; until they are in, the page holds the player's input
// (a tap could lead to a screen whose pictures are not there yet) and says it is still loading.
(function () {
  'use strict';
  var auto = window.bwAutomation || null;
  // Every file the page loads, by its logical name ("brainwarp3.wasm", "assets-2x.js"): tools/web-publish
  // gives each file its content's digest in its name and writes the table into the page, so that the
  // page asks only for files of its own build, whatever the server holds now.
  var build = window.bwBuild || {version: 'unpublished', files: {}};
  function fileUrl(name) {
    return Object.prototype.hasOwnProperty.call(build.files, name) ? build.files[name] : name;
  }
  var dpr = window.devicePixelRatio || 1;
  var loading = document.getElementById('bw-loading');
  var bar = loading && loading.querySelector('progress');

  // The device screen in pixels, landscape: the whole page (a phone still held upright gets the size it
  // will have once turned).
  var size = auto ? auto.screen : [Math.round(Math.max(innerWidth, innerHeight) * dpr),
                                   Math.round(Math.min(innerWidth, innerHeight) * dpr)];
  // The picture variant, as the engine picks it (engine/display/Assets.cpp, variantName): only that
  // one is downloaded.
  var k = Math.min(size[0] / 480, size[1] / 320);
  var variant = window.bwVariant = k >= 3.2 ? '4x' : k >= 1.6 ? '2x' : '1x';

  var args = ['--screen', size[0] + 'x' + size[1], '--data-dir', '/data'];
  if (auto) {
    args = ['--script', auto.scriptPath, '--state', '/automation/state.json', '--shots', '/automation/shots']
      .concat(args);
    if (auto.seed !== undefined && auto.seed !== null) args.push('--seed', String(auto.seed));
    if (auto.platform) args.push('--platform', auto.platform);
  }

  var Module = window.Module = {
    canvas: document.getElementById('canvas'),
    // How emscripten's scripts (the program's, the packages') find their files.
    locateFile: function (name) { return fileUrl(name); },
    bwDocuments: '/data',
    bwPersistent: false,
    bwMotion: window.bwMotion,
    bwAutomation: auto,
    print: function (t) { if (auto) auto.stdout(t); else console.log(t); },
    printErr: function (t) { if (auto) auto.stderr(t); else console.warn(t); },
    monitorRunDependencies: function (left) {
      depsLeft = left;
      if (started) return restArrived();
      if (!bar) return;
      Module.bwMostDeps = Math.max(Module.bwMostDeps || 0, left);
      bar.value = Module.bwMostDeps ? 1 - left / Module.bwMostDeps : 1;
    },
    // The program is compiled as it downloads, from the moment the page starts.
    instantiateWasm: function (imports, received) {
      var module;
      program.then(function (m) { module = m; return WebAssembly.instantiate(m, imports); })
        .then(function (instance) { received(instance, module); },  // what the start throws is its own
              function (e) { cannotLoad('the program: ' + e); });
      return {};
    },
    preRun: [function () {
      if (!auto) return;
      var FS = Module.FS;
      FS.mkdirTree('/automation/shots');
      var slash = auto.scriptPath.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree(auto.scriptPath.slice(0, slash));
      FS.writeFile(auto.scriptPath, auto.script);
    }],
    onRuntimeInitialized: function () {
      if (auto) return runScript();
      if (loading) loading.remove();
      holdInput(true);
      Module.setStatus = showProgress;
      started = true;
      Module.callMain(args);
      afterFirstFrame(function () {
        rest.forEach(function (name) { load(name, function () { restLoaded++; restArrived(); }); });
      });
    },
    bwFirstGesture: function () {
      // The first tap: full screen and the landscape turn held, where the browser allows them.
      var el = document.documentElement;
      var locked = function () {
        if (screen.orientation && screen.orientation.lock) {
          screen.orientation.lock(screen.orientation.type.indexOf('landscape') === 0 ? screen.orientation.type
                                                                                     : 'landscape').catch(function () {});
        }
      };
      if (matchMedia('(pointer: coarse)').matches && el.requestFullscreen && !document.fullscreenElement) {
        el.requestFullscreen({navigationUI: 'hide'}).then(locked, function () {});
      } else {
        locked();
      }
      // Motion sensors ask first on iOS; the answer comes from this same gesture.
      if (window.DeviceMotionEvent && typeof DeviceMotionEvent.requestPermission === 'function') {
        DeviceMotionEvent.requestPermission().catch(function () {});
      }
    },
  };

  function runScript() {
    if (loading) loading.remove();
    var argv = ['./brainwarp3'].concat(args);
    var ptrs = argv.map(function (s) { return Module.allocateUTF8(s); });
    var list = Module._malloc(4 * (ptrs.length + 1));
    ptrs.forEach(function (p, i) { Module.HEAP32[(list >> 2) + i] = p; });
    Module.HEAP32[(list >> 2) + ptrs.length] = 0;
    var finished = function (status) {
      var FS = Module.FS, state = null, shots = {};
      try { state = FS.readFile('/automation/state.json', {encoding: 'utf8'}); } catch (e) { /* none asked for */ }
      FS.readdir('/automation/shots').forEach(function (name) {
        if (name === '.' || name === '..') return;
        var bytes = FS.readFile('/automation/shots/' + name), s = '';
        for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        shots[name] = btoa(s);
      });
      auto.done({status: status, state: state, shots: shots});
    };
    Module.ccall('main', 'number', ['number', 'number'], [argv.length, list], {async: true})
      .then(function (status) { finished(status | 0); },
            function (e) { auto.stderr('the game stopped: ' + e); finished(2); });
  }

  // The assets. A script for automation may touch anything at once: it waits for all of them.
  var first = ['assets-common.js', 'assets-' + variant + '-first.js'];
  var rest = ['assets-' + variant + '.js', 'assets-sounds.js'];
  if (auto) first = first.concat(rest.splice(0));
  var started = false, depsLeft = 0, restLoaded = 0;
  var program = fetchProgram(fileUrl('brainwarp3.wasm'));
  first.forEach(function (name) { load(name); });
  load('brainwarp3.js', openSavedGames);

  // Saved games live in IndexedDB, read while the program still downloads and compiles: its file
  // system is there once its script has run. The game starts only once they are read (a run
  // dependency), so nothing is read or written before the store is open. Where the browser refuses
  // IndexedDB (private browsing), the game plays on in memory, as the desktop does with a folder it
  // cannot write.
  function openSavedGames() {
    var FS = Module.FS;
    FS.mkdir('/data');
    try {
      FS.mount(FS.filesystems.IDBFS, {}, '/data');
    } catch (e) {
      console.warn('no saved games in this browser: ' + e);
      return;
    }
    Module.addRunDependency('saved-games');
    FS.syncfs(true, function (err) {
      if (err) {
        console.warn('no saved games in this browser (' + err + '): playing without saving');
        try { FS.unmount('/data'); } catch (e) { /* the folder stays, in memory */ }
      } else {
        Module.bwPersistent = true;
      }
      Module.removeRunDependency('saved-games');
    });
  }

  function fetchProgram(url) {
    var bytes = function () {
      return fetch(url, {credentials: 'same-origin'}).then(function (r) {
        if (!r.ok) throw new Error(url + ': ' + r.status);
        return r.arrayBuffer();
      }).then(function (b) { return WebAssembly.compile(b); });
    };
    if (!WebAssembly.compileStreaming) return bytes();
    // A server that names the program's type wrongly gets the slower way.
    return WebAssembly.compileStreaming(fetch(url, {credentials: 'same-origin'})).catch(bytes);
  }

  // Scripts download side by side and run in the order asked (each package registers with the
  // program's start before the program's own script runs).
  function load(name, loaded) {
    var s = document.createElement('script');
    s.src = fileUrl(name);
    s.async = false;
    if (loaded) s.onload = loaded;
    s.onerror = function () { cannotLoad(name); };
    document.body.appendChild(s);
  }

  function cannotLoad(what) {
    console.warn('cannot load ' + what);
    newBuildInstead();
    var text = 'Brainwarp 3 could not load. Check the connection and reload.';
    if (loading && loading.isConnected) loading.firstChild.textContent = text;
    else if (more) more.firstChild.textContent = text;
  }
  // A file of this build that cannot be had may mean that the server has a newer build now (this page
  // came from the service worker's copy of this build, and this device needs a file the copy does not
  // hold: pictures of another scale). The server's newer build is installed beside it and told to take
  // over, and the page reloads into it: the page goes on with one build or the other, never with both.
  var tookOver = false;
  function newBuildInstead() {
    var sw = navigator.serviceWorker;
    if (tookOver || !sw || !sw.controller) return;
    tookOver = true;
    sw.getRegistration().then(function (reg) {
      if (!reg) return;
      return reg.update().then(function () {
        var next = reg.waiting || reg.installing;
        if (!next) return;
        sw.addEventListener('controllerchange', function () { location.reload(); });
        var ready = function () { if (next.state === 'installed') next.postMessage({takeOver: true}); };
        next.addEventListener('statechange', ready);
        ready();
      });
    }).catch(function (e) { console.warn('no newer build to take over: ' + e); });
  }
  // A package that fails after its script ran says so only as an error of the page.
  window.addEventListener('error', function (e) {
    if (/NetworkError for: assets-/.test(String(e.message))) cannotLoad(String(e.message));
  });

  // While the rest of the assets load: the first screen shows, a strip says so, and no touch, click or
  // key reaches the game.
  var more = null, held = false;
  var HELD = ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'mousedown', 'mousemove', 'mouseup',
              'click', 'touchstart', 'touchmove', 'touchend', 'touchcancel', 'keydown', 'keyup', 'contextmenu'];
  // A finger that came down while the page held the input stays held until it lifts: the game never
  // gets the rest of a touch whose start it did not get.
  var heldFingers = {};
  function noteFingers(e) {
    for (var i = 0; i < e.changedTouches.length; i++) {
      var id = e.changedTouches[i].identifier;
      if (e.type === 'touchstart') heldFingers[id] = true;
      else if (e.type === 'touchend' || e.type === 'touchcancel') delete heldFingers[id];
    }
  }
  function stop(e) {
    e.stopImmediatePropagation();
    // The browser keeps its own keys (reloading above all, when loading fails).
    if (e.cancelable && !/^key/.test(e.type)) e.preventDefault();
  }
  function swallow(e) {
    if (e.changedTouches) noteFingers(e);
    stop(e);
  }
  ['touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      if (held) return;
      var mine = e.changedTouches.length > 0;
      for (var i = 0; i < e.changedTouches.length; i++) mine = mine && !!heldFingers[e.changedTouches[i].identifier];
      noteFingers(e);
      if (mine) stop(e);
    }, {capture: true, passive: false});
  });
  function holdInput(on) {
    if (on === held) return;
    held = on;
    HELD.forEach(function (type) {
      if (on) window.addEventListener(type, swallow, {capture: true, passive: false});
      else window.removeEventListener(type, swallow, {capture: true, passive: false});
    });
    if (on) {
      more = document.createElement('div');
      more.id = 'bw-more';
      more.appendChild(document.createTextNode('Loading'));
      more.appendChild(document.createElement('progress'));
      document.body.appendChild(more);
    } else if (more) {
      more.remove();
      more = null;
    }
  }
  // The packages' progress, for the strip (set once the game runs: before that, the program's start
  // would wait a timer turn for a status line nobody sees).
  function showProgress(text) {
    var m = /\((\d+)\/(\d+)\)/.exec(text || '');
    var p = more && more.querySelector('progress');
    if (m && p && +m[2] > 0) { p.max = +m[2]; p.value = +m[1]; }
  }
  // The rest does not compete with the first screen for the link or the page's time.
  function afterFirstFrame(then) {
    (function check() {
      if (document.hidden || (Module.bwPage && Module.bwPage.firstFrameMs !== undefined)) return then();
      requestAnimationFrame(check);
    })();
  }
  function restArrived() {
    if (!held || restLoaded < rest.length || depsLeft > 0) return;
    holdInput(false);
    keepForOffline();
  }

  // Offline play from the second visit on. The worker starts once every asset has arrived, so that what
  // it keeps is already in the browser's cache and is not downloaded twice.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').then(function () { return navigator.serviceWorker.ready; })
      .then(function (reg) { if (reg.active) reg.active.postMessage({variant: variant}); })
      .catch(function (e) { console.warn('no offline play: ' + e); });
  }
  window.bwKeepForOffline = keepForOffline;
})();
