// The page's NEC-2 work in its worker (the page's own analysis module with
// nec2c compiled to WebAssembly as its runner) tells what gamma_tune tells:
// for the bare element, the check of the match as built and the refinement,
// of a straight element in free space and over ground and of the driven wire
// of a Yagi's base deck, the page's NEC-2 text is gamma_tune's own NEC-2
// section byte for byte, and a deck or field it cannot use gets gamma_tune's
// message. The refinement's progress comes run by run. A shunt-fed tower
// without R + jX gets the report of gamma_tune --json --nec-verify, NEC-2's
// base impedance and check of the shunt feed included, and the page's
// analysis shows that base.
//
//   node nec_analysis.mjs SITE GAMMA_TUNE FIXTURES
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import vm from 'node:vm';
import { differs } from './module.mjs';
import { startWorker } from './nec_worker.mjs';

const [site, tuneGiven, fixtures] = process.argv.slice(2);
const tunePath = resolve(tuneGiven);
const failures = [];

// The worker as the page makes it: the module's factory from its source.
const page = { self: {} };
vm.runInNewContext(readFileSync(join(site, 'gamma_web.js'), 'utf8'), page);
let progress = [];
const worker = startWorker(site, {
  prelude: 'var _scriptDir;\nvar createGammaMatch = ' + page.createGammaMatch.toString() + ';\n',
  onProgress: ({ done, most }) => progress.push([done, most]),
});

const DIPOLE = ['14.2', '25', '-10', '50', '1', '0.375', '6'];
const DIPOLE_CM = ['14.2', '25', '-10', '50', '2.54', '0.9525', '15.24'];
const YAGI = ['28', '25', '-10', '50', '0.5', '0.375', '4'];
const yagiDeck = readFileSync(join(fixtures, 'yagi28.nec'), 'latin1');
// gamma_tune's options of the design the answers give (R and X are NEC-2's).
const tuneDesign = (answers) => ['--frequency', answers[0], '--line', answers[3],
                                 '--element-diameter', answers[4], '--rod-diameter', answers[5],
                                 '--spacing', answers[6]];
const ASKS = { bare: [], verify: ['--nec-verify'], refine: ['--nec-refine'] };

// [what, answers, page fields, base deck, gamma_tune's options beyond the
// design and what is asked]
const CASES = [
  ['the 20 m dipole, bare', DIPOLE, { EL: '384.43', nec: 'bare' }, null, ['--element-length', '384.43']],
  ['the 20 m dipole, checked as designed', DIPOLE, { EL: '384.43', nec: 'verify' }, null,
   ['--element-length', '384.43']],
  ['the 20 m dipole, checked as built', DIPOLE, { EL: '384.43', L: '50', C: '75', nec: 'verify' },
   null, ['--element-length', '384.43', '--rod-length', '50', '--capacitance', '75']],
  ['the 20 m dipole, refined', DIPOLE, { EL: '384.43', nec: 'refine' }, null,
   ['--element-length', '384.43']],
  ['the 20 m dipole in centimetres over ground, checked', DIPOLE_CM,
   { unit: 'cm', EL: '976.45', H: '1016', nec: 'verify' }, null,
   ['--unit', 'cm', '--element-length', '976.45', '--height', '1016']],
  ['the Yagi driver from its base deck, refined', YAGI, { tag: '2', nec: 'refine' }, yagiDeck,
   ['--nec-base', 'yagi28.nec', '--driven-tag', '2']],
  ['an omega on the 20 m dipole, checked as built', DIPOLE,
   { match: 'omega', EL: '384.43', L: '40', C: '125', sC: '160', nec: 'verify' }, null,
   ['--element-length', '384.43', '--omega', '--rod-length', '40', '--capacitance', '125',
    '--shunt-capacitance', '160']],
  ['a T match on the 20 m dipole, checked and refined', DIPOLE,
   { match: 't', EL: '384.43', nec: 'refine' }, null, ['--element-length', '384.43', '--t-match']],
  ['a T match from a balanced line, checked as built', DIPOLE,
   { match: 't', balun: '1', EL: '384.43', L: '30', C: '120', nec: 'verify' }, null,
   ['--element-length', '384.43', '--t-match', '--balun', '1', '--rod-length', '30',
    '--capacitance', '120']],
  ['an omega on the 20 m dipole, its capacitors refined', DIPOLE,
   { match: 'omega', EL: '384.43', L: '40', nec: 'refine' }, null,
   ['--element-length', '384.43', '--omega', '--rod-length', '40']],
];

