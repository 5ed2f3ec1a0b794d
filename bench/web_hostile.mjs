// bench/web_hostile.sh's runs in one engine: each hostile file given to the page as a person
// gives it, against the ordinary file of its kind, each on the page loaded afresh, which goes
// first alternating. Measured: the milliseconds from the file input's change event until the page is
// no longer busy (the message shown or the picture taken), and the peak resident memory of the
// browser's content processes meanwhile (their high-water marks reset just before the file is
// given; the largest of them). A process that passes kMostBytes is killed, and the run counts
// as past it, so that a bomb the page does not stop cannot take the machine with it.
//   node bench/web_hostile.mjs ENGINE PAGE_DIR WORK_DIR RUNS
// BENCH_CASES, a regular expression, keeps only the cases whose names it matches (and the
// ordinary picture against itself).
// ENGINE: chromium, firefox or webkit (web/test/drivers/). Writes WORK_DIR/pairs.CASE, a line a
// run: hostile ms, hostile KiB, ordinary ms, ordinary KiB; and prints a line a case: its name
// and the page's message for the hostile file.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { serve } = await import(path.join(root, 'web/serve.mjs'));
const user = await import(path.join(root, 'web/test/engines.mjs'));
const [engineName, pageDir, work, runsText] = process.argv.slice(2);
const runs = Number(runsText);
const kMostBytes = 4 * 1024 ** 3;
const kMostMs = 90000;

// The files, made here: none of them is committed, several are bombs.
const files = path.join(work, 'files');
fs.mkdirSync(files, { recursive: true });
const write = (name, data) => {
  const file = path.join(files, name);
  if (!fs.existsSync(file)) fs.writeFileSync(file, data);
  return file;
};

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
const u32 = (n) => {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(n >>> 0);
  return b;
};
const chunk = (kind, data) => Buffer.concat([u32(data.length), Buffer.from(kind), data, u32(crc32(Buffer.concat([Buffer.from(kind), data])))]);

// A zlib stream of ROWS and then ZEROS more zero bytes, made without deflating them all: each
// part is deflated on its own up to a full flush, so that the part of 16 MiB of zeros can be
// repeated as it is, and the Adler-32 of zeros follows from their count.
function zlibWithZeros(rows, zeros) {
  const part = 1 << 24;
  const flush = { finishFlush: zlib.constants.Z_FULL_FLUSH, level: 9 };
  const first = zlib.deflateRawSync(rows, flush);
  const repeated = zlib.deflateRawSync(Buffer.alloc(part), flush);
  let a = 1, b = 0;
  for (const byte of rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const count = Math.round(zeros / part);
  b = (b + Number((BigInt(a) * BigInt(count) * BigInt(part)) % 65521n)) % 65521;
  const last = zlib.deflateRawSync(Buffer.alloc(0));
  return Buffer.concat([Buffer.from([0x78, 0xda]), first, ...Array(count).fill(repeated), last, u32(b * 65536 + a)]);
}

function png(width, height, pixel, zeros = 0) {
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) rows.writeUInt32BE(pixel(x, y) >>> 0, y * (width * 4 + 1) + 1 + x * 4);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const data = zeros ? zlibWithZeros(rows, zeros) : zlib.deflateSync(rows, { level: 9 });
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', header), chunk('IDAT', data), chunk('IEND', Buffer.alloc(0))]);
}
const colours = (x, y) => ((x * 5) << 24) | ((y * 5) << 16) | (((x + y) * 3) << 8) | 0xff;

const svg = (body) => '<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">' + body + '</svg>';
function uses(levels) {
  let body = '<g id="c0"><rect width="4" height="4"/></g>';
  for (let level = 1; level <= levels; ++level) body += `<g id="c${level}">` + `<use href="#c${level - 1}"/>`.repeat(10) + '</g>';
  return svg(`<defs>${body}</defs><use href="#c${levels}"/>`);
}
let subset = '<!ENTITY e0 "0123456789">';
for (let level = 1; level < 10; ++level) subset += `<!ENTITY e${level} "${`&e${level - 1};`.repeat(10)}">`;

