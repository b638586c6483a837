// One design's time in the page's module against the native build, in the
// same run: the best mean of several rounds on each side, for the worked
// design (a match) and a design without a solution.
//
//   node design_time.mjs MODULE NATIVE_DESIGN_TIME [ROUNDS [CALLS]]
import { execFileSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { createRequire } from 'node:module';

const [modulePath, nativePath, roundsText = '15', callsText = '2000'] = process.argv.slice(2);
const rounds = Number(roundsText);
const calls = Number(callsText);

const DESIGNS = {
  'worked design': ['14.2', '25', '-10', '50', '0.5', '0.25', '3'],
  'no solution': ['14.2', '25', '-10', '500', '0.5', '0.25', '3'],
};

const require = createRequire(import.meta.url);
const module = await require(modulePath)();

function best(run) {
  let fastest = Infinity;
  for (let round = 0; round < rounds; ++round) {
    const start = performance.now();
    for (let call = 0; call < calls; ++call) run();
    fastest = Math.min(fastest, ((performance.now() - start) * 1e6) / calls);
  }
  return fastest;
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
  const page = best(() => {
    const p = module._malloc(size);
    module.stringToUTF8(text, p, size);
    JSON.parse(module.UTF8ToString(module._gm_design(p)));
    module._free(p);
  });
  module._free(pointer);
  const native = Number(execFileSync(nativePath, [String(rounds), String(calls), ...answers],
                                     { encoding: 'utf8' }));
  console.log(`${name}: native ${native.toFixed(0)}, module ${wasm.toFixed(0)} ` +
              `(ratio ${(wasm / native).toFixed(2)}), page call ${page.toFixed(0)} ` +
              `(ratio ${(page / native).toFixed(2)})`);
}
