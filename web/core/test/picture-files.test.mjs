// The core's picture bindings against the desktop: every file in tests/data/pictures decodes to
// the pixels the desktop gives (NAME.rgba) or is refused with its message (NAME.txt); the
// formats the browser decodes are checked first and handed on. PNG image data is inflated here
// as the page inflates it, keeping what came out before any error.
//   node --no-experimental-fetch --test web/core/test/
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const coreDir = process.env.SIGILWORK_WEB_CORE ?? path.join(root, 'build-web-core');
const pictures = path.join(root, 'tests/data/pictures');

const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'sigilwork-core.mjs')));
const core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'sigilwork-core.wasm')) });

function inflated(data) {
  try {
    return zlib.inflateSync(data, { finishFlush: zlib.constants.Z_SYNC_FLUSH });
  } catch {
    return new Uint8Array(0);
  }
}

// A PNG's pixels from the image data the core gathers, and follows on in pieces of pieceBytes
// of the file's bytes.
function finished({ png }, bytes, name, pieceBytes) {
  try {
    const data = [png.data()];
    for (let next = png.next(); next >= 0; next = png.next()) {
      assert.ok(png.follow(bytes.subarray(next, next + pieceBytes)));
      data.push(png.data());
    }
    return png.finish(inflated(Buffer.concat(data)), name);
  } finally {
    png.delete();
  }
}

// What the page makes of a file with the core: {picture}, {message} or {browser}.
function decode(bytes, name) {
  const read = core.readPicture(bytes, name);
  return read.png ? finished(read, bytes, name, 0) : read;
}

// What the page makes of a PNG file it reads in parts: its header, then as many of its first
// bytes as the core wants, then pieces of pieceBytes.
function decodeInParts(bytes, name, pieceBytes) {
  let read = core.readPngFile(bytes.subarray(0, core.pictureLimits().bmpHeadBytes), bytes.length, name);
  while (read.wanted) {
    assert.ok(read.wanted <= bytes.length);
    read = core.readPngFile(bytes.subarray(0, read.wanted), bytes.length, name);
  }
  return read.png ? finished(read, bytes, name, pieceBytes) : read;
}

const files = fs.readdirSync(pictures).filter((name) => !/\.(rgba|txt)$/.test(name)).sort();

test('the picture data is there', () => {
  assert.ok(files.length > 40, `${files.length} files in ${pictures}`);
});

for (const name of files) {
  test(`${name} is what the desktop makes of it`, () => {
    const bytes = fs.readFileSync(path.join(pictures, name));
    const result = decode(bytes, name);
    // Read in parts, pieces that split its chunks' framing anywhere among them, the same.
    if (name.endsWith('.png')) {
      for (const pieceBytes of [1, 7, 13, 64 * 1024]) assert.deepEqual(decodeInParts(bytes, name, pieceBytes), result, `in pieces of ${pieceBytes}`);
    }
    // A drawing's references and pictures are read with the browser's XML parser, its pixels
    // drawn by the browser: the page's tests take those.
    if (result.svg) {
      assert.ok(name.endsWith('.svg'));
      return;
    }
    const refusal = path.join(pictures, `${name}.txt`);
    if (fs.existsSync(refusal)) {
      assert.equal(result.message, fs.readFileSync(refusal, 'utf8'));
      assert.ok(result.message.endsWith(result.reason));
      return;
    }
    const expected = fs.readFileSync(path.join(pictures, `${name}.rgba`));
    const width = expected.readUInt32LE(0), height = expected.readUInt32LE(4);
    if (result.browser) {
      assert.ok(['jpeg', 'gif', 'ico', 'webp'].includes(result.browser), result.browser);
      assert.ok(result.width <= 2048 && result.height <= 2048);
      return;
    }
    assert.equal(result.message, undefined);
    assert.deepEqual([result.picture.width, result.picture.height], [width, height]);
    assert.ok(result.picture.data instanceof Uint8ClampedArray);
    const differs = result.picture.data.findIndex((value, i) => value !== expected[8 + i]);
    assert.equal(differs, -1, `first difference at channel ${differs}`);
  });
}

