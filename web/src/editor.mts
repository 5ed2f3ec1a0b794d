// The page's editor: one editor of fifteen slots for each pack kind, as the desktop has one
// form each, the kind chooser showing one of them; an editor is made when its kind is first
// shown, and the slots' view is shared by them all. Every rule of the slots is the core's; this
// holds the view, its events and the order of the work.
import type { Core, DensityName, Kind, Slot } from './core.mjs';
import { Questions } from './dialog.mjs';
import { PictureMenu } from './menu.mjs';
import type { MenuAction } from './menu.mjs';
import { decodePictureFile } from './pictures.mjs';
import type { Picture } from './pictures.mjs';
import { Preview } from './preview.mjs';
import { History } from './undo.mjs';

export const kSlotCount = 15;
// What pictures with alpha are shown and flattened over: the desktop slot set's own.
export const kMatte = '#ffffff';
const kDensities: DensityName[] = ['high', 'low'];
// The largest file opened as a pack: far more than any pack, damaged ones among them, holds.
const kMostPackBytes = 1024 * 1024;

export interface KindEditor {
  kind: Kind;
  slots: Slot[];
  history: History<Slot>;
  fit: boolean; // "Fit pictures", each form its own as on the desktop
  name: string; // the pack name field's text
  lastColour: string; // the colour chosen last, which a ticked box starts from
}

export function emptySlot(): Slot {
  return { high: null, low: null, transparent: false, colour: '#ffffff' };
}

export function sizeCaption(width: number, height: number): string {
  return `${width}x${height}`;
}

export function slotSize(kind: Kind, density: DensityName): { width: number; height: number } {
  return density === 'high' ? { width: kind.width, height: kind.height } : { width: kind.lowWidth, height: kind.lowHeight };
}

// "Large app icons" of the core's "large app icons".
function kindTitle(kind: Kind): string {
  return kind.description.charAt(0).toUpperCase() + kind.description.slice(1);
}

interface PictureView {
  label: HTMLLabelElement;
  box: HTMLElement;
  canvas: HTMLCanvasElement;
  input: HTMLInputElement;
  size: HTMLElement;
  shown: Picture | null | undefined; // what the canvas shows, so that unchanged ones stay
  background: string;
}

export interface SlotView {
  element: HTMLFieldSetElement;
  pictures: Record<DensityName, PictureView>;
  transparent: HTMLInputElement;
  colour: HTMLInputElement;
}

function byId<T extends HTMLElement>(id: string): T {
  const element = document.getElementById(id);
  if (!element) throw new Error(`the page has no #${id}`);
  return element as T;
}

// The fifteen slots' elements with their names, which need no core, so that the page shows
// them while the core is on its way; EditorPage wires them.
export function buildSlotViews(): SlotView[] {
  const template = byId<HTMLTemplateElement>('slot-template').content.firstElementChild!;
  const all = document.createDocumentFragment();
  const views: SlotView[] = [];
  for (let index = 0; index < kSlotCount; ++index) {
    const number = index + 1;
    const element = template.cloneNode(true) as HTMLFieldSetElement;
    element.dataset.slot = String(index);
    (element.querySelector('.number') as HTMLElement).textContent = String(number);
    const pictures = {} as Record<DensityName, PictureView>;
    for (const density of kDensities) {
      const label = element.querySelector(`.picture[data-density="${density}"]`) as HTMLLabelElement;
      const input = label.querySelector('input') as HTMLInputElement;
      input.setAttribute('aria-label', `Slot ${number} ${density}-density picture`);
      input.dataset.slot = String(index);
      input.dataset.density = density;
      const view: PictureView = {
        label,
        box: label.querySelector('.box') as HTMLElement,
        canvas: label.querySelector('canvas') as HTMLCanvasElement,
        input,
        size: label.querySelector('.size') as HTMLElement,
        shown: undefined,
        background: '',
      };
      view.size.id = `slot-${number}-${density}-size`;
      input.setAttribute('aria-describedby', view.size.id);
      pictures[density] = view;
    }
    const transparent = element.querySelector('.transparent') as HTMLInputElement;
    transparent.setAttribute('aria-label', `Slot ${number} transparency`);
    const colour = element.querySelector('.colour') as HTMLInputElement;
    colour.setAttribute('aria-label', `Slot ${number} transparent colour`);
    all.append(element);
    views.push({ element, pictures, transparent, colour });
  }
  byId('slots').append(all);
  return views;
}

