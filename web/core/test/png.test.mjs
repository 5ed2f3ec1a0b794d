// The core's PNG files of pictures, which the page's Copy puts on the clipboard: the same
// writer as the tool's extract, its image data stored rather than compressed.
//   node --no-experimental-fetch --test web/core/test/png.test.mjs
// SIGILWORK_WEB_CORE names the core's build folder (build-web-core), SIGILWORK_PACK the tool
// (build-test/cli/sigilwork-pack).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const coreDir = process.env.SIGILWORK_WEB_CORE ?? path.join(root, 'build-web-core');
const tool = process.env.SIGILWORK_PACK ?? path.join(root, 'build-test/cli/sigilwork-pack');
const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'sigilwork-core.mjs')));
const core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'sigilwork-core.wasm')) });

// The chunks of a PNG, its signature checked: [{type, data}].
function chunksOf(png) {
  const bytes = Buffer.from(png);
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (zlib.crc32) assert.equal(bytes.readUInt32BE(at + 8 + length), zlib.crc32(bytes.subarray(at + 4, at + 8 + length)), type);
    chunks.push({ type, data });
    at += 12 + length;
  }
  assert.equal(chunks.at(-1).type, 'IEND');
  return chunks;
}

// The RGBA bytes of a PNG as the writer makes them: palette or 8-bit RGB(A), rows unfiltered
// or repeating the row above.
function pixelsOf(png) {
  const chunks = chunksOf(png);
  const header = chunks[0].data;
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4), colourType = header[9];
  const palette = chunks.find((chunk) => chunk.type === 'PLTE')?.data;
  const alphas = chunks.find((chunk) => chunk.type === 'tRNS')?.data ?? Buffer.alloc(0);
  const rows = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const channels = { 2: 3, 3: 1, 6: 4 }[colourType];
  const stride = 1 + width * channels;
  const out = new Uint8Array(width * height * 4);
  let above = Buffer.alloc(width * channels);
  for (let y = 0; y < height; ++y) {
    const filter = rows[y * stride];
    const row = Buffer.from(rows.subarray(y * stride + 1, (y + 1) * stride));
    assert.ok(filter === 0 || filter === 2, `filter ${filter}`);
    if (filter === 2) for (let i = 0; i < row.length; ++i) row[i] = (row[i] + above[i]) & 0xff;
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      if (colourType === 3) {
        const index = row[x];
        out.set([palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], index < alphas.length ? alphas[index] : 255], at);
      } else {
        out.set([row[x * channels], row[x * channels + 1], row[x * channels + 2], channels === 4 ? row[x * channels + 3] : 255], at);
      }
    }
    above = row;
  }
  return { width, height, colourType, data: out };
}

function picture(width, height, pixel) {
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) data.set(pixel(x, y), (y * width + x) * 4);
  return { width, height, data };
}

test('a picture comes back pixel for pixel, as a palette or direct colour, its alpha kept where it has any', () => {
  const cases = [
    ['few colours, opaque', picture(5, 4, (x, y) => [x * 40, y * 60, 7, 255]), 3],
    ['repeated rows', picture(6, 5, (x) => [x, 2 * x, 3 * x, 255]), 3],
    ['few colours, some see-through', picture(4, 3, (x, y) => [9, x, y, x === 0 ? 0 : 128]), 3],
    ['many colours, opaque', picture(32, 16, (x, y) => [x * 8, y * 16, (x + y) & 0xff, 255]), 2],
    ['many colours, a hidden pixel keeps its colour', picture(32, 16, (x, y) => [x * 8, y * 16, 77, x === 3 ? 0 : 255]), 6],
    ['one pixel', picture(1, 1, () => [1, 2, 3, 255]), 3],
    // 82 000 bytes of rows: more than one stored block.
    ['many colours over several blocks', picture(256, 80, (x, y) => [x, y, x ^ y, 255 - y]), 6],
  ];
  for (const [name, given, colourType] of cases) {
    const png = core.pngOfPicture(given);
    assert.ok(png instanceof Uint8Array, name);
    const read = pixelsOf(png);
    assert.equal(read.colourType, colourType, name);
    assert.deepEqual([read.width, read.height], [given.width, given.height], name);
    assert.deepEqual(read.data, given.data, name);
  }
  const clamped = picture(2, 2, () => [5, 6, 7, 255]);
  assert.deepEqual(pixelsOf(core.pngOfPicture({ ...clamped, data: new Uint8ClampedArray(clamped.data) })).data, clamped.data);
});

test('anything but a picture of whole sides and exactly its bytes gives null', () => {
  const good = picture(2, 2, () => [1, 2, 3, 255]);
  const cases = [
    undefined, null, 7, 'picture', {},
    { ...good, width: 0 }, { ...good, width: 2.5 }, { ...good, height: -2 }, { ...good, width: 2049, height: 1 },
    { ...good, width: '2' }, { ...good, data: good.data.subarray(1) }, { ...good, data: [...good.data] },
    { ...good, data: new Uint16Array(16) }, { width: 2, height: 2 },
  ];
  for (const given of cases) assert.equal(core.pngOfPicture(given), null, JSON.stringify(given));
});

test('the tool\'s extract and the core write the same chunks, the image data compressed or not', (t) => {
  if (!fs.existsSync(tool)) return t.skip(`no tool at ${tool}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-png-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const pack of ['large.pdb', 'category-matte.pdb']) {
    const out = path.join(dir, pack);
    execFileSync(tool, ['extract', path.join(root, 'tests/data/golden', pack), out], { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
    for (const file of fs.readdirSync(out).sort()) {
      const extracted = fs.readFileSync(path.join(out, file));
      const read = pixelsOf(extracted);
      // Kept alpha the tool decides by the picture's format, the core by its pixels.
      if (read.colourType === 6 && read.data.every((byte, at) => at % 4 !== 3 || byte === 255)) continue;
      const made = core.pngOfPicture(read);
      const [theirs, ours] = [chunksOf(extracted), chunksOf(made)];
      const withoutImageData = (chunks) => chunks.filter((c) => c.type !== 'IDAT').map((c) => [c.type, [...c.data]]);
      assert.deepEqual(withoutImageData(ours), withoutImageData(theirs), `${pack} ${file}`);
      const rows = (chunks) => zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
      assert.deepEqual(rows(ours), rows(theirs), `${pack} ${file}`);
    }
  }
});
