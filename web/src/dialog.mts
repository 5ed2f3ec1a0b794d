// The questions the desktop asks in message boxes with OK and Cancel, asked in the page's
// dialog: one at a time, Escape or Cancel answering no.
export class Questions {
  private readonly dialog: HTMLDialogElement;
  private readonly caption: HTMLElement;
  private readonly text: HTMLElement;
  private asking: Promise<unknown> = Promise.resolve();

  constructor(dialog: HTMLDialogElement) {
    this.dialog = dialog;
    this.caption = dialog.querySelector('#question-caption') as HTMLElement;
    this.text = dialog.querySelector('#question-text') as HTMLElement;
  }

  // True when answered OK.
  ask(caption: string, question: string): Promise<boolean> {
    const answer = this.asking.then(() => this.askNow(caption, question));
    this.asking = answer;
    return answer;
  }

  // A colour chosen in the same dialog, starting at start ("#rrggbb"); null when cancelled.
  // Not the browser's own picker opened by showPicker(): a picker dismissed, or closed on the
  // colour it began with, fires no event in Chromium or Firefox, so a cancel could not be told.
  chooseColour(caption: string, start: string): Promise<string | null> {
    const input = document.createElement('input');
    input.type = 'color';
    input.value = start;
    input.setAttribute('aria-label', caption);
    const answer = this.asking.then(async () => {
      const row = this.dialog.querySelector('.row');
      row?.before(input);
      try {
        return (await this.askNow(caption, '', input)) ? input.value : null;
      } finally {
        input.remove();
      }
    });
    this.asking = answer;
    return answer;
  }

  private askNow(caption: string, question: string, focus: HTMLElement | null = null): Promise<boolean> {
    const back = document.activeElement as HTMLElement | null;
    this.caption.textContent = caption;
    this.text.textContent = question;
    this.dialog.returnValue = 'cancel';
    return new Promise((resolve) => {
      this.dialog.addEventListener(
        'close',
        () => {
          back?.focus();
          resolve(this.dialog.returnValue === 'ok');
        },
        { once: true },
      );
      this.dialog.showModal();
      (focus ?? (this.dialog.querySelector('#question-ok') as HTMLButtonElement)).focus();
    });
  }
}
