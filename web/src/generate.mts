// "Generate Icon Pack": the desktop's questions about missing pictures, the pack encoded by the
// core with the clock's date, and downloaded under the name the desktop would write it as.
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
    // The document's questions, asked in turn; Cancel ends it there.
    const answers: boolean[] = [];
    for (const question of editor.document.questions()) {
      const goOn = await page.questions.ask(question.caption, question.text);
      answers.push(goOn);
      if (!goOn) return;
    }
    // As on the desktop, a generation leaves white in every empty picture, outside the history.
    const bytes = editor.document.generatePack(answers, name, Math.floor(Date.now() / 1000));
    if (!bytes) {
      page.showChange(editor);
      page.say([texts.unableToGenerateRecords]);
      return;
    }
    const file = downloadName(core.packFileName(name));
    download(bytes, file);
    editor.document.markClean();
    page.suggestName(editor, file);
    page.showChange(editor);
    page.say([texts.success, texts.packWrittenTo + file]);
  });
}
