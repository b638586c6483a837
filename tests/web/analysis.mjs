// gamma_tune's analysis in the page: the module writes the same JSON as the
// native build for a table of designs and settings (every section, every
// refusal), and its figures are gamma_tune's own for a build and a sweep
// from an analyzer file.
//
//   node analysis.mjs MODULE ANALYSIS_REFERENCE GAMMA_TUNE FIXTURES
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadModule } from './module.mjs';

const [modulePath, referencePath, tunePath, fixtures] = process.argv.slice(2);
const page = await loadModule(modulePath);
const failures = [];

const WORKED = ['14.2', '25', '-10', '50', '0.5', '0.25', '3'];
const WORKED_CM = ['14.2', '25', '-10', '50', '1.27', '0.635', '7.62'];
const HIGH_LINE = ['14.2', '25', '-10', '500', '0.5', '0.25', '3'];
// A 135 ft tower of 18 in face on 160 m fed by a 1 in gamma wire at 12 in.
const TOWER = ['1.83', '20', '5', '50', '18', '1', '12'];
const fixture = (name) => readFileSync(join(fixtures, name), 'latin1');
const ELEMENT = ['element_20m.s1p', fixture('element_20m.s1p')];
const CSV = ['antenna.csv', 'MHz,R,X\n14.0,20,-15\n14.2,25,-10\n14.4,31,-4\n'];
// An element whose impedance at 14.2 MHz is not the worked design's.
const FAR = ['far.csv', 'MHz,R,X\n14.0,55,-25\n14.2,59.31,-21.28\n14.4,63,-17\n'];
const settings = (pairs) => Object.entries(pairs).map(([key, value]) => `${key}=${value}`).join('\n');

