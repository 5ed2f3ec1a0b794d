// The pack as the handheld shows it. The core draws both panels from the pack the slots make
// now, exactly as a generation would make it; the page only magnifies and shows them.
import type { Picture } from './pictures.mjs';

// What the preview draws from: an editor's document in the core.
export interface PreviewSource {
  previewPanels(background: string): { low: Picture; high: Picture } | null;
}

interface PreviewTexts {
  zoom: string;
  zoomTimes: string;
  background: string;
  backgroundTip: string;
  lowDensity: string;
  highDensity: string;
  zooms: number[];
}

// The binding of web/core/preview_bindings.cpp that the preview calls.
interface PreviewCore {
  previewTexts(): PreviewTexts;
}

// Each pixel as a square of zoom pixels; a view's matter, so the page does it.
function magnified(picture: Picture, zoom: number): ImageData {
  const out = new ImageData(picture.width * zoom, picture.height * zoom);
  const from = new Uint32Array(picture.data.buffer, picture.data.byteOffset, picture.width * picture.height);
  const to = new Uint32Array(out.data.buffer);
  const width = out.width;
  for (let y = 0; y < picture.height; ++y) {
    const line = y * zoom * width;
    for (let x = 0; x < picture.width; ++x) to.fill(from[y * picture.width + x], line + x * zoom, line + (x + 1) * zoom);
    for (let copy = 1; copy < zoom; ++copy) to.copyWithin(line + copy * width, line, line + width);
  }
  return out;
}

function panel(parent: HTMLElement, caption: string): HTMLCanvasElement {
  const figure = document.createElement('figure');
  figure.className = 'preview-panel';
  figure.style.cssText = 'margin: 0; max-width: 100%;';
  const label = document.createElement('figcaption');
  label.textContent = caption;
  // At a high zoom a panel is wider than a phone: it scrolls under its caption, by keyboard too.
  const scroller = document.createElement('div');
  scroller.tabIndex = 0;
  scroller.style.cssText = 'overflow-x: auto;';
  const canvas = document.createElement('canvas');
  canvas.width = 0;
  canvas.height = 0;
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', caption);
  canvas.style.cssText = 'display: block; image-rendering: pixelated;';
  scroller.append(canvas);
  figure.append(label, scroller);
  parent.append(figure);
  return canvas;
}

// Draws the pack as the handheld shows it: low density doubled beside high density, a background
// colour and a zoom, in the given container; update() is called after every slot change.
// The container's data-state tells scripts driving the page where the drawing is: "pending"
// (a change waits to be drawn), "stale" (hidden, drawn when shown) or "drawn".
export class Preview {
  private readonly container: HTMLElement;
  private readonly core: PreviewCore;
  private readonly zoomChoice: HTMLSelectElement;
  private readonly backgroundChoice: HTMLInputElement;
  private readonly low: HTMLCanvasElement;
  private readonly high: HTMLCanvasElement;
  private kind = '';
  private source: PreviewSource | null = null;
  private pending = false;
  // Changes while the preview is hidden are drawn when it is shown.
  private stale = false;
  private framed = false;

  constructor(container: HTMLElement, core: any) {
    this.container = container;
    this.core = core as PreviewCore;
    const texts = this.core.previewTexts();

    const controls = document.createElement('div');
    controls.className = 'preview-controls';
    controls.style.cssText = 'display: flex; flex-wrap: wrap; gap: 0.5rem 1.5rem; align-items: center; margin-bottom: 0.5rem;';
    const zoomLabel = document.createElement('label');
    zoomLabel.append(texts.zoom, ' ');
    this.zoomChoice = document.createElement('select');
    for (const zoom of texts.zooms) this.zoomChoice.add(new Option(`${zoom}${texts.zoomTimes}`, String(zoom)));
    this.zoomChoice.addEventListener('change', () => this.draw());
    zoomLabel.append(this.zoomChoice);
    const backgroundLabel = document.createElement('label');
    backgroundLabel.title = texts.backgroundTip;
    backgroundLabel.append(texts.background, ' ');
    this.backgroundChoice = document.createElement('input');
    this.backgroundChoice.type = 'color';
    this.backgroundChoice.value = '#ffffff';
    this.backgroundChoice.addEventListener('input', () => this.draw());
    backgroundLabel.append(this.backgroundChoice);
    controls.append(zoomLabel, backgroundLabel);

    const panels = document.createElement('div');
    panels.className = 'preview-panels';
    panels.style.cssText = 'display: flex; flex-wrap: wrap; gap: 1rem 1.5rem; align-items: flex-start;';
    this.low = panel(panels, texts.lowDensity);
    this.high = panel(panels, texts.highDensity);
    container.append(controls, panels);

    // A container hidden has no size; it gets one when it is shown.
    new ResizeObserver(() => {
      if (this.stale && this.shown()) this.draw();
    }).observe(container);
  }

  update(kind: string, source: PreviewSource): void {
    this.kind = kind;
    this.source = source;
    this.container.dataset.kind = kind;
    // Many changes in a row (a "Load all") draw once.
    if (this.pending) return;
    this.pending = true;
    this.container.dataset.state = 'pending';
    const drawNow = () => {
      this.pending = false;
      this.draw();
    };
    // The first drawing waits until the page's first frame is shown, so that it never delays it.
    if (this.framed) {
      setTimeout(drawNow, 0);
    } else {
      this.framed = true;
      requestAnimationFrame(() => setTimeout(drawNow, 0));
    }
  }

  // 1, 2 or 4.
  setZoom(zoom: number): void {
    this.zoomChoice.value = String(zoom);
    this.draw();
  }

  // "#rrggbb", the colour that transparent pixels show.
  setBackground(colour: string): void {
    this.backgroundChoice.value = colour;
    this.draw();
  }

  private shown(): boolean {
    return this.container.getClientRects().length > 0;
  }

  private draw(): void {
    if (!this.kind || !this.source) return;
    if (!this.shown()) {
      this.stale = true;
      this.container.dataset.state = 'stale';
      return;
    }
    this.stale = false;
    const panels = this.source.previewPanels(this.backgroundChoice.value);
    if (!panels) return;
    const zoom = Number(this.zoomChoice.value) || 1;
    for (const [canvas, picture] of [[this.low, panels.low], [this.high, panels.high]] as const) {
      const image = magnified(picture, zoom);
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d')?.putImageData(image, 0, 0);
    }
    this.container.dataset.state = 'drawn';
  }
}
