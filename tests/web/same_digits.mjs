// The WebAssembly module against the native build: 10,000 seeded random
// designs (realistic, no-solution, degenerate) give the same record, every
// answer read, bound, outcome and report value compared by its bits; and the
// module's report of a table of designs is the console program's own.
//
//   node same_digits.mjs MODULE DIGITS_REFERENCE GAMMA_MATCH
import { execFileSync, spawnSync } from 'node:child_process';
import { loadModule, consoleReport } from './module.mjs';

const [modulePath, referencePath, consolePath] = process.argv.slice(2);
const DESIGNS = 10000;
const SEED = 17;
const failures = [];

const page = await loadModule(modulePath);

const reference = execFileSync(referencePath, [String(DESIGNS), String(SEED)], {
  encoding: 'utf8',
  maxBuffer: 256 * 1024 * 1024,
});
const lines = reference.split('\n').filter((line) => line !== '');
if (lines.length !== DESIGNS) failures.push(`reference wrote ${lines.length} designs`);
const kinds = new Map();
for (const line of lines) {
  const fields = line.split('\t');
  const answers = fields.slice(0, 7);
  const native = fields[7];
  const wasm = page.digitsRecord(answers);
  const words = native.split(' ');
  let kind = words.find((word) =>
      ['Matched', 'PeakBelowFeed', 'NoSolutionInQuarterWave', 'refused', 'math'].includes(word))
      ?? 'unread';
  if (kind === 'Matched' && words.includes('unconverged')) kind = 'unconverged';
  kinds.set(kind, (kinds.get(kind) ?? 0) + 1);
  if (wasm !== native && failures.length < 10) {
    failures.push(`answers ${JSON.stringify(answers)}\n  native ${native}\n  wasm   ${wasm}`);
  }
}
console.log('designs by outcome:', Object.fromEntries(kinds));
// The mix must reach every outcome, or the comparison proves less than it says.
const OUTCOMES = ['Matched', 'unconverged', 'PeakBelowFeed', 'NoSolutionInQuarterWave', 'refused',
                  'math', 'unread'];
for (const kind of OUTCOMES) {
  if (!kinds.has(kind)) failures.push(`no design ended as ${kind}`);
}

// The console program's report for one design of each report variant.
const CONSOLE_DESIGNS = [
  ['14.2', '25', '-10', '50', '0.5', '0.25', '3'],     // the worked design
  ['14.2', '25', '-10', '500', '0.5', '0.25', '3'],    // resistance peak below the line
  ['14.2', '25', '-10', '50', '0', '0', '3'],          // no match within a quarter wave
  ['7.1', '0.5', '30', '75', '1.5', '0.5', '1.01'],    // a rod close to the element
  ['7', '0.0008', '-72', '105', '0.16476467', '0.09252', '0.51816627'],  // did not converge
  ['144', '12.5', '-3.2', '50', '0.375', '0.1875', '2.125'],
];
const consoleRun = (answers) => spawnSync(consolePath, [], {
  input: answers.join('\n') + '\nN\n',
  encoding: 'latin1',
  timeout: 60000,
});
for (const answers of CONSOLE_DESIGNS) {
  const expected = consoleReport(consoleRun(answers).stdout);
  const shown = page.design(answers).report;
  if (expected === null || shown !== expected) {
    failures.push(`report of ${answers.join(' ')}\n  console ${JSON.stringify(expected)}\n` +
                  `  page    ${JSON.stringify(shown)}`);
  }
}
// A negative rod diameter: the console stops on the refused logarithm, the
// page names the same function and kind.
const MATH_FAULT = ['14.2', '25', '-10', '50', '1', '-0.5', '1'];
const faultRun = consoleRun(MATH_FAULT);
const fault = page.design(MATH_FAULT).fault;
if (faultRun.status !== 3 || fault === null ||
    !faultRun.stderr.includes(`- ${fault.function}: ${fault.kind} error`)) {
  failures.push(`math fault: console status ${faultRun.status} ${JSON.stringify(faultRun.stderr)}, ` +
                `page ${JSON.stringify(fault)}`);
}

if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log(`${lines.length} designs, ${CONSOLE_DESIGNS.length} console reports and a math fault agree`);