// [what, answers, settings, [file name, file text]]
const CASES = [
  ['the worked design as designed', WORKED, {}],
  ['given rod and capacitor at 1500 W', WORKED, { L: '32', C: '140', P: '1500' }],
  ['lengths in centimetres', WORKED_CM, { unit: 'cm', L: '81.3', tube: '2.2' }],
  ['a PTFE capacitor', WORKED, { tube: '0.5', diel: 'ptfe', P: '1500' }],
  ['an air capacitor at 1500 W, warned', WORKED, { tube: '0.27', P: '1500' }],
  ['a polyethylene capacitor on its own rod', WORKED, { tube: '0.6', crod: '0.3', diel: 'polyethylene' }],
  ['a custom dielectric', WORKED, { tube: '0.5', diel: 'custom', er: '2.5' }],
  ['a custom dielectric without permittivity', WORKED, { tube: '0.5', diel: 'custom' }],
  ['a tube no wider than the rod', WORKED, { tube: '0.25' }],
  ['a correction from a reading', WORKED, { L: '32', C: '140', mr: '35', mx: '12' }],
  ['a correction with a coaxial capacitor', WORKED,
   { L: '31.67', C: '158.22', mr: '55.94', mx: '-3.24', tube: '0.5', diel: 'ptfe' }],
  ['answers the console reads past their number', ['14.2 MHz', '2.5e1', 'T', '50,', '0.5', '0.25', '3'],
   { L: '31.67', C: '158.22', mr: '35', mx: '12' }],
  ['a reading without the build', WORKED, { mr: '35', mx: '12' }],
  ['a reading with no resistance', WORKED, { L: '31.67', C: '158.22', mr: '0', mx: '12' }],
  ['half a reading', WORKED, { mr: '40' }],
  ['a reading no match can follow', WORKED, { L: '31.67', C: '158.22', mr: '200', mx: '150' }],
  ['a reading with an analyzer file', WORKED, { L: '31.67', C: '158.22', mr: '40', mx: '5' }, CSV],
  ['a design from the file alone', ['14.2', '', '', '50', '0.5', '0.25', '3'], {}, FAR],
  ['typed R + jX far from the file', WORKED, {}, FAR],
  ['a design frequency outside the file, R + jX given', ['13', '25', '-10', '50', '0.5', '0.25', '3'],
   { from: '14', to: '14.4', step: '0.1' }, CSV],
  ['a design frequency outside the file alone', ['13', '', '', '50', '0.5', '0.25', '3'],
   { from: '14', to: '14.4', step: '0.1' }, CSV],
  ['a sweep held at R + jX', WORKED, { from: '14', to: '14.35', step: '0.05' }],
  ['a sweep from a Touchstone file', WORKED, { P: '1500' }, ELEMENT],
  ['a sweep from a CSV file', WORKED, { from: '14', to: '14.4', step: '0.01' }, CSV],
  ['a match for the band and the tuning chart', WORKED,
   { L: '32', C: '140', bfrom: '14', bto: '14.35', chart: 'yes' }, ELEMENT],
  ['half a band', WORKED, { bfrom: '14' }],
  ['a band without the antenna across it', WORKED, { L: '32', C: '140', bfrom: '14', bto: '14.35' }],
  ['a reading through a named cable', WORKED,
   { L: '31.67', C: '158.22', mr: '55.94', mx: '-3.24', cable: 'RG-213', clen: '1181.1' }],
  ['a cable without its length', WORKED, { L: '31.67', C: '158.22', mr: '40', mx: '5', cable: 'RG-58' }],
  ['a sweep beyond the file', WORKED, { from: '13', to: '14.4', step: '0.1' }, CSV],
  ['a file that is not one', WORKED, {}, ['broken.s1p', '# MHz S RI R 50\n14.2 0.1\n']],
  ['a Touchstone 2.0 file named .ts', WORKED, {},
   ['element.ts', '[Version] 2.0\n# MHz Z RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 3\n' +
    '[Network Data]\n14.0 20 -15\n14.2 25 -10\n14.4 31 -4\n[End]\n']],
  ['a file of one frequency', WORKED, {}, ['one.csv', 'MHz,R,X\n14.2,25,-10\n']],
  ['a sweep of too many frequencies', WORKED, { from: '1', to: '1000', step: '0.001' }],
  ['a sweep missing its step', WORKED, { from: '14', to: '14.4' }],
  ['settings the page refuses', WORKED,
   { unit: 'ft', L: 'abc', C: '-1', P: '0', diel: 'glass', er: '0.5', tube: '1e39', mx: 'x' }],
  ['no match, nothing built', HIGH_LINE, {}],
  ['no match, as built', HIGH_LINE, { L: '20', C: '50', from: '14', to: '14.4', step: '0.1' }],
  ['an incomplete design', ['14.2', '', '-10', '50', '0.5', '0.25', '3'], {}],
  ['a refused spacing', ['14.2', '25', '-10', '50', '0.5', '0.25', '0.375'], {}],
  ['a math fault', ['14.2', '25', '-10', '50', '1', '-0.5', '1'], {}],
  ['an omega on a short rod', WORKED, { match: 'omega', L: '24' }],
  ['an omega read, the strap fixed', WORKED,
   { match: 'omega', L: '24', C: '200', sC: '100', mr: '45', mx: '5' }],
  ['an omega read without its shunt capacitor', WORKED,
   { match: 'omega', L: '24', C: '200', mr: '45', mx: '5' }],
  ['an omega whose reading no omega follows', WORKED,
   { match: 'omega', L: '24', C: '200', sC: '100', mr: '120', mx: '-60' }],
  ['an omega above its capacitor limit', WORKED, { match: 'omega', L: '20', climit: '250' }],
  ['an omega without its rod', WORKED, { match: 'omega' }],
  ['an omega on a rod too long', WORKED, { match: 'omega', L: '40' }],
  ['an omega with a coaxial capacitor', WORKED, { match: 'omega', L: '24', tube: '0.5' }],
  ['a T match from a balanced line', WORKED, { match: 't', balun: '1', mr: '55', mx: '5',
                                               L: '16', C: '300' }],
  ['a T match past its balun', WORKED, { match: 't' }],
  ['a tower with its base given', TOWER, { match: 'tower', th: '1620' }],
  ['a tower without its base', ['1.83', '', '', '50', '18', '1', '12'],
   { match: 'tower', th: '1620' }],
  ['a tower without its base beside a file', ['1.83', '', '', '50', '18', '1', '12'],
   { match: 'tower', th: '1620' }, CSV],
  ['a tower without its height', TOWER, { match: 'tower' }],
  ['a tower with radials of no length', TOWER, { match: 'tower', th: '1620', rad: '60' }],
  ['a tower too short for its strap', TOWER, { match: 'tower', th: '400' }],
  ['the settings of the matches the page refuses', WORKED,
   { match: 'delta', sC: '-1', climit: '0', balun: 'x', th: '0', rad: '2.5', rlen: '-3',
     tcheck: 'maybe' }],
  ['a match chosen keeps to its own settings', WORKED,
   { match: 'gamma', sC: '100', balun: '1', th: '1620', rad: '60' }],
];

