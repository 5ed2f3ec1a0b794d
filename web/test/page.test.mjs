// The page in headless Chromium, worked as a person works it, against `sigilwork-pack`: the same
// packs to the byte, packs opened and generated again, undo and redo, the preview following the
// slots, leaving with changes, damaged files refused, the page offline, the keyboard and
// axe-core's verdict.
//   scripts/build-web && node --test web/test/page.test.mjs
// See harness.mjs for the variables that name the page, the tool and the browser.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { randomPicture } from '../core/test/pictures.mjs';
import { damagedPngs, drawingsAsTool, fillsInNaturalOrder, pngsReadAsFarAsTheirRows, refusedPicture, sameAsTool, toolPack } from './checks.mjs';
import { buildOnPage, buildWithTool, golden, packTable, writePng } from './fixtures.mjs';
import { launch, packDifference, records, root, runTool, scratch, serve, tool, webDir } from './harness.mjs';
import * as user from './user.mjs';

const kinds = ['large', 'small', 'category'];

let server, browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'index.html')), `no page in ${webDir}: run scripts/build-web`);
  assert.ok(fs.existsSync(tool), `no ${tool}: build it (scripts/run-tests does)`);
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A page of its own, in a context of its own (its own service worker and storage), that fails
// the test on any error the page throws and does not catch, and on anything its
// Content-Security-Policy refused.
async function withPage(run, { viewport = { width: 1366, height: 768 } } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  context.setDefaultTimeout(30000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // A drawing read by DOMParser takes the page's policy, and Chromium notes each style of it that
  // it leaves unapplied there; the drawing is drawn from an image of its own, where its styles
  // hold. That the page itself has no inline style, web/tools.test.mjs checks.
  page.on('console', (message) => {
    const text = message.text();
    if (/Content Security Policy/i.test(text) && !/^Applying inline style violates/.test(text)) errors.push(text);
  });
  try {
    await user.openPage(page, server.url);
    await run(page);
    assert.deepEqual(errors, [], 'errors the page did not catch, and what its policy refused');
  } finally {
    await context.close();
  }
}

describe('byte identity with sigilwork-pack build', () => {
  const table = packTable(scratch(after));
  for (const { what, pack } of table) {
    for (const kind of kinds) {
      test(`${kind}: ${what}`, () => withPage((page) => sameAsTool(page, kind, pack, user)));
    }
  }

  test('Load all and a drop on a column fill the slots in natural name order, as --high-dir and --low-dir do', (t) =>
    fillsInNaturalOrder(t, withPage, user));

  test('pictures dropped onto their slots or pasted into them make the pack the inputs make', async () => {
    const pack = table[0].pack;
    const expected = buildWithTool('small', pack);
    await withPage(async (page) => {
      await user.chooseKind(page, 'small');
      for (const density of ['high', 'low']) {
        for (const [slot, file] of Object.entries(pack[density])) {
          if (slot % 2) await user.dropFiles(page, user.slotBox(page, slot, density), [file]);
          else await user.pastePicture(page, slot, density, file);
        }
      }
      for (const [slot, colour] of Object.entries(pack.transparent)) await user.setTransparency(page, slot, colour);
      const made = await user.generate(page, { name: pack.name });
      assert.equal(packDifference(made.pack, expected.pack), 'same');
    });
  });
});

describe('a pack opened and generated again', () => {
  for (const kind of kinds) {
    test(`${kind}: unchanged it is the same pack; with slot 3 changed only slot 3's record differs`, (t) =>
      withPage(async (page) => {
        const file = toolPack(t, kind);
        const original = fs.readFileSync(file);
        await user.openPack(page, file);
        const again = await user.generate(page, { name: 'Opened' });
        assert.deepEqual(again.questions, []);
        assert.equal(again.fileName, 'Opened.pdb');
        assert.equal(packDifference(again.pack, original), 'same');

        const replacement = writePng(scratch(t), 'new.png', randomPicture(44, 44, 999));
        await user.setPicture(page, 3, 'high', replacement);
        const changed = await user.generate(page, { name: 'Opened' });
        const before = records(original), now = records(changed.pack);
        assert.equal(now.length, before.length);
        const differing = now.flatMap((record, i) => (record.equals(before[i]) ? [] : [i]));
        assert.deepEqual(differing, [2]);
        // The header is the same but for its date.
        assert.equal(packDifference(changed.pack.subarray(0, 78), original.subarray(0, 78)), 'same');
      }));
  }

  test('Ctrl+Z takes a change back and Ctrl+Y and Ctrl+Shift+Z make it again', (t) =>
    withPage(async (page) => {
      const file = toolPack(t, 'small');
      await user.openPack(page, file);
      await user.setPicture(page, 3, 'high', writePng(scratch(t), 'new.png', randomPicture(30, 18, 5)));
      const changed = await user.generate(page, { name: 'Opened' });
      for (const [keys, expected] of [['Control+z', fs.readFileSync(file)], ['Control+y', changed.pack],
        ['Control+z', fs.readFileSync(file)], ['Control+Shift+z', changed.pack]]) {
        await page.locator('body').press(keys);
        await user.settled(page);
        const made = await user.generate(page, { name: 'Opened' });
        assert.equal(packDifference(made.pack, expected), 'same', keys);
      }
    }));

  test('a pack and a picture dropped together onto a slot are refused with one message', (t) =>
    withPage(async (page) => {
      await user.setPicture(page, 2, 'high', writePng(scratch(t), 'kept.png', randomPicture(44, 44, 8)));
      const before = await user.generate(page, { name: 'Mixed' });
      const pack = toolPack(t, 'small');
      const picture = writePng(scratch(t), 'dropped.png', randomPicture(44, 44, 9));
      await user.dropFiles(page, user.slotBox(page, 2, 'high'), [pack, picture]);
      assert.match(await user.alertText(page), /cannot be dropped together/);
      const checked = page.getByRole('radio', { name: user.kKindNames.large, exact: true });
      assert.equal(await checked.isChecked(), true, 'the editor dropped on is still shown');
      const afterwards = await user.generate(page, { name: 'Mixed' });
      assert.equal(packDifference(afterwards.pack, before.pack), 'same', 'nothing was taken');
    }));

  test('a pack dropped anywhere on the page opens', (t) =>
    withPage(async (page) => {
      const file = toolPack(t, 'category');
      await user.dropFiles(page, page.locator('body'), [file]);
      const again = await user.generate(page, { name: 'Opened' });
      assert.equal(packDifference(again.pack, fs.readFileSync(file)), 'same');
    }));
});

// Each control reaches the document's operation, and what the document says is shown: the
// pack the page makes afterwards is the tool's of the same pictures.
// Bytes as a file of the scratch folder, by name.
function writeBytes(dir, name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, Buffer.from(bytes));
  return file;
}

