#!/usr/bin/env node
// The static server that `make serve` puts on the network (tools/web-serve), asked over a raw TCP socket
// so that malformed targets reach it exactly as written. Each request of the table has its expected
// status and headers, and after each the server must still serve the page. Then, in a server of this
// process: a file (or its compressed twin) that vanishes between the server's check and its read, a
// connection that takes nothing, and one address opening more connections than it may.
// Needs no web build: it makes a small site of its own.
//   node tests/web/serve_test.js
'use strict';
const assert = require('assert');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const { SERVE, startServeProgram } = require('./serve_program');
const { createSiteServer } = require(SERVE);

// One request as written, on a connection of its own; the answer as it came, or status 0 when the
// connection closed without one.
function raw(port, text, { localAddress, timeoutMs = 5000 } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress });
    const parts = [];
    const timer = setTimeout(() => { socket.destroy(); reject(new Error('no answer in time')); }, timeoutMs);
    socket.on('connect', () => socket.write(text));
    socket.on('data', (d) => parts.push(d));
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const all = Buffer.concat(parts);
      const end = all.indexOf('\r\n\r\n');
      if (end < 0) return resolve({ status: 0, headers: {}, body: Buffer.alloc(0) });
      const [statusLine, ...lines] = all.subarray(0, end).toString('latin1').split('\r\n');
      const headers = {};
      for (const line of lines) {
        const at = line.indexOf(':');
        headers[line.slice(0, at).trim().toLowerCase()] = line.slice(at + 1).trim();
      }
      resolve({ status: +statusLine.split(' ')[1], headers, body: all.subarray(end + 4) });
    });
  });
}

function request(method, target, headers = {}) {
  const lines = Object.entries({ Host: '127.0.0.1', Connection: 'close', ...headers }).map(([k, v]) => `${k}: ${v}`);
  return `${method} ${target} HTTP/1.1\r\n${lines.join('\r\n')}\r\n\r\n`;
}

function decoded(r) {
  const encoding = r.headers['content-encoding'];
  if (encoding === 'gzip') return zlib.gunzipSync(r.body);
  if (encoding === 'br') return zlib.brotliDecompressSync(r.body);
  assert.strictEqual(encoding, undefined, 'an encoding this test does not know');
  return r.body;
}

// A small site, and beside it what must never be served.
function makeSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  const site = path.join(dir, 'site');
  const put = (name, data) => {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), data);
  };
  const files = {
    page: '<!doctype html><p>page</p>',
    script: 'var game = 1;\n'.repeat(300),
    hashed: Buffer.from(Array.from({ length: 300000 }, (_, i) => (i * 7919) % 251)),
  };
  put('outside.txt', 'outside');
  put('outside.gz', zlib.gzipSync('outside'));
  put('outside-dir/secret.txt', 'secret');
  put('site-private/secret.txt', 'secret');
  put('site/index.html', files.page);
  put('site/sub/index.html', '<p>sub</p>');
  for (const name of ['game.js', 'game.0123456789abcdef.js']) {
    put(`site/${name}`, files.script);
    put(`site/${name}.gz`, zlib.gzipSync(files.script));
    put(`site/${name}.br`, zlib.brotliCompressSync(files.script));
  }
  put('site/only-gz.js', files.script);
  put('site/only-gz.js.gz', zlib.gzipSync(files.script));
  put('site/twin-out.js', files.script);
  for (const name of ['assets-4x.0123456789abcdef.data', 'assets-4x.0123456789ABCDEF.data', 'assets-4x.01234567.data'])
    put(`site/${name}`, files.hashed);
  put('site/100%.txt', 'percent');
  put('site/.hidden', 'hidden');
  fs.symlinkSync('../outside.txt', path.join(site, 'link-out.txt'));
  fs.symlinkSync('../outside-dir', path.join(site, 'link-dir'));
  fs.symlinkSync('../outside.gz', path.join(site, 'twin-out.js.gz'));
  fs.symlinkSync('game.js', path.join(site, 'link-in.js'));
  return { dir, site, files };
}

const SAFE = {
  'x-content-type-options': 'nosniff',
  'referrer-policy': 'no-referrer',
  'content-security-policy': /frame-ancestors 'none'/,
};
const NO_CACHE = { 'cache-control': 'no-cache' };
const FOR_GOOD = { 'cache-control': 'public, max-age=31536000, immutable' };

