// What every browser test file (tests/web/*.js SITE CASE) shares: its arguments, the skip when there is
// no web build, the failures a case gathers, and the case run to its verdict. A case is an async
// function that adds to `failures` (through check()) and throws only when it cannot go on; this module
// never drives a browser itself (tools/web/session.js does).
// Exit status of a test file: 0 passed, 1 failed, 2 a usage error, 77 no web build (skipped).
'use strict';
const fs = require('fs');
const path = require('path');

const SCRIPTS = path.join(__dirname, '..', 'scripts');

// The arguments of test file `file` (its name, for messages) that runs one of `names`: { site, which }.
// Exits 2 with the usage on a missing or unknown case, 77 when SITE holds no web build.
function caseArguments(file, names) {
  const [site, which] = process.argv.slice(2);
  if (!site || !names.includes(which)) {
    process.stderr.write(`usage: tests/web/${file} SITE ${names.join('|')}\n`);
    process.exit(2);
  }
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    process.stdout.write(`no web build in ${site} (make web): skipped\n`);
    process.exit(77);
  }
  return { site, which };
}

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A script for runInBrowser: tests/scripts/NAME as recorded, or `text` under that name.
const script = (name, text) => ({
  scriptPath: `tests/scripts/${name}`,
  script: text === undefined ? fs.readFileSync(path.join(SCRIPTS, name), 'utf8') : text,
});

// Runs `run` (the case `which` of `file`) and exits with its verdict: every failure on its own line.
function runCase(file, which, run) {
  run().then(() => {
    for (const f of failures) process.stderr.write(`${file} ${which}: ${f}\n`);
    if (!failures.length) process.stdout.write(`${file} ${which}: passed\n`);
    process.exit(failures.length ? 1 : 0);
  }, (e) => {
    process.stderr.write(`${file} ${which}: ${e.stack || e}\n`);
    process.exit(1);
  });
}

module.exports = { caseArguments, failures, check, pause, script, runCase };