describe("the editor's wiring", () => {
  // The tool's pack of the large kind named Wired, of slot=file pairs for each density.
  function toolsPack(t, { high = {}, low = {} }) {
    const out = path.join(scratch(t), 'Wired.pdb');
    const args = ['build', '--kind', 'large', '--yes', '-o', out];
    for (const [slot, file] of Object.entries(high)) args.push('--high', `${slot}=${file}`);
    for (const [slot, file] of Object.entries(low)) args.push('--low', `${slot}=${file}`);
    const built = runTool(args);
    assert.equal(built.status, 0, built.stderr);
    return fs.readFileSync(out);
  }

  async function sameAsToolsPack(page, expected) {
    const made = await user.generate(page, { name: 'Wired' });
    assert.equal(packDifference(made.pack, expected), 'same');
  }

  // The tool's extract writes the same PNG: Copy, then loading what the clipboard holds into
  // another slot, makes the slot the picture made. A browser without image clipboards says why.
  test('Copy in the picture menu puts the exact picture on the clipboard, or says why it cannot', (t) =>
    withPage(async (page) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(server.url).origin });
      const dir = scratch(t);
      const picture = writePng(dir, 'copied.png', randomPicture(44, 44, 11));
      await user.setPicture(page, 1, 'high', picture);
      const menu = async (slot) => {
        await page.getByLabel(`Slot ${slot} high-density picture`).focus();
        await page.keyboard.press('Shift+F10');
        return page.getByRole('menuitem', { name: 'Copy' });
      };
      await (await menu(1)).click();
      await user.settled(page);
      const copied = await page.evaluate(async () => {
        const [item] = await navigator.clipboard.read();
        return [...new Uint8Array(await (await item.getType('image/png')).arrayBuffer())];
      });
      await user.setPicture(page, 2, 'high', writeBytes(dir, 'pasted.png', copied));
      await sameAsToolsPack(page, toolsPack(t, { high: { 1: picture, 2: picture } }));
      assert.equal(await (await menu(2)).isEnabled(), true);
      await page.keyboard.press('Escape');
      await page.evaluate(() => delete window.ClipboardItem);
      const refused = await menu(2);
      assert.equal(await refused.isDisabled(), true);
      assert.match((await refused.getAttribute('title')) ?? '', /does not let a page put pictures on the clipboard/);
    }));

  test('a Load all with a damaged file in the middle names it and leaves the later slots as they were', (t) =>
    withPage(async (page) => {
      const dir = scratch(t);
      const earlier = [1, 2, 3, 4].map((slot) => writePng(dir, `old${slot}.png`, randomPicture(44, 44, 10 + slot)));
      await user.loadAll(page, 'high', earlier);
      const first = writePng(dir, 'new1.png', randomPicture(44, 44, 21));
      const damaged = path.join(dir, 'new2.png');
      fs.writeFileSync(damaged, fs.readFileSync(path.join(golden, 'high/01-edges.png')).subarray(0, 60));
      const later = writePng(dir, 'new3.png', randomPicture(44, 44, 23));
      await user.loadAll(page, 'high', [later, damaged, first]);
      const message = await user.alertText(page);
      assert.match(message, /new2\.png/);
      assert.match(message, /Not loaded: new2\.png, new3\.png/);
      await sameAsToolsPack(page, toolsPack(t, { high: { 1: first, 2: earlier[1], 3: earlier[2], 4: earlier[3] } }));
    }));

  test('a series past a damaged file goes on and tells of the files beyond slot 15', (t) =>
    withPage(async (page) => {
      const dir = scratch(t);
      const files = ['a', 'b', 'c', 'd'].map((name, at) => writePng(dir, `${name}.png`, randomPicture(22, 22, 30 + at)));
      fs.writeFileSync(files[1], Buffer.from(randomPicture(30, 30, 7).data));
      await user.dropFiles(page, user.slotBox(page, 13, 'low'), files);
      const message = await user.alertText(page);
      assert.match(message, /b\.png/);
      assert.match(message, /take only the first 3 of the 4 files\. The last file was not loaded\./);
      await sameAsToolsPack(page, toolsPack(t, { low: { 13: files[0], 15: files[2] } }));
    }));

  test('Cancel on a missing-picture question gives no download, even late', (t) =>
    withPage(async (page) => {
      await user.setPicture(page, 1, 'high', writePng(scratch(t), 'one.png', randomPicture(44, 44, 3)));
      const downloads = [];
      page.on('download', (download) => downloads.push(download));
      await page.getByLabel('Pack name', { exact: true }).fill('Cancelled');
      await page.getByRole('button', { name: 'Generate Icon Pack', exact: true }).click();
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      await dialog.getByRole('button', { name: 'Cancel', exact: true }).click();
      await dialog.waitFor({ state: 'hidden' });
      await user.settled(page);
      // A download the page starts late would have begun by now.
      await page.waitForTimeout(750);
      assert.deepEqual(downloads, []);
      assert.equal(await page.getByRole('dialog').count(), 0);
    }));

  test('making missing pictures reports only the pictures it made', (t) =>
    withPage(async (page) => {
      const dir = scratch(t);
      await user.setPicture(page, 1, 'high', writePng(dir, 'h1.png', randomPicture(44, 44, 1)));
      await user.setPicture(page, 2, 'low', writePng(dir, 'l2.png', randomPicture(22, 22, 2)));
      await user.setPicture(page, 3, 'high', writePng(dir, 'h3.png', randomPicture(44, 44, 3)));
      await user.setPicture(page, 3, 'low', writePng(dir, 'l3.png', randomPicture(22, 22, 4)));
      await user.makeMissing(page);
      assert.equal(await user.alertText(page), '2 missing pictures made from their partners');
      await user.makeMissing(page);
      assert.equal(await user.alertText(page), 'No missing picture has a partner to be made from');
    }));

  test('a ticked box asks for a colour from the one chosen last; Cancel leaves it unticked and white', () =>
    withPage(async (page) => {
      const offered = () => page.getByRole('dialog').locator('input[type=color]').inputValue();
      const box = (slot) => page.getByLabel(`Slot ${slot} transparency`, { exact: true });
      await box(2).click();
      await page.getByRole('dialog').waitFor();
      assert.equal(await offered(), '#ffffff', 'white at first');
      await user.chooseColour(page, '#00ff00');
      await user.settled(page);
      assert.equal(await page.getByLabel('Slot 2 transparent colour', { exact: true }).inputValue(), '#00ff00');
      await box(3).click();
      await page.getByRole('dialog').waitFor();
      assert.equal(await offered(), '#00ff00', 'the colour chosen last');
      await user.chooseColour(page, null);
      await user.settled(page);
      assert.equal(await box(3).isChecked(), false);
      assert.equal(await page.getByLabel('Slot 3 transparent colour', { exact: true }).inputValue(), '#ffffff');
      await page.getByRole('button', { name: 'Transparency for all', exact: true }).click();
      await page.getByRole('dialog').waitFor();
      assert.equal(await offered(), '#00ff00');
      await user.chooseColour(page, null);
      await user.settled(page);
      assert.equal(await box(4).isChecked(), false, 'Cancel sets no colour for all');
    }));

  test("a change in only a picture's last pixel is one undo step", (t) =>
    withPage(async (page) => {
      const dir = scratch(t);
      const picture = randomPicture(44, 44, 5, { opaque: true });
      const before = writePng(dir, 'before.png', picture);
      const data = Uint8ClampedArray.from(picture.data);
      data[data.length - 4] ^= 0xff;
      const after = writePng(dir, 'after.png', { ...picture, data });
      await user.setPicture(page, 5, 'high', before);
      await user.setPicture(page, 5, 'high', after);
      await page.locator('body').press('Control+z');
      await user.settled(page);
      await sameAsToolsPack(page, toolsPack(t, { high: { 5: before } }));
      await page.locator('body').press('Control+y');
      await user.settled(page);
      await sameAsToolsPack(page, toolsPack(t, { high: { 5: after } }));
    }));
});