// An svgz of empty groups that inflates to a gigabyte, deflated once in parts.
function svgz() {
  const file = path.join(files, 'large.svgz');
  if (fs.existsSync(file)) return file;
  const parts = [];
  const gzip = zlib.createGzip({ level: 9 });
  const block = Buffer.from('<g/>'.repeat(1 << 18));
  gzip.on('data', (data) => parts.push(data));
  gzip.write('<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44">');
  for (let i = 0; i < 1024; ++i) gzip.write(block);
  gzip.end('</svg>');
  return new Promise((resolve) => gzip.on('end', () => resolve(write('large.svgz', Buffer.concat(parts)))));
}

// A sparse file of SIZE bytes that begins with START.
function sparse(name, start, size) {
  const file = path.join(files, name);
  if (!fs.existsSync(file)) {
    fs.writeFileSync(file, start);
    fs.truncateSync(file, size);
  }
  return file;
}

const ordinary = write('ordinary.png', png(44, 44, colours));
const ordinary2048 = write('ordinary-2048.png', png(2048, 2048, colours));
const ordinaryPack = path.join(root, 'tests/data/golden/large.pdb');
const picture = (file) => ({ css: user.pictureInput(3, 'high'), file });
const pack = (file) => ({ css: 'input[type=file]#open-pack', file });
const textChunk = Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), png(16, 16, colours).subarray(8, 33),
  u32(1_500_000_000), Buffer.from('tEXtComment\0'), Buffer.alloc(200, 'x')]);

// [name, hostile, ordinary]
const cases = [
  ['ordinary itself', picture(ordinary), picture(ordinary)],
  ['SVG uses 5 deep', picture(write('uses-5.svg', uses(5))), picture(ordinary)],
  ['SVG uses 7 deep', picture(write('uses-7.svg', uses(7))), picture(ordinary)],
  ['SVG entities 742 B', picture(write('entities.svg', `<!DOCTYPE svg [${subset}]>` + svg('<text>&e9;</text>'))), picture(ordinary)],
  ['SVG 25000 elems', picture(write('elements.svg', svg('<rect width="1" height="1"/>'.repeat(25000)))), picture(ordinary)],
  ['SVG 3000 fonts', picture(write('fonts.svg', svg('<text>' + Array.from({ length: 3000 }, (_, i) => `<tspan font-family="Face ${i}">x</tspan>`).join('') + '</text>'))), picture(ordinary)],
  ['SVG 5000 groups', picture(write('nested-groups.svg', svg('<g>'.repeat(5000) + '</g>'.repeat(5000)))), picture(ordinary)],
  ['svgz 1 MB to 1 GB', picture(await svgz()), picture(ordinary)],
  ['PNG tEXt 1.5 GB', picture(write('text.png', textChunk)), picture(ordinary)],
  ['PNG 44 to 2 GiB', picture(write('inflates-2g.png', png(44, 44, colours, 2 * 1024 ** 3))), picture(ordinary)],
  ['PNG 2048 to 8 GiB', picture(write('inflates-8g.png', png(2048, 2048, colours, 8 * 1024 ** 3))), picture(ordinary2048)],
  ['BM sparse 1.5 GB', picture(sparse('sparse.bmp', 'BM', 1.5e9)), picture(ordinary)],
  ['pack of 1 GB', pack(sparse('large.pdb', fs.readFileSync(ordinaryPack), 1e9)), pack(ordinaryPack)],
  // Beside them, drawings against ordinary ones of as many bytes, which are taken and drawn.
  ['  same bytes: fonts', picture(path.join(files, 'fonts.svg')),
    picture(write('one-font.svg', svg('<text font-family="Face 1">' + '<tspan>x</tspan>'.repeat(3000) + '</text>')))],
  ['  same bytes: elems', picture(path.join(files, 'elements.svg')), picture(write('elements-20000.svg', svg('<rect width="1" height="1"/>'.repeat(19999))))],
  ['  same bytes: svgz', picture(path.join(files, 'large.svgz')),
    picture(write('comment.svgz', zlib.gzipSync(svg(`<!--${' '.repeat(1_000_000)}-->`), { level: 9 })))],
  // 740 x 740 of noise, which deflate cannot make smaller: 2.1 MB, as the PNG of 2 GiB.
  ['  same bytes: PNG', picture(path.join(files, 'inflates-2g.png')),
    picture(write('noise.png', png(740, 740, (x, y) => (Math.imul(x * 7919 + y * 104729, 2654435761) >>> 0) | 0xff)))],
].filter(([name], index) => index === 0 || !process.env.BENCH_CASES || new RegExp(process.env.BENCH_CASES).test(name));