const settings = (fields) => Object.entries(fields).map(([k, v]) => `${k}=${v}`).join('\n');

async function pageAnswer(answers, fields, deck) {
  const reply = await worker.request({
    kind: 'analysis',
    args: [answers.join('\n'), settings(fields), deck === null ? '' : 'yagi28.nec', deck ?? ''],
  });
  if (reply.kind !== 'analysis') return { failed: reply.message ?? reply.kind };
  return JSON.parse(reply.json);
}

function tuneRun(args) {
  return spawnSync(tunePath, args, { cwd: fixtures, encoding: 'latin1' });
}

for (const [what, answers, fields, deck, args] of CASES) {
  progress = [];
  const got = await pageAnswer(answers, fields, deck);
  const tune = tuneRun([...tuneDesign(answers), ...args, ...ASKS[fields.nec]]);
  if (tune.status !== 0) {
    failures.push(`${what}: gamma_tune failed: ${tune.stderr}`);
    continue;
  }
  const section = tune.stdout.slice(tune.stdout.indexOf('\nNEC-2 model: '));
  if (got.text !== section) {
    failures.push(`${what}:\n  page:\n${got.text}\n  gamma_tune:\n${section}\n  (${got.summary ?? got.failed})`);
  }
  if (fields.nec === 'refine') {
    // The build to cut that gamma_tune's report opens with is the page's
    // too, in its summary: the same words and the same rod length.
    const opening = tune.stdout.split('\n\n')[1].split('\n');
    const rod = opening[1]?.trim().split(/\s+/).pop();
    if (!opening[0].startsWith('Build to cut and set: NEC-2\'s refined answer') ||
        !got.summary?.includes('Build to cut and set: NEC-2\'s refined answer') ||
        !got.summary.includes(`rod length ${rod} in`)) {
      failures.push(`${what}: the build to cut: page ${JSON.stringify(got.summary)}, ` +
                    `gamma_tune ${JSON.stringify(opening.slice(0, 2))}`);
    }
    const runs = got.nec?.refine?.runs ?? got.nec?.omega?.refine?.runs;
    const counted = progress.map(([done]) => done);
    if (progress.length !== runs || counted.some((done, i) => done !== i + 1) ||
        progress.some(([, most]) => most !== progress[0][1])) {
      failures.push(`${what}: progress ${JSON.stringify(progress)} for ${runs} runs`);
    }
  }
}

// What the page refuses, with gamma_tune's message where gamma_tune has one.
const REFUSALS = [
  ['no element', DIPOLE, { nec: 'bare' }, null, { EL: 'Give the element\'s length, or a base deck.' }],
  ['a length that is no number', DIPOLE, { EL: 'long', nec: 'bare' }, null, { EL: 'Not a number.' }],
  ['a height below the ground', DIPOLE, { EL: '384.43', H: '-5', nec: 'bare' }, null,
   { H: 'Must be above 0.' }],
  ['a deck without its tag', YAGI, { nec: 'bare' }, yagiDeck,
   { tag: 'Give the tag of the deck\'s driven wire.' }],
  ['a tag that is no whole number', YAGI, { tag: '2.5', nec: 'bare' }, yagiDeck,
   { tag: 'A tag is a whole number above 0.' }],
];
for (const [what, answers, fields, deck, problems] of REFUSALS) {
  const got = await pageAnswer(answers, fields, deck);
  if (JSON.stringify(got.problems) !== JSON.stringify(problems) || got.text !== '') {
    failures.push(`${what}: ${JSON.stringify(got)}`);
  }
}
const TUNE_REFUSALS = [
  ['a tag the deck does not have', YAGI, { tag: '7', nec: 'verify' }, yagiDeck,
   ['--nec-base', 'yagi28.nec', '--driven-tag', '7', '--nec-verify']],
  ['a deck that is not one', YAGI, { tag: '2', nec: 'verify' }, 'GW 1 x\n', null],
];
for (const [what, answers, fields, deck, args] of TUNE_REFUSALS) {
  const got = await pageAnswer(answers, fields, deck);
  if (got.text !== '' || got.nec !== null || got.summary === '') {
    failures.push(`${what}: ${JSON.stringify(got)}`);
    continue;
  }
  if (args === null) continue;
  const tune = tuneRun([...tuneDesign(answers), ...args]);
  if (tune.status === 0 || tune.stderr !== `gamma_tune: ${got.summary}\n`) {
    failures.push(`${what}: the page says ${JSON.stringify(got.summary)}, gamma_tune ` +
                  `${JSON.stringify(tune.stderr)}`);
  }
}