describe('the preview', () => {
  // What the Preview's panels show once drawn (it draws a burst of changes once, marking itself
  // data-state="pending" till then): a digest of every canvas's pixels, with its size.
  const shown = async (page) => {
    const region = page.getByRole('region', { name: 'Preview' });
    await region.locator('[data-state="pending"]').waitFor({ state: 'detached' });
    return region.evaluate((element) =>
      [...element.querySelectorAll('canvas')].map((canvas) => {
        const { data } = canvas.getContext('2d').getImageData(0, 0, Math.max(canvas.width, 1), Math.max(canvas.height, 1));
        let digest = 2166136261;
        for (const byte of data) digest = Math.imul(digest ^ byte, 16777619) >>> 0;
        return `${canvas.width}x${canvas.height}:${digest}`;
      }));
  };

  test('follows every slot change, undo and redo among them', (t) =>
    withPage(async (page) => {
      await user.openPack(page, toolPack(t, 'large'));
      const opened = await shown(page);
      assert.ok(opened.length >= 2, 'a panel for each density');
      await user.setPicture(page, 3, 'high', writePng(scratch(t), 'new.png', randomPicture(44, 44, 4)));
      const changed = await shown(page);
      assert.notDeepEqual(changed, opened);
      await page.locator('body').press('Control+z');
      await user.settled(page);
      assert.deepEqual(await shown(page), opened);
      await page.locator('body').press('Control+y');
      await user.settled(page);
      assert.deepEqual(await shown(page), changed);
      // The new picture's first pixel is #00ff00: made transparent, the background shows there.
      await user.setTransparency(page, 3, '#00ff00');
      assert.notDeepEqual(await shown(page), changed);
    }));
});

