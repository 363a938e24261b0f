#!/usr/bin/env node
// The saved games of the web build (web/storage.js) in headless chromium, each case in browser profiles
// of its own (tools/web/session.js drives the pages, several tabs of one profile where a case needs them).
//   tests/web/storage.js SITE CASE     CASE: tabs | tabs-without-locks | damaged | retry | backup
// tabs     tab A plays the whole normal run, tab B opened meanwhile says the game is open in another
//          tab until "Play here", then plays the whole mirror run: a third visit finds both medals,
//          both best times and three launches (and A's medal asked the browser to keep them for good). A tab left waiting starts by itself once the other closes.
// tabs-without-locks  the same in a page without Web Locks (not a secure page), short runs: the tabs
//          ask each other over a BroadcastChannel.
// damaged  a table of IndexedDB entries written before the page loads: one the page cannot make is set
//          aside (kept in a database of its own) and the player is told once; a damaged settings.db is
//          the store's to keep beside; each time the visit saves and the next finds what it saved.
// retry    the saves that hold a medal are refused by IndexedDB (a full quota) until the run's end: tried again,
//          and the medal is there at the next visit although the browser is killed right after.
// backup   Export on the medal cabinet downloads the progress; Import of that file in a fresh profile,
//          through the browser's file picker, brings the medal back; a bad file changes nothing.
// Exit status: 0 passed, 1 failed, 77 no web build (skipped).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runInBrowser } = require('../../tools/web/session');
const { serveSite, findChromium, chromiumArgs } = require('../../tools/web/browser');

const { caseArguments, failures, check, pause, script, runCase } = require('./cases');

const { site, which } = caseArguments('storage.js', ['tabs', 'tabs-without-locks', 'damaged', 'retry', 'backup']);
const recorded = (name) => script(name).script;
const lines = (...l) => l.join('\n') + '\n';

// A browser profile of its own with its server: tabs are opened in it by play().
async function openProfile() {
  const { chromium } = require('../../tools/web/node_modules/playwright-core');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-storage-'));
  const server = await serveSite(site);
  const open = () => chromium.launchPersistentContext(dir, {
    executablePath: findChromium(), headless: true, args: chromiumArgs(), viewport: { width: 480, height: 320 },
    acceptDownloads: true,
  });
  const p = { dir, server, context: await open() };
  p.reopen = async () => { await p.context.close(); p.context = await open(); };
  p.close = async () => { await p.context.close().catch(() => {}); server.close(); fs.rmSync(dir, { recursive: true, force: true }); };
  // Closes the tabs of earlier visits: a tab left open holds the game.
  p.closeTabs = async () => { for (const page of p.context.pages()) await page.close(); };
  return p;
}

// A visit (one tab) that must end with every expectation held and nothing wrong on the page.
async function play(label, profile, o) {
  const r = await runInBrowser({ site, screen: [480, 320], seed: '4242', context: profile.context, server: profile.server, ...o });
  check(r.status === 0, `${label}: the script ended with status ${r.status}`);
  for (const p of r.problems) failures.push(`${label}: ${p}`);
  return r;
}
const settingsOf = (r) => (r.state ? JSON.parse(r.state).settings : {});