// A file named .pdb, or starting with a pack's database header, is meant as a pack.
async function isPackFile(core: Core, file: File): Promise<boolean> {
  if (/\.pdb$/i.test(file.name)) return true;
  try {
    const head = new Uint8Array(await file.slice(0, 78).arrayBuffer());
    return core.readPack(head)?.recognised === true;
  } catch {
    return false;
  }
}

// The files chosen in a file input; it is emptied, so that the same file chosen again counts.
function onChosen(input: HTMLInputElement, chosen: (files: File[]) => void): void {
  input.addEventListener('change', () => {
    const files = [...(input.files ?? [])];
    input.value = '';
    if (files.length > 0) chosen(files);
  });
}

// Files dropped on the element, which is marked while they are over it; a drop here is not one
// on the page around it.
function onDrop(element: HTMLElement, dropped: (files: File[]) => void): void {
  element.addEventListener('dragover', (event) => {
    if (!event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    event.stopPropagation();
    element.classList.add('dropping');
  });
  element.addEventListener('dragleave', () => element.classList.remove('dropping'));
  element.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    element.classList.remove('dropping');
    dropped([...(event.dataTransfer?.files ?? [])]);
  });
}

export class EditorPage {
  readonly core: Core;
  readonly texts: Record<string, string>;
  readonly questions: Questions;
  private readonly kinds = new Map<string, Kind>();
  private readonly editors = new Map<string, KindEditor>();
  private current: KindEditor;
  private readonly views: SlotView[];
  private readonly preview: Preview;
  private queue: Promise<void> = Promise.resolve();
  private pending = 0;
  private readonly messages = byId<HTMLElement>('messages');
  private readonly mark = byId<HTMLElement>('changes-mark');
  private readonly packName = byId<HTMLInputElement>('pack-name');
  private readonly packFile = byId<HTMLOutputElement>('pack-file');
  private readonly fit = byId<HTMLInputElement>('fit');
  private readonly allColour = byId<HTMLInputElement>('all-colour');
  private readonly kindInputs = new Map<string, HTMLInputElement>();
  private readonly menu = new PictureMenu(byId('picture-menu'));

  constructor(core: Core, views: SlotView[] = buildSlotViews()) {
    this.core = core;
    this.texts = { ...core.texts(), ...core.editorTexts() };
    this.questions = new Questions(byId<HTMLDialogElement>('question'));
    const kinds = core.kinds();
    for (const kind of kinds) this.kinds.set(kind.name, kind);
    this.current = this.editorOf(kinds[0].name) as KindEditor;
    this.buildKinds(kinds);
    this.views = views;
    this.wireSlots();
    this.preview = new Preview(byId('preview-view'), core);
    this.wireControls();
    this.showEditor();
  }

  get editor(): KindEditor {
    return this.current;
  }

  // The kind's editor, made empty the first time it is asked for.
  private editorOf(kindName: string): KindEditor | undefined {
    let editor = this.editors.get(kindName);
    const kind = this.kinds.get(kindName);
    if (!editor && kind) {
      editor = {
        kind,
        slots: Array.from({ length: kSlotCount }, emptySlot),
        history: new History<Slot>(),
        fit: false,
        name: '',
        lastColour: '#ffffff',
      };
      this.editors.set(kindName, editor);
    }
    return editor;
  }

  // Some editor holds changes that are in no pack yet.
  holdsChanges(): boolean {
    return [...this.editors.values()].some((editor) => !editor.history.clean);
  }

  // Runs slot work one piece after the other, in the order asked, so that a decode finishing
  // late never lands on a later change; body[data-busy] is there while any is pending.
  run(task: () => Promise<void> | void): Promise<void> {
    ++this.pending;
    document.body.dataset.busy = 'true';
    const next = this.queue
      .then(() => {
        this.messages.replaceChildren();
        return task();
      })
      .catch((error: unknown) => {
        console.error(error);
        this.say([String(error instanceof Error ? error.message : error)]);
      })
      .finally(() => {
        if (--this.pending === 0) delete document.body.dataset.busy;
      });
    this.queue = next;
    return next;
  }

  // The messages of the action running, in the alert region, which each action starts empty.
  say(messages: ReadonlyArray<string>): void {
    this.messages.append(
      ...messages.map((message) => {
        const paragraph = document.createElement('p');
        paragraph.textContent = message;
        return paragraph;
      }),
    );
  }

  // The slots of an editor become after, as one step of its history when anything changed.
  commit(editor: KindEditor, after: Slot[]): boolean {
    const before = editor.slots;
    editor.slots = after;
    const changed = editor.history.record(before, after);
    this.showChange(editor);
    return changed;
  }

