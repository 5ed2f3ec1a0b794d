// bench/web.sh's encode: the page's generation of a large app pack in the WebAssembly core (an
// editor's document filled as the page fills it, then its generatePack), against the native encoder on its SSE2 and its AVX2 path (web_encode_native, which
// this starts and which inherits this process's core), from the same thirty pictures, in turns.
// First both packs are checked to be the same bytes.
//   node --no-experimental-fetch bench/web_encode.mjs CORE_DIR BENCH_DIR NATIVE WORK_DIR SAMPLES ITERATIONS
// Prints one line a sample: nanoseconds a pack in WebAssembly, then natively on SSE2, then of
// the core's encodePack, which reads the fifteen slots from JavaScript (the core's tests call
// it), then of the encoder alone in WebAssembly (web_encode_wasm.cpp, built with
// the core's flags into BENCH_DIR), then natively on AVX2 (0 where the processor has none); each
// sample is ITERATIONS packs of each, which of the core and the native encoder goes first
// alternating.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { pathToFileURL } from 'node:url';

const [coreDir, benchDir, nativePath, work, samplesText, iterationsText] = process.argv.slice(2);
const samples = Number(samplesText);
const iterations = Number(iterationsText);
const kPalmEpochOffset = 2082844800;

const native = spawn(nativePath, [path.join(work, 'pictures.rgba'), path.join(work, 'native.pdb')], {
  stdio: ['pipe', 'pipe', 'inherit'],
});
const answers = readline.createInterface({ input: native.stdout })[Symbol.asyncIterator]();
async function answer() {
  const { value, done } = await answers.next();
  if (done) throw new Error('web_encode_native ended early');
  return value;
}
// Nanoseconds a pack on SSE2 and on AVX2.
async function nativeSample(count) {
  native.stdin.write(`${count}\n`);
  return (await answer()).split(' ').map((ns) => Number(ns) / count);
}
if ((await answer()) !== 'ready') throw new Error('web_encode_native did not start');

// The modules are built for pages; under node each is handed its WebAssembly instead of fetching it.
// A module is NAME.mjs or NAME.js, whichever the build made.
async function instantiate(dir, name) {
  const { default: create } = await import(pathToFileURL(path.join(dir, `${name}.mjs`)));
  return create({ wasmBinary: fs.readFileSync(path.join(dir, `${name}.wasm`)) });
}
const core = await instantiate(coreDir, 'sigilwork-core');
const alone = await instantiate(benchDir, 'web-encode-wasm');
const large = core.kinds().find((kind) => kind.name === 'large');

// The native side's pictures: slots 1 to 15 at high density, then at low density.
const bytes = fs.readFileSync(path.join(work, 'pictures.rgba'));
let offset = 0;
function nextPicture(width, height) {
  const length = width * height * 4;
  const data = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset + offset, length);
  offset += length;
  return { width, height, data };
}
const high = Array.from({ length: 15 }, () => nextPicture(large.width, large.height));
const low = Array.from({ length: 15 }, () => nextPicture(large.lowWidth, large.lowHeight));
if (offset !== bytes.length) throw new Error('pictures.rgba is not thirty pictures of a large pack');
const options = {
  kind: 'large',
  name: 'bench',
  matte: '#ffffff',
  // The native pack's creation date, 0 in the header.
  date: -kPalmEpochOffset,
  slots: high.map((picture, i) => ({ high: picture, low: low[i], transparent: false, colour: '#ffffff' })),
};

// The document as the page's loading fills it: each picture through a buffer in the core's
// memory and a plan.
const document = new core.Document('large');
for (const [density, pictures] of [['high', high], ['low', low]]) {
  pictures.forEach((picture, slot) => {
    const plan = document.planSeries(slot, density, ['bench.png'], false);
    const buffer = new core.PictureBuffer(picture.width, picture.height);
    buffer.bytes().set(picture.data);
    plan.addPicture(buffer);
    buffer.delete();
    plan.finish();
    plan.delete();
  });
}
const encode = () => document.generatePack([], 'bench', options.date);
const pack = encode();
const nativePack = fs.readFileSync(path.join(work, 'native.pdb'));
for (const [who, bytes] of [['document', pack], ['core\'s encodePack', core.encodePack(options)], ['encoder alone', alone.largeAppPack()]]) {
  if (!bytes || Buffer.compare(Buffer.from(bytes), nativePack) !== 0) {
    throw new Error(`the WebAssembly pack of the ${who} differs from the native one`);
  }
}

function wasmSample(count, call = encode) {
  let last;
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) last = call();
  const took = Number(process.hrtime.bigint() - start);
  if (!last) throw new Error('a call of the WebAssembly core went wrong');
  return took / count;
}
const readSlots = () => core.encodePack(options);

// A second of each first: V8 compiles the WebAssembly's hot functions again, optimized, after
// they have run a while.
const warmUp = Math.ceil(iterations / 10);
for (const start = Date.now(); Date.now() - start < 1000; ) {
  wasmSample(warmUp);
  wasmSample(warmUp, readSlots);
  alone.encodeLargeAppPacks(warmUp);
}
await nativeSample(iterations);

for (let sample = 0; sample < samples; ++sample) {
  let wasm, nat, wide;
  if (sample % 2 === 0) {
    wasm = wasmSample(iterations);
    [nat, wide] = await nativeSample(iterations);
  } else {
    [nat, wide] = await nativeSample(iterations);
    wasm = wasmSample(iterations);
  }
  const reading = wasmSample(iterations, readSlots);
  const encoder = alone.encodeLargeAppPacks(iterations);
  if (!(encoder > 0)) throw new Error('a pack of the encoder alone went wrong');
  console.log([wasm, nat, reading, encoder, wide].map((ns) => ns.toFixed(0)).join(' '));
}
native.stdin.end();
