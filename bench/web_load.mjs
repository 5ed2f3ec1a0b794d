// bench/web.sh's load: the page's first load to interactive in headless Chromium against a blank
// page with one button, both served by the same static server in this process, each load in a
// fresh browser context (an empty cache), which goes first alternating. Chromium inherits this
// process's core. Given CORE_DIR, a third page is timed alike: one that only instantiates the
// core and enables its button, the least that any page on this core takes. Given VISIT_FILE, a
// first visit of the page is made before the runs, waited for until its service worker is
// active (it fetches every file again when it installs), and each file the server sent meanwhile
// is written there, a line each: its name, how many times it was sent and its size in bytes.
// The page's modules may be NAME.js or NAME.mjs.
//   node bench/web_load.mjs PAGE_DIR BLANK_DIR RUNS [CORE_DIR [VISIT_FILE]]
// Prints one line a run: milliseconds from the page's navigation start until "Generate Icon
// Pack" is enabled with the WebAssembly module instantiated, the same for the blank page (which
// instantiates none), and then, for the page, when its document was made, when main.js and the
// last of its scripts had arrived, when its DOMContentLoaded came (its module scripts run
// before it), when sigilwork-core.wasm had arrived, and when the module's instantiation began
// and ended; last, with CORE_DIR, the core-only page's time to interactive.
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
const [pageDir, blankDir, runsText, coreDir, visitFile] = process.argv.slice(2);
const runs = Number(runsText);

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};
const roots = { page: pageDir, blank: blankDir, core: coreDir };
const sent = [];  // the files served, by path
const server = http.createServer((request, response) => {
  const [, site, ...rest] = new URL(request.url, 'http://localhost').pathname.split('/');
  const name = rest.join('/') || 'index.html';
  const file = roots[site] && path.join(roots[site], path.normalize(name));
  if (!file || !file.startsWith(roots[site]) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
  sent.push(file);
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;

// Run in the page before its own scripts: notes when a WebAssembly module is instantiated, and
// the first moment the button is enabled with that done (for the blank page, none is awaited).
function watchForInteractive(needsModule) {
  let instantiated = !needsModule;
  window.__marks = { document: performance.now() };
  // The whole document is watched until the button is there, then only the button, so that the
  // page's building of its editor is not slowed by the watching.
  let button = null;
  const observer = new MutationObserver(() => check());
  const check = () => {
    if (window.__interactive !== undefined) return;
    if (!button) {
      button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Generate Icon Pack') ?? null;
      if (!button) return;
      observer.disconnect();
      observer.observe(button, { attributes: true, attributeFilter: ['disabled'] });
    }
    if (instantiated && !button.disabled) window.__interactive = performance.now();
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      window.__marks.instantiating ??= performance.now();
      return original.apply(this, args).then((result) => {
        window.__marks.instantiated ??= performance.now();
        instantiated = true;
        check();
        return result;
      });
    };
  }
  observer.observe(document, { subtree: true, childList: true });
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
async function load(site) {
  const context = await browser.newContext();
  await context.addInitScript(watchForInteractive, site !== 'blank');
  const tab = await context.newPage();
  const problems = [];
  tab.on('pageerror', (error) => problems.push(error.message));
  await tab.goto(`${base}/${site}/`);
  try {
    await tab.waitForFunction(() => window.__interactive !== undefined, null, { timeout: 30000 });
  } catch {
    throw new Error(`the ${site} never became interactive${problems.length ? `: ${problems.join('; ')}` : ''}`);
  }
  const took = await tab.evaluate(() => {
    const resources = performance.getEntriesByType('resource');
    const arrived = (file) => resources.find((entry) => entry.name.endsWith(`/${file}`))?.responseEnd;
    const scripts = resources.filter((entry) => /\.m?js$/.test(entry.name)).map((entry) => entry.responseEnd);
    const marks = window.__marks;
    return [window.__interactive, marks.document, arrived('main.mjs'), Math.max(...scripts),
      performance.getEntriesByType('navigation')[0].domContentLoadedEventStart,
      arrived('sigilwork-core.wasm'), marks.instantiating, marks.instantiated];
  });
  await context.close();
  return took;
}

// A first visit as a visitor makes it: the page until its service worker is active, with what
// the server sent meanwhile.
async function firstVisit() {
  const context = await browser.newContext();
  const tab = await context.newPage();
  sent.length = 0;
  await tab.goto(`${base}/page/`);
  await tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const worker = registration.active;
    if (worker.state !== 'activated') {
      await new Promise((resolve) => worker.addEventListener('statechange', () => worker.state === 'activated' && resolve()));
    }
  });
  await context.close();
  const counts = new Map();
  for (const file of sent) counts.set(file, (counts.get(file) ?? 0) + 1);
  const lines = [...counts].map(([file, count]) => `${path.relative(pageDir, file)} ${count} ${fs.statSync(file).size}`);
  fs.writeFileSync(visitFile, `${lines.sort().join('\n')}\n`);
}

try {
  if (visitFile) await firstVisit();
  // One of each first, which starts the browser's own processes and caches.
  const sites = coreDir ? ['page', 'blank', 'core'] : ['page', 'blank'];
  for (const site of sites) await load(site);
  for (let run = 0; run < runs; ++run) {
    const took = {};
    for (const site of run % 2 === 0 ? sites : [...sites].reverse()) took[site] = await load(site);
    const [interactive, ...steps] = took.page;
    const line = [interactive, took.blank[0], ...steps, ...(coreDir ? [took.core[0]] : [])];
    console.log(line.map((ms) => (ms ?? NaN).toFixed(2)).join(' '));
  }
} finally {
  await browser.close();
  server.close();
}
