// The page's files together, each compressed as a static host serves it,
// stay under 400 KB.
//
//   node page_size.mjs SITE
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const LIMIT = 400 * 1024;
const site = process.argv[2];
const files = readdirSync(site).sort();
let total = 0;
for (const name of files) {
  const bytes = readFileSync(join(site, name));
  const compressed = gzipSync(bytes, { level: 9 }).length;
  total += compressed;
  console.log(`${name}: ${bytes.length} bytes, ${compressed} compressed`);
}
for (const needed of ['index.html', 'app.js', 'style.css', 'gamma_web.js']) {
  if (!files.includes(needed)) {
    console.error(`${needed} is missing from ${site}`);
    process.exit(1);
  }
}
console.log(`total ${total} bytes compressed, limit ${LIMIT}`);
if (total >= LIMIT) process.exit(1);
