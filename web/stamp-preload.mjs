// Puts a modulepreload for every module that main.mjs imports, directly or not, where a built
// page's index.html marks the place, so that the browser asks for all of them at once instead
// of learning each one from the module that imports it:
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
// The modules main.mjs imports, and theirs, in the order found; one imported only by import()
// comes when it is asked for, and one that exports only types is never asked for.
function imported(name) {
  const text = fs.readFileSync(path.join(folder, name), 'utf8');
  return [...text.matchAll(/^\s*(?:import|export)\b[^'"();]*?\bfrom\s*['"]\.\/([^'"]+\.m?js)['"]|^\s*import\s*['"]\.\/([^'"]+\.m?js)['"]/gm)].map((match) => match[1] ?? match[2]);
}
const modules = ['main.mjs'];
for (let index = 0; index < modules.length; ++index) {
  for (const name of imported(modules[index])) if (!modules.includes(name)) modules.push(name);
}
const links = modules.map((name) => `<link rel="modulepreload" href="${name}">`).join('\n');
fs.writeFileSync(page, html.replace(kMark, links));
console.log(`stamped ${page}: ${modules.length} modules`);