describe('leaving the page', () => {
  test('with a change in no pack the page asks first, and not once the pack is made', () =>
    withPage(async (page) => {
      // A click, which also lets the page ask: a browser asks only of a page that was used.
      await user.setTransparency(page, 2, '#00ff00');
      const asked = page.waitForEvent('dialog');
      await page.close({ runBeforeUnload: true });
      const question = await asked;
      assert.equal(question.type(), 'beforeunload');
      await question.dismiss();
      assert.equal(page.isClosed(), false);
      await user.generate(page, { name: 'Left' });
      const kinds = [];
      page.on('dialog', (dialog) => {
        kinds.push(dialog.type());
        void dialog.accept();
      });
      const closed = page.waitForEvent('close');
      await page.close({ runBeforeUnload: true });
      await closed;
      assert.deepEqual(kinds, []);
    }));
});

describe('damaged files', () => {
  // Damage a pack cannot be opened with, and damage a picture cannot be decoded with.
  const damagedPacks = [
    ['cut short in its header', (b) => b.subarray(0, 50)],
    ['not a pack at all', () => Buffer.from('just some text, not a record database\n'.repeat(20))],
    // Refused before it is read: larger than any pack, damaged or not.
    ['a byte larger than 1 MiB', (b) => Buffer.concat([b, Buffer.alloc(1024 * 1024 + 1 - b.length)])],
  ];
  // The core checks bitmaps and PNGs itself and gives the desktop's message, which the tool
  // prints too; what the browser decodes gets one of its own.
  const damagedPictures = [
    ...damagedPngs,
    ['a BMP whose header says 40000 pixels a side', 'bmp', () => {
      const bytes = Buffer.from(fs.readFileSync(path.join(golden, 'high/04-odd.bmp')));
      bytes.writeInt32LE(40000, 18);
      bytes.writeInt32LE(40000, 22);
      return bytes;
    }, true],
    ['a GIF cut short before its trailer', 'gif', () => Buffer.from('GIF89a\x10\x00\x10\x00\x00\x00\x00', 'latin1'), true],
    ['a JPEG cut short inside a segment', 'jpg', () => Buffer.from('\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01', 'latin1'), true],
    ['a drawing that names another file', 'svg', () => Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" ' +
      'xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="20"><image xlink:href="other.png" ' +
      'width="20" height="20"/></svg>\n'), true],
    // Inflated a slice at a time and no further than the cap, made here: 64 KB, 64 MiB inflated.
    ['an svgz that inflates to 64 MiB', 'svgz', () => zlib.gzipSync(Buffer.concat([
      Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">'),
      Buffer.alloc(64 * 1024 * 1024, ' '), Buffer.from('</svg>')]), { level: 9 }), true],
  ];

  // Each refused with a message naming it, and the page's pack after it the pack before it.
  async function refused(page, file, give) {
    const name = path.basename(file);
    const before = await user.generate(page, { name: 'Kept' });
    await give(file);
    await page.getByRole('alert').filter({ hasText: name }).waitFor();
    const message = await user.alertText(page);
    assert.ok(message.includes(name), `the message names ${name}: ${message}`);
    const afterwards = await user.generate(page, { name: 'Kept' });
    assert.equal(packDifference(afterwards.pack, before.pack), 'same', 'the slots are as they were');
    return message;
  }

  // A pack that opens all the same: its problems listed as `sigilwork-pack inspect` lists them.
  const openedWithProblems = [
    ['with bytes after its last record', (b) => Buffer.concat([b, Buffer.from([1, 2, 3])])],
    ['of all the 1 MiB that is opened as a pack', (b) => Buffer.concat([b, Buffer.alloc(1024 * 1024 - b.length)])],
    ['with a bitmap of another width', (b) => {
      b.writeUInt16BE(43, b.readUInt32BE(78 + 8 * 2));
      return b;
    }],
  ];
  for (const [what, damage] of openedWithProblems) {
    test(`a pack ${what} opens with its problems listed as the tool lists them`, (t) =>
      withPage(async (page) => {
        const file = path.join(scratch(t), 'Odd pack.pdb');
        fs.writeFileSync(file, damage(Buffer.from(fs.readFileSync(path.join(golden, 'large.pdb')))));
        const problems = [...runTool(['inspect', file]).stdout.matchAll(/^ {2}(offset \d+: .*)$/gm)].map((m) => m[1]);
        assert.ok(problems.length > 0, 'the tool finds problems');
        await user.openPack(page, file);
        const message = await user.alertText(page);
        assert.ok(message.includes('Odd pack.pdb'), message);
        for (const problem of problems) assert.ok(message.includes(user.normalise(problem)), `${problem} in: ${message}`);
      }));
  }

  for (const [what, damage] of damagedPacks) {
    test(`a pack ${what} is refused by name and changes nothing`, (t) =>
      withPage(async (page) => {
        await user.openPack(page, toolPack(t, 'large'));
        const file = path.join(scratch(t), 'Damaged pack.pdb');
        fs.writeFileSync(file, damage(fs.readFileSync(path.join(golden, 'large.pdb'))));
        await refused(page, file, (f) => user.openPack(page, f));
      }));
  }

  test('a PNG is read no further than its rows, a piece at a time', () => withPage((page) => pngsReadAsFarAsTheirRows(page)));
  for (const [what, extension, damage, toolsMessage] of damagedPictures) {
    test(`${what} is refused by name${toolsMessage ? " with the tool's message" : ''} and changes nothing`, (t) =>
      withPage((page) => refusedPicture(t, page, user, { extension, damage, toolsMessage })));
  }
});

