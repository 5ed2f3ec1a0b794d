// Loading pictures into a document: the document's plan says which file to decode next and
// whether to go on, the page's decoders put each into the core's memory, and the plan makes
// the whole one step. The files' order, the stop at a damaged file and the notices are the
// core's.
import type { Core, LoadPlan, LoadResult, PictureBuffer } from './core.mjs';
import { decodePictureFile } from './pictures.mjs';
import type { Picture } from './pictures.mjs';

// The decoded picture handed to the plan through a buffer in the core's memory, which is let
// go of as soon as the plan has taken its slot's size of it.
function addPicture(core: Core, plan: LoadPlan, picture: Picture, name: string): boolean {
  const buffer = new core.PictureBuffer(picture.width, picture.height);
  try {
    const bytes = buffer.bytes();
    if (!bytes || bytes.length !== picture.data.length) {
      const refused = (core.pictureMessage as (name: string, code: string, detail: string, a: number, b: number) => { message: string } | null)(name, 'outOfMemory', '', 0, 0);
      return plan.addFailure(refused?.message ?? name);
    }
    bytes.set(picture.data);
    return plan.addPicture(buffer);
  } finally {
    buffer.delete();
  }
}

// Runs the plan over the files it was made of, in the plan's order; it is deleted after.
export async function runPlan(core: Core, plan: LoadPlan, files: ReadonlyArray<File>, size: { width: number; height: number }): Promise<LoadResult> {
  try {
    for (let index = 0; index < plan.count(); ++index) {
      const file = files[plan.fileAt(index)];
      const decoded = await decodePictureFile(core, file, size, true);
      let goOn: boolean;
      if ('message' in decoded) {
        goOn = plan.addFailure(decoded.message);
      } else if ('held' in decoded) {
        // Decoded in the core's memory: the plan takes it from there.
        try {
          goOn = plan.addPicture(decoded.held as PictureBuffer);
        } finally {
          decoded.held.delete();
        }
      } else {
        goOn = addPicture(core, plan, decoded.picture, file.name);
      }
      if (!goOn) break;
    }
    return plan.finish();
  } finally {
    plan.delete();
  }
}

// What the user is told of it: each error, then the notice.
export function loadMessages(result: LoadResult): string[] {
  return result.notice ? [...result.errors, result.notice] : result.errors;
}
