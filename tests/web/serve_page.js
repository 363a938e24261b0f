#!/usr/bin/env node
// The page as a phone gets it from `make serve` (tools/web-serve, the real program) in headless
// chromium: it runs under the server's Content-Security-Policy (the program compiles and draws its first
// frame, nothing is refused, no console error, the maker's promotions may be asked for over https),
// takes the compressed twins, and its service worker keeps the build for offline play. Skipped (77)
// where there is no web build.
//   node tests/web/serve_page.js SITE
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { findChromium, chromiumArgs } = require('../../tools/web/browser');

const { startServeProgram } = require('./serve_program');


async function main() {
  const site = process.argv[2];
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.log(`no web build in ${site} (make web): skipped`);
    return 77;
  }
  const { chromium } = require('../../tools/web/node_modules/playwright-core');
  const server = await startServeProgram(site);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-page-'));
  const problems = [];
  const encoded = new Set();
  const promotions = [];
  let passed = 0;
  let failed = 0;
  const check = (what, ok, detail = '') => {
    if (ok) passed++; else failed++;
    console.log(`${ok ? 'ok    ' : 'FAILED'}  ${what}${ok || !detail ? '' : `: ${detail}`}`);
  };
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(), headless: true, args: chromiumArgs(), viewport: { width: 960, height: 640 },
    });
    const page = context.pages()[0] || (await context.newPage());
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(server.origin + '/')) return route.continue();
      // The maker's promotions (https, another origin): the policy lets the page ask; an empty answer.
      if (url.startsWith('https://')) {
        promotions.push(url);
        return route.fulfill({ status: 204, headers: { 'access-control-allow-origin': '*' } });
      }
      problems.push(`asked for ${url}`);
      return route.abort();
    });
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('response', (r) => {
      const encoding = r.headers()['content-encoding'];
      if (encoding) encoded.add(`${new URL(r.url()).pathname.slice(1) || 'index.html'} (${encoding})`);
    });
    await page.addInitScript(() => document.addEventListener('securitypolicyviolation', (e) =>
      console.error(`the page's policy refused ${e.blockedURI} (${e.violatedDirective})`)));

    const answer = await page.goto(server.origin + '/');
    const policy = answer.headers()['content-security-policy'] || '';
    check('the page comes with its policy', /'wasm-unsafe-eval'/.test(policy) && /frame-ancestors 'none'/.test(policy), policy);
    const drawn = await page.waitForFunction(() => window.Module && Module.bwPage && Module.bwPage.firstFrameMs !== undefined,
                                             null, { timeout: 180000 }).then(() => true, () => false);
    check('the program compiles and draws its first frame under it', drawn);
    const kept = await page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      if (!reg || !reg.active) return false;
      for (const name of await caches.keys()) {
        if (name.startsWith('brainwarp3-') && (await (await caches.open(name)).match('./'))) return true;
      }
      return false;
    }, null, { timeout: 180000, polling: 200 }).then(() => true, () => false);
    check('its service worker keeps the build', kept);
    check('the browser took compressed twins', encoded.size > 0, 'none');
    if (encoded.size) console.log(`        ${[...encoded].sort().join(', ')}`);
    // The promotion is asked for from the second launch on: a second visit, as a returning player.
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.bwPage && Module.bwPage.firstFrameMs !== undefined,
                               null, { timeout: 180000 });
    for (let i = 0; i < 100 && !promotions.length; i++) await page.waitForTimeout(100);
    check('the page may ask the maker\'s server for promotions', promotions.length > 0, 'it asked for none at the second launch');
    check('nothing refused, no error, nothing asked but over https', problems.length === 0, problems.join('; '));
  } finally {
    if (context) await context.close().catch(() => {});
    server.child.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(2); });