describe('hostile drawings', () => {
  // Each at the edge of a limit or past it, in one page: the page takes what the tool takes and
  // refuses the rest in the tool's words, before the browser draws it.
  test('the page takes and refuses each drawing as the tool does', (t) => withPage((page) => drawingsAsTool(t, page, user)));
});

describe('how the page starts', () => {
  // The slots are there to see while the core's WebAssembly is on its way, "Generate Icon Pack"
  // is disabled till the core works; and a host that sends the WebAssembly under another type,
  // which streaming compilation refuses, still gets a page that makes the tool's packs.
  test('the slots show before the core arrives, and a WebAssembly sent as another type still works', async (t) => {
    // No service worker, so that every request of the page is the route's.
    const context = await browser.newContext({ acceptDownloads: true, serviceWorkers: 'block' });
    context.setDefaultTimeout(30000);
    try {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      let release;
      const held = new Promise((resolve) => (release = resolve));
      await page.route('**/sigilwork-core.wasm', async (route) => {
        await held;
        const response = await route.fetch();
        await route.fulfill({ response, headers: { ...response.headers(), 'content-type': 'application/octet-stream' } });
      });
      await page.goto(server.url);
      await page.getByLabel('Slot 15 low-density picture', { exact: true }).waitFor({ state: 'attached' });
      assert.equal(await page.getByRole('button', { name: 'Generate Icon Pack', exact: true }).isDisabled(), true);
      release();
      await user.ready(page);
      const pack = packTable(scratch(t))[0].pack;
      const made = await buildOnPage(page, 'large', pack);
      assert.equal(packDifference(made.pack, buildWithTool('large', pack).pack), 'same');
      assert.deepEqual(errors, [], 'errors the page did not catch');
    } finally {
      await context.close();
    }
  });
});