// Seeded random sweeps and frequencies, written with 1 to 17 significant
// digits and in exponent form now and then: the module's shortest decimals
// of doubles and singles against the native library's.
let seed = 17;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const decimal = (value) => {
  const digits = 1 + Math.floor(random() * 17);
  return random() < 0.2 ? value.toExponential(digits - 1) : String(Number(value.toPrecision(digits)));
};
for (let i = 0; i < 2000; ++i) {
  const from = Math.exp(random() * Math.log(1e5)) * 0.01;
  const to = from * (1 + random());
  const answers = [decimal(from) + ' MHz', ...WORKED.slice(1)];
  CASES.push([`random sweep ${i}`, answers,
              { from: decimal(from), to: decimal(to), step: decimal((to - from) / 3) }]);
}

const request = CASES.map(([, answers, pairs, file = ['', '']]) =>
  [answers.join('\n'), settings(pairs), ...file].map((field) => field + '\0').join('')).join('');
const reference = spawnSync(referencePath, [], {
  input: Buffer.from(request, 'latin1'), maxBuffer: 64 * 1024 * 1024, timeout: 120000,
});
const native = reference.stdout.toString('latin1').split('\n');
if (reference.status !== 0 || native.length !== CASES.length + 1) {
  failures.push(`analysis_reference: status ${reference.status}, ${native.length - 1} answers`);
}
const analyses = new Map();
CASES.forEach(([what, answers, pairs, file = ['', '']], i) => {
  const text = page.analysisText(answers, settings(pairs), ...file);
  if (text !== native[i]) {
    failures.push(`${what}: the module and the native build differ\n  native ${native[i]}\n` +
                  `  module ${text}`);
  }
  try {
    analyses.set(what, JSON.parse(text));
  } catch (error) {
    failures.push(`${what}: not JSON (${error.message}): ${text}`);
  }
});

