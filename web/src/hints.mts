// The controls' hints, as the desktop gives them: each control's tooltip and accessible
// description, and the status line showing the hint of the control under the pointer, or else of
// the one with the focus. The words are the core's, the same as the desktop's forms take; the
// controls are found in the built page, so that the editor needs to know nothing of hints.
import type { Core } from './core.mjs';

// Which controls take which of the core's hints.
const kHinted: ReadonlyArray<[selector: string, text: string]> = [
  ['#kinds input[type="radio"]', 'hintKind'],
  ['.slot .picture input[type="file"]', 'hintPicture'],
  ['.slot input.transparent', 'hintTransparency'],
  ['.slot input.colour', 'hintColourWell'],
  ['#load-high-input', 'hintLoadHigh'],
  ['#load-low-input', 'hintLoadLow'],
  ['#all-colour', 'hintAllColour'],
  ['#transparency-all', 'hintTransparencyForAll'],
  ['#fit', 'hintFit'],
  ['#make-missing', 'hintMakeMissing'],
  ['#pack-name', 'hintPackName'],
  ['#generate', 'hintGenerate'],
  ['#open-pack', 'hintOpenPack'],
  ['#undo', 'hintUndo'],
  ['#redo', 'hintRedo'],
  ['#instructions-button', 'hintInstructions'],
  ['#preview-view select', 'hintZoom'],
  ['#preview-view input[type="color"]', 'backgroundTip'],
];

interface HintedPage {
  core: Core;
  texts: Record<string, string>;
}

// One hidden element a hint, which every control with that hint names in aria-describedby:
// that reaches every engine's screen readers, where aria-description does not yet.
function hintElement(holder: HTMLElement, name: string, text: string): string {
  const id = `hint-${name}`;
  if (!document.getElementById(id)) {
    const element = document.createElement('span');
    element.id = id;
    element.textContent = text;
    holder.append(element);
  }
  return id;
}

function describedBy(control: Element, id: string): void {
  const ids = (control.getAttribute('aria-describedby') ?? '').split(/\s+/).filter(Boolean);
  if (!ids.includes(id)) control.setAttribute('aria-describedby', [...ids, id].join(' '));
}

export function wireHints(page: HintedPage): void {
  const texts: Record<string, string> = { ...page.texts, ...(page.core.previewTexts as () => Record<string, string>)() };
  const line = document.getElementById('status-line') as HTMLElement;
  const holder = document.getElementById('hints') as HTMLElement;
  const hints = new Map<Element, string>();
  for (const [selector, name] of kHinted) {
    const text = texts[name];
    if (!text) continue;
    const id = hintElement(holder, name, text);
    for (const control of document.querySelectorAll(selector)) {
      control.setAttribute('title', text);
      describedBy(control, id);
      hints.set(control, text);
    }
  }
  // A control's label shows its hint too, as the pointer is as often on a caption as on a box.
  const hintOf = (target: EventTarget | null): string | null => {
    let element = target instanceof Element ? target : null;
    while (element) {
      const hint = hints.get(element);
      if (hint) return hint;
      if (element instanceof HTMLLabelElement) {
        const control = element.control;
        return control ? (hints.get(control) ?? null) : null;
      }
      element = element.parentElement;
    }
    return null;
  };
  let pointed: string | null = null;
  let focused: string | null = null;
  const show = () => {
    line.textContent = pointed ?? focused ?? '';
  };
  document.addEventListener('pointerover', (event) => {
    pointed = hintOf(event.target);
    show();
  });
  document.addEventListener('pointerout', (event) => {
    if (!hintOf(event.relatedTarget)) {
      pointed = null;
      show();
    }
  });
  document.addEventListener('focusin', (event) => {
    focused = hintOf(event.target);
    show();
  });
  document.addEventListener('focusout', (event) => {
    if (!hintOf(event.relatedTarget)) {
      focused = null;
      show();
    }
  });
  wireKeyNotes();
}

// Each slot's note of where its key came from (the slots' view writes it) describes its
// transparency controls.
function wireKeyNotes(): void {
  for (const slot of document.querySelectorAll<HTMLElement>('#slots .slot')) {
    const note = slot.querySelector('.key-note');
    if (!note?.id) continue;
    for (const control of slot.querySelectorAll('input.transparent, input.colour')) describedBy(control, note.id);
  }
}

// The desktop's text box breaks the instructions' lines at its own width; here each paragraph
// is one line that the dialog wraps at its width, a phone's too.
export function flowing(lines: string): string {
  return lines
    .split('\n\n')
    .map((paragraph) => paragraph.split('\n').reduce((joined, line) => (joined === '' || /\s$/.test(joined) ? joined + line : `${joined} ${line}`), ''))
    .filter((paragraph) => paragraph !== '')
    .join('\n\n');
}

// The Instructions button shows the desktop's instructions in a dialog.
export function wireInstructions(texts: Record<string, string>): void {
  const dialog = document.getElementById('instructions') as HTMLDialogElement;
  const button = document.getElementById('instructions-button') as HTMLButtonElement;
  (dialog.querySelector('#instructions-title') as HTMLElement).textContent = texts.instructionsTitle ?? '';
  (dialog.querySelector('#instructions-text') as HTMLElement).textContent = flowing(texts.instructions ?? '');
  button.textContent = texts.instructionsButton ?? button.textContent;
  button.addEventListener('click', () => {
    dialog.showModal();
    (dialog.querySelector('#instructions-close') as HTMLButtonElement).focus();
  });
  dialog.addEventListener('close', () => button.focus());
}
