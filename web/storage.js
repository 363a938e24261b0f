// The saved games in the browser: the game's documents folder (/data, in the program's memory) is read
// from IndexedDB before the game starts, and written back after each frame that changed a file in it.
// It must never overwrite what another tab committed, never drop an entry it cannot use without
// keeping it, and never tell the game a save is done before IndexedDB said so.
//
// One tab plays at a time (the Web Locks API): a second tab of the game says that the game is open in
// another tab, with "Play here", which asks the first tab to save and stop; the second then reads the
// saved games and starts, as it also does by itself once the first tab closes. Why not writes that
// merge: the folder holds SQLite files (the settings and the local game network), and merging two
// copies of such a file would need the meaning of every key and score in the page (a medal is kept,
// a best time is the lower, a launch count adds up), a second copy of what the game's stores already
// do. Where the page has no Web Locks (not a secure page) the tabs ask each other over a
// BroadcastChannel instead (takeTurnByChannel).
//
// The entries keep emscripten's IDBFS format (the database named after the folder, its FILE_DATA store,
// {timestamp, mode, contents} under each path), so saved games of earlier builds load; but the
// reading and writing are ours. IDBFS stops at the first entry it cannot make (null contents, a link,
// mode 0, settings.db as a folder) and leaves it there for good, and never reports a write that the
// browser aborts (a full quota), so the save waited for ever. Here an entry the game cannot use is
// moved into a database of its own ("brainwarp3-set-aside"), as the native store keeps a damaged
// settings.db beside it, the player is told once, and saving goes on; a save that fails is tried
// again, less and less often.
(function () {
  'use strict';
  var STORE = 'FILE_DATA';
  var VERSION = 21;       // IDBFS's
  var LOCK = 'brainwarp3-saved-games';
  var ASIDE_DB = 'brainwarp3-set-aside';
  var FILE = 0o100000, DIR = 0o040000, TYPE = 0o170000;
  // The files the game's stores write: never a folder.
  var STORE_FILE = /^(settings|gamenetwork)\.db(-journal|-wal|-shm)?$/;
  // A failed save is tried again after 0.25 s, then twice as long each time, at most every 30 s.
  var FIRST_RETRY_MS = 250, LAST_RETRY_MS = 30000;

  var S = window.bwStorage = {
    persistent: false,  // the folder is read from and saved to IndexedDB
    keptForGood: null,  // navigator.storage.persisted(): true, false, or null (unknown)
    failures: 0,        // failed saves in a row
    saving: false,
    dirty: false,
    stopped: false,     // another tab took over: nothing more is saved from here
    setAside: [],       // what this visit set aside: {path, why}
  };
  var db = null, FS = null, docs = null, known = {}, retryTimer = null, waiters = [];
  var releaseLock = null;

  function idb() {
    return window.indexedDB;
  }

  // Opens IDBFS's database as IDBFS does (same version, same store), so that either finds it.
  function openDb(name, then) {
    var req;
    try {
      req = idb().open(name, VERSION);
    } catch (e) {
      return then(e);
    }
    if (!req) return then(new Error('IndexedDB gave no request'));
    req.onupgradeneeded = function (e) {
      var d = e.target.result, t = e.target.transaction;
      var st = d.objectStoreNames.contains(STORE) ? t.objectStore(STORE) : d.createObjectStore(STORE);
      if (!st.indexNames.contains('timestamp')) st.createIndex('timestamp', 'timestamp', {unique: false});
    };
    req.onsuccess = function () { then(null, req.result); };
    req.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      then(req.error || new Error('IndexedDB refused'));
    };
    req.onblocked = function () { then(new Error('IndexedDB is held by an older page')); };
  }

  // Why an entry cannot be a file or folder of the documents folder ('' when it can). `folders` holds
  // the folders already accepted (entries come in the order of their paths, a folder before its files).
  function problemOf(path, value, folders) {
    if (typeof path !== 'string' || (path !== docs && path.indexOf(docs + '/') !== 0)) return 'it lies outside the documents folder';
    if (path.split('/').indexOf('..') >= 0 || path.split('/').indexOf('.') >= 0) return 'its path is not plain';
    if (!value || typeof value !== 'object') return 'it is not an entry';
    var mode = value.mode;
    if (typeof mode !== 'number' || !isFinite(mode)) return 'it has no mode';
    var type = mode & TYPE;
    if (path === docs) return type === DIR ? '' : 'the documents folder is not a folder';
    var slash = path.lastIndexOf('/');
    var parent = path.slice(0, slash), name = path.slice(slash + 1);
    if (parent !== docs && !folders[parent]) return 'its folder is not there';
    if (type === DIR) return STORE_FILE.test(name) ? 'it is a folder where the game keeps a file' : '';
    if (type !== FILE) return type === 0o120000 ? 'it is a link' : 'it is neither a file nor a folder (mode ' + mode + ')';
    var c = value.contents;
    if (!(c instanceof Uint8Array || ArrayBuffer.isView(c) || c instanceof ArrayBuffer || typeof c === 'string')) {
      return 'it has no contents';
    }
    return '';
  }

  function bytesOf(c) {
    if (c instanceof Uint8Array || typeof c === 'string') return c;
    if (c instanceof ArrayBuffer) return new Uint8Array(c);
    return new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
  }

  // Reads every entry (through the store itself, not the timestamp index: an entry without a timestamp
  // is seen too), makes the good ones in the folder and hands back the bad ones.
  function readAll(then) {
    var entries = [];
    var t;
    try {
      t = db.transaction([STORE], 'readonly');
    } catch (e) {
      return then(e);
    }
    var req = t.objectStore(STORE).openCursor();
    req.onsuccess = function () {
      var cur = req.result;
      if (!cur) return;
      entries.push({path: cur.key, value: cur.value});
      cur.continue();
    };
    t.oncomplete = function () { then(null, entries); };
    t.onabort = t.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      then(t.error || new Error('IndexedDB could not be read'));
      t.oncomplete = t.onabort = t.onerror = null;
    };
  }

  // Sorts the entries read into those the folder can be made of (kept for makeFolder) and bad ones.
  var readied = [];
  function sortOut(entries) {
    var folders = {}, bad = [];
    entries.sort(function (a, b) { return String(a.path) < String(b.path) ? -1 : String(a.path) > String(b.path) ? 1 : 0; });
    entries.forEach(function (e) {
      var why = problemOf(e.path, e.value, folders);
      if (why) return bad.push({path: e.path, value: e.value, why: why});
      if (e.path === docs) return;
      if ((e.value.mode & TYPE) === DIR) folders[e.path] = true;
      readied.push(e);
    });
    return bad;
  }

  // Makes the folder of the entries read, once the program's memory exists (its files live there):
  // the program's start runs it (boot.js), after the saved games are read.
  function makeFolder() {
    var bad = [];
    FS.mkdirTree(docs);
    readied.forEach(function (e) {
      try {
        var when = e.value.timestamp instanceof Date ? e.value.timestamp : new Date();
        if ((e.value.mode & TYPE) === DIR) FS.mkdirTree(e.path);
        else FS.writeFile(e.path, bytesOf(e.value.contents));
        FS.utime(e.path, when.getTime(), when.getTime());
        known[e.path] = true;
      } catch (err) {
        bad.push({path: e.path, value: e.value, why: 'it cannot be made (' + err + ')'});
      }
    });
    readied = [];
    if (bad.length) tell(bad, function () {});
  }

  // Says what was set aside: in the console, and once to the player.
  function tell(bad, then) {
    bad.forEach(function (b) {
      console.warn('a saved entry could not be used (' + b.path + ': ' + b.why + '); set it aside in ' + ASIDE_DB);
      S.setAside.push({path: String(b.path), why: b.why});
    });
    setAside(bad, function () {
      notice('Some saved data in this browser was damaged. It was put aside, and saving goes on.');
      then();
    });
  }

  // Moves the bad entries out of the way: first copied into the set-aside database, then taken out of
  // the saved games. An entry that cannot be copied stays where it is, unused (nothing is lost).
  function setAside(bad, then) {
    if (!bad.length) return then();
    var req;
    try {
      req = idb().open(ASIDE_DB, 1);
    } catch (e) {
      return then();
    }
    req.onupgradeneeded = function () { req.result.createObjectStore('entries', {autoIncrement: true}); };
    req.onerror = function (e) { if (e && e.preventDefault) e.preventDefault(); then(); };
    req.onsuccess = function () {
      var aside = req.result, t;
      try {
        t = aside.transaction(['entries'], 'readwrite');
        bad.forEach(function (b) {
          t.objectStore('entries').add({path: String(b.path), value: b.value, why: b.why, at: new Date()});
        });
      } catch (e) {
        aside.close();
        return then();
      }
      t.oncomplete = function () {
        aside.close();
        try {
          var out = db.transaction([STORE], 'readwrite');
          bad.forEach(function (b) { out.objectStore(STORE).delete(b.path); });
          out.oncomplete = function () { then(); };
          out.onabort = out.onerror = function (e) { if (e && e.preventDefault) e.preventDefault(); then(); out.onabort = out.onerror = null; };
        } catch (e) {
          then();
        }
      };
      t.onabort = t.onerror = function (e) { if (e && e.preventDefault) e.preventDefault(); aside.close(); then(); t.onabort = t.onerror = null; };
    };
  }

  // A line over the game for a few seconds, in the page's own box (it takes no touch).
  function notice(text, ms) {
    var n = document.createElement('div');
    n.id = 'bw-notice';
    n.textContent = text;
    document.body.appendChild(n);
    setTimeout(function () { n.remove(); }, ms || 8000);
  }

  // Reads the saved games into the folder, then calls done(). Where the browser refuses IndexedDB
  // (private browsing) the game plays on in memory, as the desktop does with a folder it cannot write.
  function load(done) {
    openDb(docs, function (err, d) {
      if (err) {
        console.warn('no saved games in this browser (' + err + '): playing without saving');
        return done();
      }
      db = d;
      db.onversionchange = function () { db.close(); };
      readAll(function (err, entries) {
        if (err) {
          console.warn('no saved games in this browser (' + err + '): playing without saving');
          return done();
        }
        var bad = sortOut(entries);
        S.persistent = true;
        if (!bad.length) return done();
        tell(bad, done);
      });
    });
  }

  // Every file and folder under the documents folder, deepest last.
  function localEntries() {
    var out = [], check = [docs];
    while (check.length) {
      var dir = check.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var p = dir + '/' + name, st = FS.stat(p);
        if (FS.isDir(st.mode)) {
          out.push({path: p, value: {timestamp: st.mtime, mode: st.mode}});
          check.push(p);
        } else if (FS.isFile(st.mode)) {
          out.push({path: p, value: {timestamp: st.mtime, mode: st.mode, contents: FS.readFile(p)}});
        }
      });
    }
    return out;
  }

  function settle() {
    if (S.dirty || S.saving || S.failures) return;
    var w = waiters;
    waiters = [];
    w.forEach(function (f) { f(); });
  }

  function failed(why) {
    S.saving = false;
    S.dirty = true;  // what was not saved is saved at the next try
    S.failures++;
    var wait = Math.min(LAST_RETRY_MS, FIRST_RETRY_MS * Math.pow(2, S.failures - 1));
    console.warn('could not save the documents folder (' + why + '); trying again in ' + (wait / 1000) + ' s');
    clearTimeout(retryTimer);
    retryTimer = setTimeout(function () { retryTimer = null; S.save(); }, wait);
  }

  // Writes the whole folder (a few small files) in one transaction: every file as it is now, and the
  // removal of what is gone. Called after each frame; does nothing unless a file changed.
  S.save = function () {
    if (!S.dirty || S.saving || S.stopped || !S.persistent || retryTimer) return;
    S.dirty = false;
    S.saving = true;
    var entries, t;
    try {
      reading = true;
      try {
        entries = localEntries();
      } finally {
        reading = false;
      }
      t = db.transaction([STORE], 'readwrite');
      var st = t.objectStore(STORE), here = {};
      entries.forEach(function (e) { here[e.path] = true; st.put(e.value, e.path); });
      Object.keys(known).forEach(function (p) { if (!here[p]) st.delete(p); });
      t.oncomplete = function () {
        S.saving = false;
        S.failures = 0;
        known = here;
        if (S.dirty) S.save();
        settle();
      };
      t.onabort = t.onerror = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        t.oncomplete = t.onabort = t.onerror = null;
        failed(t.error || 'the browser refused the write');
      };
    } catch (e) {
      if (t) try { t.abort(); } catch (ignored) { /* already over */ }
      failed(e && e.message || e);
    }
  };

  // A file of the folder changed (library_brainwarp.js); not the saving's own reading of it.
  var reading = false;
  S.changed = function () { if (!reading) S.dirty = true; };

  // Resolves once everything written so far is in IndexedDB (at once where nothing is saved there).
  S.idle = function () {
    if (!S.persistent || S.stopped || (!S.dirty && !S.saving && !S.failures)) return Promise.resolve();
    return new Promise(function (resolve) {
      waiters.push(resolve);
      if (retryTimer) { clearTimeout(retryTimer); retryTimer = null; }
      S.save();
    });
  };

  // 1: everything the game wrote is in IndexedDB; 0: a save is waiting or failed; -1: nothing is saved.
  S.written = function () {
    if (!S.persistent || S.stopped) return -1;
    return S.dirty || S.saving || S.failures ? 0 : 1;
  };

  // Asks the browser not to clear the saved games under storage pressure (once a medal is won).
  S.keepForGood = function () {
    if (S.keptForGood || !navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (yes) { S.keptForGood = !!yes; }, function () {});
  };

  // The other tab's overlay, and this tab's when another took over.
  function overlay(text, button, onPress) {
    var old = document.getElementById('bw-elsewhere');
    if (old) old.remove();
    var box = document.createElement('div');
    box.id = 'bw-elsewhere';
    box.className = 'bw-layer';
    box.appendChild(document.createTextNode(text));
    var b = document.createElement('button');
    b.textContent = button;
    b.addEventListener('click', function (e) { e.stopPropagation(); onPress(); });
    box.appendChild(b);
    document.body.appendChild(box);
    return box;
  }

  var channel = window.BroadcastChannel ? new BroadcastChannel(LOCK) : null;

  // This tab gives the game up: what it wrote is saved, nothing more is, the game pauses under the
  // overlay, and the lock goes to the tab that asked.
  function giveUp() {
    if (!releaseLock) return;
    var release = releaseLock;
    releaseLock = null;
    if (window.Module && Module.bwPage) Module.bwPage.push(7);  // the game pauses as in a hidden tab
    overlay('Brainwarp 3 is now playing in another tab.', 'Play here', function () { location.reload(); });
    S.idle().then(function () {
      S.stopped = true;
      // Then it stops: no more frames (the pause above has had one to reach the game), no sound.
      setTimeout(function () {
        if (window.Module && Module.pauseMainLoop) Module.pauseMainLoop();
        var sdl = window.Module && Module.SDL2;
        if (sdl && sdl.audioContext && sdl.audioContext.state === 'running') sdl.audioContext.suspend();
      }, 100);
      release();
    });
  }

  // Without Web Locks (a page that is not secure, such as plain HTTP on the local network): the tabs
  // ask each other over the channel. A tab that plays answers "who plays?"; one that hears no answer
  // within WHO_PLAYS_MS plays. Two tabs that ask within that moment both wait: each question carries
  // the moment its tab asked (and a random part for a tie), and of two waiting tabs the later one gives
  // way, as the earlier one answers it; a tab that closes lets a waiting one start.
  var WHO_PLAYS_MS = 300;
  var waitingForTurn = null;
  function takeTurnByChannel(then) {
    var answered = false, box = null;
    var asked = [Date.now(), Math.random()];
    var earlier = function (a, b) { return a[0] < b[0] || (a[0] === b[0] && a[1] < b[1]); };
    var start = function () {
      waitingForTurn = null;
      if (box) box.remove();
      releaseLock = function () { channel.postMessage({type: 'released'}); };
      then();
    };
    // A round: the question, then this tab plays unless a tab that plays or asked earlier answered.
    // A tab that lets go starts a new round among the tabs still waiting.
    var round = function () {
      answered = false;
      channel.postMessage({type: 'who-plays', asked: asked});
      setTimeout(function () {
        if (!waitingForTurn) return;
        if (!answered) return start();
        if (!box) box = overlay('Brainwarp 3 is open in another tab.', 'Play here', function () {
          channel.postMessage({type: 'take-over'});
        });
      }, WHO_PLAYS_MS);
    };
    waitingForTurn = function (message, data) {
      if (message === 'i-play') answered = true;
      if (message === 'who-plays' && data && Array.isArray(data.asked)) {
        if (earlier(asked, data.asked)) channel.postMessage({type: 'i-play'});
        else answered = true;
      }
      if (message === 'released') round();
    };
    round();
  }

  // Calls then() once this tab may play: at once where no other tab plays (or the browser can tell
  // neither), else when the other tab lets go.
  function takeTurn(then) {
    if (!navigator.locks || !navigator.locks.request) return channel ? takeTurnByChannel(then) : then();
    var holding = function () {
      return new Promise(function (resolve) { releaseLock = resolve; then(); });
    };
    navigator.locks.request(LOCK, {ifAvailable: true}, function (lock) {
      if (lock) return holding();
      var box = overlay('Brainwarp 3 is open in another tab.', 'Play here', function () {
        if (channel) channel.postMessage({type: 'take-over'});
      });
      // Waits for the other tab: it lets go when asked, or when it closes.
      navigator.locks.request(LOCK, function () {
        box.remove();
        return holding();
      });
      return null;
    }).catch(function (e) {
      console.warn('cannot tell whether another tab plays (' + e + ')');
      then();
    });
  }
  if (channel) {
    channel.onmessage = function (e) {
      var type = e.data && e.data.type;
      if (type === 'take-over') giveUp();
      if (type === 'who-plays' && releaseLock) channel.postMessage({type: 'i-play'});
      if (waitingForTurn) waitingForTurn(type, e.data);
    };
    // A tab that closes lets the next one play (Web Locks do it by themselves).
    window.addEventListener('pagehide', function () {
      if (releaseLock && !navigator.locks) channel.postMessage({type: 'released'});
    });
  }

  // boot.js: reads the saved games of `folder`, then done(); makeFolder() then makes them in the
  // program's file system (it must run once the program's memory exists: the program's start).
  S.makeFolder = function () { if (FS) makeFolder(); };
  S.open = function (fileSystem, folder, done) {
    FS = fileSystem;
    docs = folder;
    if (!idb()) {
      console.warn('no saved games in this browser (no IndexedDB): playing without saving');
      return done();
    }
    if (navigator.storage && navigator.storage.persisted) {
      navigator.storage.persisted().then(function (yes) { if (S.keptForGood === null) S.keptForGood = !!yes; }, function () {});
    }
    takeTurn(function () { load(done); });
  };

  // Saves at once when the tab goes to the background (a phone may close it there).
  document.addEventListener('visibilitychange', function () {
    if (document.hidden && S.dirty) {
      if (retryTimer) { clearTimeout(retryTimer); retryTimer = null; }
      S.save();
    }
  });
})();
