// Rewrites the module's script so that its WebAssembly is held in
// hexadecimal, not in base64: two characters a byte keep the binary's
// repeats on byte boundaries, so that gzip packs it nearly as it packs the
// binary itself (the page's module: 358 KB where base64 gave 421 KB, the
// binary alone 315 KB). The script stays one file that a page opened from
// disk loads with a script element; the module is given the bytes as its
// wasmBinary, decoded inside its own factory (the NEC-2 worker is made
// from the factory's text).
//
//   node wasm_hex.mjs gamma_web.js
import fs from 'node:fs';

const [script] = process.argv.slice(2);
if (!script) {
  console.error('usage: node wasm_hex.mjs MODULE.js');
  process.exit(2);
}
const text = fs.readFileSync(script, 'utf8');
const inline = /wasmBinaryFile="data:application\/octet-stream;base64,([A-Za-z0-9+/=]*)";/g;
const found = [...text.matchAll(inline)];
if (found.length !== 1 || found[0][1] === '') {
  console.error(`${script}: not one WebAssembly inline in base64 (${found.length} found)`);
  process.exit(1);
}
const hex = Buffer.from(found[0][1], 'base64').toString('hex');
const decode =
    'function(h){var d=function(c){return c<=57?c-48:c-87};' +
    'var b=new Uint8Array(h.length>>1);for(var i=0;i<b.length;++i)' +
    'b[i]=d(h.charCodeAt(2*i))<<4|d(h.charCodeAt(2*i+1));return b}';
const rewritten = text.replace(found[0][0], () =>
  'wasmBinaryFile="data:application/octet-stream;base64,";' +
  `if(!wasmBinary)wasmBinary=(${decode})("${hex}");`);
// Written beside the script and renamed into place.
fs.writeFileSync(`${script}.part`, rewritten);
fs.renameSync(`${script}.part`, script);
