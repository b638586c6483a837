// The page reads each answer as the console reads a typed answer, and says
// which answers stop a design: a table of answer texts with the single each
// stores (as its bits) or the reason it gives none; then what the page
// reports for an incomplete design, its spacing bound and a refused spacing.
//
//   node page_answers.mjs MODULE
import { loadModule } from './module.mjs';

const page = await loadModule(process.argv[2]);
const failures = [];

const ANSWERS = [
  // A plain 1 and 2 are the two values the page tells from an empty answer
  // by reading twice.
  ['1', '3f800000'],
  ['2', '40000000'],
  ['-0', '80000000'],
  ['50 ohms', '42480000'],  // what follows the value is never read
  ['1,', '3f800000'],
  ['T', 'bf800000'],
  ['F', '00000000'],
  ['2*7', '40e00000'],
  ['(3,4)', '40400000'],
  ['1.00000005960464477539062500000001', '3f800000'],  // through the double nearest
  ['1e-46', '00000000'],
  ['', 'none'],
  ['   ', 'none'],
  [',', 'none'],
  ['/', 'none'],
  ['3*', 'none'],
  ['abc', 'malformed'],
  ['.', 'malformed'],
  ['1e39', 'too-large'],
];
for (const [text, expected] of ANSWERS) {
  // The record's first word after "answers" is the first answer as read.
  const read = page.digitsRecord([text, '1', '1', '1', '1', '1', '1']).split(' ')[1];
  if (read !== expected) failures.push(`answer ${JSON.stringify(text)}: ${read}, not ${expected}`);
  const status = page.design([text, '1', '1', '1', '1', '1', '1']).answers[0];
  const expectedStatus = /^[0-9a-f]{8}$/.test(expected) ? 'value' : expected;
  if (status !== expectedStatus) {
    failures.push(`answer ${JSON.stringify(text)}: status ${status}, not ${expectedStatus}`);
  }
}

const DESIGNS = [
  // [answers, members the page's design must have]
  [['', '', '', '', '0.5', '0.25', ''], { complete: false, bound: '  0.4', kind: null, report: '' }],
  [['14.2', '25', '-10', '50', '', '0.25', '3'], { complete: false, bound: null }],
  [['14.2', '25', '-10', '50', '0.25', '0.25', '3'], { bound: '  0.2', accepted: true }],
  // S equal to D/2 + d/2 is refused.
  [['14.2', '25', '-10', '50', '0.5', '0.25', '0.375'],
   { complete: true, accepted: false, kind: null, report: '' }],
  [['14.2', '25', '-10', '500', '0.5', '0.25', '3'],
   { kind: 'PeakBelowFeed', converged: null, largest: '   150.3615    ' }],
  [['14.2', '25', '-10', '50', '1', '-0.5', '1'],
   { accepted: true, fault: { function: 'log', kind: 'DOMAIN' }, report: '' }],
];
for (const [answers, expected] of DESIGNS) {
  const design = page.design(answers);
  for (const [member, value] of Object.entries(expected)) {
    if (JSON.stringify(design[member]) !== JSON.stringify(value)) {
      failures.push(`${answers.join(' ')}: ${member} ${JSON.stringify(design[member])}, ` +
                    `not ${JSON.stringify(value)}`);
    }
  }
}

if (failures.length > 0) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log(`${ANSWERS.length} answers and ${DESIGNS.length} designs read as expected`);