async function tabsCase() {
  const profile = await openProfile();
  try {
    // The medal asks the browser to keep the saved games for good (here it says yes).
    const openedA = profile.context.waitForEvent('page');
    await play('tab A', profile, {
      ...script('whole_run_normal.txt'),
      initScript: () => {
        window.bwPersistAsked = 0;
        navigator.storage.persist = () => { window.bwPersistAsked++; return Promise.resolve(true); };
      },
      async atEnd({ page }) {
        check(await page.evaluate(() => window.bwPersistAsked) >= 1, 'the medal did not ask to keep the saved games for good');
        check(await page.evaluate(() => window.bwStorage.keptForGood) === true, 'the page does not know the saved games are kept for good');
      },
    });
    const pageA = await openedA;
    // Tab B, while A is still open: the same mirror run, without the recorded run's closing
    // expectations of a store that held nothing before.
    const mirror = recorded('whole_run_mirror.txt').split('\n').filter((l) => !/^expect setting /.test(l)).join('\n');
    const opened = profile.context.waitForEvent('page');
    const b = play('tab B', profile, script('whole_run_mirror.txt', mirror));
    const pageB = await opened;
    await pageB.waitForSelector('#bw-elsewhere button', { timeout: 30000 });
    check(/open in another tab/.test(await pageB.textContent('#bw-elsewhere')), 'tab B does not say the game is open in another tab');
    check(await pageB.evaluate(() => !(window.Module && window.Module.bwPage)), 'tab B started the game while tab A plays');
    await pageB.click('#bw-elsewhere button');
    const rb = await b;
    check(/playing in another tab/.test(await pageA.evaluate(() => (document.getElementById('bw-elsewhere') || {}).textContent || '')),
          'tab A does not say that the game went to another tab');
    const sb = settingsOf(rb);
    check(sb.RANKS === 1 && sb.APPLAUNCHCOUNT === 2, `tab B did not start from what tab A saved: ${JSON.stringify(sb)}`);
    await profile.reopen();
    const rc = await play('third visit', profile, script('web_tabs_third_visit.txt', lines(
      'wait 600', 'expect setting AppLaunchCount 3', 'expect setting RankS 1', 'expect setting RankM 1',
      'expect setting BestTime 99', 'expect setting BestTimeMirror 99', 'expect setting GotCrown 1')));
    check(rc.status === 0, `the third visit found ${JSON.stringify(settingsOf(rc))}`);

    // A tab that waits starts by itself once the tab that plays is closed.
    await profile.closeTabs();
    const openedC = profile.context.waitForEvent('page');
    await play('tab C', profile, script('run_normal_01_05.txt'));
    const pageC = await openedC;
    const waiting = profile.context.waitForEvent('page');
    const d = play('tab D', profile, script('web_tab_d.txt', lines('wait 600', 'expect setting AppLaunchCount 5')));
    const pageD = await waiting;
    await pageD.waitForSelector('#bw-elsewhere button', { timeout: 30000 });
    await pageC.close();
    await d;
  } finally {
    await profile.close();
  }
}

// A page that is not secure has no Web Locks: the tabs ask each other over a BroadcastChannel.
async function tabsWithoutLocksCase() {
  const noLocks = () => { Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined }); };
  const profile = await openProfile();
  try {
    const openedA = profile.context.waitForEvent('page');
    await play('tab A without locks', profile, { ...script('run_normal_01_05.txt'), initScript: noLocks });
    const pageA = await openedA;
    check(await pageA.evaluate(() => navigator.locks === undefined), 'tab A still has Web Locks');
    const openedB = profile.context.waitForEvent('page');
    const b = play('tab B without locks', profile, {
      ...script('web_tab_b.txt', lines('wait 600', 'expect setting AppLaunchCount 2')), initScript: noLocks });
    const pageB = await openedB;
    await pageB.waitForSelector('#bw-elsewhere button', { timeout: 30000 });
    check(await pageB.evaluate(() => !(window.Module && window.Module.bwPage)), 'tab B (no locks) started the game while tab A plays');
    await pageB.click('#bw-elsewhere button');
    await b;
    check(/playing in another tab/.test(await pageA.evaluate(() => (document.getElementById('bw-elsewhere') || {}).textContent || '')),
          'tab A (no locks) does not say that the game went to another tab');
    // B closes: a new tab finds nobody playing (A stopped) and plays at once.
    await pageB.close();
    await play('tab C without locks', profile, {
      ...script('web_tab_c.txt', lines('wait 600', 'expect setting AppLaunchCount 3')), initScript: noLocks });
    // C closes, and two tabs open at the same moment: one plays, the other waits under the overlay
    // (both asked before either could answer), and plays when the player asks it to.
    await profile.closeTabs();
    const twins = [];
    const bothOpened = new Promise((resolve) => profile.context.on('page', (p) => { if (twins.push(p) === 2) resolve(); }));
    const runs = ['d', 'e'].map((name) => play(`tab ${name} opened with another`, profile, {
      ...script(`web_tab_${name}.txt`, lines('wait 600')), initScript: noLocks }));
    await bothOpened;
    const waiting = await Promise.race(twins.map((p, i) =>
      p.waitForSelector('#bw-elsewhere button', { timeout: 30000 }).then(() => i, () => new Promise(() => {}))).concat(
      [pause(30000).then(() => -1)]));
    check(waiting >= 0, 'two tabs opened at the same moment both play (neither says the game is open in another tab)');
    if (waiting >= 0) {
      check(!(await twins[waiting].evaluate(() => !!(window.Module && window.Module.bwPage))),
            'of two tabs opened at the same moment, the one that waits started the game');
      await twins[waiting].click('#bw-elsewhere button');
    }
    await Promise.all(runs);
  } finally {
    await profile.close();
  }
}

