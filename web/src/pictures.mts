// A picture file as a slot takes it. The core decodes bitmaps and PNGs itself, with the
// browser's zlib for a PNG's image data, so that their pixels are the desktop's to the bit; it
// checks JPEG, GIF, WebP and icons as the desktop does before the browser decodes them; a
// drawing (SVG) is drawn at the slot's size once nothing it names lies outside it. Every limit,
// rule and message comes from the core; this holds only the browser's decoders.

export interface Picture {
  width: number;
  height: number;
  data: Uint8ClampedArray; // RGBA, straight alpha
}
// A picture the core decoded itself and keeps in its memory, for a document's plan; whoever
// takes it deletes it.
export interface Held {
  width(): number;
  height(): number;
  delete(): void;
}
// Bytes in the core's memory; bytes() views them, to be written at once.
interface ByteBuffer {
  bytes(): Uint8Array | null;
  delete(): void;
}
export type Decoded = { picture: Picture } | { held: Held } | { message: string }; // message: the whole text, naming the file

// Bytes the core and the page hand each other, always copies of their own.
type Bytes = Uint8Array<ArrayBuffer>;

// The core's picture bindings (web/core/pictures_bindings.cpp).
interface Refusal {
  message: string;
  reason: string;
}
// A PNG being read (see the bindings): its image data handed out as gathered, and followed on
// past the file's first bytes a piece at a time.
interface PngReading {
  data(): Bytes;
  next(): number;
  follow(piece: Bytes): boolean;
  finish(inflated: Bytes, name: string): { picture: Picture } | Refusal | null;
  finishHeld(rows: ByteBuffer, length: number, name: string): { held: Held; width: number; height: number } | Refusal | null;
  delete(): void;
}
type Read =
  | Refusal
  | { picture: Picture }
  | { held: Held; width: number; height: number }
  | { png: PngReading; rowBytes: number }
  | { browser: string; width: number; height: number; bytes?: Bytes }
  | { svg: true }
  | { gzip: true };
interface Limits {
  maxSide: number;
  maxFileBytes: number;
  bmpHeadBytes: number;
  maxSvgBytes: number;
  maxSvgElements: number;
  maxSvgNesting: number;
}
interface SvgStructure {
  start(name: string, attributes: string[]): boolean;
  end(): boolean;
  text(text: string): boolean;
  instruction(target: string, data: string): boolean;
  finish(name: string): { embedded: Bytes[] } | Refusal;
  delete(): void;
}
interface PictureCore {
  svgTextProblem(bytes: Bytes, name: string): Refusal | null;
  svgDamage(bytes: Bytes, name: string, line: number): Refusal;
  SvgStructure: new () => SvgStructure;
  readPicture(bytes: Bytes, name: string): Read | null;
  bitmapExtent(head: Bytes, fileSize: number, name: string): { bytes: number } | Refusal | null;
  readEmbedded(bytes: Bytes, name: string): Read | null;
  readPictureHeld(bytes: Bytes, name: string): Read | null;
  readPngFile(bytes: Bytes, fileSize: number, name: string): Read | { wanted: number } | null;
  ByteBuffer: new (size: number) => ByteBuffer;
  checkDecoded(width: number, height: number, name: string): Refusal | null;
  drawingSize(width: number, height: number, slotWidth: number, slotHeight: number): { width: number; height: number } | null;
  pictureMessage(name: string, code: string, detail: string, a: number, b: number): Refusal | null;
  pictureLimits(): Limits;
}

type Result = { picture: Picture } | { held: Held } | Refusal;
type Slot = { width: number; height: number };

