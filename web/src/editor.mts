// The page's editor: one editor of fifteen slots for each pack kind, as the desktop has one
// form each, the kind chooser showing one of them; an editor is made when its kind is first
// shown, and holds a document in the core (its slots, their history and its questions), the
// slots' view being shared by them all. Every rule of the slots is the document's; this holds
// the events, the order of the work and what is shown.
import type { Core, DensityName, DocumentHandle, Kind } from './core.mjs';
import { Questions } from './dialog.mjs';
import { loadMessages, runPlan } from './loading.mjs';
import { PictureMenu } from './menu.mjs';
import type { MenuAction } from './menu.mjs';
import { isPackFile, packBytes } from './packs.mjs';
import { Preview } from './preview.mjs';
import { buildSlotViews, byId, kDensities, showSlots, sizeCaption, slotSize } from './slotview.mjs';
import type { PictureView, SlotView } from './slotview.mjs';

export { buildSlotViews, kSlotCount, sizeCaption, slotSize } from './slotview.mjs';
export type { SlotView } from './slotview.mjs';

export interface KindEditor {
  kind: Kind;
  document: DocumentHandle;
  id: string; // names the editor to the slots' view
  name: string; // the pack name field's text
}

const kCopyFailed = 'The browser did not put the picture on the clipboard:';

// Why Copy cannot work in this browser, or empty when it can: pictures reach the clipboard only
// through the asynchronous clipboard, which a page has only from a secure origin.
function copyRefused(): string {
  if (!window.isSecureContext) return 'Copy needs the page opened from https or from this machine.';
  if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) {
    return 'This browser does not let a page put pictures on the clipboard.';
  }
  if (typeof ClipboardItem.supports === 'function' && !ClipboardItem.supports('image/png')) {
    return 'This browser does not let a page put PNG pictures on the clipboard.';
  }
  return '';
}

