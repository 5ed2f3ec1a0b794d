// The document's rules held against the WebAssembly core: the same table of cases as the
// native build's (tests/data/document/cases.txt, which says what the file names decode to and
// what each line does), run through the bindings the page calls, the page's way of loading
// (a plan fed decoded pictures through buffers in the core's memory) among them.
//   node --no-experimental-fetch --test web/core/test/document.test.mjs
// SIGILWORK_WEB_CORE names the core's build folder (build-web-core).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const coreDir = process.env.SIGILWORK_WEB_CORE ?? path.join(root, 'build-web-core');
const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'sigilwork-core.mjs')));
const core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'sigilwork-core.wasm')) });
const kinds = new Map(core.kinds().map((kind) => [kind.name, kind]));

// The cases, each its lines with their numbers.
function readCases() {
  const text = fs.readFileSync(path.join(root, 'tests/data/document/cases.txt'), 'utf8');
  const cases = [];
  text.split('\n').forEach((line, at) => {
    if (line === '' || line.startsWith('#')) return;
    const words = line.split(' ').filter((word) => word !== '');
    if (words.length === 0) return;
    if (words[0] === 'case') cases.push({ name: words[1], lines: [] });
    else cases.at(-1)?.lines.push({ number: at + 1, words, text: line });
  });
  return cases;
}

// What follows the first n words of a line, its "\n" made line breaks.
function restAfter(text, n) {
  let rest = text.trimStart();
  for (let word = 0; word < n; ++word) rest = rest.replace(/^\S+\s*/, '');
  return rest.replaceAll('\\n', '\n');
}

const kColours = {
  red: [0xff, 0, 0],
  green: [0, 0xff, 0],
  blue: [0, 0, 0xff],
  black: [0, 0, 0],
  white: [0xff, 0xff, 0xff],
  gray: [0x80, 0x80, 0x80],
};

// A file of the table decoded by its name, at the slot's size unless it names its own; null
// for a damaged one.
function decodeByName(name, size) {
  if (name.startsWith('damaged')) return null;
  let stem = name.replace(/\.png$/, '');
  let { width, height } = size;
  const at = stem.indexOf('@');
  if (at >= 0) {
    [width, height] = stem.slice(at + 1).split('x').map(Number);
    stem = stem.slice(0, at);
  }
  const [colour, mark] = stem.split('-');
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; ++i) data.set([...kColours[colour], 0xff], i * 4);
  if (mark?.startsWith('last')) data.set([...kColours[mark.slice(4)], 0xff], data.length - 4);
  if (mark === 'alpha') {
    for (let y = 0; y < height; ++y) for (let x = 0; x < Math.trunc(width / 2); ++x) data[(y * width + x) * 4 + 3] = 0;
  }
  return { width, height, data };
}

const slotSize = (kind, density) => (density === 'high' ? { width: kind.width, height: kind.height } : { width: kind.lowWidth, height: kind.lowHeight });

// The plan fed as the page feeds it.
function runPlan(plan, names, size) {
  try {
    for (let index = 0; index < plan.count(); ++index) {
      const name = names[plan.fileAt(index)];
      const picture = decodeByName(name, size);
      let goOn;
      if (!picture) {
        goOn = plan.addFailure(`Cannot load the picture "${name}": it is damaged.`);
      } else {
        const buffer = new core.PictureBuffer(picture.width, picture.height);
        buffer.bytes().set(picture.data);
        goOn = plan.addPicture(buffer);
        buffer.delete();
      }
      if (!goOn) break;
    }
    return plan.finish();
  } finally {
    plan.delete();
  }
}

const listed = (words) => (words.length === 1 && words[0] === 'none' ? [] : words);

