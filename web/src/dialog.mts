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

  private askNow(caption: string, question: string): Promise<boolean> {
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
      (this.dialog.querySelector('#question-ok') as HTMLButtonElement).focus();
    });
  }
}