  // Shows an editor's slots once they changed, by a step of its history or outside it (undo and
  // redo, a generation's white pictures).
  showChange(editor: KindEditor): void {
    if (editor !== this.current) return;
    this.showSlots();
    this.showMark();
    this.preview.update(editor.kind.name, editor.slots);
  }

  undo(): void {
    this.travel('undo');
  }

  redo(): void {
    this.travel('redo');
  }

  private travel(way: 'undo' | 'redo'): void {
    void this.run(() => {
      const editor = this.current;
      const moved = editor.history[way](editor.slots);
      if (!moved) return;
      editor.slots = moved.slots;
      this.showChange(editor);
    });
  }

  // The pack name field's text for an editor: the next pack is suggested under the last one's
  // name, as the desktop's save dialog does.
  suggestName(editor: KindEditor, name: string): void {
    editor.name = name;
    if (editor === this.current) {
      this.packName.value = name;
      this.showPackFile();
    }
  }

  chooseKind(kindName: string): void {
    const editor = this.editorOf(kindName);
    if (!editor || editor === this.current) return;
    this.current = editor;
    this.showEditor();
  }

  // ---- Loading pictures

  private async decode(file: File, editor: KindEditor, density: DensityName): Promise<{ picture: Picture } | { message: string }> {
    return decodePictureFile(this.core, file, slotSize(editor.kind, density));
  }

  private place(editor: KindEditor, slot: Slot, density: DensityName, picture: Picture): Slot | null {
    return this.core.placePicture(slot, editor.kind.name, density, picture, editor.fit, kMatte);
  }

  private sorted(files: ReadonlyArray<File>): File[] {
    const order = this.core.naturalOrder(files.map((file) => file.name));
    return order.map((index) => files[index]);
  }

  // One file goes into the picture; several fill its density from its slot on, in natural name
  // order, up to slot 15. A file that fails is told of and the rest still load.
  loadSeries(first: number, density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    return this.run(() => this.loadSeriesNow(first, density, files));
  }

  private async loadSeriesNow(first: number, density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    const editor = this.current;
    const paths = files.length > 1 ? this.sorted(files) : files.slice();
    const loading = Math.min(paths.length, kSlotCount - first);
    const slots = editor.slots.slice();
    const messages: string[] = [];
    for (let index = 0; index < loading; ++index) {
      const decoded = await this.decode(paths[index], editor, density);
      if ('message' in decoded) {
        messages.push(decoded.message);
        continue;
      }
      const placed = this.place(editor, slots[first + index], density, decoded.picture);
      if (placed) slots[first + index] = placed;
    }
    if (paths.length > kSlotCount - first) {
      messages.push(this.core.tooManyFiles(paths.length, first + 1));
    }
    this.commit(editor, slots);
    this.say(messages);
  }

  // Load all: file k, in natural name order, into slot k + 1; the first file that fails stops
  // it, those before it staying loaded.
  loadAll(density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    return this.run(() => this.loadAllNow(density, files));
  }

  private async loadAllNow(density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    if (files.length === 0) return;
    const editor = this.current;
    const paths = this.sorted(files);
    const names = paths.map((file) => file.name);
    const slots = editor.slots.slice();
    const messages: string[] = [];
    const loading = Math.min(paths.length, kSlotCount);
    for (let index = 0; index < loading; ++index) {
      const decoded = await this.decode(paths[index], editor, density);
      if ('message' in decoded) {
        messages.push(`${decoded.message}\n\n${this.core.stoppedLoading(names, index)}`);
        break;
      }
      const placed = this.place(editor, slots[index], density, decoded.picture);
      if (placed) slots[index] = placed;
    }
    if (messages.length === 0 && paths.length > kSlotCount) {
      messages.push(this.core.tooManyFiles(paths.length, 1));
    }
    this.commit(editor, slots);
    this.say(messages);
  }

  clearPicture(index: number, density: DensityName): void {
    void this.run(() => {
      const editor = this.current;
      const slots = editor.slots.slice();
      slots[index] = { ...slots[index], [density]: null };
      this.commit(editor, slots);
    });
  }

  paste(index: number, density: DensityName, file: File | null): void {
    if (!file) {
      void this.run(() => this.say([this.texts.clipboardHoldsNoPicture]));
      return;
    }
    // Messages name it as the desktop names a pasted picture.
    const named = new File([file], this.texts.pastedPicture, { type: file.type });
    void this.loadSeries(index, density, [named]);
  }

