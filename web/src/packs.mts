// Pack files: which dropped files are packs, and a pack file's bytes read within bounds. What a
// pack holds and how it opens is the document's.
import type { Core } from './core.mjs';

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
  // Refused unread: a damaged pack below the core's limit is still opened, its problems listed.
  if (file.size > core.mostPackBytes()) return { message: core.packTooLarge(file.name, file.size) };
  try {
    return { bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (error) {
    return { message: core.cannotReadPack(error instanceof Error ? error.message : String(error)) };
  }
}