// slot: the slot's size in pixels (SVG is drawn at it); core: the instantiated core module.
// held: what the core decodes itself (bitmaps, PNGs) stays in the core's memory, not copied out.
export async function decodePictureFile(core: any, file: File, slot: Slot, held = false): Promise<Decoded> {
  const pictures = core as PictureCore;
  const name = file.name;
  const limits = pictures.pictureLimits();
  let bytes: Bytes;
  try {
    // The header first: a file past the limit is refused unread, and of a bitmap no more is
    // read than the extent its headers declare, all that the core ever reads of one. Of a PNG,
    // the chunks its pixels need and no more: its image data is read a piece at a time until
    // the rows are in.
    const head = new Uint8Array(await file.slice(0, limits.bmpHeadBytes).arrayBuffer());
    let extent = file.size;
    if (head[0] === 0x42 && head[1] === 0x4d) {
      const read = pictures.bitmapExtent(head, file.size, name);
      if (read === null) return only(message(pictures, name, 'outOfMemory'));
      if ('message' in read) return only(read);
      extent = read.bytes;
    } else if (file.size > limits.maxFileBytes) {
      return only(message(pictures, name, 'fileTooLarge', '', file.size));
    } else if (kPngSignature.every((byte, at) => head[at] === byte)) {
      return only(await pngFile(pictures, file, head, name, held));
    }
    bytes = extent <= head.length ? head.slice(0, extent) : await piece(file, 0, extent);
  } catch {
    return only(message(pictures, name, 'couldNotRead'));
  }
  return only(await decodeBytes(pictures, bytes, name, slot, 0, held));
}

const kPngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The pieces a PNG's image data is read in past its first bytes.
const kPngPieceBytes = 64 * 1024;

const piece = async (file: File, from: number, to: number): Promise<Bytes> => new Uint8Array(await file.slice(from, to).arrayBuffer());

// A PNG file: its first bytes as many as the core wants, then its image data a piece at a time
// until the rows are in or the data ends.
async function pngFile(core: PictureCore, file: File, head: Bytes, name: string, held: boolean): Promise<Result> {
  let bytes = head;
  for (;;) {
    const read = core.readPngFile(bytes, file.size, name);
    if (read === null) return message(core, name, 'outOfMemory');
    if (!('wanted' in read)) {
      if (!('png' in read)) return 'message' in read ? read : message(core, name, 'outOfMemory');
      return pngPixels(core, read.png, read.rowBytes, name, held, (from) => piece(file, from, Math.min(file.size, from + kPngPieceBytes)));
    }
    if (read.wanted <= bytes.length) return message(core, name, 'outOfMemory');
    bytes = await piece(file, 0, read.wanted);
  }
}

// A PNG's pixels from its image data, inflated by the browser: straight into the core's memory
// when held. more reads the piece of the file that begins at an offset, for data that goes on
// past the bytes the core was given.
async function pngPixels(core: PictureCore, png: PngReading, rowBytes: number, name: string, held: boolean, more?: (from: number) => Promise<Bytes>): Promise<Result> {
  async function* data(): AsyncGenerator<Bytes> {
    yield png.data();
    for (let next = png.next(); more && next >= 0; next = png.next()) {
      if (!png.follow(await more(next))) return;
      yield png.data();
    }
  }
  try {
    if (held) {
      const rows = new core.ByteBuffer(rowBytes);
      try {
        const inflatedRows = await inflated(data(), 'deflate', rowBytes, (part, at) => rows.bytes()?.set(part, at));
        return png.finishHeld(rows, inflatedRows.length, name) ?? message(core, name, 'outOfMemory');
      } finally {
        rows.delete();
      }
    }
    const rows = await inflated(data(), 'deflate', rowBytes);
    return png.finish(rows.bytes, name) ?? message(core, name, 'outOfMemory');
  } finally {
    png.delete();
  }
}

function only(result: Result): Decoded {
  if ('held' in result) return { held: result.held };
  return 'picture' in result ? { picture: result.picture } : { message: result.message };
}

function message(core: PictureCore, name: string, code: string, detail = '', a = 0, b = 0): Refusal {
  return core.pictureMessage(name, code, detail, a, b) ?? { message: name, reason: '' };
}

