// The page's history of slot changes, the one rule of the page kept in TypeScript, on node
// against the compiled module.
//   node --test web/unit/
// SIGILWORK_WEB_PAGE names the page's build folder (build-web, made by scripts/build-web).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.SIGILWORK_WEB_PAGE ?? path.join(root, 'build-web');
const { History } = await import(pathToFileURL(path.join(pageDir, 'undo.mjs')));

const picture = (...values) => ({ width: 1, height: 1, data: new Uint8ClampedArray(values) });
const empty = () => ({ high: null, low: null, transparent: false, colour: '#ffffff' });
const slots = () => Array.from({ length: 15 }, empty);
const withSlot = (list, index, change) => list.map((slot, at) => (at === index ? { ...slot, ...change } : slot));

test('an action that changes nothing is no step, whatever objects it made', () => {
  const history = new History();
  const before = withSlot(slots(), 2, { high: picture(1, 2, 3, 255) });
  // Equal pixels in other arrays, and every slot a new object.
  const after = withSlot(before.map((slot) => ({ ...slot })), 2, { high: picture(1, 2, 3, 255) });
  assert.equal(history.record(before, after), false);
  assert.equal(history.canUndo, false);
  assert.equal(history.clean, true);
});

test('undo and redo put back exactly the slots a step changed', () => {
  const history = new History();
  const first = slots();
  const second = withSlot(withSlot(first, 0, { transparent: true, colour: '#ff00ff' }), 14, { low: picture(9, 9, 9, 9) });
  assert.equal(history.record(first, second), true);
  // Slot 7 changed after, outside the history (a generation's white picture, say).
  const current = withSlot(second, 7, { high: picture(255, 255, 255, 255) });
  const undone = history.undo(current);
  assert.deepEqual(undone.changed, [0, 14]);
  assert.equal(undone.slots[0], first[0]);
  assert.equal(undone.slots[14], first[14]);
  assert.equal(undone.slots[7], current[7]);
  assert.equal(history.undo(undone.slots), null);
  const redone = history.redo(undone.slots);
  assert.equal(redone.slots[0], second[0]);
  assert.equal(redone.slots[14], second[14]);
  assert.equal(history.redo(redone.slots), null);
});

test('the clean state follows undo and redo, and is lost once a new step replaces it', () => {
  const history = new History();
  let state = slots();
  const step = (change) => {
    const next = withSlot(state, 1, change);
    history.record(state, next);
    state = next;
  };
  step({ colour: '#000001', transparent: true });
  history.setClean();
  step({ colour: '#000002' });
  assert.equal(history.clean, false);
  state = history.undo(state).slots;
  assert.equal(history.clean, true);
  state = history.undo(state).slots;
  assert.equal(history.clean, false);
  state = history.redo(state).slots;
  assert.equal(history.clean, true);
  // Back before the clean state, then another way: the clean state cannot come again.
  state = history.undo(state).slots;
  step({ colour: '#000003', transparent: true });
  assert.equal(history.canRedo, false);
  state = history.undo(state).slots;
  assert.equal(history.clean, false);
  assert.equal(history.canUndo, false);
});

test('the history keeps its last hundred steps, and a clean state older than those is lost', () => {
  const history = new History();
  let state = slots();
  for (let step = 1; step <= 101; ++step) {
    const next = withSlot(state, 0, { transparent: true, colour: `#0000${step.toString(16).padStart(2, '0')}` });
    history.record(state, next);
    state = next;
  }
  let undone = 0;
  while (history.canUndo) {
    state = history.undo(state).slots;
    ++undone;
  }
  assert.equal(undone, 100);
  assert.equal(state[0].colour, '#000001');
  assert.equal(history.clean, false);
});
