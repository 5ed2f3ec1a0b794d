// Pack files: which dropped files are packs, and a pack file's bytes read within bounds. What a
// pack holds and how it opens is the document's.
import type { Core } from './core.mjs';

// The largest file opened as a pack: far more than any pack, damaged ones among them, holds.
export const kMostPackBytes = 1024 * 1024;

// A file named .pdb, or starting with a pack's database header, is meant as a pack.
export async function isPackFile(core: Core, file: File): Promise<boolean> {
  if (/\.pdb$/i.test(file.name)) return true;
  try {
    const head = new Uint8Array(await file.slice(0, 78).arrayBuffer());
    return core.readPack(head)?.recognised === true;
  } catch {
    return false;
  }
}

// The pack file's bytes, or what the user is told when they cannot be read.
export async function packBytes(core: Core, file: File): Promise<{ bytes: Uint8Array } | { message: string }> {
  // Refused unread: the largest sound pack is 73 758 bytes, and a damaged one below this is
  // still opened, its problems listed.
  if (file.size > kMostPackBytes) {
    return { message: core.cannotReadPack(`"${file.name}" is ${file.size} bytes, larger than any icon pack (at most ${kMostPackBytes} bytes are opened as one)`) };
  }
  try {
    return { bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (error) {
    return { message: core.cannotReadPack(error instanceof Error ? error.message : String(error)) };
  }
}