describe('offline', () => {
  test('after one visit the page loads and makes packs with the server gone', async (t) => {
    const own = await serve();
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const page = await context.newPage();
      await user.openPage(page, own.url);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
      await context.setOffline(true);
      await own.close();
      const asked = own.requests.length;
      await page.reload();
      await user.ready(page);
      const pack = packTable(scratch(t))[0].pack;
      const expected = buildWithTool('category', pack);
      const made = await buildOnPage(page, 'category', pack);
      assert.equal(packDifference(made.pack, expected.pack), 'same');
      assert.equal(own.requests.length, asked);
    } finally {
      await context.close();
      await own.close();
    }
  });
});

describe('the layout', () => {
  // Every caption on one line, at a laptop's size and a phone's, also where the only fonts are
  // the Liberation ones and fontconfig's first face for any family is Liberation Mono.
  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844 }]) {
    test(`no caption of a button shown wraps at ${viewport.width} × ${viewport.height}`, () =>
      withPage(async (page) => {
        const wrapped = await page.evaluate(() =>
          [...document.querySelectorAll('button, .button')].filter((element) => {
            const lines = new Set();
            const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
            for (let text = walker.nextNode(); text; text = walker.nextNode()) {
              const range = document.createRange();
              range.selectNodeContents(text);
              for (const box of range.getClientRects()) if (box.width > 0) lines.add(Math.round(box.bottom));
            }
            return lines.size > 1;
          }).map((element) => element.textContent.trim().replace(/\s+/g, ' ')));
        assert.deepEqual(wrapped, []);
      }, { viewport }));
  }
});

