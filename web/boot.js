// Starts the game in the page: picks the device screen and the picture scale it asks for, mounts the
// saved games (IndexedDB), loads the program and the packed assets scene by scene, and either lets the
// player play or, when tools/web-run set window.bwAutomation before the page loaded, runs its script.
// A script's page loads exactly as a player's: the same files, in the same order, at the same moments.
//
// What the first screen needs comes first: the font and the first screen's pictures at this device's
// scale, from which the page draws the game's first screen itself (web/first.js) while the program
// comes; then the program (compiled while it downloads) and, beside it, what the menu waits for. The
// loading view counts the bytes before the first screen, in words. The game starts once the program
// is in, from where the player is on the page's first screen (its --sounds); the other packages follow
// in the order a player meets the scenes (tools/web-pack writes it in assets-SCALE.json), two at a
// time, the one the game waits for first. Each arrival is written into the file system and told to the engine, whose scene
// switcher waits under its own "Loading" for a scene whose pictures are not in yet
// (engine/display/Assets.h). The sounds come only when the player turns them on.
//
// A page opened on a replay link (the game's Share in a browser without a share sheet) asks for a tap
// over its first screen, then starts the game watching that replay (--replay); a link it cannot play
// is refused with its message, and the game starts as usual.
(function () {
  'use strict';
  var auto = window.bwAutomation || null;

  // A replay link: the page's address with '#replay=' and the replay's bytes compressed (deflate-raw)
  // in base64url without padding. Made here (the page's Share, library_brainwarp.js) and read here
  // (a page opened on one), one beside the other, as the online service's short link is (below).
  // read() checks only what the link itself can break; the game checks the replay as it checks every
  // replay (its build, its bounds, its CRC).
  var LINK_KEY = '#replay=';
  var REPLAY_BYTES = 4 * 1024 * 1024;   // the game's bound on a replay (engine/input/Replay.h)
  var LINK_CHARS = 2 * 1024 * 1024;     // about what a browser's address holds
  function streamed(stream, limit) {
    var reader = stream.getReader(), parts = [], got = 0;
    var pump = function () {
      return reader.read().then(function (r) {
        if (r.done) {
          var all = new Uint8Array(got), at = 0;
          parts.forEach(function (p) { all.set(p, at); at += p.length; });
          return all;
        }
        got += r.value.length;
        if (got > limit) { reader.cancel().catch(function () {}); throw new RangeError('too large'); }
        parts.push(r.value);
        return pump();
      });
    };
    return pump();
  }
  // A run of the game's online service: '/r/ID' there leads to the page with '#run=ID', and the page
  // fetches the run's replay from the service (server/Api.cpp). A page the service served makes that
  // short link for a replay the service has verified (it asks by the replay's SHA-256).
  var RUN_KEY = '#run=';
  function shortLink(bytes) {
    if (!window.bwServedByService || !window.crypto || !crypto.subtle) return Promise.resolve(null);
    return crypto.subtle.digest('SHA-256', bytes).then(function (d) {
      var hex = Array.from(new Uint8Array(d), function (b) { return ('0' + b.toString(16)).slice(-2); }).join('');
      return fetch('/api/replays/' + hex, {credentials: 'same-origin'});
    }).then(function (r) { return r.ok ? r.json() : null; }).then(function (j) {
      return j && typeof j.run === 'string' && /^[0-9a-f]{16}$/.test(j.run) ? location.origin + '/r/' + j.run : null;
    }).catch(function () { return null; });
  }
  function runReplay(id) {
    if (!/^[0-9a-f]{16}$/.test(id)) return Promise.reject(new Error('This link names no run: copy the whole link again.'));
    return fetch('/api/runs/' + id + '/replay', {credentials: 'same-origin'}).then(function (r) {
      if (r.status === 404) throw new Error('This run is not on the leaderboard: it cannot be watched.');
      if (!r.ok || !r.body) throw new Error('The run could not be fetched (' + r.status + '): try the link again later.');
      return streamed(r.body, REPLAY_BYTES).catch(function () {
        throw new Error('The run could not be fetched whole: try the link again later.');
      });
    }, function () {
      throw new Error('The run could not be fetched: check the connection and try the link again.');
    });
  }
  function longLink(bytes) {
    if (!window.CompressionStream) return Promise.reject(new Error('this browser cannot compress a replay'));
    return streamed(new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw')), Infinity).then(function (z) {
      var s = '';
      for (var i = 0; i < z.length; i += 0x8000) s += String.fromCharCode.apply(null, z.subarray(i, i + 0x8000));
      var text = btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
      return location.href.split('#')[0] + LINK_KEY + text;
    });
  }
  window.bwReplayLink = {
    make: function (bytes) {
      return shortLink(bytes).then(function (link) { return link || longLink(bytes); });
    },
    // The screen a replay was recorded on, [width, height] in pixels (docs/replays.md: the magic, the
    // version, the build and platform strings, then the two varints), or null.
    screenOf: function (bytes) {
      var at = 9;
      var varint = function () {
        var v = 0, shift = 0;
        while (at < bytes.length && shift < 35) {
          var b = bytes[at++];
          v += (b & 0x7f) * Math.pow(2, shift);
          if (!(b & 0x80)) return v;
          shift += 7;
        }
        return -1;
      };
      for (var i = 0; i < 2; i++) { var n = varint(); if (n < 0) return null; at += n; }
      var w = varint(), h = varint();
      return w > 0 && h > 0 && w <= 16384 && h <= 16384 ? [w, h] : null;
    },
    // The replay in `hash` (location.hash): null when it holds none; else a promise of its bytes,
    // or of an Error whose message is the player's.
    read: function (hash) {
      if (typeof hash === 'string' && hash.indexOf(RUN_KEY) === 0) return runReplay(hash.slice(RUN_KEY.length));
      if (typeof hash !== 'string' || hash.indexOf(LINK_KEY) !== 0) return null;
      var text = hash.slice(LINK_KEY.length);
      var refused = function (why) { return Promise.reject(new Error(why)); };
      if (text.length > LINK_CHARS) return refused('This replay link is too large to hold a replay of the game.');
      var cut = 'This replay link was cut short or is damaged: copy the whole link again.';
      if (!/^[A-Za-z0-9_-]*$/.test(text)) return refused('This replay link is damaged: copy the whole link again.');
      if (!text.length || text.length % 4 === 1) return refused(cut);
      if (!window.DecompressionStream) return refused('This browser cannot open replay links: try another browser.');
      var b = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4));
      var z = Uint8Array.from(b, function (c) { return c.charCodeAt(0); });
      return streamed(new Blob([z]).stream().pipeThrough(new DecompressionStream('deflate-raw')), REPLAY_BYTES).then(function (bytes) {
        if (!bytes.length) throw new Error(cut);
        return bytes;
      }, function (e) {
        throw new Error(e instanceof RangeError ? 'This replay link holds more than a replay of the game may: it is not played.' : cut);
      });
    },
  };
  // Every file the page loads, by its logical name ("brainwarp3.wasm", "assets-2x.js"): tools/web-publish
  // gives each file its content's digest in its name and writes the table into the page, so that the
  // page asks only for files of its own build, whatever the server holds now.
  var build = window.bwBuild || {version: 'unpublished', files: {}};
  function fileUrl(name) {
    return Object.prototype.hasOwnProperty.call(build.files, name) ? build.files[name] : name;
  }
  window.bwFileUrl = fileUrl;
  var dpr = window.devicePixelRatio || 1;
  var loading = document.getElementById('bw-loading');
  var bar = loading && loading.querySelector('progress');
  var words = loading && loading.querySelector('.bw-words');


  // The device screen in pixels, landscape: the whole page (a phone still held upright gets the size it
  // will have once turned).
  var size = auto ? auto.screen : [Math.round(Math.max(innerWidth, innerHeight) * dpr),
                                   Math.round(Math.min(innerWidth, innerHeight) * dpr)];
  // The picture scale, as the engine picks it (engine/display/Assets.cpp, variantName): only that
  // one is downloaded.
  var k = Math.min(size[0] / 480, size[1] / 320);
  var variant = window.bwVariant = k >= 3.2 ? '4x' : k >= 1.6 ? '2x' : '1x';

  var args = ['--screen', size[0] + 'x' + size[1], '--data-dir', '/data'];
  if (auto) {
    args = (auto.replay ? ['--replay', '/automation/in.bwreplay', '--headless'] : ['--script', auto.scriptPath])
      .concat(['--state', '/automation/state.json', '--shots', '/automation/shots'], args);
    if (auto.record) args.push('--record', '/automation/out.bwreplay');
    if (auto.seed !== undefined && auto.seed !== null) args.push('--seed', String(auto.seed));
    if (auto.platform) args.push('--platform', auto.platform);
  }

  var loader = makeLoader();
  var runtimeReady = false, started = false;
  // A page opened on a replay link (not a script's page) watches the replay, from the player's first
  // tap (the game's sounds need a gesture): `linked` is that replay while it is read, then its bytes,
  // or null; a link that cannot be played says why, and the game starts as usual.
  var REPLAY_FILE = '/replay/shared.bwreplay';
  var linked = auto ? null : window.bwReplayLink.read(location.hash), linkedBytes = null, watchTapped = false;
  var WATCH_PROMPT = 'Tap to watch the replay';
  // The first screen, drawn by the page until the game draws it (a script's page too: it loads as a
  // player's; its script starts once the game runs).
  var first = window.bwFirstScreen = window.bwMakeFirstScreen ? window.bwMakeFirstScreen(size, variant, linked ? WATCH_PROMPT : null) : null;
  function firstShown() { if (loading && !started) loading.remove(); }
  function firstAnswered(answer) {
    if (answer === 'watch') watchTapped = true;
    loader.nextScreen();
    maybeStart();
  }
  if (first) {
    first.onShown = firstShown;
    first.onAnswer = firstAnswered;
  }
  if (linked) {
    // Before the first screen shows (or where it cannot), the loading view asks for the tap.
    if (words) words.textContent = WATCH_PROMPT;
    if (loading) loading.addEventListener('click', function () {
      if (watchTapped || !linked) return;
      watchTapped = true;
      Module.bwFirstGesture();
      maybeStart();
    });
    // The page waits for the replay before it loads anything: it plays on the screen it was recorded
    // on (its shape, its pictures' scale), shown as large as it fits in the page, so that every touch
    // of it lands where it landed.
    linked.then(function (bytes) {
      linkedBytes = bytes;
      var shape = window.bwReplayLink.screenOf(bytes);
      if (shape) fitScreen(shape);
      loader.begin();
      maybeStart();
    }, function (e) {
      linked = null;
      if (first) first.prompt(null);
      if (words) words.textContent = 'Loading';
      refuseReplay(e.message);
      loader.begin();
      maybeStart();
    });
  }
  // The device screen becomes the largest box of the replay's shape on the page, centred.
  function fitScreen(shape) {
    var w = Math.max(innerWidth, innerHeight), h = Math.min(innerWidth, innerHeight);
    var fit = Math.min(w / shape[0], h / shape[1]);
    var box = [Math.floor(shape[0] * fit), Math.floor(shape[1] * fit)];
    var root = document.documentElement.style;
    root.setProperty('--bw-box-left', Math.floor((w - box[0]) / 2) + 'px');
    root.setProperty('--bw-box-top', Math.floor((h - box[1]) / 2) + 'px');
    root.setProperty('--bw-box-w', box[0] + 'px');
    root.setProperty('--bw-box-h', box[1] + 'px');
    size = [Math.round(box[0] * dpr), Math.round(box[1] * dpr)];
    // The pictures the game draws are those of the screen the replay plays on (its own), whatever
    // the size of the box it is shown in.
    k = Math.min(shape[0] / 480, shape[1] / 320);
    variant = window.bwVariant = k >= 3.2 ? '4x' : k >= 1.6 ? '2x' : '1x';
    args[1] = size[0] + 'x' + size[1];
    if (window.bwMakeFirstScreen) {
      first = window.bwFirstScreen = window.bwMakeFirstScreen(size, variant, WATCH_PROMPT);
      first.onShown = firstShown;
      first.onAnswer = firstAnswered;
    }
  }

  var Module = window.Module = {
    canvas: document.getElementById('canvas'),
    // How emscripten's scripts (the program's, the packages') find their files.
    locateFile: function (name) { return fileUrl(name); },
    bwDocuments: '/data',
    bwMotion: window.bwMotion,
    bwAutomation: auto,
    bwLoader: loader,
    print: function (t) { if (auto) auto.stdout(t); else console.log(t); },
    printErr: function (t) { if (auto) auto.stderr(t); else console.warn(t); },
    // The program is compiled as it downloads, from the moment the page starts.
    instantiateWasm: function (imports, received) {
      var module;
      // The program starts once the saved games are read too (its script's load opens them).
      Promise.all([program, savedGamesRead]).then(function (got) { module = got[0]; return WebAssembly.instantiate(module, imports); })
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
      if (auto.replay) FS.writeFile('/automation/in.bwreplay', Uint8Array.from(atob(auto.replay), function (c) { return c.charCodeAt(0); }));
    }],
    onRuntimeInitialized: function () {
      runtimeReady = true;
      loader.written();
      maybeStart();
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

  // The game starts once the program runs, the saved games are read (a run dependency of the
  // program's start) and the first screen's packages are written.
  function maybeStart() {
    if (started || !runtimeReady || !loader.startReady()) return;
    if (linked && (!watchTapped || !linkedBytes)) return;
    // Not while the page's arms still slide in: the game's stand in place from its first frame.
    var settling = first ? first.settledIn() : 0;
    if (settling > 0) { setTimeout(maybeStart, settling); return; }
    started = true;
    var before = first && first.handOver();
    if (before) args.push('--sounds', before);
    // The safe area from the first frame on (the page tells the game of every change later).
    if (window.bwSafeInsets) args.push('--insets', window.bwSafeInsets().map(Math.round).join(','));
    if (loading) loading.remove();
    if (linked) {
      Module.FS.mkdirTree(REPLAY_FILE.slice(0, REPLAY_FILE.lastIndexOf('/')));
      Module.FS.writeFile(REPLAY_FILE, linkedBytes);
      args = ['--replay', REPLAY_FILE].concat(args);
    }
    if (auto) runScript();
    else Module.callMain(args);
    if (first) first.gameStarted(function () { return !!(Module.bwPage && Module.bwPage.firstFrameMs !== undefined); });
  }

  function runScript() {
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
      var replay = null;
      try {
        var made = FS.readFile('/automation/out.bwreplay'), r = '';
        for (var j = 0; j < made.length; j += 0x8000) r += String.fromCharCode.apply(null, made.subarray(j, j + 0x8000));
        replay = btoa(r);
      } catch (e) { /* none asked for */ }
      auto.done({status: status, state: state, shots: shots, replay: replay});
    };
    Module.ccall('main', 'number', ['number', 'number'], [argv.length, list], {async: true})
      .then(function (status) { finished(status | 0); },
            function (e) { auto.stderr('the game stopped: ' + e); finished(2); });
  }

  var savedGamesWereRead;
  var savedGamesRead = new Promise(function (resolve) { savedGamesWereRead = resolve; });
  // The program is asked for as the first screen's packages near their end (loader.begin), so that
  // they have the link to themselves.
  var askProgram;
  var program = new Promise(function (resolve) { askProgram = resolve; }).then(function () {
    load('brainwarp3.js', openSavedGames);
    return fetchProgram('brainwarp3.wasm');
  });
  if (!linked) loader.begin();  // else once the replay is read

  // Saved games live in IndexedDB (web/storage.js), read while the program still downloads and
  // compiles: its file system is there once its script has run. The game starts only once they are
  // read (the program is not handed over before: instantiateWasm), so nothing is read or written
  // before the store is open.
  // The files are made at the program's start: its memory, where they live, exists only from then.
  function openSavedGames() {
    Module.preRun.unshift(function () { window.bwStorage.makeFolder(); });
    window.bwStorage.open(Module.FS, '/data', savedGamesWereRead);
  }

  // A body read as it arrives, each part counted.
  function counted(response, onBytes) {
    if (!response.body || !window.TransformStream) return response;
    var body = response.body.pipeThrough(new TransformStream({
      transform: function (chunk, out) { onBytes(chunk.length); out.enqueue(chunk); },
    }));
    return new Response(body, {status: response.status, statusText: response.statusText, headers: response.headers});
  }

  function fetchProgram(name) {
    var url = fileUrl(name);
    var got = function () {
      return fetch(url, {credentials: 'same-origin'}).then(function (r) {
        if (!r.ok) throw new Error(url + ': ' + r.status);
        return counted(r, loader.countProgram(name, r));
      });
    };
    var slow = function () {
      return got().then(function (r) { return r.arrayBuffer(); }).then(function (b) { return WebAssembly.compile(b); });
    };
    if (!WebAssembly.compileStreaming) return slow();
    // A server that names the program's type wrongly gets the slower way.
    return WebAssembly.compileStreaming(got()).catch(slow);
  }

  // The program's script, counted as it comes, run once it is in: from the browser's cache, by its
  // address (a page's policy may refuse a script written into the page).
  function load(name, loaded) {
    var url = fileUrl(name);
    fetch(url, {credentials: 'same-origin'}).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      return counted(r, loader.countProgram(name, r)).arrayBuffer();
    }).then(function () {
      var s = document.createElement('script');
      s.src = url;
      s.onload = loaded;
      s.onerror = function () { cannotLoad(name); };
      document.body.appendChild(s);
    }).catch(function (e) { cannotLoad(name + ': ' + e); });
  }

  // A replay link that cannot be played: the page says why, as the game's own alerts look (the game
  // says so itself of a replay it refuses), over the game, which starts as usual.
  function refuseReplay(why) {
    console.warn('replay link not played: ' + why);
    var box = document.createElement('div');
    box.id = 'bw-replay-refused';
    box.setAttribute('role', 'alertdialog');
    var panel = document.createElement('div');
    panel.className = 'bw-alert-panel';
    var h = document.createElement('h2'), p = document.createElement('p'), row = document.createElement('div');
    h.textContent = 'Cannot play this replay';
    p.textContent = why;
    row.className = 'bw-alert-buttons';
    var ok = document.createElement('button');
    ok.textContent = 'OK';
    ok.addEventListener('click', function () { box.remove(); });
    row.appendChild(ok);
    panel.appendChild(h);
    panel.appendChild(p);
    panel.appendChild(row);
    box.appendChild(panel);
    document.body.appendChild(box);
  }

  function cannotLoad(what) {
    console.warn('cannot load ' + what);
    newBuildInstead();
    if (started) return;  // the game is running: what it waits for says "Loading", and is asked again
    var text = 'Brainwarp 3 could not load. Check the connection and reload.';
    if (words) words.textContent = text;
    if (loading && !loading.isConnected) document.body.appendChild(loading);  // over the page's first screen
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

  // The packages (tools/web-pack's manifest): which to bring, in what order, and how far each has come.
  function makeLoader() {
    var packages = [], byName = {}, firstBytes = 0, firstGot = 0, theRest = false, pending = [];
    var programAsked = false, programGot = 0, menuEarly = false;
    var programBytes = {}, programFiles = [];  // the program's files in the manifest; those on their way
    var MB = function (b) { return (b / 1e6).toFixed(1); };
    var self = {
      onArrival: null,
      begin: function () {
        fetch(fileUrl('assets-' + variant + '.json'), {credentials: 'same-origin'}).then(function (r) {
          if (!r.ok) throw new Error('assets-' + variant + '.json: ' + r.status);
          // Served by the game's own service (server/Site.cpp): the game's boards are the service's.
          window.bwServedByService = r.headers.get('X-Brainwarp3-Service') === 'brainwarp3';
          return r.json();
        }).then(function (m) {
          packages = m.packages.map(function (p) {
            var q = {name: p.name, data: p.data, bytes: p.bytes, when: p.when, scenes: p.scenes, files: p.files,
                     got: 0, state: 'waiting', wanted: false, tries: 0};
            byName[q.name] = q;
            return q;
          });
          (m.program || []).forEach(function (f) { programBytes[f.file] = f; });
          // The program's files as the link carries them; what came before the manifest, counted again so.
          firstBytes += (m.program || []).reduce(function (a, f) {
            var seen = programFiles.filter(function (p) { return p.name === f.file; })[0];
            return a + (seen && !seen.packed ? f.bytes : f.gzip || f.bytes);
          }, 0);
          programFiles.forEach(function (p) {
            var f = programBytes[p.name];
            if (p.packed && f && f.gzip) firstGot -= p.got * (1 - f.gzip / f.bytes);
          });
          packages.forEach(function (p) { if (p.when === 'start') { firstBytes += p.bytes; fetchPackage(p); } });
          self.show();
          self.firstScreenNearEnd();
        }).catch(function (e) { cannotLoad(String(e)); });
      },
      // Bytes of what the first screen needs, for the loading view.
      count: function (n) { firstGot += n; self.show(); },
      // The first screen's packages have (nearly) come: the program next, and what the menu waits for
      // beside it, while the player reads the first screen.
      firstScreenNearEnd: function () {
        if (programAsked || !packages.length) return;
        var left = packages.reduce(function (a, p) { return a + (p.when === 'start' && p.state !== 'here' ? p.bytes - p.got : 0); }, 0);
        if (left > FIRST_OVERLAP) return;
        programAsked = true;
        askProgram();
        menuEarly = true;
        pump();
      },
      // What the screen after the first waits for (the program and its packages), as far as it came.
      nextScreen: function () {
        if (!first) return;
        var total = 0, got = programGot;
        Object.keys(programBytes).forEach(function (f) { total += programBytes[f].gzip || programBytes[f].bytes; });
        packages.forEach(function (p) {
          if (p.when !== 'next' || p.scenes.indexOf(SECOND) < 0) return;
          total += p.bytes;
          got += p.state === 'here' ? p.bytes : p.got;
        });
        first.progress(Math.min(got, total), total);
      },
      // A file of the program as it comes: what the link carries for it, where the server sends it
      // compressed (its twin's size, from the manifest, for every byte unpacked).
      countProgram: function (name, response) {
        var packed = !!response.headers.get('content-encoding');
        var file = {name: name, packed: packed, got: 0};
        programFiles.push(file);
        var scale = function () {
          var f = programBytes[name];
          return packed && f && f.gzip ? f.gzip / f.bytes : 1;
        };
        return function (n) { file.got += n; programGot += n * scale(); self.count(n * scale()); self.nextScreen(); };
      },
      show: function () {
        if (started || !loading || !loading.isConnected) return;
        var total = Math.max(firstBytes, firstGot);
        if (bar && total) { bar.max = total; bar.value = firstGot; }
        if (words && total) words.textContent = 'Loading ' + MB(firstGot) + ' of ' + MB(total) + ' MB';
      },
      startReady: function () {
        return packages.length > 0 && packages.every(function (p) { return p.when !== 'start' || p.state === 'here'; });
      },
      want: function (name) {
        var p = byName[name];
        if (!p || p.state === 'here') return;
        p.wanted = true;
        if (p.state === 'waiting') fetchPackage(p);
      },
      progress: function (name) {
        var p = byName[name];
        return p ? [p.state === 'here' ? p.bytes : p.got, p.bytes] : [0, 0];
      },
      // For the engine: every package, whether it is in, the scenes it serves, its files.
      listing: function () {
        return packages.map(function (p) {
          return 'P\t' + p.name + '\t' + (p.state === 'here' ? 1 : 0) + '\t' + p.scenes.join(' ') + '\n' +
                 p.files.map(function (f) { return 'F\t' + f[0] + '\n'; }).join('');
        }).join('');
      },
      // The program's file system is there: what arrived before it is written now.
      written: function () { pending.splice(0).forEach(function (f) { f(); }); },
      here: function () { return packages.filter(function (p) { return p.state === 'here'; }).map(function (p) { return p.data; }); },
    };
    // The rest in the manifest's order, one at a time, a second one only as the first nears its end
    // (so that the link never idles between two, and a far package never halves the bandwidth of the
    // next one); one the game waits for does not queue, and has the link to itself while it comes.
    var OVERLAP = 100e3;
    // The program is asked for when this much of the first screen's packages is left: about what comes
    // in while its request goes out on a slow phone link.
    var FIRST_OVERLAP = 40e3;
    // Before the game runs, only what the scene after the first waits for comes beside the program.
    var SECOND = 'menu';
    function pump() {
      if (!theRest && !menuEarly) return;
      for (var i = 0; i < packages.length; i++) {
        var p = packages[i];
        if (p.state !== 'waiting' || p.when !== 'next') continue;
        if (!theRest && p.scenes.indexOf(SECOND) < 0) continue;
        var busy = packages.filter(function (q) { return q.state === 'loading'; });
        var left = busy.reduce(function (a, q) { return a + q.bytes - q.got; }, 0);
        var waitedFor = busy.some(function (q) { return q.wanted; });
        if (busy.length >= 2 || (busy.length === 1 && (left > OVERLAP || waitedFor))) break;
        fetchPackage(p);
      }
      if (packages.every(function (p) { return p.when === 'asked' || p.state === 'here'; })) keepForOffline();
    }
    // The rest begins once what the first screen needs is in (the program compiled, its packages
    // written): until then it would only slow the first screen.
    function theRestAfterStart() {
      if (theRest || !self.startReady()) return;
      program.then(function () { theRest = true; pump(); });
    }
    function fetchPackage(p) {
      p.state = 'loading';
      p.got = 0;
      var url = fileUrl(p.data);
      fetch(url, {credentials: 'same-origin'}).then(function (r) {
        if (!r.ok) throw new Error(url + ': ' + r.status);
        return counted(r, function (n) {
          p.got += n;
          if (p.when === 'start') { self.count(n); self.firstScreenNearEnd(); }
          else if (p.bytes - p.got < OVERLAP && p.bytes - p.got + n >= OVERLAP) pump();
          if (p.when === 'next') self.nextScreen();
        }).arrayBuffer();
      }).then(function (buffer) {
        if (p.when === 'start' && first) first.take(p.files, buffer);
        var write = function () {
          var FS = Module.FS, bytes = new Uint8Array(buffer);
          p.files.forEach(function (f) {
            var path = '/assets/' + f[0];
            FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
            FS.writeFile(path, bytes.subarray(f[1], f[2]));
          });
          p.state = 'here';
          if (self.onArrival) self.onArrival(p.name);
          if (p.when === 'start') { maybeStart(); theRestAfterStart(); }
          pump();
          if (p.when === 'asked' && offlineKept) keepForOffline();
        };
        if (runtimeReady) write(); else pending.push(write);
      }).catch(function (e) {
        // Asked again a little later, and later still: the game waits under its "Loading" meanwhile.
        if (p.when === 'start') self.count(-p.got);
        p.state = 'waiting';
        p.tries++;
        console.warn('cannot load ' + p.data + ' (' + e + '): trying again');
        if (p.when === 'start' && p.tries >= 3) cannotLoad(p.data);
        setTimeout(function () { if (p.state === 'waiting') fetchPackage(p); }, Math.min(30000, 1000 * Math.pow(2, p.tries)));
      });
    }
    return self;
  }

  // Offline play from the second visit on. The worker starts once every package of this device has
  // arrived, so that what it keeps is already in the browser's cache and is not downloaded twice; it
  // keeps the sounds once the player has had them.
  var offlineKept = false;
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    offlineKept = true;
    var sounds = loader.here().some(function (d) { return /^assets-sounds\./.test(d); });
    navigator.serviceWorker.register(fileUrl('sw.js')).then(function () { return navigator.serviceWorker.ready; })
      .then(function (reg) { if (reg.active) reg.active.postMessage({variant: variant, sounds: sounds}); })
      .catch(function (e) { console.warn('no offline play: ' + e); });
  }
  window.bwKeepForOffline = keepForOffline;
})();
