// The site's index.html from the page's: its style sheet written into it,
// its scripts loaded by one script of its own, and its Content Security
// Policy given the SHA-256 of each script and style held in the page.
//
// Opened from disk, a page's 'self' is every file: address there is, so a
// policy of 'self' would let anything injected load any script or style on
// the disk. Hashes name the page's own: the style sheet held in the page,
// and the loader, which loads the page's scripts by name ('strict-dynamic'
// passes the loader's trust to the scripts it adds, and to the ones they
// add, such as gamma_nec.js; no script written into the page's markup
// runs). Images come only from the page's own blob: pictures.
//
//   node site_page.mjs PAGE_HTML STYLE_CSS SITE_HTML
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [pageHtml, styleCss, siteHtml] = process.argv.slice(2);

function fail(message) {
  console.error(`site_page.mjs: ${pageHtml}: ${message}`);
  process.exit(1);
}

function hash(text) {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

let html = readFileSync(pageHtml, 'utf8');
const css = readFileSync(styleCss, 'utf8');

const link = '<link rel="stylesheet" href="style.css">';
if (html.split(link).length !== 2) fail(`expected one ${link}`);
html = html.replace(link, () => `<style>\n${css}</style>`);

// The page's scripts in the order the page gives them, each added by the
// loader and run in that order (async false), as the page's own elements
// would be.
const scriptTag = /<script src="([\w.-]+)"><\/script>\n?/g;
const names = [...html.matchAll(scriptTag)].map((match) => match[1]);
if (names.length === 0) fail('no <script src="..."> to load');
const loader =
    `for (const name of ${JSON.stringify(names)}) {\n` +
    "  const script = document.createElement('script');\n" +
    '  script.src = name;\n' +
    '  script.async = false;\n' +
    '  document.body.appendChild(script);\n' +
    '}\n';
let placed = false;
html = html.replace(scriptTag, () => {
  if (placed) return '';
  placed = true;
  return `<script>\n${loader}</script>\n`;
});

// Every script and style the page now holds, hashed.
const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => hash(m[1]));
const styles = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => hash(m[1]));
if (/<script [^>]*>/.test(html)) fail('a script element with attributes the loader cannot hash');

const policy = [
  "default-src 'none'",
  `script-src ${scripts.join(' ')} 'strict-dynamic' 'wasm-unsafe-eval'`,
  // The module's workers are made from the page's own text as blob:
  // addresses.
  'worker-src blob:',
  `style-src ${styles.join(' ')}`,
  'img-src blob:',
  // The module's WebAssembly, inline in its script, is read back as a data:
  // address.
  'connect-src data:',
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');
const meta = /<meta http-equiv="Content-Security-Policy"\s+content="[^"]*">/;
if (!meta.test(html)) fail('no Content-Security-Policy meta element');
html = html.replace(meta, () => `<meta http-equiv="Content-Security-Policy"\n      content="${policy}">`);
writeFileSync(siteHtml, html);