// Entries written into IndexedDB (IDBFS's layout: database "/data", store FILE_DATA) before the page
// loads. Those the page cannot make are set aside and the player is told (told: true); the others are
// files the game's own store deals with (a damaged settings.db is kept beside as settings.db.corrupt-N
// by the store itself) or that it reads as they are. Each time the visit saves and the next finds it.
// `launches`: the launch count of the two visits; `db`: the contents are a real settings.db of one
// launch (from a visit of its own), cut to `cut` bytes when given.
const FILE = 0o100666, DIR = 0o040777;
const entries = [
  { what: 'settings.db with null contents', key: '/data/settings.db', value: { mode: FILE, contents: null }, told: true },
  { what: 'settings.db as a folder', key: '/data/settings.db', value: { mode: DIR }, told: true },
  { what: 'settings.db as a link', key: '/data/settings.db', value: { mode: 0o120777, contents: '/elsewhere' }, told: true },
  { what: 'a stray entry of mode 0', key: '/data/stray', value: { mode: 0 }, told: true },
  { what: 'an entry outside the documents folder', key: '/outside/settings.db', value: { mode: FILE, contents: [1, 2] }, told: true },
  { what: 'a file in a folder that is not there', key: '/data/gone/settings.db', value: { mode: FILE, contents: [1] }, told: true },
  { what: 'a value that is not an object', key: '/data/settings.db', value: 5, told: true },
  { what: 'garbage bytes', key: '/data/settings.db', value: { mode: FILE, contents: Array(600).fill(0x6e) }, told: false },
  { what: 'a cut SQLite file', key: '/data/settings.db', value: { mode: FILE }, db: true, cut: 1000, told: false },
  { what: 'an empty file', key: '/data/settings.db', value: { mode: FILE, contents: [] }, told: false },
  { what: 'a string for contents', key: '/data/settings.db', value: { mode: FILE, contents: 'not a database' }, told: false },
  { what: 'a settings.db without a timestamp', key: '/data/settings.db', value: { mode: FILE }, db: true, noTimestamp: true,
    told: false, launches: [2, 3] },
];

// Writes `value` under `key`; a `contents` given as a list of bytes is stored as bytes.
async function writeEntry(page, key, value, noTimestamp) {
  await page.evaluate(({ key, value, noTimestamp }) => new Promise((resolve, reject) => {
    const req = indexedDB.open('/data', 21);
    req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    req.onsuccess = () => {
      let v = value;
      if (v && typeof v === 'object') {
        v = noTimestamp ? Object.assign({}, v) : Object.assign({ timestamp: new Date() }, v);
        if (Array.isArray(v.contents)) v.contents = new Uint8Array(v.contents);
      }
      const t = req.result.transaction(['FILE_DATA'], 'readwrite');
      t.objectStore('FILE_DATA').put(v, key);
      t.oncomplete = () => { req.result.close(); resolve(); };
      t.onabort = () => reject(new Error(String(t.error)));
    };
    req.onerror = () => reject(new Error(String(req.error)));
  }), { key, value, noTimestamp: !!noTimestamp });
}

// The bytes of settings.db as IndexedDB holds it after one launch.
async function oneLaunchSettingsDb(profile) {
  let bytes = null;
  await play('a launch for its settings.db', profile, {
    ...script('web_one_launch.txt', lines('wait 600', 'expect setting AppLaunchCount 1')),
    async atEnd({ page }) {
      await page.evaluate(() => window.Module.bwPage.storageIdle());
      bytes = await page.evaluate(() => new Promise((resolve) => {
        const req = indexedDB.open('/data', 21);
        req.onsuccess = () => {
          const g = req.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/data/settings.db');
          g.onsuccess = () => resolve(g.result ? Array.from(g.result.contents) : null);
        };
      }));
    },
  });
  await profile.closeTabs();
  return bytes;
}

