// What tools/web-run and tools/web-bench share: a plain static server for the site on this machine
// only, Debian's chromium found on the PATH, and the flags it runs with.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml',
};

// Serves `site` on `host` (this machine only, unless told) at `port` (0: a free one); counts the bytes it
// sends. `delayMs` slows every answer. A file's compressed twin (FILE.br or FILE.gz, made by the build) goes to a
// browser that takes Brotli or gzip, as any static server with precompressed files does (tools/web-serve too).
function serveSite(site, { delayMs = 0, bytesPerSecond = 0, port = 0, host = '127.0.0.1' } = {}) {
  const root = path.resolve(site);
  const stats = { bytes: 0, requests: [] };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    // Inside the site only: a folder beside it whose name begins with the site's is outside too.
    if (file !== root && !file.startsWith(root + path.sep)) { res.writeHead(403); return res.end(); }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    const br = /\bbr\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(file + '.br');
    const gzip = !br && /\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz');
    const body = fs.readFileSync(br ? file + '.br' : gzip ? file + '.gz' : file);
    stats.requests.push(url.pathname);
    // Revalidation, as any static server does it: an unchanged file is not sent again.
    const modified = fs.statSync(file).mtime.toUTCString();
    if (req.headers['if-modified-since'] === modified) {
      res.writeHead(304, { 'Last-Modified': modified });
      return res.end();
    }
    const send = () => {
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                           'Content-Length': body.length, 'Cache-Control': 'no-cache', 'Last-Modified': modified,
                           'Vary': 'Accept-Encoding', ...(gzip ? { 'Content-Encoding': 'gzip' } : br ? { 'Content-Encoding': 'br' } : {}) });
      stats.bytes += body.length;
      if (!bytesPerSecond) return res.end(body);
      // A slow link: the body in slices, each when the link would have carried it.
      let at = 0;
      const slice = Math.max(1024, Math.round(bytesPerSecond / 20));
      const tick = () => {
        if (at >= body.length) return res.end();
        res.write(body.subarray(at, at + slice));
        at += slice;
        setTimeout(tick, 50);
      };
      tick();
    };
    if (delayMs) setTimeout(send, delayMs); else send();
  });
  return new Promise((resolve, reject) => {
    server.on('error', (e) => reject(new Error(`cannot serve the site at port ${port}: ${e.message}`)));
    server.listen(port, host, () => {
      const origin = `http://${host === '0.0.0.0' ? '127.0.0.1' : host}:${server.address().port}`;
      resolve({ origin, stats, close: () => { server.close(); server.closeAllConnections(); } });
    });
  });
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch (e) { /* next */ }
    }
  }
  throw new Error('chromium is not on the PATH (Debian package "chromium"; make deps installs it)');
}

// Software WebGL (SwiftShader), and nothing that talks to the network by itself. Playwright adds
// --no-sandbox itself when it runs as root.
function chromiumArgs() {
  return ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-quic', '--no-first-run',
          '--disable-background-networking', '--disable-component-update', '--disable-sync',
          '--disable-default-apps', '--no-default-browser-check', '--disable-features=Translate,MediaRouter',
          '--autoplay-policy=no-user-gesture-required'];
}

module.exports = { serveSite, findChromium, chromiumArgs };
