// What the browser tests stand on: a static server over build-web/, Debian's Chromium driven by
// playwright-core, the command-line tool, and packs compared as the page and the tool write them.
// SIGILWORK_WEB names the built page (build-web), SIGILWORK_PACK the tool
// (build-test/cli/sigilwork-pack), SIGILWORK_CHROMIUM the browser (/usr/bin/chromium).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { scratch as scratchIn, withToolEnvironment } from '../core/test/scratch.mjs';
import { serve as serveFolder } from '../serve.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.SIGILWORK_WEB ?? path.join(root, 'build-web');
export const tool = process.env.SIGILWORK_PACK ?? path.join(root, 'build-test/cli/sigilwork-pack');
const browserPath = process.env.SIGILWORK_CHROMIUM ?? '/usr/bin/chromium';

// The page's own static server (web/serve.mjs, as scripts/run-web serves it) on a free port of
// the loopback address. Every request is counted, so a test can tell that a reload was answered
// without it.
export async function serve(dir = webDir) {
  const server = await serveFolder(dir, 0);
  const requests = [];
  server.on('request', (request) => requests.push(request.url));
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    // Closed for good, kept-alive connections too, so that nothing more can reach it.
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        for (const socket of sockets) socket.destroy();
      }),
  };
}

// Debian's Chromium, headless; as root it runs only without its sandbox. It spells file names
// in its locale's character set, and names a download it cannot spell "download": it gets a
// UTF-8 locale whatever this process has, so that "Café Noir.pdb" stays "Café Noir.pdb".
export async function launch() {
  if (!fs.existsSync(browserPath)) {
    throw new Error(`no browser at ${browserPath}: install Debian's chromium (scripts/install-deps --web)`);
  }
  const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  // A home of its own, since Chromium makes its Downloads folder there; gone when it closes.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-browser-home-'));
  const env = { ...process.env, HOME: home, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
  // Nothing but this machine: every other address goes to a proxy on a port where nothing
  // listens.
  const proxy = { server: 'http://127.0.0.1:9', bypass: '127.0.0.1,localhost' };
  try {
    const browser = await chromium.launch({ executablePath: browserPath, headless: true, args, env, proxy });
    browser.on('disconnected', () => fs.rmSync(home, { recursive: true, force: true }));
    return browser;
  } catch (error) {
    fs.rmSync(home, { recursive: true, force: true });
    throw error;
  }
}

// A fresh scratch folder, removed when OWNER (t, or after() in a describe()) is done.
export const scratch = (owner) => scratchIn(owner, 'sigilwork-webtest-');

// `sigilwork-pack ARGS`: its exit status and what it printed.
// cwd: the folder it runs in, so that a file can be given by its name alone, as the page has it.
export function runTool(args, cwd = undefined) {
  const run = withToolEnvironment((env) => spawnSync(path.resolve(tool), args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], env }));
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// The questions that `build --yes` answered, in the order asked.
export function questionsAnswered(stderr) {
  return stderr
    .split(' yes (--yes)\n')
    .slice(0, -1)
    .map((text) => text.trim());
}

// The header's creation date, which each writer takes from its own clock.
export const kCreationDate = 36;
const kPalmEpochOffset = 2082844800;

export function creationDate(pack) {
  return Buffer.from(pack).readUInt32BE(kCreationDate) - kPalmEpochOffset;
}

// Two packs the same but for their creation dates: 'same', or where they first differ and in
// which part (the header, a record entry, record N).
export function packDifference(actual, expected) {
  const a = Buffer.from(actual), b = Buffer.from(expected);
  const dateless = (bytes) => {
    const copy = Buffer.from(bytes);
    if (copy.length >= kCreationDate + 4) copy.fill(0, kCreationDate, kCreationDate + 4);
    return copy;
  };
  const x = dateless(a), y = dateless(b);
  if (x.equals(y)) return 'same';
  let at = 0;
  while (at < x.length && at < y.length && x[at] === y[at]) ++at;
  return `${a.length} bytes against ${b.length}, first different byte at ${at} (${partAt(b, at)})`;
}

// The part of a sound pack that holds the byte at OFFSET.
export function partAt(pack, offset) {
  const bytes = Buffer.from(pack);
  if (offset < 78) return 'the header';
  if (bytes.length < 78) return 'past the end';
  const count = bytes.readUInt16BE(76);
  if (offset < 78 + 8 * count) return `record entry ${Math.floor((offset - 78) / 8)}`;
  const starts = recordStarts(bytes);
  let record = -1;
  for (let i = 0; i < starts.length && starts[i] <= offset; ++i) record = i;
  return record < 0 ? 'the gap before the records' : `record ${record}`;
}

export function recordStarts(pack) {
  const bytes = Buffer.from(pack);
  const count = bytes.readUInt16BE(76);
  return Array.from({ length: count }, (_, i) => bytes.readUInt32BE(78 + 8 * i));
}

// A pack's records as separate buffers, in order.
export function records(pack) {
  const bytes = Buffer.from(pack);
  const starts = recordStarts(bytes);
  return starts.map((start, i) => bytes.subarray(start, i + 1 < starts.length ? starts[i + 1] : bytes.length));
}