// What each case must show, so that the comparison covers every section.
const EXPECTED = [
  ['the worked design as designed', (a) => a.asBuilt && a.sensitivity && !a.coax && !a.sweep],
  ['lengths in centimetres', (a) => a.asBuilt.title.includes('rod length 81.30 cm (given)')],
  ['an air capacitor at 1500 W, warned', (a) => a.coax.notes.some((n) => n.startsWith('The margin is below'))],
  ['a PTFE capacitor', (a) => a.coax.title.endsWith('ptfe (er 2.1)') &&
    !a.coax.notes.some((note) => note.startsWith('The margin'))],
  ['a custom dielectric', (a) => a.coax.rows.some(([, value]) => value?.startsWith('unknown'))],
  ['a custom dielectric without permittivity', (a) => a.message.includes('permittivity')],
  ['a tube no wider than the rod', (a) => a.message.includes('larger than the rod')],
  ['a correction from a reading', (a) => a.correction.notes.length === 2 &&
    a.correction.notes[0].startsWith('Move the strap')],
  // As gamma_tune: the match as built on the antenna behind the reading
  // gives the reading itself, and the capacitor tube is sized for the
  // corrected capacitor.
  ['a correction with a coaxial capacitor', (a) => a.asBuilt.inputImpedance === '55.94 -3.24j' &&
    a.asBuilt.swr === '1.14' && a.coax.title.startsWith('Coaxial capacitor of 169.33 pF (corrected):')],
  ['a reading without the build', (a) => a.message.includes('needs its rod length and capacitor')],
  ['a reading with no resistance', (a) => a.message.includes('no resistance')],
  ['half a reading', (a) => a.message.includes('both')],
  ['a reading with an analyzer file', (a) => a.message.includes('use one')],
  ['a design from the file alone', (a) => a.asBuilt.rows[0][1] === '59.31 -21.28j' &&
    a.asBuilt.swr === '1.00' && a.warnings.length === 0],
  ['typed R + jX far from the file', (a) => a.warnings[0]?.includes('59.31 -21.28j')],
  ['a design frequency outside the file, R + jX given', (a) => a.asBuilt !== null &&
    a.warnings.some((w) => w.includes('antenna.csv'))],
  ['a design frequency outside the file alone', (a) => a.message.includes('lies outside antenna.csv')],
  ['answers the console reads past their number', (a) =>
    a.correction.title.endsWith(' at 14.2 MHz')],
  ['a sweep held at R + jX', (a) => a.sweep.points.length === 8 && a.sweep.swrPlot.includes('<svg')],
  ['a sweep from a Touchstone file', (a) => a.sweep.points.length === 201 &&
    a.sweep.rows[0][1] === 'from element_20m.s1p'],
  ['a sweep beyond the file', (a) => a.message.includes('reaches outside antenna.csv')],
  ['a file that is not one', (a) => a.message.includes('broken.s1p: line 2')],
  ['a match for the band and the tuning chart', (a) => a.bandMatch.table.length === 6 &&
    a.bandMatch.rows[1][0] === 'SWR 2:1 band, band' && a.tuningChart.grid.length === 7 &&
    a.bandMatch.notes.at(-1).startsWith('For the band: ') && a.tuningChart.svg.includes('<svg') &&
    a.tuningChart.rows[1][0] === 'Best'],
  ['half a band', (a) => a.message.includes('both ends')],
  ['a reading through a named cable', (a) => a.feedLine.title.startsWith('Feed line: 1181.1 in of RG-213') &&
    a.feedLine.rows[0][1] === '55.94 -3.24j' && a.correction !== null],
  ['a cable without its length', (a) => a.message.includes('cable and its length')],
  ['a Touchstone 2.0 file named .ts', (a) => a.sweep.points.length > 100],
  ['a file of one frequency', (a) => a.asBuilt !== null && a.sweep === null],
  ['a sweep of too many frequencies', (a) => a.message.includes('more than')],
  ['a sweep missing its step', (a) => a.message !== ''],
  ['settings the page refuses', (a) =>
    ['unit', 'L', 'C', 'P', 'diel', 'er', 'tube', 'mx'].every((key) => key in a.problems)],
  // A refusal names the page's fields, never gamma_tune's options, and
  // marks the fields it names.
  ['no match, nothing built', (a) =>
    a.message.endsWith('give the rod length as built and the series capacitor as built.') &&
    a.asBuilt === null && 'L' in a.problems && 'C' in a.problems],
  ['a band without the antenna across it', (a) => a.message.startsWith(
    'Not analysed: the band (band from and to) needs the antenna across the band: an analyzer ' +
    "file that holds the antenna's impedance, an analyzer file that holds readings, or ") &&
    !a.message.includes('--') && 'bfrom' in a.problems && 'bto' in a.problems],
  ['no match, as built', (a) => a.asBuilt !== null && a.sweep.points.length === 5],
  ['an incomplete design', (a) => a.message !== '' && a.sensitivity === null],
  ['a refused spacing', (a) => a.message !== '' && a.asBuilt === null],
  ['a math fault', (a) => a.message !== '' && a.asBuilt === null],
  ['an omega on a short rod', (a) => a.match.title.startsWith('Omega match: rod length 24.00 in') &&
    a.asBuilt.title.includes(`shunt capacitor ${a.match.rows[3][1]} pF (designed)`) &&
    a.sensitivity.table[2][0] === 'shunt' && a.correction === null],
  ['an omega read, the strap fixed', (a) => a.correction.rows.length === 3 &&
    a.correction.notes[1].startsWith('Set the shunt capacitor to ') &&
    a.asBuilt.inputImpedance === '45.00 +5.00j'],
  ['an omega read without its shunt capacitor', (a) => a.message.includes('shunt capacitor')],
  ['an omega whose reading no omega follows', (a) => a.correction.rows.length === 1 &&
    a.correction.notes.length === 1 && a.correction.notes[0].includes('too long for an omega')],
  ['an omega above its capacitor limit', (a) => a.match.notes.some((n) => n.includes('limit'))],
  ['an omega without its rod', (a) => a.message.includes('rod length as built')],
  ['an omega on a rod too long', (a) => a.message.startsWith('Not analysed: the omega: ') &&
    !a.message.includes('--') && 'match' in a.problems],
  ['an omega with a coaxial capacitor', (a) =>
    a.coax.title.startsWith(`Coaxial capacitor of ${a.match.rows[1][1]} pF:`) &&
    a.coax.rows.some(([label]) => label === 'Rod inside the tube (in)')],
  ['a T match from a balanced line', (a) =>
    a.match.title === 'T match, fed from a balanced line of 50 ohms' &&
    a.asBuilt.title.startsWith('As built: rod length 16.00 in each side (given)') &&
    !a.asBuilt.rows.some(([label]) => label.includes('balun')) &&
    a.correction.notes.every((n) => n.startsWith('On each side: '))],
  ['a T match past its balun', (a) => a.message.includes('use a balun of a ratio of at most')],
  ['a tower with its base given', (a) => a.match.title.startsWith('Tower: 1620.00 in high') &&
    a.match.rows[0][1] === '20.00 +5.00j (given)'],
  ['a tower without its base', (a) => a.message.includes('ask NEC-2 for the tower') &&
    a.asBuilt === null],
  ['a tower without its base beside a file', (a) => a.message.includes('ask NEC-2 for the tower')],
  ['a tower without its height', (a) => a.message.includes("tower's height")],
  ['a tower with radials of no length', (a) => a.message.includes('radials and their length')],
  ['a tower too short for its strap', (a) => a.message.includes('too short for a shunt feed')],
  ['the settings of the matches the page refuses', (a) =>
    ['match', 'sC', 'climit', 'balun', 'th', 'rad', 'rlen', 'tcheck'].every((key) => key in a.problems)],
  ['a match chosen keeps to its own settings', (a) => a.match === null && a.asBuilt !== null],
];
const holdsFor = (what, holds) => {
  try {
    return holds(analyses.get(what));
  } catch {
    return false;
  }
};
for (const [what, holds] of EXPECTED) {
  if (!holdsFor(what, holds)) {
    failures.push(`${what}: ${String(JSON.stringify(analyses.get(what))).slice(0, 600)}`);
  }
}