  // The picture made from its slot's other density, in place of any it had.
  derivePicture(index: number, made: DensityName): void {
    void this.run(() => {
      const editor = this.current;
      const from = editor.slots[index][made === 'high' ? 'low' : 'high'];
      const picture = from ? this.core.derive(from, editor.kind.name, made) : null;
      if (!picture) return;
      const slots = editor.slots.slice();
      slots[index] = { ...slots[index], [made]: picture };
      this.commit(editor, slots);
    });
  }

  // The menu's Paste reads the clipboard itself, which the browser may refuse.
  async pasteFromClipboard(index: number, density: DensityName): Promise<void> {
    try {
      for (const item of await navigator.clipboard.read()) {
        const type = item.types.find((kind) => kind.startsWith('image/'));
        if (type) {
          const blob = await item.getType(type);
          this.paste(index, density, new File([blob], '', { type }));
          return;
        }
      }
    } catch {
      // No permission or nothing readable: as an empty clipboard.
    }
    this.paste(index, density, null);
  }

  // Every missing picture that its partner can make, high density first in each slot.
  makeMissing(): void {
    void this.run(() => {
      const editor = this.current;
      let made = 0;
      const slots = editor.slots.map((slot) => {
        let next = slot;
        for (const density of kDensities) {
          next = this.core.deriveMissing(next, editor.kind.name, density) ?? next;
          if (!slot[density] && next[density]) ++made;
        }
        return next;
      });
      this.commit(editor, slots);
      this.say([this.core.missingPicturesMade(made)]);
    });
  }

  // ---- Transparency

  setTransparency(index: number, on: boolean, colour: string): void {
    void this.run(() => {
      const editor = this.current;
      const key = this.core.keySetTo(on, colour);
      if (!key) return;
      if (on) editor.lastColour = colour;
      const slots = editor.slots.slice();
      slots[index] = { ...slots[index], ...key };
      this.commit(editor, slots);
    });
  }

  transparencyForAll(colour: string): void {
    void this.run(() => {
      const editor = this.current;
      const key = this.core.keyForAll(colour);
      if (!key) return;
      editor.lastColour = colour;
      this.commit(
        editor,
        editor.slots.map((slot) => ({ ...slot, ...key })),
      );
    });
  }

  // ---- Opening packs

  // Opens the pack into the editor of its kind and shows that editor. A file that is no sound
  // pack gets one message and changes nothing; an editor that holds changes asks first.
  openPack(file: File): Promise<void> {
    return this.run(() => this.openPackNow(file));
  }