// No saved games in the profile but the one entry given.
async function onlyTheEntry(profile, key, value, noTimestamp) {
  const seed = await profile.context.newPage();
  await seed.goto(profile.server.origin + '/manifest.webmanifest');
  await seed.evaluate(() => Promise.all(['/data', 'brainwarp3-set-aside'].map((name) => new Promise((resolve, reject) => {
    const req = indexedDB.deleteDatabase(name);
    req.onsuccess = resolve;
    req.onerror = () => reject(new Error(String(req.error)));
  }))));
  await writeEntry(seed, key, value, noTimestamp);
  await seed.close();
}

// What the set-aside database holds: the paths of its entries.
const setAsidePaths = (page) => page.evaluate(() => new Promise((resolve) => {
  const req = indexedDB.open('brainwarp3-set-aside');
  req.onsuccess = () => {
    const d = req.result;
    if (!d.objectStoreNames.contains('entries')) return resolve([]);
    const all = d.transaction(['entries']).objectStore('entries').getAll();
    all.onsuccess = () => resolve(all.result.map((e) => e.path));
  };
  req.onerror = () => resolve(null);
}));

async function damagedCase() {
  // One profile for the whole table (the program is compiled once); each case starts from nothing.
  const profile = await openProfile();
  try {
    const realDb = await oneLaunchSettingsDb(profile);
    check(realDb && realDb.length > 1000, 'no settings.db was saved by a launch');
    for (const c of entries) {
      const [firstLaunch, secondLaunch] = c.launches || [1, 2];
      const value = c.db ? { ...c.value, contents: realDb.slice(0, c.cut || realDb.length) } : c.value;
      await onlyTheEntry(profile, c.key, value, c.noTimestamp);
      const warnings = [];
      let notice = null, aside = null;
      await play(`${c.what}, first visit`, profile, {
        ...script('web_damaged_first.txt', lines('wait 600', `expect setting AppLaunchCount ${firstLaunch}`)),
        onConsole: (m) => { if (m.type() === 'warning') warnings.push(m.text()); },
        async atEnd({ page }) {
          notice = await page.evaluate(() => (document.getElementById('bw-notice') || {}).textContent || null);
          aside = await setAsidePaths(page);
        },
      });
      if (c.told) {
        check(warnings.some((w) => w.includes(c.key) && /set it aside/.test(w)), `${c.what}: no warning names it (${JSON.stringify(warnings)})`);
        check(notice && /damaged/.test(notice), `${c.what}: the player is not told (${notice})`);
        check(Array.isArray(aside) && aside.includes(c.key), `${c.what}: not kept in the set-aside database (${JSON.stringify(aside)})`);
      } else {
        check(!notice && !(aside || []).length, `${c.what}: set aside by the page (${notice}, ${JSON.stringify(aside)})`);
      }
      await profile.closeTabs();
      const again = [];
      await play(`${c.what}, second visit`, profile, {
        ...script('web_damaged_second.txt', lines('wait 600', `expect setting AppLaunchCount ${secondLaunch}`)),
        onConsole: (m) => { if (m.type() === 'warning') again.push(m.text()); },
        async atEnd({ page }) {
          check(await page.evaluate(() => !document.getElementById('bw-notice')), `${c.what}: told again at the second visit`);
        },
      });
      check(!again.some((w) => /could not be used|without saving/.test(w)), `${c.what}: the second visit still warns (${JSON.stringify(again)})`);
      await profile.closeTabs();
    }
  } finally {
    await profile.close();
  }
}

// IndexedDB refuses every write of settings.db that holds the F medal, as a full quota does, until
// the script has ended (no frame after it changes anything, so only a retry can save the medal).
function refuseTheMedal() {
  const put = IDBObjectStore.prototype.put;
  window.bwRefused = 0;
  window.bwAllow = false;
  IDBObjectStore.prototype.put = function (value, key) {
    const c = value && value.contents;
    if (!window.bwAllow && key === '/data/settings.db' && c instanceof Uint8Array &&
        new TextDecoder('latin1').decode(c).includes('RANKF')) {
      window.bwRefused++;
      throw new DOMException('the quota is full', 'QuotaExceededError');
    }
    return put.apply(this, arguments);
  };
}