// The 135 ft tower on 160 m, over average ground and over 60 radials of a
// quarter wave, refined over the radials (over the ground alone its base of
// some 190 ohms is out of this close wire's reach): the page's report
// through its worker against gamma_tune's.
const TOWER = ['1.83', '', '', '50', '18', '1', '12'];
const TOWERS = [
  ['the tower over average ground', { match: 'tower', th: '1620', tcheck: 'yes' }, []],
  ['the tower over 60 radials', { match: 'tower', th: '1620', rad: '60', rlen: '1620',
                                   tcheck: 'yes' }, ['--radials', '60', '--radial-length', '1620']],
  ['the tower refined at 1500 W', { match: 'tower', th: '1620', rad: '60', rlen: '1620',
                                    tcheck: 'yes', trefine: 'yes', P: '1500' },
   ['--radials', '60', '--radial-length', '1620', '--nec-refine', '--power', '1500']],
];
for (const [what, fields, more] of TOWERS) {
  const texts = [TOWER.join('\n'), settings(fields)];
  progress = [];
  const report = await worker.request({ kind: 'page', args: ['report', ...texts] });
  const tune = tuneRun([...tuneDesign(TOWER), '--tower-height', '1620', ...more, '--nec-verify',
                        '--json']);
  if (report.kind !== 'page' || tune.status !== 0) {
    failures.push(`${what}: the page ${JSON.stringify(report)}, gamma_tune ${tune.status} ${tune.stderr}`);
    continue;
  }
  const expected = JSON.parse(tune.stdout);
  // nec2c here and the program print the same digits, but a reactance
  // cancelled to near zero by the refinement carries the solver's noise in
  // its last ones: a millionth of an ohm.
  const difference = differs(expected, JSON.parse(report.json), '', 1e-6);
  if (difference !== null) failures.push(`${what}: the page's report differs at ${difference}`);
  const runs = expected.tower.nec_refine?.runs;
  if (fields.trefine && (runs === undefined || progress.length !== runs)) {
    failures.push(`${what}: progress ${JSON.stringify(progress)} for ${runs} runs`);
  }
  const analysis = await worker.request({ kind: 'page', args: ['analysis', ...texts] });
  const shown = JSON.parse(analysis.json);
  const base = expected.tower.base_impedance;
  const baseText = `${base.r_ohm.toFixed(2)} ${base.x_ohm < 0 ? '' : '+'}${base.x_ohm.toFixed(2)}j (NEC-2`;
  if (!shown.match?.rows[0][1].startsWith(baseText) ||
      !shown.match.rows.some(([label]) => label === "NEC-2's SWR (against 50 ohms)")) {
    failures.push(`${what}: the page shows ${JSON.stringify(shown.match ?? shown.message)}`);
  }
}

for (const failure of failures) console.error(failure);
const total = CASES.length + REFUSALS.length + TUNE_REFUSALS.length + TOWERS.length;
console.log(`${total - failures.length} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