  private async openPackNow(file: File): Promise<void> {
    // Refused unread: the largest sound pack is 73 758 bytes, and a damaged one below this is
    // still opened, its problems listed.
    if (file.size > kMostPackBytes) {
      this.say([this.core.cannotReadPack(`"${file.name}" is ${file.size} bytes, larger than any icon pack (at most ${kMostPackBytes} bytes are opened as one)`)]);
      return;
    }
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      this.say([this.core.cannotReadPack(error instanceof Error ? error.message : String(error))]);
      return;
    }
    const pack = this.core.readPack(bytes);
    const editor = pack?.kind ? this.editorOf(pack.kind) : undefined;
    if (!pack || !pack.opens || !editor) {
      this.say([this.core.notASoundPack(file.name, pack?.problemList ?? '')]);
      return;
    }
    if (!editor.history.clean && !(await this.questions.ask(this.texts.applicationTitle, this.texts.editorHoldsChanges))) {
      return;
    }
    const slots = editor.slots.slice();
    for (const packSlot of pack.slots) {
      if (packSlot.number < 1 || packSlot.number > kSlotCount) continue;
      slots[packSlot.number - 1] = { high: packSlot.high, low: packSlot.low, transparent: packSlot.transparent, colour: packSlot.colour };
    }
    this.commit(editor, slots);
    editor.history.setClean();
    this.suggestName(editor, file.name);
    this.current = editor;
    this.showEditor();
    this.say(pack.ok ? [] : [this.core.openedWithProblems(file.name, pack.problemList)]);
  }

  // Packs open wherever they land; pictures go to a picture they were dropped on.
  dropFiles(files: ReadonlyArray<File>, target: { index: number; density: DensityName } | { density: DensityName } | null): Promise<void> {
    return this.run(async () => {
      const packs: File[] = [];
      const pictures: File[] = [];
      for (const file of files) ((await isPackFile(this.core, file)) ? packs : pictures).push(file);
      for (const pack of packs) await this.openPackNow(pack);
      if (!target || pictures.length === 0) return;
      if ('index' in target) {
        await this.loadSeriesNow(target.index, target.density, pictures);
      } else {
        await this.loadAllNow(target.density, pictures);
      }
    });
  }

  // ---- The view

  private buildKinds(kinds: ReadonlyArray<Kind>): void {
    const group = byId<HTMLFieldSetElement>('kinds');
    const template = byId<HTMLTemplateElement>('kind-template');
    for (const kind of kinds) {
      const choice = template.content.firstElementChild!.cloneNode(true) as HTMLLabelElement;
      const input = choice.querySelector('input') as HTMLInputElement;
      input.value = kind.name;
      input.id = `kind-${kind.name}`;
      (choice.querySelector('.kind-name') as HTMLElement).textContent = kindTitle(kind);
      const sizes = document.createElement('span');
      sizes.className = 'kind-sizes';
      sizes.id = `kind-${kind.name}-sizes`;
      sizes.textContent = `${sizeCaption(kind.width, kind.height)}, ${sizeCaption(kind.lowWidth, kind.lowHeight)}`;
      input.setAttribute('aria-describedby', sizes.id);
      const item = document.createElement('div');
      item.className = 'kind-choice';
      item.append(choice, sizes);
      group.append(item);
      input.addEventListener('change', () => {
        if (input.checked) this.chooseKind(kind.name);
      });
      this.kindInputs.set(kind.name, input);
    }
  }

  private wireSlots(): void {
    this.views.forEach(({ pictures, transparent, colour }, index) => {
      for (const density of kDensities) this.wirePicture(index, density, pictures[density]);
      // Ticked, the slot takes the colour chosen last, as the desktop's colour dialog starts at it.
      transparent.addEventListener('change', () => this.setTransparency(index, transparent.checked, this.current.lastColour));
      // "change", not "input": one step for a colour chosen, not one for every move in the picker.
      colour.addEventListener('change', () => this.setTransparency(index, true, colour.value));
    });
  }

  private wirePicture(index: number, density: DensityName, view: PictureView): void {
    const { input, label } = view;
    onChosen(input, (files) => void this.loadSeries(index, density, files));
    label.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      this.openMenu(index, density, input, { x: event.clientX, y: event.clientY });
    });
    input.addEventListener('keydown', (event) => {
      if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
        event.preventDefault();
        this.openMenu(index, density, input, null);
        return;
      }
      if ((event.key === 'Delete' || event.key === 'Backspace') && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        this.clearPicture(index, density);
      }
    });
    onDrop(label, (files) => void this.dropFiles(files, { index, density }));
  }

  private openMenu(index: number, density: DensityName, input: HTMLInputElement, at: { x: number; y: number } | null): void {
    const slot = this.current.slots[index];
    const partner: DensityName = density === 'high' ? 'low' : 'high';
    const size = slotSize(this.current.kind, partner);
    this.menu.open(input, at, { holdsPicture: slot[density] !== null, partnerHolds: slot[partner] !== null, partnerSize: sizeCaption(size.width, size.height) }, (action: MenuAction) => {
      switch (action) {
        case 'load':
          input.click();
          break;
        case 'paste':
          void this.pasteFromClipboard(index, density);
          break;
        case 'clear':
          this.clearPicture(index, density);
          break;
        case 'derive':
          this.derivePicture(index, density);
          break;
        case 'missing':
          this.makeMissing();
          break;
      }
    });
  }

  private wireControls(): void {
    for (const density of kDensities) {
      const zone = byId(`load-${density}`);
      const input = byId<HTMLInputElement>(`load-${density}-input`);
      onChosen(input, (files) => void this.loadAll(density, files));
      onDrop(zone, (files) => void this.dropFiles(files, { density }));
    }
    // A pack dropped anywhere opens; the browser would otherwise open the file itself.
    document.addEventListener('dragover', (event) => {
      if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
    });
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      void this.dropFiles([...(event.dataTransfer?.files ?? [])], null);
    });
    byId('transparency-all').addEventListener('click', () => this.transparencyForAll(this.allColour.value));
    this.fit.addEventListener('change', () => {
      this.current.fit = this.fit.checked;
    });
    byId('make-missing').addEventListener('click', () => this.makeMissing());
    this.packName.addEventListener('input', () => {
      this.current.name = this.packName.value;
      this.showPackFile();
    });
    const open = byId<HTMLInputElement>('open-pack');
    onChosen(open, (files) => files.forEach((file) => void this.openPack(file)));
    byId('undo').addEventListener('click', () => this.undo());
    byId('redo').addEventListener('click', () => this.redo());
    document.addEventListener('keydown', (event) => this.onKey(event));
    document.addEventListener('paste', (event) => this.onPaste(event));
  }

  private onKey(event: KeyboardEvent): void {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    const target = event.target as HTMLElement | null;
    // A text field undoes its own typing.
    if (target instanceof HTMLInputElement && target.type === 'text') return;
    if (document.querySelector('dialog[open]')) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) {
      event.preventDefault();
      this.undo();
    } else if ((key === 'z' && event.shiftKey) || (key === 'y' && !event.shiftKey)) {
      event.preventDefault();
      this.redo();
    } else if (key === 'o' && !event.shiftKey) {
      event.preventDefault();
      byId<HTMLInputElement>('open-pack').click();
    }
  }

  private onPaste(event: ClipboardEvent): void {
    const target = document.activeElement as HTMLElement | null;
    const index = Number(target?.dataset.slot);
    const density = target?.dataset.density as DensityName | undefined;
    if (!target || !(target instanceof HTMLInputElement) || target.type !== 'file' || !density || !(index >= 0)) return;
    event.preventDefault();
    const items = [...(event.clipboardData?.items ?? [])];
    const item = items.find((entry) => entry.kind === 'file' && entry.type.startsWith('image/'));
    this.paste(index, density, item?.getAsFile() ?? null);
  }

  private showEditor(): void {
    const editor = this.current;
    const input = this.kindInputs.get(editor.kind.name);
    if (input) input.checked = true;
    document.body.dataset.kind = editor.kind.name;
    document.title = this.core.editorCaption(editor.kind.name) || 'Sigilwork';
    for (const density of kDensities) {
      const size = slotSize(editor.kind, density);
      for (const caption of document.querySelectorAll<HTMLElement>(`.controls .size[data-size="${density}"]`)) {
        caption.textContent = sizeCaption(size.width, size.height);
      }
    }
    this.fit.checked = editor.fit;
    this.packName.value = editor.name;
    this.showPackFile();
    for (const view of this.views) {
      for (const density of kDensities) view.pictures[density].shown = undefined;
    }
    this.showChange(editor);
  }

  private showPackFile(): void {
    const name = this.current.name;
    this.packFile.textContent = name ? (this.core.packFileName(name).split(/[\\/]/).pop() ?? '') : '';
  }

  private showMark(): void {
    this.mark.textContent = this.current.history.clean ? '' : this.texts.changesMark;
    const undo = byId<HTMLButtonElement>('undo');
    const redo = byId<HTMLButtonElement>('redo');
    undo.disabled = !this.current.history.canUndo;
    redo.disabled = !this.current.history.canRedo;
  }

  private showSlots(): void {
    const editor = this.current;
    editor.slots.forEach((slot, index) => {
      const view = this.views[index];
      for (const density of kDensities) this.showPicture(view.pictures[density], slot[density], slot.colour, slotSize(editor.kind, density));
      view.transparent.checked = slot.transparent;
      view.colour.value = slot.colour;
      view.element.dataset.transparent = String(slot.transparent);
    });
    this.allColour.value = editor.lastColour;
  }

  private showPicture(view: PictureView, picture: Picture | null, background: string, size: { width: number; height: number }): void {
    if (view.background !== background) {
      view.box.style.backgroundColor = background;
      view.background = background;
    }
    view.size.textContent = sizeCaption(size.width, size.height);
    view.label.dataset.filled = String(picture !== null);
    if (view.shown === picture && view.canvas.width === size.width && view.canvas.height === size.height) return;
    view.shown = picture;
    const { canvas } = view;
    // Setting the size clears the canvas, so an empty box needs no drawing context.
    canvas.width = size.width;
    canvas.height = size.height;
    canvas.style.setProperty('--width', String(size.width));
    canvas.style.setProperty('--height', String(size.height));
    if (!picture) return;
    const context = canvas.getContext('2d');
    if (!context) return;
    const shown = this.core.showOnBox(picture, kMatte);
    if (!shown) return;
    const image = new ImageData(new Uint8ClampedArray(shown.data), shown.width, shown.height);
    // Centred, as the desktop's boxes show a picture of another size.
    context.putImageData(image, Math.trunc((size.width - shown.width) / 2), Math.trunc((size.height - shown.height) / 2));
  }
}