async function decodeBytes(core: PictureCore, bytes: Bytes, name: string, slot: Slot, nesting: number, held = false): Promise<Result> {
  const read = nesting > 0 ? core.readEmbedded(bytes, name) : held ? core.readPictureHeld(bytes, name) : core.readPicture(bytes, name);
  if (read === null) return message(core, name, 'outOfMemory');
  if ('message' in read || 'picture' in read || 'held' in read) return read;
  if ('png' in read) return pngPixels(core, read.png, read.rowBytes, name, held && nesting === 0);
  if ('browser' in read) {
    const picture = await browserPixels(read.bytes ?? bytes, read.browser);
    if (picture === null) return message(core, name, 'cannotBeDecoded', read.browser.toUpperCase());
    return core.checkDecoded(picture.width, picture.height, name) ?? { picture };
  }
  if ('gzip' in read) {
    const xml = await inflated([bytes], 'gzip', core.pictureLimits().maxSvgBytes);
    if (xml.over) return message(core, name, 'svgInflatesTooLarge');
    if (!xml.complete) return message(core, name, 'svgCompressedDamaged');
    return drawing(core, xml.bytes, name, slot, nesting);
  }
  return drawing(core, bytes, name, slot, nesting);
}

// Up to most bytes of a zlib or gzip stream, and whether it ended whole before them; what came
// out before an error is kept, as the desktop's PNG decoder keeps the rows it has. The input is
// fed a slice at a time, and no more once the cap is reached: an engine inflates a whole chunk
// it is given before a cancel takes effect. Deflate makes at most 1032 bytes of each byte, so a
// slice is no larger than what is still wanted can come from, within 256 bytes and 4 KiB: a
// 44 x 44 PNG whose data inflates on to 2 GiB overshoots by 256 KiB, not 4 MiB.
const kInflateRatio = 1032;
const kLeastSlice = 256;
const kMostSlice = 4096;

type Inflated = { bytes: Bytes; complete: boolean; over: boolean; length: number };

async function inflated(pieces: AsyncIterable<Bytes> | Iterable<Bytes>, format: 'deflate' | 'gzip', most: number, into?: (part: Uint8Array, at: number) => void): Promise<Inflated> {
  // Every piece is kept until the stream is done with, for a second pass.
  const kept: Bytes[] = [];
  async function* keeping(): AsyncGenerator<Bytes> {
    for await (const piece of pieces) {
      kept.push(piece);
      yield piece;
    }
  }
  const first = await inflatedOnce(keeping(), format, most, into, Infinity);
  if (first.complete || first.over || first.length >= most || first.failedAt === null) return first;
  // An engine may drop what the write in which its stream failed inflated (WebKit does, where
  // the data goes on past the stream's end): the same input again, that write a byte at a time,
  // so that no more than a byte's output is lost.
  const again = await inflatedOnce(kept, format, most, into, first.failedAt);
  return again.length > first.length ? again : first;
}

