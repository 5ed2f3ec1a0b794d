// The checks that the page's tests in Chromium (page.test.mjs) and in each engine
// (engines.test.mjs) both make, written once over the steps of user.mjs or engines.mjs: the
// tool's packs to the byte, the natural order of a Load all, a damaged picture refused, and a
// PNG read no further than its rows.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { encodePng, pngChunk, randomPicture } from '../core/test/pictures.mjs';
import { hostileDrawings } from './drawings.mjs';
import { buildOnPage, buildWithTool, golden, writePng } from './fixtures.mjs';
import { creationDate, packDifference, questionsAnswered, runTool, scratch } from './harness.mjs';

const seconds = () => Math.floor(Date.now() / 1000);

// The page's pack against the tool's: the same name, questions and bytes, a creation date from
// the clock at the time.
export async function sameAsTool(page, kind, pack, steps) {
  const expected = buildWithTool(kind, pack);
  const start = seconds();
  const made = await buildOnPage(page, kind, pack, steps);
  const end = seconds();
  assert.ok(made.pack, 'a pack was downloaded');
  assert.deepEqual(made.questions, questionsAnswered(expected.stderr).map(steps.normalise), 'the questions asked');
  assert.equal(made.fileName, expected.fileName);
  assert.equal(packDifference(made.pack, expected.pack), 'same');
  const date = creationDate(made.pack);
  assert.ok(date >= start && date <= end, `creation date ${date} not between ${start} and ${end}`);
  return made;
}

// A pack of every slot from the tool, for the page to open; gone after the test T.
export function toolPack(t, kind) {
  const dir = scratch(t);
  const args = ['build', '--kind', kind, '-o', path.join(dir, 'Opened.pdb'), '--transparent-all', '#FFFFFF', '--fit'];
  for (let slot = 1; slot <= 15; ++slot) {
    args.push('--high', `${slot}=${writePng(dir, `h${slot}.png`, randomPicture(40 + slot, 30, slot))}`);
    args.push('--low', `${slot}=${writePng(dir, `l${slot}.png`, randomPicture(20, 10 + slot, 20 + slot))}`);
  }
  const built = runTool(args);
  assert.equal(built.status, 0, built.stderr);
  return path.join(dir, 'Opened.pdb');
}

// Files named so that name order and natural order differ, handed over shuffled: Load all and
// a drop on a column fill the slots as --high-dir and --low-dir do.
export async function fillsInNaturalOrder(t, withPage, steps) {
  const dirs = { high: scratch(t), low: scratch(t) };
  const files = { high: [], low: [] };
  for (let slot = 1; slot <= 15; ++slot) {
    files.high.push(writePng(dirs.high, `icon${slot}.png`, randomPicture(44, 44, slot)));
    files.low.push(writePng(dirs.low, `Icon ${slot}.png`, randomPicture(22, 22, 50 + slot)));
  }
  const out = path.join(scratch(t), 'Natural.pdb');
  const built = runTool(['build', '--kind', 'large', '-o', out, '--high-dir', dirs.high, '--low-dir', dirs.low]);
  assert.equal(built.status, 0, built.stderr);
  await withPage(async (page) => {
    await steps.chooseKind(page, 'large');
    await steps.loadAll(page, 'high', [...files.high].reverse());
    await steps.dropFiles(page, await steps.column(page, 'low'), [...files.low].reverse());
    const made = await steps.generate(page, { name: 'Natural' });
    assert.deepEqual(made.questions, []);
    assert.equal(packDifference(made.pack, fs.readFileSync(out)), 'same');
  });
}

// Each hostile drawing, at the edge of a limit or past it, given to slot 3 in turn: the page
// takes what the tool takes and refuses the rest in the tool's words, its parser's never shown.
export async function drawingsAsTool(t, page, steps) {
  const dir = scratch(t);
  for (const [name, text] of hostileDrawings()) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text);
    await steps.setPicture(page, 3, 'high', file);
    const message = await steps.alertText(page);
    // The tool names the file as it is given, here as the page knows it: by its name.
    const built = runTool(['build', '--kind', 'large', '--yes', '-o', path.join(dir, 'x.pdb'), '--high', `3=${name}`], dir);
    const expected = built.status === 0 ? '' : steps.normalise(built.stderr.replace(/^sigilwork-pack: /, ''));
    assert.equal(message, expected, name);
  }
}

// Damaged pictures: [what, extension, damage, whether the message is the tool's]. The core
// decodes a PNG itself and gives the tool's message; bytes that are no picture at all get a
// message of the page's own.
export const damagedPngs = [
  ['a PNG cut short', 'png', () => fs.readFileSync(path.join(golden, 'high/01-edges.png')).subarray(0, 60), true],
  ['random bytes named .png', 'png', () => Buffer.from(randomPicture(30, 30, 7).data), false],
];

