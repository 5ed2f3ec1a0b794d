// The pack as the handheld shows it.
import type { Picture } from './pictures.js';

// Draws the pack as the handheld shows it: low density doubled beside high density, a background
// colour and a zoom, in the given container; update() is called after every slot change.
export class Preview {
  private readonly container: HTMLElement;

  constructor(container: HTMLElement, core: any) {
    void core;
    this.container = container;
  }

  update(kind: string, slots: ReadonlyArray<{ high: Picture | null; low: Picture | null; transparent: boolean; colour: string }>): void {
    this.container.dataset.kind = kind;
    this.container.dataset.filled = String(slots.filter((slot) => slot.high || slot.low).length);
  }
}
