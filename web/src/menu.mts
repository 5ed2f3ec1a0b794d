// A picture's menu, as the desktop's boxes have one: opened by the context-menu click, the
// menu key or Shift+F10 on a picture, worked with the arrow keys, Enter and Escape.
export type MenuAction = 'load' | 'paste' | 'copy' | 'clear' | 'derive' | 'missing';

export interface MenuState {
  holdsPicture: boolean;
  partnerHolds: boolean;
  partnerSize: string;
  // Why this browser cannot take a picture on its clipboard; empty when it can.
  copyRefused: string;
}

export class PictureMenu {
  private readonly element: HTMLElement;
  private readonly items: HTMLButtonElement[];
  private back: HTMLElement | null = null;
  private chosen: ((action: MenuAction) => void) | null = null;

  constructor(element: HTMLElement) {
    this.element = element;
    this.items = [...element.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')];
    for (const item of this.items) {
      item.addEventListener('click', () => this.choose(item.dataset.action as MenuAction));
    }
    element.addEventListener('keydown', (event) => this.onKey(event));
    element.addEventListener('focusout', (event) => {
      if (!element.contains(event.relatedTarget as Node | null)) this.close(false);
    });
    document.addEventListener('pointerdown', (event) => {
      if (!element.hidden && !element.contains(event.target as Node)) this.close(false);
    });
  }

  get isOpen(): boolean {
    return !this.element.hidden;
  }

  // Opens at the point, or under the control when opened from the keyboard.
  open(from: HTMLElement, at: { x: number; y: number } | null, state: MenuState, chosen: (action: MenuAction) => void): void {
    this.back = from;
    this.chosen = chosen;
    const enabled: Record<MenuAction, boolean> = {
      load: true,
      paste: true,
      copy: state.holdsPicture && state.copyRefused === '',
      clear: state.holdsPicture,
      derive: state.partnerHolds,
      missing: true,
    };
    for (const item of this.items) {
      const action = item.dataset.action as MenuAction;
      item.disabled = !enabled[action];
      // A disabled item says why, where the reason is the browser's and not the slot's.
      if (action === 'copy') item.title = state.copyRefused;
    }
    (this.element.querySelector('.partner-size') as HTMLElement).textContent = state.partnerSize;
    const box = (from.closest('.picture') ?? from).getBoundingClientRect();
    const point = at ?? { x: box.left, y: box.bottom };
    this.element.hidden = false;
    const width = this.element.offsetWidth, height = this.element.offsetHeight;
    this.element.style.left = `${Math.max(0, Math.min(point.x, window.innerWidth - width))}px`;
    this.element.style.top = `${Math.max(0, Math.min(point.y, window.innerHeight - height))}px`;
    this.enabledItems()[0]?.focus();
  }

  close(refocus = true): void {
    if (this.element.hidden) return;
    this.element.hidden = true;
    if (refocus) this.back?.focus();
    this.chosen = null;
  }

  private enabledItems(): HTMLButtonElement[] {
    return this.items.filter((item) => !item.disabled);
  }

  private choose(action: MenuAction): void {
    const chosen = this.chosen;
    this.close();
    chosen?.(action);
  }

  private onKey(event: KeyboardEvent): void {
    const items = this.enabledItems();
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const move = (to: number) => items[(to + items.length) % items.length]?.focus();
    switch (event.key) {
      case 'ArrowDown':
        move(at + 1);
        break;
      case 'ArrowUp':
        move(at - 1);
        break;
      case 'Home':
        move(0);
        break;
      case 'End':
        move(items.length - 1);
        break;
      case 'Escape':
      case 'Tab':
        this.close();
        break;
      default:
        return;
    }
    event.preventDefault();
  }
}