// The same build through gamma_tune: each figure the page shows under one
// of gamma_tune's labels has gamma_tune's digits.
const tune = spawnSync(tunePath, [
  '--frequency', '14.2', '--resistance', '25', '--reactance', '-10', '--line', '50',
  '--element-diameter', '0.5', '--rod-diameter', '0.25', '--spacing', '3', '--power', '1500',
  '--rod-length', '32', '--capacitance', '140', '--sweep', '13.9:14.5:0.003',
  '--antenna', join(fixtures, 'element_20m.s1p')], { encoding: 'utf8', timeout: 120000 });
const tuneLines = tune.stdout.split('\n');
const tuneRow = (label) => {
  const line = tuneLines.find((l) => l.startsWith('  ' + label + ' '));
  return line === undefined ? undefined : line.slice(label.length + 2).trim();
};
const built = page.analysisText(
    WORKED, settings({ L: '32', C: '140', P: '1500', from: '13.9', to: '14.5', step: '0.003' }),
    ...ELEMENT);
const shown = JSON.parse(built);
// The page's rows are gamma_tune's, a heading (a label alone) aside.
const valued = (rows) => rows.filter((row) => row.length === 2);
const rows = [...valued(shown.asBuilt.rows), ...shown.sweep.rows.slice(1)];
for (const [label, value] of rows) {
  const expected = tuneRow(label);
  if (expected !== value) failures.push(`${label}: page ${value}, gamma_tune ${expected}`);
}
const sensitivity = tuneLines.filter((l) => l.startsWith('  SWR  ')).map((l) => l.trim().split(/ +/).slice(1));
const swrRows = (a) => [a.sensitivity.table[1].slice(1), a.sensitivity.table[3].slice(1)];
const pageSensitivity = swrRows(shown);
if (tune.status !== 0 || JSON.stringify(sensitivity) !== JSON.stringify(pageSensitivity)) {
  failures.push(`sensitivity: page ${JSON.stringify(pageSensitivity)}, gamma_tune ` +
                `${JSON.stringify(sensitivity)} (status ${tune.status})`);
}

