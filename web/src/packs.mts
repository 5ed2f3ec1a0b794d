// Pack files: which dropped files are packs, and a pack file's bytes read within bounds. What a
// pack holds and how it opens is the document's.
import type { Core } from './core.mjs';

// A file named .pdb, or starting with a pack's database header, is meant as a pack: the core's
// rule, as the desktop's drops follow it.
export async function isPackFile(core: Core, file: File): Promise<boolean> {
  let head = new Uint8Array(0);
  try {
    head = new Uint8Array(await file.slice(0, 78).arrayBuffer());
  } catch {
    // Unreadable: its name alone decides.
  }
  return core.isPackFile(file.name, head);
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
