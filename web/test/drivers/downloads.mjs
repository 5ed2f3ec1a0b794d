// A download read from the folder a browser saves it into: the first finished file there, taken
// out of the folder. Browsers write a download under a name of their own (.part) and rename it
// once it is complete.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const unfinished = /\.(part|crdownload|download)$/;

export async function takeDownload(dir, timeout = 30000) {
  for (const end = Date.now() + timeout; Date.now() < end; await sleep(50)) {
    const names = fs.existsSync(dir) ? fs.readdirSync(dir) : [];
    // A finished file whose partial one has gone too.
    const done = names.filter((name) => !unfinished.test(name) && !names.some((other) => other !== name && other.startsWith(name) && unfinished.test(other)));
    if (done.length === 0) continue;
    const file = path.join(dir, done[0]);
    // A browser may make the file empty before it writes it; no pack is empty. Firefox may
    // rename a file of a name of its own between the listing and the reading: it is read again
    // under its new name.
    let bytes;
    try {
      bytes = fs.readFileSync(file);
    } catch (error) {
      if (error.code === 'ENOENT') continue;
      throw error;
    }
    if (bytes.length === 0) continue;
    fs.rmSync(file, { force: true });
    return { fileName: done[0], bytes };
  }
  return null;
}
