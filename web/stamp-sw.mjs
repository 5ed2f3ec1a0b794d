// Puts the build's file list and digest before the service worker in a built page's folder:
//   node web/stamp-sw.mjs FOLDER
// Every file beside sw.js is kept by it; the digest names the cache, so a build with any other
// byte gets a worker of its own and old builds' caches are dropped.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node stamp-sw.mjs FOLDER');
  process.exit(2);
}
const worker = path.join(folder, 'sw.js');
const kStamp = 'const SIGILWORK_BUILD = ';
const files = fs
  .readdirSync(folder, { withFileTypes: true })
  .filter((entry) => entry.isFile() && entry.name !== 'sw.js' && !entry.name.startsWith('.'))
  .map((entry) => entry.name)
  .sort();
const digest = createHash('sha256');
for (const name of files) {
  digest.update(`${name}\0`);
  digest.update(fs.readFileSync(path.join(folder, name)));
}
// A worker stamped before is stamped again, not twice.
const script = fs.readFileSync(worker, 'utf8').split('\n').filter((line) => !line.startsWith(kStamp)).join('\n');
digest.update(script);
const version = digest.digest('hex').slice(0, 16);
// After the strict directive, which holds only as the script's first statement.
const strict = script.match(/^(["'])use strict\1;\n/)?.[0] ?? '';
fs.writeFileSync(worker, `${strict}${kStamp}${JSON.stringify({ version, files })};\n${script.slice(strict.length)}`);
console.log(`stamped ${worker}: ${files.length} files, build ${version}`);
