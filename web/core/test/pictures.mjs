// Just enough of PNG and BMP for the test pictures: PNG of 8 bits a sample, not interlaced;
// uncompressed BMP of 8 or 24 bits. Pictures come out as {width, height, data}, RGBA with
// straight alpha, as a page hands them to the core. Also writes RGBA pictures as PNG.
import zlib from 'node:zlib';

const kPngSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function chunks(bytes) {
  const found = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    found.push({ kind: bytes.toString('latin1', at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return found;
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows without their filters.
function unfiltered(raw, rowBytes, height, bytesPerPixel) {
  const out = Buffer.alloc(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    const row = raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1));
    for (let x = 0; x < rowBytes; ++x) {
      const left = x >= bytesPerPixel ? out[y * rowBytes + x - bytesPerPixel] : 0;
      const up = y > 0 ? out[(y - 1) * rowBytes + x] : 0;
      const upLeft = y > 0 && x >= bytesPerPixel ? out[(y - 1) * rowBytes + x - bytesPerPixel] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (predicted === undefined) throw new Error(`unknown PNG filter ${filter}`);
      out[y * rowBytes + x] = (row[x] + predicted) & 0xff;
    }
  }
  return out;
}

export function decodePng(bytes) {
  if (!bytes.subarray(0, 8).equals(kPngSignature)) throw new Error('not a PNG');
  const parts = chunks(bytes);
  const header = parts.find((c) => c.kind === 'IHDR').data;
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const depth = header[8], colourType = header[9], interlace = header[12];
  if (depth !== 8 || interlace !== 0) throw new Error('only 8-bit, non-interlaced PNG');
  const samples = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  const palette = parts.find((c) => c.kind === 'PLTE')?.data;
  const alphas = parts.find((c) => c.kind === 'tRNS')?.data;
  const raw = zlib.inflateSync(Buffer.concat(parts.filter((c) => c.kind === 'IDAT').map((c) => c.data)));
  const pixels = unfiltered(raw, width * samples, height, samples);
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = pixels.subarray(i * samples, (i + 1) * samples);
    let rgba;
    if (colourType === 0) rgba = [s[0], s[0], s[0], 255];
    else if (colourType === 2) rgba = [s[0], s[1], s[2], 255];
    else if (colourType === 3) rgba = [...palette.subarray(3 * s[0], 3 * s[0] + 3), alphas && s[0] < alphas.length ? alphas[s[0]] : 255];
    else if (colourType === 4) rgba = [s[0], s[0], s[0], s[1]];
    else rgba = [s[0], s[1], s[2], s[3]];
    data.set(rgba, i * 4);
  }
  return { width, height, data };
}

// A bitmap's alpha is never read: its pixels are opaque.
export function decodeBmp(bytes) {
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18), rawHeight = bytes.readInt32LE(22);
  const bits = bytes.readUInt16LE(28), compression = bytes.readUInt32LE(30);
  if ((bits !== 8 && bits !== 24) || compression !== 0) throw new Error('only uncompressed 8- or 24-bit BMP');
  const height = Math.abs(rawHeight);
  const rowBytes = Math.floor((width * bits + 31) / 32) * 4;
  const palette = 14 + bytes.readUInt32LE(14);
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + (rawHeight > 0 ? height - 1 - y : y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const at = bits === 24 ? row + 3 * x : palette + 4 * bytes[row + x];
      data.set([bytes[at + 2], bytes[at + 1], bytes[at], 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

export function decodePicture(bytes) {
  return bytes.subarray(0, 2).toString('latin1') === 'BM' ? decodeBmp(bytes) : decodePng(bytes);
}

export function pngChunk(kind, data) {
  const body = Buffer.concat([Buffer.from(kind, 'latin1'), data]);
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(zlib.crc32 ? zlib.crc32(body) : crc32(body), 8 + data.length);
  return out;
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// An RGBA picture as a PNG of colour type 6.
export function encodePng({ width, height, data }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc(height * (4 * width + 1));
  for (let y = 0; y < height; ++y) {
    Buffer.from(data.buffer, data.byteOffset + y * 4 * width, 4 * width).copy(raw, y * (4 * width + 1) + 1);
  }
  return Buffer.concat([kPngSignature, pngChunk('IHDR', header), pngChunk('IDAT', zlib.deflateSync(raw)), pngChunk('IEND', Buffer.alloc(0))]);
}

// Pictures of every kind of pixel: random colours and alpha, odd sizes, and the key colour
// #00ff00 (slot 2's in the tests) at the first pixel and every keyEvery-th after it.
export function randomPicture(width, height, seed, { opaque = false, keyEvery = 0 } = {}) {
  let state = seed;
  const next = () => (state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 16;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < data.length; ++i) data[i] = next() & 0xff;
  for (let i = 3; opaque && i < data.length; i += 4) data[i] = 255;
  for (let i = 0; i < data.length; i += 4 * (keyEvery || width * height)) data.set([0, 255, 0, 255], i);
  return { width, height, data };
}