// One pass: input from fineFrom on is fed a byte at a time. failedAt: where the write that the
// stream failed in began, when it failed.
async function inflatedOnce(pieces: AsyncIterable<Bytes> | Iterable<Bytes>, format: 'deflate' | 'gzip', most: number,
  into: ((part: Uint8Array, at: number) => void) | undefined, fineFrom: number): Promise<Inflated & { failedAt: number | null }> {
  const chunks: Bytes[] = [];
  let total = 0;
  let complete = false;
  let over = false;
  const stream = new DecompressionStream(format);
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let stopped = false;
  let unread: unknown = null;
  let fed = 0;
  let writing = 0;
  // A piece that could not be read ends the stream, and is told as the reason.
  async function* read(): AsyncGenerator<Bytes> {
    try {
      yield* pieces;
    } catch (error) {
      unread = error ?? new Error('unread');
    }
  }
  const feeding = (async () => {
    for await (const data of read()) {
      for (let at = 0; at < data.length && !stopped; ) {
        const slice = fed + at >= fineFrom ? 1 : Math.min(kMostSlice, Math.max(kLeastSlice, Math.ceil((most - total) / kInflateRatio)));
        writing = fed + at;
        await writer.write(data.subarray(at, at + slice));
        at += slice;
      }
      fed += data.length;
      if (stopped) break;
    }
    if (unread !== null) await writer.abort(unread);
    else if (!stopped) await writer.close();
  })().catch(() => undefined);
  let failed = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        complete = true;
        break;
      }
      // Given a place for them, the bytes go there at once and are not kept here.
      if (into) into(value.subarray(0, Math.max(0, most - total)), total);
      else chunks.push(value);
      total += value.length;
      if (total > most) {
        over = true;
        await reader.cancel().catch(() => undefined);
        break;
      }
    }
  } catch {
    complete = false;
    failed = true;
  }
  // Nothing more is fed once the output has ended, whole, damaged or over the cap.
  stopped = true;
  if (!complete) await writer.abort().catch(() => undefined);
  await feeding;
  if (unread !== null) throw unread;
  const bytes = new Uint8Array(into ? 0 : Math.min(total, most));
  let at = 0;
  for (const chunk of chunks) {
    const part = chunk.subarray(0, bytes.length - at);
    bytes.set(part, at);
    at += part.length;
    if (at === bytes.length) break;
  }
  return { bytes, complete, over, length: Math.min(total, most), failedAt: failed && writing < fineFrom ? writing : null };
}

const kMimeTypes: Record<string, string> = { jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', ico: 'image/x-icon' };

// The browser's own decoder, read back through a 2D canvas: exact for opaque pixels, while a
// see-through one may lose a little of its colour to the canvas's premultiplied store.
async function browserPixels(bytes: Bytes, format: string): Promise<Picture | null> {
  try {
    const blob = new Blob([bytes], { type: kMimeTypes[format] ?? 'application/octet-stream' });
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    try {
      return pixelsOf(bitmap, bitmap.width, bitmap.height);
    } finally {
      bitmap.close();
    }
  } catch {
    return null;
  }
}

function pixelsOf(source: CanvasImageSource, width: number, height: number): Picture | null {
  if (width < 1 || height < 1) return null;
  const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(width, height) : Object.assign(document.createElement('canvas'), { width, height });
  const context = canvas.getContext('2d', { willReadFrequently: true }) as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!context) return null;
  context.clearRect(0, 0, width, height);
  context.drawImage(source, 0, 0, width, height);
  const image = context.getImageData(0, 0, width, height);
  return { width: image.width, height: image.height, data: image.data };
}

// A drawing: its text checked by the core, read with the browser's XML parser, its elements
// checked by the core as the desktop's are (a browser never loads another file for an image,
// and would draw it incomplete), every picture it holds decoded as a file is, then drawn at
// the largest size within the slot that keeps its shape.
async function drawing(core: PictureCore, bytes: Bytes, name: string, slot: Slot, nesting: number): Promise<Result> {
  const limits = core.pictureLimits();
  if (bytes.length > limits.maxSvgBytes) return message(core, name, 'svgTooLarge');
  const problem = core.svgTextProblem(bytes, name);
  if (problem) return problem;
  const text = new TextDecoder().decode(bytes);
  const svg = new DOMParser().parseFromString(text, 'image/svg+xml');
  const error = svg.getElementsByTagName('parsererror')[0];
  if (error) {
    // The core says what is wrong, as it does for the desktop; the parser's line, which each
    // engine words its own way, only where the core finds nothing.
    const said = error.textContent ?? '';
    const line = /line(?: number)? (\d+)/i.exec(said);
    return core.svgDamage(bytes, name, line ? Number(line[1]) : 1);
  }
  const checked = structure(core, svg, name);
  if ('message' in checked) return checked;
  const embedded = checked.embedded;
  if (embedded.length > 0 && nesting >= limits.maxSvgNesting) return message(core, name, 'nestedTooDeep');
  for (const inner of embedded) {
    const decoded = await decodeBytes(core, inner, name, slot, nesting + 1);
    if ('message' in decoded) return message(core, name, 'insideRefused', decoded.reason);
  }

  const own = ownSize(svg.documentElement);
  const size = own ? core.drawingSize(own.width, own.height, slot.width, slot.height) : null;
  if (!size) return message(core, name, 'noDrawing');
  const picture = await drawn(bytes, size.width, size.height);
  if (!picture) return message(core, name, 'cannotBeDecoded', 'SVG');
  return core.checkDecoded(picture.width, picture.height, name) ?? { picture };
}