function cases(files) {
  const size = files.hashed.length;
  // [what, request, status, expected headers (undefined: absent), body as read (null: not checked)]
  return [
    ['the page', request('GET', '/'), 200,
     { 'content-type': 'text/html; charset=utf-8', ...NO_CACHE, vary: undefined }, files.page],
    ['the page by name', request('GET', '/index.html'), 200, { 'content-type': 'text/html; charset=utf-8' }, files.page],
    ['HEAD: the headers alone', request('HEAD', '/game.js'), 200,
     { 'content-length': String(files.script.length) }, ''],
    ['a folder without its slash', request('GET', '/sub'), 301, { location: '/sub/' }, null],
    ['a folder is its page', request('GET', '/sub/'), 200, { 'content-type': 'text/html; charset=utf-8' }, '<p>sub</p>'],
    ['a name with a percent sign', request('GET', '/100%25.txt'), 200, { 'content-type': 'text/plain; charset=utf-8' }, 'percent'],
    ['a file that is not there', request('GET', '/missing.js'), 404, {}, null],
    // Malformed targets.
    ['a lone percent sign', request('GET', '/%'), 400, {}, null],
    ['a percent sign and no hex digits', request('GET', '/%zz'), 400, {}, null],
    ['a cut UTF-8 sequence', request('GET', '/%E0%A4%A'), 400, {}, null],
    ['an overlong UTF-8 dot', request('GET', '/%c0%ae%c0%ae/outside.txt'), 400, {}, null],
    ['a NUL byte', request('GET', '/index.html%00.js'), 400, {}, null],
    ['an absolute target with a port out of range', request('GET', 'http://x:99999/'), 400, {}, null],
    ['an absolute target with a cut IPv6 address', request('GET', 'http://[::1/'), 400, {}, null],
    ['a target that is no path', request('GET', 'index.html'), 400, {}, null],
    ['an absolute target that is well formed', request('GET', 'http://phone.test/index.html'), 200, {}, files.page],
    // Nothing outside the site.
    ['dots up out of the site', request('GET', '/../outside.txt'), 403, {}, null],
    ['encoded dots up out of the site', request('GET', '/%2e%2e/outside.txt'), 403, {}, null],
    ['an encoded slash up out of the site', request('GET', '/..%2foutside.txt'), 403, {}, null],
    ['up into a folder beside it whose name begins with the site\'s', request('GET', '/..%2fsite-private/secret.txt'), 403, {}, null],
    ['a link in the site to a file outside', request('GET', '/link-out.txt'), 403, {}, null],
    ['a link in the site to a folder outside', request('GET', '/link-dir/secret.txt'), 403, {}, null],
    ['a twin that is a link outside is not a twin', request('GET', '/twin-out.js', { 'Accept-Encoding': 'gzip' }), 200,
     { 'content-encoding': undefined }, files.script],
    ['a link inside the site', request('GET', '/link-in.js'), 200, { 'content-type': 'text/javascript; charset=utf-8' }, files.script],
    ['a dotfile', request('GET', '/.hidden'), 404, {}, null],
    // GET and HEAD only.
    ['OPTIONS', request('OPTIONS', '/index.html'), 405, { allow: 'GET, HEAD' }, null],
    ['OPTIONS *', request('OPTIONS', '*'), 405, { allow: 'GET, HEAD' }, null],
    ['POST', request('POST', '/index.html', { 'Content-Length': 2 }) + 'hi', 405, { allow: 'GET, HEAD' }, null],
    ['DELETE', request('DELETE', '/game.js'), 405, { allow: 'GET, HEAD' }, null],
    // The compressed twins.
    ['no Accept-Encoding: the file', request('GET', '/game.js'), 200,
     { 'content-encoding': undefined, vary: 'Accept-Encoding', 'content-type': 'text/javascript; charset=utf-8' }, files.script],
    ['gzip', request('GET', '/game.js', { 'Accept-Encoding': 'gzip, deflate' }), 200,
     { 'content-encoding': 'gzip', vary: 'Accept-Encoding', 'content-type': 'text/javascript; charset=utf-8' }, files.script],
    ['br', request('GET', '/game.js', { 'Accept-Encoding': 'br' }), 200, { 'content-encoding': 'br', vary: 'Accept-Encoding' }, files.script],
    ['both, as a browser asks: br', request('GET', '/game.js', { 'Accept-Encoding': 'gzip, deflate, br, zstd' }), 200,
     { 'content-encoding': 'br' }, files.script],
    ['gzip;q=0 is a no', request('GET', '/game.js', { 'Accept-Encoding': 'gzip;q=0' }), 200, { 'content-encoding': undefined }, files.script],
    ['br;q=0 and gzip: gzip', request('GET', '/game.js', { 'Accept-Encoding': 'br;q=0, gzip' }), 200,
     { 'content-encoding': 'gzip' }, files.script],
    ['gzip preferred by its weight', request('GET', '/game.js', { 'Accept-Encoding': 'br;q=0.5, gzip' }), 200,
     { 'content-encoding': 'gzip' }, files.script],
    ['anything: br', request('GET', '/game.js', { 'Accept-Encoding': '*' }), 200, { 'content-encoding': 'br' }, files.script],
    ['identity only', request('GET', '/game.js', { 'Accept-Encoding': 'identity' }), 200, { 'content-encoding': undefined }, files.script],
    ['a missing br twin falls back to gzip', request('GET', '/only-gz.js', { 'Accept-Encoding': 'br, gzip' }), 200,
     { 'content-encoding': 'gzip', vary: 'Accept-Encoding' }, files.script],
    ['a missing br twin falls back to the file', request('GET', '/only-gz.js', { 'Accept-Encoding': 'br' }), 200,
     { 'content-encoding': undefined, vary: 'Accept-Encoding' }, files.script],
    ['no twin at all: no Vary', request('GET', '/index.html', { 'Accept-Encoding': 'gzip, br' }), 200,
     { 'content-encoding': undefined, vary: undefined }, files.page],
    // Caching.
    ['a hashed name is kept for good', request('GET', '/assets-4x.0123456789abcdef.data'), 200,
     { ...FOR_GOOD, 'content-type': 'application/octet-stream' }, files.hashed],
    ['a hashed name\'s twin too', request('GET', '/game.0123456789abcdef.js', { 'Accept-Encoding': 'gzip' }), 200,
     { ...FOR_GOOD, 'content-encoding': 'gzip' }, files.script],
    ['upper-case hex is no hash', request('GET', '/assets-4x.0123456789ABCDEF.data'), 200, NO_CACHE, null],
    ['eight hex digits are no hash', request('GET', '/assets-4x.01234567.data'), 200, NO_CACHE, null],
    // Ranges.
    ['a range', request('GET', '/assets-4x.0123456789abcdef.data', { Range: 'bytes=100-199' }), 206,
     { 'accept-ranges': 'bytes', 'content-range': `bytes 100-199/${size}`, 'content-length': '100' }, files.hashed.subarray(100, 200)],
    ['a range past the end', request('GET', '/assets-4x.0123456789abcdef.data', { Range: `bytes=${size}-` }), 416,
     { 'content-range': `bytes */${size}` }, null],
    ['two ranges: the whole file', request('GET', '/assets-4x.0123456789abcdef.data', { Range: 'bytes=0-0,5-9' }), 200,
     { 'content-range': undefined }, files.hashed],
    ['a range of the twin', request('GET', '/game.js', { Range: 'bytes=0-1', 'Accept-Encoding': 'gzip' }), 206,
     { 'content-encoding': 'gzip', 'content-range': /^bytes 0-1\// }, null],
  ];
}

function checkAnswer(r, status, headers, body) {
  assert.strictEqual(r.status, status, 'status');
  for (const [name, want] of Object.entries({ ...SAFE, ...headers })) {
    if (want instanceof RegExp) assert.match(r.headers[name] || '', want, name);
    else assert.strictEqual(r.headers[name], want, name);
  }
  if (body !== null) assert.strictEqual(Buffer.compare(decoded(r), Buffer.from(body)), 0, 'body');
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

// The cases against the real program, one after another on one site and one server process (a case
// that broke the server shows in the next): more than 80 lines as the list of those cases.
async function main() {
  const { dir, site, files } = makeSite();
  let passed = 0;
  let failed = 0;
  const check = async (what, body) => {
    try {
      await body();
      passed++;
      console.log(`ok      ${what}`);
    } catch (e) {
      failed++;
      console.log(`FAILED  ${what}: ${e.message}`);
    }
  };
  const program = await startServeProgram(site);
  const stillServing = async (port) => {
    const r = await raw(port, request('GET', '/index.html'));
    assert.strictEqual(r.status, 200, 'still serving: status');
    assert.strictEqual(r.body.toString(), files.page, 'still serving: body');
  };
  try {
    for (const [what, text, status, headers, body] of cases(files)) {
      await check(what, async () => {
        checkAnswer(await raw(program.port, text), status, headers, body);
        assert.strictEqual(program.child.exitCode, null, 'the server stopped');
        await stillServing(program.port);
      });
    }
    await check('an unchanged file is not sent again', async () => {
      const first = await raw(program.port, request('GET', '/game.js', { 'Accept-Encoding': 'gzip' }));
      const again = await raw(program.port, request('GET', '/game.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag }));
      checkAnswer(again, 304, { etag: first.headers.etag, vary: 'Accept-Encoding' }, '');
      // The file's own ETag is not the twin's: a cache never takes one for the other.
      const plain = await raw(program.port, request('GET', '/game.js', { 'If-None-Match': first.headers.etag }));
      checkAnswer(plain, 200, { 'content-encoding': undefined }, files.script);
    });

    await check('requests pipelined on one connection are answered in turn', async () => {
      const text = ['/index.html', '/game.js', '/missing.js'].map((t) => request('GET', t, { Connection: 'keep-alive' })).join('') +
                   request('GET', '/sub/');
      const r = await raw(program.port, text);
      const all = r.body.toString('latin1');
      const statuses = [r.status, ...[...all.matchAll(/HTTP\/1\.1 (\d+)/g)].map((m) => +m[1])];
      assert.deepStrictEqual(statuses, [200, 200, 404, 200], 'the answers');
      assert.ok(all.endsWith('<p>sub</p>'), 'the last answer');
    });
    await check('a connection that pipelines more requests than a browser would is closed', async () => {
      const text = request('GET', '/assets-4x.0123456789abcdef.data', { Connection: 'keep-alive' }).repeat(50);
      const r = await raw(program.port, text);
      const answers = (r.status ? 1 : 0) + (r.body.toString('latin1').match(/HTTP\/1\.1 200 /g) || []).length;
      assert.ok(answers < 50, 'every request was answered');
      await stillServing(program.port);
    });

    // A file removed between the server's check and its read, as a rebuild removes and rewrites them.
    let victim = null;
    const racing = createSiteServer(site, { beforeRead: (p) => { if (p === victim) { fs.unlinkSync(p); victim = null; } } });
    const racingPort = await listen(racing);
    await check('a file that vanishes before its read: 404, and serving goes on', async () => {
      fs.writeFileSync(path.join(site, 'vanishing.js'), files.script);
      victim = path.join(fs.realpathSync(site), 'vanishing.js');
      checkAnswer(await raw(racingPort, request('GET', '/vanishing.js')), 404, {}, null);
      assert.strictEqual(victim, null, 'the file was not removed at its read');
      await stillServing(racingPort);
    });
    await check('a twin that vanishes before its read: the file instead', async () => {
      fs.writeFileSync(path.join(site, 'vanishing.js'), files.script);
      fs.writeFileSync(path.join(site, 'vanishing.js.gz'), zlib.gzipSync(files.script));
      victim = path.join(fs.realpathSync(site), 'vanishing.js.gz');
      checkAnswer(await raw(racingPort, request('GET', '/vanishing.js', { 'Accept-Encoding': 'gzip' })), 200,
                  { 'content-encoding': undefined }, files.script);
      assert.strictEqual(victim, null, 'the twin was not removed at its read');
      await stillServing(racingPort);
    });
    racing.close();

    // A connection that asks for a large file and takes nothing is closed once it has been idle for the
    // server's bound; one address cannot open more connections than its share.
    const big = path.join(site, 'big.data');
    fs.closeSync(fs.openSync(big, 'w'));
    fs.truncateSync(big, 64 << 20);
    const bounded = createSiteServer(site, { idleTimeoutMs: 300, maxConnectionsPerAddress: 3 });
    const boundedPort = await listen(bounded);
    await check('a connection that takes nothing is closed', async () => {
      const socket = net.connect({ port: boundedPort, host: '127.0.0.1' });
      let received = 0;
      socket.on('connect', () => { socket.write(request('GET', '/big.data')); socket.pause(); });
      socket.on('error', () => {});
      // Paused, the socket sees no close: it reads what the system held for it once the bound is past.
      setTimeout(() => { socket.on('data', (d) => { received += d.length; }); socket.resume(); }, 1500);
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('still open after 10 s')), 10000);
        socket.on('close', () => { clearTimeout(timer); resolve(); });
      });
      assert.ok(received < 64 << 20, `the whole file came (${received} bytes): the connection was not closed`);
      await stillServing(boundedPort);
    });
    await check('one address beyond its share of connections is refused, another is served', async () => {
      const holders = [];
      for (let i = 0; i < 3; i++) {
        const s = net.connect({ port: boundedPort, host: '127.0.0.1' });
        s.on('error', () => {});
        await new Promise((resolve) => s.on('connect', resolve));
        s.write(request('GET', '/big.data'));
        s.pause();
        holders.push(s);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
      const refused = await raw(boundedPort, request('GET', '/index.html'));
      assert.strictEqual(refused.status, 0, 'a fourth connection of one address was answered');
      const again = await raw(boundedPort, request('GET', '/index.html'));
      assert.strictEqual(again.status, 0, 'a fourth connection of one address was answered');
      const other = await raw(boundedPort, request('GET', '/index.html'), { localAddress: '127.0.0.2' });
      checkAnswer(other, 200, {}, files.page);
      for (const s of holders) s.destroy();
      await new Promise((resolve) => setTimeout(resolve, 100));
      await stillServing(boundedPort);
    });
    bounded.close();
    bounded.closeAllConnections();
  } finally {
    program.child.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(2); });