function run(c) {
  let kind = kinds.get('large');
  let document = new core.Document(kind.name);
  let outcome = { loaded: 0, errors: [], failed: [], notice: '' };
  let made = 0;
  let generated = null;
  try {
    for (const { number, words: w, text } of c.lines) {
      const where = `cases.txt:${number}`;
      const slot = (at) => Number(w[at]) - 1;
      switch (w[0]) {
        case 'kind':
          document.delete();
          kind = kinds.get(w[1]);
          document = new core.Document(kind.name);
          break;
        case 'load':
          outcome = runPlan(document.planSeries(slot(2), w[1], [w[3]], false), [w[3]], slotSize(kind, w[1]));
          break;
        case 'load-all':
          outcome = runPlan(document.planLoadAll(w[1], w.slice(2), false), w.slice(2), slotSize(kind, w[1]));
          break;
        case 'series':
          outcome = runPlan(document.planSeries(slot(2), w[1], w.slice(3), false), w.slice(3), slotSize(kind, w[1]));
          break;
        case 'clear':
          document.clear(slot(2), w[1]);
          break;
        case 'make':
          document.derive(slot(2), w[1]);
          break;
        case 'make-missing':
          made = document.deriveMissing(w[1] ?? '').made;
          break;
        case 'transparency':
          document.setTransparency(slot(1), w[2] === 'on', w[2] === 'on' ? `#${w[3].toLowerCase()}` : '#ffffff');
          break;
        case 'transparency-all':
          document.transparencyForAll(`#${w[1].toLowerCase()}`);
          break;
        case 'fit':
          document.setFit(w[1] === 'on');
          break;
        case 'undo':
          document.undo();
          break;
        case 'redo':
          document.redo();
          break;
        case 'mark-clean':
          document.markClean();
          break;
        case 'generate':
          generated = document.generatePack(w.slice(1).map((word) => word === 'go-on'), 'Test', 0) !== null;
          break;
        case 'expect':
          expect(w, text, where);
          break;
        default:
          assert.fail(`${where}: no such change: ${w[0]}`);
      }
    }
  } finally {
    document.delete();
  }

  function expect(w, text, where) {
    const slot = (at) => Number(w[at]) - 1;
    switch (w[1]) {
      case 'slot': {
        const held = document.picture(slot(2), w[3]);
        if (w[4] === 'empty') return assert.equal(held, null, where);
        assert.notEqual(held, null, where);
        if (w[4] === 'holds') return;
        const size = slotSize(kind, w[3]);
        const wanted = core.prepare(decodeByName(w[4], size), kind.name, w[3], false).picture;
        assert.deepEqual([held.width, held.height], [wanted.width, wanted.height], where);
        return assert.ok(Buffer.from(held.data).equals(Buffer.from(wanted.data)), `${where}: ${w[4]}`);
      }
      case 'key': {
        const key = document.slot(slot(2));
        const wanted = w[3] === 'on' ? { transparent: true, colour: `#${w[4].toLowerCase()}` } : { transparent: false, colour: '#ffffff' };
        return assert.deepEqual({ transparent: key.transparent, colour: key.colour }, wanted, where);
      }
      case 'key-from-alpha':
        return assert.equal(document.slot(slot(2)).keyFromAlpha, w[3] === 'yes', where);
      case 'loaded':
        return assert.equal(outcome.loaded, Number(w[2]), where);
      case 'made':
        return assert.equal(made, Number(w[2]), where);
      case 'steps':
        return assert.equal(document.stepCount(), Number(w[2]), where);
      case 'index':
        return assert.equal(document.stepIndex(), Number(w[2]), where);
      case 'failed':
        return assert.deepEqual(outcome.failed, listed(w.slice(2)), where);
      case 'error':
        return assert.equal(outcome.errors[Number(w[2]) - 1], restAfter(text, 3), where);
      case 'notice': {
        const wanted = restAfter(text, 2);
        return assert.equal(outcome.notice, wanted === 'none' ? '' : wanted, where);
      }
      case 'clean':
        return assert.equal(document.isClean(), w[2] === 'yes', where);
      case 'questions':
        return assert.deepEqual(
          document.questions().map((question) => (question.code === 'highMissing' ? 'high' : 'low')),
          listed(w.slice(2)),
          where,
        );
      case 'offered':
        return assert.equal(document.colourToOffer(), `#${w[2].toLowerCase()}`, where);
      case 'generated':
        assert.notEqual(generated, null, where);
        return assert.equal(generated, w[2] === 'yes', where);
      default:
        assert.fail(`${where}: no such expectation: ${w[1]}`);
    }
  }
}

const cases = readCases();

test('the table of cases is read', () => assert.ok(cases.length > 20));

for (const c of cases) test(c.name, () => run(c));

test('a plan sorted by name fills the slots in natural name order', () => {
  const document = new core.Document('large');
  try {
    const names = ['icon10.png', 'icon2.png', 'Icon1.png'];
    const plan = document.planLoadAll('high', names, true);
    assert.deepEqual([0, 1, 2].map((index) => names[plan.fileAt(index)]), ['Icon1.png', 'icon2.png', 'icon10.png']);
    plan.delete();
  } finally {
    document.delete();
  }
});
