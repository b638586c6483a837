// Packs the worker of the page's NEC-2 work into one script of the site:
// nec2c's module, its WebAssembly in hexadecimal and the worker's own code,
// held as one string that the page turns into a worker. A page opened from
// disk (file://) may load a script element but not start a worker from a
// file, nor fetch one; a worker made from a string is allowed both ways.
//
// The page's side of it, nec_page.js, follows as a script of its own.
//
//   node bundle.mjs nec2c.js nec2c.wasm nec_worker.js nec_page.js gamma_nec.js
import fs from 'node:fs';

const [moduleJs, moduleWasm, workerJs, pageJs, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node bundle.mjs nec2c.js nec2c.wasm nec_worker.js nec_page.js gamma_nec.js');
  process.exit(2);
}

const source = [
  fs.readFileSync(moduleJs, 'utf8'),
  // In hexadecimal, two characters a byte: the page's gzip then finds the
  // binary's own repeats, which base64's six-bit groups hide (126 KB
  // compressed where base64 gives 150 KB and the binary 113 KB).
  `const NEC2C_WASM = '${fs.readFileSync(moduleWasm).toString('hex')}';`,
  fs.readFileSync(workerJs, 'utf8'),
].join('\n');

const text = `// nec2c for the page's NEC-2 work, loaded when NEC-2 is first asked for:
// the source of its worker (nec2c compiled to WebAssembly, run afresh on
// an in-memory file system for each deck).
'use strict';
self.gammaNecWorkerSource = ${JSON.stringify(source)};

${fs.readFileSync(pageJs, 'utf8')}`;
// Written beside the target and renamed into place, so that a failed run
// leaves no half-written script for the page to load.
fs.writeFileSync(`${output}.part`, text);
fs.renameSync(`${output}.part`, output);
