// The WebAssembly core against the desktop's packs: the committed golden packs built again
// from their pictures, packs read back and written again, damaged packs, and packs of the
// command-line tool from the same PNGs when it has been built.
//   node --no-experimental-fetch --test web/core/test/
// SIGILWORK_WEB_CORE names the core's build folder (build-web-core), SIGILWORK_PACK the tool
// (build-test/cli/sigilwork-pack; its tests are skipped without it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { decodePicture, encodePng, randomPicture } from './pictures.mjs';
import { scratch, withToolEnvironment } from './scratch.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const coreDir = process.env.SIGILWORK_WEB_CORE ?? path.join(root, 'build-web-core');
const tool = process.env.SIGILWORK_PACK ?? path.join(root, 'build-test/cli/sigilwork-pack');
const golden = path.join(root, 'tests/data/golden');
const kPalmEpochOffset = 2082844800;
const kGoldenMoment = 1600000000; // the golden packs' clock: 2020-09-13 12:26:40 UTC

const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'sigilwork-core.mjs')));
// The module is built for pages; under node it is handed its WebAssembly instead of fetching it.
const core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'sigilwork-core.wasm')) });

const emptySlot = () => ({ high: null, low: null, transparent: false, colour: '#ffffff' });
const picture = (file) => decodePicture(fs.readFileSync(file));
const picturesIn = (dir) => fs.readdirSync(dir).sort().map((name) => picture(path.join(dir, name)));

// Slots filled in the order sigilwork-pack build fills them: the colour for all, the pictures
// (high density first, each in slot order), the missing pictures derived, the single slots'
// transparency last.
function fill(kind, { high = {}, low = {}, fit = false, matte = '#ffffff', deriveLow, deriveHigh, transparent = {}, transparentAll }) {
  let slots = Array.from({ length: 15 }, emptySlot);
  if (transparentAll) slots = slots.map((slot) => ({ ...slot, ...core.keyForAll(transparentAll) }));
  for (const [density, pictures] of [['high', high], ['low', low]]) {
    for (const [number, decoded] of Object.entries(pictures)) {
      slots[number - 1] = core.placePicture(slots[number - 1], kind, density, decoded, fit, matte);
      assert.ok(slots[number - 1], `slot ${number} takes its ${density}-density picture`);
    }
  }
  if (deriveLow) slots = slots.map((slot) => core.deriveMissing(slot, kind, 'low'));
  if (deriveHigh) slots = slots.map((slot) => core.deriveMissing(slot, kind, 'high'));
  for (const [number, colour] of Object.entries(transparent)) {
    slots[number - 1] = { ...slots[number - 1], ...core.keySetTo(true, colour) };
  }
  return slots;
}

const numbered = (pictures) => Object.fromEntries(pictures.map((p, i) => [i + 1, p]));

// As tests/golden_test.cpp builds them.
const goldenPacks = [
  ['category', 'category', {}],
  ['category-matte', 'category', { matte: '#204060' }],
  ['category-fit', 'category', { fit: true }],
  ['category-fit-matte', 'category', { fit: true, matte: '#204060' }],
  ['small', 'small', {}],
  ['small-fit', 'small', { fit: true }],
  ['large', 'large', {}],
  ['large-fit', 'large', { fit: true, matte: '#000000' }],
];

function diffAt(a, b) {
  const at = a.findIndex((byte, i) => byte !== b[i]);
  return at < 0 && a.length === b.length ? 'none' : `first at byte ${at < 0 ? Math.min(a.length, b.length) : at}`;
}

