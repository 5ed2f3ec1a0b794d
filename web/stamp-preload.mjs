// Puts a modulepreload for every module of a built page's folder (sw.js, a classic script, aside)
// where index.html marks the place, so that the browser asks for all of them at once instead of
// learning each one from the module that imports it:
//   node web/stamp-preload.mjs FOLDER
import fs from 'node:fs';
import path from 'node:path';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node stamp-preload.mjs FOLDER');
  process.exit(2);
}
const kMark = '<!-- modulepreload -->';
const page = path.join(folder, 'index.html');
const html = fs.readFileSync(page, 'utf8');
if (!html.includes(kMark)) {
  console.error(`stamp-preload: ${page} has no ${kMark}`);
  process.exit(1);
}
// main.js first, as the page asks for it first; the rest by name.
const modules = fs
  .readdirSync(folder)
  .filter((name) => name.endsWith('.js') && name !== 'sw.js')
  .sort((a, b) => (a === 'main.js' ? -1 : b === 'main.js' ? 1 : a.localeCompare(b)));
const links = modules.map((name) => `<link rel="modulepreload" href="${name}">`).join('\n');
fs.writeFileSync(page, html.replace(kMark, links));
console.log(`stamped ${page}: ${modules.length} modules`);
