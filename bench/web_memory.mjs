// The page's memory over big pictures: the resident memory of its renderer process in headless
// Chromium when the page is ready, then after each of LOADS loads of thirty PNGs of 2048 x 2048
// (Load all of fifteen for each density), each measured once the page has settled and a
// second has passed. Chromium inherits this process's core.
//   node bench/web_memory.mjs [--check] PAGE_DIR RUNS [LOADS]
// Prints one line a run: the megabytes at ready, then after each load; then the last load's
// ratios to ready (goal: at most 1.5) and to the first load (goal: at most 1), the median of
// the runs with their p10-p90, PASS or MISS. With --check it exits 1 on a MISS.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from '../web/core/test/pictures.mjs';
import { serve } from '../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
const check = process.argv[2] === '--check';
const [pageDir, runsText, loadsText = '3'] = process.argv.slice(check ? 3 : 2);
const runs = Number(runsText), loads = Number(loadsText);

// Served as scripts/run-web serves it, the page's own policy and headers with it.
const server = await serve(pageDir, 0);
const url = `http://127.0.0.1:${server.address().port}/`;

// A PNG of a smooth picture with a soft disc of alpha: small files, large pictures.
function png(size, seed) {
  const data = new Uint8ClampedArray(size * size * 4);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const at = (y * size + x) * 4;
      const d = Math.hypot(x - size / 2, y - size / 2) / (size / 2);
      data[at] = (x + seed * 17) & 0xff;
      data[at + 1] = (y + seed * 31) & 0xff;
      data[at + 2] = (x + y) & 0xff;
      data[at + 3] = d < 0.9 ? 255 : Math.max(0, Math.round(255 * (1 - (d - 0.9) * 10)));
    }
  }
  return encodePng({ width: size, height: size, data });
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-memory-'));
const files = { high: [], low: [] };
for (let slot = 1; slot <= 15; ++slot) {
  for (const density of ['high', 'low']) {
    const file = path.join(dir, `${density}${String(slot).padStart(2, '0')}.png`);
    fs.writeFileSync(file, png(2048, slot + (density === 'low' ? 50 : 0)));
    files[density].push(file);
  }
}

// The renderer processes among this process's descendants: the largest one's resident memory.
function rendererMegabytes() {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === process.pid) return true;
    return false;
  };
  let most = 0;
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) most = Math.max(most, Number(rss[1]) / 1024);
    } catch {}
  }
  return most;
}

const settle = async (page) => {
  await page.waitForFunction(() => !document.body.dataset.busy, null, { timeout: 300000 });
  await page.waitForTimeout(1000);
};

const measured = [];
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-memory-home-'));
try {
  for (let run = 0; run < runs; ++run) {
    const browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
      env: { ...process.env, HOME: home },
    });
    try {
      const context = await browser.newContext({ serviceWorkers: 'block' });
      const page = await context.newPage();
      await page.goto(url);
      await page.locator('#generate:enabled').waitFor({ timeout: 60000 });
      await settle(page);
      const figures = [rendererMegabytes()];
      for (let load = 0; load < loads; ++load) {
        for (const density of ['high', 'low']) {
          await page.getByLabel(`Load all ${density}-density pictures`, { exact: true }).setInputFiles(files[density]);
          await settle(page);
        }
        figures.push(rendererMegabytes());
      }
      console.log(figures.map((mb) => mb.toFixed(1)).join(' '));
      measured.push(figures);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(home, { recursive: true, force: true });
}

// The median and p10-p90 of a column, as bench/goals.sh gives them.
function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.max(0, Math.round(q * (sorted.length - 1))))];
  return { median: at(0.5), text: `${at(0.5).toFixed(2)} (${at(0.1).toFixed(2)}-${at(0.9).toFixed(2)})` };
}
let missed = false;
for (const [what, ratios, goal] of [
  ['the last load / ready', measured.map((f) => f[f.length - 1] / f[0]), 1.5],
  ['the last load / the first load', measured.map((f) => f[f.length - 1] / f[1]), 1],
]) {
  const { median, text } = spread(ratios);
  const verdict = median <= goal ? 'PASS' : 'MISS';
  missed ||= verdict === 'MISS';
  console.log(`${what}: ${text}, goal at most ${goal}: ${verdict}`);
}
if (check && missed) process.exitCode = 1;