for (const [name, kind, options] of goldenPacks) {
  test(`the golden pack ${name} is built again byte for byte`, () => {
    const slots = fill(kind, {
      ...options,
      high: numbered(picturesIn(path.join(golden, 'high'))),
      low: { ...numbered(picturesIn(path.join(golden, 'low'))), 10: picture(path.join(golden, 'extra/10-low.bmp')) },
      deriveLow: true,
      deriveHigh: true,
      transparent: { 1: '#ff00ff', 4: '#00ff00' },
    });
    const built = core.encodePack({ kind, name: `${name}.pdb`, matte: options.matte, date: kGoldenMoment, slots });
    const expected = fs.readFileSync(path.join(golden, `${name}.pdb`));
    assert.ok(built instanceof Uint8Array);
    assert.ok(Buffer.from(built).equals(expected), `differences: ${diffAt(built, expected)}`);
  });

  test(`the golden pack ${name} read back and written again is the same`, () => {
    const bytes = fs.readFileSync(path.join(golden, `${name}.pdb`));
    const pack = core.readPack(bytes);
    assert.equal(pack.ok, true);
    assert.equal(pack.opens, true);
    assert.equal(pack.kind, kind);
    assert.equal(pack.name, name);
    assert.equal(pack.creationDate, kGoldenMoment + kPalmEpochOffset);
    assert.deepEqual(pack.slots.map((slot) => slot.number), Array.from({ length: 15 }, (_, i) => i + 1));
    const again = core.encodePack({ kind, name: pack.name, date: pack.creationDate - kPalmEpochOffset, slots: pack.slots });
    assert.ok(Buffer.from(again).equals(bytes), `differences: ${diffAt(again, bytes)}`);
  });
}

