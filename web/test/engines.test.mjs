// The page's main paths in one engine, SIGILWORK_ENGINE (chromium, firefox or webkit), over the
// drivers of engines.mjs: pictures by the file chooser, a drop and Load all, transparency, both
// questions, the tool's packs to the byte from BMP and PNG, a pack opened and made again, a
// damaged picture's message, and the page offline after one visit.
//   scripts/build-web && SIGILWORK_ENGINE=firefox node --test web/test/engines.test.mjs
// See harness.mjs for the variables that name the page and the tool; SIGILWORK_FIREFOX and
// SIGILWORK_WEBKIT_DRIVER name the browsers (/usr/bin/firefox-esr, /usr/bin/WebKitWebDriver).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { damagedPngs, drawingsAsTool, fillsInNaturalOrder, pngsReadAsFarAsTheirRows, refusedPicture, sameAsTool, toolPack } from './checks.mjs';
import { packTable } from './fixtures.mjs';
import { formatsAgainstTool } from './formats.mjs';
import { packDifference, runTool, scratch, serve, tool, webDir } from './harness.mjs';
import * as user from './engines.mjs';

const engineName = process.env.SIGILWORK_ENGINE ?? 'chromium';
assert.ok(user.engines[engineName], `SIGILWORK_ENGINE is ${engineName}, not one of ${Object.keys(user.engines).join(', ')}`);

let server, engine, browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'index.html')), `no page in ${webDir}: run scripts/build-web`);
  assert.ok(fs.existsSync(tool), `no ${tool}: build it (scripts/run-tests does)`);
  server = await serve();
  engine = await user.engines[engineName]();
  browser = await engine.start();
});
after(async () => {
  if (browser?.version) console.log(`# ${engine.name} ${browser.version}`);
  try {
    await browser?.close();
  } finally {
    await server?.close();
  }
});

// A page of its own with fresh storage, that fails the test on any error the page does not
// catch.
// A browser whose driver cannot begin a session at all (WebKitWebDriver, now and then, on a busy
// machine) skips the test and says so: nothing of the page was tried.
async function withPage(t, run, url = server.url) {
  let page;
  try {
    page = await browser.newPage();
  } catch (error) {
    if (!error.giveUp) throw error;
    t.skip(`${engineName}: ${error.message}`);
    return;
  }
  try {
    await user.openPage(page, url);
    await page.evaluate(() => {
      window.sigilworkErrors = [];
      window.addEventListener('error', (event) => window.sigilworkErrors.push(String(event.message)));
      window.addEventListener('unhandledrejection', (event) => window.sigilworkErrors.push(String(event.reason)));
    });
    await run(page);
    assert.deepEqual(await page.evaluate(() => window.sigilworkErrors ?? []), [], 'errors the page did not catch');
  } finally {
    await page.close();
  }
}

