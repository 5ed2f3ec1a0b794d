// Packs described once and made twice: by `sigilwork-pack build` and by a person on the page.
// The pictures are the golden packs' (8- and 24-bit BMP, RGBA, palette and grey PNG, odd and
// oversized) and random RGBA PNGs written here.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { encodePng, randomPicture } from '../core/test/pictures.mjs';
import { root, runTool } from './harness.mjs';
import * as user from './user.mjs';

export const golden = path.join(root, 'tests/data/golden');
export const goldenPicture = (name) => path.join(golden, name);

export function writePng(dir, name, picture) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, encodePng(picture));
  return file;
}

// A pack to make: its pictures by slot number and density, the options, the name typed.
//   { high: {N: file}, low: {N: file}, fit, transparentAll: '#RRGGBB', transparent: {N: colour},
//     opaque: [N], derive, name }
// derive: every missing picture made from its slot's other one ("Make all missing pictures").
function toolArguments(kind, pack, output) {
  const args = ['build', '--kind', kind, '-o', output, '--yes'];
  if (pack.fit) args.push('--fit');
  if (pack.derive) args.push('--derive-low', '--derive-high');
  if (pack.transparentAll) args.push('--transparent-all', pack.transparentAll);
  for (const density of ['high', 'low']) {
    for (const [slot, file] of Object.entries(pack[density] ?? {})) args.push(`--${density}`, `${slot}=${file}`);
  }
  for (const [slot, colour] of Object.entries(pack.transparent ?? {})) args.push('--transparent', `${slot}=${colour}`);
  for (const slot of pack.opaque ?? []) args.push('--opaque', String(slot));
  return args;
}

// The tool's pack, its file name, and the questions it answered; its folder is gone after.
export function buildWithTool(kind, pack) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-webtest-'));
  try {
    const result = runTool(toolArguments(kind, pack, path.join(dir, pack.name)));
    if (result.status !== 0) throw new Error(`sigilwork-pack build failed: ${result.stderr}`);
    const [fileName] = fs.readdirSync(dir);
    return { pack: fs.readFileSync(path.join(dir, fileName)), fileName, stderr: result.stderr };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The same on the page, in the order the tool applies them: the kind, fitting and the colour for
// all first, then the pictures, the missing ones made, then each slot's own transparency;
// generated, every question answered OK. STEPS are a person's steps over the page: user.mjs's
// over playwright-core, or engines.mjs's over any engine's driver.
export async function buildOnPage(page, kind, pack, steps = user) {
  await steps.chooseKind(page, kind);
  await steps.setFit(page, Boolean(pack.fit));
  if (pack.transparentAll) await steps.setTransparencyForAll(page, pack.transparentAll);
  for (const density of ['high', 'low']) {
    for (const [slot, file] of Object.entries(pack[density] ?? {})) await steps.setPicture(page, slot, density, file);
  }
  if (pack.derive) await steps.makeMissing(page);
  for (const [slot, colour] of Object.entries(pack.transparent ?? {})) await steps.setTransparency(page, slot, colour);
  for (const slot of pack.opaque ?? []) await steps.setTransparency(page, slot, false);
  return steps.generate(page, { name: pack.name });
}

// The packs of the byte-identity table, their random pictures written into DIR.
export function packTable(dir) {
  const random = (density, slot, width, height) =>
    writePng(dir, `${density}-${slot}.png`, randomPicture(width, height, 100 * slot + (density === 'high' ? 1 : 2)));
  const goldenHigh = {
    1: goldenPicture('high/01-edges.png'),
    2: goldenPicture('high/02-palette.png'),
    3: goldenPicture('high/03-grey-alpha.png'),
    4: goldenPicture('high/04-odd.bmp'),
    5: goldenPicture('high/05-big.bmp'),
    6: goldenPicture('high/06-tiny.png'),
    7: goldenPicture('high/07-wide.png'),
    8: goldenPicture('high/08-threshold.png'),
  };
  const goldenLow = {
    1: goldenPicture('low/01-edges.png'),
    2: goldenPicture('low/02-small.bmp'),
    10: goldenPicture('extra/10-low.bmp'),
  };
  const full = (density, width, height) =>
    Object.fromEntries(Array.from({ length: 15 }, (_, i) => [i + 1, random(density, i + 1, width + i, height + 2 * i)]));
  return [
    {
      what: 'BMP and PNG pictures in some slots, the rest white after both questions, two slots transparent',
      pack: { high: goldenHigh, low: goldenLow, transparent: { 1: '#FF00FF', 4: '#00FF00' }, name: 'Café Noir.jpeg' },
    },
    {
      what: 'the same fitted, one colour transparent for all but one slot with its own and one without',
      pack: {
        high: goldenHigh,
        low: goldenLow,
        fit: true,
        transparentAll: '#FFFFFF',
        transparent: { 2: '#00FF00' },
        opaque: [3],
        // Longer than a database name's 31 bytes, which the pack's header has cut short.
        name: 'Ein sehr langer Name für die Symbole',
      },
    },
    {
      what: 'the missing pictures made from the other density, the rest white',
      pack: { high: goldenHigh, low: goldenLow, derive: true, transparent: { 4: '#00FF00' }, name: 'Made' },
    },
    {
      what: 'random RGBA PNGs of odd sizes in every slot, cropped, no question',
      pack: { high: full('high', 13, 7), low: full('low', 5, 3), name: 'Every slot' },
    },
    {
      what: 'random RGBA PNGs of odd sizes in every slot, fitted, transparent for all',
      pack: { high: full('high', 13, 7), low: full('low', 5, 3), fit: true, transparentAll: '#102030', name: 'Fitted' },
    },
  ];
}