// What `sigilwork-pack inspect` says of a pack: its slot table and its problems.
function inspect(file) {
  let out;
  try {
    out = withToolEnvironment((env) => execFileSync(tool, ['inspect', file], { encoding: 'utf8', env }));
  } catch (failed) {
    out = failed.stdout;
  }
  const slots = [...out.matchAll(/^ +(\d+) {2}(\d+x\d+) +(\d+x\d+) +(off|on, #[0-9A-F]{6})$/gm)].map((m) => m.slice(1).join(' '));
  const problems = [...out.matchAll(/^ {2}offset (\d+): (.*)$/gm)].map((m) => ({ offset: Number(m[1]), text: m[2] }));
  return { slots, problems };
}

const slotLine = (slot) =>
  [slot.number, `${slot.high?.width ?? 0}x${slot.high?.height ?? 0}`, `${slot.low?.width ?? 0}x${slot.low?.height ?? 0}`,
    slot.transparent ? `on, ${slot.colour.toUpperCase()}` : 'off'].join(' ');

const withTool = { skip: fs.existsSync(tool) ? false : `no ${tool}` };

// Damage of several kinds to a sound pack: cut short, a header field, a record's bitmap.
const damages = [
  ['cut short inside its records', (b) => b.subarray(0, 1000)],
  ['cut short inside its header', (b) => b.subarray(0, 50)],
  ['with another record count', (b) => { b.writeUInt16BE(14, 76); return b; }],
  ['with a record entry pointing past the end', (b) => { b.writeUInt32BE(0x00ffffff, 78 + 8 * 3); return b; }],
  ['with a bitmap of another width', (b) => { b.writeUInt16BE(43, b.readUInt32BE(78 + 8 * 2)); return b; }],
  ['with bytes after its last record', (b) => Buffer.concat([b, Buffer.from([1, 2, 3])])],
];

for (const [what, damage] of damages) {
  test(`a pack ${what} has the problems the tool finds`, withTool, (t) => {
    const bytes = damage(Buffer.from(fs.readFileSync(path.join(golden, 'large.pdb'))));
    const file = path.join(scratch(t, 'sigilwork-web-'), 'damaged.pdb');
    fs.writeFileSync(file, bytes);
    const pack = core.readPack(bytes);
    const expected = inspect(file);
    assert.equal(pack.ok, false);
    assert.ok(pack.problems.length > 0);
    assert.deepEqual(pack.problems, expected.problems);
    assert.ok(pack.problemList.startsWith(`offset ${expected.problems[0].offset}: ${expected.problems[0].text}`));
    assert.deepEqual(pack.slots.map(slotLine), expected.slots);
  });
}

test('the slots read back are those the tool shows', withTool, () => {
  for (const [name] of goldenPacks) {
    const file = path.join(golden, `${name}.pdb`);
    assert.deepEqual(core.readPack(fs.readFileSync(file)).slots.map(slotLine), inspect(file).slots, name);
  }
});

for (const kind of ['large', 'small', 'category']) {
  test(`a ${kind} pack from PNGs is the tool's, missing pictures white`, withTool, (t) => {
    const dir = scratch(t, 'sigilwork-web-');
    const high = { 1: randomPicture(37, 23, 1), 2: randomPicture(50, 41, 2, { opaque: true }), 3: randomPicture(5, 3, 3) };
    const low = { 1: randomPicture(9, 13, 4), 4: randomPicture(22, 22, 5) };
    const args = ['build', '--kind', kind, '-o', path.join(dir, 'Café Noir.pdb'), '--yes', '--fit',
      '--transparent-all', '#102030', '--transparent', '2=#00FF00', '--opaque', '3', '--matte', '#FFEE00'];
    for (const [density, pictures] of [['high', high], ['low', low]]) {
      for (const [number, p] of Object.entries(pictures)) {
        const file = path.join(dir, `${density}-${number}.png`);
        fs.writeFileSync(file, encodePng(p));
        args.push(`--${density}`, `${number}=${file}`);
      }
    }
    withToolEnvironment((env) => execFileSync(tool, args, { stdio: 'pipe', env }));
    const expected = fs.readFileSync(path.join(dir, 'Café Noir.pdb'));

    const slots = fill(kind, { high, low, fit: true, matte: '#ffee00', transparentAll: '#102030', transparent: { 2: '#00ff00' } });
    slots[2] = { ...slots[2], ...core.keySetTo(false, '#000000') };
    assert.deepEqual(core.missingPictureQuestions(slots), [core.texts().highMissing, core.texts().lowMissing]);
    const date = core.readPack(expected).creationDate - kPalmEpochOffset;
    const built = core.encodePack({ kind, name: 'Café Noir.jpeg', matte: '#ffee00', date, slots });
    assert.ok(Buffer.from(built).equals(expected), `differences: ${diffAt(built, expected)}`);
    assert.equal(core.readPack(built).name, 'Café Noir');
    assert.equal(core.packFileName('Café Noir.jpeg'), 'Café Noir.pdb');
    // The empty slots' white pictures, which a generation leaves in them, encode the same.
    const whitened = slots.map((slot) => ({ ...slot, high: slot.high ?? core.whitePicture(kind, 'high'), low: slot.low ?? core.whitePicture(kind, 'low') }));
    assert.deepEqual(core.missingPictureQuestions(whitened), []);
    assert.ok(Buffer.from(core.encodePack({ kind, name: 'Café Noir', matte: '#ffee00', date, slots: whitened })).equals(expected));
  });
}

test('malformed pictures and slots are refused, not read', () => {
  const slots = Array.from({ length: 15 }, emptySlot);
  const good = { width: 2, height: 2, data: new Uint8ClampedArray(16) };
  const bad = [
    { width: 2, height: 2, data: new Uint8ClampedArray(15) },
    { width: 0, height: 2, data: new Uint8ClampedArray(0) },
    { width: 4096, height: 1, data: new Uint8ClampedArray(4096 * 4) },
    { width: 1.5, height: 2, data: new Uint8ClampedArray(12) },
    { width: '2', height: 2, data: new Uint8ClampedArray(16) },
    { width: 2, height: 2 },
    42,
    // Only bytes are pixels: other typed arrays, arrays and look-alikes are refused whole.
    { width: 2, height: 2, data: new Uint16Array(16) },
    { width: 2, height: 2, data: new Float64Array(16) },
    { width: 2, height: 2, data: new Int8Array(16) },
    { width: 2, height: 2, data: new DataView(new ArrayBuffer(16)) },
    { width: 2, height: 2, data: new ArrayBuffer(16) },
    { width: 2, height: 2, data: Array(16).fill(0) },
    { width: 2, height: 2, data: { length: 16 } },
    { width: 2, height: 2, data: new Uint8Array(17) },
    { width: 2, height: 2, data: new Uint8ClampedArray(32).subarray(0, 12) },
    { width: 2, height: 2.5, data: new Uint8ClampedArray(20) },
    { width: NaN, height: 2, data: new Uint8ClampedArray(0) },
    { width: Infinity, height: 1, data: new Uint8ClampedArray(0) },
    { width: -2, height: -2, data: new Uint8ClampedArray(16) },
    { width: 2, height: true, data: new Uint8ClampedArray(8) },
  ];
  assert.ok(core.placePicture(slots[0], 'large', 'high', good, false, '#ffffff'));
  // A Uint8Array is taken as a Uint8ClampedArray is, and a view into a larger buffer at an offset.
  const bytes = new Uint8Array(40).map((_, i) => i * 7);
  const viewed = { width: 2, height: 2, data: bytes.subarray(8, 24) };
  assert.deepEqual([...core.prepare(viewed, 'large', 'high', false).picture.data], [...bytes.subarray(8, 24)]);
  for (const picture of bad) {
    const shown = `${JSON.stringify(picture)} ${picture?.data?.constructor?.name}`;
    assert.equal(core.placePicture(slots[0], 'large', 'high', picture, false, '#ffffff'), null, shown);
    for (const refused of [core.prepare(picture, 'large', 'high', false), core.derive(picture, 'large', 'low'),
      core.missingPictureQuestions(slots.map((s, i) => (i === 3 ? { ...s, low: picture } : s)))]) {
      assert.equal(refused, null, shown);
    }
  }
  assert.equal(core.placePicture(slots[0], 'huge', 'high', good, false, '#ffffff'), null);
  assert.equal(core.placePicture(slots[0], 'large', 'middle', good, false, '#ffffff'), null);
  assert.equal(core.placePicture(slots[0], 'large', 'high', good, false, 'white'), null);
  const encode = (changes) => core.encodePack({ kind: 'small', name: 'x', date: 0, slots, ...changes });
  assert.ok(encode({}) instanceof Uint8Array);
  assert.equal(encode({ slots: slots.slice(1) }), null);
  assert.equal(encode({ slots: slots.map((s, i) => (i === 7 ? { ...s, high: bad[0] } : s)) }), null);
  assert.equal(encode({ slots: slots.map((s, i) => (i === 7 ? { ...s, colour: '#12345' } : s)) }), null);
  assert.equal(encode({ kind: 'huge' }), null);
  assert.equal(encode({ date: 'now' }), null);
  assert.equal(core.readPack(null), null);
  assert.equal(core.readPack(new Uint8Array(0)).ok, false);
});

test('the pixel rules: key, fit and derive as the desktop keeps them', () => {
  // A see-through picture brings a key the slot's pictures do not use; a key set is kept.
  const magenta = { width: 1, height: 2, data: new Uint8ClampedArray([255, 0, 255, 255, 0, 0, 0, 0]) };
  const placed = core.placePicture(emptySlot(), 'category', 'high', magenta, false, '#ffffff');
  assert.deepEqual([placed.transparent, placed.colour], [true, '#00ff00']);
  const kept = core.placePicture({ ...emptySlot(), transparent: true, colour: '#123456' }, 'category', 'high', magenta, false, '#ffffff');
  assert.deepEqual([kept.transparent, kept.colour], [true, '#123456']);
  assert.deepEqual(core.keySetTo(false, '#123456'), { transparent: false, colour: '#ffffff' });
  // Fit keeps the shape; a picture of the slot's size is kept as it is.
  assert.deepEqual(core.fitSize(64, 20, 44, 44), { width: 44, height: 13 });
  const fitted = core.prepare(randomPicture(64, 20, 9, { opaque: true }), 'large', 'high', true);
  assert.deepEqual([fitted.picture.width, fitted.picture.height, fitted.seeThrough], [44, 44, false]);
  const cropped = core.prepare(randomPicture(64, 20, 9), 'large', 'high', false);
  assert.deepEqual([cropped.picture.width, cropped.picture.height], [44, 20]);
  // Derived densities: halved to the low size, doubled to the high size.
  const low = core.derive(randomPicture(44, 44, 3), 'large', 'low');
  assert.deepEqual([low.width, low.height], [22, 22]);
  const high = core.derive(low, 'large', 'high');
  assert.deepEqual([high.width, high.height], [44, 44]);
  assert.deepEqual([...high.data.subarray(0, 8)], [...low.data.subarray(0, 4), ...low.data.subarray(0, 4)]);
  // Flattening: below the threshold the key, above it composited over the matte.
  const half = { width: 2, height: 1, data: new Uint8ClampedArray([200, 100, 0, 127, 200, 100, 0, 128]) };
  const flat = core.flatten(half, { transparent: true, colour: '#0000ff' }, '#000000');
  assert.deepEqual([...flat.data], [0, 0, 255, 255, 100, 50, 0, 255]);
  assert.equal(core.hasAlpha(half), true);
  assert.equal(core.hasAlpha(flat), false);
});