// Each relative of the gamma through gamma_tune: every row the page shows
// under gamma_tune's label has gamma_tune's digits, and each section's
// title is one of gamma_tune's lines.
const RELATIVES = [
  ['omega', WORKED, { match: 'omega', L: '24', C: '330', sC: '190' },
   ['--omega', '--rod-length', '24', '--capacitance', '330', '--shunt-capacitance', '190']],
  ['T match', ['14.2', '12', '-10', '50', '0.5', '0.25', '3'],
   { match: 't', L: '30', C: '300' }, ['--t-match', '--rod-length', '30', '--capacitance', '300']],
  ['shunt-fed tower', TOWER, { match: 'tower', th: '1620' }, ['--tower-height', '1620']],
];
for (const [what, answers, pairs, options] of RELATIVES) {
  const [f, r, x, z, D, d, S] = answers;
  const run = spawnSync(tunePath, ['--frequency', f, '--resistance', r, '--reactance', x, '--line',
                                   z, '--element-diameter', D, '--rod-diameter', d, '--spacing', S,
                                   ...options], { encoding: 'utf8', timeout: 120000 });
  const lines = run.stdout.split('\n');
  const row = (label) => {
    const line = lines.find((l) => l.startsWith('  ' + label + ' '));
    return line === undefined ? undefined : line.slice(label.length + 2).trim();
  };
  const a = JSON.parse(page.analysisText(answers, settings(pairs)));
  const shownRows = valued([...a.match.rows, ...a.asBuilt.rows]);
  for (const [label, value] of shownRows) {
    const expected = row(label);
    if (run.status !== 0 || expected !== value) {
      failures.push(`${what}, ${label}: page ${value}, gamma_tune ${expected} (status ${run.status})`);
    }
  }
  const swr = lines.filter((l) => l.startsWith('  SWR  ')).map((l) => l.trim().split(/ +/).slice(1));
  if (JSON.stringify(swr) !== JSON.stringify(swrRows(a))) {
    failures.push(`${what}: sensitivity ${JSON.stringify(a.sensitivity)}, gamma_tune ${JSON.stringify(swr)}`);
  }
  const heading = what === 'T match' ? lines[0].endsWith(a.match.title.replace('T match, ', ''))
                                     : lines.includes(a.match.title);
  if (!heading || !lines.includes(a.asBuilt.title)) {
    failures.push(`${what}: page ${a.match.title}, ${a.asBuilt.title}, gamma_tune ${lines[0]}`);
  }
}

if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log(`${CASES.length} analyses agree with the native build and with gamma_tune`);
