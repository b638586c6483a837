// nec2c in the page's worker gives the nec2c program's answers: for a table
// of decks that gamma_tune writes (gamma matches on dipoles from 7 to 146
// MHz, on the driven element of a two-element Yagi's base deck, and on a
// dipole over ground) and for the base deck itself, the module's output
// text is the program's byte for byte, but for the three run times it
// prints (of this run on this machine). Where the two floating-point
// libraries differ in a last digit, the input impedances that gamma_tune's
// parser reads agree to 1e-9 of their size instead, and the test says so.
//
//   node nec2c_same_answers.mjs SITE GAMMA_TUNE NEC2C FIXTURES SCRATCH
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startWorker } from './nec_worker.mjs';

const [site, tunePath, nec2cPath, fixtures, scratch] = process.argv.slice(2);
mkdirSync(scratch, { recursive: true });
const worker = startWorker(site);
const failures = [];

const yagi = join(fixtures, 'yagi28.nec');
const design = (f, D, d, S) => ['--frequency', f, '--line', '50', '--element-diameter', D,
                                '--rod-diameter', d, '--spacing', S];
// [name, gamma_tune's arguments] for a gamma deck, or [name, null, deck file].
const DECKS = [
  ['dipole_7', [...design('7', '1', '0.5', '8'), '--element-length', '790']],
  ['dipole_14.2', [...design('14.2', '1', '0.375', '6'), '--element-length', '384.43']],
  ['dipole_28.5', [...design('28.5', '0.5', '0.375', '4'), '--element-length', '193']],
  ['dipole_50', [...design('50', '0.5', '0.25', '3'), '--element-length', '110']],
  ['dipole_146', [...design('146', '0.25', '0.125', '1.5'), '--element-length', '37.6']],
  ['yagi_28', [...design('28', '0.5', '0.375', '4'), '--nec-base', yagi, '--driven-tag', '2']],
  ['dipole_14.2_over_ground',
   [...design('14.2', '1', '0.375', '6'), '--element-length', '384.43', '--height', '400']],
  ['yagi_28_base', null, yagi],
];

// The run times nec2c prints are of the run, not of the model.
const RUN_TIMES = /(FILL: +|FACTOR: +|TOTAL RUN TIME: +)-?\d+( msec)/g;
const withoutTimes = (text) => text.replace(RUN_TIMES, '$1#$2');

// The input impedance of each source line, as gamma_tune reads it: the
// impedance columns of the rows under ANTENNA INPUT PARAMETERS.
function impedances(text) {
  const found = [];
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; ++i) {
    if (!lines[i].includes('ANTENNA INPUT PARAMETERS')) continue;
    for (let j = i + 1; j < lines.length; ++j) {
      const fields = lines[j].trim().split(/\s+/);
      if (fields.length >= 12 && /^\d+$/.test(fields[0]) && /^\d+$/.test(fields[1])) {
        found.push([Number(fields[6]), Number(fields[7])]);
        break;
      }
    }
  }
  return found;
}

let identical = 0;
for (const [name, args, deckFile] of DECKS) {
  const deckPath = deckFile ?? join(scratch, `${name}.nec`);
  if (args) {
    const made = spawnSync(tunePath, [...args, '--nec-deck', deckPath], { encoding: 'utf8' });
    if (made.status !== 0) {
      failures.push(`${name}: gamma_tune did not write the deck: ${made.stderr}`);
      continue;
    }
  }
  const deck = readFileSync(deckPath, 'latin1');
  // nec2c takes file names of at most 75 characters: it runs in the
  // scratch folder on a copy of the deck.
  writeFileSync(join(scratch, 'deck.nec'), deck, 'latin1');
  const native = spawnSync(nec2cPath, ['-i', 'deck.nec', '-o', `${name}.native.out`],
                           { cwd: scratch, encoding: 'utf8' });
  const outPath = join(scratch, `${name}.native.out`);
  if (native.status !== 0) {
    failures.push(`${name}: nec2c exited ${native.status}: ${native.stderr}`);
    continue;
  }
  const expected = readFileSync(outPath, 'latin1');
  const got = await worker.request({ kind: 'nec2c', deck });
  if (got.kind !== 'nec2c' || got.status !== 0) {
    failures.push(`${name}: the module's nec2c failed: ${JSON.stringify(got)}`);
    continue;
  }
  writeFileSync(join(scratch, `${name}.module.out`), got.output, 'latin1');
  if (withoutTimes(got.output) === withoutTimes(expected)) {
    ++identical;
    continue;
  }
  const want = impedances(expected);
  const have = impedances(got.output);
  const close = want.length > 0 && want.length === have.length && want.every(([r, x], i) => {
    const size = Math.hypot(r, x);
    return Math.abs(have[i][0] - r) <= 1e-9 * size && Math.abs(have[i][1] - x) <= 1e-9 * size;
  });
  if (close) {
    console.log(`${name}: the texts differ in a last digit; the impedances agree to 1e-9`);
  } else {
    failures.push(`${name}: the outputs differ (${name}.native.out, ${name}.module.out in ` +
                  `${scratch}); impedances ${JSON.stringify(want)} and ${JSON.stringify(have)}`);
  }
}

console.log(`${identical} of ${DECKS.length} outputs identical but for their run times`);
for (const failure of failures) console.error(failure);
console.log(`${DECKS.length - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