describe('as the desktop has it', () => {
  // The accessible description Chromium computes for the element the selector finds.
  async function description(page, selector) {
    const session = await page.context().newCDPSession(page);
    try {
      const { root: document } = await session.send('DOM.getDocument', { depth: 0 });
      const { nodeId } = await session.send('DOM.querySelector', { nodeId: document.nodeId, selector });
      const { nodes } = await session.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
      return nodes[0]?.description?.value ?? '';
    } finally {
      await session.detach();
    }
  }

  // The desktop's hints, the page's own controls' hints, and one of each kind of control.
  const hinted = [
    ['#slots .slot[data-slot="2"] .picture[data-density="low"] input', 'Click to load image'],
    ['#slots .slot[data-slot="0"] input.transparent', 'Select transparent color'],
    ['#load-high-input', 'load images for every Hi-Res icon'],
    ['#load-low-input', 'Load image for every Low-Res icon'],
    ['#transparency-all', 'Select transparency fo every icon'],
    ['#fit', 'Scale pictures loaded from now on to fit their boxes'],
    ['#generate', 'Generate Icon Pack'],
    ['#open-pack', 'Open an icon pack to change it (Ctrl+O)'],
    ['#instructions-button', 'View instructions'],
    ['#preview-view input[type="color"]', 'The colour that transparent pixels show'],
    ['#kinds input[value="small"]', 'Edit an icon pack of this kind'],
    ['#pack-name', 'The name of the icon pack to generate'],
  ];

  test('every control has its hint as tooltip and description, and nothing but a hint as tooltip', () =>
    withPage(async (page) => {
      for (const [selector, hint] of hinted) {
        assert.equal(await page.locator(selector).getAttribute('title'), hint, selector);
        assert.match(await description(page, selector), new RegExp(`(^| )${hint.replace(/[()+.]/g, '\\$&')}$`), selector);
      }
      // A picture's description still gives its size first.
      assert.equal(await description(page, hinted[0][0]), '22x22 Click to load image');
      const untitled = await page.evaluate(() =>
        [...document.querySelectorAll('main input, main button, main select, header input')]
          .filter((control) => !control.title)
          .map((control) => control.id || control.getAttribute('aria-label')));
      assert.deepEqual(untitled, []);
    }));

  test('the status line shows the hint under the pointer, else the focused control\'s', () =>
    withPage(async (page) => {
      const line = page.locator('#status-line');
      assert.equal(await line.textContent(), '');
      await page.getByLabel('Pack name', { exact: true }).focus();
      assert.equal(await line.textContent(), 'The name of the icon pack to generate');
      await page.getByLabel('Fit pictures', { exact: true }).hover();
      assert.equal(await line.textContent(), 'Scale pictures loaded from now on to fit their boxes');
      // The caption of a check box is as good as its box.
      await page.locator('#slots .slot[data-slot="4"] .key label').hover({ position: { x: 60, y: 8 } });
      assert.equal(await line.textContent(), 'Select transparent color');
      await page.mouse.move(2, 760);
      assert.equal(await line.textContent(), 'The name of the icon pack to generate');
      await page.keyboard.press('Tab');
      assert.equal(await line.textContent(), await page.evaluate(() => document.activeElement.title));
      await page.evaluate(() => document.activeElement.blur());
      assert.equal(await line.textContent(), '');
    }));

  test('Instructions shows the desktop\'s instructions in a dialog, which Escape closes', () =>
    withPage(async (page) => {
      const button = page.getByRole('button', { name: 'Instructions', exact: true });
      await button.click();
      const dialog = page.getByRole('dialog', { name: 'Sigilwork Instructions', exact: true });
      await dialog.waitFor();
      const text = await dialog.locator('pre').textContent();
      assert.ok(text.startsWith('Icon Pack consists of 15 icons.\n\nIt means that you should select'), text);
      // The desktop's lines, broken at its text box's width, flow as one paragraph each.
      assert.ok(text.includes('You should fill in all these boxes. To select the box image, you should click it.'), text);
      assert.ok(text.includes('1)\tOn the main form'), text);
      assert.ok(text.trimEnd().endsWith('enter the name of a new Icon Pack.'), text);
      assert.equal(text.split('\n\n').length, 7);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
      assert.equal(await button.evaluate((element) => element === document.activeElement), true);
    }));

  test('the document title is the kind\'s window caption, odd spelling and all', () =>
    withPage(async (page) => {
      assert.equal(await page.title(), 'Sigilwork fo Orbidex 5: Large App Icons');
      await user.chooseKind(page, 'category');
      assert.equal(await page.title(), 'Sigilwork for Orbidex 5: Category Icons');
      await user.chooseKind(page, 'small');
      assert.equal(await page.title(), 'Sigilwork for Orbidex 5: Small App Icons');
    }));

  test('a key that a picture\'s see-through pixels brought says so, until one is chosen', (t) =>
    withPage(async (page) => {
      const data = new Uint8ClampedArray(44 * 44 * 4).fill(255);
      data[3] = 0; // one see-through pixel
      const file = writePng(scratch(t), 'corner.png', { width: 44, height: 44, data });
      const note = 'transparent colour chosen for the picture\'s see-through pixels';
      const box = '#slots .slot[data-slot="6"] input.transparent';
      await user.setPicture(page, 7, 'high', file);
      assert.equal(await page.getByLabel('Slot 7 transparency', { exact: true }).isChecked(), true);
      assert.equal(await description(page, box), `Select transparent color ${note}`);
      assert.equal(await description(page, '#slots .slot[data-slot="7"] input.transparent'), 'Select transparent color');
      await user.setTransparency(page, 7, '#00ff00');
      assert.equal(await description(page, box), 'Select transparent color');
      await page.keyboard.press('Control+Z');
      await user.settled(page);
      assert.equal(await description(page, box), `Select transparent color ${note}`);
    }));

  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844 }, { width: 360, height: 640 }]) {
    test(`check boxes, radio buttons and colour wells are 24 px at the least at ${viewport.width} × ${viewport.height}`, () =>
      withPage(async (page) => {
        const small = await page.evaluate(() =>
          [...document.querySelectorAll('input[type="checkbox"], input[type="radio"], input[type="color"]')]
            .map((control) => ({ control, box: control.getBoundingClientRect() }))
            .filter(({ box }) => box.width < 24 || box.height < 24)
            .map(({ control, box }) => `${control.id || control.getAttribute('aria-label')}: ${box.width} × ${box.height}`));
        assert.deepEqual(small, []);
      }, { viewport }));
  }

  test('on a phone the kinds line up beside the legend, and a dialog keeps a margin', () =>
    withPage(async (page) => {
      await page.setViewportSize({ width: 390, height: 844 });
      const boxes = await page.evaluate(() => ({
        legend: document.querySelector('#kinds legend').getBoundingClientRect().toJSON(),
        kinds: [...document.querySelectorAll('#kinds .kind-choice')].map((choice) => choice.getBoundingClientRect().toJSON()),
      }));
      assert.equal(boxes.kinds.length, 3);
      assert.ok(boxes.kinds.every((kind) => kind.left === boxes.kinds[0].left && kind.left >= boxes.legend.right), JSON.stringify(boxes));
      assert.ok(Math.abs(boxes.kinds[0].top - boxes.legend.top) < 8, JSON.stringify(boxes));
      assert.ok(boxes.kinds[1].top >= boxes.kinds[0].bottom && boxes.kinds[2].top >= boxes.kinds[1].bottom, JSON.stringify(boxes));
      await page.setViewportSize({ width: 360, height: 640 });
      for (const open of [
        () => page.getByRole('button', { name: 'Instructions', exact: true }).click(),
        async () => {
          await user.setPicture(page, 1, 'high', path.join(golden, 'high/01-edges.png'));
          await page.getByLabel('Pack name', { exact: true }).fill('Margins');
          await page.getByRole('button', { name: 'Generate Icon Pack', exact: true }).click();
        },
      ]) {
        await open();
        const dialog = page.getByRole('dialog');
        await dialog.waitFor();
        const box = await dialog.boundingBox();
        assert.ok(box.x >= 12 && box.x + box.width <= 360 - 12, JSON.stringify(box));
        assert.ok(box.y >= 12 && box.y + box.height <= 640 - 12, JSON.stringify(box));
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'hidden' });
      }
    }));
});

