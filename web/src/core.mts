// The shapes of the WebAssembly core's bindings (web/core/bindings.cpp). Every binding checks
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

export interface Core {
  kinds(): Kind[];
  texts(): Texts;
  prepare(picture: Picture, kind: string, density: DensityName, fit: boolean): { picture: Picture; seeThrough: boolean } | null;
  derive(from: Picture, kind: string, made: DensityName): Picture | null;
  keyAfterPlacing(seeThrough: boolean, key: Key, high: Picture | null, low: Picture | null, matte: string): Key | null;
  placePicture(slot: Slot, kind: string, density: DensityName, decoded: Picture, fit: boolean, matte: string): Slot | null;
  deriveMissing(slot: Slot, kind: string, made: DensityName): Slot | null;
  keySetTo(on: boolean, colour: string): Key | null;
  keyForAll(colour: string): Key | null;
  hasAlpha(picture: Picture): boolean | null;
  anyAlphaBelow(picture: Picture, alpha: number): boolean | null;
  flatten(picture: Picture, key: Key, matte: string): Picture | null;
  showOnBox(picture: Picture, matte: string): Picture | null;
  fitSize(width: number, height: number, slotWidth: number, slotHeight: number): { width: number; height: number } | null;
  whitePicture(kind: string, density: DensityName): Picture | null;
  encodePack(options: EncodeOptions): Uint8Array | null;
  missingPictureQuestions(slots: ReadonlyArray<Slot>): string[] | null;
  packFileName(name: string): string;
  databaseName(name: string): string;
  readPack(bytes: Uint8Array): PackRead | null;
  // web/core/editor_bindings.cpp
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
