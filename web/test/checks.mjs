// The checks that the page's tests in Chromium (page.test.mjs) and in each engine
// (engines.test.mjs) both make, written once over the steps of user.mjs or engines.mjs: the
// tool's packs to the byte, the natural order of a Load all, and a damaged picture refused.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { randomPicture } from '../core/test/pictures.mjs';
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
