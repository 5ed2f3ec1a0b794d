// Which picture formats give the page the tool's pack to the byte, in the engine at hand: one
// pack of the large kind with each format's pictures in a slot of its own (tests/data/formats,
// 44 × 44 and 22 × 22, made once with ImageMagick 6.9), made on the page and by
// `sigilwork-pack build`, and each slot's pixels compared as the core reads them back.
// The page decodes BMP, PNG and ICO itself and hands GIF, JPEG, WebP and SVG to the browser,
// whose decoders and rasterisers are not the tool's.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { buildOnPage, buildWithTool } from './fixtures.mjs';
import { root, webDir } from './harness.mjs';

const dir = path.join(root, 'tests/data/formats');
const picture = (name) => path.join(dir, name);

// The formats, each in the slot of its place here.
export const kFormats = [
  { format: 'BMP', high: '44.bmp', low: '22.bmp' },
  { format: 'PNG', high: 'opaque-44.png', low: 'opaque-22.png' },
  { format: 'PNG with alpha', high: 'alpha-44.png', low: 'alpha-22.png' },
  { format: 'GIF', high: '44.gif', low: '22.gif' },
  { format: 'JPEG', high: '44.jpeg', low: '22.jpeg' },
  { format: 'ICO, opaque', high: 'ico-opaque-44.ico', low: 'ico-opaque-22.ico' },
  { format: 'ICO, partly transparent', high: 'ico-alpha-44.ico', low: 'ico-alpha-22.ico' },
  { format: 'WebP, lossless', high: 'webp-lossless-44.webp', low: 'webp-lossless-22.webp' },
  { format: 'WebP with alpha', high: 'webp-alpha-44.webp', low: 'webp-alpha-22.webp' },
  { format: 'SVG, edges on whole pixels', high: 'svg-crisp-44.svg', low: 'svg-crisp-22.svg' },
  { format: 'SVG, anti-aliased edges', high: 'svg-smooth-44.svg', low: 'svg-smooth-22.svg' },
];

let core;
async function coreOfThePage() {
  if (!core) {
    const { default: createCore } = await import(pathToFileURL(path.join(webDir, 'sigilwork-core.mjs')));
    core = await createCore({ wasmBinary: fs.readFileSync(path.join(webDir, 'sigilwork-core.wasm')) });
  }
  return core;
}

function pixelsDiffering(a, b) {
  if (!a || !b) return a === b ? 0 : Infinity;
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let count = 0;
  for (let at = 0; at < a.data.length; at += 4) {
    if (a.data[at] !== b.data[at] || a.data[at + 1] !== b.data[at + 1] || a.data[at + 2] !== b.data[at + 2] || a.data[at + 3] !== b.data[at + 3]) ++count;
  }
  return count;
}

// [{ format, pixels, key }]: how many of the slot's 44 × 44 + 22 × 22 pixels differ from the
// tool's, and whether its key does. steps works the page (user.mjs or engines.mjs).
export async function formatsAgainstTool(page, steps) {
  const pack = { high: {}, low: {}, name: 'Formats' };
  kFormats.forEach(({ high, low }, index) => {
    pack.high[index + 1] = picture(high);
    pack.low[index + 1] = picture(low);
  });
  const expected = buildWithTool('large', pack);
  const made = await buildOnPage(page, 'large', pack, steps);
  if (!made.pack) throw new Error('no pack was downloaded');
  const reader = await coreOfThePage();
  const ours = reader.readPack(new Uint8Array(made.pack)), theirs = reader.readPack(new Uint8Array(expected.pack));
  if (!ours?.ok || !theirs?.ok) throw new Error('a pack that the core cannot read back');
  const slot = (read, number) => read.slots.find((entry) => entry.number === number);
  return kFormats.map(({ format }, index) => {
    const a = slot(ours, index + 1), b = slot(theirs, index + 1);
    return {
      format,
      pixels: pixelsDiffering(a.high, b.high) + pixelsDiffering(a.low, b.low),
      key: a.transparent === b.transparent && a.colour === b.colour ? 'same' : `${a.transparent} ${a.colour} against ${b.transparent} ${b.colour}`,
    };
  });
}