// PNG files read by the page's own picture module over files that count what is read of them:
// [{name, read, size, message, pixels}], pixels base64. A 44 x 44 PNG as it is; with 8 MiB of
// image data after its rows, unchecked and never to be read; with its rows only after 80 KB of
// empty deflate blocks, read on past the first bytes the core checks; and that one again from
// a file that cannot be read past them.
export async function pngsReadInParts(page) {
  const picture = randomPicture(44, 44, 5, { opaque: true });
  const plain = encodePng(picture);
  const head = plain.subarray(0, 33);
  const noEnd = plain.subarray(0, plain.length - 12);
  const rows = Buffer.alloc(44 * 177);
  for (let y = 0; y < 44; ++y) Buffer.from(picture.data.buffer, y * 176, 176).copy(rows, y * 177 + 1);
  let a = 1, b = 0;
  for (const byte of rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const adler = Buffer.alloc(4);
  adler.writeUInt32BE(((b << 16) | a) >>> 0);
  const emptyBlocks = Buffer.concat(Array(16000).fill(Buffer.from([0, 0, 0, 0xff, 0xff])));
  const slow = Buffer.concat([head, pngChunk('IDAT', Buffer.concat([Buffer.from([0x78, 0x01]), emptyBlocks, zlib.deflateRawSync(rows), adler])), plain.subarray(-12)]);
  const surplus = Buffer.alloc(8);
  surplus.writeUInt32BE(8 << 20);
  surplus.write('IDAT', 4, 'latin1');
  // The first bytes the core checks: the signature, the header, and the image data a 44 x 44
  // RGBA picture can need (its rows, an eighth more, 64 KiB).
  const checked = 33 + rows.length + Math.floor(rows.length / 8) + 65536;
  const cases = [
    { name: 'plain.png', parts: [plain.toString('base64')] },
    { name: 'surplus.png', parts: [noEnd.toString('base64'), surplus.toString('base64'), 8 << 20, 4] },
    { name: 'slow.png', parts: [slow.toString('base64')] },
    { name: 'unreadable.png', parts: [slow.toString('base64')], failPast: checked },
  ];
  return page.evaluate(async (cases) => {
    const { decodePictureFile } = await import('./pictures.mjs');
    const { default: createCore } = await import('./sigilwork-core.mjs');
    const core = await createCore();
    const base64 = (bytes) => btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(''));
    const out = [];
    for (const { name, parts, failPast } of cases) {
      const blob = new Blob(parts.map((part) => (typeof part === 'number' ? new Uint8Array(part) : Uint8Array.from(atob(part), (c) => c.charCodeAt(0)))));
      let read = 0;
      const file = {
        name,
        size: blob.size,
        slice(from, to) {
          if (failPast !== undefined && to > failPast) return { arrayBuffer: () => Promise.reject(new Error('gone')) };
          const part = blob.slice(from, to);
          read += part.size;
          return part;
        },
      };
      const decoded = await decodePictureFile(core, file, { width: 44, height: 44 });
      out.push({ name, read, size: blob.size, message: decoded.message ?? null, pixels: decoded.picture ? base64(decoded.picture.data) : null });
    }
    return out;
  }, cases);
}

// What pngsReadInParts must find: each taken with the plain PNG's pixels, no more of the
// surplus read than the first bytes the core checks, and the file that fails named.
export async function pngsReadAsFarAsTheirRows(page) {
  const [plain, surplus, slow, unreadable] = await pngsReadInParts(page);
  assert.equal(plain.message, null);
  for (const taken of [surplus, slow]) {
    assert.equal(taken.message, null, taken.name);
    assert.equal(taken.pixels, plain.pixels, `${taken.name} has the plain PNG's pixels`);
  }
  assert.ok(surplus.read < 256 * 1024, `${surplus.read} of ${surplus.size} bytes read`);
  assert.ok(slow.read >= slow.size, 'read on past the first bytes');
  assert.equal(unreadable.message, 'Cannot load the picture "unreadable.png": the file could not be read.');
}

// The damaged picture given to slot 3 by GIVE is refused with a message naming it, in the
// tool's words when toolsMessage, and the slots are as they were; the message.
export async function refusedPicture(t, page, steps, { extension, damage, toolsMessage, give = null }) {
  await steps.openPack(page, toolPack(t, 'large'));
  const file = path.join(scratch(t), `damaged picture.${extension}`);
  fs.writeFileSync(file, damage());
  const before = await steps.generate(page, { name: 'Kept' });
  await (give ? give(file) : steps.setPicture(page, 3, 'high', file));
  const message = await steps.alertText(page);
  assert.ok(message.includes(path.basename(file)), `the message names the file: ${message}`);
  const afterwards = await steps.generate(page, { name: 'Kept' });
  assert.equal(packDifference(afterwards.pack, before.pack), 'same', 'the slots are as they were');
  if (toolsMessage) {
    // The tool names the file as it is given, here as the page knows it: by its name.
    const built = runTool(['build', '--kind', 'large', '-o', path.join(scratch(t), 'x.pdb'), '--high', `3=${path.basename(file)}`],
      path.dirname(file));
    assert.equal(built.status, 1);
    assert.equal(message, steps.normalise(built.stderr.replace(/^sigilwork-pack: /, '')));
  }
  return message;
}
