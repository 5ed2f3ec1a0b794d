// The shapes of the WebAssembly core's bindings (web/core/*_bindings.cpp). Every binding checks
// what it is given and answers null when it cannot take it.
import type { Picture } from './pictures.mjs';

export type DensityName = 'high' | 'low';

export interface Kind {
  name: string; // "large", "small", "category"
  description: string;
  width: number;
  height: number;
  lowWidth: number;
  lowHeight: number;
  typeCode: string;
}

export interface Key {
  transparent: boolean;
  colour: string; // "#rrggbb"
  keyFromAlpha?: boolean; // a picture's see-through pixels brought the key, not the user
}

export interface Slot extends Key {
  high: Picture | null;
  low: Picture | null;
}

export interface Texts {
  checkupCaption: string;
  generatingCaption: string;
  highMissing: string;
  lowMissing: string;
  success: string;
  unableToGenerateRecords: string;
  [name: string]: string;
}

export interface PackSlot extends Slot {
  number: number;
  transparentValue: number;
}

export interface PackRead {
  recognised: boolean;
  ok: boolean;
  opens: boolean;
  name: string;
  kind: string | null;
  typeCode: string;
  creator: string;
  attributes: number;
  version: number;
  creationDate: number;
  recordCount: number;
  slots: PackSlot[];
  problems: { offset: number; text: string }[];
  problemList: string;
}

export interface EncodeOptions {
  kind: string;
  name: string;
  matte?: string;
  date: number; // seconds since 1970-01-01 00:00 UTC
  slots: ReadonlyArray<Slot>;
}

// An object made in the core's memory, which lives until delete().
interface Owned {
  delete(): void;
}

// A picture the page decodes into, in the core's memory: bytes() views its R, G, B, A bytes,
// to be written at once (the view goes stale when the core's memory grows).
export interface PictureBuffer extends Owned {
  width(): number;
  height(): number;
  bytes(): Uint8Array | null;
}

export interface LoadResult {
  loaded: number;
  errors: string[]; // in order, each naming its file
  failed: string[]; // the names of the files not taken
  notice: string; // of files beyond slot 15, or ''
}

// A series or Load all as the document plans it: decode file fileAt(k) for k < count(), say
// how each went; false means decode no more; finish() places them all as one step.
export interface LoadPlan extends Owned {
  count(): number;
  fileAt(index: number): number;
  addPicture(buffer: PictureBuffer): boolean;
  addFailure(message: string): boolean;
  finish(): LoadResult;
}

export interface SlotState extends Key {
  high: boolean;
  low: boolean;
  revision: number; // changes whenever the slot does
}

export interface Question {
  code: 'highMissing' | 'lowMissing';
  caption: string;
  text: string;
}

// One editor's document: its slots, their history and its questions (web/core/document_bindings.cpp).
export interface DocumentHandle extends Owned {
  kind(): string;
  slot(index: number): SlotState | null;
  shown(index: number, density: DensityName): Picture | null;
  planSeries(first: number, density: DensityName, names: ReadonlyArray<string>, sorted: boolean): LoadPlan;
  planLoadAll(density: DensityName, names: ReadonlyArray<string>, sorted: boolean): LoadPlan;
  clear(index: number, density: DensityName): void;
  derive(index: number, made: DensityName): boolean;
  deriveMissing(density: DensityName | ''): { made: number; text: string };
  setTransparency(index: number, on: boolean, colour: string): boolean;
  transparencyForAll(colour: string): boolean;
  colourToOffer(): string;
  setFit(fit: boolean): void;
  fit(): boolean;
  undo(): void;
  redo(): void;
  canUndo(): boolean;
  canRedo(): boolean;
  isClean(): boolean;
  stepCount(): number;
  stepIndex(): number;
  picture(index: number, density: DensityName): Picture | null;
  png(index: number, density: DensityName): Uint8Array<ArrayBuffer> | null; // the picture's exact PNG file
  holdsChanges(): boolean;
  markClean(): void;
  questions(): Question[];
  generatePack(answers: ReadonlyArray<boolean>, name: string, date: number): Uint8Array | null;
  openPack(bytes: Uint8Array, fileName: string): { opened: 'opened' | 'openedWithProblems' | 'notOpened'; text: string } | null;
  previewPanels(background: string): { low: Picture; high: Picture } | null;
}

export interface Core {
  Document: new (kind: string) => DocumentHandle;
  PictureBuffer: new (width: number, height: number) => PictureBuffer;
  readPackFile(bytes: Uint8Array, fileName: string): { kind: string | null; text: string } | null;
  mostPackBytes(): number;
  packTooLarge(fileName: string, bytes: number): string;
  kinds(): Kind[];
  texts(): Texts;
  prepare(picture: Picture, kind: string, density: DensityName, fit: boolean): { picture: Picture; seeThrough: boolean } | null;
  derive(from: Picture, kind: string, made: DensityName): Picture | null;
  placePicture(slot: Slot, kind: string, density: DensityName, decoded: Picture, fit: boolean, matte: string): Slot | null;
  deriveMissing(slot: Slot, kind: string, made: DensityName): Slot | null;
  keySetTo(on: boolean, colour: string): Key | null;
  keyForAll(colour: string): Key | null;
  hasAlpha(picture: Picture): boolean | null;
  flatten(picture: Picture, key: Key, matte: string): Picture | null;
  fitSize(width: number, height: number, slotWidth: number, slotHeight: number): { width: number; height: number } | null;
  whitePicture(kind: string, density: DensityName): Picture | null;
  encodePack(options: EncodeOptions): Uint8Array | null;
  missingPictureQuestions(slots: ReadonlyArray<Slot>): string[] | null;
  packFileName(name: string): string;
  databaseName(name: string): string;
  readPack(bytes: Uint8Array): PackRead | null;
  // web/core/document_bindings.cpp
  naturalOrder(names: ReadonlyArray<string>): number[];
  isPackFile(name: string, head: Uint8Array): boolean;
  editorTexts(): Record<string, string>;
  stoppedLoading(names: ReadonlyArray<string>, failed: number): string;
  tooManyFiles(chosenCount: number, firstNumber: number): string;
  missingPicturesMade(made: number): string;
  notASoundPack(fileName: string, problemList: string): string;
  openedWithProblems(fileName: string, problemList: string): string;
  cannotReadPack(reason: string): string;
  editorCaption(kind: string): string;
  // web/core/png_bindings.cpp
  pngOfPicture(picture: Picture): Uint8Array | null;
  [binding: string]: unknown;
}