async function retryCase() {
  const profile = await openProfile();
  try {
    const warnings = [];
    let written = null;
    await play('the medal refused once', profile, {
      ...script('web_lose_a_run.txt'), initScript: refuseTheMedal,
      onConsole: (m) => { if (m.type() === 'warning') warnings.push(m.text()); },
      async atEnd({ page }) {
        check(await page.evaluate(() => window.bwRefused) >= 1, 'the save of the medal was never refused');
        check(await page.evaluate(() => window.bwStorage.written()) === 0, 'the game was told the refused save was done');
        await page.evaluate(() => { window.bwAllow = true; });
        // The try again comes by itself, with no more changes to save; then the browser goes.
        written = await page.waitForFunction(() => window.bwStorage.written() === 1, null, { timeout: 10000 })
          .then(() => true, () => false);
      },
    });
    check(written, 'the refused save was not tried again');
    check(warnings.some((w) => /could not save the documents folder .*trying again/.test(w)), `no warning of the failed save (${JSON.stringify(warnings)})`);
    await profile.reopen();  // the browser gone without a word (nothing saved at closing)
    await play('the next visit', profile, script('web_retry_second.txt', lines('wait 600', 'expect setting RankF 1', 'expect setting AppLaunchCount 2')));
  } finally {
    await profile.close();
  }
}

async function backupCase() {
  const first = await openProfile(), second = await openProfile();
  const file = path.join(first.dir, 'downloaded.json');
  try {
    let downloaded = null;
    first.context.on('page', (p) => p.on('download', (dl) => { downloaded = dl.saveAs(file).then(() => dl.suggestedFilename()); }));
    // The cabinet's line says whether the browser keeps the saved games for good (here: it may not).
    const persisted = (yes) => ({ initScript: (y) => { navigator.storage.persisted = () => Promise.resolve(y); }, initArg: yes });
    const texts = (r) => (r.state ? JSON.parse(r.state).objects.map((o) => o.text).filter(Boolean) : []);
    const exported = await play('export', first, {
      ...script('web_export.txt', recorded('web_lose_to_medals.txt') + lines(
        'tapon "Export"', 'repeat 100', 'tap 240 8', 'wait 50', 'end', 'expect alert Progress Exported', 'alert 1')),
      ...persisted(false),
    });
    check(texts(exported).includes('This browser may tidy your medals away: export them to be safe!'),
          `the cabinet does not say the browser may clear the medals: ${JSON.stringify(texts(exported))}`);
    check(downloaded, 'Export downloaded nothing');
    if (!downloaded) return;
    const name = await downloaded;
    check(name === 'brainwarp3-progress.json', `the download is named ${name}`);
    const progress = JSON.parse(fs.readFileSync(file, 'utf8')).progress;
    check(progress.RankF === 1 && progress.AppLaunchCount === undefined, `the file holds ${JSON.stringify(progress)}`);

    // A fresh profile: first a file that is not a progress file, then the one exported.
    const bad = path.join(first.dir, 'bad.json');
    fs.writeFileSync(bad, JSON.stringify({ game: 'Brainwarp 3', version: 1, progress: { RankF: 1, Lives: 99 } }));
    let chosen = 0;
    second.context.on('page', (p) => p.on('filechooser', (fc) => fc.setFiles(chosen++ === 0 ? bad : file)));
    const toMedals = lines('wait 600', 'tapon "Off"', 'wait 500', 'tapon "Play!"', 'wait 500', 'tapon "Medals"', 'wait 800');
    // The picked file is read by the browser in its own time, which the script's frames do not wait
    // for: up to 5 s of them (a busy two-core machine has taken over one).
    const answered = (title) => lines('repeat 100', 'tap 240 8', 'wait 50', 'end', `expect alert ${title}`, 'alert 1', 'wait 800');
    const imported = await play('import', second, {
      ...script('web_import.txt', toMedals +
        lines('tapon "Import"') + answered('Nothing Imported') + lines('expect setting RankF -') +
        lines('tapon "Import"') + answered('Progress Imported') + lines('expect setting RankF 1', 'expect scene medals')),
      ...persisted(true),
    });
    check(texts(imported).includes('Your medals are kept for good on this device.'),
          `the cabinet does not say the medals are kept for good: ${JSON.stringify(texts(imported))}`);
    check(chosen === 2, `the file picker opened ${chosen} times, not twice`);
  } finally {
    await first.close();
    await second.close();
  }
}

const cases = { tabs: tabsCase, 'tabs-without-locks': tabsWithoutLocksCase, damaged: damagedCase, retry: retryCase, backup: backupCase };
runCase('storage.js', which, cases[which]);