const kXmlns = 'http://www.w3.org/2000/xmlns/';

// The document's nodes handed to the core's structure in document order, as the desktop's XML
// reader hands them over; namespace declarations are no attributes there.
function structure(core: PictureCore, svg: Document, name: string): { embedded: Bytes[] } | Refusal {
  const checker = new core.SvgStructure();
  try {
    const visit = (node: Node): boolean => {
      if (node.nodeType === Node.ELEMENT_NODE) {
        const element = node as Element;
        const attributes: string[] = [];
        for (const attribute of Array.from(element.attributes)) {
          if (attribute.namespaceURI !== kXmlns) attributes.push(attribute.localName, attribute.value);
        }
        return checker.start(element.localName, attributes);
      }
      if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE) {
        // Only a style sheet's text counts, and most text is the space between elements.
        return node.parentElement?.closest('style') ? checker.text((node as CharacterData).data) : true;
      }
      if (node.nodeType === Node.PROCESSING_INSTRUCTION_NODE) {
        const instruction = node as ProcessingInstruction;
        return checker.instruction(instruction.target, instruction.data);
      }
      return true;
    };
    let node: Node | null = svg.firstChild;
    let going = true;
    while (node && going) {
      going = visit(node);
      if (going && node.nodeType === Node.ELEMENT_NODE && node.firstChild) {
        node = node.firstChild;
        continue;
      }
      // Out of the node, and of every element it ends.
      for (;;) {
        if (going && node.nodeType === Node.ELEMENT_NODE) going = checker.end();
        if (node.nextSibling) {
          node = node.nextSibling;
          break;
        }
        const parent: Node | null = node.parentNode;
        if (!parent || parent === svg) {
          node = null;
          break;
        }
        node = parent;
      }
    }
    return checker.finish(name);
  } finally {
    checker.delete();
  }
}

// Lengths in user units as the desktop's renderer counts them, at 90 to the inch; a
// percentage is of the view box's side.
const kUnits: Record<string, number> = { '': 1, px: 1, pt: 1.25, pc: 15, mm: 3.543307, cm: 35.43307, in: 90 };

function length(value: string | null, boxSide: number | null): number | null {
  const match = value === null ? null : /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*([a-z]*|%)\s*$/.exec(value);
  if (!match) return null;
  if (match[2] === '%') return boxSide === null ? null : (boxSide * Number(match[1])) / 100;
  return match[2] in kUnits ? Number(match[1]) * kUnits[match[2]] : null;
}

// The drawing's own size: its width and height when it has both, else its view box's.
function ownSize(root: Element | null): { width: number; height: number } | null {
  if (!root || root.localName !== 'svg') return null;
  const box = (root.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  const hasBox = box.length === 4 && box.every(Number.isFinite);
  const boxWidth = hasBox ? box[2] : null, boxHeight = hasBox ? box[3] : null;
  const width = length(root.getAttribute('width'), boxWidth);
  const height = length(root.getAttribute('height'), boxHeight);
  if (width !== null && height !== null && width > 0 && height > 0) return { width, height };
  return boxWidth !== null && boxHeight !== null && boxWidth > 0 && boxHeight > 0 ? { width: boxWidth, height: boxHeight } : null;
}

// A drawing through an <img>, which is the one way a browser draws SVG onto a canvas.
async function drawn(bytes: Bytes, width: number, height: number): Promise<Picture | null> {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'image/svg+xml' }));
  try {
    const image = new Image(width, height);
    image.src = url;
    await image.decode();
    return pixelsOf(image, width, height);
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}