describe('accessibility', () => {
  // The controls of the fixed names, every one of them, by role and name.
  const fixedControls = (page) => {
    const named = (name) => page.getByLabel(name, { exact: true });
    const controls = [
      ...Object.values(user.kKindNames).map((name) => page.getByRole('radio', { name, exact: true })),
      named('Load all high-density pictures'), named('Load all low-density pictures'),
      page.getByRole('button', { name: 'Transparency for all', exact: true }), named('Fit pictures'), named('Pack name'),
      page.getByRole('button', { name: 'Generate Icon Pack', exact: true }), named('Open Icon Pack'),
    ];
    for (let slot = 1; slot <= 15; ++slot) {
      controls.push(named(user.pictureInput(slot, 'high')), named(user.pictureInput(slot, 'low')),
        named(`Slot ${slot} transparency`), named(`Slot ${slot} transparent colour`));
    }
    return controls;
  };

  test('Tab reaches every control of a fixed name, and Space and Enter work them', () =>
    withPage(async (page) => {
      // Each element that takes the focus on the way round is marked; radio buttons of one group
      // take it as one stop, the chosen one, and arrows move within it.
      await page.evaluate(() => document.activeElement?.blur());
      for (let stop = 0; stop < 200; ++stop) {
        await page.keyboard.press('Tab');
        const done = await page.evaluate(() => {
          const element = document.activeElement;
          if (!element || element === document.body) return false;
          if (element.dataset.tabbed) return true;
          element.dataset.tabbed = 'yes';
          return false;
        });
        if (done) break;
      }
      const unreached = [];
      for (const control of fixedControls(page)) {
        assert.equal(await control.count(), 1, String(control));
        if ((await control.getAttribute('type')) === 'radio') continue;
        if ((await control.getAttribute('data-tabbed')) !== 'yes') unreached.push(String(control));
      }
      if ((await page.locator('input[type=radio]:checked').getAttribute('data-tabbed')) !== 'yes') unreached.push('Pack kind');
      assert.deepEqual(unreached, []);
      // Space ticks a check box; Enter on "Generate Icon Pack" asks, Escape answers no.
      await page.getByLabel('Slot 5 transparency', { exact: true }).focus();
      await page.keyboard.press('Space');
      // The colour asked for, OK taken from the keyboard too.
      await page.getByRole('dialog').waitFor();
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await page.getByRole('dialog').waitFor({ state: 'hidden' });
      await user.settled(page);
      await user.settled(page);
      assert.equal(await page.getByLabel('Slot 5 transparency', { exact: true }).isChecked(), true);
      await page.getByLabel('Pack name', { exact: true }).fill('Keys');
      await page.getByRole('button', { name: 'Generate Icon Pack', exact: true }).focus();
      await page.keyboard.press('Enter');
      await page.getByRole('dialog').waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'hidden' });
    }));

  const axeSource = fs.readFileSync(path.join(root, 'web/node_modules/axe-core/axe.min.js'), 'utf8');

  // axe-core's serious and critical findings on the page as it is now.
  async function seriousViolations(page) {
    // Evaluated from outside, as the page's policy refuses an inline script tag.
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
    return violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.help}, at ${v.nodes.map((n) => n.target.join(' ')).join('; ')}`);
  }

  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844 }]) {
    test(`axe-core finds nothing serious at ${viewport.width} × ${viewport.height}, empty and filled`, (t) =>
      withPage(async (page) => {
        assert.deepEqual(await seriousViolations(page), []);
        await user.openPack(page, toolPack(t, 'large'));
        assert.deepEqual(await seriousViolations(page), []);
      }, { viewport }));
  }

  test('the questions dialog has nothing serious either', () =>
    withPage(async (page) => {
      await user.setPicture(page, 1, 'high', path.join(golden, 'high/01-edges.png'));
      await page.getByLabel('Pack name', { exact: true }).fill('Asked');
      await page.getByRole('button', { name: 'Generate Icon Pack', exact: true }).click();
      await page.getByRole('dialog').waitFor();
      assert.deepEqual(await seriousViolations(page), []);
      await page.getByRole('dialog').getByRole('button', { name: 'Cancel', exact: true }).click();
    }));
});
