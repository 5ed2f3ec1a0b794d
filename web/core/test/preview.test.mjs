// The core's preview panels against the desktop's: the panels of a page's slots are those that
// `sigilwork-pack preview` draws from the pack the same slots make.
//   node --no-experimental-fetch --test web/core/test/
// SIGILWORK_WEB_CORE names the core's build folder, SIGILWORK_PACK the tool (its tests are
// skipped without it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { decodePng, randomPicture } from './pictures.mjs';
import { scratch, withToolEnvironment } from './scratch.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const coreDir = process.env.SIGILWORK_WEB_CORE ?? path.join(root, 'build-web-core');
const tool = process.env.SIGILWORK_PACK ?? path.join(root, 'build-test/cli/sigilwork-pack');
const withTool = { skip: fs.existsSync(tool) ? false : `no ${tool}` };

const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'sigilwork-core.mjs')));
const core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'sigilwork-core.wasm')) });

// Where the tool's sheet puts the panels: a margin of 8, 24 between them.
const kGap = 8;
const kPanelGap = 24;

function slotsOf(kind, { high, low, keys }) {
  const slots = Array.from({ length: 15 }, () => ({ high: null, low: null, transparent: false, colour: '#ffffff' }));
  for (const [density, pictures] of [['high', high], ['low', low]]) {
    for (const [number, picture] of Object.entries(pictures)) {
      slots[number - 1] = core.placePicture(slots[number - 1], kind, density, picture, true, '#ffffff');
    }
  }
  for (const [number, colour] of Object.entries(keys)) slots[number - 1] = { ...slots[number - 1], ...core.keySetTo(true, colour) };
  return slots;
}

function cut(sheet, left, top, width, height) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const from = ((top + y) * sheet.width + left) * 4;
    data.set(sheet.data.subarray(from, from + width * 4), y * width * 4);
  }
  return { width, height, data };
}

function firstDifference(a, b) {
  const at = a.data.findIndex((value, i) => value !== b.data[i]);
  return at < 0 ? 'none' : `pixel (${(at >> 2) % a.width}, ${Math.floor((at >> 2) / a.width)})`;
}

// Full slots and empty ones (white in the pack), keyed pixels, and a background other than white.
for (const [kind, background] of [['large', '#203040'], ['small', '#ffffff'], ['category', '#00ff00']]) {
  test(`the ${kind} preview's panels are those the tool draws`, withTool, (t) => {
    const slots = slotsOf(kind, {
      high: { 1: randomPicture(44, 44, 1, { keyEvery: 7 }), 2: randomPicture(17, 9, 2, { opaque: true, keyEvery: 7 }), 7: randomPicture(60, 31, 3, { keyEvery: 7 }) },
      low: { 1: randomPicture(22, 22, 4, { keyEvery: 7 }), 3: randomPicture(5, 30, 5, { opaque: true, keyEvery: 7 }) },
      keys: { 2: '#00ff00', 3: '#00ff00', 15: '#ffffff' },
    });
    const panels = core.previewPanels({ kind, slots, background });
    const { width, height } = core.kinds().find((k) => k.name === kind);
    assert.deepEqual([panels.low.width, panels.low.height], [5 * width + 4 * kGap, 3 * height + 2 * kGap]);
    assert.deepEqual([panels.high.width, panels.high.height], [panels.low.width, panels.low.height]);

    const dir = scratch(t, 'sigilwork-preview-');
    fs.writeFileSync(path.join(dir, 'p.pdb'), core.encodePack({ kind, name: 'p', date: 0, slots }));
    const args = ['preview', path.join(dir, 'p.pdb'), '-o', path.join(dir, 'p.png'), '--background', background];
    withToolEnvironment((env) => execFileSync(tool, args, { stdio: 'pipe', env }));
    const sheet = decodePng(fs.readFileSync(path.join(dir, 'p.png')));
    const low = cut(sheet, kGap, kGap, panels.low.width, panels.low.height);
    const high = cut(sheet, kGap + panels.low.width + kPanelGap, kGap, panels.high.width, panels.high.height);
    assert.ok(Buffer.from(panels.low.data).equals(Buffer.from(low.data)), `low density differs at ${firstDifference(panels.low, low)}`);
    assert.ok(Buffer.from(panels.high.data).equals(Buffer.from(high.data)), `high density differs at ${firstDifference(panels.high, high)}`);
  });
}

test('the preview shows the background through keyed pixels and its slots as they change', () => {
  const kind = 'category';
  const red = { width: 18, height: 18, data: new Uint8ClampedArray(18 * 18 * 4).map((_, i) => [255, 0, 0, 255][i % 4]) };
  let slots = slotsOf(kind, { high: { 1: red }, low: {}, keys: {} });
  const pixel = (picture, x, y) => [...picture.data.subarray((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 4)];
  let panels = core.previewPanels({ kind, slots, background: '#0000ff' });
  assert.deepEqual(pixel(panels.high, 0, 0), [255, 0, 0, 255]);
  // An empty picture is white in the pack; the gaps between cells are the background.
  assert.deepEqual(pixel(panels.low, 0, 0), [255, 255, 255, 255]);
  assert.deepEqual(pixel(panels.high, 18, 0), [0, 0, 255, 255]);
  slots = slots.map((slot, i) => (i === 0 ? { ...slot, ...core.keySetTo(true, '#ff0000') } : slot));
  panels = core.previewPanels({ kind, slots, background: '#0000ff' });
  assert.deepEqual(pixel(panels.high, 0, 0), [0, 0, 255, 255]);
  // The low density, doubled: slot 2's low picture of 9 x 9 fills its whole cell of 18 x 18.
  slots[1] = core.placePicture(slots[1], kind, 'low', { width: 9, height: 9, data: new Uint8ClampedArray(9 * 9 * 4).fill(255).map((v, i) => (i % 4 === 1 ? 128 : v)) }, false, '#ffffff');
  panels = core.previewPanels({ kind, slots });
  for (const [x, y] of [[26, 0], [43, 17]]) assert.deepEqual(pixel(panels.low, x, y), [255, 130, 255, 255]);
});

test('a preview of malformed options is null', () => {
  const slots = Array.from({ length: 15 }, () => ({ high: null, low: null, transparent: false, colour: '#ffffff' }));
  for (const options of [
    null,
    { kind: 'huge', slots },
    { kind: 'large', slots: slots.slice(1) },
    { kind: 'large', slots, background: 'blue' },
    { kind: 'large', slots, matte: 12 },
    { kind: 'large', slots: slots.map((slot, i) => (i === 4 ? { ...slot, high: { width: 2, height: 2, data: new Uint8Array(3) } } : slot)) },
  ]) {
    assert.equal(core.previewPanels(options), null, JSON.stringify(options)?.slice(0, 60));
  }
});