// The processes this one started, by parent, and those of them that hold pages.
function descendants() {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const found = new Set([process.pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!found.has(pid) && found.has(parent)) {
        found.add(pid);
        grew = true;
      }
    }
  }
  found.delete(process.pid);
  return [...found];
}
const kContent = {
  chromium: (command) => command.includes('--type=renderer'),
  firefox: (command) => command.includes('-contentproc') && !/ (socket|rdd|utility|gpu)$/.test(command),
  webkit: (command) => command.includes('WebKitWebProcess'),
};
function contentProcesses() {
  return descendants().filter((pid) => {
    try {
      return kContent[engineName](fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ').trim());
    } catch {
      return false;
    }
  });
}
const status = (pid, field) => {
  try {
    return Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
};

const server = await serve(pageDir, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const engine = await user.engines[engineName]();
const browser = await engine.start();

// One page, loaded afresh for each file, so that a WebKit session's slow start is made once; a
// page whose process was killed, or that failed, is given up for a new one.
let current = null;
async function freshPage() {
  for (let attempt = 1; !current; ++attempt) {
    try {
      current = await browser.newPage();
    } catch (error) {
      if (attempt === 5 || !error.giveUp) throw error;
    }
  }
  await user.openPage(current, url);
  return current;
}

// One file given on a freshly loaded page: [ms, KiB, message].
async function measure({ css, file }) {
  const page = await freshPage();
  let sound = false;
  try {
    await page.evaluate((css) => {
      window.benchTimes = {};
      document.querySelector(css).addEventListener('change', () => (window.benchTimes.start ??= performance.now()), { capture: true });
      new MutationObserver(() => {
        if (window.benchTimes.start !== undefined && !document.body.dataset.busy) window.benchTimes.end ??= performance.now();
      }).observe(document.body, { attributes: true, attributeFilter: ['data-busy'] });
    }, css);
    const processes = contentProcesses();
    for (const pid of processes) fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
    let killed = false;
    const guard = setInterval(() => {
      for (const pid of contentProcesses()) {
        if (status(pid, 'VmRSS') * 1024 > kMostBytes) {
          killed = true;
          process.kill(pid, 'SIGKILL');
        }
      }
    }, 20);
    try {
      const given = page.setFiles(css, [file]);
      const end = Date.now() + kMostMs;
      let times = null;
      while (!killed && Date.now() < end) {
        times = await page.evaluate(() => (window.benchTimes.end === undefined ? null : window.benchTimes)).catch(() => null);
        if (times) break;
        await sleep(50);
      }
      await given.catch(() => {});
      const peak = Math.max(0, ...contentProcesses().map((pid) => status(pid, 'VmHWM')));
      // Past a bound: its bound, which misses every goal.
      if (!times) return [kMostMs, killed ? kMostBytes / 1024 : peak, killed ? `killed past ${kMostBytes / 1024 ** 3} GiB` : `no answer in ${kMostMs / 1000} s`];
      const said = await user.alertText(page);
      sound = true;
      return [times.end - times.start, peak, said];
    } finally {
      clearInterval(guard);
    }
  } finally {
    if (!sound) {
      current = null;
      await page.close().catch(() => {});
    }
  }
}

try {
  // One page first, which starts the browser's own processes and caches.
  await measure(picture(ordinary));
  const said = new Map();
  for (let run = 0; run < runs; ++run) {
    for (const [index, [name, hostile, plain]] of cases.entries()) {
      const taken = {};
      for (const which of run % 2 === 0 ? ['hostile', 'plain'] : ['plain', 'hostile']) {
        taken[which] = await measure(which === 'hostile' ? hostile : plain);
      }
      if (!said.has(name)) said.set(name, taken.hostile[2]);
      fs.appendFileSync(path.join(work, `pairs.${index}`), `${taken.hostile[0]} ${taken.hostile[1]} ${taken.plain[0]} ${taken.plain[1]}\n`);
    }
  }
  for (const [index, [name]] of cases.entries()) console.log(`${index}|${name}|${said.get(name) || '(taken)'}`);
  console.error(`# ${engine.name} ${browser.version}`);
} finally {
  await current?.close().catch(() => {});
  await browser.close();
  server.close();
}