test('an icon gives its first image, as the desktop takes the first', () => {
  const png = fs.readFileSync(path.join(pictures, 'rgba-8.png'));
  const other = fs.readFileSync(path.join(pictures, 'grey-1.png'));
  const entry = (size, offset, side) => {
    const bytes = Buffer.alloc(16);
    bytes[0] = side;
    bytes[1] = side;
    bytes.writeUInt16LE(1, 4);
    bytes.writeUInt16LE(32, 6);
    bytes.writeUInt32LE(size, 8);
    bytes.writeUInt32LE(offset, 12);
    return bytes;
  };
  const header = Buffer.from([0, 0, 1, 0, 2, 0]);
  const icon = Buffer.concat([header, entry(png.length, 38, 13), entry(other.length, 38 + png.length, 64), png, other]);
  assert.deepEqual(decode(icon, 'two.ico'), decode(png, 'two.ico'));
  // A bitmap image goes to the browser alone in an icon file of its own.
  const bitmap = Buffer.alloc(40 + 8 + 4 * 13 * 4);
  bitmap.writeUInt32LE(40, 0);
  bitmap.writeInt32LE(13, 4);
  bitmap.writeInt32LE(26, 8);
  bitmap.writeUInt16LE(1, 12);
  bitmap.writeUInt16LE(1, 14);
  const mixed = Buffer.concat([header, entry(bitmap.length, 38, 13), entry(png.length, 38 + bitmap.length, 64), bitmap, png]);
  const alone = core.readPicture(mixed, 'mixed.ico');
  assert.equal(alone.browser, 'ico');
  const first = Buffer.from(alone.bytes);
  assert.equal(first.readUInt16LE(4), 1);
  assert.equal(first.readUInt32LE(6 + 12), 22);
  assert.ok(first.subarray(22).equals(bitmap));
});

test('a WebP is held to the side limit from its header', () => {
  // The canvas of an extended header, then a lossless image chunk, padded to an even length.
  const webp = (width, height) => {
    const bytes = Buffer.alloc(44);
    bytes.write('RIFF', 0, 'latin1');
    bytes.writeUInt32LE(36, 4);
    bytes.write('WEBPVP8X', 8, 'latin1');
    bytes.writeUInt32LE(10, 16);
    bytes.writeUIntLE(width - 1, 24, 3);
    bytes.writeUIntLE(height - 1, 27, 3);
    bytes.write('VP8L', 30, 'latin1');
    bytes.writeUInt32LE(5, 34);
    bytes[38] = 0x2f;
    return bytes;
  };
  assert.deepEqual(core.readPicture(webp(2048, 5), 'a.webp'), { browser: 'webp', width: 2048, height: 5 });
  assert.equal(core.readPicture(webp(2049, 5), 'b.webp').message,
    'Cannot load the picture "b.webp": at 2049 x 5 pixels the picture is larger than the 2048 x 2048 pixels a picture may have.');
  // A canvas with no image in it, and a chunk past the end of the file, as the desktop says.
  assert.equal(core.readPicture(webp(44, 44).subarray(0, 30), 'd.webp').reason,
    'the picture is damaged or incomplete: it ends before its last chunk (the file is cut short).');
  const header = webp(44, 44).subarray(0, 30);
  header.writeUInt32LE(22, 4);
  assert.equal(core.readPicture(header, 'e.webp').reason, 'the picture holds no image.');
  assert.equal(core.checkDecoded(2048, 2048, 'c.gif'), null);
  assert.equal(core.checkDecoded(3000, 1, 'c.gif').reason,
    'at 3000 x 1 pixels the picture is larger than the 2048 x 2048 pixels a picture may have.');
});

