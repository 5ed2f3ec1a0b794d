// The editor's side of the WebAssembly core: the order in which files fill the slots, and the
// desktop editors' texts as the page receives them.
//   node --no-experimental-fetch --test web/core/test/editor.test.mjs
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

const sorted = (names) => core.naturalOrder(names).map((index) => names[index]);

test('files fill the slots in natural name order', () => {
  const cases = [
    // As the desktop's SortedByFileName test has it.
    [['icon10.bmp', 'icon2.bmp', 'Icon1.bmp', 'alpha.bmp'], ['alpha.bmp', 'Icon1.bmp', 'icon2.bmp', 'icon10.bmp']],
    // Numbers by value, however long, leading zeros aside; then the names themselves.
    [['a100', 'a20', 'a3'], ['a3', 'a20', 'a100']],
    [['a2', 'a02', 'a002'], ['a002', 'a02', 'a2']],
    [['x99999999999999999999', 'x100000000000000000000'], ['x99999999999999999999', 'x100000000000000000000']],
    // Case only breaks a tie, by code unit: upper before lower.
    [['b', 'B', 'a'], ['a', 'B', 'b']],
    [['Émile2', 'émile10', 'emile'], ['emile', 'Émile2', 'émile10']],
    // Digits before letters, a shorter rest first.
    [['1a', 'a1', 'a', 'a1b'], ['1a', 'a', 'a1', 'a1b']],
    [[], []],
  ];
  for (const [names, expected] of cases) assert.deepEqual(sorted(names), expected, names.join(' '));
});

test('equal names keep the order they came in', () => {
  assert.deepEqual(core.naturalOrder(['same', 'same', 'Same']), [2, 0, 1]);
});

test('the texts of Load all, of making pictures and of opening packs are the desktop\'s', () => {
  assert.equal(core.stoppedLoading(['a.png', 'b.png'], 0), 'No picture was loaded. Not loaded: a.png, b.png.');
  assert.equal(core.stoppedLoading(['a.png', 'b.png'], 1), 'Slot 1 was loaded (a.png). Not loaded: b.png.');
  assert.equal(core.stoppedLoading(['a', 'b', 'c'], 2), 'Slots 1 and 2 were loaded (a, b). Not loaded: c.');
  assert.equal(core.tooManyFiles(16, 1),
    'An icon pack has 15 slots, so only the first 15 of the 16 chosen files were loaded. The last file was not loaded.');
  assert.equal(core.tooManyFiles(13, 5),
    'Slots 5 to 15 of the pack take only the first 11 of the 13 files. The last 2 files were not loaded.');
  assert.deepEqual([0, 1, 2].map((made) => core.missingPicturesMade(made)), [
    'No missing picture has a partner to be made from',
    '1 missing picture made from its partner',
    '2 missing pictures made from their partners',
  ]);
  const list = 'offset 0: the file is 3 bytes long, shorter than the 78-byte database header';
  assert.equal(core.notASoundPack('x.pdb', list), `Cannot open "x.pdb": it is not a sound icon pack.\n\n${list}`);
  assert.equal(core.openedWithProblems('x.pdb', list), `"x.pdb" was opened, but it breaks these rules of the format:\n\n${list}`);
  const texts = core.editorTexts();
  assert.equal(texts.editorHoldsChanges, 'This editor holds changes that are not in a pack yet. Open the pack anyway?');
  assert.equal(texts.changesMark, 'Changes not in a pack yet');
});

test('the hints, captions and instructions are the desktop forms\' own', () => {
  const texts = core.editorTexts();
  assert.equal(texts.hintPicture, 'Click to load image');
  assert.equal(texts.hintFit, 'Scale pictures loaded from now on to fit their boxes');
  assert.equal(texts.hintTransparencyForAll, 'Select transparency fo every icon');
  assert.equal(texts.instructionsTitle, 'Sigilwork Instructions');
  const lines = texts.instructions.split('\n');
  assert.equal(lines.length, 19 + 1, 'nineteen lines, each ending in a line break');
  assert.equal(lines[0], 'Icon Pack consists of 15 icons.');
  assert.equal(lines[8], '1)\tOn the main form you can see 15 numbered boxes. Each box contains 2 smaller boxes with icon sizes. You should fill in all these ');
  assert.deepEqual(['large', 'small', 'category', 'huge', ''].map((kind) => core.editorCaption(kind)), [
    'Sigilwork fo Orbidex 5: Large App Icons',
    'Sigilwork for Orbidex 5: Small App Icons',
    'Sigilwork for Orbidex 5: Category Icons',
    '',
    '',
  ]);
});

test('a damaged pack\'s problems read as the message lists them', () => {
  const pack = core.readPack(new Uint8Array([1, 2, 3]));
  assert.equal(pack.opens, false);
  assert.equal(core.notASoundPack('x.pdb', pack.problemList),
    'Cannot open "x.pdb": it is not a sound icon pack.\n\n' + pack.problemList);
  assert.match(pack.problemList, /^offset 0: /);
});

test('names that are not text sort as empty names and do not throw', () => {
  assert.deepEqual(core.naturalOrder(['b', 7, null, 'a']), [1, 2, 3, 0]);
  assert.deepEqual(core.naturalOrder('not a list'), []);
});

test('a file is a pack by its .pdb name or its header, whatever else it is named', () => {
  const header = (type, creator) => {
    const bytes = new Uint8Array(78);
    bytes.set(new TextEncoder().encode(type), 60);
    bytes.set(new TextEncoder().encode(creator), 64);
    return bytes;
  };
  const cases = [
    ['beach.pdb', new Uint8Array(0), true],
    ['BEACH.Pdb', new Uint8Array(0), true],
    ['beach.pdb.png', new Uint8Array(0), false],
    ['beach.png', header('TEXt', 'ob50'), true],
    ['beach.png', header('TEXt', 'REAd'), false],
    ['beach.png', header('TEXt', 'ob50').subarray(0, 77), false],
    ['beach.png', [0, 1, 2], false],
    ['beach.png', null, false],
  ];
  for (const [name, head, isPack] of cases) assert.equal(core.isPackFile(name, head), isPack, name);
});
