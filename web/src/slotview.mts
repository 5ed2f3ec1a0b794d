// The fifteen slots' view: their elements, made before the core is there, and what an
// editor's document holds drawn into them. It draws a picture again only when the document
// says its slot changed.
import type { DensityName, DocumentHandle, Kind } from './core.mjs';

export const kSlotCount = 15;
export const kDensities: DensityName[] = ['high', 'low'];

export function sizeCaption(width: number, height: number): string {
  return `${width}x${height}`;
}

export function slotSize(kind: Kind, density: DensityName): { width: number; height: number } {
  return density === 'high' ? { width: kind.width, height: kind.height } : { width: kind.lowWidth, height: kind.lowHeight };
}

export function byId<T extends HTMLElement>(id: string): T {
  const element = document.getElementById(id);
  if (!element) throw new Error(`the page has no #${id}`);
  return element as T;
}

export interface PictureView {
  label: HTMLLabelElement;
  box: HTMLElement;
  canvas: HTMLCanvasElement;
  input: HTMLInputElement;
  size: HTMLElement;
  shown: string; // which document's revision of the slot the canvas shows, so that unchanged ones stay
  background: string;
}

export interface SlotView {
  element: HTMLFieldSetElement;
  pictures: Record<DensityName, PictureView>;
  transparent: HTMLInputElement;
  colour: HTMLInputElement;
  keyNote: HTMLElement; // tells that the key came with a picture's see-through pixels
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
        shown: '',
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
    const keyNote = element.querySelector('.key-note') as HTMLElement;
    keyNote.id = `slot-${number}-key-note`;
    all.append(element);
    views.push({ element, pictures, transparent, colour, keyNote });
  }
  byId('slots').append(all);
  return views;
}

// Every slot as the document holds it; id names the document, so that another editor's
// slots are drawn afresh. A slot whose key a picture's see-through pixels brought says so in
// keyNote's words: that is why a box turns magenta that the user never ticked.
export function showSlots(views: ReadonlyArray<SlotView>, kind: Kind, document: DocumentHandle, id: string, keyNote: string): void {
  views.forEach((view, index) => {
    const slot = document.slot(index);
    if (!slot) return;
    for (const density of kDensities) {
      const picture = view.pictures[density];
      const size = slotSize(kind, density);
      if (picture.background !== slot.colour) {
        picture.box.style.backgroundColor = slot.colour;
        picture.background = slot.colour;
      }
      picture.size.textContent = sizeCaption(size.width, size.height);
      picture.label.dataset.filled = String(slot[density]);
      const shown = `${id} ${slot.revision}`;
      if (picture.shown === shown) continue;
      picture.shown = shown;
      drawPicture(picture.canvas, size, slot[density] ? document.shown(index, density) : null);
    }
    view.transparent.checked = slot.transparent;
    view.colour.value = slot.colour;
    view.element.dataset.transparent = String(slot.transparent);
    const said = slot.transparent && slot.keyFromAlpha === true ? keyNote : '';
    if (view.keyNote.textContent !== said) view.keyNote.textContent = said;
    view.element.toggleAttribute('data-key-from-alpha', said !== '');
  });
}

function drawPicture(canvas: HTMLCanvasElement, size: { width: number; height: number }, picture: { width: number; height: number; data: Uint8Array | Uint8ClampedArray } | null): void {
  // Setting the size clears the canvas, so an empty box needs no drawing context.
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.style.setProperty('--width', String(size.width));
  canvas.style.setProperty('--height', String(size.height));
  if (!picture) return;
  const context = canvas.getContext('2d');
  if (!context) return;
  // A copy of the core's memory, which the next call of the core may reuse.
  const image = new ImageData(new Uint8ClampedArray(picture.data), picture.width, picture.height);
  // Centred, as the desktop's boxes show a picture of another size.
  context.putImageData(image, Math.trunc((size.width - picture.width) / 2), Math.trunc((size.height - picture.height) / 2));
}
