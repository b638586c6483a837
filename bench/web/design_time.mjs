// One design's time in the page's module against the native build, in the
// same run: the best mean of several rounds on each side, for the worked
// design (a match) and a design without a solution. Then what one change of
// a field costs the page with the analysis beside the design: as built
// alone, and with a sweep of an analyzer file and its plot.
//
//   node design_time.mjs MODULE NATIVE_DESIGN_TIME ANALYZER_FILE [ROUNDS [CALLS]]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { createRequire } from 'node:module';

const [modulePath, nativePath, analyzerPath, roundsText = '15', callsText = '2000'] =
    process.argv.slice(2);
const rounds = Number(roundsText);
const calls = Number(callsText);

const DESIGNS = {
  'worked design': ['14.2', '25', '-10', '50', '0.5', '0.25', '3'],
  'no solution': ['14.2', '25', '-10', '500', '0.5', '0.25', '3'],
};

const require = createRequire(import.meta.url);
const module = await require(resolve(modulePath))();

function best(run, times = calls) {
  let fastest = Infinity;
  for (let round = 0; round < rounds; ++round) {
    const start = performance.now();
    for (let call = 0; call < times; ++call) run();
    fastest = Math.min(fastest, ((performance.now() - start) * 1e6) / times);
  }
  return fastest;
}

// The texts copied in, the call, the JSON read back: what the page pays.
function pageCall(fn, texts) {
  const pointers = texts.map((text) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    return pointer;
  });
  JSON.parse(module.UTF8ToString(fn(...pointers)));
  pointers.forEach((pointer) => module._free(pointer));
}

console.log(`best of ${rounds} rounds of ${calls} designs, nanoseconds per design`);
for (const [name, answers] of Object.entries(DESIGNS)) {
  const text = answers.join('\n');
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(text, pointer, size);
  // The module's own work: the same call the native figure times.
  const wasm = best(() => module._gm_design(pointer));
  // What the page pays per design: the text in, the call, the JSON out.
  const page = best(() => pageCall(module._gm_design, [text]));
  module._free(pointer);
  const native = Number(execFileSync(nativePath, [String(rounds), String(calls), ...answers],
                                     { encoding: 'utf8' }));
  console.log(`${name}: native ${native.toFixed(0)}, module ${wasm.toFixed(0)} ` +
              `(ratio ${(wasm / native).toFixed(2)}), page call ${page.toFixed(0)} ` +
              `(ratio ${(page / native).toFixed(2)})`);
}

// One change of a field: the design and the analysis, as the page makes them.
const worked = DESIGNS['worked design'].join('\n');
const file = [basename(analyzerPath), readFileSync(analyzerPath, 'latin1')];
const UPDATES = {
  'as built': ['L=32\nC=140\nP=1500', '', ''],
  'as built, coaxial capacitor and correction': ['L=32\nC=140\ntube=0.5\ndiel=ptfe\nmr=35\nmx=12', '', ''],
  'as built and a sweep of the file with its plot': ['L=32\nC=140', ...file],
};
const updateCalls = Math.max(1, Math.round(calls / 20));
for (const [name, [settings, fileName, fileText]] of Object.entries(UPDATES)) {
  // The page reads the file once, when it is given; each change after
  // analyses the file kept.
  if (fileName === '') {
    module._gm_clear_file();
  } else {
    const bytes = Buffer.from(fileText, 'latin1');
    const pointer = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, pointer);
    pageCall((name) => module._gm_load_file(name, pointer, bytes.length), [fileName]);
    module._free(pointer);
  }
  const time = best(() => {
    pageCall(module._gm_design, [worked]);
    pageCall(module._gm_analysis, [worked, settings]);
  }, updateCalls);
  console.log(`page update, ${name}: ${(time / 1e3).toFixed(1)} microseconds`);
}
