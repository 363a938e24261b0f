// A static server program (tools/web-serve, the real one, unless another is named) started as
// `make serve` starts it, on loopback and a free port, for the tests that talk to it. It only starts
// and reports where the program listens; stopping it is the caller's (child.kill()).
'use strict';
const path = require('path');
const { spawn } = require('child_process');

const SERVE = path.join(__dirname, '..', '..', 'tools', 'web-serve');

// Resolves { child, port, origin } once the program says where it serves; rejects when it ends first.
function startServeProgram(site, program = SERVE) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [program, site, '127.0.0.1', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, port: +m[1], origin: `http://127.0.0.1:${m[1]}` });
    });
    child.on('exit', (code) => reject(new Error(`${path.basename(program)} ended (${code}) before it served: ${out}`)));
  });
}

module.exports = { SERVE, startServeProgram };