describe(`the page in ${engineName}`, () => {

  // BMP and PNG through the file chooser, two slots' own transparency, both questions about the
  // missing pictures answered, and a name with an accent; then fitted, with a colour for all
  // but one slot with its own and one without.
  const table = packTable(scratch(after));
  for (const [index, kind] of [[0, 'large'], [1, 'small']]) {
    test(`${kind}: ${table[index].what}`, (t) => withPage(t, (page) => sameAsTool(page, kind, table[index].pack, user)));
  }

  test('Load all and a drop on a column fill the slots in natural name order, as --high-dir and --low-dir do', (t) =>
    fillsInNaturalOrder(t, (run) => withPage(t, run), user));

  test('a pack opened and generated again unchanged is the same pack', (t) =>
    withPage(t, async (page) => {
      const file = toolPack(t, 'category');
      await user.openPack(page, file);
      const again = await user.generate(page, { name: 'Opened' });
      assert.deepEqual(again.questions, []);
      assert.equal(again.fileName, 'Opened.pdb');
      assert.equal(packDifference(again.pack, fs.readFileSync(file)), 'same');
    }));

  // Refused from its first bytes, with no more of it read: made sparse, 1.5 GB.
  test('a sparse 1.5 GB file that begins with "BM" is refused by name as the tool refuses it', (t) =>
    withPage(t, async (page) => {
      const file = path.join(scratch(t), 'huge.bmp');
      fs.writeFileSync(file, 'BM');
      fs.truncateSync(file, 1.5e9);
      await user.setPicture(page, 3, 'high', file);
      const message = await user.alertText(page);
      const built = runTool(['build', '--kind', 'large', '-o', path.join(scratch(t), 'x.pdb'), '--high', '3=huge.bmp'], path.dirname(file));
      assert.equal(built.status, 1);
      assert.equal(message, user.normalise(built.stderr.replace(/^sigilwork-pack: /, '')));
    }));

  // In one page: this engine's own parser's messages are never shown.
  test('each hostile drawing is taken or refused as the tool does', (t) => withPage(t, (page) => drawingsAsTool(t, page, user)));
  test('a PNG is read no further than its rows, a piece at a time', (t) => withPage(t, (page) => pngsReadAsFarAsTheirRows(page)));
  for (const [what, extension, damage, toolsMessage] of damagedPngs) {
    test(`${what} is refused by name${toolsMessage ? " with the tool's message" : ''} and changes nothing`, (t) =>
      withPage(t, async (page) => {
        const message = await refusedPicture(t, page, user, { extension, damage, toolsMessage });
        t.diagnostic(`${engineName}: ${message}`);
      }));
  }

  // What the README claims: the formats whose packs are the tool's to the byte in every engine.
  // The others are measured and told, not held to a number: the browser decodes ICO and WebP
  // into a premultiplied store, which loses a see-through pixel's low bits, and draws drawings
  // with edges of its own.
  const kSameToTheByte = ['BMP', 'PNG', 'PNG with alpha', 'GIF', 'JPEG', 'ICO, opaque', 'WebP, lossless', 'SVG, edges on whole pixels'];
  test('opaque pictures of each format and PNG with alpha give the tool\'s pack to the byte', (t) =>
    withPage(t, async (page) => {
      const measured = await formatsAgainstTool(page, user);
      for (const { format, pixels, key } of measured) t.diagnostic(`${engineName}: ${format}: ${pixels === 0 ? 'the same' : `${pixels} pixels differ`}, key ${key}`);
      const differing = measured.filter(({ format, pixels, key }) => kSameToTheByte.includes(format) && (pixels !== 0 || key !== 'same'));
      assert.deepEqual(differing, []);
    }));

  // "Evil", U+202E and "gpj.exe" reads as "Evilexe.jpg": each engine would clean such a name its
  // own way, so the page downloads the name cleaned and says that one.
  test('a pack name with a right-to-left override is downloaded and named without it', (t) =>
    withPage(t, async (page) => {
      const made = await user.generate(page, { name: 'Evil\u202Egpj.exe' });
      assert.equal(made.fileName, 'Evilgpj.pdb');
      const message = await user.alertText(page);
      assert.ok(message.endsWith(' Evilgpj.pdb'), message);
    }));

  // A file of the build that the server no longer has: the install fails, and leaves no cache
  // that a later visit would take for a whole build.
  test('a service worker whose install fails leaves no cache behind', async (t) => {
    const dir = scratch(t);
    fs.cpSync(webDir, dir, { recursive: true });
    fs.rmSync(path.join(dir, 'icon-512.png'));
    const own = await serve(dir);
    try {
      await withPage(t, async (page) => {
        // Registered again here, so that the install is watched from its start.
        const outcome = await user.waitFor(page, () => {
          if (window.installTest === undefined) {
            window.installTest = null;
            navigator.serviceWorker.register('./sw.js').then((registration) => {
              const worker = registration.installing ?? registration.waiting ?? registration.active;
              const done = () => ['redundant', 'activated'].includes(worker.state);
              const finish = async () => (window.installTest = { state: worker.state, caches: await caches.keys() });
              if (done()) void finish();
              else worker.addEventListener('statechange', () => done() && void finish());
            }, (error) => (window.installTest = { error: String(error) }));
          }
          return window.installTest;
        }, { what: 'the service worker to install or fail' });
        assert.deepEqual(outcome, { state: 'redundant', caches: [] });
      }, own.url);
    } finally {
      await own.close();
    }
  });

  test('after one visit the page loads and makes packs with the server gone', async (t) => {
    const own = await serve();
    try {
      await withPage(t, async (page) => {
        await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
        await own.close();
        const asked = own.requests.length;
        await user.openPage(page, own.url);
        const pack = packTable(scratch(t))[0].pack;
        await sameAsTool(page, 'category', pack, user);
        assert.equal(own.requests.length, asked);
      }, own.url);
    } finally {
      await own.close();
    }
  });
});