test('a drawing is recognised, and what it names is followed or refused in the desktop\'s words', () => {
  assert.deepEqual(core.readPicture(Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>'), 'a.svg'), { svg: true });
  assert.deepEqual(core.readPicture(Buffer.from([0x1f, 0x8b, 8, 0]), 'a.svgz'), { gzip: true });
  assert.equal(core.readPicture(Buffer.alloc(0), 'e.png').message, 'Cannot load the picture "e.png": the file is empty.');
  // The bytes of a picture inside a drawing are no file: nothing is empty, only no picture.
  assert.match(core.readEmbedded(Buffer.alloc(0), 'e.svg').reason, /^it is not a picture in any format/);
  assert.deepEqual(core.followReference(' #shade', 'd.svg'), {});
  assert.deepEqual([...core.followReference('data:image/png;base64,iVBO', 'd.svg').embedded], [0x89, 0x50, 0x4e]);
  assert.equal(core.followReference('../secret.png', 'd.svg').message,
    'Cannot load the picture "d.svg": it refers to another file (../secret.png), which Sigilwork does not follow.');
  assert.deepEqual(core.cssReferences('fill: URL( "a.svg" ); @import \'b.css\'; stroke: url(#c)'), ['a.svg', 'b.css', '#c']);
  assert.equal(core.stylesheetReference('type="text/css" href="t.css"'), 't.css');
  assert.equal(core.stylesheetReference('type="text/css"'), null);
  assert.deepEqual(core.drawingSize(100, 50, 44, 44), { width: 44, height: 22 });
  assert.deepEqual(core.drawingSize(1, 500, 44, 44), { width: 1, height: 44 });
  assert.equal(core.drawingSize(0, 5, 44, 44), null);
  assert.equal(core.pictureMessage('d.svg', 'insideRefused', 'the file is empty.', 0, 0).message,
    'Cannot load the picture "d.svg": a picture inside it is refused: the file is empty.');
  assert.equal(core.pictureMessage('d.svg', 'nestedTooDeep', '', 0, 0).reason, 'it holds pictures nested more than 4 deep.');
  assert.equal(core.pictureMessage('d.svg', 'damagedAt', 'Opening and ending tag mismatch', 3, 0).reason,
    'the drawing is damaged at line 3: Opening and ending tag mismatch.');
  assert.equal(core.pictureMessage('d.svg', 'no such code', '', 0, 0), null);
  assert.equal(core.readPicture(null, 'x'), null);
});

test('a drawing\'s text and structure are checked by the core as the desktop checks them', async () => {
  const { entity, entities, namespaces } = await import('../../test/drawings.mjs');
  assert.equal(core.svgTextProblem(Buffer.from(namespaces), 'n.svg'), null);
  assert.equal(core.svgTextProblem(Buffer.from(entity(4096, 1)), 'e.svg'), null);
  assert.equal(core.svgTextProblem(Buffer.from(entity(4097, 1)), 'e.svg').message,
    'Cannot load the picture "e.svg": an entity in it expands to more than 4096 characters.');
  assert.equal(core.svgTextProblem(Buffer.from(entities(10)), 'e.svg').reason, 'an entity in it expands to more than 4096 characters.');
  assert.equal(core.svgTextProblem(Buffer.from('<svg>' + '<g>'.repeat(64)), 'd.svg').reason,
    'the drawing nests its elements more than 64 deep (a <use> counting as one more than what it copies).');

  // Elements as the page's walk hands them over: a use of a group of 9 991 elements counts
  // 9 992; the root, the group, an image and a use of it are 19 985, and a second use is over.
  const structure = new core.SvgStructure();
  try {
    assert.equal(structure.start('svg', []), true);
    assert.equal(structure.start('g', ['id', 'a']), true);
    for (let i = 0; i < 9990; ++i) assert.equal(structure.start('rect', []) && structure.end(), true);
    assert.equal(structure.end(), true);
    assert.equal(structure.start('image', ['href', 'data:,x']) && structure.end(), true);
    assert.equal(structure.start('use', ['href', '#a']) && structure.end(), true);
    assert.deepEqual(structure.finish('u.svg').embedded.map((bytes) => [...bytes]), [[0x78]]);
    assert.equal(structure.start('use', ['href', '#a']) && structure.end(), true);
    assert.equal(structure.end(), true);
    assert.equal(structure.finish('u.svg').reason, 'the drawing has more than 20000 elements (a <use> counting as many as it copies).');
  } finally {
    structure.delete();
  }
  const image = new core.SvgStructure();
  try {
    assert.equal(image.start('image', ['href', '#secret.png']), false);
    assert.equal(image.finish('i.svg').reason, 'an image in it names #secret.png, where a drawing\'s pictures must be data: URIs inside it.');
  } finally {
    image.delete();
  }
});