// "Large app icons" of the core's "large app icons".
function kindTitle(kind: Kind): string {
  return kind.description.charAt(0).toUpperCase() + kind.description.slice(1);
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

  // The kind's editor, made empty the first time it is asked for; it lives as long as the page.
  private editorOf(kindName: string): KindEditor | undefined {
    let editor = this.editors.get(kindName);
    const kind = this.kinds.get(kindName);
    if (!editor && kind) {
      editor = { kind, document: new this.core.Document(kind.name), id: kind.name, name: '' };
      this.editors.set(kindName, editor);
    }
    return editor;
  }

  // Some editor holds changes that are in no pack yet.
  holdsChanges(): boolean {
    return [...this.editors.values()].some((editor) => editor.document.holdsChanges());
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

  // Shows an editor's slots and history once its document changed.
  showChange(editor: KindEditor): void {
    if (editor !== this.current) return;
    showSlots(this.views, editor.kind, editor.document, editor.id, this.texts.keyFromAlphaNote ?? '');
    this.allColour.value = editor.document.colourToOffer();
    this.showMark();
    this.preview.update(editor.kind.name, editor.document);
  }

  // Runs a change of the current editor's document and shows what it did.
  private change(action: (document: DocumentHandle, editor: KindEditor) => void): Promise<void> {
    return this.run(() => {
      const editor = this.current;
      action(editor.document, editor);
      this.showChange(editor);
    });
  }

  undo(): void {
    void this.change((document) => document.undo());
  }

  redo(): void {
    void this.change((document) => document.redo());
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

  // One file goes into the picture; several fill its density from its slot on, in natural name
  // order, up to slot 15, going on past a file that fails.
  loadSeries(first: number, density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    return this.run(() => this.loadSeriesNow(first, density, files));
  }

  private async loadSeriesNow(first: number, density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    const editor = this.current;
    const plan = editor.document.planSeries(first, density, files.map((file) => file.name), true);
    const result = await runPlan(this.core, plan, files, slotSize(editor.kind, density));
    this.showChange(editor);
    this.say(loadMessages(result));
  }

  // Load all: file k, in natural name order, into slot k + 1; the first file that fails stops
  // it, those before it staying loaded.
  loadAll(density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    return this.run(() => this.loadAllNow(density, files));
  }

  private async loadAllNow(density: DensityName, files: ReadonlyArray<File>): Promise<void> {
    if (files.length === 0) return;
    const editor = this.current;
    const plan = editor.document.planLoadAll(density, files.map((file) => file.name), true);
    const result = await runPlan(this.core, plan, files, slotSize(editor.kind, density));
    this.showChange(editor);
    this.say(loadMessages(result));
  }

  clearPicture(index: number, density: DensityName): void {
    void this.change((document) => document.clear(index, density));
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
    void this.change((document) => document.derive(index, made));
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

  // The menu's Copy and Ctrl+C on a picture: its exact PNG, as the tool's extract writes it, on
  // the clipboard, where the browser lets a page put one.
  copyPicture(index: number, density: DensityName): void {
    void this.run(async () => {
      if (copyRefused() !== '') return this.say([copyRefused()]);
      const png = this.current.document.png(index, density);
      if (!png) return;
      try {
        await navigator.clipboard.write([new ClipboardItem({ 'image/png': new Blob([png], { type: 'image/png' }) })]);
      } catch (error) {
        this.say([`${kCopyFailed} ${error instanceof Error ? error.message : String(error)}`]);
      }
    });
  }

  // Every missing picture that its partner can make.
  makeMissing(): void {
    void this.change((document) => this.say([document.deriveMissing('').text]));
  }

  // ---- Transparency

  // A box ticked asks for the colour, starting where the document says; cancelled, the box is
  // unticked again, its slot as it was.
  tickTransparency(index: number, on: boolean): Promise<void> {
    return this.run(async () => {
      const editor = this.current;
      if (on) {
        const colour = await this.questions.chooseColour(this.texts.colourCaption, editor.document.colourToOffer());
        if (colour) editor.document.setTransparency(index, true, colour);
      } else {
        editor.document.setTransparency(index, false, '#ffffff');
      }
      this.showChange(editor);
    });
  }

  // A colour chosen in a slot's own well: that slot's key.
  setTransparency(index: number, colour: string): void {
    void this.change((document) => document.setTransparency(index, true, colour));
  }

  // "Transparency for all" asks for the colour, as the desktop does; the well beside it shows
  // where the choice starts, and a colour chosen in it is one for all.
  askTransparencyForAll(): Promise<void> {
    return this.run(async () => {
      const editor = this.current;
      const colour = await this.questions.chooseColour(this.texts.colourCaption, editor.document.colourToOffer());
      if (colour) editor.document.transparencyForAll(colour);
      this.showChange(editor);
    });
  }

  transparencyForAll(colour: string): void {
    void this.change((document) => document.transparencyForAll(colour));
  }

  // ---- Opening packs

  // Opens the pack into the editor of its kind and shows that editor. A file that is no sound
  // pack gets one message and changes nothing; an editor that holds changes asks first.
  openPack(file: File): Promise<void> {
    return this.run(() => this.openPackNow(file));
  }

  private async openPackNow(file: File): Promise<void> {
    const read = await packBytes(this.core, file);
    if ('message' in read) {
      this.say([read.message]);
      return;
    }
    const pack = this.core.readPackFile(read.bytes, file.name);
    const editor = pack?.kind ? this.editorOf(pack.kind) : undefined;
    if (!editor) {
      this.say([pack?.text ?? this.core.notASoundPack(file.name, '')]);
      return;
    }
    if (editor.document.holdsChanges() && !(await this.questions.ask(this.texts.applicationTitle, this.texts.editorHoldsChanges))) {
      return;
    }
    const opened = editor.document.openPack(read.bytes, file.name);
    if (!opened || opened.opened === 'notOpened') {
      this.say([opened?.text ?? this.core.notASoundPack(file.name, '')]);
      return;
    }
    this.suggestName(editor, file.name);
    this.current = editor;
    this.showEditor();
    this.say(opened.text ? [opened.text] : []);
  }

  // Packs open wherever they land; pictures go to a picture they were dropped on. Both at once
  // onto a slot or a column are refused, with one message: the pack would show its own kind's
  // editor, and the pictures must not land in another editor than the one they were dropped on.
  dropFiles(files: ReadonlyArray<File>, target: { index: number; density: DensityName } | { density: DensityName } | null): Promise<void> {
    return this.run(async () => {
      const packs: File[] = [];
      const pictures: File[] = [];
      for (const file of files) ((await isPackFile(this.core, file)) ? packs : pictures).push(file);
      if (target && packs.length > 0 && pictures.length > 0) {
        this.say([this.texts.mixedDrop]);
        return;
      }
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
      transparent.addEventListener('change', () => void this.tickTransparency(index, transparent.checked));
      // "change", not "input": one step for a colour chosen, not one for every move in the picker.
      colour.addEventListener('change', () => this.setTransparency(index, colour.value));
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
    const slot = this.current.document.slot(index);
    const partner: DensityName = density === 'high' ? 'low' : 'high';
    const size = slotSize(this.current.kind, partner);
    const state = { holdsPicture: slot?.[density] === true, partnerHolds: slot?.[partner] === true, partnerSize: sizeCaption(size.width, size.height), copyRefused: copyRefused() };
    this.menu.open(input, at, state, (action: MenuAction) => {
      switch (action) {
        case 'load':
          input.click();
          break;
        case 'paste':
          void this.pasteFromClipboard(index, density);
          break;
        case 'copy':
          this.copyPicture(index, density);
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
    byId('transparency-all').addEventListener('click', () => void this.askTransparencyForAll());
    this.allColour.addEventListener('change', () => this.transparencyForAll(this.allColour.value));
    this.fit.addEventListener('change', () => this.current.document.setFit(this.fit.checked));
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
    document.addEventListener('copy', (event) => this.onCopy(event));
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

  private onCopy(event: ClipboardEvent): void {
    const target = document.activeElement as HTMLElement | null;
    const index = Number(target?.dataset.slot);
    const density = target?.dataset.density as DensityName | undefined;
    if (!(target instanceof HTMLInputElement) || target.type !== 'file' || !density || !(index >= 0)) return;
    event.preventDefault();
    if (this.current.document.slot(index)?.[density]) this.copyPicture(index, density);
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
    this.fit.checked = editor.document.fit();
    this.packName.value = editor.name;
    this.showPackFile();
    this.showChange(editor);
  }

  private showPackFile(): void {
    const name = this.current.name;
    this.packFile.textContent = name ? (this.core.packFileName(name).split(/[\\/]/).pop() ?? '') : '';
  }

  private showMark(): void {
    const document = this.current.document;
    this.mark.textContent = document.isClean() ? '' : this.texts.changesMark;
    byId<HTMLButtonElement>('undo').disabled = !document.canUndo();
    byId<HTMLButtonElement>('redo').disabled = !document.canRedo();
  }
}
