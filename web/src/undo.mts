// The undo history of one editor's slots, as the desktop keeps it: each action that changes
// slots is one step, which keeps the slots it changed as they were before and after it; an
// action that changes nothing is no step. A generated or opened pack marks the clean state.
import type { Picture } from './pictures.mjs';

export interface SlotState {
  high: Picture | null;
  low: Picture | null;
  transparent: boolean;
  colour: string;
}

export function samePicture(a: Picture | null, b: Picture | null): boolean {
  if (a === b) return true;
  if (!a || !b || a.width !== b.width || a.height !== b.height || a.data.length !== b.data.length) return false;
  for (let i = 0; i < a.data.length; ++i) if (a.data[i] !== b.data[i]) return false;
  return true;
}

export function sameSlot(a: SlotState, b: SlotState): boolean {
  return a.transparent === b.transparent && a.colour === b.colour && samePicture(a.high, b.high) && samePicture(a.low, b.low);
}

interface Change<S> {
  index: number;
  before: S;
  after: S;
}

// Enough to undo a session's work, as on the desktop.
export const kUndoLimit = 100;

export class History<S extends SlotState> {
  private steps: Change<S>[][] = [];
  private done = 0; // steps[0 .. done) are done
  private cleanAt: number | null = 0; // null: the clean state can no longer be reached

  constructor(private readonly limit = kUndoLimit) {}

  // Records the change from before to after as one step when any slot differs; true if so.
  record(before: ReadonlyArray<S>, after: ReadonlyArray<S>): boolean {
    const changes: Change<S>[] = [];
    for (let index = 0; index < after.length; ++index) {
      if (!sameSlot(before[index], after[index])) changes.push({ index, before: before[index], after: after[index] });
    }
    if (changes.length === 0) return false;
    this.steps.length = this.done;
    if (this.cleanAt !== null && this.cleanAt > this.done) this.cleanAt = null;
    this.steps.push(changes);
    ++this.done;
    if (this.steps.length > this.limit) {
      this.steps.shift();
      --this.done;
      if (this.cleanAt !== null) this.cleanAt = this.cleanAt > 0 ? this.cleanAt - 1 : null;
    }
    return true;
  }

  get canUndo(): boolean {
    return this.done > 0;
  }

  get canRedo(): boolean {
    return this.done < this.steps.length;
  }

  // The slots with the last step undone, or null when there is none; changed: the slots' indices.
  undo(slots: ReadonlyArray<S>): { slots: S[]; changed: number[] } | null {
    if (!this.canUndo) return null;
    const step = this.steps[--this.done];
    const next = slots.slice();
    for (const change of step) next[change.index] = change.before;
    return { slots: next, changed: step.map((change) => change.index) };
  }

  redo(slots: ReadonlyArray<S>): { slots: S[]; changed: number[] } | null {
    if (!this.canRedo) return null;
    const step = this.steps[this.done++];
    const next = slots.slice();
    for (const change of step) next[change.index] = change.after;
    return { slots: next, changed: step.map((change) => change.index) };
  }

  get clean(): boolean {
    return this.cleanAt === this.done;
  }

  setClean(): void {
    this.cleanAt = this.done;
  }
}
