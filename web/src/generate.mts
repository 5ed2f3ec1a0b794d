// "Generate Icon Pack": the desktop's questions about missing pictures, the pack encoded by the
// core with the clock's date, and downloaded under the name the desktop would write it as.
import type { Slot } from './core.mjs';
import type { EditorPage } from './editor.mjs';

// The name a browser saves the pack under: the core's file name for the field's text, without
// any folders typed into it.
export function downloadName(packFileName: string): string {
  return packFileName.split(/[\\/]/).pop() ?? packFileName;
}

function download(bytes: Uint8Array, name: string): void {
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'application/vnd.palm' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click's task has run.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

export function generatePack(page: EditorPage, nameField: HTMLInputElement): Promise<void> {
  return page.run(async () => {
    const editor = page.editor;
    const { core, texts } = page;
    const name = nameField.value;
    if (!name) {
      nameField.reportValidity();
      nameField.focus();
      return;
    }
    for (const question of core.missingPictureQuestions(editor.slots) ?? []) {
      if (!(await page.questions.ask(texts.checkupCaption, question))) return;
    }
    // As on the desktop, a generation leaves white in every empty picture, outside the history.
    const slots: Slot[] = editor.slots.map((slot) => ({
      ...slot,
      high: slot.high ?? core.whitePicture(editor.kind.name, 'high'),
      low: slot.low ?? core.whitePicture(editor.kind.name, 'low'),
    }));
    const bytes = core.encodePack({
      kind: editor.kind.name,
      name,
      date: Math.floor(Date.now() / 1000),
      slots,
    });
    if (!bytes) {
      page.say([texts.unableToGenerateRecords]);
      return;
    }
    editor.slots = slots;
    const file = downloadName(core.packFileName(name));
    download(bytes, file);
    editor.history.setClean();
    page.suggestName(editor, file);
    page.showChange(editor);
    page.say([texts.success, texts.packWrittenTo + file]);
  });
}
