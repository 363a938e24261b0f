#!/usr/bin/env node
// A bounded load on make serve's server (tools/web-serve), on loopback only: a few hundred clients ask
// for the site's largest file at once, half of them never reading and half reading slowly, held for a
// few seconds while the server's memory (RSS, from /proc) is watched and a page is asked for now and
// then from another address (within 10 s). Prints the server's RSS before, at its peak and after. Fails when the peak
// grows past --bound-mb (the run stops there at once, so a server that holds whole files cannot eat the
// machine) or when the page was not served under the load. It stops by itself.
//   node tests/web/serve_load.js [--clients 400] [--seconds 8] [--file-mb 42] [--bound-mb 128]
//                                [--site DIR] [--program PATH]
// --site serves an existing site (its largest file) instead of a made one; --program runs another
// server with the same arguments (SITE 127.0.0.1 0), to compare.
'use strict';
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { startServeProgram } = require('./serve_program');

const args = { clients: 400, seconds: 8, 'file-mb': 42, 'bound-mb': 128, site: null,
               program: path.join(__dirname, '..', '..', 'tools', 'web-serve') };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  const value = process.argv[i + 1];
  if (!(name in args) || value === undefined) {
    console.error(`serve_load: unknown option ${process.argv[i]} (see the opening comment)`);
    process.exit(2);
  }
  args[name] = typeof args[name] === 'number' ? Number(value) : value;
  if (Number.isNaN(args[name]) || (typeof args[name] === 'number' && args[name] <= 0)) {
    console.error(`serve_load: --${name} is a positive number, not '${value}'`);
    process.exit(2);
  }
}
// The server caps connections per address: the clients come from several loopback addresses.
const PER_ADDRESS = 30;
const SLOW_BYTES_PER_SECOND = 64 * 1024;

function rssMb(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return +/VmRSS:\s+(\d+) kB/.exec(status)[1] / 1024;
}

function largestFile(site) {
  let best = null;
  for (const name of fs.readdirSync(site)) {
    const stat = fs.statSync(path.join(site, name));
    if (stat.isFile() && (!best || stat.size > best.size)) best = { name, size: stat.size };
  }
  return best;
}


const request = (name) => `GET /${encodeURIComponent(name)} HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, br\r\n\r\n`;

// A client that asks for `name` and reads nothing (slow: false) or about SLOW_BYTES_PER_SECOND.
function client(port, localAddress, name, slow) {
  const c = { socket: net.connect({ port, host: '127.0.0.1', localAddress }), received: 0, closed: false, timer: null };
  c.socket.on('error', () => {});
  c.socket.on('close', () => { c.closed = true; clearInterval(c.timer); });
  c.socket.on('connect', () => {
    c.socket.write(request(name));
    if (!slow) return c.socket.pause();
    // Paused, the socket takes from the system only what its own small buffer holds, so reading a
    // little every tenth of a second is a slow link to the server.
    c.socket.on('readable', () => {});
    c.timer = setInterval(() => {
      const n = Math.min(SLOW_BYTES_PER_SECOND / 10, c.socket.readableLength);
      if (n && c.socket.read(n)) c.received += n;
    }, 100);
  });
  return c;
}

function probe(port) {
  return new Promise((resolve) => {
    const s = net.connect({ port, host: '127.0.0.1' });
    let head = '';
    const started = Date.now();
    const timer = setTimeout(() => { s.destroy(); resolve(null); }, 10000);
    s.on('connect', () => s.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n'));
    s.on('data', (d) => { head += d.toString('latin1'); });
    s.on('error', () => {});
    s.on('close', () => { clearTimeout(timer); resolve(/^HTTP\/1\.1 200 /.test(head) ? Date.now() - started : null); });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  let dir = null;
  let site = args.site;
  if (!site) {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-load-'));
    site = path.join(dir, 'site');
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><p>page</p>');
    // Sparse: as large as the picture package to the server, nothing on the disk.
    const big = path.join(site, 'assets-4x.data');
    fs.closeSync(fs.openSync(big, 'w'));
    fs.truncateSync(big, Math.round(args['file-mb'] * 1024 * 1024));
  }
  const file = largestFile(site);
  const server = await startServeProgram(site, args.program);
  const pid = server.child.pid;
  let failed = false;
  const clients = [];
  try {
    if ((await probe(server.port)) === null) throw new Error('the page was not served before the load');
    const before = rssMb(pid);
    console.log(`${file.name} (${(file.size / 1048576).toFixed(1)} MB), ${args.clients} clients ` +
                `(half never reading, half at ${SLOW_BYTES_PER_SECOND / 1024} KB/s) for ${args.seconds} s`);
    console.log(`server RSS before: ${before.toFixed(1)} MB`);
    for (let i = 0; i < args.clients; i++) {
      const address = `127.0.${1 + Math.floor(i / PER_ADDRESS / 250)}.${2 + (Math.floor(i / PER_ADDRESS) % 250)}`;
      clients.push(client(server.port, address, file.name, i % 2 === 1));
    }
    let peak = before;
    let probes = 0;
    let served = 0;
    let slowest = 0;
    const end = Date.now() + args.seconds * 1000;
    let nextProbe = Date.now() + 500;
    while (Date.now() < end) {
      await sleep(100);
      if (server.child.exitCode !== null) throw new Error(`the server stopped (${server.child.exitCode})`);
      peak = Math.max(peak, rssMb(pid));
      if (peak - before > args['bound-mb']) {
        failed = true;
        console.log(`FAILED  the server's RSS grew by ${(peak - before).toFixed(0)} MB, over the bound of ${args['bound-mb']} MB: stopped`);
        break;
      }
      if (Date.now() >= nextProbe) {
        probes++;
        const ms = await probe(server.port);
        if (ms !== null) { served++; slowest = Math.max(slowest, ms); }
        nextProbe = Date.now() + 1000;
      }
    }
    const open = clients.filter((c) => !c.closed).length;
    const slowBytes = clients.reduce((sum, c) => sum + c.received, 0);
    console.log(`server RSS at its peak: ${peak.toFixed(1)} MB (+${(peak - before).toFixed(1)} MB, ` +
                `${((peak - before) * 1024 / Math.max(1, open)).toFixed(0)} KB a connection still open)`);
    console.log(`connections still open at the end: ${open} of ${args.clients}; the slow ones read ` +
                `${(slowBytes / 1048576).toFixed(1)} MB; the page served to ${served} of ${probes} requests meanwhile, the slowest in ${slowest} ms`);
    if (!failed && served < probes) {
      failed = true;
      console.log('FAILED  the page was not served under the load');
    }
    for (const c of clients) c.socket.destroy();
    await sleep(1000);
    if (server.child.exitCode !== null) throw new Error(`the server stopped (${server.child.exitCode})`);
    console.log(`server RSS after: ${rssMb(pid).toFixed(1)} MB`);
    if ((await probe(server.port)) === null) {
      failed = true;
      console.log('FAILED  the page was not served after the load');
    }
  } finally {
    for (const c of clients) c.socket.destroy();
    server.child.kill();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(failed ? '0 passed, 1 failed' : '1 passed, 0 failed');
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => { console.error(`serve_load: ${e.message}`); process.exit(2); });
