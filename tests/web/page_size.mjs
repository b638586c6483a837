// The page's files together, each compressed as a static host serves it,
// stay under 600 KB: the three the page loads and gamma_nec.js, the NEC-2
// module it loads when NEC-2 is first asked for (--nec: it must be there).
//
//   node page_size.mjs SITE [--nec]
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const LIMIT = 600 * 1024;
const [site, nec] = process.argv.slice(2);
const files = readdirSync(site).sort();
let total = 0;
for (const name of files) {
  const bytes = readFileSync(join(site, name));
  const compressed = gzipSync(bytes, { level: 9 }).length;
  total += compressed;
  console.log(`${name}: ${bytes.length} bytes, ${compressed} compressed`);
}
// The style sheet is written into index.html.
const neededFiles = ['index.html', 'app.js', 'gamma_web.js'];
if (nec === '--nec') neededFiles.push('gamma_nec.js');
for (const needed of neededFiles) {
  if (!files.includes(needed)) {
    console.error(`${needed} is missing from ${site}`);
    process.exit(1);
  }
}
console.log(`total ${total} bytes compressed, limit ${LIMIT}`);
if (total >= LIMIT) process.exit(1);
