#!/usr/bin/env node
// The static server of the browser tests and the benchmark (tools/web/browser.js; `make serve` has its
// own, tools/web-serve, tested by tests/web/serve_test.js): it answers with the site's files only, and
// with a file's compressed twin only to a browser that takes gzip.
//   node tests/web_serve_test.js
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serveSite } = require('../tools/web/browser');

function get(origin, urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(origin);
    // The path goes out as written: no client-side clean-up of "..".
    http.get({ host: u.hostname, port: u.port, path: urlPath, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-serve-test-'));
  const site = path.join(dir, 'site');
  fs.mkdirSync(site);
  // A folder beside the site whose name begins with the site's.
  fs.mkdirSync(path.join(dir, 'site-private'));
  fs.writeFileSync(path.join(dir, 'site-private', 'secret.txt'), 'secret');
  fs.writeFileSync(path.join(dir, 'outside.txt'), 'outside');
  fs.writeFileSync(path.join(site, 'index.html'), '<p>page</p>');
  const script = 'var game = 1;\n'.repeat(200);
  fs.writeFileSync(path.join(site, 'game.js'), script);
  fs.writeFileSync(path.join(site, 'game.js.gz'), zlib.gzipSync(script));
  const server = await serveSite(site);
  let failed = 0;
  const cases = [
    // [what, path, request headers, status, body as the browser reads it, content encoding]
    ['a file of the site', '/index.html', {}, 200, '<p>page</p>', undefined],
    ['the site itself is its page', '/', {}, 200, '<p>page</p>', undefined],
    ['a file that is not there', '/missing.js', {}, 404, '', undefined],
    ['up and into a folder beside the site', '/..%2fsite-private/secret.txt', {}, 403, '', undefined],
    ['up out of the site', '/..%2foutside.txt', {}, 403, '', undefined],
    ['dots that the address itself resolves', '/../outside.txt', {}, 404, '', undefined],
    ['the twin, to a browser that takes gzip', '/game.js', { 'accept-encoding': 'gzip, deflate' }, 200, script, 'gzip'],
    ['the file, to one that does not', '/game.js', {}, 200, script, undefined],
  ];
  try {
    for (const [what, p, headers, status, body, encoding] of cases) {
      try {
        const r = await get(server.origin, p, headers);
        assert.strictEqual(r.status, status, 'status');
        assert.strictEqual(r.headers['content-encoding'], encoding, 'content encoding');
        const read = encoding === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
        assert.strictEqual(read.toString(), body, 'body');
        console.log(`ok      ${what}`);
      } catch (e) {
        failed++;
        console.log(`FAILED  ${what} (${p}): ${e.message}`);
      }
    }
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${cases.length - failed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

main().then((c) => process.exit(c), (e) => { console.error(e); process.exit(2); });
